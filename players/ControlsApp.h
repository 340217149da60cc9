/* ControlsApp: the application controls, the controls that the window's keyboard and mouse drive.
 *
 * The engine makes exactly one, after the configuration and the console, and deletes it before
 * the configuration is written; it is what Controls::createControls (0) and engine.getControls
 * return and what players read unless told otherwise. Each of the 32 states may be bound to one
 * key and one mouse button (App codes; 0 is unbound, and there are no built-in bindings): a
 * press sets every state bound to it to 1, a release to 0. With the mouse enabled, update turns
 * the cursor's movement since the last frame into the deltas (pixels * sensitivity * 0.2, y
 * negated when inverted) and puts the cursor back in the middle while the window grabs it. The
 * first update only reads the cursor: where it stands then is no movement.
 * Always-run turns the reading of CONTROLS_STATE_RUN round.
 *
 * The keys and clicks are not always the controls': nothing happens while the console is open
 * (ControlsHost), for the key that opens it, or for ESC; the GUI keeps the buttons while it is
 * worked and the keys its focused widget claims (update also drops states that the GUI took
 * while they were held). A first-look function per event (installed by the controls script
 * module) sees every event first and consumes it by answering non-zero.
 *
 * Interactive rebinding: getStateEvent (state) waits for the next key press or button release,
 * which becomes the state's only binding (taken from the other states; binding a state to what
 * it already has unbinds it); ESC cancels. isStateEvent then answers 0, then 1 once.
 *
 * The bindings, always-run, the inversion and the sensitivity live in the configuration
 * ("controls_key_%d", "controls_button_%d", "controls_always_run", "controls_mouse_inverse",
 * "controls_mouse_sensitivity"), read when made and written when deleted. The saved state holds
 * the window's mouse (update, grab, show, cursor) and the last cursor position, not the states.
 *
 * Rules of use:
 * - State indices outside 0 .. 31 are ignored by every accessor and read 0.
 * - A sensitivity in the configuration that is not a finite number is not taken; a delta that
 *   comes out non-finite is 0.
 * - Main thread only; the App, the GUI and the configuration are the engine's (engine_globals),
 *   each optional.
 */

#pragma once

#include "corelib/String.h"
#include "players/Controls.h"

class ControlsApp : public Controls {
public:
    // A first-look function: non-zero consumes the event.
    using EventFunction = int (*)(int code);

    ControlsApp();
    ~ControlsApp() override;

    // Setting a delta from code keeps it through one update while the mouse is disabled.
    void setMouseDX(float dx) override;
    void setMouseDY(float dy) override;
    int getState(int state) const override;
    int clearState(int state) override;
    int saveState(Stream &stream) const override;
    // A cut record changes nothing and fails.
    int restoreState(Stream &stream) override;

    void setAlwaysRun(int run) { always_run = run; }
    int getAlwaysRun() const { return always_run; }
    void setMouseEnabled(int enabled) { mouse_enabled = enabled; }
    int isMouseEnabled() const { return mouse_enabled; }
    void setMouseInverse(int inverse) { mouse_inverse = inverse; }
    int getMouseInverse() const { return mouse_inverse; }
    void setMouseSensitivity(float sensitivity) { mouse_sensitivity = sensitivity; }
    float getMouseSensitivity() const { return mouse_sensitivity; }

    void setStateKey(int state, int key) { bind(keys, state, key); }
    int getStateKey(int state) const { return binding(keys, state); }
    // 1 when any state is bound to the key (0 while any state has no key).
    int isStateKey(int key) const { return isBound(keys, key); }
    void setStateButton(int state, int button) { bind(buttons, state, button); }
    int getStateButton(int state) const { return binding(buttons, state); }
    int isStateButton(int button) const { return isBound(buttons, button); }
    // "key W", "mouse LEFT", "key SPACE or mouse RIGHT", or "empty".
    String getStateName(int state) const;
    // Starts the interactive rebinding of the state (its value drops to 0).
    void getStateEvent(int state);
    // After a rebinding ended: 0 at the first query, 1 at the second, then 0 again.
    int isStateEvent();

    void buttonPress(int button);
    void buttonRelease(int button);
    void keyPress(int key);
    void keyRelease(int key);
    void setButtonPressFunction(EventFunction function) { button_press = function; }
    void setButtonReleaseFunction(EventFunction function) { button_release = function; }
    void setKeyPressFunction(EventFunction function) { key_press = function; }
    void setKeyReleaseFunction(EventFunction function) { key_release = function; }

    // Once per engine frame, before the game moves its player.
    void update();

    void loadConfig();
    void saveConfig() const;

private:
    // A binding table (keys or buttons) by state; indices out of range bind and read nothing.
    void bind(int *table, int state, int code);
    int binding(const int *table, int state) const;
    static int isBound(const int *table, int code);
    // Every state bound to the code in table (keys or buttons) takes the value.
    void set_bound(const int *table, int code, int value);
    // Makes code the pending state's only binding in table (or unbinds it when it had it) and
    // ends the rebinding.
    void bind_pending(int *table, int code);
    void update_mouse();
    void drop_gui_states();
    // The value a reader sees of a stored one: the run state turned round under always-run.
    int reading(int state, int value) const;

    int keys[CONTROLS_NUM_STATES] = {};
    int buttons[CONTROLS_NUM_STATES] = {};
    int always_run = 0;
    int mouse_enabled = 0;
    int mouse_inverse = 0;
    float mouse_sensitivity = 1.0f;
    int mouse_hold = 0;
    int mouse_x = 0;
    int mouse_y = 0;
    // Whether mouse_x and mouse_y hold a reading of the cursor (an update or a restored state).
    int mouse_read = 0;
    int state_event = -1;
    int state_event_count = 0;
    EventFunction button_press = nullptr;
    EventFunction button_release = nullptr;
    EventFunction key_press = nullptr;
    EventFunction key_release = nullptr;
};
