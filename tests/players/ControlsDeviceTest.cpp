// Game pads and joysticks on SDL2's virtual devices, no hardware: one poll per frame, the
// sticks, triggers, hats and motors as the device reports them, button events through the
// bindings and rebinding, lost and returning devices, the library missing, and the saved
// state against Python's struct.

#include "corelib/Buffer.h"
#include "platform/EngineGlobals.h"
#include "platform/SDLInput.h"
#include "players/ControlsJoystick.h"
#include "players/ControlsXPad360.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/SDLVirtualDevice.h"
#include "tests/support/StateBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Drives ControlsXPad360 and ControlsJoystick from SDL virtual devices and checks what they
// report. The fixture keeps SDL's game controller subsystem open, copies engine_globals and
// records the log. A test sets inputs on a virtual device and calls poll, which steps the engine's
// frame number and then runs updateEvents; the getters are read after that. Tests that change the
// library name or the globals leave it to the fixture's destructor to put them back.
class ControlsDeviceTest : public testing::Test {
protected:
    ControlsDeviceTest() : saved(engine_globals) {
        // The hint has to be set before the subsystem starts, otherwise SDL may install its own
        // interrupt and terminate handlers in the test process.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // EXPECT and not ASSERT, because a fatal assertion returns from its function with a value,
        // which a constructor can't do.
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    ~ControlsDeviceTest() override {
        // SDL counts subsystem starts, so this balances the one in the constructor.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDLInput::setLibraryName("libSDL2-2.0.so.0");
        engine_globals = saved;
    }

    // updateEvents does its work once per frame number, so a test that needs fresh input has to
    // step the number first.
    void nextFrame() { engine_globals.frame++; }
    // Polls in a new frame; the device's inputs set before arrive in it.
    int poll(ControlsDevice &controls) {
        nextFrame();
        return controls.updateEvents();
    }

    // A copy by value, so the frame number that the polls raise also goes back to what it was.
    EngineGlobals saved;
    LogRecorder log;
};

TEST_F(ControlsDeviceTest, PadSticksAndTriggersFollowTheFilter) {
    // The device is attached before the pad is built; the availability check below runs with no
    // poll of the test's own in between.
    VirtualPad device;
    ControlsXPad360 pad(0);
    ASSERT_EQ(pad.isAvailable(), 1);
    EXPECT_STREQ(pad.getName(), "GamePad");
    // The frame number has not moved since the pad was built, so the pad counts this frame as
    // polled already and returns 0.
    EXPECT_EQ(pad.updateEvents(), 0) << "a second poll in one frame";
    // With a filter of 0 one poll takes an axis all the way to its new value, so each row below
    // can be checked after a single poll.
    pad.setFilter(0.0f);
    // Axis values are divided by 32767, so 16384 gives about 0.50002, and -32768 is held at -1
    // instead of passing it. Both vertical axes change sign: -32768 on LEFTY reads 1, 32767 on
    // RIGHTY reads -1. A trigger has no negative half, so -32768 reads 0.
    struct Case {
        int axis;
        Sint16 value;
        // A pointer to the getter lets each row name the value that its axis must drive.
        float (ControlsXPad360::*read)() const;
        float expected;
    } cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, &ControlsXPad360::getLeftX, -1.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, &ControlsXPad360::getLeftX, 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, &ControlsXPad360::getLeftY, 1.0f},
        {SDL_CONTROLLER_AXIS_RIGHTX, 16384, &ControlsXPad360::getRightX, 16384.0f / 32767.0f},
        {SDL_CONTROLLER_AXIS_RIGHTY, 32767, &ControlsXPad360::getRightY, -1.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, &ControlsXPad360::getLeftTrigger, 1.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768, &ControlsXPad360::getRightTrigger, 0.0f},
    };
    for (const Case &c : cases) {
        device.axis(c.axis, c.value);
        EXPECT_EQ(poll(pad), 1);
        EXPECT_NEAR((pad.*c.read)(), c.expected, 1e-4f) << c.axis << " " << c.value;
    }
    // The filter acts as the share of the old value that survives a poll. LEFTX is still at 1.0
    // from its second row, so a target of 0 gives 1.0 * 0.05 + 0 * 0.95 = 0.05.
    pad.setFilter(0.05f);
    device.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    poll(pad);
    EXPECT_NEAR(pad.getLeftX(), 0.05f, 1e-6f) << "from 1.0 toward 0";
    device.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    pad.setFilter(0.0f);
    poll(pad);
    // With the filter still off, this poll leaves RIGHTX at exactly 0, a known start for the
    // filtered step: 0 * 0.05 + 1.0 * 0.95 = 0.95.
    device.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    poll(pad);
    pad.setFilter(0.05f);
    device.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    poll(pad);
    EXPECT_NEAR(pad.getRightX(), 0.95f, 1e-6f) << "from 0 at full deflection";
}

