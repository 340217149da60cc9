/* WorldTriggerCallback: a world trigger's enter or leave callback object (WorldScriptCallback)
 * that calls a function of the world script with as many of (node, first value, second value)
 * as it declares; the node that entered or left reaches the script as an object of the bound
 * class "Node".
 *
 * Rules of use: those of WorldScriptCallback; the trigger owns it (WorldTrigger).
 */

#pragma once

#include "engine/WorldScriptCallback.h"

class WorldTriggerCallback : public WorldScriptCallback {
public:
    // Values beyond the second are dropped.
    explicit WorldTriggerCallback(const char *function, int num_values = 0,
                                  const Variable *values = nullptr)
        : WorldScriptCallback(function, num_values, values, "Node", "WorldTriggerCallback") {}
};
