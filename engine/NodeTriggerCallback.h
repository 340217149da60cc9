/* NodeTriggerCallback: a node trigger's callback object (WorldScriptCallback) that calls a
 * function of the world script with as many of (trigger, first value, second value) as it
 * declares; the trigger reaches the script as an object of the bound class "NodeTrigger".
 *
 * Rules of use: those of WorldScriptCallback.
 */

#pragma once

#include "engine/WorldScriptCallback.h"

class NodeTriggerCallback : public WorldScriptCallback {
public:
    // Values beyond the second are dropped.
    explicit NodeTriggerCallback(const char *function, int num_values = 0,
                                 const Variable *values = nullptr)
        : WorldScriptCallback(function, num_values, values, "NodeTrigger",
                              "NodeTriggerCallback") {}
};
