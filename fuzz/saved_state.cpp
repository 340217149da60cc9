// Fuzz target: saved-state files, checked and read back into the game clock as a world's state
// begins.

#include "engine/Engine.h"
#include "engine/Game.h"
#include "engine/StateFile.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile file(data, size, "save");
    Game game;
    StateFile state;
    state.restore(file.get(), [&game](Stream *stream) { return game.restoreState(stream); });
    FUZZ_CHECK(game.getScale() >= 0.0f && game.getScale() <= 32.0f);
    return 0;
}
