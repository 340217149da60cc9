// The controls script module: engine.controls, the controls constants and classes in their
// registration order, and the script callbacks that see the window's events first.

#include "bindings/players/ControlsInterpreter.h"

#include "bindings/world/LibraryRows.h"
#include "corelib/VectorStack.h"
#include "platform/EngineGlobals.h"
#include "players/ControlsApp.h"
#include "players/ControlsJoystick.h"
#include "players/ControlsXPad360.h"
#include "script/ExternClass.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

namespace {

// The one list that all modules of the process share, in the order they joined. Being a local
// static, it is built at the first call, so it exists whichever module or event asks for it first.
// It holds plain pointers and owns no module; the destructor takes a module's own entry out.
Vector<ControlsInterpreter *> &listed() {
    static Vector<ControlsInterpreter *> modules;
    return modules;
}

// Compares addresses only and never reads through the pointer, so it can be asked about a module
// that has been deleted since the pointer was taken.
int isListed(ControlsInterpreter *module) {
    return listed().find(module) != listed().end();
}

// The states run from 0 to 31 without a gap. The last character of an AUX name is a hexadecimal
// digit added to 16, so AUX_9 is 16 + 9 = 25 and AUX_C is 16 + 12 = 28. The state numbers are
// written out here, while the types and the state count come from Controls, so a change to the
// states has to be made in both places.
const ExternConstantRow controlsConstants[] = {
    {"CONTROLS_APP", Controls::CONTROLS_APP},
    {"CONTROLS_DUMMY", Controls::CONTROLS_DUMMY},
    {"CONTROLS_SIXAXIS", Controls::CONTROLS_SIXAXIS},
    {"CONTROLS_XPAD360", Controls::CONTROLS_XPAD360},
    {"CONTROLS_JOYSTICK", Controls::CONTROLS_JOYSTICK},
    {"CONTROLS_STATE_FORWARD", 0},
    {"CONTROLS_STATE_BACKWARD", 1},
    {"CONTROLS_STATE_MOVE_LEFT", 2},
    {"CONTROLS_STATE_MOVE_RIGHT", 3},
    {"CONTROLS_STATE_TURN_UP", 4},
    {"CONTROLS_STATE_TURN_DOWN", 5},
    {"CONTROLS_STATE_TURN_LEFT", 6},
    {"CONTROLS_STATE_TURN_RIGHT", 7},
    {"CONTROLS_STATE_CROUCH", 8},
    {"CONTROLS_STATE_JUMP", 9},
    {"CONTROLS_STATE_RUN", 10},
    {"CONTROLS_STATE_USE", 11},
    {"CONTROLS_STATE_FIRE", 12},
    {"CONTROLS_STATE_SAVE", 13},
    {"CONTROLS_STATE_RESTORE", 14},
    {"CONTROLS_STATE_SCREENSHOT", 15},
    {"CONTROLS_STATE_AUX_0", 16},
    {"CONTROLS_STATE_AUX_1", 17},
    {"CONTROLS_STATE_AUX_2", 18},
    {"CONTROLS_STATE_AUX_3", 19},
    {"CONTROLS_STATE_AUX_4", 20},
    {"CONTROLS_STATE_AUX_5", 21},
    {"CONTROLS_STATE_AUX_6", 22},
    {"CONTROLS_STATE_AUX_7", 23},
    {"CONTROLS_STATE_AUX_8", 24},
    {"CONTROLS_STATE_AUX_9", 25},
    {"CONTROLS_STATE_AUX_A", 26},
    {"CONTROLS_STATE_AUX_B", 27},
    {"CONTROLS_STATE_AUX_C", 28},
    {"CONTROLS_STATE_AUX_D", 29},
    {"CONTROLS_STATE_AUX_E", 30},
    {"CONTROLS_STATE_AUX_F", 31},
    {"CONTROLS_NUM_STATES", Controls::CONTROLS_NUM_STATES},
};

// The values are taken from the pad class itself, so renumbering its buttons needs no change here.
// The table is apart from controlsConstants because it is registered later, just before the pad's
// class.
const ExternConstantRow padConstants[] = {
    {"CONTROLS_XPAD360_BUTTON_A", ControlsXPad360::BUTTON_A},
    {"CONTROLS_XPAD360_BUTTON_B", ControlsXPad360::BUTTON_B},
    {"CONTROLS_XPAD360_BUTTON_X", ControlsXPad360::BUTTON_X},
    {"CONTROLS_XPAD360_BUTTON_Y", ControlsXPad360::BUTTON_Y},
    {"CONTROLS_XPAD360_BUTTON_BACK", ControlsXPad360::BUTTON_BACK},
    {"CONTROLS_XPAD360_BUTTON_START", ControlsXPad360::BUTTON_START},
    {"CONTROLS_XPAD360_BUTTON_DPAD_UP", ControlsXPad360::BUTTON_DPAD_UP},
    {"CONTROLS_XPAD360_BUTTON_DPAD_DOWN", ControlsXPad360::BUTTON_DPAD_DOWN},
    {"CONTROLS_XPAD360_BUTTON_DPAD_LEFT", ControlsXPad360::BUTTON_DPAD_LEFT},
    {"CONTROLS_XPAD360_BUTTON_DPAD_RIGHT", ControlsXPad360::BUTTON_DPAD_RIGHT},
    {"CONTROLS_XPAD360_BUTTON_THUMB_LEFT", ControlsXPad360::BUTTON_THUMB_LEFT},
    {"CONTROLS_XPAD360_BUTTON_THUMB_RIGHT", ControlsXPad360::BUTTON_THUMB_RIGHT},
    {"CONTROLS_XPAD360_BUTTON_SHOULDER_LEFT", ControlsXPad360::BUTTON_SHOULDER_LEFT},
    {"CONTROLS_XPAD360_BUTTON_SHOULDER_RIGHT", ControlsXPad360::BUTTON_SHOULDER_RIGHT},
    {"CONTROLS_XPAD360_NUM_BUTTONS", ControlsXPad360::NUM_BUTTONS},
};

// These rows become library functions that act on the one object handed to LibraryRows, so a
// script calls them without a handle. Rows that the class tables split between Controls and
// ControlsApp, such as setState and getStateKey, therefore stand together here.
void applicationRows(LibraryRows<ControlsApp> &rows) {
    using A = ControlsApp;
    rows.member("setAlwaysRun", &A::setAlwaysRun);
    rows.member("getAlwaysRun", &A::getAlwaysRun);
    rows.member("setMouseEnabled", &A::setMouseEnabled);
    rows.member("isMouseEnabled", &A::isMouseEnabled);
    rows.member("getMouseInverse", &A::getMouseInverse);
    rows.member("setMouseInverse", &A::setMouseInverse);
    rows.member("getMouseSensitivity", &A::getMouseSensitivity);
    rows.member("setMouseSensitivity", &A::setMouseSensitivity);
    rows.member("setMouseDX", &A::setMouseDX);
    rows.member("setMouseDY", &A::setMouseDY);
    rows.member("getMouseDX", &A::getMouseDX);
    rows.member("getMouseDY", &A::getMouseDY);
    rows.member("setState", &A::setState);
    rows.member("getState", &A::getState);
    rows.member("clearState", &A::clearState);
    rows.member("isStateKey", &A::isStateKey);
    rows.member("setStateKey", &A::setStateKey);
    rows.member("getStateKey", &A::getStateKey);
    rows.member("isStateButton", &A::isStateButton);
    rows.member("setStateButton", &A::setStateButton);
    rows.member("getStateButton", &A::getStateButton);
    rows.member("getStateName", &A::getStateName);
    rows.member("getStateEvent", &A::getStateEvent);
    rows.member("isStateEvent", &A::isStateEvent);
}

// Bound to the module being constructed, so a name set by a script lands in the module of that
// script's own interpreter and is later run there.
void callbackRows(LibraryRows<ControlsInterpreter> &rows) {
    using M = ControlsInterpreter;
    rows.member("setButtonPressCallback", &M::setButtonPressCallback);
    rows.member("setButtonReleaseCallback", &M::setButtonReleaseCallback);
    rows.member("setKeyPressCallback", &M::setKeyPressCallback);
    rows.member("setKeyReleaseCallback", &M::setKeyReleaseCallback);
}

// Controls that scripts only refer to: the application controls, or another live object, by
// its instance id.
void controls_save_reference(Stream *stream, Controls *controls) {
    // A zero result from saveControls becomes a script error, so a reference that could not be
    // written does not pass as a saved one.
    if (!Controls::saveControls(*stream, controls))
        script_error("ExternClassSaveState(): can't save object state\n");
}

// Hands on whatever restoreControls finds; unlike the save side, no script error is raised here.
Controls *controls_restore_reference(Stream *stream) {
    return Controls::restoreControls(*stream);
}

int isApplication(const Controls *controls) {
    return controls->getType() == Controls::CONTROLS_APP;
}

ExternClass<Controls> *controlsClass() {
    // The first two arguments are the pair that saves an object by its state, left null here; the
    // last two save a reference instead. stateClass fills the first pair and gives no reference
    // pair.
    auto *table = new ExternClass<Controls>(nullptr, nullptr, &controls_save_reference,
                                            &controls_restore_reference);
    // The test looks at the object's type at run time, because a handle of class Controls may
    // stand for the application controls as well as for a dummy, pad or joystick.
    table->setKeep(&isApplication);
    table->addFunction("getType", &Controls::getType);
    table->addFunction("getTypeName", &Controls::getTypeName);
    table->addFunction("setMouseDX", &Controls::setMouseDX);
    table->addFunction("setMouseDY", &Controls::setMouseDY);
    table->addFunction("getMouseDX", &Controls::getMouseDX);
    table->addFunction("getMouseDY", &Controls::getMouseDY);
    table->addFunction("setState", &Controls::setState);
    table->addFunction("getState", &Controls::getState);
    table->addFunction("clearState", &Controls::clearState);
    return table;
}

// Adds only what ControlsApp has beyond Controls: the type, mouse delta and state rows come from
// the base table. There is no constructor row, so scripts cannot make application controls of
// their own.
ExternClass<ControlsApp> *applicationClass(ExternClassBase *base) {
    using A = ControlsApp;
    auto *table = new ExternClass<ControlsApp>();
    table->addFunction("setAlwaysRun", &A::setAlwaysRun);
    table->addFunction("getAlwaysRun", &A::getAlwaysRun);
    table->addFunction("setMouseEnabled", &A::setMouseEnabled);
    table->addFunction("isMouseEnabled", &A::isMouseEnabled);
    table->addFunction("setMouseInverse", &A::setMouseInverse);
    table->addFunction("getMouseInverse", &A::getMouseInverse);
    table->addFunction("setMouseSensitivity", &A::setMouseSensitivity);
    table->addFunction("getMouseSensitivity", &A::getMouseSensitivity);
    table->addFunction("isStateKey", &A::isStateKey);
    table->addFunction("getStateKey", &A::getStateKey);
    table->addFunction("getStateButton", &A::getStateButton);
    table->addFunction("getStateName", &A::getStateName);
    table->addFunction("getStateEvent", &A::getStateEvent);
    table->addFunction("isStateEvent", &A::isStateEvent);
    table->addBaseClass(base);
    return table;
}

// A class whose script-made objects are saved by their state.
template <class T>
ExternClass<T> *stateClass() {
    return new ExternClass<T>(&ExternClassSaveState<T>, &ExternClassRestoreState<T>);
}

// The rows every device shares, before and after its own.
template <class T>
void deviceRows(ExternClass<T> *table) {
    // Binds by method name on T, with no common device interface behind it. A further device class
    // can use this as long as it has methods of these names, and one that lacks any of them fails
    // to compile.
    table->addFunction("getNumber", &T::getNumber);
    table->addFunction("isAvailable", &T::isAvailable);
    table->addFunction("getName", &T::getName);
    table->addFunction("setFilter", &T::setFilter);
    table->addFunction("getFilter", &T::getFilter);
    table->addFunction("updateEvents", &T::updateEvents);
}

template <class T>
void deviceStateRows(ExternClass<T> *table) {
    // Separate from deviceRows so that a class can put its own rows between the two groups, as
    // padClass and joystickClass do.
    table->addFunction("setStateButton", &T::setStateButton);
    table->addFunction("getStateButton", &T::getStateButton);
    table->addFunction("getStateName", &T::getStateName);
    table->addFunction("getStateEvent", &T::getStateEvent);
    table->addFunction("isStateEvent", &T::isStateEvent);
}

ExternClass<ControlsXPad360> *padClass(ExternClassBase *base) {
    using P = ControlsXPad360;
    auto *table = stateClass<P>();
    // A script makes a pad from one int. No other constructor is registered, so a call without an
    // argument has nothing to match, unlike ControlsDummy, which takes none.
    table->addConstructor<int>();
    deviceRows(table);
    table->addFunction("getLeftX", &P::getLeftX);
    table->addFunction("getLeftY", &P::getLeftY);
    table->addFunction("getRightX", &P::getRightX);
    table->addFunction("getRightY", &P::getRightY);
    table->addFunction("getLeftTrigger", &P::getLeftTrigger);
    table->addFunction("getRightTrigger", &P::getRightTrigger);
    table->addFunction("setLeftMotor", &P::setLeftMotor);
    table->addFunction("setRightMotor", &P::setRightMotor);
    table->addFunction("getButton", &P::getButton);
    table->addFunction("clearButton", &P::clearButton);
    deviceStateRows(table);
    table->addBaseClass(base);
    return table;
}

ExternClass<ControlsJoystick> *joystickClass(ExternClassBase *base) {
    using J = ControlsJoystick;
    auto *table = stateClass<J>();
    table->addConstructor<int>();
    deviceRows(table);
    // Axes, povs and buttons follow one pattern of count, value and name; only buttons also have a
    // clear row.
    table->addFunction("getNumAxes", &J::getNumAxes);
    table->addFunction("getAxis", &J::getAxis);
    table->addFunction("getAxisName", &J::getAxisName);
    table->addFunction("getNumPovs", &J::getNumPovs);
    table->addFunction("getPov", &J::getPov);
    table->addFunction("getPovName", &J::getPovName);
    table->addFunction("getNumButtons", &J::getNumButtons);
    table->addFunction("getButton", &J::getButton);
    table->addFunction("clearButton", &J::clearButton);
    table->addFunction("getButtonName", &J::getButtonName);
    deviceStateRows(table);
    table->addBaseClass(base);
    return table;
}

} // namespace

