// Fuzz target of the clouds' saved state, as a saved game brings it back. The input is read by
// Clouds::restoreState into small clouds; a state that restores must run a whole step and save
// to the same number of bytes it was read from.
#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "render/resources/Clouds.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Clouds clouds;
    clouds.setSeed(1);
    FUZZ_CHECK(clouds.create(4, 4, 4, 2));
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
