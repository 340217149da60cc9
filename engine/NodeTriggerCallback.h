/* NodeTriggerCallback: a node trigger's callback object that calls a function of the world
 * script.
 *
 * It holds the function's name and up to two extra values. Run with its trigger, it calls the
 * function with as many of (trigger, first value, second value) as the function declares, the
 * longest list that fits first; the trigger reaches the script as an object of the bound class
 * "NodeTrigger". A script without a function of that name taking none to all of them gets a
 * logged error.
 *
 * Rules of use:
 * - It runs in the interpreter of the world loaded when it runs (the world runs its trigger
 *   queues in its update); without a loaded world script it does nothing.
 * - The values are copies kept until the callback is deleted.
 */

#pragma once

#include "corelib/String.h"
#include "script/Variable.h"
#include "world/NodeWorld.h"

class NodeTriggerCallback : public WorldCallback {
public:
    // Values beyond the second are dropped.
    explicit NodeTriggerCallback(const char *function, int num_values = 0,
                                 const Variable *values = nullptr);

    const char *getFunction() const { return function.get(); }
    int getNumValues() const { return num_values; }

    void run(Node *trigger) override;

private:
    void call(Node *trigger, int num_args);

    String function;
    int num_values = 0;
    Variable values[2];
};
