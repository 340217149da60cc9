// The controls script module as an engine interpreter makes it: its block of extern_info
// against the interface typed out below, the constants' values and the defines, every row
// called on a controls object (a dummy, the application controls, an SDL2 virtual pad and
// joystick) and read back through it, the callbacks of several interpreters in their order,
// and script-made controls, sources and players through a saved state, whole and cut.

#include "bindings/players/ControlsInterpreter.h"
#include "corelib/Buffer.h"
#include "platform/App.h"
#include "players/ControlsApp.h"
#include "players/ControlsJoystick.h"
#include "players/ControlsXPad360.h"
#include "players/PlayerSpectator.h"
#include "script/ExternFunction.h"
#include "sound/AmbientSource.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/ObjectRows.h"
#include "tests/support/SDLVirtualDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The index of a name is the value expected of its constant: JUMP stands at 9, so
// CONTROLS_STATE_JUMP must be 9. The interface test prints the names in this order and the
// constants test counts them with a literal 32, so a new or moved name changes both expectations.
const char *const STATE_NAMES[] = {
    "FORWARD",    "BACKWARD",   "MOVE_LEFT", "MOVE_RIGHT", "TURN_UP", "TURN_DOWN", "TURN_LEFT",
    "TURN_RIGHT", "CROUCH",     "JUMP",      "RUN",        "USE",     "FIRE",      "SAVE",
    "RESTORE",    "SCREENSHOT", "AUX_0",     "AUX_1",      "AUX_2",   "AUX_3",     "AUX_4",
    "AUX_5",      "AUX_6",      "AUX_7",     "AUX_8",      "AUX_9",   "AUX_A",     "AUX_B",
    "AUX_C",      "AUX_D",      "AUX_E",     "AUX_F"};

// As with the states, the position is the expected value: A is 0, B is 1 and SHOULDER_RIGHT is 13.
// The constants test walks the array with a literal 14, which has to match its length.
const char *const BUTTON_NAMES[] = {"A",
                                    "B",
                                    "X",
                                    "Y",
                                    "BACK",
                                    "START",
                                    "DPAD_UP",
                                    "DPAD_DOWN",
                                    "DPAD_LEFT",
                                    "DPAD_RIGHT",
                                    "THUMB_LEFT",
                                    "THUMB_RIGHT",
                                    "SHOULDER_LEFT",
                                    "SHOULDER_RIGHT"};

// A line per row: result, name and argument list as extern_info writes them.
std::vector<std::string> rowLines(const char *prefix, std::vector<const char *> rows) {
    std::vector<std::string> lines;
    // The prefix becomes a std::string first because two char pointers can't be added. A tab
    // prefix with "int getType()" gives the tab, then "int getType();", while the engine functions
    // pass an empty prefix and stand at the margin.
    for (const char *row : rows)
        lines.push_back(std::string(prefix) + row + ";");
    return lines;
}

void appendRows(std::vector<std::string> &lines, const std::vector<std::string> &more) {
    // The two arguments must be different vectors: insert does not accept a range taken from the
    // container it is growing.
    lines.insert(lines.end(), more.begin(), more.end());
}

