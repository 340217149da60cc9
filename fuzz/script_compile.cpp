// Fuzz target: the script compiler and loader over a whole program text, top-level code
// included. Afterwards the interpreter must load a small program again: a failed load leaves
// nothing behind.
//
// Inputs that could loop for ever (loops, goto), read files of this machine (#include) or
// reach it through the core library (processes, files, sockets, names built at run time) are
// skipped (ScriptFuzzText.h): the compiler is the subject here, not the programs.
//
// Every program starts with handles to engine objects whose owners it may delete or clear while
// it still uses the handles, and fresh(), which makes new objects of the same classes that may
// take the freed memory: the program cannot name those classes itself, but reaches them here.

#include "fuzz/FuzzInput.h"
#include "fuzz/ReusedInterpreter.h"
#include "fuzz/ScriptFuzzText.h"

namespace {

const char *const HELD_OBJECTS = R"(Xml held_root = new Xml("root");
Xml held_child = held_root.addChild("child", 0);
Xml held_grandchild = held_child.addChild("grandchild", 0);
Buffer held_buffer = new Buffer();
Stream held_stream = held_buffer;
int fresh() {
    Xml a = new Xml("a");
    Buffer b = new Buffer();
    return a.getNumChilds() + b.getSize();
}
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string text = input.rest();
    if (skippedScriptText(text)) {
        return 0;
    }
    static ReusedInterpreter reused;
    Interpreter &interpreter = reused.next();
    if (interpreter.compile((HELD_OBJECTS + text).c_str(), "fuzz.cpp") != 1) {
        FUZZ_CHECK(interpreter.getGlobal() == nullptr);
        FUZZ_CHECK(interpreter.getStackDepth() == 0);
    }
    FUZZ_CHECK(interpreter.compile("int main() { return 1 + 2; }", "check.cpp") == 1);
    Variable ret;
    interpreter.runFunction(ret, "main");
    FUZZ_CHECK(ret.getType() == Variable::INT && ret.getInt() == 3);
    return 0;
}
