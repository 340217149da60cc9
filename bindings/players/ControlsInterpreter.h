/* ControlsInterpreter: the controls script module of an engine interpreter.
 *
 * Every engine interpreter creates one, seventh of its twelve modules. It defines HAS_XPAD360
 * and HAS_JOYSTICK before each load and registers, in this order: the engine.controls library
 * (24 rows over the application controls as they were when the module was made, then the four
 * callback setters of this module), the CONTROLS_* type and state constants, the classes
 * Controls (saved by reference: the application controls, or the live object of the saved
 * instance id), ControlsApp and ControlsDummy, the CONTROLS_XPAD360_BUTTON_* constants, and the
 * classes ControlsXPad360 and ControlsJoystick (each with its own rows, then Controls' as its
 * base's). Controls that scripts construct (dummy, pad, joystick) are saved by their state and
 * made again from it. The application controls is the engine's: class_append refuses it.
 *
 * Callbacks: each module may name four script functions of one int argument (the App's button
 * or key code) that see the application controls' button and key events first. A module joins
 * the process-wide list when it first names one; the dispatchers, installed in the application
 * controls by every module, visit the listed modules in that order, and the first whose
 * function returns an int other than 0 consumes the event. An emptied name runs nothing and
 * keeps the module's place. A module deleted while a callback runs (a key that loads another
 * world) is not visited again, and the walk goes on over the modules still listed.
 *
 * Rules of use: main thread only. The names are not part of a saved state; a world
 * interpreter, made again at every world load, starts with none.
 */

#pragma once

#include "corelib/String.h"
#include "platform/EngineInterpreterBase.h"

class ControlsInterpreter : public EngineInterpreterBase {
public:
    explicit ControlsInterpreter(EngineInterpreterOwner *owner);
    ~ControlsInterpreter() override;

    void add_defines() override;

    // A null name is an empty one.
    void setButtonPressCallback(const char *name);
    void setButtonReleaseCallback(const char *name);
    void setKeyPressCallback(const char *name);
    void setKeyReleaseCallback(const char *name);

    // This module's callback: 1 when it consumed the event.
    int run_button_press(int code);
    int run_button_release(int code);
    int run_key_press(int code);
    int run_key_release(int code);

    // The listed modules' callbacks in order: 1 at the first that consumed the event.
    static int button_press(int code);
    static int button_release(int code);
    static int key_press(int code);
    static int key_release(int code);

private:
    enum { BUTTON_PRESS, BUTTON_RELEASE, KEY_PRESS, KEY_RELEASE, NUM_CALLBACKS };

    void set_callback(int num, const char *name);
    int run_callback(int num, int code);
    static int dispatch(int num, int code);

    String callbacks[NUM_CALLBACKS];
};
