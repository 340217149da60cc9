/*
 * Evaluates elementary functions with nested polynomials and float bit fields, solves animation
 * curves by bisection, and fills, copies and compares raw memory. The curve overloads find the
 * parameter in float, then evaluate the second curve there in its own precision. The fill and copy
 * kernels align the destination, stream 64-byte blocks, then finish with words and bytes.
 */
#include "math/MathLib.h"

#include "math/Vec4.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

float fast_exp2(float x) {
    // Conversion truncates toward zero, so f lies between 0.5 and 1.5 for x from 0.5 up, but
    // within half a unit of zero for negative x: 3.25 gives n = 2 and f = 1.25.
    int n = int(x - 0.5f);
    float f = x - float(n);
    float p = 0.99999994f +
              f * (0.6931531f +
                   f * (0.24015361f + f * (0.055826318f + f * (0.00898934f + f * 0.0018775767f))));
    // The biased exponent alone encodes 2^n: n = 2 gives 129 << 23, the bits of 4.0f. An n of 128
    // would already encode infinity.
    uint32_t bits = uint32_t(n + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return p * scale;
}

float fast_log2(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    int e = int((bits >> 23) & 0xff) - 127;
    uint32_t mantissa = (bits & 0x007fffff) | 0x3f800000;
    float m;
    std::memcpy(&m, &mantissa, sizeof(m));
    float q = 3.11579f +
              m * (-3.324199f +
                   m * (2.5988452f + m * (-1.2315303f + m * (0.31821337f - m * 0.034436006f))));
    // The factor m - 1 vanishes at m = 1, so powers of two come out exact: 8 splits into e = 3 and
    // m = 1.
    return q * (m - 1.0f) + float(e);
}

float fast_sin(float x) {
    float x2 = x * x;
    return x * (1.0f + x2 * (-0.16666667f +
                             x2 * (0.008333332f +
                                   x2 * (-0.000198409f + x2 * (2.7526e-6f - x2 * 2.39e-8f)))));
}

float fast_cos(float x) {
    float x2 = x * x;
    return 1.0f + x2 * (-0.5f + x2 * (0.04166664f +
                                      x2 * (-0.0013888397f + x2 * (2.47609e-5f - x2 * 2.605e-7f))));
}

float fast_acos(float x) {
    float p = 1.5707963f +
              x * (-0.2145988f +
                   x * (0.08897899f +
                        x * (-0.050174303f +
                             x * (0.03089188f +
                                  x * (-0.017088126f + x * (0.00667009f - x * 0.0012624911f))))));
    // The square root supplies the vertical slope of acos at 1, which a polynomial cannot follow.
    // An x above 1 gives NaN.
    return std::sqrt(1.0f - x) * p;
}

float fast_asin(float x) {
    return 1.5707964f - fast_acos(x);
}

float fast_rcp(float x) {
#if defined(__SSE__)
    // Every lane holds x: the estimate reads lane 0 only, and filling all four is one shuffle
    // where a zeroed vector would take a round trip through an integer register.
    float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set1_ps(x)));
    // Each step roughly squares the relative error of the estimate. A zero x ends as NaN here,
    // while the scalar branch gives infinity.
    for (int i = 0; i < 2; i++)
        r = 2.0f * r - x * r * r;
    return r;
#else
    return 1.0f / x;
#endif
}

// The pointer arguments select the C library's function; these reference overloads cannot accept
// them, so there is no recursion.
void sincos(float angle, float &s, float &c) {
    ::sincosf(angle, &s, &c);
}

void sincos(double angle, double &s, double &c) {
    ::sincos(angle, &s, &c);
}

template <class Scalar, class Vec>
static Scalar bezierValue(const Vec &p, Scalar t) {
    Scalar u = Scalar(1) - t;
    return u * u * u * p.x + Scalar(3) * t * u * u * p.y + Scalar(3) * t * t * u * p.z +
           t * t * t * p.w;
}

float bezier(const vec4 &p, float t) {
    return bezierValue<float>(p, t);
}

double bezier(const dvec4 &p, double t) {
    return bezierValue<double>(p, t);
}

// The parameter where the curve xs passes x, by bisection; 1 when the curve ends at x, 0 when
// it starts there or never reaches x (so the caller's curve gives its first value).
static float bezierParameter(const vec4 &xs, float x) {
    float f1 = xs.w - x;
    if (std::fabs(f1) < MATH_EPSILON)
        return 1.0f;
    float f0 = xs.x - x;
    if (std::fabs(f0) < MATH_EPSILON || f0 * f1 > 0.0f)
        return 0.0f;
    // The bracket always holds a sign change: flo is the error at lo, and the error at hi has the
    // opposite sign. Twenty halvings narrow it to 2^-20. With xs = (0, 1, 2, 3) and x = 0.75, t =
    // 0.5 overshoots and lowers hi, then t = 0.25 hits exactly.
    float lo = 0.0f, hi = 1.0f, flo = f0;
    for (int i = 0; i < 20; i++) {
        float t = (lo + hi) * 0.5f;
        float f = bezier(xs, t) - x;
        float sign = flo * f;
        if (sign < 0.0f) {
            hi = t;
        } else if (sign > 0.0f) {
            lo = t;
            flo = f;
        } else {
            return t;
        }
    }
    return lo;
}

