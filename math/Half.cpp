// Bulk narrowing: the processor's F16C conversion truncating toward zero gives the same patterns
// as float_to_half for every float (zeros and NaNs included), four values an instruction.
#include "math/Half.h"

#include <cpuid.h>
#include <immintrin.h>

namespace {

__attribute__((target("f16c"))) void floats_to_halves_f16c(const float *in, uint16_t *out,
                                                           int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i h = _mm_cvtps_ph(_mm_loadu_ps(in + i), _MM_FROUND_TO_ZERO);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), h);
    }
    for (; i < count; i++)
        out[i] = float_to_half(in[i]);
}

void floats_to_halves_generic(const float *in, uint16_t *out, int count) {
    for (int i = 0; i < count; i++)
        out[i] = float_to_half(in[i]);
}

using Narrow = void (*)(const float *, uint16_t *, int);

} // namespace

// Asked of the processor itself (not every compiler's builtin knows F16C): the instructions,
// and the system saving the AVX registers they use. Asked on first use, so that callers from
// static initialisers find the answer ready.
bool hasHardwareHalves() {
    static const bool has = [] {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
            return false;
        const unsigned int needed = bit_F16C | bit_AVX | bit_OSXSAVE;
        if ((ecx & needed) != needed)
            return false;
        unsigned int low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (low & 0x6) == 0x6;
    }();
    return has;
}

void floats_to_halves(const float *in, uint16_t *out, int count) {
    static const Narrow narrow =
        hasHardwareHalves() ? floats_to_halves_f16c : floats_to_halves_generic;
    narrow(in, out, count);
}
