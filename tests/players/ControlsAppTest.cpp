// The application controls over a window without a window system whose keys the test presses,
// a GUI whose activity the test sets, and a console that the test opens: always-run, the mouse,
// bindings and their gating, interactive rebinding, names, the configuration and the state.

#include "corelib/Config.h"
#include "gui/WidgetEditLine.h"
#include "platform/EngineGlobals.h"
#include "players/ControlsApp.h"
#include "players/ControlsHost.h"
#include "render/core/NULLAppWindow.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/StateBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The null window with a keyboard: the test sets the key states that a window sets before it
// calls the engine.
class KeyboardWindow : public NULLAppWindow {
public:
    void setKeyState(int key, int state) override { keys.at(size_t(key)) = state; }
    int getKeyState(int key) override { return keys.at(size_t(key)); }
    int clearKeyState(int key) override {
        int state = keys.at(size_t(key));
        keys.at(size_t(key)) = 0;
        return state;
    }

private:
    std::array<int, NUM_KEYS> keys = {};
};

class RecordingConsole : public ControlsHost {
public:
    int getConsoleActivity() const override { return open; }
    int getConsoleKey() const override { return '`'; }
    int open = 0;
};

class ControlsAppTest : public testing::Test {
protected:
    ControlsAppTest() : saved(engine_globals) {
        window.setVideoMode(640, 480, 0, 0);
        engine_globals.app = &window;
        engine_globals.gui = &gui;
        engine_globals.config = config.get();
        ControlsHost::set(&console);
    }
    ~ControlsAppTest() override {
        ControlsHost::set(nullptr);
        engine_globals = saved;
        config.reset();
        std::remove(config_path.c_str());
    }

    void press(ControlsApp &controls, int key) {
        window.setKeyState(key, 1);
        controls.keyPress(key);
    }
    void release(ControlsApp &controls, int key) {
        window.setKeyState(key, 0);
        controls.keyRelease(key);
    }

    EngineGlobals saved;
    KeyboardWindow window;
    FixedFontGui gui;
    // An empty configuration file, written before the store loads it.
    std::string config_path = [] {
        std::string path = testing::TempDir() + "controls_app_" + std::to_string(getpid()) + ".cfg";
        std::ofstream(path) << "<config version=\"1.00\"/>\n";
        return path;
    }();
    std::unique_ptr<Config> config = std::make_unique<Config>(config_path.c_str());
    RecordingConsole console;
    LogRecorder log;
};

TEST_F(ControlsAppTest, AnEmptyConfigurationLeavesEverythingUnbound) {
    ControlsApp controls;
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++) {
        EXPECT_EQ(controls.getStateKey(state), 0);
        EXPECT_EQ(controls.getStateButton(state), 0);
    }
    EXPECT_EQ(controls.getMouseSensitivity(), 1.0f);
    EXPECT_EQ(controls.getAlwaysRun(), 0);
    EXPECT_EQ(controls.getMouseInverse(), 0);
    EXPECT_EQ(controls.isMouseEnabled(), 0);
    // 0 marks an unbound entry.
    EXPECT_EQ(controls.isStateKey(0), 1);
    EXPECT_EQ(controls.isStateButton(0), 1);
    EXPECT_EQ(controls.isStateKey('w'), 0);
    EXPECT_EQ(log.errors, "");
}

TEST_F(ControlsAppTest, AlwaysRunTurnsTheRunStateRound) {
    ControlsApp controls;
    controls.setStateKey(Controls::CONTROLS_STATE_RUN, App::KEY_SHIFT);
    controls.setAlwaysRun(1);
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_RUN), 1);
    press(controls, App::KEY_SHIFT);
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_RUN), 0);
    release(controls, App::KEY_SHIFT);
    EXPECT_EQ(controls.clearState(Controls::CONTROLS_STATE_RUN), 1);
    EXPECT_EQ(controls.Controls::getState(Controls::CONTROLS_STATE_RUN), 0);
    // Other states read as stored.
    controls.setState(Controls::CONTROLS_STATE_JUMP, 0);
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_JUMP), 0);
    controls.setAlwaysRun(0);
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_RUN), 0);
}

