// Fuzz target: saved-state files, checked and read back as the world's state: the game clock
// first, then the state of the world script's interpreter (World::restoreState). The input is a
// whole state file, restored three times:
// - as it is: unless its last four bytes are the CRC of the others, it is refused before the
//   reader sees a byte;
// - with its CRC made right: unless its version text is the engine's, it is refused the same way;
// - with its version and its CRC both made right, so that every input reaches the readers, which
//   must fail cleanly or leave the game scale within its range.
// Random bytes almost never pass the CRC, so without the last two restores the readers behind it
// would never be fuzzed. The seeds are states of a small world saved by the engine.
//
// The restored program is not run (its __restore__ functions): a state may hold a loop that never
// ends.

#include "corelib/Buffer.h"
#include "corelib/CRC32.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "engine/StateFile.h"
#include "fuzz/FuzzInput.h"
#include "script/Interpreter.h"

#include <algorithm>
#include <string>

namespace {

constexpr size_t VERSION_SIZE = 8; // the version text as a Stream string
constexpr size_t CRC_SIZE = 4;

// The bytes before the CRC, with the CRC of them appended.
std::string withCrc(const std::string &content) {
    unsigned int crc = CRC32::calc(content.data(), content.size());
    std::string file = content;
    for (int shift = 0; shift < 32; shift += 8)
        file += char((crc >> shift) & 0xff);
    return file;
}

std::string engineVersion() {
    Buffer version;
    version.writeString(StateFile::VERSION);
    return std::string(reinterpret_cast<const char *>(version.getData()), VERSION_SIZE);
}

struct Restore {
    StateFile::Result result;
    bool read; // whether the reader saw the bytes
};

Restore restore(const std::string &bytes, Game &game, Interpreter &world) {
    TempFile file(bytes.data(), bytes.size(), "save");
    StateFile state;
    bool read = false;
    StateFile::Result result = state.restore(file.get(), [&](Stream *stream) {
        read = true;
        return game.restoreState(stream) && world.restore_state(stream);
    });
    return {result, read};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static EngineInterpreter world;
    Interpreter &interpreter = *world.getInterpreter();
    std::string bytes(reinterpret_cast<const char *>(data), size);
    std::string content = bytes.substr(0, size >= CRC_SIZE ? size - CRC_SIZE : 0);
    Game game;

    Restore as_given = restore(bytes, game, interpreter);
    FUZZ_CHECK(as_given.read ==
               (as_given.result == StateFile::DONE || as_given.result == StateFile::CANT_READ));
    FUZZ_CHECK((as_given.result == StateFile::CRC_ERROR) == (withCrc(content) != bytes));

    Restore checked = restore(withCrc(content), game, interpreter);
    FUZZ_CHECK(checked.result != StateFile::CRC_ERROR);
    FUZZ_CHECK(checked.read == (checked.result != StateFile::BAD_VERSION));

    std::string body = content.substr(std::min(content.size(), VERSION_SIZE));
    Restore fixed = restore(withCrc(engineVersion() + body), game, interpreter);
    FUZZ_CHECK(fixed.read);
    FUZZ_CHECK(fixed.result == StateFile::DONE || fixed.result == StateFile::CANT_READ);
    FUZZ_CHECK(game.getScale() >= 0.0f && game.getScale() <= 32.0f);
    return 0;
}