// The interface, in registration order (the constants' section first in extern_info).
std::vector<std::string> controlsInterface() {
    // The types come in the order of their values, 0 to 4, which the constants test checks
    // separately. Here only the names and their places count.
    std::vector<std::string> lines = {"int CONTROLS_APP;", "int CONTROLS_DUMMY;",
                                      "int CONTROLS_SIXAXIS;", "int CONTROLS_XPAD360;",
                                      "int CONTROLS_JOYSTICK;"};
    for (const char *state : STATE_NAMES)
        lines.push_back(std::string("int CONTROLS_STATE_") + state + ";");
    lines.push_back("int CONTROLS_NUM_STATES;");
    for (const char *button : BUTTON_NAMES)
        lines.push_back(std::string("int CONTROLS_XPAD360_BUTTON_") + button + ";");
    lines.push_back("int CONTROLS_XPAD360_NUM_BUTTONS;");
    // Order matters inside this list too, because the result is compared element by element. The
    // mouse inverse getter comes before its setter here, but after it in ControlsApp below, so
    // neither list can be derived from the other.
    appendRows(lines, rowLines("", {"void engine.controls.setAlwaysRun(int)",
                                    "int engine.controls.getAlwaysRun()",
                                    "void engine.controls.setMouseEnabled(int)",
                                    "int engine.controls.isMouseEnabled()",
                                    "int engine.controls.getMouseInverse()",
                                    "void engine.controls.setMouseInverse(int)",
                                    "float engine.controls.getMouseSensitivity()",
                                    "void engine.controls.setMouseSensitivity(float)",
                                    "void engine.controls.setMouseDX(float)",
                                    "void engine.controls.setMouseDY(float)",
                                    "float engine.controls.getMouseDX()",
                                    "float engine.controls.getMouseDY()",
                                    "void engine.controls.setState(int,int)",
                                    "int engine.controls.getState(int)",
                                    "int engine.controls.clearState(int)",
                                    "int engine.controls.isStateKey(int)",
                                    "void engine.controls.setStateKey(int,int)",
                                    "int engine.controls.getStateKey(int)",
                                    "int engine.controls.isStateButton(int)",
                                    "void engine.controls.setStateButton(int,int)",
                                    "int engine.controls.getStateButton(int)",
                                    "string engine.controls.getStateName(int)",
                                    "void engine.controls.getStateEvent(int)",
                                    "int engine.controls.isStateEvent()",
                                    "void engine.controls.setButtonPressCallback(string)",
                                    "void engine.controls.setButtonReleaseCallback(string)",
                                    "void engine.controls.setKeyPressCallback(string)",
                                    "void engine.controls.setKeyReleaseCallback(string)"}));
    lines.push_back("class Controls {");
    // These rows belong to the base class. The derived blocks below do not repeat them, although
    // their objects answer them as well.
    appendRows(
        lines,
        rowLines("\t", {"int getType()", "string getTypeName()", "void setMouseDX(float)",
                        "void setMouseDY(float)", "float getMouseDX()", "float getMouseDY()",
                        "void setState(int,int)", "int getState(int)", "int clearState(int)"}));
    appendRows(lines, {"};", "class ControlsApp : Controls {"});
    // A narrower set than the engine.controls functions: setStateKey, isStateButton and
    // setStateButton have no row in this class, so a test that needs a binding on the object makes
    // it natively.
    appendRows(
        lines,
        rowLines("\t",
                 {"void setAlwaysRun(int)", "int getAlwaysRun()", "void setMouseEnabled(int)",
                  "int isMouseEnabled()", "void setMouseInverse(int)", "int getMouseInverse()",
                  "void setMouseSensitivity(float)", "float getMouseSensitivity()",
                  "int isStateKey(int)", "int getStateKey(int)", "int getStateButton(int)",
                  "string getStateName(int)", "void getStateEvent(int)", "int isStateEvent()"}));
    // Constructors are listed as rows of their class. The dummy takes no argument, and the pad and
    // the joystick take a device number. Controls and ControlsApp list none.
    appendRows(lines, {"};", "class ControlsDummy : Controls {", "\tControlsDummy();", "};",
                       "class ControlsXPad360 : Controls {", "\tControlsXPad360(int);"});
    // The pad and the joystick list these rows identically and in the same order, so one list
    // serves both. If one of the classes gains or moves such a row, the list has to be split.
    const std::vector<const char *> device = {"int getNumber()",   "int isAvailable()",
                                              "string getName()",  "void setFilter(float)",
                                              "float getFilter()", "int updateEvents()"};
    // Shared like the device rows, but kept apart from them because each class puts its own axis
    // and button rows in between.
    const std::vector<const char *> bindings = {
        "void setStateButton(int,int)", "int getStateButton(int)", "string getStateName(int)",
        "void getStateEvent(int)", "int isStateEvent()"};
    appendRows(lines, rowLines("\t", device));
    appendRows(lines, rowLines("\t", {"float getLeftX()", "float getLeftY()", "float getRightX()",
                                      "float getRightY()", "float getLeftTrigger()",
                                      "float getRightTrigger()", "void setLeftMotor(float)",
                                      "void setRightMotor(float)", "int getButton(int)",
                                      "int clearButton(int)"}));
    appendRows(lines, rowLines("\t", bindings));
    appendRows(lines, {"};", "class ControlsJoystick : Controls {", "\tControlsJoystick(int);"});
    appendRows(lines, rowLines("\t", device));
    appendRows(lines,
               rowLines("\t", {"int getNumAxes()", "float getAxis(int)", "string getAxisName(int)",
                               "int getNumPovs()", "int getPov(int)", "string getPovName(int)",
                               "int getNumButtons()", "int getButton(int)", "int clearButton(int)",
                               "string getButtonName(int)"}));
    appendRows(lines, rowLines("\t", bindings));
    lines.push_back("};");
    return lines;
}

// Needs no world or device, so it is a plain TEST without the fixture. Comparing whole vectors
// means that an added, dropped, renamed or reordered row fails it.
TEST(ControlsModuleBlock, ItsBlockIsTheInterfaceInOrder) {
    EXPECT_EQ(moduleBlock<ControlsInterpreter>(), controlsInterface());
}

