/* Velorin::Controls: an input-state object, the controls of a player or the application's own.
 *
 * create_controls makes controls set only by code (the engine's dummy controls); the handle owns
 * them and releasing it deletes them. Handles over controls the engine keeps come from
 * Variable::getControls and do not own them. A state is one of the engine's control numbers
 * (forward, jump, fire, ...); setState sets it, getState reads it, clearState reads and clears
 * it. The mouse moves of a frame are set and read apart.
 *
 * Rules of use:
 * - == compares the controls behind two handles. Main thread only.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class VELORIN_API Controls {
public:
    static Controls *create_controls();
    static void release(Controls *controls);

    virtual ~Controls();

    virtual void releaseOwnership() = 0;
    virtual void grabOwnership() = 0;
    virtual void setMouseDX(float dx) = 0;
    virtual void setMouseDY(float dy) = 0;
    virtual float getMouseDX() = 0;
    virtual float getMouseDY() = 0;
    virtual void setState(int state, int value) = 0;
    virtual int getState(int state) = 0;
    virtual int clearState(int state) = 0;

protected:
    Controls() = default;
};

VELORIN_API int operator==(const Controls &c0, const Controls &c1);
VELORIN_API int operator!=(const Controls &c0, const Controls &c1);

} // namespace Velorin
