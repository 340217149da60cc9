// The GUI script module: its registrations in the order of the interface, and its life.

#include "bindings/gui/GuiInterpreter.h"

#include "bindings/gui/GuiExterns.h"
#include "bindings/gui/GuiWidgetCallback.h"
#include "gui/Widget.h"
#include "platform/EngineGlobals.h"
#include "script/Interpreter.h"

GuiInterpreter::GuiInterpreter(EngineInterpreterOwner *owner, ScreenExterns screens)
    : EngineInterpreterInstance(owner) {
    add_externs(screens);
}

GuiInterpreter::~GuiInterpreter() {
    clear();
    // The widgets keep the callbacks this module made; they must never reach it again.
    for (GuiWidgetCallback *callback : made)
        callback->detach();
    made.destroy();
    Vector<GuiInterpreter *> &modules = key_press_modules();
    if (GuiInterpreter **found = modules.find(this); found != modules.end())
        modules.remove(int(found - modules.begin()), 1);
    if (modules.size() == 0)
        modules.destroy();
}

Interpreter *GuiInterpreter::getInterpreter() const {
    return owner->getInterpreter();
}

void GuiInterpreter::clear() {
    for (GuiWidgetCallback *callback : callbacks) {
        if (callback != nullptr)
            callback->queued = 0;
    }
    callbacks.clear();
}

/* A callback's function may delete widgets, its own among them: a callback that goes while the
 * queue runs leaves an empty slot, so the slots do not move and none that ran or went is
 * touched again; callbacks queued meanwhile join the end and run in this pass.
 */
int GuiInterpreter::run_callbacks() {
    if (running)
        return 1;
    running = 1;
    // One entry for the pass: the calls nest in it.
    Interpreter *interpreter = getInterpreter();
    Interpreter::Entry entry(interpreter);
    for (int i = 0; i < callbacks.size(); i++) {
        GuiWidgetCallback *callback = callbacks[i];
        if (callback == nullptr)
            continue;
        callback->run(interpreter);
        if (i < callbacks.size() && callbacks[i] == callback)
            callback->queued = 0;
    }
    callbacks.clear();
    running = 0;
    return 1;
}

void GuiInterpreter::add_made(GuiWidgetCallback *callback) {
    callback->made_index = made.size();
    made.append(callback);
}

void GuiInterpreter::forget(GuiWidgetCallback *callback) {
    GuiWidgetCallback *moved = *made.last();
    made[callback->made_index] = moved;
    moved->made_index = callback->made_index;
    made.remove(made.size() - 1, 1);
    if (!callback->queued)
        return;
    GuiWidgetCallback **slot = callbacks.find(callback);
    if (slot == callbacks.end())
        return;
    if (running)
        *slot = nullptr;
    else
        callbacks.remove(int(slot - callbacks.begin()), 1);
}

void GuiInterpreter::set_callback(Widget *widget, int event, const char *name,
                                  const Variable &value0, const Variable &value1,
                                  const Variable &value2, const Variable &value3) {
    GuiWidgetCallback *callback = nullptr;
    if (name != nullptr)
        callback = new GuiWidgetCallback(this, name, value0, value1, value2, value3);
    widget->setCallback(event, callback);
}

Vector<GuiInterpreter *> &GuiInterpreter::key_press_modules() {
    static Vector<GuiInterpreter *> modules;
    return modules;
}

// The one list of the interface, in its order.
void GuiInterpreter::add_externs(ScreenExterns screens) {
    Interpreter *interpreter = getInterpreter();
    if (screens != nullptr)
        screens(this);
    addGuiConstants(interpreter);
    addGuiLibraryRows(interpreter, engine_globals.gui);
    addGuiClass(interpreter);
    addWidgetTypeConstants(interpreter);
    ExternClassBase *widget = addWidgetClass(interpreter);
    addBoxClasses(interpreter, widget);
    addSpriteClasses(interpreter, widget);
    addSpriteMaterialConstants(interpreter);
    addManipulatorMaskConstants(interpreter);
    addManipulatorClasses(interpreter, widget);
}
