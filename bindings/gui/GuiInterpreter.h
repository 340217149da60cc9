/* GuiInterpreter: the GUI script module of an engine interpreter.
 *
 * Every engine interpreter (system, world, editor, each set of script expressions) creates one,
 * first of its twelve modules, and the module registers into the owner's Interpreter the whole
 * GUI script interface in one order, which is the interface (saved script states and
 * compiled-script caches record it):
 *   1. the libraries engine.console, engine.splash and engine.profiler, over the engine's own
 *      Console, Splash and Profiler: the engine hands their registration in (ScreenExterns),
 *      since those objects are the engine core's and this module sees no engine header;
 *   2. the 58 GUI_* constants (events, orientations, validators, attachments, alignment,
 *      colour masks, blend factors, cursors);
 *   3. the library engine.gui, whose rows call the engine's own Gui as it was when the module
 *      was made (the engine makes its Gui before its first interpreter and deletes it after its
 *      last), and the module's own rows last;
 *   4. the classes: Gui, UserInterface, the 27 WIDGET_* type ids, Widget and its subclasses,
 *      with the sprite-material primitives after WidgetSpriteShader and the manipulator masks
 *      after WidgetFlash (GuiConstants.cpp holds the constant tables).
 * Later parts of the interface join the list at their places (add_externs), so the order stays
 * whatever order they are written in.
 *
 * Between script calls the module keeps what its scripts set up through it: the widget
 * callbacks that fired and wait for the owner's next hooked entry, the console commands and
 * the key-press function its scripts added, and the user interfaces they loaded. Clearing the
 * module forgets the queued callbacks and removes its console commands; the key-press function
 * stays until a script names another. A script
 * always reaches the module of its own interpreter: library rows that act on the module hold
 * the module itself, and EngineInterpreterInstance<GuiInterpreter> names the current one.
 * Nothing of it enters a saved state.
 *
 * Rules of use:
 * - Main thread only; the module has no thread, timer or lock of its own.
 * - The engine objects the rows bind (Console, Splash, Profiler, Gui) outlive every engine
 *   interpreter: the engine deletes its interpreters first.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "platform/EngineInterpreterBase.h"

class Gui;
class GuiWidgetCallback;
class Interpreter;
class UserInterface;
class Variable;
class Widget;

class GuiInterpreter : public EngineInterpreterInstance<GuiInterpreter> {
public:
    // The registration of the console, splash and profiler libraries, into the module's
    // interpreter; rows that act on the module take it from here.
    using ScreenExterns = void (*)(GuiInterpreter *module);

    // screens may be null (an interpreter without the engine core's screens).
    explicit GuiInterpreter(EngineInterpreterOwner *owner, ScreenExterns screens = nullptr);
    ~GuiInterpreter() override;

    Interpreter *getInterpreter() const;

    // Forgets the queued callbacks (they may fire again) and deletes the user interfaces.
    void clear() override;
    // Runs the queued callbacks in their order, those queued meanwhile too; 1.
    int run_callbacks() override;

    // Gives the event of the widget a callback of the named script function with the four
    // values; a null name leaves the event without one. The event is enabled either way.
    void set_callback(Widget *widget, int event, const char *name, const Variable &value0,
                      const Variable &value1, const Variable &value2, const Variable &value3);
    int getNumQueuedCallbacks() const { return callbacks.size(); }

    // User-interface files for the module's scripts: addUserInterface loads one for the Gui
    // (a null Gui is the script's error), keeps it, stores its exported widgets in the script
    // variables of their names and gives its widgets' declared callbacks, every name under the
    // prefix (null: none); removeUserInterface resets those variables to null values, takes the
    // callbacks away and deletes it, and does nothing with one the module does not keep.
    UserInterface *addUserInterface(Gui *gui, const char *name, const char *prefix);
    void removeUserInterface(UserInterface *ui, const char *prefix);
    int getNumUserInterfaces() const { return user_interfaces.size(); }

    // Console commands of the module's scripts: add_command offers the console a command that
    // runs the named script function (refused: "GuiInterpreter::add_command(): can't add ...");
    // remove_command takes away a command this module added, and only such a command.
    void add_command(const char *name, const char *help, const char *function);
    void remove_command(const char *name);
    int getNumCommands() const { return commands.size(); }

    // The script function that sees the keys reaching the engine's Gui before its widgets; an
    // empty or null name declines every key. The first non-empty name puts the module in the
    // process-wide list of modules asked, in the order of their first names, until it is deleted.
    void setKeyPressCallback(const char *name);
    const char *getKeyPressCallback() const { return key_press_function.get(); }
    // The hook the engine's Gui calls for each key: asks the listed modules in their order and
    // answers 1 (the key is used up) at the first that consumes it.
    static int key_press(unsigned int key);
    // One module's answer: the function's result, run in the owner's begin and end with the key
    // as an int, consumes the key when it is an int other than 0.
    int run_key_press(unsigned int key);

private:
    friend class GuiWidgetCallback;

    void add_externs(ScreenExterns screens);
    // Deletes every user interface the module keeps.
    void clear_user_interfaces();
    void add_made(GuiWidgetCallback *callback);
    void queue(GuiWidgetCallback *callback) { callbacks.append(callback); }
    // A callback of the module goes.
    void forget(GuiWidgetCallback *callback);

    // The name of the script function that sees key presses; empty for none.
    String key_press_function;
    // The user interfaces the module's scripts loaded; owned.
    Map<UserInterface *> user_interfaces;
    // Widget callbacks that fired and wait to run, in firing order; the widgets own them. While
    // the queue runs, a callback that goes leaves an empty slot.
    Vector<GuiWidgetCallback *> callbacks;
    int running = 0;
    // Every callback the module made that lives, in no order.
    Vector<GuiWidgetCallback *> made;
    // The console commands the module's scripts added, in the order they were added, and the
    // console they went to (a console made since has none of them).
    Vector<String> commands;
    int commands_console = 0;

    // The modules that set a key-press function, in the order each first set one.
    static Vector<GuiInterpreter *> &key_press_modules();
};
