// Fuzz target: the script formatter and scanner over outside formats and texts. The input is a
// format, a text to scan and the further arguments of the format (texts, or numbers when they
// start with a digit), separated by zero bytes; the first byte says how many arguments the
// call passes. A call takes exactly its own arguments off the stack, whatever the format asks,
// and a conversion yields at most 1023 characters.

#include "fuzz/FuzzInput.h"
#include "script/library/LibraryFormat.h"

#include <vector>

namespace {

void pushValue(ValueStack &stack, const std::string &text) {
    Variable &value = stack.push();
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        value.setDouble(String::atod(text.c_str()));
    } else {
        value.setString(text.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int count = input.byte() % 8;
    std::string format = input.text('\0');
    std::string scanned = input.text('\0');
    std::vector<std::string> values;
    size_t value_bytes = 0;
    for (int i = 0; i < count; i++) {
        values.push_back(input.text('\0'));
        value_bytes += values.back().size();
    }
    ValueStack stack(16, "stack overflow\n", "stack underflow\n");
    stack.push().setString("caller's value");
    for (int i = count - 1; i >= 0; i--) {
        pushValue(stack, values[i]);
    }
    stack.push().setInt(count);
    String text;
    try {
        formatScriptText(text, format.c_str(), stack);
        FUZZ_CHECK(stack.getDepth() == 1);
        FUZZ_CHECK(static_cast<size_t>(text.size()) <= format.size() * 1024 + value_bytes);
    } catch (const char *) {
        FUZZ_CHECK(stack.getDepth() >= 1);
    }
    FUZZ_CHECK(std::string(stack[0].getStringSafe()) == "caller's value");
    Vector<Variable> scan_values;
    try {
        int found = scanScriptText(scanned.c_str(), format.c_str(), scan_values);
        FUZZ_CHECK(found == scan_values.size() && found <= static_cast<int>(format.size()));
    } catch (const char *) {
    }
    return 0;
}
