/* Controls: the input state that drives a player, whoever writes it.
 *
 * A controls object holds 32 integer states, indexed by the CONTROLS_STATE_* constants (forward,
 * jump, fire ...), and a mouse delta on x and y. A source writes them: the application's keyboard
 * and mouse (ControlsApp), a game pad, a joystick, or code (ControlsDummy). Readers see only the
 * states and deltas, so a player moves the same whatever drives it. A reader that must react
 * once to a press (jump, use, fire) takes the state with clearState, which leaves 0 behind;
 * continuous actions (moving, turning) read it with getState.
 *
 * Every object has a type id (the CONTROLS_* constants, which also index the controls factory,
 * Factory<Controls>) and a random 31-bit instance id (Instance<Controls>) by which saved states
 * and scripts refer to it. Type 0 always means the engine's one application controls object:
 * createControls (0) returns it and never makes another.
 *
 * Rules of use:
 * - State indices outside 0 .. CONTROLS_NUM_STATES - 1 are ignored and read 0: scripts pass them.
 * - A mouse delta that is not a finite number is stored as 0: a player turned by it would keep
 *   NaN angles for good.
 * - The caller owns what createControls makes; players and scripts keep controls they do not
 *   own, so the destructor tells DestroyListeners (for every kind: they derive from this class).
 * - Main thread only.
 */

#pragma once

#include "corelib/Instance.h"

class Stream;

class Controls : public Instance<Controls> {
public:
    enum {
        CONTROLS_APP = 0,
        CONTROLS_DUMMY,
        CONTROLS_SIXAXIS,
        CONTROLS_XPAD360,
        CONTROLS_JOYSTICK,
        NUM_CONTROLS,
    };
    // The size of the controls factory's table (Factory<Controls>).
    static constexpr int NUM_TYPES = NUM_CONTROLS;

    enum {
        CONTROLS_STATE_FORWARD = 0,
        CONTROLS_STATE_BACKWARD,
        CONTROLS_STATE_MOVE_LEFT,
        CONTROLS_STATE_MOVE_RIGHT,
        CONTROLS_STATE_TURN_UP,
        CONTROLS_STATE_TURN_DOWN,
        CONTROLS_STATE_TURN_LEFT,
        CONTROLS_STATE_TURN_RIGHT,
        CONTROLS_STATE_CROUCH,
        CONTROLS_STATE_JUMP,
        CONTROLS_STATE_RUN,
        CONTROLS_STATE_USE,
        CONTROLS_STATE_FIRE,
        CONTROLS_STATE_SAVE,
        CONTROLS_STATE_RESTORE,
        CONTROLS_STATE_SCREENSHOT,
        // Sixteen states free for applications, up to CONTROLS_STATE_AUX_F (31).
        CONTROLS_STATE_AUX_0,
        CONTROLS_NUM_STATES = 32,
    };

    explicit Controls(int type);
    virtual ~Controls();

    virtual void setMouseDX(float dx);
    virtual void setMouseDY(float dy);
    virtual float getMouseDX() const { return mouse_dx; }
    virtual float getMouseDY() const { return mouse_dy; }
    virtual void setState(int state, int value);
    virtual int getState(int state) const;
    // The state's value, leaving 0 behind.
    virtual int clearState(int state);
    // The instance id; restoring takes it over, and fails when another live object holds it.
    virtual int saveState(Stream &stream) const;
    virtual int restoreState(Stream &stream);

    int getType() const { return type; }
    // "ControlsApp" and "ControlsDummy"; the other kinds have no name ("").
    const char *getTypeName() const;
    void clearStates();

    // Type 0 gives the application controls object, 1, 3 and 4 a new object from the factory;
    // any other type (2 has no class) is reported and gives null.
    static Controls *createControls(int type);
    static Controls *createControls(const char *name);
    // The live object with that instance id, else reported and null.
    static Controls *getControls(int id);
    static int isControls(const Controls *controls);
    static int isControls(int id);

    // A reference to a controls object in a state: to the application controls object whatever
    // its id, to another live object by id, or to none; 0 when the stream takes no more.
    static int saveControls(Stream &stream, const Controls *controls);
    // Null for a saved null, a cut reference and an id that no live object has (reported).
    static Controls *restoreControls(Stream &stream);

protected:
    // The state's slot, or null for an index out of range.
    int *state_slot(int state);
    const int *state_slot(int state) const;
    // 0 for a value that is not finite.
    static float finite_delta(float value);

    int states[CONTROLS_NUM_STATES] = {};
    float mouse_dx = 0.0f;
    float mouse_dy = 0.0f;

private:
    int type;
};

// Controls whose states and deltas only code writes (scripts, host applications). Its state
// carries the values themselves.
class ControlsDummy : public Controls {
public:
    ControlsDummy() : Controls(CONTROLS_DUMMY) {}

    int saveState(Stream &stream) const override;
    // Changes nothing unless the whole record and the id come back.
    int restoreState(Stream &stream) override;
};
