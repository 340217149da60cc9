// Fuzz target of the Direct3D 11 reflection reader: the input is a compiled program as the
// shader cache or an embedded resource would hand it over. Whatever it reads must lie inside
// the input: names end inside it and each variable inside its buffer.
#include "fuzz/FuzzInput.h"
#include "render/d3d11/D3D11Reflection.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    D3D11Reflection reflection;
    if (!reflection.read(data, size))
        return 0;
    const char *begin = reinterpret_cast<const char *>(data);
    for (const D3D11Reflection::Buffer &buffer : reflection.buffers) {
        FUZZ_CHECK(buffer.first >= 0 && buffer.count >= 0);
        FUZZ_CHECK(buffer.first + buffer.count <= reflection.variables.size());
        for (int i = 0; i < buffer.count; i++) {
            const D3D11Reflection::Variable &variable = reflection.variables[buffer.first + i];
            FUZZ_CHECK(variable.name >= begin && variable.name < begin + size);
            FUZZ_CHECK(memchr(variable.name, 0, size_t(begin + size - variable.name)) != nullptr);
            FUZZ_CHECK(variable.offset <= buffer.size &&
                       variable.size <= buffer.size - variable.offset);
        }
    }
    return 0;
}
