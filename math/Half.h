/*
 * Half: the engine's conversion between single-precision floats and IEEE 754 half-precision
 * bit patterns (1 sign bit, 5 exponent bits biased by 15, 10 mantissa bits).
 *
 * half_to_float is exact for every one of the 65,536 patterns: normals and denormals become the
 * float of the same value, zeros keep their sign, infinities stay infinite and NaNs stay NaN
 * with their mantissa bits moved to the top of the float's mantissa.
 *
 * float_to_half truncates: the mantissa is cut, never rounded, so every result lies between
 * zero and the float. Images store their half channels this way and the mesh packers write
 * their half vertices this way, so it must not change.
 *
 * Rules of use:
 * - Finite floats of magnitude 2^16 and more give the largest half, +-65504 (truncation never
 *   reaches infinity); infinities give the half infinities; a NaN gives a quiet half NaN that
 *   keeps the float's top mantissa bits.
 * - Floats below the smallest half denormal (2^-24) give a zero of their sign.
 * - A float -> half -> float round trip is exact for every float that a half can hold.
 * - floats_to_halves narrows a whole array to the same patterns, with the processor's own
 *   conversion where it has one; hasHardwareHalves tells whether it has (F16C): kernels of
 *   their own may then use its conversion truncating toward zero, which gives the same
 *   patterns.
 */
#pragma once

#include <bit>
#include <cstdint>

constexpr float half_to_float(uint16_t h) {
    uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t bits = uint32_t(h & 0x7fff) << 13; // exponent and mantissa in their float places
    uint32_t exponent = bits & 0x0f800000u;
    // Zero or a denormal, m x 2^-24: the mantissa read with the exponent of 2^-14 is
    // 2^-14 + m x 2^-24, and subtracting 2^-14 leaves exactly the value, normalised by the
    // hardware. It is computed for every pattern and selected below, which keeps bulk
    // conversion free of branches; both operands are normal floats whatever the pattern.
    const float two_to_minus_14 = std::bit_cast<float>(113u << 23);
    float small = std::bit_cast<float>((113u << 23) | (bits & 0x7fe000u)) - two_to_minus_14;
    bits += (127 - 15) << 23;
    bits += exponent == 0x0f800000u ? (128 - 16) << 23 : 0; // infinity or NaN: all-ones exponent
    bits = exponent == 0 ? std::bit_cast<uint32_t>(small) : bits;
    return std::bit_cast<float>(sign | bits);
}

constexpr uint16_t float_to_half(float f) {
    uint32_t bits = std::bit_cast<uint32_t>(f);
    uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t exponent = (bits >> 23) & 0xffu;
    uint32_t mantissa = bits & 0x7fffffu;
    uint32_t h;
    if (exponent == 0xff)
        h = mantissa ? 0x7e00u | (mantissa >> 13) : 0x7c00u;
    else if (exponent >= 143)
        h = 0x7bffu;
    else if (exponent > 112)
        h = ((exponent - 112) << 10) | (mantissa >> 13);
    else if (exponent > 81)
        // A half denormal counts units of 2^-24: the mantissa with its implicit 1, cut to that
        // unit. Shifting in two steps keeps each shift below the width of the word.
        h = ((mantissa | 0x800000u) >> (113 - exponent)) >> 13;
    else
        h = 0;
    return uint16_t(sign | h);
}

bool hasHardwareHalves();
void floats_to_halves(const float *in, uint16_t *out, int count);