TEST_F(ControlsDeviceTest, FilterAndMotorsAreClamped) {
    VirtualPad device;
    ControlsXPad360 pad(0);
    // Values outside 0 to 1 go to the nearer end, and NAN, which compares false with both ends,
    // has to come out as 0.
    struct Filter {
        float set, stored;
    } filters[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    for (const Filter &f : filters) {
        pad.setFilter(f.set);
        EXPECT_EQ(pad.getFilter(), f.stored) << f.set;
    }
    // Motor strengths are clamped like the filter and scaled to 16 bits with the fraction dropped:
    // 0.5 * 65535 = 32767.5 gives 32767. The left motor is the first of the device's pair, the
    // right one the second.
    struct Motor {
        float left, right;
        Uint16 low, high;
    } motors[] = {{1.5f, 0.5f, 65535, 32767}, {-0.2f, 1.0f, 0, 65535}, {NAN, 0.0f, 0, 0}};
    for (const Motor &m : motors) {
        pad.setLeftMotor(m.left);
        pad.setRightMotor(m.right);
        // The device's motors are read only after a poll, once both strengths are set.
        poll(pad);
        EXPECT_EQ(device.motors, std::make_pair(m.low, m.high)) << m.left << " " << m.right;
    }
}

TEST_F(ControlsDeviceTest, PadButtonsDriveTheirStatesForAFrameAtLeast) {
    VirtualPad device;
    ControlsXPad360 pad(0);
    pad.setStateButton(Controls::CONTROLS_STATE_JUMP, ControlsXPad360::BUTTON_A);
    pad.setStateButton(Controls::CONTROLS_STATE_FIRE, ControlsXPad360::BUTTON_SHOULDER_RIGHT);
    device.button(SDL_CONTROLLER_BUTTON_A, true);
    device.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    device.button(SDL_CONTROLLER_BUTTON_GUIDE, true);
    poll(pad);
    EXPECT_EQ(pad.getButton(ControlsXPad360::BUTTON_A), 1);
    EXPECT_EQ(pad.getButton(ControlsXPad360::BUTTON_SHOULDER_RIGHT), 1);
    EXPECT_EQ(pad.getState(Controls::CONTROLS_STATE_JUMP), 1);
    EXPECT_EQ(pad.getState(Controls::CONTROLS_STATE_FIRE), 1);
    // clearButton returns the old value and zeroes it, even though the device still holds the
    // button down.
    EXPECT_EQ(pad.clearButton(ControlsXPad360::BUTTON_A), 1);
    EXPECT_EQ(pad.getButton(ControlsXPad360::BUTTON_A), 0);

    // A release takes two polls to show in the state: the poll that sees it still reports 1, the
    // next one 0. This way a short press lasts long enough to be read.
    device.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    poll(pad);
    EXPECT_EQ(pad.getState(Controls::CONTROLS_STATE_FIRE), 1) << "falls back at the next poll";
    poll(pad);
    EXPECT_EQ(pad.getState(Controls::CONTROLS_STATE_FIRE), 0);
    EXPECT_EQ(pad.getButton(ControlsXPad360::BUTTON_SHOULDER_RIGHT), 0);

    // A press and a release pumped between two polls.
    device.button(SDL_CONTROLLER_BUTTON_A, false);
    // One poll sees the release of A and the second lets its state fall, so A is at rest before
    // the next part.
    poll(pad);
    poll(pad);
    device.button(SDL_CONTROLLER_BUTTON_B, true);
    // The virtual device only stores the value it is given; this update turns it into an SDL
    // event. Without it the release would overwrite the press and no press would ever be seen.
    SDL_JoystickUpdate();
    device.button(SDL_CONTROLLER_BUTTON_B, false);
    // The binding is made after the press was queued but before the poll, so it is the binding at
    // poll time that decides which state is driven.
    pad.setStateButton(Controls::CONTROLS_STATE_USE, ControlsXPad360::BUTTON_B);
    poll(pad);
    EXPECT_EQ(pad.getState(Controls::CONTROLS_STATE_USE), 1);
    poll(pad);
    EXPECT_EQ(pad.getState(Controls::CONTROLS_STATE_USE), 0);
}

TEST_F(ControlsDeviceTest, RebindingMovesAndTogglesBindings) {
    VirtualPad device;
    ControlsXPad360 pad(0);
    pad.setStateButton(0, ControlsXPad360::BUTTON_A);
    pad.setStateButton(1, ControlsXPad360::BUTTON_B);
    // A leftover value in the state, so the check after getStateEvent shows that starting a rebind
    // zeroes it.
    pad.setState(1, 7);
    // Press and release each get their own poll, so the pad is back at rest when the lambda
    // returns.
    auto press_a = [&] {
        device.button(SDL_CONTROLLER_BUTTON_A, true);
        poll(pad);
        device.button(SDL_CONTROLLER_BUTTON_A, false);
        poll(pad);
    };
    // From here the next button pressed becomes the binding of state 1.
    pad.getStateEvent(1);
    EXPECT_EQ(pad.getState(1), 0);
    press_a();
    // A button serves one state at a time: A leaves state 0, which becomes -1, and replaces B on
    // state 1.
    EXPECT_EQ(pad.getStateButton(0), -1);
    EXPECT_EQ(pad.getStateButton(1), ControlsXPad360::BUTTON_A);
    EXPECT_EQ(pad.getState(1), 0) << "the press that binds drives nothing";
    // The notice that a rebind finished is consumed by reading it, so the second call gives 0.
    EXPECT_EQ(pad.isStateEvent(), 1);
    EXPECT_EQ(pad.isStateEvent(), 0);
    pad.getStateEvent(1);
    press_a();
    EXPECT_EQ(pad.getStateButton(1), -1) << "its own button again unbinds it";

    // An unbound state and button numbers without a name, such as 14 and 99, all read "empty".
    struct Name {
        int button;
        const char *name;
    } names[] = {{-1, "empty"},
                 {ControlsXPad360::BUTTON_A, "button a"},
                 {ControlsXPad360::BUTTON_DPAD_LEFT, "button dpad left"},
                 {ControlsXPad360::BUTTON_SHOULDER_RIGHT, "button shoulder right"},
                 {14, "empty"},
                 {99, "empty"}};
    for (const Name &n : names) {
        pad.setStateButton(5, n.button);
        EXPECT_EQ(std::string(pad.getStateName(5).get()), n.name) << n.button;
    }
    // State 40 lies outside the 32 states: the write is dropped and the read gives -1, the same as
    // an unbound state.
    pad.setStateButton(40, 0);
    EXPECT_EQ(pad.getStateButton(40), -1);
    EXPECT_EQ(std::string(pad.getStateName(-1).get()), "empty");
}

TEST_F(ControlsDeviceTest, LostPadsKeepTheirValuesAndReturn) {
    // Held by pointer so that the test can detach the device in the middle by destroying it.
    auto device = std::make_unique<VirtualPad>();
    ControlsXPad360 pad(0);
    pad.setFilter(0.0f);
    device->axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    poll(pad);
    device.reset();
    // The poll that finds the device gone returns 0 and empties the name, but the stick stays at
    // its last value, 1.0, instead of springing back.
    EXPECT_EQ(poll(pad), 0);
    EXPECT_EQ(pad.isAvailable(), 0);
    EXPECT_STREQ(pad.getName(), "");
    EXPECT_EQ(pad.getLeftX(), 1.0f);
    device = std::make_unique<VirtualPad>();
    // The poll alone picks up the newly attached device; init is not called again.
    EXPECT_EQ(poll(pad), 1);
    EXPECT_EQ(pad.isAvailable(), 1);
    EXPECT_STREQ(pad.getName(), "GamePad");
    ControlsXPad360 second(1);
    EXPECT_EQ(second.isAvailable(), 0) << "one pad attached";
}

TEST_F(ControlsDeviceTest, JoysticksByNumberWithTheirAxesHatsAndButtons) {
    VirtualDevice first(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 1, 2, "Stick one");
    VirtualDevice second(SDL_JOYSTICK_TYPE_WHEEL, 3, 2, 5, "Wheel two");
    // A number with no device behind it is not an error: the object is unavailable, its polls
    // return 0 and nothing is logged.
    ControlsJoystick none(5);
    EXPECT_EQ(none.isAvailable(), 0);
    EXPECT_EQ(poll(none), 0);
    EXPECT_EQ(log.errors, "");

    // Numbers follow the order of attachment from 0, so 1 is the wheel with 3 axes, 2 hats and 5
    // buttons.
    ControlsJoystick stick(1);
    ASSERT_EQ(stick.isAvailable(), 1);
    EXPECT_STREQ(stick.getName(), "Wheel two");
    EXPECT_EQ(stick.getNumAxes(), 3);
    EXPECT_EQ(stick.getNumPovs(), 2);
    EXPECT_EQ(stick.getNumButtons(), 5);
    EXPECT_STREQ(stick.getAxisName(2), "Axis 2");
    EXPECT_STREQ(stick.getPovName(1), "Hat 1");
    EXPECT_STREQ(stick.getButtonName(4), "Button 4");
    // Valid buttons are 0 to 4; the first one past the end gives an empty string and not a null
    // pointer.
    EXPECT_STREQ(stick.getButtonName(5), "");
    EXPECT_EQ(stick.getPov(0), -1) << "a new hat is centred";
    EXPECT_EQ(stick.getAxis(7), 0.0f);

    stick.setFilter(0.0f);
    second.axis(0, 32767);
    second.axis(1, -32768);
    second.hat(0, SDL_HAT_RIGHT);
    second.hat(1, SDL_HAT_LEFTUP);
    EXPECT_EQ(poll(stick), 1);
    EXPECT_EQ(stick.getAxis(0), 1.0f);
    // Joystick axes keep the device's sign, unlike the pad's vertical axes, which are flipped.
    EXPECT_EQ(stick.getAxis(1), -1.0f);
    // Hat positions are hundredths of a degree clockwise from up: right is 9000, left-up 31500,
    // down 18000, and -1 means centred.
    EXPECT_EQ(stick.getPov(0), 9000);
    EXPECT_EQ(stick.getPov(1), 31500);

    stick.setStateButton(0, 3);
    EXPECT_EQ(std::string(stick.getStateName(0).get()), "Button 3");
    ControlsJoystick small(0);
    // This device has only 2 buttons, so button 3 has no device name and a lower-case "button 3"
    // is made from the number.
    small.setStateButton(0, 3);
    EXPECT_EQ(std::string(small.getStateName(0).get()), "button 3");
    EXPECT_EQ(small.getPov(0), -1) << "what happened before it opened is not its";
    first.hat(0, SDL_HAT_DOWN);
    poll(small);
    EXPECT_EQ(small.getPov(0), 18000);
    poll(stick);
    EXPECT_EQ(stick.getPov(0), 9000) << "each joystick reads its own device";
}

TEST_F(ControlsDeviceTest, JoystickButtonsAndALostDevice) {
    auto device = std::make_unique<VirtualDevice>(SDL_JOYSTICK_TYPE_UNKNOWN, 1, 1, 40, "");
    ControlsJoystick stick(0);
    EXPECT_STREQ(stick.getName(), "Unknown");
    EXPECT_EQ(stick.getNumButtons(), 32) << "buttons beyond the masks are left out";
    stick.setStateButton(Controls::CONTROLS_STATE_JUMP, 2);
    // Button 35 exists on the device but lies past the 32 that are read, so the state bound to it
    // stays 0 while the button is held.
    stick.setStateButton(Controls::CONTROLS_STATE_FIRE, 35);
    device->button(2, true);
    device->button(35, true);
    poll(stick);
    EXPECT_EQ(stick.getState(Controls::CONTROLS_STATE_JUMP), 1);
    EXPECT_EQ(stick.getState(Controls::CONTROLS_STATE_FIRE), 0);
    EXPECT_EQ(stick.getButton(2), 1);
    EXPECT_EQ(stick.getButton(35), 0);
    device->button(2, false);
    poll(stick);
    poll(stick);
    EXPECT_EQ(stick.getState(Controls::CONTROLS_STATE_JUMP), 0);

    device.reset();
    EXPECT_EQ(poll(stick), 0);
    EXPECT_EQ(stick.isAvailable(), 0);
    EXPECT_STREQ(stick.getName(), "");
    // Counts can't be negative, so a sum of 0 means that each one is 0.
    EXPECT_EQ(stick.getNumAxes() + stick.getNumPovs() + stick.getNumButtons(), 0);
    EXPECT_EQ(stick.getStateButton(Controls::CONTROLS_STATE_JUMP), 2) << "bindings stay";
    device = std::make_unique<VirtualDevice>(SDL_JOYSTICK_TYPE_UNKNOWN, 1, 1, 40, "");
    EXPECT_EQ(poll(stick), 1);
    EXPECT_EQ(stick.getNumButtons(), 32);
}

TEST_F(ControlsDeviceTest, WithoutTheLibraryEveryPollDoesNothing) {
    // The name must change before any controls are built, because the constructors that take a
    // number already try to load the library.
    SDLInput::setLibraryName("/nonexistent/libSDL2-2.0.so.0");
    ControlsXPad360 pad(0);
    EXPECT_EQ(pad.init(), 0);
    EXPECT_EQ(log.texts("me").at(0), "Loading \"/nonexistent/libSDL2-2.0.so.0\"...\n");
    EXPECT_TRUE(log.hasError(
        "ControlsXPad360::init(): can't load \"/nonexistent/libSDL2-2.0.so.0\" library\n"));
    // State 3 is bound to a button that isn't pressed, so a poll that did its work could drop it
    // to 0. It must still be 1 afterwards.
    pad.setState(3, 1);
    pad.setStateButton(3, 0);
    EXPECT_EQ(poll(pad), 0);
    EXPECT_EQ(pad.getState(3), 1);
    ControlsJoystick stick(0);
    EXPECT_TRUE(log.hasError(
        "ControlsJoystick::init(): can't load \"/nonexistent/libSDL2-2.0.so.0\" library\n"));
    EXPECT_EQ(poll(stick), 0);
    // A failed load must not count as a reference, or the count would never return to 0.
    EXPECT_EQ(SDLInput::getNumReferences(), 0);
    for (int type : {Controls::CONTROLS_XPAD360, Controls::CONTROLS_JOYSTICK}) {
        std::unique_ptr<Controls> made(Controls::createControls(type));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getType(), type);
        // The downcast holds because both listed types are device classes, and the type was
        // checked just above.
        EXPECT_EQ(poll(static_cast<ControlsDevice &>(*made)), 0);
    }
}