float bezier(const vec4 &xs, const vec4 &ys, float x) {
    return bezier(ys, bezierParameter(xs, x));
}

double bezier(const vec4 &xs, const dvec4 &ys, float x) {
    return bezier(ys, double(bezierParameter(xs, x)));
}

// Words are moved through memcpy so unaligned addresses stay defined behaviour; the compiler
// turns each into one 32-bit move.
static void fillWords(unsigned char *dst, uint32_t pattern, size_t words) {
    for (size_t i = 0; i < words; i++)
        std::memcpy(dst + i * 4, &pattern, 4);
}

static void copyWords(unsigned char *dst, const unsigned char *src, size_t words) {
    for (size_t i = 0; i < words; i++) {
        uint32_t word;
        std::memcpy(&word, src + i * 4, 4);
        std::memcpy(dst + i * 4, &word, 4);
    }
}

// Aligns dst to 16 bytes with single-byte steps; returns the number of bytes stepped over.
static size_t alignHead(const unsigned char *dst) {
    return (16 - (uintptr_t(dst) & 15)) & 15;
}

void fast_memset(void *dst, int value, size_t n) {
    unsigned char *d = static_cast<unsigned char *>(dst);
    unsigned char byte = (unsigned char)value;
    uint32_t pattern = byte * 0x01010101u;
    if (n >= 64) {
        // The streaming stores below require a 16-byte aligned address. The head is at most 15
        // bytes, so n >= 64 covers it.
        size_t head = alignHead(d);
        std::memset(d, byte, head);
        d += head;
        n -= head;
#if defined(__SSE2__)
        __m128i wide = _mm_set1_epi8(char(byte));
        for (; n >= 64; d += 64, n -= 64) {
            _mm_stream_si128(reinterpret_cast<__m128i *>(d), wide);
            _mm_stream_si128(reinterpret_cast<__m128i *>(d + 16), wide);
            _mm_stream_si128(reinterpret_cast<__m128i *>(d + 32), wide);
            _mm_stream_si128(reinterpret_cast<__m128i *>(d + 48), wide);
        }
#endif
    }
    // Whole 16-byte blocks go as words and the rest as bytes. With SSE2, 100 bytes starting 3 past
    // a boundary split into a head of 13, one streamed block of 64, 16 as words and 7 as bytes.
    fillWords(d, pattern, n / 16 * 4);
    d += n / 16 * 16;
    std::memset(d, byte, n % 16);
}

void fast_memcpy(void *dst, const void *src, size_t n) {
    unsigned char *d = static_cast<unsigned char *>(dst);
    const unsigned char *s = static_cast<const unsigned char *>(src);
    if (n >= 64) {
        size_t head = alignHead(d);
        std::memcpy(d, s, head);
        d += head;
        s += head;
        n -= head;
#if defined(__SSE2__)
        // Only the destination was aligned; the source may sit at any offset, which stays the same
        // modulo 16 through the loop, so one test serves every block.
        bool aligned = (uintptr_t(s) & 15) == 0;
        for (; n >= 64; d += 64, s += 64, n -= 64) {
            const __m128i *in = reinterpret_cast<const __m128i *>(s);
            __m128i a = aligned ? _mm_load_si128(in) : _mm_loadu_si128(in);
            __m128i b = aligned ? _mm_load_si128(in + 1) : _mm_loadu_si128(in + 1);
            __m128i c = aligned ? _mm_load_si128(in + 2) : _mm_loadu_si128(in + 2);
            __m128i e = aligned ? _mm_load_si128(in + 3) : _mm_loadu_si128(in + 3);
            _mm_prefetch(reinterpret_cast<const char *>(s) + 512, _MM_HINT_NTA);
            __m128i *out = reinterpret_cast<__m128i *>(d);
            _mm_stream_si128(out, a);
            _mm_stream_si128(out + 1, b);
            _mm_stream_si128(out + 2, c);
            _mm_stream_si128(out + 3, e);
        }
#endif
    }
    size_t words = n / 4;
    copyWords(d, s, words);
    for (size_t i = words * 4; i < n; i++)
        d[i] = s[i];
}

static int compareBytes(const unsigned char *a, const unsigned char *b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

int fast_memcmp(const void *a, const void *b, size_t n) {
    const unsigned char *pa = static_cast<const unsigned char *>(a);
    const unsigned char *pb = static_cast<const unsigned char *>(b);
    for (size_t i = 0; i + 4 <= n; i += 4) {
        uint32_t wa, wb;
        std::memcpy(&wa, pa + i, 4);
        std::memcpy(&wb, pb + i, 4);
        // Unequal words show only that some byte differs. On a little-endian machine their numeric
        // order is not byte order, so the first differing byte must decide the sign.
        if (wa != wb)
            return compareBytes(pa + i, pb + i, 4);
    }
    size_t tail = n & ~size_t(3);
    return compareBytes(pa + tail, pb + tail, n - tail);
}

// An empty array, with num zero or negative, yields 1.
int isFinite(const float *values, int num) {
    for (int i = 0; i < num; i++) {
        if (!std::isfinite(values[i]))
            return 0;
    }
    return 1;
}
