/* The world's console variables, all saved in the configuration: whether the per-frame node
 * update is spread over the worker threads. They exist from the start so that the console, the
 * configuration file and scripts know them; each moves beside the code that reads it when that
 * code lands.
 */

#include "world/WorldConsoleVariables.h"

#include "corelib/ConsoleVariable.h"

namespace {

ConsoleVariableBool world_threaded("world_threaded",
                                   "multiple-threaded world update toggle\n"
                                   "0 is not to use multiple-threaded world update\n"
                                   "1 is to use multiple-threaded world update\n",
                                   1, 1);
} // namespace

int isWorldThreaded() {
    return *world_threaded.get();
}