ControlsInterpreter::ControlsInterpreter(EngineInterpreterOwner *owner)
    : EngineInterpreterBase(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    // The library is added before any rows, since both LibraryRows objects below place their
    // functions in it by name.
    interpreter->addExternLibrary("engine.controls");
    LibraryRows<ControlsApp> application(interpreter, "engine.controls", "ControlsApp",
                                         engine_globals.controls);
    applicationRows(application);
    LibraryRows<ControlsInterpreter> module(interpreter, "engine.controls", "ControlsInterpreter",
                                            this);
    callbackRows(module);
    addExternConstants(interpreter, controlsConstants);
    // Kept in a variable because the four class tables below take it as their base, so it has to
    // exist before any of them is built.
    ExternClass<Controls> *controls = controlsClass();
    interpreter->addExternClass("Controls", controls);
    interpreter->addExternClass("ControlsApp", applicationClass(controls));
    // Has no rows of its own: a constructor without arguments, saving by state, and everything
    // else from Controls.
    ExternClass<ControlsDummy> *dummy = stateClass<ControlsDummy>();
    dummy->addConstructor<>();
    dummy->addBaseClass(controls);
    interpreter->addExternClass("ControlsDummy", dummy);
    addExternConstants(interpreter, padConstants);
    interpreter->addExternClass("ControlsXPad360", padClass(controls));
    interpreter->addExternClass("ControlsJoystick", joystickClass(controls));
    // Without application controls the module still registers everything but receives no events.
    // The four functions are static and the same for every module, so a later module installs the
    // same addresses again and replaces nothing. The destructor leaves them installed, which works
    // because a walk over an empty list returns 0.
    if (ControlsApp *app = engine_globals.controls) {
        app->setButtonPressFunction(&button_press);
        app->setButtonReleaseFunction(&button_release);
        app->setKeyPressFunction(&key_press);
        app->setKeyReleaseFunction(&key_release);
    }
}

