/*
 * Keeps button states for a polled device, with presses taking effect at once and releases held
 * over to a later poll. A kind's updateEvents is expected to pass begin_poll first and then report
 * through press and release, which work on two bit masks and the binding table. init and shutdown
 * pair the library reference with the open device.
 */
#include "players/ControlsDevice.h"

#include "corelib/Stream.h"
#include "platform/EngineGlobals.h"
#include "platform/SDLInput.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cstring>

namespace {

// The button's bit; 0 for a button the masks can't hold.
unsigned int button_bit(int button) {
    // The cast turns negative numbers into huge ones, so the unbound mark -1 fails the test and
    // gives 0, and no shift reaches the width of the type.
    return static_cast<unsigned int>(button) < 32 ? 1u << button : 0u;
}

} // namespace

ControlsDevice::ControlsDevice(int type, const char *owner, int number)
    : Controls(type), number(number), owner(owner) {
    // Unbound is -1 here because 0 is a valid button number.
    std::fill(std::begin(state_buttons), std::end(state_buttons), -1);
}

int ControlsDevice::init() {
    if (!initialized)
        initialized = SDLInput::acquire(owner);
    if (!initialized)
        return 0;
    // Calls the kind's own override, so init can't run from this class's constructor, where the
    // function is still pure.
    updateEvents();
    return 1;
}

void ControlsDevice::shutdown() {
    // The device is closed while the library reference is still held.
    close_device();
    if (initialized)
        SDLInput::release();
    initialized = 0;
}

void ControlsDevice::setFilter(float value) {
    // A NaN filter would make every smoothed value NaN for good.
    filter = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

int ControlsDevice::begin_poll() {
    if (engine_globals.frame == last_frame)
        return 0;
    last_frame = engine_globals.frame;
    // If button 3 went down and up in the previous poll, both masks hold 8 and its states are 1;
    // this step clears the bit and sets those states to 0. Releases reported after it wait for the
    // next polled frame.
    pressed &= ~released;
    for (int state = 0; state < CONTROLS_NUM_STATES; state++) {
        if (button_bit(state_buttons[state]) & released)
            states[state] = 0;
    }
    released = 0;
    return 1;
}

void ControlsDevice::press(int button) {
    unsigned int bit = button_bit(button);
    if (bit == 0)
        return;
    if (state_event != -1) {
        for (int state = 0; state < CONTROLS_NUM_STATES; state++) {
            if (state != state_event && state_buttons[state] == button)
                state_buttons[state] = -1;
        }
        int &waiting = state_buttons[state_event];
        waiting = waiting == button ? -1 : button;
        state_event = -1;
        state_event_flag = 1;
        // The press that makes a binding sets neither its bit nor a state.
        return;
    }
    for (int state = 0; state < CONTROLS_NUM_STATES; state++) {
        if (state_buttons[state] == button)
            states[state] = 1;
    }
    pressed |= bit;
}

void ControlsDevice::release(int button) {
    released |= button_bit(button);
}

int ControlsDevice::getButton(int button) const {
    return (pressed & button_bit(button)) != 0;
}

int ControlsDevice::clearButton(int button) {
    int down = getButton(button);
    // Only the mask changes; states bound to the button keep their value.
    pressed &= ~button_bit(button);
    return down;
}

void ControlsDevice::setStateButton(int state, int button) {
    if (static_cast<unsigned int>(state) < CONTROLS_NUM_STATES)
        state_buttons[state] = button;
}

int ControlsDevice::getStateButton(int state) const {
    return static_cast<unsigned int>(state) < CONTROLS_NUM_STATES ? state_buttons[state] : -1;
}

void ControlsDevice::getStateEvent(int state) {
    if (static_cast<unsigned int>(state) >= CONTROLS_NUM_STATES)
        return;
    state_event = state;
    states[state] = 0;
}

int ControlsDevice::isStateEvent() {
    int flag = state_event_flag;
    state_event_flag = 0;
    return flag;
}

int ControlsDevice::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(number);
    out.f32(filter);
    for (int button : state_buttons)
        out.i32(button);
    return out.ok && Controls::saveState(stream) ? 1 : 0;
}

int ControlsDevice::restoreState(Stream &stream) {
    StateReader in(stream);
    int restored_number = 0;
    float restored_filter = 0.0f;
    int restored_buttons[CONTROLS_NUM_STATES] = {};
    in.i32(restored_number);
    in.f32(restored_filter);
    for (int &button : restored_buttons)
        in.i32(button);
    if (!in.ok)
        return 0;
    // Done before number changes, as the open device belongs to the old number; init then polls
    // with the restored one.
    if (restored_number != number)
        close_device();
    number = restored_number;
    setFilter(restored_filter);
    std::memcpy(state_buttons, restored_buttons, sizeof(state_buttons));
    init();
    return Controls::restoreState(stream);
}
