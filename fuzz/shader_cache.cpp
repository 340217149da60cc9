// Fuzz target of the shader cache reader. The input becomes the cache file; the keys of the
// seed files are looked up, a new block is appended and the lookups run again over the result.
#include "render/resources/Shader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

const std::string &inputPath() {
    static const std::string path =
        "/dev/shm/velorin_fuzz_shader_" + std::to_string(getpid()) + ".cache";
    return path;
}

void writeInput(const uint8_t *data, size_t size) {
    FILE *file = std::fopen(inputPath().c_str(), "wb");
    if (!file)
        __builtin_trap();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// The keys the seeds hold, and one that none does.
const char *const KEYS[] = {"vs_5_0 main", "ps_5_0 main", "cs_5_0 main", "fuzz appended key"};

void lookupAll() {
    for (const char *key : KEYS) {
        int size = -1;
        void *code = Shader::load_cache(key, size);
        if (code && size < 0)
            __builtin_trap();
        ::operator delete(code);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    writeInput(data, size);
    Shader::setCacheName(inputPath().c_str());
    lookupAll();
    const char code[] = "appended code";
    Shader::save_cache(KEYS[3], code, int(sizeof(code)));
    lookupAll();
    Shader::setCacheName(nullptr);
    return 0;
}
