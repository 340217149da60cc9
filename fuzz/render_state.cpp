// Fuzz target of the render state, as a saved game brings it back: the bytes are read by
// Render::restoreState. A state that restores is saved; that record restores to the same
// settings, so it saves the very same bytes.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRender.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Render &render = FuzzRender::get();
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    if (!render.restoreState(&input))
        return 0;
    Buffer first, second;
    FUZZ_CHECK(render.saveState(&first));
    render.setDefaults();
    first.seekSet(0);
    FUZZ_CHECK(render.restoreState(&first));
    FUZZ_CHECK(render.saveState(&second));
    FUZZ_CHECK(first.getSize() == second.getSize());
    FUZZ_CHECK(std::memcmp(first.getData(), second.getData(), first.getSize()) == 0);
    return 0;
}
