/* SDLVirtualDevice: a game pad or joystick that SDL2 reports as attached, without hardware, for
 * the controls tests: the test sets its axes, hats and buttons, which reach SDL at the engine's
 * next event pump, and reads the rumble that the engine asked of it.
 *
 * Rules of use: the game-controller subsystem of the SDL2 that the engine opens is initialised
 * first (the test links the library: SDL_InitSubSystem (SDL_INIT_GAMECONTROLLER)).
 */

#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <utility>

// A device SDL reports as attached, whose inputs the test sets; they reach SDL at the engine's
// next event pump.
class VirtualDevice {
public:
    VirtualDevice(SDL_JoystickType type, int axes, int hats, int buttons, const char *name) {
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = Uint16(type);
        desc.naxes = Uint16(axes);
        desc.nhats = Uint16(hats);
        desc.nbuttons = Uint16(buttons);
        desc.name = name;
        desc.userdata = this;
        desc.Rumble = [](void *self, Uint16 low, Uint16 high) {
            static_cast<VirtualDevice *>(self)->motors = {low, high};
            return 0;
        };
        attach();
    }
    ~VirtualDevice() { detach(); }

    void attach() {
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
    }
    void detach() {
        if (joystick == nullptr)
            return;
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); index++) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id)
                SDL_JoystickDetachVirtual(index);
        }
    }
    void axis(int num, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick, num, value); }
    void button(int num, bool down) { SDL_JoystickSetVirtualButton(joystick, num, down); }
    void hat(int num, Uint8 value) { SDL_JoystickSetVirtualHat(joystick, num, value); }

    std::pair<Uint16, Uint16> motors{0, 0};

private:
    SDL_VirtualJoystickDesc desc;
    SDL_Joystick *joystick = nullptr;
};

class VirtualPad : public VirtualDevice {
public:
    VirtualPad()
        : VirtualDevice(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, 0,
                        SDL_CONTROLLER_BUTTON_MAX, "Virtual pad") {}
};
