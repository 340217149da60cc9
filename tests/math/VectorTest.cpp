/*
 * Pins down the edge cases of the vector types: layout, short lengths, reversed clamp bounds, the
 * pad lane, integer rounding and aliased arguments. Several operations come in SIMD and scalar
 * forms that differ on such inputs, and the tests fix each form's result so that callers can rely
 * on it. The last test compares ordinary products with GLM on seeded random values.
 */
#include "math/MathConstants.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cstddef>
#include <random>

static_assert(offsetof(vec3, pad) == 12 && offsetof(dvec3, pad) == 24);
static_assert(offsetof(vec4, w) == 12 && offsetof(bvec4, w) == 3);

TEST(Vector, NormalizeGuardsShortVectors) {
    EXPECT_EQ(normalize(vec3_zero), vec3_zero);
    vec3 tiny = normalize(vec3(1e-10f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(tiny.x, 0.1f);
    dvec3 dtiny = normalize(dvec3(1e-10, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(dtiny.x, 0.1);
    EXPECT_FLOAT_EQ(length(normalize(vec4(1.0f, 2.0f, 3.0f, 4.0f))), 1.0f);
    EXPECT_FLOAT_EQ(normalize(vec2(3.0f, 4.0f)).y, 0.8f);
}

TEST(Vector, ClampWithLowAboveHighDependsOnTheForm) {
    // SIMD forms compute min(max(v, lo), hi): hi wins. Branch forms give lo below lo.
    EXPECT_EQ(clamp(vec3(0.0f), vec3(2.0f), vec3(1.0f)), vec3(1.0f));
    EXPECT_EQ(clamp(vec4(0.0f), vec4(2.0f), vec4(1.0f)), vec4(1.0f));
    EXPECT_EQ(clamp(dvec2(0.0), dvec2(2.0), dvec2(1.0)), dvec2(1.0));
    EXPECT_EQ(clamp(dvec3(0.0), dvec3(2.0), dvec3(1.0)), dvec3(1.0));
    EXPECT_EQ(clamp(vec2(0.0f), vec2(2.0f), vec2(1.0f)), vec2(2.0f));
    EXPECT_EQ(clamp(ivec3(0), ivec3(2), ivec3(1)), ivec3(2));
    // The branch form tests the low bound first. Above, 0 is under lo = 2 and gives 2, while here
    // 3 passes that test and is then cut to hi = 1.
    EXPECT_EQ(clamp(ivec3(3), ivec3(2), ivec3(1)), ivec3(1));
    EXPECT_EQ(clamp(bvec4(200), bvec4(100), bvec4(150)), bvec4(150));
    EXPECT_EQ(saturate(vec3(-1.0f, 0.5f, 2.0f)), vec3(0.0f, 0.5f, 1.0f));
    EXPECT_EQ(saturate(vec2(-1.0f, 2.0f)), vec2(0.0f, 1.0f));
    EXPECT_EQ(saturate(dvec4(-1.0, 0.25, 2.0, 1.0)), dvec4(0.0, 0.25, 1.0, 1.0));
}

// The float forms run over all four lanes, so pad takes the min or max of 3 and 7. The double
// forms carry over the pad of the first argument, 9, in both cases.
TEST(Vector, MinAndMaxTreatThePadLaneByForm) {
    vec3 a(1.0f, 5.0f, -2.0f), b(2.0f, 4.0f, -3.0f), ret;
    a.pad = 7.0f;
    b.pad = 3.0f;
    min(ret, a, b);
    EXPECT_EQ(ret, vec3(1.0f, 4.0f, -3.0f));
    EXPECT_EQ(ret.pad, 3.0f);
    max(ret, a, b);
    EXPECT_EQ(ret.pad, 7.0f);
    dvec3 da(1.0, 2.0, 3.0), db(0.0, 3.0, 2.0), dret;
    da.pad = 9.0;
    db.pad = -9.0;
    EXPECT_EQ(min(dret, da, db), dvec3(0.0, 2.0, 2.0));
    EXPECT_EQ(dret.pad, 9.0);
    EXPECT_EQ(max(dret, da, db).pad, 9.0);
    bvec4 bmin = min(bvec4(200, 10, 0, 255), bvec4(100, 20, 0, 254));
    EXPECT_EQ(bmin, bvec4(100, 10, 0, 254));
}

// For integers the weight 65536 stands for 1, and the fraction of the result is dropped: 7 at one
// half gives 3, and 10 towards 0 at one quarter gives 7 from 7.5.
TEST(Vector, LerpIsFixedPointForIntegers) {
    EXPECT_EQ(lerp(ivec3(0), ivec3(100, -100, 7), 32768), ivec3(50, -50, 3));
    EXPECT_EQ(lerp(ivec3(0), ivec3(100, -100, 7), 65536), ivec3(100, -100, 7));
    EXPECT_EQ(lerp(ivec2(10, 10), ivec2(0, 11), 16384), ivec2(7, 10));
    vec3 a(0.0f), b(2.0f, 4.0f, 6.0f), ret;
    a.pad = b.pad = ret.pad = 5.0f;
    lerp(ret, a, b, 0.25f);
    EXPECT_EQ(ret, vec3(0.5f, 1.0f, 1.5f));
    // All three pads were 5, which blending would have kept, so the zero shows that lerp clears
    // the lane.
    EXPECT_EQ(ret.pad, 0.0f);
    EXPECT_EQ(lerp(dvec4(0.0), dvec4(4.0), 0.5), dvec4(2.0));
}

TEST(Vector, WorkersMayAliasTheirArguments) {
    vec3 v(3.0f, 4.0f, 0.0f);
    normalize(v, v);
    EXPECT_EQ(v, vec3(0.6f, 0.8f, 0.0f));
    // cross must read its inputs before it writes. If x were stored as 0.8 first, y would be
    // computed as -0.8 instead of -0.6.
    cross(v, v, vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(v, vec3(0.8f, -0.6f, 0.0f));
    min(v, v, vec3(0.0f));
    EXPECT_EQ(v, vec3(0.0f, -0.6f, 0.0f));
}

// With 1e9 in place of a true infinity, subtracting two such values gives 0 rather than NaN.
TEST(Vector, InfinityIsAFiniteSentinel) {
    EXPECT_LT(vec3_infinity.x, 2e9f);
    EXPECT_EQ(vec4_infinity.w, 1e9f);
    EXPECT_EQ(vec3_one.pad, 0.0f);
    EXPECT_EQ(dvec3_infinity.pad, 0.0);
}

TEST(Vector, CrossDotAndPlanesMatchGlm) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (int i = 0; i < 100; i++) {
        vec3 a(value(random), value(random), value(random));
        vec3 b(value(random), value(random), value(random));
        glm::vec3 ga(a.x, a.y, a.z), gb(b.x, b.y, b.z);
        glm::vec3 gc = glm::cross(ga, gb);
        vec3 c = cross(a, b);
        // Components here can reach 200, where floats are 1.5e-5 apart, so a small absolute
        // difference is accepted when compare finds the two unequal.
        EXPECT_TRUE(compare(c, vec3(gc.x, gc.y, gc.z)) ||
                    length(c - vec3(gc.x, gc.y, gc.z)) < 1e-4f);
        EXPECT_NEAR(dot(a, b), glm::dot(ga, gb), 1e-3f);
        vec4 plane(b, 2.5f);
        EXPECT_FLOAT_EQ(dot(a, plane), dot(plane, a));
        // The vec3 counts as a point with w = 1, so the plane's 2.5 is added once, whichever
        // operand comes first.
        EXPECT_NEAR(dot(a, plane), glm::dot(ga, gb) + 2.5f, 1e-3f);
        dvec3 da(a), db(b);
        EXPECT_NEAR(length(cross(da, db)), glm::length(gc), 1e-3);
    }
}
