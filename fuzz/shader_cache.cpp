// Fuzz target of the shader cache reader. The input becomes the cache file; the keys of the
// seed files are looked up, a new block is appended and the lookups run again over the result.
#include "fuzz/FuzzInput.h"
#include "render/resources/Shader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// The keys the seeds hold, and one that none does.
const char *const KEYS[] = {"vs_5_0 main", "ps_5_0 main", "cs_5_0 main", "fuzz appended key"};

void lookupAll() {
    for (const char *key : KEYS) {
        int size = -1;
        void *code = Shader::load_cache(key, size);
        FUZZ_CHECK(!code || size >= 0);
        ::operator delete(code);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile input(data, size, "cache");
    Shader::setCacheName(input.get());
    lookupAll();
    const char code[] = "appended code";
    Shader::save_cache(KEYS[3], code, int(sizeof(code)));
    lookupAll();
    Shader::setCacheName(nullptr);
    return 0;
}
