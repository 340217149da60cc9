/* ControlsXPad360: controls fed by a game pad with the Xbox 360 layout: two sticks, two
 * triggers, fourteen buttons and two vibration motors.
 *
 * Pad number n is the n-th attached device that SDL maps as a game controller. Each poll reads
 * the sticks (up and right positive, in [-1, 1]) and triggers ([0, 1]) into values smoothed by
 * the filter, drives the motors with the speeds set since, and runs the pad's queued button
 * events through the bindings (ControlsDevice). A pad that stops answering reads unavailable,
 * keeps its last values, and is opened again by a later poll when it comes back.
 *
 * Rules of use: main thread only; nothing polls a pad but updateEvents, once per frame.
 */

#pragma once

#include "players/ControlsDevice.h"

#include <memory>

class SDLEventQueue;
struct _SDL_GameController;

class ControlsXPad360 : public ControlsDevice {
public:
    enum {
        BUTTON_A = 0,
        BUTTON_B,
        BUTTON_X,
        BUTTON_Y,
        BUTTON_BACK,
        BUTTON_START,
        BUTTON_DPAD_UP,
        BUTTON_DPAD_DOWN,
        BUTTON_DPAD_LEFT,
        BUTTON_DPAD_RIGHT,
        BUTTON_THUMB_LEFT,
        BUTTON_THUMB_RIGHT,
        BUTTON_SHOULDER_LEFT,
        BUTTON_SHOULDER_RIGHT,
        NUM_BUTTONS,
    };

    // Pad 0, not initialised: what the controls factory and a state restore start from.
    ControlsXPad360();
    explicit ControlsXPad360(int number);
    ~ControlsXPad360() override;

    int updateEvents() override;

    float getLeftX() const { return left_x; }
    float getLeftY() const { return left_y; }
    float getRightX() const { return right_x; }
    float getRightY() const { return right_y; }
    float getLeftTrigger() const { return left_trigger; }
    float getRightTrigger() const { return right_trigger; }
    // Speeds reach the pad at the next poll; 0 .. 1 is the useful range.
    void setLeftMotor(float speed) { left_motor = speed; }
    void setRightMotor(float speed) { right_motor = speed; }

    // "button a" ... "button shoulder right"; "empty" for no button or one outside the pad's.
    String getStateName(int state) const override;

private:
    void close_device() override;
    int open_device();
    void read_axes();
    void drive_motors();
    void read_buttons();

    float left_x = 0.0f, left_y = 0.0f, right_x = 0.0f, right_y = 0.0f;
    float left_trigger = 0.0f, right_trigger = 0.0f;
    float left_motor = 0.0f, right_motor = 0.0f;
    _SDL_GameController *controller = nullptr;
    std::unique_ptr<SDLEventQueue> events;
};