// Adds SDL's game controller support to the binding fixture. The base is constructed first and
// destroyed last, so SDL starts after the engine's members exist and stops before they go. Devices
// that are local to a test body have already been detached by then.
class ControlsModule : public BindingsFixture {
protected:
    ControlsModule() {
        // Has to come before the initialisation, which would otherwise install SDL's own SIGINT
        // and SIGTERM handlers and turn an interrupt of the test program into a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The game controller subsystem brings the joystick subsystem with it, so this one call
        // serves the flight stick as well. EXPECT is used because the ASSERT macros return, which
        // a constructor does not allow.
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    // SDL counts initialisations per subsystem, so this pairs with the single call in the
    // constructor.
    ~ControlsModule() override { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }

    // The result carries its type, as in "int: 1", and a body that fails gives "error: ..."
    // instead. A failed script therefore cannot pass for a typed native value.
    std::string call(EngineInterpreter &script, const std::string &body,
                     const std::string &globals = "") {
        return run(script, body, globals);
    }
    // A pad or joystick polls once per engine frame.
    void nextFrame() { engine_globals.frame++; }

    ControlsApp &app() { return engine.controls; }
};

TEST_F(ControlsModule, ConstantsAndDefinesAreTheInterfaces) {
    EngineInterpreter script;
    // The expression opens with a string so that + joins instead of adding: the five types give
    // "01234", where a sum would give 10. The whole set is checked by one script with one result.
    std::string body = "return \"\" + CONTROLS_APP + CONTROLS_DUMMY + CONTROLS_SIXAXIS + "
                       "CONTROLS_XPAD360 + CONTROLS_JOYSTICK + \",\"";
    std::string expected = "01234,";
    // The loop index is the expected value. The commas keep neighbours apart: without them 1
    // followed by 11 would read the same as 11 followed by 1.
    for (int i = 0; i < 32; i++) {
        body += std::string(" + CONTROLS_STATE_") + STATE_NAMES[i] + " + \",\"";
        expected += std::to_string(i) + ",";
    }
    body += " + CONTROLS_NUM_STATES + \",\"";
    expected += "32,";
    for (int i = 0; i < 14; i++) {
        body += std::string(" + CONTROLS_XPAD360_BUTTON_") + BUTTON_NAMES[i] + " + \",\"";
        expected += std::to_string(i) + ",";
    }
    body += " + CONTROLS_XPAD360_NUM_BUTTONS;";
    expected += "14";
    EXPECT_EQ(call(script, body), "string: \"" + expected + "\"");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // load opens the file. The nested conditions reach "return 1" only if both defines are set;
    // with either one absent, main returns 0.
    std::ofstream(folder + "defines.cpp")
        << "int main() {\n#ifdef HAS_XPAD360\n#ifdef HAS_JOYSTICK\n"
           "return 1;\n#endif\n#endif\nreturn 0;\n}\n";
    ASSERT_EQ(script.load((folder + "defines.cpp").c_str(), nullptr), 1) << log.errors;
    Variable ret;
    script.getInterpreter()->runFunction(ret, "main");
    EXPECT_EQ(ret.getInt(), 1);
    // Each class table is walked by index, and no function or constructor in it may carry an
    // argument string. The row number in the message tells which one does.
    for (const char *name :
         {"Controls", "ControlsApp", "ControlsDummy", "ControlsXPad360", "ControlsJoystick"}) {
        ExternClassBase *table = script.getInterpreter()->getExternClass(name);
        for (int i = 0; i < table->get_num_functions(); i++)
            EXPECT_TRUE(table->get_function_args(i).empty()) << name << " row " << i;
        for (int i = 0; i < table->get_num_constructors(); i++)
            EXPECT_TRUE(table->get_constructor_args(i).empty()) << name;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // it gives 0 when the result begins with "error:". The test does not depend on the wording of
    // the error, only on class_append being refused.
    EXPECT_EQ(call(script, "ControlsApp a = engine.getControls(); class_append(a); return 0;")
                  .rfind("error:", 0),
              0u)
        << "the application controls stay the engine's";
}

TEST_F(ControlsModule, EngineControlsRowsActOnTheApplicationControls) {
    EngineInterpreter script;
    ControlsApp &a = app();
    // The cases run in order on the same controls and build on each other. One sets USE to 1; the
    // next clears it, where clearState returns the old 1 and the state then reads 0, so 1 * 10 + 0
    // = 10. Likewise the key and button queries find what the case before them bound. The last
    // case leaves a rebinding of FORWARD pending for the steps after the loop.
    const struct {
        const char *body;
        std::function<std::string()> native;
    } cases[] = {
        {"engine.controls.setAlwaysRun(1); return engine.controls.getAlwaysRun();",
         [&] { return typedValue(a.getAlwaysRun()); }},
        {"engine.controls.setMouseEnabled(1); return engine.controls.isMouseEnabled();",
         [&] { return typedValue(a.isMouseEnabled()); }},
        {"engine.controls.setMouseInverse(1); return engine.controls.getMouseInverse();",
         [&] { return typedValue(a.getMouseInverse()); }},
        {"engine.controls.setMouseSensitivity(2.5f); return engine.controls.getMouseSensitivity();",
         [&] { return typedValue(a.getMouseSensitivity()); }},
        {"engine.controls.setMouseDX(3.0f); return engine.controls.getMouseDX();",
         [&] { return typedValue(a.getMouseDX()); }},
        {"engine.controls.setMouseDY(-2.0f); return engine.controls.getMouseDY();",
         [&] { return typedValue(a.getMouseDY()); }},
        {"engine.controls.setState(CONTROLS_STATE_USE, 1); return "
         "engine.controls.getState(CONTROLS_STATE_USE);",
         [&] { return typedValue(a.getState(Controls::CONTROLS_STATE_USE)); }},
        {"return engine.controls.clearState(CONTROLS_STATE_USE) * 10 + "
         "engine.controls.getState(CONTROLS_STATE_USE);",
         [&] { return typedValue(10 + a.getState(Controls::CONTROLS_STATE_USE)); }},
        {"engine.controls.setStateKey(CONTROLS_STATE_JUMP, ' '); return "
         "engine.controls.getStateKey(CONTROLS_STATE_JUMP);",
         [&] { return typedValue(a.getStateKey(Controls::CONTROLS_STATE_JUMP)); }},
        {"return engine.controls.isStateKey(' ');", [&] { return typedValue(a.isStateKey(' ')); }},
        {"engine.controls.setStateButton(CONTROLS_STATE_FIRE, APP_BUTTON_LEFT); return "
         "engine.controls.getStateButton(CONTROLS_STATE_FIRE);",
         [&] { return typedValue(a.getStateButton(Controls::CONTROLS_STATE_FIRE)); }},
        {"return engine.controls.isStateButton(APP_BUTTON_LEFT);",
         [&] { return typedValue(a.isStateButton(App::BUTTON_LEFT)); }},
        {"return engine.controls.getStateName(CONTROLS_STATE_JUMP);",
         [&] { return typedValue(a.getStateName(Controls::CONTROLS_STATE_JUMP)); }},
        {"engine.controls.getStateEvent(CONTROLS_STATE_FORWARD); return "
         "engine.controls.isStateEvent();",
         [&] { return typedValue(0); }},
    };
    for (const auto &c : cases) {
        // The script has to finish before the native side is read, because the native function
        // looks at what the script has just set. As two arguments of EXPECT_EQ their order of
        // evaluation would be unspecified.
        std::string result = call(script, c.body);
        EXPECT_EQ(result, c.native()) << c.body;
    }
    // Ends the rebinding that the last case started: the key pressed while FORWARD is waiting
    // becomes its key.
    a.keyPress('w');
    EXPECT_EQ(a.getStateKey(Controls::CONTROLS_STATE_FORWARD), int('w')) << "the rebinding ran";
    // The first query after the press still answers 0 and the next one 1, so the number of queries
    // matters here. An extra call between these lines would shift the results.
    EXPECT_EQ(call(script, "return engine.controls.isStateEvent();"), "int: 0");
    EXPECT_EQ(call(script, "return engine.controls.isStateEvent();"), "int: 1");
    // The engine's side of the getters.
    a.setMouseSensitivity(0.5f);
    a.setAlwaysRun(0);
    // The expected text is two values joined: "0.5" from the sensitivity, then "0" from
    // always-run. It is not a number with two decimals.
    EXPECT_EQ(call(script, "return string(engine.controls.getMouseSensitivity()) + "
                           "engine.controls.getAlwaysRun();"),
              "string: \"0.50\"");
}

TEST_F(ControlsModule, EveryClassRowReadsBackThroughTheControls) {
    EngineInterpreter script;
    Interpreter *interpreter = script.getInterpreter();
    // The test owns the objects whose rows it runs, here and below. They are locals or the
    // engine's own controls, so a script must not delete them.
    ControlsDummy dummy;
    using C = Controls;
    std::vector<ObjectRow<C>> rows;
    addReading(rows, "getType()", &C::getType);
    addReading(rows, "getTypeName()", &C::getTypeName);
    // The script literal and the native value differ, so that a value left over from one direction
    // cannot pass for the result of the other.
    addPair(rows, "MouseDX", "2.5f", &C::getMouseDX, &C::setMouseDX, -1.5f);
    addPair(rows, "MouseDY", "-2.5f", &C::getMouseDY, &C::setMouseDY, 1.5f);
    // A value of 3 shows that a state holds a whole number and is not reduced to 0 or 1.
    rows.push_back({"n.setState(5, 3); return n.getState(5);",
                    [](C *c) { return typedValue(c->getState(5)); }});
    // Depends on the row before it: clearState returns the 3 stored there and leaves 0, so the
    // script gives 3 * 10 + 0 = 30.
    rows.push_back({"return n.clearState(5) * 10 + n.getState(5);",
                    [](C *c) { return typedValue(30 + c->getState(5)); }});
    // The cast gives the pointer the same type as the rows, which are written for the base class.
    expectRows(interpreter, log, "Controls", static_cast<C *>(&dummy), rows);

    using A = ControlsApp;
    std::vector<ObjectRow<A>> app_rows;
    addPair(app_rows, "AlwaysRun", "1", &A::getAlwaysRun, &A::setAlwaysRun, 0);
    // The last argument names the getter's prefix, because this one is isMouseEnabled and not
    // getMouseEnabled.
    addPair(app_rows, "MouseEnabled", "1", &A::isMouseEnabled, &A::setMouseEnabled, 0, "is");
    addPair(app_rows, "MouseInverse", "1", &A::getMouseInverse, &A::setMouseInverse, 0);
    addPair(app_rows, "MouseSensitivity", "3.0f", &A::getMouseSensitivity, &A::setMouseSensitivity,
            0.75f);
    // The bindings are made natively because the script class has no row for setting them. They
    // have to stand before the query rows run.
    app().setStateKey(Controls::CONTROLS_STATE_CROUCH, 'c');
    app().setStateButton(Controls::CONTROLS_STATE_CROUCH, App::BUTTON_RIGHT);
    app_rows.push_back(
        {"return n.isStateKey('c');", [](A *a) { return typedValue(a->isStateKey('c')); }});
    app_rows.push_back({"return n.getStateKey(CONTROLS_STATE_CROUCH);", [](A *a) {
                            return typedValue(a->getStateKey(Controls::CONTROLS_STATE_CROUCH));
                        }});
    app_rows.push_back({"return n.getStateButton(CONTROLS_STATE_CROUCH);", [](A *a) {
                            return typedValue(a->getStateButton(Controls::CONTROLS_STATE_CROUCH));
                        }});
    app_rows.push_back({"return n.getStateName(CONTROLS_STATE_CROUCH);", [](A *a) {
                            return typedValue(a->getStateName(Controls::CONTROLS_STATE_CROUCH));
                        }});
    // The native side does two things: it presses x, which ends the rebinding the script began,
    // and it checks that CROUCH took the key. Success gives 0, the answer expected from the script
    // while it waits, and failure gives -1, which cannot match. This row comes last because it
    // replaces the 'c' that the earlier rows look for.
    app_rows.push_back(
        {"n.getStateEvent(CONTROLS_STATE_CROUCH); return n.isStateEvent();", [](A *a) {
             a->keyPress('x');
             return typedValue(a->getStateKey(Controls::CONTROLS_STATE_CROUCH) == 'x' ? 0 : -1);
         }});
    expectRows(interpreter, log, "ControlsApp", &app(), app_rows);

    // Held by pointer so that the device can be detached before the joystick part starts. It has
    // to exist before the pad opens device 0.
    auto device_owner = std::make_unique<VirtualPad>();
    VirtualPad &device = *device_owner;
    ControlsXPad360 pad(0);
    using P = ControlsXPad360;
    std::vector<ObjectRow<P>> pad_rows;
    addReading(pad_rows, "getNumber()", &P::getNumber);
    addReading(pad_rows, "isAvailable()", &P::isAvailable);
    addReading(pad_rows, "getName()", &P::getName);
    addPair(pad_rows, "Filter", "0.5f", &P::getFilter, &P::setFilter, 0.25f);
    // 32767 is the top of SDL's axis range and has to read as exactly 1.0. The inputs are set
    // before the row that polls them, and the reading rows after it see the polled values.
    device.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    device.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    device.button(SDL_CONTROLLER_BUTTON_A, true);
    // The extra function sets the filter to 0, since the Filter row has used other values and
    // smoothing could keep the stick short of 1.0 after one poll. It also moves the frame on, so
    // that the poll is not skipped as a repeat.
    pad_rows.push_back({"return n.updateEvents();",
                        [](P *p) { return typedValue(p->getLeftX() == 1.0f ? 1 : 0); },
                        [this](P *p) {
                            p->setFilter(0.0f);
                            nextFrame();
                        }});
    addReading(pad_rows, "getLeftX()", &P::getLeftX);
    addReading(pad_rows, "getLeftY()", &P::getLeftY);
    addReading(pad_rows, "getRightX()", &P::getRightX);
    addReading(pad_rows, "getRightY()", &P::getRightY);
    addReading(pad_rows, "getLeftTrigger()", &P::getLeftTrigger);
    addReading(pad_rows, "getRightTrigger()", &P::getRightTrigger);
    // The class has no getters for the motors, so the result is read from the virtual device,
    // where both must be running. A new frame is needed because the earlier row has already polled
    // in the current one.
    pad_rows.push_back({"n.setLeftMotor(0.5f); n.setRightMotor(1.0f); return n.updateEvents();",
                        [&device](P *) {
                            return typedValue(
                                device.motors.first > 0 && device.motors.second > 0 ? 1 : 0);
                        },
                        [this](P *) { nextFrame(); }});
    pad_rows.push_back({"return n.getButton(CONTROLS_XPAD360_BUTTON_A);",
                        [](P *p) { return typedValue(p->getButton(P::BUTTON_A)); }});
    // Button A is held on the device, so clearButton returns 1 and the button then reads 0: 1 * 10
    // + 0 = 10. The plain getButton row has to come before this one.
    pad_rows.push_back({"return n.clearButton(CONTROLS_XPAD360_BUTTON_A) * 10 + "
                        "n.getButton(CONTROLS_XPAD360_BUTTON_A);",
                        [](P *p) { return typedValue(10 + p->getButton(P::BUTTON_A)); }});
    // Binds JUMP to button B, value 1. The name row after it depends on this binding.
    pad_rows.push_back(
        {"n.setStateButton(CONTROLS_STATE_JUMP, CONTROLS_XPAD360_BUTTON_B); "
         "return n.getStateButton(CONTROLS_STATE_JUMP);",
         [](P *p) { return typedValue(p->getStateButton(Controls::CONTROLS_STATE_JUMP)); }});
    pad_rows.push_back({"return n.getStateName(CONTROLS_STATE_JUMP);", [](P *p) {
                            return typedValue(p->getStateName(Controls::CONTROLS_STATE_JUMP));
                        }});
    // Multiplying by zero keeps the expected value an int 0 whatever the native call answers, so
    // the row tests what the script sees while the rebinding waits for a button.
    pad_rows.push_back({"n.getStateEvent(CONTROLS_STATE_JUMP); return n.isStateEvent();",
                        [](P *p) { return typedValue(p->isStateEvent() * 0); }});
    expectRows(interpreter, log, "ControlsXPad360", &pad, pad_rows);
    // The rows compare script with native, and two zeros would agree as well. This shows that the
    // device's input really arrived.
    EXPECT_EQ(pad.getLeftX(), 1.0f) << "the stick reached the pad";
    // Detaches the pad so that the stick attached next is device 0. With both present,
    // ControlsJoystick(0) could open the pad instead. The pad object outlives its device from here
    // on, and no more rows are run on it.
    device_owner.reset();

    // Two axes, one hat and three buttons. The rows use the last index of each kind, axis 1, hat 0
    // and button 2, so a count that came out too small would show.
    VirtualDevice stick(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 1, 3, "Virtual stick");
    ControlsJoystick joystick(0);
    using J = ControlsJoystick;
    std::vector<ObjectRow<J>> stick_rows;
    addReading(stick_rows, "getNumber()", &J::getNumber);
    addReading(stick_rows, "isAvailable()", &J::isAvailable);
    addReading(stick_rows, "getName()", &J::getName);
    // The native value is 0 because, unlike the pad's, this poll row does not reset the filter,
    // and the axis is expected to reach -1.0 in a single poll.
    addPair(stick_rows, "Filter", "0.5f", &J::getFilter, &J::setFilter, 0.0f);
    // -32768 is the bottom of SDL's range, one step further from zero than the top, and still has
    // to read as exactly -1.0.
    stick.axis(1, -32768);
    stick.hat(0, SDL_HAT_RIGHT);
    stick.button(2, true);
    stick_rows.push_back({"return n.updateEvents();",
                          [](J *j) { return typedValue(j->getAxis(1) == -1.0f ? 1 : 0); },
                          [this](J *) { nextFrame(); }});
    addReading(stick_rows, "getNumAxes()", &J::getNumAxes);
    stick_rows.push_back({"return n.getAxis(1);", [](J *j) { return typedValue(j->getAxis(1)); }});
    stick_rows.push_back(
        {"return n.getAxisName(1);", [](J *j) { return typedValue(j->getAxisName(1)); }});
    addReading(stick_rows, "getNumPovs()", &J::getNumPovs);
    stick_rows.push_back({"return n.getPov(0);", [](J *j) { return typedValue(j->getPov(0)); }});
    stick_rows.push_back(
        {"return n.getPovName(0);", [](J *j) { return typedValue(j->getPovName(0)); }});
    addReading(stick_rows, "getNumButtons()", &J::getNumButtons);
    stick_rows.push_back(
        {"return n.getButton(2);", [](J *j) { return typedValue(j->getButton(2)); }});
    // Same pattern as on the pad: the held button is returned as 1 and then reads 0, which gives
    // 10.
    stick_rows.push_back({"return n.clearButton(2) * 10 + n.getButton(2);",
                          [](J *j) { return typedValue(10 + j->getButton(2)); }});
    stick_rows.push_back(
        {"return n.getButtonName(2);", [](J *j) { return typedValue(j->getButtonName(2)); }});
    stick_rows.push_back(
        {"n.setStateButton(CONTROLS_STATE_FIRE, 2); return n.getStateButton(CONTROLS_STATE_FIRE);",
         [](J *j) { return typedValue(j->getStateButton(Controls::CONTROLS_STATE_FIRE)); }});
    stick_rows.push_back({"return n.getStateName(CONTROLS_STATE_FIRE);", [](J *j) {
                              return typedValue(j->getStateName(Controls::CONTROLS_STATE_FIRE));
                          }});
    stick_rows.push_back({"n.getStateEvent(CONTROLS_STATE_FIRE); return n.isStateEvent();",
                          [](J *j) { return typedValue(j->isStateEvent() * 0); }});
    expectRows(interpreter, log, "ControlsJoystick", &joystick, stick_rows);
    // A direct check of the polled hat, for the same reason as with the pad's stick: matching rows
    // alone would not tell a real position from an idle one.
    EXPECT_EQ(joystick.getPov(0), 9000) << "the hat reached the joystick";
}

// The interpreters that name key-press callbacks: each records the keys it saw and answers as
// its answer says ("return 1;", "return 0;", "return 1.5f;", or nothing).
class ControlsCallbacks : public ControlsModule {
protected:
    // Interpreters take their place in the walk when init names the callback, so the order of the
    // calls to make is the order in which they see a key. The scripts vector owns the interpreter,
    // and the returned pointer is good until that element is reset or the vector is cleared.
    EngineInterpreter *make(const std::string &answer) {
        scripts.push_back(std::make_unique<EngineInterpreter>());
        // With "return 0;" the callback becomes "int press(int key) { seen += ...; return 0; }",
        // and with an empty answer its type is void. The key is recorded before the answer is
        // given, so a consumer also shows that it was called. Key w is recorded as "119 ".
        std::string program = "string seen; int init() { "
                              "engine.controls.setKeyPressCallback(\"press\"); return 1; }\n" +
                              std::string(answer.empty() ? "void" : "int") +
                              "  press(int key) { seen += string(key) + \" \"; " + answer + " }\n" +
                              "string read() { return seen; }\n"
                              "void forget() { engine.controls.setKeyPressCallback(\"\"); }\n";
        Interpreter *interpreter = scripts.back()->getInterpreter();
        EXPECT_EQ(interpreter->compile(program.c_str(), "callbacks.cpp"), 1) << log.errors;
        Variable ret;
        interpreter->runFunction(ret, "init");
        return scripts.back().get();
    }
    // The text is copied into a std::string on return, so it does not depend on the local variable
    // that holds the script's value.
    static std::string seen(EngineInterpreter *script) {
        Variable ret;
        script->getInterpreter()->runFunction(ret, "read");
        return ret.getString().get();
    }
    // A press of w through the dispatcher that every module installs: whether a callback
    // consumed it.
    static int consumed() { return ControlsInterpreter::key_press('w'); }

    // Declared in the derived fixture, so the interpreters are destroyed before the base's engine
    // and log, as the binding fixture requires.
    std::vector<std::unique_ptr<EngineInterpreter>> scripts;
};

TEST_F(ControlsCallbacks, TheFirstToNameACallbackSeesTheKeyFirstAndMayConsumeIt) {
    EngineInterpreter *first = make("return 0;");
    EngineInterpreter *second = make("return 1;");
    EngineInterpreter *third = make("return 0;");
    // The application controls hand the window's keys to the dispatcher first.
    app().keyPress('w');
    EXPECT_EQ(seen(first), "119 ");
    EXPECT_EQ(consumed(), 1) << "the second consumed it";
    EXPECT_EQ(seen(first), "119 119 ");
    EXPECT_EQ(seen(second), "119 119 ");
    EXPECT_EQ(seen(third), "") << "the walk ends at the consumer";
    Variable ret;
    // Only the second script gives up its callback, so the next key passes from the first straight
    // to the third, which now sees its first one.
    second->getInterpreter()->runFunction(ret, "forget");
    EXPECT_EQ(consumed(), 0) << "an emptied name consumes nothing";
    EXPECT_EQ(seen(first), "119 119 119 ");
    EXPECT_EQ(seen(second), "119 119 ");
    EXPECT_EQ(seen(third), "119 ");
}

TEST_F(ControlsCallbacks, OnlyAnIntOtherThanZeroConsumes) {
    // In turn: an int of zero, a float, no value at all and a string. The "119 " check shows that
    // the callback ran in each case, so the 0 comes from its answer and not from a call that never
    // happened.
    for (const char *answer : {"return 0;", "return 1.5f;", "", "return \"1\";"}) {
        // Removes the interpreter of the previous round, which would otherwise still be in the
        // walk before the new one.
        scripts.clear();
        EngineInterpreter *script = make(answer);
        EXPECT_EQ(consumed(), 0) << answer;
        EXPECT_EQ(seen(script), "119 ") << answer;
    }
    scripts.clear();
    // 7 rather than 1 shows that the value itself does not matter as long as it is an int other
    // than zero.
    make("return 7;");
    EXPECT_EQ(consumed(), 1);
}

// A world interpreter's callback goes with it; one deleted by an earlier callback during the
// walk is passed over, and the walk goes on.
TEST_F(ControlsCallbacks, DeletedInterpretersAreNotVisited) {
    // The extern function is built from a plain function pointer and cannot capture the fixture,
    // so it reaches the interpreters through this static pointer. It is set again on each run,
    // because the vector belongs to the current fixture object.
    static std::vector<std::unique_ptr<EngineInterpreter>> *made = nullptr;
    made = &scripts;
    // The unary plus turns the lambda, which captures nothing, into a function pointer. Resetting
    // the element deletes the interpreter but keeps the slot, so the third one stays at index 2.
    auto *drop = makeExternFunction(+[]() { (*made)[1].reset(); });
    // The function and its library are registered before make, because the first script calls
    // test.dropSecond and has to compile with it.
    EngineInterpreter::addExternFunction("test.dropSecond", drop);
    EngineInterpreter::addExternLibrary("test");
    EngineInterpreter *first = make("test.dropSecond(); return 0;");
    make("return 1;");
    EngineInterpreter *third = make("return 0;");
    // The second script would have consumed the key with its 1, so a result of 0 proves that it
    // was not called.
    EXPECT_EQ(consumed(), 0) << "the second was gone before its turn";
    EXPECT_EQ(seen(first), "119 ");
    EXPECT_EQ(seen(third), "119 ");
    // The same deletion between two walks instead of during one. The first script still runs; its
    // reset finds an empty slot and does nothing.
    scripts[2].reset();
    EXPECT_EQ(consumed(), 0);
    EXPECT_EQ(seen(first), "119 119 ");
    // The registration is static and would outlast the test. removeExternFunction hands the
    // function back, and the test that created it deletes it.
    EngineInterpreter::removeExternLibrary("test");
    delete EngineInterpreter::removeExternFunction("test.dropSecond");
}

} // namespace

namespace {

// How many objects of the kinds a state brings back are alive.
struct LiveCounts {
    int nodes = 0;
    int ambient = 0;
    int controls = 0;
    bool operator==(const LiveCounts &) const = default;
};

// The numbers are totals for the whole process, including objects the engine holds for itself.
// They mean something only next to a count taken earlier in the same test.
LiveCounts liveCounts() {
    LiveCounts counts;
    Vector<Node *> nodes;
    Node::getNodes(nodes);
    counts.nodes = nodes.size();
    Vector<AmbientSource *> ambient;
    engine_globals.sound->getAmbientSources(ambient);
    counts.ambient = ambient.size();
    counts.controls = Controls::getNumInstances();
    return counts;
}

// A script's ambient source, spectator, dummy controls and pad (on an SDL2 virtual pad) and the
// application controls it refers to come back from its saved state; a state cut short at any
// byte fails and leaves no object made for it.
TEST_F(ControlsModule, ScriptMadeObjectsSurviveAStateWholeAndFailCut) {
    // Attached before the script makes its pad and kept to the end, because a restored pad has to
    // find device 0 again: the expected text includes isAvailable as 1.
    VirtualPad device;
    EngineInterpreter script;
    Interpreter *interpreter = script.getInterpreter();
    // The dummy is read through eye.getControls() and not through its own variable, so the test
    // covers the link between two restored objects as well as their values.
    const char *program = R"(
AmbientSource ambient; PlayerSpectator eye; ControlsDummy dummy; ControlsXPad360 pad;
Controls app;
int make() {
	ambient = new AmbientSource("ambient.wav"); ambient.setPitch(2.0f); ambient.setLoop(1);
	eye = new PlayerSpectator(); eye.setMaxVelocity(6.5f);
	dummy = new ControlsDummy(); dummy.setState(3, 1); eye.setControls(dummy);
	pad = new ControlsXPad360(0); pad.setFilter(0.25f);
	app = engine.getControls();
	return 1;
}
string read() {
	Controls held = eye.getControls();
	return ambient.getSampleName() + " " + ambient.getPitch() + " " + ambient.getLoop() + " " +
		eye.getMaxVelocity() + " " + held.getState(3) + " " + pad.getNumber() + " " +
		pad.isAvailable() + " " + pad.getFilter() + " " + app.getType();
}
)";
    ASSERT_EQ(interpreter->compile(program, "objects.cpp"), 1) << log.errors;
    // A state of the same program before make has run. It serves below as the reference that shows
    // where the objects' records begin.
    Buffer empty;
    ASSERT_EQ(script.saveState(&empty), 1);
    Variable ret;
    interpreter->runFunction(ret, "make");
    ASSERT_EQ(ret.getInt(), 1) << log.errors;
    interpreter->runFunction(ret, "read");
    // In the order of read: sample name, pitch 2, loop 1, velocity 6.5, state 3 of the dummy 1,
    // pad number 0, available 1, filter 0.25 and type 0, which is CONTROLS_APP.
    const std::string made = "string: \"ambient.wav 2 1 6.5 1 0 1 0.25 0\"";
    ASSERT_EQ(typeInfo(ret), made) << log.errors;
    Buffer first, second;
    ASSERT_EQ(script.saveState(&first), 1);
    // Saving leaves the position at the end of the buffer, and restoring reads from the current
    // position.
    first.seekSet(0);
    ASSERT_EQ(script.restoreState(&first), 1) << log.errors;
    interpreter->runFunction(ret, "read");
    EXPECT_EQ(typeInfo(ret), made);
    ASSERT_EQ(script.saveState(&second), 1);
    // Saving the restored script has to give the same bytes again. The strings are built with
    // explicit sizes because a state can contain zero bytes, at which a plain C string would end.
    EXPECT_EQ(std::string((const char *)second.getData(), size_t(second.getSize())),
              std::string((const char *)first.getData(), size_t(first.getSize())));

