// CRC-32 by carry-less multiply folding (PCLMULQDQ): four 128-bit lanes advance 64 bytes per
// step, each lane multiplied by x^512 and x^576 modulo the polynomial; the lanes then fold into
// one, the remaining 16-byte blocks fold into it, and a Barrett reduction brings the 128-bit
// remainder down to 32 bits. The constants are powers of x modulo the bit-reflected polynomial
// (x^(4*128+32), x^(4*128-32), x^(128+32), x^(128-32), x^64) and the Barrett pair (P, mu).
// Blocks shorter than 64 bytes and the last size % 16 bytes go through the table kernel.
#include "corelib/CRC32.h"

#include <immintrin.h>

namespace {

#define CRC32_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

// Multiplies both halves of `lane` by the constant pair and adds `data`: one fold step.
CRC32_FOLD_TARGET inline __m128i fold(__m128i lane, __m128i constants, __m128i data) {
    __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), data);
}

CRC32_FOLD_TARGET __m128i load(const unsigned char *bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}

// The remainder of a 128-bit lane, reduced to the 32-bit running value.
CRC32_FOLD_TARGET unsigned int reduce(__m128i lane, __m128i k3k4) {
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);

    __m128i x = _mm_xor_si128(_mm_srli_si128(lane, 8), _mm_clmulepi64_si128(lane, k3k4, 0x10));
    x = _mm_xor_si128(_mm_srli_si128(x, 4),
                      _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<unsigned int>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

} // namespace

CRC32_FOLD_TARGET unsigned int CRC32::updateFolding(unsigned int value, const void *data,
                                                    size_t size) {
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    if (size < 64)
        return updateTable(value, bytes, size);

    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);

    __m128i lane0 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(value)));
    __m128i lane1 = load(bytes + 16);
    __m128i lane2 = load(bytes + 32);
    __m128i lane3 = load(bytes + 48);
    for (bytes += 64, size -= 64; size >= 64; bytes += 64, size -= 64) {
        lane0 = fold(lane0, k1k2, load(bytes));
        lane1 = fold(lane1, k1k2, load(bytes + 16));
        lane2 = fold(lane2, k1k2, load(bytes + 32));
        lane3 = fold(lane3, k1k2, load(bytes + 48));
    }

    __m128i lane = fold(fold(fold(lane0, k3k4, lane1), k3k4, lane2), k3k4, lane3);
    for (; size >= 16; bytes += 16, size -= 16) {
        lane = fold(lane, k3k4, load(bytes));
    }
    return updateTable(reduce(lane, k3k4), bytes, size);
}
