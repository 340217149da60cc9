/* Controls: the input state that a player reads, whoever writes it (the application's keyboard
 * and mouse, a game pad, a joystick or code). Controls objects of every kind but the one
 * application controls are made from their type id through the controls factory
 * (Factory<Controls>); so far the factory holds ControlsDummy, the controls that only code
 * writes.
 *
 * Rules of use:
 * - The type ids are fixed: files and saved states name controls by them.
 * - The caller owns what the factory creates.
 */

#pragma once

class Controls {
public:
    enum {
        CONTROLS_APP = 0,
        CONTROLS_DUMMY,
        CONTROLS_RESERVED,
        CONTROLS_XPAD360,
        CONTROLS_JOYSTICK,
        NUM_CONTROLS,
    };
    // The size of the controls factory's table (Factory<Controls>).
    static constexpr int NUM_TYPES = NUM_CONTROLS;

    explicit Controls(int type) : type(type) {}
    virtual ~Controls() = default;
    Controls(const Controls &) = delete;
    Controls &operator=(const Controls &) = delete;

    int getType() const { return type; }

private:
    int type;
};

// Controls whose state only code writes.
class ControlsDummy : public Controls {
public:
    ControlsDummy() : Controls(CONTROLS_DUMMY) {}
};