TEST_F(ControlsDeviceTest, ALibraryWithoutTheEntriesIsNotLoaded) {
    // A real library that opens but has none of SDL's functions, so the failure comes from the
    // symbol lookup and not from opening the file. Both messages are logged, the missing function
    // and the failed load.
    SDLInput::setLibraryName("libz.so.1");
    ControlsJoystick stick(0);
    EXPECT_EQ(stick.init(), 0);
    EXPECT_TRUE(log.hasError(
        "ControlsJoystick::init(): can't find \"SDL_PumpEvents\" function in \"libz.so.1\" "
        "library\n"));
    EXPECT_TRUE(log.hasError("ControlsJoystick::init(): can't load \"libz.so.1\" library\n"));
    EXPECT_EQ(SDLInput::isLoaded(), 0);
    EXPECT_EQ(poll(stick), 0);
}

TEST_F(ControlsDeviceTest, LibraryReferencesCountInitialisedObjects) {
    {
        // Built without a number, an object is not initialised: it holds no reference and its
        // polls return 0.
        ControlsXPad360 unmade;
        ControlsJoystick unmade_stick;
        EXPECT_EQ(poll(unmade), 0);
        EXPECT_EQ(SDLInput::getNumReferences(), 0);
        ControlsXPad360 pad(0);
        ControlsJoystick stick(0);
        EXPECT_EQ(SDLInput::getNumReferences(), 2);
        EXPECT_EQ(pad.init(), 1);
        EXPECT_EQ(SDLInput::getNumReferences(), 2) << "init again takes no second reference";
        Buffer state;
        ASSERT_EQ(pad.saveState(state), 1);
        // Saving leaves the position at the end of the buffer, so it has to be rewound before each
        // restore.
        state.seekSet(0);
        EXPECT_EQ(pad.restoreState(state), 1);
        EXPECT_EQ(SDLInput::getNumReferences(), 2) << "restoring keeps the reference";
        state.seekSet(0);
        // The restore fails because the id is taken, yet by then it has initialised the object,
        // which is why the count rises from 2 to 3.
        EXPECT_EQ(unmade.restoreState(state), 0) << "the id is the live pad's";
        EXPECT_EQ(SDLInput::getNumReferences(), 3) << "the restore initialised it";
    }
    // The objects gave up their three references at the end of the block, and the last one closed
    // the library.
    EXPECT_EQ(SDLInput::getNumReferences(), 0);
    EXPECT_EQ(SDLInput::isLoaded(), 0);
    EXPECT_NE(log.messages.find("Close \"libSDL2-2.0.so.0\"\n"), std::string::npos);
}

