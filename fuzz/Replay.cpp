/* The replay program of the fuzz targets in the test build: `fuzz_replay NAME DIR...` calls the
 * target NAME once with every file of the directories it is given (the seed corpus and the
 * saved reproducers), in name order, so that CI checks all of them in seconds without
 * libFuzzer. A missing directory is empty; no input at all is a failure, since then the test
 * would check nothing. Every input has INPUT_SECONDS to run, as libFuzzer's -timeout gives it:
 * an input that takes longer (a slow input come back) ends the replay with its name, where the
 * test's own time limit would only name the target.
 */

#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Far above what any kept input takes in the sanitizer build, far below the test's limit.
constexpr unsigned int INPUT_SECONDS = 30;

void inputTimedOut(int) {
    static const char text[] = "the input took too long\n";
    (void)!write(2, text, sizeof(text) - 1);
    _exit(1);
}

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
    signal(SIGALRM, inputTimedOut);
    if (inputs.empty()) {
        fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const fs::path &path : inputs) {
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
        fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
        alarm(INPUT_SECONDS);
        target->run(bytes.data(), bytes.size());
        alarm(0);
    }
    fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}
