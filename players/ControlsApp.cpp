/*
 * Turns key and button events into states through two binding tables, and cursor movement into
 * deltas. Each event handler offers the event to its first-look function, then checks the pending
 * rebinding, the console and the GUI, and only what gets past them reaches set_bound. Readers get
 * the stored states through reading. Mouse movement takes a separate path: update compares the
 * cursor with the position kept from the previous update. The constructor fills the bindings and
 * settings from the configuration and the destructor writes them back, so the configuration must
 * outlive the object for changes to be kept.
 */
#include "players/ControlsApp.h"

#include "corelib/Config.h"
#include "gui/Gui.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "players/ControlsHost.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

int guiActivity() {
    return engine_globals.gui != nullptr && engine_globals.gui->getActivity();
}

int guiKeyActivity(int key) {
    return engine_globals.gui != nullptr && engine_globals.gui->getKeyActivity(unsigned(key));
}

int consoleActivity() {
    return ControlsHost::get()->getConsoleActivity();
}

} // namespace

ControlsApp::ControlsApp() : Controls(CONTROLS_APP) {
    loadConfig();
}

ControlsApp::~ControlsApp() {
    saveConfig();
}

/* States and deltas.
 */

void ControlsApp::setMouseDX(float dx) {
    Controls::setMouseDX(dx);
    // Tells update_mouse that code wrote this delta. With the mouse disabled, the next update only
    // clears the flag and the one after it zeroes the deltas.
    mouse_hold = 1;
}

void ControlsApp::setMouseDY(float dy) {
    Controls::setMouseDY(dy);
    mouse_hold = 1;
}

// The stored run state stays as the events wrote it, and only the returned value is turned round.
// Under always-run a stored 0 reads 1, and a held run key, stored as 1, reads 0.
int ControlsApp::reading(int state, int value) const {
    if (state == CONTROLS_STATE_RUN && always_run)
        return value == 0;
    return value;
}

int ControlsApp::getState(int state) const {
    return reading(state, Controls::getState(state));
}

int ControlsApp::clearState(int state) {
    // The old value is turned round, not the 0 left behind, so under always-run a cleared run
    // state reads 1 from then on.
    return reading(state, Controls::clearState(state));
}

/* Bindings.
 */

void ControlsApp::bind(int *table, int state, int code) {
    // state_slot serves only as the range check here; the binding tables have the same size as the
    // states.
    if (state_slot(state))
        table[state] = code;
}

int ControlsApp::binding(const int *table, int state) const {
    return state_slot(state) ? table[state] : 0;
}

int ControlsApp::isBound(const int *table, int code) {
    for (int state = 0; state < CONTROLS_NUM_STATES; state++) {
        if (table[state] == code)
            return 1;
    }
    return 0;
}

String ControlsApp::getStateName(int state) const {
    String name;
    // binding gives 0 for an index out of range as well as for an unbound state, so both end up as
    // "empty".
    if (int key = getStateKey(state)) {
        String key_name = App::getKeyName(key);
        key_name.upper();
        name += "key ";
        name += key_name.get();
    }
    if (int button = getStateButton(state)) {
        if (name.size())
            name += " or ";
        name += "mouse ";
        name += App::getMouseButtonName(button);
    }
    if (name.size() == 0)
        name = "empty";
    return name;
}

void ControlsApp::getStateEvent(int state) {
    // A second call moves the wait to the new state; an index out of range leaves an earlier wait
    // as it was.
    if (int *slot = state_slot(state)) {
        state_event = state;
        *slot = 0;
    }
}

// The counter is 0 when there is nothing to report, 1 when a rebinding has just ended and 2 after
// the first query. From 1 the first call stores 2 and answers 0; the second stores 0 and answers
// 1.
int ControlsApp::isStateEvent() {
    int count = state_event_count;
    if (count == 0)
        return 0;
    state_event_count = count + 1;
    if (count == 1)
        return 0;
    state_event_count = 0;
    return 1;
}

void ControlsApp::set_bound(const int *table, int code, int value) {
    for (int state = 0; state < CONTROLS_NUM_STATES; state++) {
        if (table[state] == code)
            states[state] = value;
    }
}

