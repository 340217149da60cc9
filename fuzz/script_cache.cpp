// Fuzz target: the compiled-script cache and the saved interpreter state inside it, as
// Interpreter::load and Interpreter::restoreState read them. The input is a cache file: the
// length and checksum words, then the state, restored into an interpreter with the bindings of
// the script runner (the seeds are caches of the golden programs). Damage must end in a logged
// error and an empty interpreter, never a fault; a state that restores has passed the check of
// its code, and saves to bytes that restore again and save the same.
//
// The restored code is not run: a state may hold a loop that never ends.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ReusedInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Buffer cache;
    cache.write(data, 1, size);
    cache.seekSet(0);
    cache.readInt();
    cache.readInt();
    static ReusedInterpreter restored, restored_again;
    Interpreter &interpreter = restored.next();
    if (!interpreter.restore_state(&cache)) {
        FUZZ_CHECK(interpreter.getGlobal() == nullptr);
        FUZZ_CHECK(interpreter.getStackDepth() == 0);
        return 0;
    }
    Buffer first;
    FUZZ_CHECK(interpreter.save_state(&first) == 1);
    first.seekSet(0);
    Interpreter &again = restored_again.next();
    FUZZ_CHECK(again.restore_state(&first) == 1);
    Buffer second;
    FUZZ_CHECK(again.save_state(&second) == 1);
    FUZZ_CHECK(second.getSize() == first.getSize());
    FUZZ_CHECK(std::memcmp(second.getData(), first.getData(), first.getSize()) == 0);
    return 0;
}
