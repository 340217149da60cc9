// Fuzz target of the clouds' saved state, as a saved game brings it back. The input is read by
// Clouds::restoreState into small clouds; a state that restores must run a whole step and save
// to the same number of bytes it was read from.
//
// The clouds are created once: creating them draws the probability tables (a million random
// numbers whatever the size), which would cost far more than the restore itself. A restore that
// succeeds sets everything a step reads but the tables and the settings, which no input changes,
// so every input still starts from the same clouds.
#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "render/resources/Clouds.h"

#include <cstdint>

namespace {

struct SmallClouds {
    Clouds clouds;
    SmallClouds() {
        clouds.setSeed(1);
        FUZZ_CHECK(clouds.create(4, 4, 4, 2));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static SmallClouds small;
    Clouds &clouds = small.clouds;
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    if (clouds.restoreState(input)) {
        for (int i = 0; i < 7; i++)
            clouds.update(0.016f);
        Buffer output;
        FUZZ_CHECK(clouds.saveState(output));
        FUZZ_CHECK(output.getSize() == input.tell());
    }
    return 0;
}