ControlsInterpreter::~ControlsInterpreter() {
    Vector<ControlsInterpreter *> &modules = listed();
    // A module that never named a callback is not in the list, and find then gives end().
    // Otherwise the pointer difference is the index to remove: for the third module it is 2, and
    // the ones behind it keep their order.
    ControlsInterpreter **found = modules.find(this);
    if (found != modules.end())
        modules.remove(int(found - modules.begin()), 1);
    // The last module to leave also destroys the list's contents, so they are not held until the
    // static itself is torn down at exit.
    if (modules.size() == 0)
        modules.destroy();
}

void ControlsInterpreter::add_defines() {
    // Set without any test for a device: the names tell a script that the two classes are
    // registered, not that a pad or joystick is connected.
    owner->getInterpreter()->setDefine("HAS_XPAD360");
    owner->getInterpreter()->setDefine("HAS_JOYSTICK");
}

void ControlsInterpreter::set_callback(int num, const char *name) {
    callbacks[num] = name ? name : "";
    // Joining happens once, at the first name that is not empty. A second entry would run the
    // module's function twice for one event. If A names a key callback, then B does, then A names
    // a button callback, the order stays A, B for all four events.
    if (!callbacks[num].empty() && !isListed(this))
        listed().append(this);
}

void ControlsInterpreter::setButtonPressCallback(const char *name) {
    set_callback(BUTTON_PRESS, name);
}

