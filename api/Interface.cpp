#include "api/Singleton.h"
#include "engine/ExportHooks.h"

#include "Velorin/Interface.h"

namespace {

InterfaceShutdown::Function steps[static_cast<int>(ShutdownStep::NUM_STEPS)];

int next_type_id = 0x7F000000;

// The engine stops the exported interface through its hook, which the library installs as it
// loads, before any engine can start.
struct InstallHooks {
    InstallHooks() { export_hooks.stop = &InterfaceShutdown::run; }
} install_hooks;

} // namespace

void InterfaceShutdown::set(ShutdownStep step, Function function) {
    steps[static_cast<int>(step)] = function;
}

// A singleton's step withdraws itself as it runs: each entry is read just before it runs.
void InterfaceShutdown::run() {
    for (Function &step : steps) {
        if (Function function = step)
            function();
    }
}

namespace Velorin {

int get_type_id() {
    return next_type_id++;
}

} // namespace Velorin
