// Fuzz target of the saved states of controls and of saved references to them. The first byte
// picks the application controls, a dummy, the base record (the instance id), a game pad, a
// joystick, or a reference read among a dummy and the application controls; the rest is the
// record. A record that restores saves and restores again to the same bytes, and a reference
// names a live object or none. Pads and joysticks restore without an input library (their
// polls then do nothing), so no device of the machine changes what a record does.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "platform/EngineGlobals.h"
#include "players/Controls.h"
#include "players/ControlsApp.h"
#include "players/ControlsJoystick.h"
#include "players/ControlsXPad360.h"
#include "platform/SDLInput.h"

#include <memory>
#include <string>

namespace {

// Controls of a kind without a record of its own: the base state alone.
class BaseControls : public Controls {
public:
    BaseControls() : Controls(CONTROLS_SIXAXIS) {}
};

bool controlsRestoreAndSave(Controls &controls, const std::string &record, std::string &saved) {
    Buffer input;
    input.write(record.data(), 1, record.size());
    input.seekSet(0);
    if (!controls.restoreState(input))
        return false;
    for (int state = 0; state < Controls::CONTROLS_NUM_STATES; state++)
        controls.getState(state);
    Buffer output;
    FUZZ_CHECK(controls.saveState(output));
    saved.assign(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
    return true;
}

void controlsRoundTrip(Controls &controls, const std::string &record) {
    std::string first, second, third;
    if (!controlsRestoreAndSave(controls, record, first))
        return;
    FUZZ_CHECK(controlsRestoreAndSave(controls, first, second));
    FUZZ_CHECK(controlsRestoreAndSave(controls, second, third));
    FUZZ_CHECK(second == third);
    float dx = controls.getMouseDX(), dy = controls.getMouseDY();
    FUZZ_CHECK(dx - dx == 0.0f && dy - dy == 0.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int choice = input.byte() % 6;
    std::string record = input.rest();
    EngineGlobals saved = engine_globals;
    engine_globals = {};
    {
        ControlsApp app;
        engine_globals.controls = &app;
        ControlsDummy dummy;
        BaseControls base;
        SDLInput::setLibraryName("velorin-fuzz-without-sdl.so");
        ControlsXPad360 pad;
        ControlsJoystick joystick;
        if (choice == 0) {
            controlsRoundTrip(app, record);
        } else if (choice == 1) {
            controlsRoundTrip(dummy, record);
        } else if (choice == 2) {
            controlsRoundTrip(base, record);
        } else if (choice == 3) {
            controlsRoundTrip(pad, record);
        } else if (choice == 4) {
            controlsRoundTrip(joystick, record);
        } else {
            Buffer stream;
            stream.write(record.data(), 1, record.size());
            stream.seekSet(0);
            Controls *controls = Controls::restoreControls(stream);
            FUZZ_CHECK(controls == nullptr || controls == &app || controls == &dummy ||
                       controls == &base);
        }
    }
    engine_globals = saved;
    return 0;
}
