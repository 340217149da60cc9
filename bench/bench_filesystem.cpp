// File-system lookups on an index of 100,000 names: a data tree of 1,000 folders of 100 small
// files, searched by trailing names, opened through the index, and opened with modifiers.

#include "corelib/FileInterface.h"
#include "corelib/FileSystem.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The two constants multiply to 100,000 files. Each file's number is folder * FILES + file, so a
// bare name occurs once in the whole tree: folder 12, file 34 gives file1234.txt.
constexpr int FOLDERS = 1000;
constexpr int FILES = 100;

// The tree lives for the whole run and is removed at exit.
class Tree {
public:
    Tree() {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/velorin-bench-filesystem-XXXXXX";
        root = std::string(mkdtemp(pattern)) + "/";
        for (int folder = 0; folder < FOLDERS; folder++) {
            std::string dir = root + "data/folder" + std::to_string(folder) + "/";
            fs::create_directories(dir);
            for (int file = 0; file < FILES; file++) {
                std::string path = dir + "file" + std::to_string(folder * FILES + file) + ".txt";
                FILE *out = fopen(path.c_str(), "wb");
                fputs("x", out);
                fclose(out);
            }
        }
        fs::current_path(root);
        filesystem = new FileSystem("");
        filesystem->init(root.c_str(), (root + "data/").c_str());
    }
    ~Tree() {
        // The index goes before the files it describes are removed from disk.
        delete filesystem;
        fs::remove_all(root);
    }

    // Names that only the index resolves: the file name alone, in a scattered order.
    std::vector<std::string> names(int count) const {
        std::vector<std::string> result;
        // A linear congruential generator whose unsigned arithmetic wraps modulo 2^32. The fixed
        // seed gives both benchmarks the same sequence: the first step yields 87628868, and the
        // remainder by 100,000 picks file28868.txt. Names may repeat.
        unsigned int seed = 12345;
        for (int i = 0; i < count; i++) {
            seed = seed * 1664525u + 1013904223u;
            result.push_back("file" + std::to_string(seed % (FOLDERS * FILES)) + ".txt");
        }
        return result;
    }

    std::string root;
    FileSystem *filesystem;
};

Tree &tree() {
    static Tree instance;
    return instance;
}

void BM_IndexLookup(benchmark::State &state) {
    FileSystem *filesystem = tree().filesystem;
    std::vector<std::string> names = tree().names(4096);
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the counter over the 4096 prepared names, which works because that count
        // is a power of two; change both together.
        benchmark::DoNotOptimize(filesystem->isFile(names[i++ & 4095].c_str()));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["index"] = filesystem->getNumFiles();
}
BENCHMARK(BM_IndexLookup);

void BM_GetFile(benchmark::State &state) {
    FileSystem *filesystem = tree().filesystem;
    std::vector<std::string> names = tree().names(4096);
    const char *modifiers[] = {"low", "mid"};
    // The benchmark's argument says how many entries of the array to add, so it must not exceed
    // two.
    for (int modifier = 0; modifier < state.range(0); modifier++)
        filesystem->addModifier(modifiers[modifier]);
    size_t i = 0;
    for (auto _ : state) {
        FileInterface *file = filesystem->getFile(names[i++ & 4095].c_str(), "rb");
        benchmark::DoNotOptimize(file);
        // The caller owns the returned file, so the measured time covers its destruction too.
        delete file;
    }
    // The file system is shared by all runs, and the library may call this function several times.
    // Modifiers left in place would carry over into the next run.
    filesystem->clearModifiers();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetFile)->Arg(0)->Arg(2)->ArgName("modifiers");

} // namespace

BENCHMARK_MAIN();
