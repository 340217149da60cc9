// Fuzz target: the optimizer against the code as compiled. A program loads in both forms or in
// neither, and its main() (when it has one) gives the same value or the same error either way.
//
// Inputs that could loop for ever or reach this machine through the core library are skipped,
// as for script_compile (ScriptFuzzText.h). A full frame or value stack ends the comparison: inlining
// saves frames, so the limits are reached at other depths.

#include "corelib/Log.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ReusedInterpreter.h"
#include "fuzz/ScriptFuzzText.h"

#include <cstring>
#include <string>

namespace {

// The errors of one run, in order.
class Errors : public LogSink {
public:
    Errors() { Log::setMessageList(this); }
    ~Errors() override { Log::setMessageList(nullptr); }
    void message(const char *) override {}
    void warning(const char *) override {}
    void error(const char *text) override { texts += text; }
    std::string texts;
};

// What a program does in the given interpreter: its load, then main's value or error.
std::string outcome(const std::string &text, Interpreter &interpreter) {
    Errors errors;
    std::string result = interpreter.compile(text.c_str(), "fuzz.cpp") ? "loaded" : "failed";
    if (result == "loaded" && interpreter.isFunction("main", 0)) {
        Variable ret;
        interpreter.runFunction(ret, "main");
        String info;
        ret.getTypeInfo(info);
        result += std::string(" ") + info.get();
    }
    return result + "\n" + errors.texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string text = input.rest();
    if (skippedScriptText(text)) {
        return 0;
    }
    static ReusedInterpreter optimizing;
    static ReusedInterpreter as_compiled([](Interpreter &i) { i.addPragma("no_optimize"); });
    std::string optimized = outcome(text, optimizing.next());
    std::string compiled = outcome(text, as_compiled.next());
    if (optimized.find("overflow") == std::string::npos &&
        compiled.find("overflow") == std::string::npos) {
        FUZZ_CHECK(optimized == compiled);
    }
    return 0;
}
