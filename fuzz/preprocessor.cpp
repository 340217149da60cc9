// Fuzz target: the macro preprocessor over a whole source text. The first line holds extra
// defines ("NAME=value,NAME") as a caller passes them.
//
// #include would open files of this machine by any name, which makes runs depend on the
// machine and can read devices; inputs that could form an include directive are skipped.

#include "corelib/Parser.h"
#include "fuzz/FuzzInput.h"

namespace {

bool mayInclude(const std::string &text) {
    // The directive needs a '<' in the raw text; comments and carriage returns can splice its
    // word together from pieces.
    return text.find('<') != std::string::npos &&
           (text.find("include") != std::string::npos || text.find("/*") != std::string::npos ||
            text.find('\r') != std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string defines = input.text('\n');
    std::string text = input.rest();
    if (mayInclude(text.c_str())) {
        return 0;
    }
    Parser parser;
    parser.addDefines(defines.c_str());
    char *output = parser.preprocessor(text.c_str(), "fuzz.h");
    if (output != nullptr) {
        parser.getLineNumber(static_cast<int>(strlen(output)) / 2);
    }
    delete[] output;
    return 0;
}
