// Fuzz target: the saved forms of the script language, as a saved interpreter state brings them
// back. The first byte chooses the reader: a run of values (Variable::restoreState) or a whole
// scope tree (Interpreter::restore_scopes). Damage must end in a script error, never a fault;
// a tree that restores must save to the same bytes it was read from.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

#include <cstring>

namespace {

void restoreValues(Buffer &saved) {
    while (saved.tell() < saved.getSize()) {
        Variable value;
        try {
            value.restoreState(&saved);
        } catch (const char *) {
            return;
        }
        Buffer again;
        value.saveState(&again);
    }
}

void restoreTree(Buffer &saved) {
    Interpreter interpreter;
    try {
        interpreter.restore_scopes(&saved);
    } catch (const char *) {
        return;
    }
    size_t used = static_cast<size_t>(saved.tell());
    Buffer again;
    interpreter.save_scopes(&again);
    FUZZ_CHECK(static_cast<size_t>(again.getSize()) == used);
    FUZZ_CHECK(std::memcmp(again.getData(), saved.getData(), used) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    unsigned char choice = input.byte();
    Buffer saved;
    saved.write(input.remaining(), 1, input.left());
    saved.seekSet(0);
    if (choice & 1)
        restoreTree(saved);
    else
        restoreValues(saved);
    return 0;
}
