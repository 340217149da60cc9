// Fuzz target: resources compiled into the engine. An empty element after a resource's lines
// stands for the end of the array, which the loader must never read past: no line of a damaged
// resource decodes from an empty one. The first byte chooses the resource:
// - odd: the input's lines are its elements as they are;
// - even: Resource::save makes the resource of the data after a damage program (the second
//   byte counts its steps, three bytes each), which must load back to the data; then each step
//   damages it (a header number changed, a character of a line changed, a line cut short, left
//   out or doubled) and the damaged resource must load or fail cleanly.

#include "corelib/Resource.h"
#include "fuzz/FuzzInput.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What load gives: the data it returns (null on failure) and its size. A failure has size 0; a
// success ends in a zero byte.
std::string loaded(const std::vector<std::string> &lines, bool &ok) {
    std::vector<const char *> resource;
    for (const std::string &line : lines)
        resource.push_back(line.c_str());
    resource.push_back("");
    int size = -1;
    char *bytes = Resource::load(resource.data(), size);
    ok = bytes != nullptr;
    FUZZ_CHECK(ok ? size >= 0 && bytes[size] == '\0' : size == 0);
    std::string data = ok ? std::string(bytes, size_t(size)) : std::string();
    delete[] bytes;
    return data;
}

// The quoted elements of the declaration that Resource::save writes (no escapes: Base64 and
// numbers only).
std::vector<std::string> elements(const char *declaration) {
    std::vector<std::string> lines;
    for (const char *at = std::strchr(declaration, '"'); at; at = std::strchr(at, '"')) {
        const char *end = std::strchr(at + 1, '"');
        FUZZ_CHECK(end != nullptr);
        lines.emplace_back(at + 1, end);
        at = end + 1;
    }
    return lines;
}

void damage(std::vector<std::string> &lines, int how, int which, int value) {
    std::string &line = lines[size_t(which) % lines.size()];
    switch (how % 5) {
    case 0: {
        // The compressed or the uncompressed size, a little or far off.
        int sizes[2] = {0, 0};
        if (sscanf(lines[0].c_str(), "%d %d", &sizes[0], &sizes[1]) != 2)
            break;
        int offset = (value & 0x7f) - 64;
        sizes[which & 1] += value & 0x80 ? offset * 4099 : offset;
        lines[0] = std::to_string(sizes[0]) + " " + std::to_string(sizes[1]);
        break;
    }
    case 1:
        if (!line.empty())
            line[size_t(value) % line.size()] = "A=/+z\x80 -"[value % 8];
        break;
    case 2:
        line.resize(size_t(value) % (line.size() + 1));
        break;
    case 3:
        lines.erase(lines.begin() + (which % int(lines.size())));
        break;
    default:
        lines.insert(lines.begin() + (which % int(lines.size())), line);
        break;
    }
}

void savedThenDamaged(FuzzInput &input) {
    int steps = input.byte() % 8;
    std::vector<unsigned char> program;
    for (int i = 0; i < 3 * steps; i++)
        program.push_back(input.byte());
    std::string data = input.rest();
    char *declaration = Resource::save("fuzz.data", data.data(), int(data.size()));
    FUZZ_CHECK(declaration != nullptr);
    std::vector<std::string> lines = elements(declaration);
    delete[] declaration;
    bool ok = false;
    FUZZ_CHECK(loaded(lines, ok) == data && ok);
    for (int i = 0; i < steps && !lines.empty(); i++)
        damage(lines, program[3 * i], program[3 * i + 1], program[3 * i + 2]);
    if (!lines.empty())
        loaded(lines, ok);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    if (input.byte() % 2 == 0) {
        savedThenDamaged(input);
        return 0;
    }
    std::vector<std::string> lines;
    while (input.left() > 0)
        lines.push_back(input.text('\n'));
    if (!lines.empty()) {
        bool ok = false;
        loaded(lines, ok);
    }
    return 0;
}