// Needs a pending rebinding, since state_event is used as an index; the callers check it against
// -1. Only the given table changes, so a state that gets a new key keeps its mouse button.
void ControlsApp::bind_pending(int *table, int code) {
    for (int state = 0; state < CONTROLS_NUM_STATES; state++) {
        if (state != state_event && table[state] == code)
            table[state] = 0;
    }
    table[state_event] = table[state_event] == code ? 0 : code;
    state_event = -1;
    state_event_count = 1;
}

/* Events.
 */

void ControlsApp::buttonPress(int button) {
    if (button_press && button_press(button))
        return;
    if (state_event != -1 || consoleActivity() || guiActivity())
        return;
    set_bound(buttons, button, 1);
}

// Buttons are bound on release, so that the press that opened a menu binds nothing.
void ControlsApp::buttonRelease(int button) {
    if (button_release && button_release(button))
        return;
    // Comes before the console and GUI checks, so a rebinding started from a menu completes while
    // the GUI is still active.
    if (state_event != -1) {
        bind_pending(buttons, button == App::BUTTON_DCLICK ? int(App::BUTTON_LEFT) : button);
        return;
    }
    if (consoleActivity() || guiActivity())
        return;
    set_bound(buttons, button, 0);
}

void ControlsApp::keyPress(int key) {
    if (key_press && key_press(key))
        return;
    App *app = App::get();
    if (key == App::KEY_ESC) {
        // ESC never drives a state; it cancels a rebinding and keeps the old binding.
        if (state_event != -1) {
            if (app)
                app->clearKeyState(key);
            state_event = -1;
            // A cancelled rebinding counts as ended too, so a caller waiting on isStateEvent
            // doesn't wait for ever.
            state_event_count = 1;
        }
        return;
    }
    // Tested before the pending rebinding: the console's key can't be bound this way, and a
    // rebinding keeps waiting while the console is open.
    if (key == ControlsHost::get()->getConsoleKey() || consoleActivity())
        return;
    if (state_event != -1) {
        // Nothing else sees the key that made the binding.
        if (app)
            app->clearKeyState(key);
        bind_pending(keys, key);
        return;
    }
    // A key whose state another handler cleared is not the controls'.
    if (guiKeyActivity(key) || app == nullptr || !app->getKeyState(key))
        return;
    set_bound(keys, key, 1);
}

void ControlsApp::keyRelease(int key) {
    if (key_release && key_release(key))
        return;
    if (state_event != -1 || consoleActivity() || guiKeyActivity(key))
        return;
    set_bound(keys, key, 0);
}

/* Frame.
 */

void ControlsApp::update() {
    App *app = App::get();
    // Must run before the cursor is read below, because it measures from the old mouse_x and
    // mouse_y. It may also move the cursor to the middle, and the position stored afterwards is
    // the one the next movement starts from.
    update_mouse();
    if (app) {
        // Read even while the mouse is disabled, so that enabling it later doesn't turn all the
        // movement made meanwhile into one large delta.
        mouse_x = app->getMouseX();
        mouse_y = app->getMouseY();
        mouse_read = 1;
    }
    drop_gui_states();
}

void ControlsApp::update_mouse() {
    App *app = App::get();
    if (!mouse_enabled || app == nullptr) {
        // Deltas set by code last through one update.
        if (mouse_hold)
            mouse_hold = 0;
        else
            mouse_dx = mouse_dy = 0.0f;
        return;
    }
    // Before the first reading there is no last position to measure from: a cursor that stands
    // away from the window's corner has not moved.
    if (!mouse_read) {
        mouse_dx = mouse_dy = 0.0f;
    } else {
        // With a sensitivity of 2, a cursor that went from 400 to 415 gives 15 * 2 * 0.2 = 6.
        mouse_dx = finite_delta(float(app->getMouseX() - mouse_x) * mouse_sensitivity * 0.2f);
        mouse_dy = finite_delta(float(app->getMouseY() - mouse_y) * mouse_sensitivity * 0.2f);
    }
    if (mouse_inverse)
        mouse_dy = -mouse_dy;
    if (app->getMouseGrab())
        app->setMouse(app->getWidth() / 2, app->getHeight() / 2);
}

