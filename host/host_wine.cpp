// host_wine.so: the host for a run inside Wine, where the Direct3D back ends can bind their
// libraries: tools/wine/run host_wine.so [OPTIONS...]. The launcher has handed the engine its
// Win32 bridge and calls velorin_program_main with this library as argv[0]. Inside Wine the
// running executable is Wine's own loader, so the application path is given: this library's
// folder, as the executable's folder is the host's.

#include "Velorin/Engine.h"

#include <climits>
#include <cstdlib>
#include <string>

extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc,
                                                                          char **argv) {
    char resolved[PATH_MAX];
    std::string folder = realpath(argv[0], resolved) ? resolved : argv[0];
    folder.erase(folder.rfind('/') + 1);
    Velorin::Engine *engine = Velorin::Engine::init(Velorin::Engine::VERSION, nullptr,
                                                    folder.c_str(), nullptr, argc, argv);
    engine->main();
    Velorin::Engine::shutdown();
    return 0;
}
