// Fuzz target: the script compiler and loader over a whole program text, top-level code
// included. Afterwards the interpreter must load a small program again: a failed load leaves
// nothing behind.
//
// Inputs that could loop for ever (loops, goto), read files of this machine (#include) or
// reach it through the core library (processes, files, sockets, names built at run time) are
// skipped (ScriptFuzzText.h): the compiler is the subject here, not the programs.

#include "fuzz/FuzzInput.h"
#include "fuzz/ScriptFuzzText.h"
#include "script/Interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string text = input.rest();
    if (skippedScriptText(text)) {
        return 0;
    }
    Interpreter interpreter;
    if (interpreter.compile(text.c_str(), "fuzz.cpp") != 1) {
        FUZZ_CHECK(interpreter.getGlobal() == nullptr);
        FUZZ_CHECK(interpreter.getStackDepth() == 0);
    }
    FUZZ_CHECK(interpreter.compile("int main() { return 1 + 2; }", "check.cpp") == 1);
    Variable ret;
    interpreter.runFunction(ret, "main");
    FUZZ_CHECK(ret.getType() == Variable::INT && ret.getInt() == 3);
    return 0;
}
