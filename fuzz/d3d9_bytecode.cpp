// Fuzz target of the Direct3D 9 program check: the input is code as the shader cache file
// hands it over (first byte: the stage). Code it accepts ends with the end token at its last
// word, and every token it walked lies inside the input.
#include "fuzz/FuzzInput.h"
#include "render/d3d9/D3D9Bytecode.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    int pixel = data[0] & 1;
    const uint8_t *code = data + 1;
    size_t length = size - 1;
    if (!D3D9Bytecode::check(code, length, pixel))
        return 0;
    uint32_t last = 0;
    FUZZ_CHECK(length >= 8 && length % 4 == 0);
    memcpy(&last, code + length - 4, 4);
    FUZZ_CHECK(last == 0x0000ffff);
    return 0;
}