TEST_F(ControlsAppTest, IndicesOutsideTheTableAreIgnored) {
    ControlsApp controls;
    controls.setAlwaysRun(1);
    for (int state : {-1, 32, 40, std::numeric_limits<int>::min()}) {
        controls.setStateKey(state, 'w');
        controls.setStateButton(state, App::BUTTON_LEFT);
        controls.getStateEvent(state);
        EXPECT_EQ(controls.getStateKey(state), 0) << state;
        EXPECT_EQ(controls.getStateButton(state), 0) << state;
        EXPECT_EQ(controls.getState(state), 0) << state;
        EXPECT_EQ(controls.clearState(state), 0) << state;
        EXPECT_EQ(std::string(controls.getStateName(state).get()), "empty") << state;
    }
    EXPECT_EQ(controls.isStateKey('w'), 0);
    // No rebinding started: a key press still drives a bound state.
    controls.setStateKey(0, 'w');
    press(controls, 'w');
    EXPECT_EQ(controls.getState(0), 1);
}

// Deltas set by code outlive one update while the mouse is off; with the mouse on, the cursor's
// movement scaled by sensitivity * 0.2 is the delta, and a grabbing window gets its cursor back
// in the middle.
TEST_F(ControlsAppTest, MouseDeltas) {
    ControlsApp controls;
    controls.setMouseDX(5.0f);
    controls.update();
    EXPECT_EQ(controls.getMouseDX(), 5.0f);
    controls.update();
    EXPECT_EQ(controls.getMouseDX(), 0.0f);

    struct Case {
        int inverse, grab;
        float dy;
    } cases[] = {{0, 0, 1.0f}, {1, 0, -1.0f}, {0, 1, 1.0f}};
    for (const Case &c : cases) {
        window.setMouse(100, 100);
        window.setMouseGrab(c.grab);
        controls.setMouseEnabled(1);
        controls.setMouseInverse(c.inverse);
        controls.update();
        int x = window.getMouseX(), y = window.getMouseY();
        window.setMouse(x + 10, y + 5);
        controls.update();
        EXPECT_EQ(controls.getMouseDX(), 2.0f) << c.inverse << c.grab;
        EXPECT_EQ(controls.getMouseDY(), c.dy) << c.inverse << c.grab;
        if (c.grab) {
            EXPECT_EQ(window.getMouseX(), 320);
            EXPECT_EQ(window.getMouseY(), 240);
        }
    }
    // A sensitivity that makes the delta overflow gives 0, not infinity.
    controls.setMouseSensitivity(std::numeric_limits<float>::max());
    window.setMouse(window.getMouseX() + 10, window.getMouseY());
    controls.update();
    EXPECT_EQ(controls.getMouseDX(), 0.0f);
}

// Controls whose first update already has the mouse on (a world script that enables it when it
// loads) take the cursor where it stands, away from the window's corner, as no movement, grabbed
// or not; a still cursor then keeps the deltas at 0 and a move still gives one.
TEST_F(ControlsAppTest, TheFirstReadingOfTheCursorIsNoMovement) {
    for (int grab : {0, 1}) {
        ControlsApp controls;
        window.setMouseGrab(grab);
        window.setMouse(500, 70);
        controls.setMouseEnabled(1);
        for (int frame = 0; frame < 3; frame++) {
            controls.update();
            EXPECT_EQ(controls.getMouseDX(), 0.0f) << grab << " " << frame;
            EXPECT_EQ(controls.getMouseDY(), 0.0f) << grab << " " << frame;
        }
        window.setMouse(window.getMouseX() - 10, window.getMouseY() + 5);
        controls.update();
        EXPECT_EQ(controls.getMouseDX(), -2.0f) << grab;
        EXPECT_EQ(controls.getMouseDY(), 1.0f) << grab;
    }
    window.setMouseGrab(0);
}

