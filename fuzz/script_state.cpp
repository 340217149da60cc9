// Fuzz target: the saved forms of the script language, as a saved interpreter state brings them
// back. The first byte chooses the reader: a run of values (Variable::restoreState) or a whole
// scope tree (Interpreter::restore_scopes). Damage must end in a script error, never a fault;
// a tree that restores saves to bytes that restore to the same tree.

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
    Buffer first;
    interpreter.save_scopes(&first);
    first.seekSet(0);
    Interpreter again;
    again.restore_scopes(&first);
    Buffer second;
    again.save_scopes(&second);
    FUZZ_CHECK(second.getSize() == first.getSize());
    FUZZ_CHECK(std::memcmp(second.getData(), first.getData(), first.getSize()) == 0);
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
