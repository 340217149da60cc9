/* ControlsJoystick: controls fed by any joystick, wheel or pad, whatever its layout.
 *
 * Joystick number n is the n-th attached joystick in SDL's order (a number of 0 or less takes
 * the first). The device's axes, hats and buttons are found when it opens and named "Axis %d",
 * "Hat %d" and "Button %d" in SDL's index order. Each poll runs the device's queued events:
 * axes become values in [-1, 1] smoothed by the filter, hats keep the raw direction in
 * hundredths of a degree clockwise from up (-1 centred), buttons drive the bound states
 * (ControlsDevice). Only buttons 0 .. 31 are kept. While no device is open every poll tries to
 * open one, so a joystick plugged in later is picked up; a device SDL no longer reports
 * attached is closed (its axes, hats, buttons and name are emptied, the bindings stay) and
 * opened again when it returns.
 *
 * Rules of use: main thread only; nothing polls a joystick but updateEvents, once per frame.
 */

#pragma once

#include "corelib/Vector.h"
#include "players/ControlsDevice.h"

#include <memory>

class SDLEventQueue;
struct _SDL_Joystick;

class ControlsJoystick : public ControlsDevice {
public:
    // Joystick 0, not initialised: what the controls factory and a state restore start from.
    ControlsJoystick();
    explicit ControlsJoystick(int number);
    ~ControlsJoystick() override;

    int updateEvents() override;

    // Indices outside the device's give 0 and the empty name.
    int getNumAxes() const { return axes.size(); }
    float getAxis(int num) const;
    const char *getAxisName(int num) const;
    int getNumPovs() const { return povs.size(); }
    int getPov(int num) const;
    const char *getPovName(int num) const;
    int getNumButtons() const { return button_names.size(); }
    const char *getButtonName(int num) const;

    // The device's name of the bound button; "button %d" for a button the open device has not
    // (or with no device open); "empty" for none.
    String getStateName(int state) const override;

private:
    template <class Value> struct Entry {
        Value value;
        String name;
    };

    void close_device() override;
    int open_device();
    void read_event(const union SDL_Event &event);

    Vector<Entry<float>> axes;
    Vector<Entry<int>> povs;
    Vector<String> button_names;
    _SDL_Joystick *joystick = nullptr;
    std::unique_ptr<SDLEventQueue> events;
};
