/*
 * Checks scalar constants, fast approximations, Bézier evaluation and raw memory routines against
 * exact literals, libm or the C library. Approximations get an error bound over a stated input
 * range, while results that must match exactly, such as sincos and the copied bytes, are compared
 * with equality. The tests share no state and can run in any order; where random bytes are needed,
 * the generator is seeded with a constant, so a failure repeats.
 */
#include "math/FastTrig.h"
#include "math/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

TEST(MathLib, ConstantsHaveTheirExactValues) {
    EXPECT_EQ(MATH_DEG2RAD, float(M_PI / 180.0));
    EXPECT_EQ(MATH_DEG2RAD_D, 0.017453293005625408);
    EXPECT_EQ(MATH_RAD2DEG, 57.2957763671875f);
    // The float constant sits one representable step (about 3.8e-6) below the correctly rounded
    // 180 / pi, and the next float up is the rounded value. Replacing it with a computed constant
    // would fail the line above.
    EXPECT_EQ(std::nextafter(MATH_RAD2DEG, 100.0f), float(180.0 / M_PI));
    // This is 1e-6f widened to double, not the double nearest to 1e-6.
    EXPECT_EQ(dvec3_epsilon.x, 9.999999974752427e-07);
}

// When relative is set, the tolerance is multiplied by the magnitude of the exact result;
// otherwise it is an absolute bound. The range ends are both sampled.
struct Approximation {
    const char *name;
    float (*fast)(float);
    double (*exact)(double);
    float lo, hi, tolerance;
    bool relative;
};

TEST(MathLib, FastApproximationsStayCloseInsideTheirRanges) {
    // The lambdas select the double overload of each std function and, having no captures, convert
    // to the plain function pointers.
    const Approximation cases[] = {
        {"exp2", fast_exp2, [](double x) { return std::exp2(x); }, -20.0f, 20.0f, 2e-4f, true},
        {"log2", fast_log2, [](double x) { return std::log2(x); }, 1e-3f, 1e4f, 2e-5f, false},
        {"sin", fast_sin, [](double x) { return std::sin(x); }, -1.5707963f, 1.5707963f, 1e-6f,
         false},
        {"cos", fast_cos, [](double x) { return std::cos(x); }, -1.5707963f, 1.5707963f, 1e-6f,
         false},
        {"acos", fast_acos, [](double x) { return std::acos(x); }, 0.0f, 1.0f, 1e-6f, false},
        {"asin", fast_asin, [](double x) { return std::asin(x); }, 0.0f, 1.0f, 1e-6f, false},
    };
    for (const Approximation &c : cases) {
        for (int i = 0; i <= 1000; i++) {
            float x = c.lo + (c.hi - c.lo) * float(i) / 1000.0f;
            // The reference takes the already rounded float x, so rounding of the sample point
            // does not count as error. For exp2 at 20 the allowance is 2e-4 * 1048576, about 210.
            double exact = c.exact(x), error = std::fabs(c.fast(x) - exact);
            EXPECT_LE(error, c.tolerance * (c.relative ? std::fabs(exact) : 1.0) + 1e-6)
                << c.name << "(" << x << ")";
        }
    }
}

// The tolerance scales with the result, about 2.3e-4 at 1.2. The negative argument covers a
// fraction below zero, which a split toward zero leaves as -0.6 instead of turning it into 0.4.
TEST(MathLib, FastExp2TruncatesTowardZero) {
    EXPECT_NEAR(fast_exp2(1.2f), std::exp2(1.2), 1e-4 * std::exp2(1.2));
    EXPECT_NEAR(fast_exp2(-0.6f), std::exp2(-0.6), 1e-4 * std::exp2(-0.6));
    EXPECT_FLOAT_EQ(fast_exp2(3.0f), 8.0f);
}

// The identity acos(-x) = pi - acos(x) must miss by more than 1e-3 here, which is why the range
// table starts acos at 0.
TEST(MathLib, FastAcosIsNotReflected) {
    EXPECT_GT(std::fabs(fast_acos(-0.5f) - (float(M_PI) - fast_acos(0.5f))), 1e-3f);
}

// Equality is exact in both precisions, including for angles beyond half a turn such as 100.
TEST(MathLib, SinCosMatchLibm) {
    for (float a : {0.0f, 0.5f, -2.0f, 100.0f}) {
        float s, c;
        sincos(a, s, c);
        EXPECT_EQ(s, std::sin(a));
        EXPECT_EQ(c, std::cos(a));
        double ds, dc;
        sincos(double(a), ds, dc);
        EXPECT_EQ(ds, std::sin(double(a)));
        EXPECT_EQ(dc, std::cos(double(a)));
    }
}

