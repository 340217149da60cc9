// Fuzz target of a terrain's height field inside a saved state (a terrain that no file holds,
// made by a script). A state that restores saves to as many bytes as it was read from, and
// what it saves restores again. (The samples themselves may move by one step of the 15 bits
// per round trip: the surfaces truncate when they encode, as the surface files do.)
#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "render/resources/Terrain.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    Terrain terrain;
    if (!terrain.restoreState(input))
        return 0;
    FUZZ_CHECK(terrain.isLoaded());
    Buffer saved;
    FUZZ_CHECK(terrain.saveState(saved));
    FUZZ_CHECK(saved.getSize() == input.tell());
    saved.seekSet(0);
    Terrain again;
    FUZZ_CHECK(again.restoreState(saved));
    FUZZ_CHECK(again.getSizeX() == terrain.getSizeX() && again.getSizeY() == terrain.getSizeY());
    return 0;
}
