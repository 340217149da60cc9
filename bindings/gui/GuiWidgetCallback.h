/* GuiWidgetCallback: the callback of a widget event that calls a script function.
 *
 * Widget.setCallback makes one in the GUI module of the interpreter whose script sets it, with
 * the function's name and four values fixed then (copies: a string keeps its text, an object
 * value holds a reference to the same object). When the widget fires during the Gui's update
 * the callback only queues itself in its module, once however often it fires; the module calls
 * the function at its interpreter's next hooked entry (GuiInterpreter::run_callbacks), the
 * first of that name that takes 4 or fewer arguments, probed from 0 up, with that many values.
 *
 * Rules of use:
 * - The widget owns the callback; the module only points at it, in its queue while the
 *   callback waits and in the list of the callbacks it made. Deleting a callback takes it out
 *   of both and releases its values inside its module's interpreter, where they count their
 *   references.
 * - A module that goes first detaches its callbacks: they release their values then and never
 *   queue again (the widget keeps them until it replaces them or goes).
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/WidgetCallback.h"
#include "script/Variable.h"

class GuiInterpreter;
class Interpreter;

class GuiWidgetCallback : public WidgetCallbackBase {
public:
    static constexpr int NUM_VALUES = 4;

    GuiWidgetCallback(GuiInterpreter *module, const char *name, const Variable &value0,
                      const Variable &value1, const Variable &value2, const Variable &value3);
    ~GuiWidgetCallback() override;

    // The widget fired: queue once.
    void run(Widget *widget) override;
    // The module runs the queue: call the script function in the interpreter.
    void run(Interpreter *interpreter);

    int isQueued() const { return queued; }
    const char *getName() const { return name.get(); }

private:
    friend class GuiInterpreter;

    // The module goes: the values are released now, in its interpreter, and firing does nothing.
    void detach();
    void release_values();

    GuiInterpreter *module;
    // The place in the module's list of the callbacks it made.
    int made_index = -1;
    int queued = 0;
    // The function the last run found, while the interpreter's functions stay the same.
    int found_serial = -1;
    int found_args = -1;
    int found_function = 0;
    String name;
    Variable values[NUM_VALUES];
};
