/* WorldScriptCallback: a trigger's callback object that calls a function of the world script.
 *
 * It holds the function's name and up to two extra values. Run with its argument (a node
 * trigger for its enabled and position callbacks, the node that entered or left for a world
 * trigger), it calls the function with as many of (argument, first value, second value) as the
 * function declares, the longest list that fits first; the argument reaches the script as an
 * object of the bound class the callback names. A script without a function of that name taking
 * none to all of them gets a logged error.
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

class WorldScriptCallback : public WorldCallback {
public:
    const char *getFunction() const { return function.get(); }
    int getNumValues() const { return num_values; }

    void run(Node *argument) override;

protected:
    // Values beyond the second are dropped. The class names the argument's script class, the
    // owner the callback's class in its messages.
    WorldScriptCallback(const char *function, int num_values, const Variable *values,
                        const char *argument_class, const char *owner);

private:
    void call(Node *argument, int num_args);

    String function;
    int num_values = 0;
    Variable values[2];
    const char *argument_class;
    const char *owner;
};