void ControlsInterpreter::setButtonReleaseCallback(const char *name) {
    set_callback(BUTTON_RELEASE, name);
}

void ControlsInterpreter::setKeyPressCallback(const char *name) {
    set_callback(KEY_PRESS, name);
}

void ControlsInterpreter::setKeyReleaseCallback(const char *name) {
    set_callback(KEY_RELEASE, name);
}

// The function's result consumes the event when it is an int other than 0.
int ControlsInterpreter::run_callback(int num, int code) {
    // Being listed says only that some name was set at some time, so a module may well have none
    // for this event.
    if (callbacks[num].empty())
        return 0;
    // The name is copied: the callback may name another function meanwhile.
    String name = callbacks[num];
    Variable ret;
    // begin and end bracket the script run and have to stay paired, so no return belongs between
    // them. The arguments after the name are the count, then the type and address of the single
    // int.
    owner->begin();
    owner->getInterpreter()->runFunction(ret, name.get(), 1, "int", &code);
    owner->end();
    // The type is tested before the value is read. A function that returns nothing, or a float
    // 1.0, leaves the event unconsumed, as does an int 0.
    return ret.getType() == Variable::INT && ret.getInt() != 0;
}

int ControlsInterpreter::run_button_press(int code) {
    return run_callback(BUTTON_PRESS, code);
}

