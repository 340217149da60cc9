/*
 * Walks a shader's 32-bit tokens by their stated lengths and accepts the program only if the end
 * token is met on the last word.
 */
#include "render/d3d9/D3D9Bytecode.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t END = 0x0000ffff;
constexpr uint32_t COMMENT = 0xfffe;
constexpr uint32_t VERTEX_VERSION = 0xfffe0000;
constexpr uint32_t PIXEL_VERSION = 0xffff0000;

// memcpy lets the bytes start at any address, aligned or not.
uint32_t word(const unsigned char *bytes, size_t index) {
    uint32_t value = 0;
    memcpy(&value, bytes + index * 4, 4);
    return value;
}

// A comment's length sits in bits 16 to 30, an instruction's in bits 24 to 27.
size_t tokenLength(uint32_t token) {
    if ((token & 0xffff) == COMMENT)
        return (token >> 16) & 0x7fff;
    return (token >> 24) & 0xf;
}

} // namespace

int D3D9Bytecode::check(const void *code, size_t size, int pixel) {
    if (code == nullptr || size < 8 || size % 4 != 0)
        return 0;
    const auto *bytes = static_cast<const unsigned char *>(code);
    size_t count = size / 4;
    uint32_t version = word(bytes, 0);
    uint32_t major = (version >> 8) & 0xff;
    if ((version & 0xffff0000) != (pixel ? PIXEL_VERSION : VERTEX_VERSION) || major < 2)
        return 0;
    for (size_t at = 1; at < count;) {
        uint32_t token = word(bytes, at);
        if (token == END)
            return at == count - 1;
        // An instruction token 0x03000005 has length 3, so the walk moves 4 words; a length
        // reaching past the last word ends the loop and the program is refused.
        at += 1 + tokenLength(token);
    }
    return 0;
}
