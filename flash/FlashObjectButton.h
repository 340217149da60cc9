/* FlashObjectButton: the ActionScript object (type 10) of a button instance. It runs the
 * pointer state machine of flash/FlashPointer.h once per movie update while it is enabled,
 * fires each transition's event ("onPress"...) at its own handler and runs the button's
 * condition actions of that transition, and keeps the visual state that selects the records
 * drawn (1 up, 2 over, 4 down; 0 before the first update). Condition actions of a key run when
 * that key was queued in the movie this update.
 *
 * The button's scripts run in its parent clip's context with the button as `this`. "enabled"
 * reads and writes a bool; a disabled button fires nothing and goes idle once the button is up
 * or the pointer left.
 */

#pragma once

#include "flash/FlashObject.h"
#include "math/Mat4.h"

class FlashCharacterButton;

class FlashObjectButton : public FlashObject {
public:
    FlashObjectButton(Flash *movie, FlashInstance *instance);

    int setMember(const char *name, const FlashVariable &value) override;
    int getMember(const char *name, FlashVariable &result) override;

    // over: whether the pointer is over the button this update.
    void updateInput(int over);
    void fireEvent(const char *name, int transition, int release);

    int isEnabled() const { return enabled; }
    int getPointerState() const { return pointer_state; }
    int getVisualState() const { return visual_state; }
    // The matrix the button was last drawn under.
    const mat4 &getRenderMatrix() const { return render_matrix; }
    void setRenderMatrix(const mat4 &m) { render_matrix = m; }

    // The SWF key code of a key condition as the engine's key code.
    static int toEngineKey(int code);

private:
    FlashCharacterButton *getButton() const;
    void runKeyConditions();

    int enabled = 1;
    int pointer_state = 0;
    int visual_state = 0;
    mat4 render_matrix;
};
