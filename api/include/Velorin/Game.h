/* Velorin::Game: the engine's game clock, as the application reaches it.
 *
 * The singleton from get forwards each call to the running engine's game: whether it runs, the
 * frame number, the fixed frame time (ifps, 0 for the measured one), the frame time, the time
 * scale and the game time.
 *
 * Rules of use:
 * - Valid between Velorin::Engine::init and Velorin::Engine::shutdown; the library deletes the
 *   object at shutdown, and get afterwards makes a new one. Never delete it.
 * - Main thread only.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class VELORIN_API Game {
public:
    static Game *get();

    virtual ~Game();

    virtual void setEnabled(int enabled) = 0;
    virtual int isEnabled() = 0;
    virtual void setFrame(int frame) = 0;
    virtual int getFrame() = 0;
    virtual void setIFps(float ifps) = 0;
    virtual float getIFps() = 0;
    virtual void setFTime(float ftime) = 0;
    virtual float getFTime() = 0;
    virtual void setScale(float scale) = 0;
    virtual float getScale() = 0;
    virtual void setTime(float time) = 0;
    virtual float getTime() = 0;

protected:
    Game() = default;
};

} // namespace Velorin
