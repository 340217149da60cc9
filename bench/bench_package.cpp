// Reading a 50 MB package entry by entry: PackageZip on a plain and on a traditionally
// encrypted ZIP archive, PackageVrn on the same files, and the peers on the same archives in
// the same run: Python's zipfile and `unzip -p`. The peers run as programs, once per
// iteration, so their times include starting the program; PythonStartup and UnzipList give
// that fixed cost alone, to subtract. Every benchmark counts wall-clock time, which is all the
// peers' programs can be measured by.

#include "bench/BenchProcess.h"
#include "corelib/PackageVrn.h"
#include "corelib/PackageZip.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int FILES = 50;
constexpr int FILE_SIZE = 1 << 20;
constexpr const char *PASSWORD = "secret";

// Text of random words: deflate shrinks it about threefold, like typical engine data.
std::string fileContent(unsigned seed) {
    const char *words[] = {"mesh",   "vertex", "normal", "0.25",  "shader", "texture",
                           "world",  "node",   "1024",   "light", "-3.5",   "material",
                           "sound ", "\n",     "x",      "{",     "}",      "player"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < FILE_SIZE)
        text += std::string(words[random() % (sizeof(words) / sizeof(words[0]))]) + ' ';
    text.resize(FILE_SIZE);
    return text;
}

// The archives, made once per run in a temporary folder that is removed at exit.
struct Archives {
    Archives() {
        char pattern[] = "/tmp/velorin-bench-package-XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        root = std::string(pattern) + "/";
        fs::create_directory(root + "src");
        PackageVrn vrn("");
        vrn.create((root + "data.vrn").c_str());
        for (int i = 0; i < FILES; i++) {
            std::string name = "file" + std::to_string(i) + ".txt";
            std::string data = fileContent(i);
            std::ofstream(root + "src/" + name, std::ios::binary) << data;
            vrn.writeFile(name.c_str(), reinterpret_cast<const unsigned char *>(data.data()),
                          FILE_SIZE);
        }
        vrn.reset();
        std::string src = root + "src";
        if (benchRunProgram({"zip", "-q", "-r", root + "plain.zip", "."}, src.c_str()) != 0 ||
            benchRunProgram({"zip", "-q", "-r", "-P", PASSWORD, root + "secret.zip", "."},
                            src.c_str()) != 0)
            abort();
    }
    ~Archives() { fs::remove_all(root); }
    std::string root;
};

const Archives &archives() {
    static Archives made;
    return made;
}

template <class Kind>
void readAll(benchmark::State &state, const char *archive, const char *password) {
    std::string path = archives().root + archive;
    std::vector<unsigned char> buffer(FILE_SIZE);
    for (auto _ : state) {
        Kind package(password);
        if (!package.load(path.c_str()))
            state.SkipWithError("can't load");
        for (int i = 0; i < package.getNumFiles(); i++) {
            int size = 0;
            if (!package.selectFile(package.getFileName(i), size) ||
                !package.readFile(buffer.data(), size))
                state.SkipWithError("can't read");
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FILES * FILE_SIZE);
}

void runEach(benchmark::State &state, std::vector<std::string> args, int64_t bytes) {
    for (auto _ : state) {
        if (benchRunProgram(args) != 0)
            state.SkipWithError("the program failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

const char *PYTHON_READ = "import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "pwd = sys.argv[2].encode() if len(sys.argv) > 2 else None\n"
                          "for name in z.namelist():\n"
                          "    z.read(name, pwd)\n";

void PackageZipPlain(benchmark::State &state) {
    readAll<PackageZip>(state, "plain.zip", "");
}

void PackageZipEncrypted(benchmark::State &state) {
    readAll<PackageZip>(state, "secret.zip", PASSWORD);
}

void PackageVrnRead(benchmark::State &state) {
    readAll<PackageVrn>(state, "data.vrn", "");
}

void PythonZipfilePlain(benchmark::State &state) {
    runEach(state, {"python3", "-c", PYTHON_READ, archives().root + "plain.zip"},
            int64_t(FILES) * FILE_SIZE);
}

void PythonZipfileEncrypted(benchmark::State &state) {
    runEach(state, {"python3", "-c", PYTHON_READ, archives().root + "secret.zip", PASSWORD},
            int64_t(FILES) * FILE_SIZE);
}

void PythonStartup(benchmark::State &state) {
    runEach(state, {"python3", "-c", "import zipfile"}, 0);
}

void UnzipPipePlain(benchmark::State &state) {
    runEach(state, {"unzip", "-p", archives().root + "plain.zip"}, int64_t(FILES) * FILE_SIZE);
}

void UnzipPipeEncrypted(benchmark::State &state) {
    runEach(state, {"unzip", "-p", "-P", PASSWORD, archives().root + "secret.zip"},
            int64_t(FILES) * FILE_SIZE);
}

void UnzipList(benchmark::State &state) {
    runEach(state, {"unzip", "-l", archives().root + "plain.zip"}, 0);
}

} // namespace

BENCHMARK(PackageZipPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PythonZipfilePlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnzipPipePlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackageZipEncrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PythonZipfileEncrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnzipPipeEncrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackageVrnRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PythonStartup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnzipList)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
