// Velorin::Controls over the engine's controls; the application's own are dummy controls.

#include "api/ControlsInterface.h"

namespace Velorin {

Controls::~Controls() = default;

Controls *Controls::create_controls() {
    ::Controls *controls = new ControlsDummy();
    Controls *handle = ControlsInterface::own(controls);
    if (handle == nullptr)
        delete controls;
    return handle;
}

void Controls::release(Controls *controls) {
    delete controls;
}

int operator==(const Controls &c0, const Controls &c1) {
    return ControlsInterface::same(c0, c1);
}

int operator!=(const Controls &c0, const Controls &c1) {
    return !ControlsInterface::same(c0, c1);
}

} // namespace Velorin
