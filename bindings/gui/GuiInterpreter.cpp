// The GUI script module: its registrations in the order of the interface, and its life.

#include "bindings/gui/GuiInterpreter.h"

#include "bindings/gui/GuiConsoleCommand.h"
#include "bindings/gui/GuiExterns.h"
#include "bindings/gui/GuiWidgetCallback.h"
#include "corelib/ConsoleCommand.h"
#include "corelib/Log.h"
#include "gui/Gui.h"
#include "gui/Widget.h"
#include "platform/EngineGlobals.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"

GuiInterpreter::GuiInterpreter(EngineInterpreterOwner *owner, ScreenExterns screens)
    : EngineInterpreterInstance(owner) {
    add_externs(screens);
    if (engine_globals.gui != nullptr)
        engine_globals.gui->setKeyPressFunc(&GuiInterpreter::key_press);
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
    ConsoleCommandRegistry *console = ConsoleCommandRegistry::getConsole();
    if (console != nullptr && commands_console == ConsoleCommandRegistry::getSerial()) {
        // A command's handler may clear the module: the list is emptied before the console
        // deletes the commands.
        Vector<String> names = commands;
        commands.clear();
        for (const String &name : names)
            console->removeCommand(name.get());
    }
    commands.clear();
    clear_user_interfaces();
}

void GuiInterpreter::add_command(const char *name, const char *help, const char *function) {
    // A script's 0 in place of a text is the empty text.
    name = name ? name : "";
    help = help ? help : "";
    function = function ? function : "";
    ConsoleCommandRegistry *console = ConsoleCommandRegistry::getConsole();
    auto *command = new GuiConsoleCommand(this, function);
    if (console == nullptr || !console->addCommand(name, help, command, nullptr)) {
        Log::error("GuiInterpreter::add_command(): can't add \"%s\" console command\n", name);
        delete command;
        return;
    }
    if (commands_console != ConsoleCommandRegistry::getSerial()) {
        commands.clear();
        commands_console = ConsoleCommandRegistry::getSerial();
    }
    commands.append(String(name));
}

void GuiInterpreter::remove_command(const char *name) {
    name = name ? name : "";
    ConsoleCommandRegistry *console = ConsoleCommandRegistry::getConsole();
    int found = -1;
    if (console != nullptr && commands_console == ConsoleCommandRegistry::getSerial()) {
        for (int i = 0; i < commands.size() && found == -1; i++) {
            if (commands[i] == name)
                found = i;
        }
    }
    if (found == -1) {
        Log::error("GuiInterpreter::remove_command(): can't remove \"%s\" console command\n", name);
        return;
    }
    // The list first: the command removed may be the one running.
    String removed = commands[found];
    commands.remove(found, 1);
    console->removeCommand(removed.get());
}

void GuiInterpreter::setKeyPressCallback(const char *name) {
    key_press_function = name;
    if (key_press_function.empty())
        return;
    Vector<GuiInterpreter *> &modules = key_press_modules();
    if (modules.find(this) == modules.end())
        modules.append(this);
}

int GuiInterpreter::key_press(unsigned int key) {
    Vector<GuiInterpreter *> &modules = key_press_modules();
    // A function may delete a module of the list (a world that loads another): each is looked
    // up again after every call.
    for (int i = 0; i < modules.size(); i++) {
        GuiInterpreter *module = modules[i];
        if (module->run_key_press(key))
            return 1;
        if (i < modules.size() && modules[i] != module)
            i--;
    }
    return 0;
}

int GuiInterpreter::run_key_press(unsigned int key) {
    if (key_press_function.empty())
        return 0;
    String name = key_press_function;
    EngineInterpreterOwner *module_owner = owner;
    Interpreter *interpreter = getInterpreter();
    module_owner->begin();
    Variable ret;
    int code = int(key);
    interpreter->runFunction(ret, name.get(), 1, "int", &code);
    module_owner->end();
    return ret.getType() == Variable::INT && ret.getInt() != 0;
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
    interpreter->addExternFunction(
        "engine.gui.addUserInterface",
        makeExternObjectFunction(this, &GuiInterpreter::addUserInterface, ",,0"));
    interpreter->addExternFunction(
        "engine.gui.removeUserInterface",
        makeExternObjectFunction(this, &GuiInterpreter::removeUserInterface, ",0"));
    interpreter->addExternFunction(
        "engine.gui.setKeyPressCallback",
        makeExternObjectFunction(this, &GuiInterpreter::setKeyPressCallback));
    addGuiClass(interpreter);
    addUserInterfaceClass(interpreter);
    addWidgetTypeConstants(interpreter);
    ExternClassBase *widget = addWidgetClass(interpreter);
    addBoxClasses(interpreter, widget);
    addWindowClasses(interpreter, widget);
    addLabelClass(interpreter, widget);
    ExternClassBase *sprite = addSpriteClasses(interpreter, widget);
    addButtonClasses(interpreter, widget);
    addValueClasses(interpreter, widget);
    addDialogClasses(interpreter);
    addSpriteSourceClasses(interpreter, sprite);
    addFlashClass(interpreter, widget);
    addManipulatorMaskConstants(interpreter);
    addManipulatorClasses(interpreter, widget);
}
