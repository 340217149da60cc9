// Misuses of the engine's entry points, one per run: the first argument names it, the rest is
// the engine's command line. Each ends through the engine's fatal path.

#include "engine/EngineInterface.h"

#include <cstring>

int main(int argc, char **argv) {
    const char *misuse = argc > 1 ? argv[1] : "";
    int engine_argc = argc - 1;
    char **engine_argv = argv + 1;
    if (strcmp(misuse, "get") == 0)
        Velorin::Engine::get();
    if (strcmp(misuse, "shutdown") == 0)
        Velorin::Engine::shutdown();
    if (strcmp(misuse, "version") == 0)
        Velorin::Engine::init(0x4003, engine_argc, engine_argv);
    Velorin::Engine::init(Velorin::Engine::VERSION, engine_argc, engine_argv);
    if (strcmp(misuse, "twice") == 0)
        Velorin::Engine::init(Velorin::Engine::VERSION, engine_argc, engine_argv);
    if (strcmp(misuse, "running_version") == 0)
        Velorin::Engine::init(0x4003, engine_argc, engine_argv);
    Velorin::Engine::shutdown();
    if (strcmp(misuse, "shutdown_twice") == 0)
        Velorin::Engine::shutdown();
    return 0;
}