// A held key or button never drives the controls while the GUI uses it, even one pressed
// before the GUI took it.
void ControlsApp::drop_gui_states() {
    // Button use is one answer for the whole GUI, while keys are asked for one by one. Unbound
    // entries are skipped, so code 0 is never put to the GUI.
    int gui_buttons = guiActivity();
    for (int state = 0; state < CONTROLS_NUM_STATES; state++) {
        if (buttons[state] && gui_buttons)
            states[state] = 0;
        if (keys[state] && guiKeyActivity(keys[state]))
            states[state] = 0;
    }
}

/* Configuration.
 */

void ControlsApp::loadConfig() {
    const Config *config = engine_globals.config;
    if (config == nullptr)
        return;
    // A binding without an entry becomes 0, so loading again replaces both tables completely. The
    // settings further down keep their present value when they have no entry.
    for (int state = 0; state < CONTROLS_NUM_STATES; state++) {
        StringStack<256> key = String::format("controls_key_%d", state);
        StringStack<256> button = String::format("controls_button_%d", state);
        keys[state] = config->isExist(key.get()) ? config->getInt(key.get()) : 0;
        buttons[state] = config->isExist(button.get()) ? config->getInt(button.get()) : 0;
    }
    if (config->isExist("controls_always_run"))
        always_run = config->getBool("controls_always_run");
    if (config->isExist("controls_mouse_inverse"))
        mouse_inverse = config->getBool("controls_mouse_inverse");
    if (config->isExist("controls_mouse_sensitivity")) {
        float sensitivity = config->getFloat("controls_mouse_sensitivity");
        if (std::isfinite(sensitivity))
            mouse_sensitivity = sensitivity;
    }
}

namespace {

// An unbound state has its entry removed; if it stayed, the next loadConfig would bring the old
// binding back.
void saveBinding(Config *config, const char *format, int state, int code) {
    StringStack<256> name = String::format(format, state);
    if (code)
        config->setInt(name.get(), code);
    else if (config->isExist(name.get()))
        config->remove(name.get());
}

} // namespace

void ControlsApp::saveConfig() const {
    Config *config = engine_globals.config;
    if (config == nullptr)
        return;
    for (int state = 0; state < CONTROLS_NUM_STATES; state++) {
        saveBinding(config, "controls_key_%d", state, keys[state]);
        saveBinding(config, "controls_button_%d", state, buttons[state]);
    }
    config->setBool("controls_always_run", always_run);
    config->setBool("controls_mouse_inverse", mouse_inverse);
    config->setFloat("controls_mouse_sensitivity", mouse_sensitivity);
}

/* State.
 */

int ControlsApp::saveState(Stream &stream) const {
    App *app = App::get();
    // Without an App zeros take the place of its values, so the record has the same layout either
    // way. The instance id is left out: references to this object are restored whatever its id.
    StateWriter out(stream);
    out.byte(app ? app->getUpdate() : 0);
    out.byte(app ? app->getMouseGrab() : 0);
    out.byte(app ? app->getMouseShow() : 0);
    out.byte(mouse_enabled);
    out.i32(app ? app->getMouseX() : 0);
    out.i32(app ? app->getMouseY() : 0);
    out.i32(mouse_x);
    out.i32(mouse_y);
    return out.ok ? 1 : 0;
}

int ControlsApp::restoreState(Stream &stream) {
    // Everything is read into locals first, so that a short record returns before a member or the
    // window is touched.
    StateReader in(stream);
    int update = 0, grab = 0, show = 0, enabled = 0;
    int x = 0, y = 0, last_x = 0, last_y = 0;
    in.byte(update);
    in.byte(grab);
    in.byte(show);
    in.byte(enabled);
    in.i32(x);
    in.i32(y);
    in.i32(last_x);
    in.i32(last_y);
    if (!in.ok)
        return 0;
    mouse_enabled = enabled;
    mouse_x = last_x;
    mouse_y = last_y;
    // Makes the next update measure from the restored position. A saved cursor at 410 with a last
    // position of 400 still yields its 10 pixels of movement once the cursor is put back.
    mouse_read = 1;
    if (App *app = App::get()) {
        app->setUpdate(update);
        app->setMouseGrab(grab);
        app->setMouseShow(show);
        if (mouse_enabled)
            app->setMouse(x, y);
    }
    return 1;
}
