/*
 * Reads a game pad through SDL's game-controller layer, which gives differently built pads one set
 * of axes and buttons. updateEvents makes sure a pad is open, then takes three steps: it samples
 * the axes, sends the motor speeds and feeds queued button events to press and release. The axis
 * getters and motor setters touch only fields, which a poll exchanges with the device. Closing the
 * pad leaves those fields as they are.
 */
#include "players/ControlsXPad360.h"

#include "corelib/Factory.h"
#include "platform/SDLInput.h"

#include <algorithm>

namespace {

FactoryCreator<Controls, ControlsXPad360> xpad360_creator(Controls::CONTROLS_XPAD360);

// Indexed by the BUTTON_ enum, so both must keep the same order: BUTTON_DPAD_LEFT is 8 and finds
// "button dpad left".
const char *const BUTTON_NAMES[ControlsXPad360::NUM_BUTTONS] = {
    "button a",          "button b",           "button x",
    "button y",          "button back",        "button start",
    "button dpad up",    "button dpad down",   "button dpad left",
    "button dpad right", "button thumb left",  "button thumb right",
    "button shoulder left", "button shoulder right",
};

// The pad's button for an SDL game-controller button; -1 for those the pad has not (guide,
// misc, paddles, touch pad).
int pad_button(int sdl_button) {
    // The two numberings differ, so a cast will not do: SDL's start button is 6, after guide,
    // while BUTTON_START is 5.
    switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A: return ControlsXPad360::BUTTON_A;
    case SDL_CONTROLLER_BUTTON_B: return ControlsXPad360::BUTTON_B;
    case SDL_CONTROLLER_BUTTON_X: return ControlsXPad360::BUTTON_X;
    case SDL_CONTROLLER_BUTTON_Y: return ControlsXPad360::BUTTON_Y;
    case SDL_CONTROLLER_BUTTON_BACK: return ControlsXPad360::BUTTON_BACK;
    case SDL_CONTROLLER_BUTTON_START: return ControlsXPad360::BUTTON_START;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return ControlsXPad360::BUTTON_DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return ControlsXPad360::BUTTON_DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return ControlsXPad360::BUTTON_DPAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return ControlsXPad360::BUTTON_DPAD_RIGHT;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return ControlsXPad360::BUTTON_THUMB_LEFT;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return ControlsXPad360::BUTTON_THUMB_RIGHT;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return ControlsXPad360::BUTTON_SHOULDER_LEFT;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return ControlsXPad360::BUTTON_SHOULDER_RIGHT;
    default: return -1;
    }
}

const char *subtype_name(SDL_JoystickType type) {
    switch (type) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return "GamePad";
    case SDL_JOYSTICK_TYPE_WHEEL: return "Wheel";
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: return "Arcade Stick";
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return "Flight Stick";
    case SDL_JOYSTICK_TYPE_DANCE_PAD: return "Dance Pad";
    case SDL_JOYSTICK_TYPE_GUITAR: return "Guitar";
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return "Drum Kit";
    default: return "Unknown";
    }
}

// A motor speed as the pad takes it: truncated, in 0 .. 65535.
Uint16 motor_speed(float speed) {
    // The limits are applied before the cast because converting a double outside the Uint16 range
    // is undefined. 0.5 gives 32767.5 and so 32767, 2.0 gives 65535, and a negative or NaN speed
    // fails the comparison and gives 0.
    double scaled = double(speed) * 65535.0;
    return scaled >= 1.0 ? Uint16(std::min(scaled, 65535.0)) : 0;
}

// Motors run this long past the last poll that drove them, so a pad stops shaking soon after
// the engine stops polling it.
constexpr Uint32 MOTOR_HOLD_MS = 1000;

} // namespace

ControlsXPad360::ControlsXPad360() : ControlsDevice(CONTROLS_XPAD360, "ControlsXPad360", 0) {}

ControlsXPad360::ControlsXPad360(int number) : ControlsDevice(CONTROLS_XPAD360, "ControlsXPad360", number) {
    init();
}

// Must run while the object is still a ControlsXPad360, or a virtual call would no longer reach
// its close_device.
ControlsXPad360::~ControlsXPad360() {
    shutdown();
}