    // Every cut in the objects' records (from where the state with the objects parts from the
    // state without them, as long as they add) and in the modules' parts at the end, and one in
    // every 29 bytes elsewhere: the program and the values, read by the script language.
    int parting = 0;
    while (parting < empty.getSize() &&
           ((const char *)empty.getData())[parting] == ((const char *)first.getData())[parting])
        parting++;
    // The script's objects have to be gone before the baseline is taken, otherwise the counts
    // would include the very objects that a failed restore must not leave behind.
    interpreter->clear();
    LiveCounts before = liveCounts();
    // The growth in size is roughly the length of the objects' records, and 64 bytes are added as
    // a margin. If the states part at 1000 and the second is 500 bytes longer, the dense range is
    // 1000 to 1563.
    int objects_end = parting + int(first.getSize() - empty.getSize()) + 64;
    int tail = int(first.getSize()) - 64;
    auto every = [&](int cut) { return (cut >= parting && cut < objects_end) || cut >= tail; };
    // The step is chosen from the current cut: 1 inside the dense ranges and 29 outside them. Cut
    // 0 tries an empty buffer, and the loop ends before the full size, which is the one length
    // that must succeed.
    for (int cut = 0; cut < first.getSize(); cut += every(cut) ? 1 : 29) {
        Buffer shorter;
        shorter.write(first.getData(), 1, cut);
        shorter.seekSet(0);
        // Never read: it is there for its lifetime, to record what the failing restore logs during
        // this one cut.
        LogRecorder quiet;
        EXPECT_EQ(script.restoreState(&shorter), 0) << "cut at " << cut;
        // Counted before the clear below, so the failed restore itself must have removed what it
        // made. ASSERT stops at the first leak, since later counts would be off as well, while a
        // wrong return value lets the loop go on.
        ASSERT_EQ(liveCounts(), before) << "cut at " << cut;
        interpreter->clear();
    }
}

} // namespace