TEST(MathLib, BezierEvaluatesTheBernsteinForm) {
    vec4 p(1.0f, 2.0f, -3.0f, 4.0f);
    EXPECT_FLOAT_EQ(bezier(p, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(bezier(p, 1.0f), 4.0f);
    // The weights at 0.25 are 0.421875, 0.421875, 0.140625 and 0.015625, giving 0.90625 for these
    // control values.
    EXPECT_FLOAT_EQ(bezier(p, 0.25f),
                    0.421875f + 3 * 0.25f * 0.5625f * 2 - 3 * 0.0625f * 0.75f * 3 + 0.015625f * 4);
    EXPECT_DOUBLE_EQ(bezier(dvec4(p), 0.5), (1 + 6 - 9 + 4) / 8.0);
}

TEST(MathLib, BezierInvertsTheTimeCurve) {
    vec4 xs(0.0f, 1.0f, 2.0f, 3.0f), ys(10.0f, 20.0f, 30.0f, 40.0f);
    // A linear time curve: x = 3t, and ys is linear as well: y = 10 + 30t.
    EXPECT_NEAR(bezier(xs, ys, 1.5f), 25.0f, 1e-4f);
    EXPECT_NEAR(bezier(xs, dvec4(ys), 0.3f), 13.0, 1e-4);
    // A time just past the end still yields the last value exactly, whereas the times further
    // outside on either side, -1 and 4, both yield the first value, 10.
    EXPECT_EQ(bezier(xs, ys, 3.0f + 5e-7f), 40.0f);
    EXPECT_EQ(bezier(xs, ys, 0.0f), 10.0f);
    EXPECT_EQ(bezier(xs, ys, -1.0f), 10.0f);
    EXPECT_EQ(bezier(xs, ys, 4.0f), 10.0f);
    // The time curve may also decrease: x = 3 - 3t reaches 1.5 at t = 0.5, hence 25 again.
    vec4 falling(3.0f, 2.0f, 1.0f, 0.0f);
    EXPECT_NEAR(bezier(falling, ys, 1.5f), 25.0f, 1e-4f);
}

// Reduces memcmp's result to -1, 0 or 1, since the standard fixes only its sign.
static int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(MathLib, FastMemcmpReturnsOnlyTheSign) {
    const unsigned char a[] = {1, 2, 3, 4, 0x80, 6, 7};
    // Bytes must compare as unsigned: 0x80 against 0x7f is positive. In the third case the 4
    // against 9 decides, although the later bytes of a are larger.
    const unsigned char cases[][7] = {{1, 2, 3, 4, 0x80, 6, 7}, {1, 2, 3, 4, 0x7f, 6, 7},
                                      {1, 2, 3, 9, 0x00, 0, 0}, {1, 2, 3, 4, 0x80, 6, 8},
                                      {0, 2, 3, 4, 0x80, 6, 7}, {1, 2, 3, 4, 0xff, 6, 7}};
    for (const auto &b : cases) {
        // Each prefix length is tried, from 0, which must compare equal, to the full 7 bytes.
        for (size_t n = 0; n <= sizeof(a); n++)
            EXPECT_EQ(fast_memcmp(a, b, n), sign(std::memcmp(a, b, n))) << n;
    }
}

TEST(MathLib, FastMemsetAndMemcpyMatchTheStandardOnesAtAnyAlignment) {
    std::mt19937 random(7);
    std::vector<unsigned char> source(1200), input(1100), expected(1200), actual(1200);
    for (auto &byte : source)
        byte = (unsigned char)random();
    for (auto &byte : input)
        byte = (unsigned char)random();
    // The lengths straddle 16 and 64. The furthest write ends at 15 + 1000 and the furthest read
    // at 5 + 1000, inside both buffers.
    for (size_t n : {0, 1, 15, 16, 63, 64, 65, 200, 1000}) {
        for (size_t offset = 0; offset < 17; offset += 3) {
            for (size_t sourceOffset : {0, 5}) {
                expected = source;
                actual = source;
                // As with memset, the value is converted to unsigned char, so 0x1a5 must store
                // 0xa5.
                std::memset(&expected[offset], 0x1a5, n);
                fast_memset(&actual[offset], 0x1a5, n);
                // Comparing the whole vectors also catches bytes written before or after the
                // requested range.
                EXPECT_EQ(expected, actual) << n << " " << offset;
                std::memcpy(&expected[offset], &input[sourceOffset], n);
                fast_memcpy(&actual[offset], &input[sourceOffset], n);
                EXPECT_EQ(expected, actual) << n << " " << offset << " " << sourceOffset;
            }
        }
    }
}

// The quad rotation's sine and cosine: within the polynomials' own error (1.19e-3 for the
// cosine, 1.7e-4 for the sine on [-pi/2, pi/2]) of glibc, after the range reduction.
TEST(MathLib, FastSinCosStaysWithinThePolynomialError) {
    float worst_s = 0.0f, worst_c = 0.0f;
    for (int i = -1000000; i <= 1000000; i++) {
        // Each angle is computed from the index, so rounding does not accumulate over the sweep
        // from -100 to 100 radians.
        const float a = float(i) * 1e-4f;
        float s, c;
        fast_sincos(a, s, c);
        worst_s = std::max(worst_s, std::fabs(s - sinf(a)));
        worst_c = std::max(worst_c, std::fabs(c - cosf(a)));
    }
    EXPECT_LT(worst_c, 1.2e-3f);
    EXPECT_LT(worst_s, 2e-4f);
    float s, c;
    fast_sincos(0.0f, s, c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
    // Out of range and undefined angles give some value, never a fault.
    for (float a : {1e30f, -1e30f, NAN, INFINITY})
        fast_sincos(a, s, c);
}
