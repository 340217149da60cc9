/* ControlsInterface: the hidden class of Velorin::Controls over an engine Controls.
 *
 * Rules of use: as every handle (api/Handle.h).
 */

#pragma once

#include "api/Handle.h"
#include "players/Controls.h"

#include "Velorin/Controls.h"

namespace Velorin {

class ControlsInterface : public Handle<ControlsInterface, Velorin::Controls, ::Controls> {
public:
    void setMouseDX(float dx) override { internal->setMouseDX(dx); }
    void setMouseDY(float dy) override { internal->setMouseDY(dy); }
    float getMouseDX() override { return internal->getMouseDX(); }
    float getMouseDY() override { return internal->getMouseDY(); }
    void setState(int state, int value) override { internal->setState(state, value); }
    int getState(int state) override { return internal->getState(state); }
    int clearState(int state) override { return internal->clearState(state); }
};

} // namespace Velorin
