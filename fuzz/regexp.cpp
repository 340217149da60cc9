// Fuzz target: regular expressions. The input is a pattern, a subject and a replacement,
// separated by zero bytes; the pattern is compiled and then matched, searched and replaced.

#include "corelib/RegExp.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string pattern = input.text('\0');
    std::string subject = input.text('\0');
    std::string after = input.text('\0');
    RegExp regexp;
    if (!regexp.compile(pattern.c_str())) {
        return 0;
    }
    regexp.match(subject.c_str());
    int groups = regexp.search(subject.c_str());
    FUZZ_CHECK(groups == regexp.getNumGroups());
    for (int i = 0; i < groups; i++) {
        FUZZ_CHECK(strlen(regexp.getGroup(i)) <= subject.size());
    }
    regexp.replace(subject.c_str(), after.c_str());
    return 0;
}
