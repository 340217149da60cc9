// Fuzz target of the movie loader: the tag loop, the display-list tags, sprites, exports,
// imports and init actions. The input is a movie's data after its 8-byte header (the version
// from its first byte); the null back end's renderer loads it, and a loaded movie runs one
// update and one render with the mouse down inside it.
#include "fuzz/FuzzFlash.h"
#include "render/core/NULLFlash.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int version = input.byte();
    FuzzMovie movie(input.remaining(), input.left(), version);
    NULLFlash flash;
    if (flash.load(movie.get())) {
        FUZZ_CHECK(flash.isLoaded());
        flash.update(1.0f / 30.0f);
        flash.render(flash.getWidth() / 2, flash.getHeight() / 2, 1);
        flash.setFrame(flash.getNumFrames() - 1);
        flash.update(1.0f / 30.0f);
        flash.render(0, 0, 0);
    } else {
        FUZZ_CHECK(!flash.isLoaded() && flash.getNumFrames() == 0);
    }
    return 0;
}
