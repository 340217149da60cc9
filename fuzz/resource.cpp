// Fuzz target: resources compiled into the engine. The input lines are the resource's
// elements; an empty element after them stands for the end of the array, which the loader
// must never read past since no line of a damaged resource decodes from an empty one.

#include "corelib/Resource.h"
#include "fuzz/FuzzInput.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::vector<std::string> lines;
    while (input.left() > 0) {
        lines.push_back(input.text('\n'));
    }
    if (lines.empty()) {
        return 0;
    }
    std::vector<const char *> resource;
    for (const std::string &line : lines) {
        resource.push_back(line.c_str());
    }
    resource.push_back("");
    int loaded = 0;
    char *bytes = Resource::load(resource.data(), loaded);
    FUZZ_CHECK(bytes != nullptr ? bytes[loaded] == '\0' : loaded == 0);
    delete[] bytes;
    return 0;
}