int ControlsInterpreter::run_button_release(int code) {
    return run_callback(BUTTON_RELEASE, code);
}

int ControlsInterpreter::run_key_press(int code) {
    return run_callback(KEY_PRESS, code);
}

int ControlsInterpreter::run_key_release(int code) {
    return run_callback(KEY_RELEASE, code);
}

// The walk goes over the list as it stood when the event came; a module that left it meanwhile
// (deleted by an earlier callback) is passed over.
int ControlsInterpreter::dispatch(int num, int code) {
    VectorStack<ControlsInterpreter *, 16> order(listed());
    for (ControlsInterpreter *module : order) {
        // The list test has to come first, as it keeps run_callback from being called on a deleted
        // module. Say A, B and C are listed and A's function deletes B and returns 0: B is
        // skipped, C runs, and its result decides. A module that joins during the walk is not in
        // the copy and first sees the next event.
        if (isListed(module) && module->run_callback(num, code))
            return 1;
    }
    // Nobody consumed the event, which includes the case of an empty list.
    return 0;
}

// The application controls pass only a code, so each of these four functions supplies the kind of
// event itself. Key and button codes thus reach dispatch with different numbers.
int ControlsInterpreter::button_press(int code) {
    return dispatch(BUTTON_PRESS, code);
}

int ControlsInterpreter::button_release(int code) {
    return dispatch(BUTTON_RELEASE, code);
}

int ControlsInterpreter::key_press(int code) {
    return dispatch(KEY_PRESS, code);
}

int ControlsInterpreter::key_release(int code) {
    return dispatch(KEY_RELEASE, code);
}
