// host: runs an application on the engine. The whole command line goes to the engine, which
// reads its options; the host starts the engine, runs its main loop and shuts it down.

#include "Velorin/Engine.h"

int main(int argc, char **argv) {
    Velorin::Engine *engine = Velorin::Engine::init(Velorin::Engine::VERSION, argc, argv, nullptr,
                                                    nullptr);
    engine->main();
    Velorin::Engine::shutdown();
    return 0;
}