TEST_F(ControlsDeviceTest, SavedStatesMatchPythonStruct) {
    ControlsJoystick source;
    source.setFilter(0.5f);
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++)
        source.setStateButton(state, state % 3 == 0 ? -1 : state);
    // The bindings run -1, 1, 2, -1, 4, 5 and so on, with every third state unbound, so a
    // misplaced entry shows in the bytes.
    std::string bindings;
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++)
        bindings += std::to_string(state % 3 == 0 ? -1 : state) + ", ";
    std::string bytes = savedBytes([&](Buffer &b) { return source.saveState(b); });
    // The layout is an int, the filter, 32 bindings and the id, little-endian without padding: 4 +
    // 4 + 128 + 4 = 140 bytes.
    EXPECT_EQ(bytes, structBytes("<if32ii", "0, 0.5, " + bindings + std::to_string(source.getID())));

    ControlsXPad360 restored;
    restored.setFilter(0.25f);
    // Forty bytes hold the first int, the filter and eight bindings. The record's filter of 0.5 is
    // therefore readable, but it must not replace 0.25 when the rest is missing.
    std::string cut = bytes.substr(0, 40);
    EXPECT_EQ(restored.restoreState(*bytesStream(cut)), 0);
    EXPECT_EQ(restored.getFilter(), 0.25f) << "a short record changes nothing";
    // A record that is cut short fails before the object is initialised, so no library reference
    // is taken.
    EXPECT_EQ(SDLInput::getNumReferences(), 0);
}

} // namespace