TEST_F(ControlsAppTest, KeysAndButtonsDriveTheirStates) {
    ControlsApp controls;
    controls.setStateKey(Controls::CONTROLS_STATE_FORWARD, 'w');
    controls.setStateKey(Controls::CONTROLS_STATE_JUMP, 'w');
    controls.setStateButton(Controls::CONTROLS_STATE_FIRE, App::BUTTON_LEFT);
    press(controls, 'w');
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_FORWARD), 1);
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_JUMP), 1);
    release(controls, 'w');
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_FORWARD), 0);
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_JUMP), 0);
    controls.buttonPress(App::BUTTON_LEFT);
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_FIRE), 1);
    controls.buttonRelease(App::BUTTON_LEFT);
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_FIRE), 0);
    // A key whose state another handler cleared is not the controls'.
    controls.keyPress('w');
    EXPECT_EQ(controls.getState(Controls::CONTROLS_STATE_FORWARD), 0);
}

// Whoever takes an event first keeps it from the states: a first-look function that answers
// non-zero, the open console, the console's own key, ESC, the GUI while it is worked (buttons)
// and a focused edit line (the keys it claims). Each column is the state after the event; before
// the releases both states are set to 1, so a release the controls do not see leaves 1.
TEST_F(ControlsAppTest, EventsThatAreNotTheControls) {
    static int looked = 0;
    auto consume = [](int) { return ++looked, 1; };
    WidgetEditLine line(&gui);
    struct Case {
        const char *name;
        int key;
        std::function<void(ControlsApp &)> set;
        int key_press, button_press, key_release, button_release;
    } cases[] = {
        {"nothing in the way", 'w', [](ControlsApp &) {}, 1, 1, 0, 0},
        {"first look",
         'w',
         [&](ControlsApp &c) {
             c.setKeyPressFunction(consume);
             c.setKeyReleaseFunction(consume);
             c.setButtonPressFunction(consume);
             c.setButtonReleaseFunction(consume);
         },
         0, 0, 1, 1},
        {"console open", 'w', [this](ControlsApp &) { console.open = 1; }, 0, 0, 1, 1},
        {"console key", '`', [](ControlsApp &) {}, 0, 1, 0, 0},
        {"ESC", App::KEY_ESC, [](ControlsApp &) {}, 0, 1, 0, 0},
        {"GUI worked",
         'w',
         [this](ControlsApp &) {
             gui.setMouseGrab(1);
             gui.setMouse(0, 0, App::BUTTON_LEFT, 0);
         },
         1, 0, 0, 1},
        // A focused widget owns the mouse too: the GUI's activity.
        {"edit line focused", 'w', [&](ControlsApp &) { gui.setFocus(&line); }, 0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        ControlsApp controls;
        controls.setStateKey(0, c.key);
        controls.setStateButton(1, App::BUTTON_LEFT);
        c.set(controls);
        press(controls, c.key);
        EXPECT_EQ(controls.getState(0), c.key_press) << c.name;
        controls.buttonPress(App::BUTTON_LEFT);
        EXPECT_EQ(controls.getState(1), c.button_press) << c.name;
        controls.setState(0, 1);
        controls.setState(1, 1);
        release(controls, c.key);
        EXPECT_EQ(controls.getState(0), c.key_release) << c.name;
        controls.buttonRelease(App::BUTTON_LEFT);
        EXPECT_EQ(controls.getState(1), c.button_release) << c.name;
        console.open = 0;
        gui.setMouseGrab(0);
        gui.setMouse(0, 0, 0, 0);
        gui.setFocus(nullptr);
    }
    EXPECT_EQ(looked, 4);
}

// States that the GUI takes while they are held drop at the next update.
TEST_F(ControlsAppTest, UpdateDropsStatesTheGuiUses) {
    ControlsApp controls;
    WidgetEditLine line(&gui);
    controls.setStateKey(0, 'w');
    controls.setStateKey(1, App::KEY_F1);
    controls.setStateButton(2, App::BUTTON_RIGHT);
    for (int state = 0; state < 4; state++)
        controls.setState(state, 1);
    controls.update();
    EXPECT_EQ(controls.getState(0) + controls.getState(1) + controls.getState(2), 3);
    gui.setFocus(&line);
    controls.update();
    EXPECT_EQ(controls.getState(0), 0);
    EXPECT_EQ(controls.getState(1), 1);
    // A focused widget owns the mouse as well: the GUI's activity.
    EXPECT_EQ(controls.getState(2), 0);
    gui.setFocus(nullptr);
    controls.setState(2, 1);
    gui.setMouseGrab(1);
    gui.setMouse(0, 0, App::BUTTON_LEFT, 0);
    controls.update();
    EXPECT_EQ(controls.getState(2), 0);
    EXPECT_EQ(controls.getState(3), 1);
    gui.setMouseGrab(0);
}

// The next key press or button release becomes the state's only binding; binding what it has
// unbinds it; ESC cancels; a double click binds the left button. isStateEvent then answers 0,
// 1, 0.
TEST_F(ControlsAppTest, InteractiveRebinding) {
    ControlsApp controls;
    controls.setStateKey(0, 'a');
    controls.setStateKey(1, 'w');
    controls.setStateButton(2, App::BUTTON_RIGHT);
    EXPECT_EQ(controls.isStateEvent(), 0);

    struct Case {
        const char *name;
        int state;
        bool key; // a key press, else a button release
        int code;
        int expected_key, expected_button;
    } cases[] = {
        {"key taken from the other state", 0, true, 'w', 'w', 0},
        {"the same key unbinds", 0, true, 'w', 0, 0},
        {"ESC cancels", 2, true, App::KEY_ESC, 0, App::BUTTON_RIGHT},
        {"double click is the left button", 2, false, App::BUTTON_DCLICK, 0, App::BUTTON_LEFT},
        {"the same button unbinds", 2, false, App::BUTTON_LEFT, 0, 0},
    };
    for (const Case &c : cases) {
        controls.setState(c.state, 1);
        controls.getStateEvent(c.state);
        EXPECT_EQ(controls.getState(c.state), 0) << c.name;
        if (c.key) {
            press(controls, c.code);
            // Nothing else sees the key that ended the rebinding.
            EXPECT_EQ(window.getKeyState(c.code), 0) << c.name;
            EXPECT_EQ(controls.getState(c.state), 0) << c.name;
        } else {
            controls.buttonPress(c.code);
            controls.buttonRelease(c.code);
        }
        EXPECT_EQ(controls.getStateKey(c.state), c.expected_key) << c.name;
        EXPECT_EQ(controls.getStateButton(c.state), c.expected_button) << c.name;
        EXPECT_EQ(controls.isStateEvent(), 0) << c.name;
        EXPECT_EQ(controls.isStateEvent(), 1) << c.name;
        EXPECT_EQ(controls.isStateEvent(), 0) << c.name;
    }
    EXPECT_EQ(controls.getStateKey(1), 0);
    // While a rebinding waits, nothing drives the states.
    controls.setStateKey(3, 'x');
    controls.getStateEvent(4);
    controls.buttonPress(App::BUTTON_MIDDLE);
    EXPECT_EQ(controls.getStateButton(4), 0);
    window.setKeyState('x', 1);
    controls.keyRelease('x');
    controls.keyPress('x');
    EXPECT_EQ(controls.getState(3), 0);
    EXPECT_EQ(controls.getStateKey(4), 'x');
    EXPECT_EQ(controls.getStateKey(3), 0);
}

TEST_F(ControlsAppTest, StateNames) {
    ControlsApp controls;
    struct Case {
        int key, button;
        const char *name;
    } cases[] = {
        {App::KEY_SPACE, App::BUTTON_RIGHT, "key SPACE or mouse RIGHT"},
        {'w', 0, "key W"},
        {App::KEY_F12, 0, "key F12"},
        {0, App::BUTTON_UP, "mouse WHEEL UP"},
        {0, App::BUTTON_DCLICK, "mouse DOUBLE CLICK"},
        {0, 0, "empty"},
    };
    for (const Case &c : cases) {
        controls.setStateKey(5, c.key);
        controls.setStateButton(5, c.button);
        EXPECT_EQ(std::string(controls.getStateName(5).get()), c.name);
    }
}

// The bindings and settings come from the configuration and go back to it; unbound entries
// leave no item, and a sensitivity that is not a number is not taken.
TEST_F(ControlsAppTest, ConfigurationItems) {
    config->setInt("controls_key_0", 'w');
    config->setInt("controls_button_12", App::BUTTON_LEFT);
    config->setInt("controls_key_3", 'd');
    config->setBool("controls_always_run", 1);
    config->setBool("controls_mouse_inverse", 1);
    config->setFloat("controls_mouse_sensitivity", 2.5f);
    {
        ControlsApp controls;
        EXPECT_EQ(controls.getStateKey(0), 'w');
        EXPECT_EQ(controls.getStateButton(12), App::BUTTON_LEFT);
        EXPECT_EQ(controls.getStateKey(3), 'd');
        EXPECT_EQ(controls.getAlwaysRun(), 1);
        EXPECT_EQ(controls.getMouseInverse(), 1);
        EXPECT_EQ(controls.getMouseSensitivity(), 2.5f);
        controls.setStateKey(3, 0);
        controls.setStateKey(31, App::KEY_F1);
        controls.setMouseSensitivity(0.5f);
        controls.setAlwaysRun(0);
    }
    EXPECT_EQ(config->isExist("controls_key_3"), 0);
    EXPECT_EQ(config->getInt("controls_key_0"), 'w');
    EXPECT_EQ(config->getInt("controls_key_31"), App::KEY_F1);
    EXPECT_EQ(config->getInt("controls_button_12"), App::BUTTON_LEFT);
    EXPECT_EQ(config->isExist("controls_button_0"), 0);
    EXPECT_EQ(config->getBool("controls_always_run"), 0);
    EXPECT_EQ(config->getBool("controls_mouse_inverse"), 1);
    EXPECT_EQ(config->getFloat("controls_mouse_sensitivity"), 0.5f);

    for (float bad : {NAN, std::numeric_limits<float>::infinity()}) {
        config->setFloat("controls_mouse_sensitivity", bad);
        ControlsApp controls;
        EXPECT_EQ(controls.getMouseSensitivity(), 1.0f) << bad;
    }
    EXPECT_EQ(log.errors, "");
}

// The state: the window's update flag, grab and show, the mouse switch, the cursor and the last
// cursor position (Python's struct "<4B4i"). A cut record changes nothing.
TEST_F(ControlsAppTest, StateMatchesPythonStruct) {
    ControlsApp controls;
    window.setUpdate(1);
    window.setMouseGrab(1);
    window.setMouseShow(0);
    window.setMouse(17, 23);
    controls.setMouseEnabled(1);
    controls.update();
    window.setMouse(40, -5);
    std::string saved = savedBytes([&](Stream &s) { return controls.saveState(s); });
    EXPECT_EQ(saved, structBytes("<4B4i", "1, 1, 0, 1, 40, -5, 320, 240"));

    ControlsApp restored;
    std::string record = structBytes("<4B4i", "0, 0, 1, 1, 70, 80, 65, 75");
    for (size_t size = 0; size < record.size(); size++) {
        EXPECT_EQ(restored.restoreState(*bytesStream(record.substr(0, size))), 0) << size;
        EXPECT_EQ(window.getMouseX(), 40) << size;
        EXPECT_EQ(restored.isMouseEnabled(), 0) << size;
    }
    ASSERT_EQ(restored.restoreState(*bytesStream(record)), 1);
    EXPECT_EQ(window.getUpdate(), 0);
    EXPECT_EQ(window.getMouseGrab(), 0);
    EXPECT_EQ(window.getMouseShow(), 1);
    EXPECT_EQ(restored.isMouseEnabled(), 1);
    EXPECT_EQ(window.getMouseX(), 70);
    EXPECT_EQ(window.getMouseY(), 80);
    // The next update measures from the restored last position.
    restored.update();
    EXPECT_EQ(restored.getMouseDX(), (70 - 65) * 0.2f);
    EXPECT_EQ(restored.getMouseDY(), (80 - 75) * 0.2f);
    EXPECT_EQ(savedBytes([&](Stream &s) { return restored.saveState(s); }),
              structBytes("<4B4i", "0, 0, 1, 1, 70, 80, 70, 80"));
}

} // namespace
