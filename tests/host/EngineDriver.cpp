// The engine's entry points as an application uses them, one way per run: the first argument
// names it, the rest is the engine's command line. "own_app" runs the engine in a window of the
// application's and prints what is left of the window afterwards; every other way is a misuse
// that ends through the engine's fatal path.

#include "platform/AppWindow.h"
#include "Velorin/Engine.h"

#include <cstdio>
#include <cstring>

namespace {

// An application's window: the engine adopts it and leaves it to the application.
int runInOwnWindow(int argc, char **argv) {
    AppWindow window(1);
    Velorin::App *app = reinterpret_cast<Velorin::App *>(&window);
    Velorin::Engine *engine = Velorin::Engine::init(Velorin::Engine::VERSION, app, argc, argv);
    engine->main();
    Velorin::Engine::shutdown();
    printf("window kept, current %d\n", App::get() == &window);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const char *misuse = argc > 1 ? argv[1] : "";
    int engine_argc = argc - 1;
    char **engine_argv = argv + 1;
    if (strcmp(misuse, "get") == 0)
        Velorin::Engine::get();
    if (strcmp(misuse, "shutdown") == 0)
        Velorin::Engine::shutdown();
    if (strcmp(misuse, "own_app") == 0)
        return runInOwnWindow(engine_argc, engine_argv);
    if (strcmp(misuse, "app") == 0) {
        static int not_an_app;
        Velorin::Engine::init(Velorin::Engine::VERSION,
                              reinterpret_cast<Velorin::App *>(&not_an_app), engine_argc,
                              engine_argv);
    }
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