void ControlsXPad360::close_device() {
    events.reset();
    if (controller != nullptr)
        sdl.SDL_GameControllerClose(controller);
    controller = nullptr;
    available = 0;
    // An empty name makes the next successful poll look up the type again, since another pad may
    // be opened in its place.
    name.clear();
}

// The number-th attached game controller; 0 when there is none.
int ControlsXPad360::open_device() {
    int found = 0;
    for (int index = 0; index < sdl.SDL_NumJoysticks(); index++) {
        // The count advances only for game controllers, because || skips found++ for other
        // devices. With a plain joystick at index 0 and pads at 1 and 2, number 1 passes over
        // index 1 and opens index 2. A negative number matches none.
        if (!sdl.SDL_IsGameController(index) || found++ != number)
            continue;
        controller = sdl.SDL_GameControllerOpen(index);
        if (controller == nullptr)
            return 0;
        SDL_Joystick *joystick = sdl.SDL_GameControllerGetJoystick(controller);
        // The instance id, not the loop index, identifies the pad's events, as indices may shift
        // when devices are attached or removed.
        events = std::make_unique<SDLEventQueue>(sdl.SDL_JoystickInstanceID(joystick));
        return 1;
    }
    return 0;
}

int ControlsXPad360::updateEvents() {
    if (!begin_poll() || !isInitialized())
        return 0;
    SDLInput::update();
    if (controller != nullptr && !sdl.SDL_GameControllerGetAttached(controller))
        close_device();
    // No handle is held here; close_device is called for its other work, marking the pad
    // unavailable and clearing the name.
    if (controller == nullptr && !open_device()) {
        close_device();
        return 0;
    }
    available = 1;
    if (name.empty())
        name = subtype_name(sdl.SDL_JoystickGetType(sdl.SDL_GameControllerGetJoystick(controller)));
    read_axes();
    drive_motors();
    read_buttons();
    return 1;
}

// Samples the current state instead of following events, so the filter takes one step in each poll
// even while a stick is held still. SDLInput::update has to come first for the state to be fresh.
void ControlsXPad360::read_axes() {
    auto axis = [this](SDL_GameControllerAxis which) {
        return float(sdl.SDL_GameControllerGetAxis(controller, which));
    };
    // SDL's stick y grows downward; the pad's grows upward.
    float sticks[4] = {axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY),
                       axis(SDL_CONTROLLER_AXIS_RIGHTX), -axis(SDL_CONTROLLER_AXIS_RIGHTY)};
    float *fields[4] = {&left_x, &left_y, &right_x, &right_y};
    // A stick pushed fully up reads -32768; negated as a float it is 32768, which an Sint16 could
    // not hold, and after scaling the clamp brings it to 1.
    for (int i = 0; i < 4; i++)
        *fields[i] = smooth(*fields[i], std::clamp(sticks[i] * (1.0f / 32767.0f), -1.0f, 1.0f));
    float left = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) * (1.0f / 32767.0f);
    float right = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) * (1.0f / 32767.0f);
    left_trigger = smooth(left_trigger, std::clamp(left, 0.0f, 1.0f));
    right_trigger = smooth(right_trigger, std::clamp(right, 0.0f, 1.0f));
}

// Sent at each successful poll even when the speeds are unchanged, since every call starts the
// hold time anew; without the repeat a steady rumble would end after a second.
void ControlsXPad360::drive_motors() {
    sdl.SDL_GameControllerRumble(controller, motor_speed(left_motor), motor_speed(right_motor),
                                 MOTOR_HOLD_MS);
}

void ControlsXPad360::read_buttons() {
    SDL_Event event;
    while (events->next(event)) {
        // The queue may hold other kinds of event; they are taken off and dropped, as the axes are
        // sampled directly.
        if (event.type != SDL_CONTROLLERBUTTONDOWN && event.type != SDL_CONTROLLERBUTTONUP)
            continue;
        int button = pad_button(event.cbutton.button);
        if (button < 0)
            continue;
        if (event.type == SDL_CONTROLLERBUTTONDOWN)
            press(button);
        else
            release(button);
    }
}

String ControlsXPad360::getStateName(int state) const {
    int button = getStateButton(state);
    // The upper bound guards the table against a bound button number that the pad does not have.
    return button >= 0 && button < NUM_BUTTONS ? BUTTON_NAMES[button] : "empty";
}
