// The leak check's options of the OpenGL fuzz targets in the fuzz build. Mesa keeps blocks of
// its own until the process ends, allocated in a module without instrumentation, where no
// disabler of ours reaches: the check at exit would report them after every run. libFuzzer's
// check after each input stays, so a block that an input leaves is still reported.

extern "C" const char *__lsan_default_options() {
    return "leak_check_at_exit=0";
}
