/*
 * Turns one SDL joystick's queued events into axis values, hat angles and button presses. A poll
 * refreshes SDL, drops a detached device, opens one if none is held, then drains the queue through
 * read_event. The three entry lists are filled on opening and emptied on closing, so their sizes
 * serve as the bounds for both the getters and the events.
 */
#include "players/ControlsJoystick.h"

#include "corelib/Factory.h"
#include "platform/SDLInput.h"

#include <algorithm>
#include <cstdio>

namespace {

FactoryCreator<Controls, ControlsJoystick> joystick_creator(Controls::CONTROLS_JOYSTICK);

// The buttons the pressed and released masks can hold.
constexpr int MAX_BUTTONS = 32;

// The longest text the formats here can give, "button " and an eleven-character int, fits the
// buffer; a longer format would be cut short by snprintf, not overrun.
String numbered(const char *format, int num) {
    char text[32];
    std::snprintf(text, sizeof(text), format, num);
    return text;
}

// An SDL hat position in hundredths of a degree clockwise from up; -1 when centred.
int hat_angle(Uint8 position) {
    // A diagonal is its own SDL value, two direction bits joined, so it needs its own case;
    // neighbouring directions lie 4500 apart.
    switch (position) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
    }
}

template <class Entries> bool in_range(const Entries &entries, int num) {
    return num >= 0 && num < entries.size();
}

} // namespace

ControlsJoystick::ControlsJoystick() : ControlsDevice(CONTROLS_JOYSTICK, "ControlsJoystick", 0) {}

ControlsJoystick::ControlsJoystick(int number) : ControlsDevice(CONTROLS_JOYSTICK, "ControlsJoystick", number) {
    init();
}

// Must run here: once this destructor is over, a virtual call no longer reaches this class's
// close_device.
ControlsJoystick::~ControlsJoystick() {
    shutdown();
}

// Works with nothing open too: SDL is called only for a non-null handle, and nulling it keeps a
// second call from closing it twice.
void ControlsJoystick::close_device() {
    events.reset();
    if (joystick != nullptr)
        sdl.SDL_JoystickClose(joystick);
    joystick = nullptr;
    available = 0;
    name.clear();
    axes.clear();
    povs.clear();
    button_names.clear();
}

int ControlsJoystick::open_device() {
    // A number of -3 opens index 0; with two joysticks attached, number 2 finds none and the next
    // poll tries again.
    int index = std::max(number, 0);
    if (index >= sdl.SDL_NumJoysticks())
        return 0;
    joystick = sdl.SDL_JoystickOpen(index);
    if (joystick == nullptr)
        return 0;
    // The queue is tied to the instance id, which stays with the device while it is attached; the
    // index used to open it can shift when others come and go.
    events = std::make_unique<SDLEventQueue>(sdl.SDL_JoystickInstanceID(joystick));
    available = 1;
    const char *product = sdl.SDL_JoystickName(joystick);
    name = product != nullptr && product[0] != '\0' ? product : "Unknown";
    for (int i = 0; i < sdl.SDL_JoystickNumAxes(joystick); i++)
        axes.append({0.0f, numbered("Axis %d", i)});
    for (int i = 0; i < sdl.SDL_JoystickNumHats(joystick); i++)
        povs.append({-1, numbered("Hat %d", i)});
    // With 40 buttons only 0 .. 31 get a name, so an event for button 35 fails in_range and never
    // reaches the masks.
    for (int i = 0; i < std::min(sdl.SDL_JoystickNumButtons(joystick), MAX_BUTTONS); i++)
        button_names.append(numbered("Button %d", i));
    return 1;
}

int ControlsJoystick::updateEvents() {
    if (!begin_poll() || !isInitialized())
        return 0;
    SDLInput::update();
    // Closing comes before opening, so one poll can both drop a lost device and take up another.
    if (joystick != nullptr && !sdl.SDL_JoystickGetAttached(joystick))
        close_device();
    if (joystick == nullptr && !open_device())
        return 0;
    SDL_Event event;
    while (events->next(event))
        read_event(event);
    return 1;
}

void ControlsJoystick::read_event(const SDL_Event &event) {
    switch (event.type) {
    case SDL_JOYAXISMOTION:
        if (in_range(axes, event.jaxis.axis)) {
            // SDL's range is lopsided: -32768 scales to about -1.00003, which the clamp brings
            // back to -1.
            float v = std::clamp(event.jaxis.value * (1.0f / 32767.0f), -1.0f, 1.0f);
            axes[event.jaxis.axis].value = smooth(axes[event.jaxis.axis].value, v);
        }
        break;
    case SDL_JOYHATMOTION:
        if (in_range(povs, event.jhat.hat))
            povs[event.jhat.hat].value = hat_angle(event.jhat.value);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (!in_range(button_names, event.jbutton.button))
            break;
        if (event.type == SDL_JOYBUTTONDOWN)
            press(event.jbutton.button);
        else
            release(event.jbutton.button);
        break;
    default:
        break;
    }
}

float ControlsJoystick::getAxis(int num) const {
    return in_range(axes, num) ? axes[num].value : 0.0f;
}

const char *ControlsJoystick::getAxisName(int num) const {
    return in_range(axes, num) ? axes[num].name.get() : "";
}

int ControlsJoystick::getPov(int num) const {
    return in_range(povs, num) ? povs[num].value : 0;
}

const char *ControlsJoystick::getPovName(int num) const {
    return in_range(povs, num) ? povs[num].name.get() : "";
}

const char *ControlsJoystick::getButtonName(int num) const {
    return in_range(button_names, num) ? button_names[num].get() : "";
}

String ControlsJoystick::getStateName(int state) const {
    int button = getStateButton(state);
    if (button < 0)
        return "empty";
    if (button < button_names.size())
        return button_names[button];
    return numbered("button %d", button);
}
