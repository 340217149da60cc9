// Fuzz target of playing a movie: clips' frames, events, timers, listeners and the pointer and
// key input. The input is the movie's version byte, eight input steps of three bytes (the
// pointer's x and y in movie pixels, then the button in the top bit and a key in the low
// seven: 0 none, 1..31 a named engine key from 256 on, others the code itself), then the
// movie's data after its 8-byte header. A loaded movie runs the eight steps, each a render
// with the pointer and an update with the key queued; then it is cleared. The engine object
// reaches the interpreters and console of a host (fuzz/FuzzFlashHost.h).
#include "fuzz/FuzzFlash.h"
#include "fuzz/FuzzFlashHost.h"
#include "render/core/NULLFlash.h"

#include <cstdint>

namespace {

constexpr int PLAY_STEPS = 8;

struct PlayStep {
    int x = 0;
    int y = 0;
    int buttons = 0;
    int key = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FuzzFlashHost host;
    host.reset();
    FuzzInput input(data, size);
    int version = input.byte();
    PlayStep steps[PLAY_STEPS];
    for (PlayStep &step : steps) {
        step.x = input.byte();
        step.y = input.byte();
        int flags = input.byte();
        step.buttons = flags & 0x80 ? 1 : 0;
        int key = flags & 0x7f;
        step.key = key == 0 ? 0 : key < 32 ? 255 + key : key;
    }
    FuzzMovie movie(input.remaining(), input.left(), version);
    NULLFlash flash;
    if (!flash.load(movie.get()))
        return 0;
    for (const PlayStep &step : steps) {
        flash.render(step.x, step.y, step.buttons);
        if (step.key)
            flash.addKey(step.key);
        flash.update(1.0f / 30.0f);
    }
    flash.clear();
    FUZZ_CHECK(!flash.isLoaded());
    return 0;
}
