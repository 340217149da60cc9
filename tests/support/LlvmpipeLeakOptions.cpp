// The leak check's options of the test programs that run Mesa's llvmpipe in their own process.
//
// Mesa loads and unloads modules with thread-local storage as contexts come and go; at exit,
// LeakSanitizer's scan of the threads' thread-local blocks can fault on the block of a module
// that is gone ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error"),
// failing a run whose every test passed, depending on how many contexts and programs it made.
// The scan leaves thread-local storage out: a block that only thread-local storage holds would
// then be reported as a leak, never hidden.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
#endif
