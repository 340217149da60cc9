/*
 * MathLib: the scalar floor of the math library.
 *
 * Holds the numeric constants every math type uses, fast polynomial approximations of
 * elementary functions, the combined sine and cosine, cubic Bezier curves and three memory
 * kernels for large buffers.
 *
 * Rules of use:
 * - Angles passed to the math types are degrees; MATH_DEG2RAD converts in float arithmetic,
 *   MATH_DEG2RAD_D in double (it is the float pi over 180, not the nearest double to pi/180).
 * - MATH_INFINITY is a finite sentinel (1e9), never the IEEE infinity.
 * - The fast_* approximations neither reduce nor check their argument: stay inside the ranges
 *   given beside each one. fast_acos is not reflected for negative arguments.
 * - fast_memset/fast_memcpy stream blocks of 64 bytes and more past the cache without a store
 *   fence: a buffer filled this way and handed to another thread needs a fence first. The
 *   buffers given to fast_memcpy must not overlap.
 */
#pragma once

#include <cstddef>

// The vector and matrix operations too small to be calls. GCC stops inlining even these once a
// unity batch of sources has used up its inlining budget, and then calls each through the
// procedure table; marked so, they stay in their callers. The arithmetic is the same either way.
#define MATH_INLINE [[gnu::always_inline]] inline

struct vec4;
struct dvec4;

constexpr float MATH_DEG2RAD = 0.017453292f;
constexpr double MATH_DEG2RAD_D = double(3.14159265358979f) / 180.0;
constexpr float MATH_RAD2DEG = 57.2957763671875f;
constexpr float MATH_EPSILON = 1e-6f;
constexpr float MATH_INFINITY = 1e9f;
// Squared lengths below this are scaled by MATH_INFINITY instead of 1/length.
constexpr float MATH_NORMALIZE_GUARD = 1e-18f;

// 2^x; exact powers are formed in the exponent bits, valid for -126 <= n <= 127.
float fast_exp2(float x);
// log2(x) for positive normal x; the sign bit is ignored.
float fast_log2(float x);
// Accurate for |x| <= pi/2.
float fast_sin(float x);
float fast_cos(float x);
// Accurate for 0 <= x <= 1.
float fast_acos(float x);
float fast_asin(float x);

// 1/x from the processor's estimate refined by two Newton-Raphson steps.
float fast_rcp(float x);

void sincos(float angle, float &s, float &c);
void sincos(double angle, double &s, double &c);

// Cubic Bezier of the four control values p.x..p.w at t.
float bezier(const vec4 &p, float t);
double bezier(const dvec4 &p, double t);
// The curve ys at the parameter where the curve xs passes x (an animation curve).
float bezier(const vec4 &xs, const vec4 &ys, float x);
double bezier(const vec4 &xs, const dvec4 &ys, float x);

void fast_memset(void *dst, int value, size_t n);
void fast_memcpy(void *dst, const void *src, size_t n);
// -1, 0 or 1, comparing bytes as unsigned.
int fast_memcmp(const void *a, const void *b, size_t n);

// 1 when none of the values is a NaN or an infinity: what readers of outside data check.
int isFinite(const float *values, int num);
