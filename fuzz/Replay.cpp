/* The replay program of the fuzz targets in the test build: `fuzz_replay NAME DIR...` calls the
 * target NAME once with every file of the directories it is given (the seed corpus and the
 * saved reproducers), in name order, so that CI checks all of them in seconds without
 * libFuzzer. A missing directory is empty; no input at all is a failure, since then the test
 * would check nothing.
 */

#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

const FuzzTarget *findTarget(const char *name) {
    for (const FuzzTarget *target = fuzz_targets; target->name; target++) {
        if (strcmp(target->name, name) == 0) {
            return target;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv) {
    const FuzzTarget *target = argc > 1 ? findTarget(argv[1]) : nullptr;
    if (!target) {
        fprintf(stderr, "usage: fuzz_replay TARGET DIRECTORY...\n");
        return 1;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; i++) {
        if (!fs::is_directory(argv[i])) {
            continue;
        }
        for (const fs::directory_entry &entry : fs::directory_iterator(argv[i])) {
            if (entry.is_regular_file()) {
                inputs.push_back(entry.path());
            }
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const fs::path &path : inputs) {
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
        fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
        target->run(bytes.data(), bytes.size());
    }
    fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}
