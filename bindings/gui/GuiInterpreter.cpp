// The GUI script module: its registrations in the order of the interface, and its life.

#include "bindings/gui/GuiInterpreter.h"

#include "bindings/gui/GuiExterns.h"
#include "platform/EngineGlobals.h"
#include "script/Interpreter.h"

GuiInterpreter::GuiInterpreter(EngineInterpreterOwner *owner, ScreenExterns screens)
    : EngineInterpreterInstance(owner) {
    add_externs(screens);
}

GuiInterpreter::~GuiInterpreter() {
    clear();
    Vector<GuiInterpreter *> &modules = key_press_modules();
    if (GuiInterpreter **found = modules.find(this); found != modules.end())
        modules.remove(int(found - modules.begin()), 1);
    if (modules.size() == 0)
        modules.destroy();
}

Interpreter *GuiInterpreter::getInterpreter() const {
    return owner->getInterpreter();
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
    addSpriteMaterialConstants(interpreter);
    addManipulatorMaskConstants(interpreter);
}
