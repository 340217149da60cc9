/* The world's console variables, all saved in the configuration: whether the per-frame node
 * update is spread over the worker threads, and the debug drawing of the world's visible-node
 * pass (the spatial index, node handlers and the visualizers of node families). They exist from
 * the start so that the console, the configuration file and scripts know them; each moves beside
 * the code that reads it when that code lands.
 */

#include "world/WorldConsoleVariables.h"

#include "corelib/ConsoleVariable.h"

namespace {

ConsoleVariableBool world_threaded("world_threaded",
                                   "multiple-threaded world update toggle\n"
                                   "0 is not to use multiple-threaded world update\n"
                                   "1 is to use multiple-threaded world update\n",
                                   1, 1);
ConsoleVariableBool world_show_handlers("world_show_handlers",
                                        "show node handlers\n"
                                        "0 is not to show nodes handlers\n"
                                        "1 is to show node handlers\n",
                                        1, 0);
ConsoleVariableBool world_show_sectors("world_show_sectors",
                                       "show sector nodes\n"
                                       "0 is not to show sector nodes\n"
                                       "1 is to show sector nodes\n",
                                       1, 0);
ConsoleVariableBool world_show_portals("world_show_portals",
                                       "show portal nodes\n"
                                       "0 is not to show portal nodes\n"
                                       "1 is to show portal nodes\n",
                                       1, 0);
ConsoleVariableBool world_show_spacers("world_show_spacers",
                                       "show spacer nodes\n"
                                       "0 is not to show spacer nodes\n"
                                       "1 is to show spacer nodes\n",
                                       1, 0);
ConsoleVariableBool world_show_triggers("world_show_triggers",
                                        "show trigger nodes\n"
                                        "0 is not to show trigger nodes\n"
                                        "1 is to show trigger nodes\n",
                                        1, 0);
ConsoleVariableBool world_show_occluders("world_show_occluders",
                                         "show occluder nodes\n"
                                         "0 is not to show occluder nodes\n"
                                         "1 is to show occluder nodes\n",
                                         1, 0);
ConsoleVariableBool world_show_transforms("world_show_transforms",
                                          "show transform nodes\n"
                                          "0 is not to show transform nodes\n"
                                          "1 is to show transform nodes\n",
                                          1, 0);
ConsoleVariableBool world_show_lights("world_show_lights",
                                      "show light nodes\n"
                                      "0 is not to show light nodes\n"
                                      "1 is to show light nodes\n",
                                      1, 0);
ConsoleVariableBool world_show_physicals("world_show_physicals",
                                         "show physical nodes\n"
                                         "0 is not to show physical nodes\n"
                                         "1 is to show physical nodes\n",
                                         1, 0);
ConsoleVariableBool world_show_navigations("world_show_navigations",
                                           "show navigation nodes\n"
                                           "0 is not to show navigation nodes\n"
                                           "1 is to show navigation nodes\n",
                                           1, 0);
ConsoleVariableBool world_show_obstacles("world_show_obstacles",
                                         "show obstacle nodes\n"
                                         "0 is not to show obstacle nodes\n"
                                         "1 is to show obstacle nodes\n",
                                         1, 0);
ConsoleVariableBool world_show_sounds("world_show_sounds",
                                      "show sound nodes\n"
                                      "0 is not to show sound nodes\n"
                                      "1 is to show sound nodes\n",
                                      1, 0);

} // namespace

int isWorldThreaded() {
    return *world_threaded.get();
}
