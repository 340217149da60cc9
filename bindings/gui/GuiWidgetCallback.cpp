// The script callback of a widget event: queued when the widget fires, called by its module.

#include "bindings/gui/GuiWidgetCallback.h"

#include "bindings/gui/GuiInterpreter.h"
#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "script/Interpreter.h"

// Made inside the script call that sets it, in the module's interpreter: the copies count
// their references there.
GuiWidgetCallback::GuiWidgetCallback(GuiInterpreter *module, const char *name,
                                     const Variable &value0, const Variable &value1,
                                     const Variable &value2, const Variable &value3)
    : module(module), name(name), values{value0, value1, value2, value3} {
    module->add_made(this);
}

GuiWidgetCallback::~GuiWidgetCallback() {
    if (module != nullptr) {
        module->forget(this);
        release_values();
    }
}

void GuiWidgetCallback::release_values() {
    Interpreter::Entry entry(module->getInterpreter());
    for (Variable &value : values)
        value.setInt(0);
}

void GuiWidgetCallback::detach() {
    release_values();
    module = nullptr;
    queued = 0;
}

void GuiWidgetCallback::run(Widget *) {
    if (module != nullptr && !queued) {
        queued = 1;
        module->queue(this);
    }
}

// The first function of the name that takes 0 to 4 arguments, probed in that order, with as
// many of the values, passed as they are. The probe's answer holds until the interpreter's
// functions change.
void GuiWidgetCallback::run(Interpreter *interpreter) {
    if (found_serial != interpreter->getFunctionsSerial()) {
        found_serial = interpreter->getFunctionsSerial();
        found_args = -1;
        for (int n = 0; n <= NUM_VALUES && found_args == -1; n++) {
            if (interpreter->isFunction(name.get(), n)) {
                found_args = n;
                found_function = interpreter->getFunction(name.get(), n);
            }
        }
    }
    if (found_args == -1) {
        Log::error("GuiWidgetCallback::run(): can't find \"%s\" callback function\n", name.get());
        return;
    }
    VectorStack<Variable, NUM_VALUES> args(found_args);
    for (int i = 0; i < found_args; i++)
        args[i] = values[i];
    Variable ret;
    interpreter->runFunction(ret, found_function, args);
}
