// The SSE and SSE2 processors against the generic one on random arrays (fixed seed), the
// generic one against glm and direct formulas, and the selection of the current processor.
#include "math/Simd.h"

#include "MathTestUtil.h"
#include "corelib/Log.h"
#include "corelib/SystemInfo.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Covers the empty array and each remainder modulo four, so a four-wide loop runs alone, with a
// tail, or not at all: 3 is tail only, 8 is two full steps, and 259 is 64 steps plus a tail of 3.
constexpr int LENGTHS[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 64, 259};
// A whole number that float holds exactly, so untouched elements can be compared with EXPECT_EQ
// rather than with a tolerance.
constexpr float SENTINEL = 12345.0f;

// The three processors have static storage because the suite instantiation below keeps the
// addresses of SSE and SSE2 as parameters for the whole run.
const SimdGeneric GENERIC;
const SimdSSE SSE;
const SimdSSE2 SSE2;

// Floats in 16-byte aligned storage, SENTINEL past the requested ones; offset shifts the first
// float off the alignment.
struct Floats {
    // The next member points into this buffer, so storage must be declared, and therefore
    // initialised, first. A copied Floats would still point into the source's buffer, which is why
    // the tests construct each one in place.
    std::vector<vec4> storage;
    float *data;
    int n;

    // n / 4 + 3 vectors hold at least n + 9 floats, enough for the largest offset in use (3) plus
    // the n + 4 floats the tests inspect. For n = 5 that is 4 vectors or 16 floats, and offset 3
    // with 9 inspected floats ends at 12.
    explicit Floats(int n, int offset = 0)
        : storage(n / 4 + 3, vec4(SENTINEL)), data(&storage[0].x + offset), n(n) {}
    // Delegates first, so everything is SENTINEL, then overwrites only the n requested floats; the
    // guard floats behind them survive.
    Floats(MathRandom &rng, int n, int offset = 0) : Floats(n, offset) {
        for (int i = 0; i < n; i++)
            data[i] = rng();
    }
};

// The tolerance is absolute while b, the reference value, is at most 1 in magnitude, and relative
// above that: with the default, b = 100 allows a difference of 1e-3. Two NaNs count as equal,
// since the subtraction alone would reject them.
bool closeEnough(double a, double b, double tolerance = 1e-5) {
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b)) ||
           (std::isnan(a) && std::isnan(b));
}

// Raw records of 4 floats or 4 doubles, randomly filled; the fourth lane is in [0.5, 1.5] so
// that projections divide by a w away from zero.
struct Records {
    // Kept as 32-byte dvec4 elements whatever the record type, so tests that walk the whole buffer
    // count 4 doubles or 8 floats per element. No pointer into it is stored, so copying a Records
    // gives an independent buffer.
    std::vector<dvec4> storage;
    int stride;

    // spacing is the distance between records in units of record_size; 2 leaves a gap of one
    // record after each. The extra element makes up for the rounded-down division and keeps the
    // buffer non-empty for n = 0: five 16-byte records need 80 bytes, and 80 / 32 + 1 = 3 elements
    // give 96.
    Records(MathRandom &rng, int n, int record_size, bool is_double, int spacing)
        : storage(size_t(n) * spacing * record_size / 32 + 1), stride(record_size * spacing) {
        for (int i = 0; i < n; i++) {
            char *record = reinterpret_cast<char *>(storage.data()) + size_t(i) * stride;
            for (int c = 0; c < 4; c++) {
                // Drawn as a double for both precisions and narrowed only when stored, so a float
                // record and a double record consume the random sequence in the same way.
                double value = c == 3 ? rng(0.5f, 1.5f) : rng(-10.0f, 10.0f);
                if (is_double)
                    reinterpret_cast<double *>(record)[c] = value;
                else
                    reinterpret_cast<float *>(record)[c] = float(value);
            }
        }
    }
    void *data() { return storage.data(); }
};

// The index counts floats or doubles, not bytes. Widening to double lets the same comparison code
// serve both precisions.
double lane(const void *base, size_t index, bool is_double) {
    if (is_double)
        return static_cast<const double *>(base)[index];
    return static_cast<const float *>(base)[index];
}

// An affine transform whose last row leans a little, so point transforms and projections see a
// fourth row other than (0, 0, 0, 1).
struct Transforms {
    mat4 m;
    dmat4 d;

    // Only the float matrix gets the leaning fourth row. It is written after affine() has filled
    // the matrix, as the assignment would otherwise overwrite it.
    explicit Transforms(MathRandom &rng) : m(rng.affine()) {
        m.m30 = rng(-0.05f, 0.05f);
        m.m31 = rng(-0.05f, 0.05f);
        m.m32 = rng(-0.05f, 0.05f);
        // Twelve values fill the upper three rows; these are arbitrary numbers, not a rotation
        // with a translation, so no kernel can pass by relying on orthogonal axes.
        double elements[12];
        for (double &e : elements)
            e = rng(-2.0f, 2.0f);
        d = dmat4(elements);
    }
};

// Runs each test once per processor passed as the parameter. GoogleTest builds a new fixture for
// each test, so rng starts afresh and a test's data does not depend on which tests ran before it.
class SimdKernels : public testing::TestWithParam<const SimdGeneric *> {
protected:
    const SimdGeneric &simd = *GetParam();
    MathRandom rng;
};

// ---- 1-D kernels ----

struct LinearCase {
    const char *name;
    // False restricts the case to offset 0, where all pointers are 16-byte aligned; true also runs
    // it with the pointers shifted by 1 and 3 floats.
    bool any_alignment;
    void (*run)(const SimdGeneric &p, float *ret, const float *a, const float *b, int n);
    // Set for a kernel that folds the arrays into a single value. Such a kernel writes one float
    // even for n = 0, so its empty result is compared too and its guard range starts at index 1.
    bool reduces = false;
    int written(int n) const { return reduces ? 1 : n; }
};

// Lambdas without captures convert to plain function pointers, which gives kernels of different
// signatures one common shape. The scalar factors used here are exact in binary, so they add no
// rounding of their own.
const LinearCase LINEAR_CASES[] = {
    {"dot", true,
     [](const SimdGeneric &p, float *ret, const float *a, const float *b, int n) {
         p.dot(*ret, a, b, n);
     },
     true},
    {"mul", false,
     [](const SimdGeneric &p, float *ret, const float *a, const float *b, int n) {
         p.mul(ret, a, b, n);
     }},
    {"mulScalar", false,
     [](const SimdGeneric &p, float *ret, const float *a, const float *, int n) {
         p.mul(ret, a, -1.75f, n);
     }},
    {"mad", true,
     [](const SimdGeneric &p, float *ret, const float *a, const float *b, int n) {
         p.mad(ret, a, 0.625f, b, n);
     }},
    {"add", false,
     [](const SimdGeneric &p, float *ret, const float *a, const float *b, int n) {
         p.add(ret, a, b, n);
     }},
    {"sub", false,
     [](const SimdGeneric &p, float *ret, const float *a, const float *b, int n) {
         p.sub(ret, a, b, n);
     }},
};

// Runs each kernel through the generic processor and the tested one on the same inputs, then
// checks two ranges of the result: the written part against the generic values, and the four
// floats behind it against SENTINEL.
TEST_P(SimdKernels, LinearKernelsMatchGenericAndStopAtN) {
    for (const LinearCase &c : LINEAR_CASES) {
        for (int offset : {0, 1, 3}) {
            // Kernels not marked for any alignment are never handed a shifted pointer.
            if (offset != 0 && !c.any_alignment)
                continue;
            for (int n : LENGTHS) {
                SCOPED_TRACE(testing::Message() << c.name << " n=" << n << " offset=" << offset);
                // All four arrays share the offset, so a shifted run has every pointer off the
                // boundary by the same amount. The two outputs start as SENTINEL throughout.
                Floats a(rng, n, offset), b(rng, n, offset), expected(n, offset), ret(n, offset);
                c.run(GENERIC, expected.data, a.data, b.data, n);
                c.run(simd, ret.data, a.data, b.data, n);
                // A dot product of n terms in another order: the tolerance grows with n.
                double tolerance = 1e-6 * (n + 1);
                for (int i = 0; i < c.written(n); i++)
                    EXPECT_TRUE(closeEnough(ret.data[i], expected.data[i], tolerance)) << i;
                // Four floats is one full SSE register, so a tail handled by a whole-register
                // store would show here. For a dot product of 7 terms this checks indices 1 to 10.
                for (int i = c.written(n); i < n + 4; i++)
                    EXPECT_EQ(ret.data[i], SENTINEL) << i;
            }
        }
    }
}

// The four-wide part is summed first and elements 4, 5 and 6 after it, one by one: 1e8 absorbs
// the ones added to it, and -1e8 then cancels it before the last two ones arrive.
TEST_P(SimdKernels, DotAddsTheRemainderAfterTheWidePart) {
    // Neighbouring floats near 1e8 are 8 apart, so 1e8 + 1 + 1 + 1 stays 1e8. Adding -1e8 gives 0,
    // and the last two ones give 2. Summing the tail separately would lose those ones as well and
    // give 0, so the exact result pins the order of additions. The eighth element only pads the
    // array to two registers.
    alignas(16) float a[8] = {1e8f, 1.0f, 1.0f, 1.0f, -1e8f, 1.0f, 1.0f, 0.0f};
    alignas(16) float b[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    for (const SimdGeneric *p : {&GENERIC, &simd}) {
        float ret = -1.0f;
        p->dot(ret, a, b, 7);
        EXPECT_EQ(ret, 2.0f) << p->getName();
    }
}

// ---- Bounds ----

struct BoundsCase {
    // The extremes test against direct formulas looks for "Mat4" in this name to decide whether
    // the records are transformed first, so a new entry's name must follow that pattern.
    const char *name;
    int record_size;
    bool is_double;
    // How many lanes of the result are compared; a three-component form makes no promise here
    // about the fourth.
    int components;
    // min and max are untyped so that one signature covers four result types. The lambdas cast
    // them back, and callers pass dvec4 slots, which are large enough for each of those types.
    void (*run)(const SimdGeneric &p, void *min, void *max, const Transforms &t, const void *v,
                int stride, int n);
};

// Only the two Mat4 entries read the transforms, and both take the float matrix; the others leave
// that parameter unnamed.
const BoundsCase BOUNDS_CASES[] = {
    {"minMaxDVec3", 32, true, 3,
     [](const SimdGeneric &p, void *min, void *max, const Transforms &, const void *v, int stride,
        int n) { p.minMaxDVec3(*(dvec3 *)min, *(dvec3 *)max, v, stride, n); }},
    {"minMaxVec3", 16, false, 3,
     [](const SimdGeneric &p, void *min, void *max, const Transforms &, const void *v, int stride,
        int n) { p.minMaxVec3(*(vec3 *)min, *(vec3 *)max, v, stride, n); }},
    {"minMaxDVec4", 32, true, 4,
     [](const SimdGeneric &p, void *min, void *max, const Transforms &, const void *v, int stride,
        int n) { p.minMaxDVec4(*(dvec4 *)min, *(dvec4 *)max, v, stride, n); }},
    {"minMaxVec4", 16, false, 4,
     [](const SimdGeneric &p, void *min, void *max, const Transforms &, const void *v, int stride,
        int n) { p.minMaxVec4(*(vec4 *)min, *(vec4 *)max, v, stride, n); }},
    {"minMaxMat4Vec3", 16, false, 3,
     [](const SimdGeneric &p, void *min, void *max, const Transforms &t, const void *v, int stride,
        int n) { p.minMaxMat4Vec3(*(vec3 *)min, *(vec3 *)max, t.m, v, stride, n); }},
    {"minMaxMat4Vec4", 16, false, 4,
     [](const SimdGeneric &p, void *min, void *max, const Transforms &t, const void *v, int stride,
        int n) { p.minMaxMat4Vec4(*(vec4 *)min, *(vec4 *)max, t.m, v, stride, n); }},
};

TEST_P(SimdKernels, BoundsMatchGeneric) {
    Transforms t(rng);
    for (const BoundsCase &c : BOUNDS_CASES) {
        for (int spacing : {1, 2}) {
            for (int n : LENGTHS) {
                SCOPED_TRACE(testing::Message() << c.name << " n=" << n << " spacing=" << spacing);
                Records v(rng, n, c.record_size, c.is_double, spacing);
                // The first index is the processor (0 generic, 1 tested), the second the side (0
                // minimum, 1 maximum).
                dvec4 bounds[2][2];
                c.run(GENERIC, &bounds[0][0], &bounds[0][1], t, v.data(), v.stride, n);
                c.run(simd, &bounds[1][0], &bounds[1][1], t, v.data(), v.stride, n);
                for (int side = 0; side < 2; side++) {
                    for (int i = 0; i < c.components; i++) {
                        double expected = lane(&bounds[0][side], i, c.is_double);
                        double got = lane(&bounds[1][side], i, c.is_double);
                        EXPECT_TRUE(closeEnough(got, expected)) << side << ' ' << i;
                        // With no records the starting bounds must come back, inverted so that any
                        // later value would replace them. 1e9 is exact in float as well as double,
                        // so equality holds for both precisions. Checking the generic value is
                        // enough for the starting constants, as the tested one was just compared
                        // with it.
                        if (n == 0) {
                            EXPECT_EQ(expected, side == 0 ? 1e9 : -1e9);
                        }
                    }
                }
            }
        }
    }
}

// ---- Dot products, normalisation ----

TEST_P(SimdKernels, DotArraysMatchGenericAtEveryStride) {
    vec4 k(rng(), rng(), rng(), rng());
    // Whatever the pad lane of the three-component factor holds, it is not part of the value.
    vec3 k3(k);
    // A kernel that multiplied all four lanes would add 5 * w, and w lies in [0.5, 1.5], so the
    // result would be off by 2.5 to 7.5, far beyond the tolerance.
    k3.pad = 5.0f;
    for (int components : {3, 4}) {
        for (int src_spacing : {1, 2}) {
            // The result stride is in bytes: 4 packs the floats, 12 writes every third one.
            for (int ret_stride : {4, 12}) {
                for (int n : LENGTHS) {
                    SCOPED_TRACE(testing::Message() << components << " n=" << n << " src x"
                                                    << src_spacing << " ret " << ret_stride);
                    Records v(rng, n, 16, false, src_spacing);
                    std::vector<float> ret[2];
                    for (int p = 0; p < 2; p++) {
                        const SimdGeneric &processor = p == 0 ? GENERIC : simd;
                        // For n = 5 and a stride of 12 this is 16 floats, with results at 0, 3, 6,
                        // 9 and 12. The extra float keeps the vector non-empty for n = 0 and
                        // guards the end.
                        ret[p].assign(size_t(n) * ret_stride / 4 + 1, SENTINEL);
                        if (components == 3)
                            processor.dotVec3(ret[p].data(), ret_stride, k3, v.data(), v.stride, n);
                        else
                            processor.dotVec4(ret[p].data(), ret_stride, k, v.data(), v.stride, n);
                    }
                    // Walks the gaps as well as the results. Both buffers started as SENTINEL, so
                    // a store into a gap by just one processor shows up as a difference.
                    for (size_t i = 0; i < ret[0].size(); i++)
                        EXPECT_TRUE(closeEnough(ret[1][i], ret[0][i])) << i;
                }
            }
        }
    }
}

// The three-component form scales x, y and z only: the fourth float of a record may belong to
// another attribute of the vertex.
TEST_P(SimdKernels, NormalizeMatchesGenericAndKeepsWhatIsNotPartOfTheValue) {
    for (int components : {3, 4}) {
        for (int spacing : {1, 2}) {
            for (int n : LENGTHS) {
                SCOPED_TRACE(testing::Message() << components << " n=" << n << " x" << spacing);
                Records original(rng, n, 16, false, spacing);
                // Normalisation works in place, so each processor gets its own copy and the
                // original stays available as the reference for lanes that must not change.
                Records ret[2] = {original, original};
                for (int p = 0; p < 2; p++) {
                    const SimdGeneric &processor = p == 0 ? GENERIC : simd;
                    if (components == 3)
                        processor.normalize3(ret[p].data(), original.stride, n);
                    else
                        processor.normalize4(ret[p].data(), original.stride, n);
                }
                const float *before = reinterpret_cast<const float *>(original.data());
                const float *expected = reinterpret_cast<const float *>(ret[0].data());
                const float *got = reinterpret_cast<const float *>(ret[1].data());
                // Each dvec4 of storage holds 8 floats; the loop covers the whole buffer,
                // including the gaps and the spare space behind the last record.
                for (size_t i = 0; i < original.storage.size() * 8; i++) {
                    // The first condition picks the lanes of the value within one stride, the
                    // second drops the space after the last record. With three components, spacing
                    // 2 and n = 1, floats 0 to 2 are the value and 3 to 7 must stay bit for bit
                    // what they were in meaning, hence the exact comparison below.
                    bool in_value =
                        int(i % (4 * spacing)) < components && i < size_t(n) * 4 * spacing;
                    if (in_value)
                        EXPECT_TRUE(closeEnough(got[i], expected[i])) << i;
                    else
                        EXPECT_EQ(got[i], before[i]) << i;
                }
            }
        }
    }
}

// The generic form guards the zero vector; the SSE form has no guard and no finite answer.
TEST_P(SimdKernels, ZeroRecordNormalizesToZeroOnlyInGeneric) {
    for (int components : {3, 4}) {
        // In the three-component case the fourth lane is 7, so a kernel that wrongly included it
        // in the length would see 7 instead of 0 and return a finite zero vector.
        vec4 v[2] = {vec4(0.0f, 0.0f, 0.0f, components == 3 ? 7.0f : 0.0f), vec4()};
        v[1] = v[0];
        if (components == 3) {
            GENERIC.normalize3(&v[0], 16, 1);
            simd.normalize3(&v[1], 16, 1);
        } else {
            GENERIC.normalize4(&v[0], 16, 1);
            simd.normalize4(&v[1], 16, 1);
        }
        EXPECT_EQ(v[0].x, 0.0f);
        EXPECT_EQ(v[0].z, 0.0f);
        // Accepts NaN as well as infinity. This pins the difference between the two forms: callers
        // that may pass zero vectors get different answers from different processors.
        EXPECT_FALSE(std::isfinite(v[1].x));
        EXPECT_FALSE(std::isfinite(v[1].z));
    }
}

// ---- Transforms ----

struct TransformCase {
    // The test of the double transforms finds its entries by this name, so renaming one here means
    // renaming it there.
    const char *name;
    int record_size;
    bool is_double;
    void (*run)(const SimdGeneric &p, void *ret, int ret_stride, const Transforms &t, const void *v,
                int v_stride, int n);
};

// Each lambda picks the matrix that matches its precision, t.d for double records and t.m for
// float ones. The two strides are passed separately, since the results may be spaced differently
// from the sources.
const TransformCase TRANSFORM_CASES[] = {
    {"mul3DMat4DVec3", 32, true,
     [](const SimdGeneric &p, void *ret, int rs, const Transforms &t, const void *v, int vs,
        int n) { p.mul3DMat4DVec3((dvec3 *)ret, rs, t.d, v, vs, n); }},
    {"mul3Mat4Vec3", 16, false,
     [](const SimdGeneric &p, void *ret, int rs, const Transforms &t, const void *v, int vs,
        int n) { p.mul3Mat4Vec3((vec3 *)ret, rs, t.m, v, vs, n); }},
    {"mulDMat4DVec3", 32, true,
     [](const SimdGeneric &p, void *ret, int rs, const Transforms &t, const void *v, int vs,
        int n) { p.mulDMat4DVec3((dvec3 *)ret, rs, t.d, v, vs, n); }},
    {"mulMat4Vec3", 16, false,
     [](const SimdGeneric &p, void *ret, int rs, const Transforms &t, const void *v, int vs,
        int n) { p.mulMat4Vec3((vec3 *)ret, rs, t.m, v, vs, n); }},
    {"mulDMat4DVec4", 32, true,
     [](const SimdGeneric &p, void *ret, int rs, const Transforms &t, const void *v, int vs,
        int n) { p.mulDMat4DVec4((dvec4 *)ret, rs, t.d, v, vs, n); }},
    {"mulMat4Vec4", 16, false,
     [](const SimdGeneric &p, void *ret, int rs, const Transforms &t, const void *v, int vs,
        int n) { p.mulMat4Vec4((vec4 *)ret, rs, t.m, v, vs, n); }},
    {"projMat4Vec3", 16, false,
     [](const SimdGeneric &p, void *ret, int rs, const Transforms &t, const void *v, int vs,
        int n) { p.projMat4Vec3((vec3 *)ret, rs, t.m, v, vs, n); }},
    {"projMat4Vec4", 16, false,
     [](const SimdGeneric &p, void *ret, int rs, const Transforms &t, const void *v, int vs,
        int n) { p.projMat4Vec4((vec4 *)ret, rs, t.m, v, vs, n); }},
};

// Whole records are compared, the fourth lane included: the single-precision forms define it
// (the fourth row, or 1 after a projection) and the double forms agree with the scalar ones.
// Records between the results (a doubled stride) stay untouched.
TEST_P(SimdKernels, TransformsMatchGeneric) {
    Transforms t(rng);
    for (const TransformCase &c : TRANSFORM_CASES) {
        for (int spacing : {1, 2}) {
            for (int n : LENGTHS) {
                SCOPED_TRACE(testing::Message() << c.name << " n=" << n << " x" << spacing);
                // Sources are always packed; only the result spacing varies.
                Records v(rng, n, c.record_size, c.is_double, 1);
                // Both processors start from identical copies of random contents, so a lane that
                // only one of them writes, in a gap or behind the last record, differs afterwards.
                Records garbage(rng, n, c.record_size, c.is_double, spacing);
                Records ret[2] = {garbage, garbage};
                c.run(GENERIC, ret[0].data(), ret[0].stride, t, v.data(), v.stride, n);
                c.run(simd, ret[1].data(), ret[1].stride, t, v.data(), v.stride, n);
                // Counts the whole buffer in units of the record's own type: a 32-byte element is
                // 4 doubles or 8 floats.
                size_t lanes = ret[0].storage.size() * (c.is_double ? 4 : 8);
                for (size_t i = 0; i < lanes; i++) {
                    EXPECT_TRUE(closeEnough(lane(ret[1].data(), i, c.is_double),
                                            lane(ret[0].data(), i, c.is_double)))
                        << i;
                }
            }
        }
    }
}

// ---- Bone palettes, skinning, elimination ----

TEST_P(SimdKernels, BonePalettesMatchGenericAndWriteTwelveFloatsPerBone) {
    Transforms t(rng);
    // Sized up front and not resized later, because the pointer arrays built below hold the
    // addresses of the elements.
    std::vector<mat4> bones(9);
    std::vector<dmat4> dbones(9);
    for (size_t i = 0; i < bones.size(); i++) {
        bones[i] = rng.affine();
        dbones[i] = Transforms(rng).d;
    }
    std::vector<const mat4 *> pointers;
    std::vector<const dmat4 *> dpointers;
    for (size_t i = 0; i < bones.size(); i++) {
        pointers.push_back(&bones[i]);
        dpointers.push_back(&dbones[i]);
    }
    for (bool is_double : {false, true}) {
        // Chosen around small even counts and multiples of four: 5 and 9 leave one bone over, 0
        // must write nothing.
        for (int n : {0, 1, 2, 4, 5, 9}) {
            SCOPED_TRACE(testing::Message() << (is_double ? "dmat4" : "mat4") << " n=" << n);
            // The output is float for both matrix types. Eight more floats, two registers' worth,
            // guard the end: for 9 bones the data takes 0 to 107 and the guards 108 to 115.
            Floats ret[2] = {Floats(12 * n + 8), Floats(12 * n + 8)};
            for (int p = 0; p < 2; p++) {
                const SimdGeneric &processor = p == 0 ? GENERIC : simd;
                if (is_double)
                    processor.mulDMat4Rows(ret[p].data, t.d, dpointers.data(), n);
                else
                    processor.mulMat4Rows(ret[p].data, t.m, pointers.data(), n);
            }
            for (int i = 0; i < 12 * n; i++)
                EXPECT_TRUE(closeEnough(ret[1].data[i], ret[0].data[i])) << i;
            for (int i = 12 * n; i < 12 * n + 8; i++)
                EXPECT_EQ(ret[1].data[i], SENTINEL) << i;
        }
    }
}

// Compares the normal and the position form for one to four bones, using the same weights and
// vector for both processors.
TEST_P(SimdKernels, SkinningMatchesGeneric) {
    std::vector<mat4> bones(4);
    std::vector<const mat4 *> pointers;
    for (mat4 &bone : bones) {
        bone = rng.affine();
        pointers.push_back(&bone);
    }
    // Powers of two, so the weights themselves are exact. For fewer than four bones they sum to
    // 0.5, 0.75 or 0.875, so a kernel that rescaled them to 1 would differ from one that does not.
    float weights[4] = {0.5f, 0.25f, 0.125f, 0.125f};
    vec3 v = rng.vector(5.0f);
    for (int n = 1; n <= 4; n++) {
        vec3 expected[2], got[2];
        GENERIC.skinNormal(expected[0], pointers.data(), weights, n, v);
        GENERIC.skinPosition(expected[1], pointers.data(), weights, n, v);
        simd.skinNormal(got[0], pointers.data(), weights, n, v);
        simd.skinPosition(got[1], pointers.data(), weights, n, v);
        for (int k = 0; k < 2; k++) {
            // Runs to index 3, so the fourth lane of the result is held to the generic one too.
            for (int i = 0; i < 4; i++)
                EXPECT_TRUE(closeEnough(got[k][i], expected[k][i])) << n << ' ' << k << ' ' << i;
        }
    }
}

// Rows lie stride floats apart (deliberately not a multiple of four); only rows and columns
// below n change when n < 4, the four rows' first n columns otherwise.
TEST_P(SimdKernels, EliminateChangesExactlyItsBlock) {
    // Spans the special sizes below four, exact multiples of four, and sizes that leave a tail of
    // 1 or 3 columns.
    for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17}) {
        SCOPED_TRACE(testing::Message() << "n=" << n);
        // Leaves three floats between the blocks of neighbouring rows, where a store running past
        // column n would be noticed.
        int stride = n + 3;
        Floats rows(rng, 4 * stride + 4), v(rng, n), c(rng, 4 * stride);
        std::vector<float> expected(rows.data, rows.data + rows.n);
        int changed_rows = n < 4 ? n : 4;
        // The direct formula: row r loses its factor times v, and that factor is the first element
        // of row r in c. For n = 2 the stride is 5, so only elements 0, 1, 5 and 6 change.
        for (int r = 0; r < changed_rows; r++) {
            for (int i = 0; i < n; i++)
                expected[r * stride + i] -= c.data[r * stride] * v.data[i];
        }
        // Here the generic processor is tested against the formula as well, not used as the
        // reference.
        for (const SimdGeneric *p : {&GENERIC, &simd}) {
            std::vector<float> got(rows.data, rows.data + rows.n);
            p->eliminate(got.data(), v.data, c.data, stride, n);
            // Covers the whole array, including the gaps and the four floats behind the last row,
            // which expected still holds unchanged.
            for (int i = 0; i < rows.n; i++)
                EXPECT_TRUE(closeEnough(got[i], expected[i])) << p->getName() << ' ' << i;
        }
    }
}

// GoogleTest uses the returned string as the test name suffix, so getName() must give distinct
// names made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Processors, SimdKernels, testing::Values(&SSE, &SSE2),
                         [](const testing::TestParamInfo<const SimdGeneric *> &info) {
                             return std::string(info.param->getName());
                         });

// ---- The generic processor against glm ----

TEST(SimdGeneric, TransformsAndPalettesMatchGlm) {
    MathRandom rng;
    mat4 m = rng.affine();
    mat4 bone = rng.affine();
    const mat4 *bones[] = {&bone};
    // The palette multiplies the shared matrix on the left of each bone; swapping the factors
    // would give a different product.
    glm::mat4 product = toGlm(m) * toGlm(bone);
    float rows[12];
    GENERIC.mulMat4Rows(rows, m, bones, 1);
    // The output is row by row while glm indexes the column first, hence the swapped subscripts.
    // Only the upper three rows are written, 12 floats per bone.
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(rows[4 * r + c], product[c][r], 1e-4f) << r << ' ' << c;
    }

    // Values of w other than 1 show that the translation column is scaled by w and not simply
    // added.
    vec4 v[3] = {vec4(rng.vector(), 1.0f), vec4(rng.vector(), 0.5f), vec4(rng.vector(), 2.0f)};
    vec4 ret[3];
    GENERIC.mulMat4Vec4(ret, 16, m, v, 16, 3);
    for (int i = 0; i < 3; i++) {
        glm::vec4 expected = toGlm(m) * glm::vec4(v[i].x, v[i].y, v[i].z, v[i].w);
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(ret[i][k], expected[k], 1e-4f) << i << ' ' << k;
    }
}

// Packed three-float records, 12 bytes apart: the generic processor reads and writes no byte
// past a record's value, so the last record may end the buffer.
TEST(SimdGeneric, AcceptsPackedRecords) {
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8); (0, 0, 2) becomes (0, 0, 1). The seventh
    // float sits directly behind the last record and must stay.
    float packed[7] = {3.0f, 0.0f, 4.0f, 0.0f, 0.0f, 2.0f, SENTINEL};
    GENERIC.normalize3(packed, 12, 2);
    const float expected[7] = {0.6f, 0.0f, 0.8f, 0.0f, 0.0f, 1.0f, SENTINEL};
    for (int i = 0; i < 7; i++)
        EXPECT_FLOAT_EQ(packed[i], expected[i]) << i;
    vec3 min, max;
    // Reads the vectors normalised above. A minimum or maximum that took in the SENTINEL behind
    // them would be far from the expected unit-range values.
    GENERIC.minMaxVec3(min, max, packed, 12, 2);
    EXPECT_TRUE(compare(min, vec3(0.0f, 0.0f, 0.8f)));
    EXPECT_TRUE(compare(max, vec3(0.6f, 0.0f, 1.0f)));
}

// ---- The generic processor against direct formulas ----

// Row r of a matrix (mat4 or dmat4) applied to the four values, in double.
template <class M>
double rowTimes(const M &m, int r, const double (&v)[4]) {
    // Elements are widened before multiplying, so the reference value carries only double
    // rounding, even for a float matrix.
    double sum = 0.0;
    for (int c = 0; c < 4; c++)
        sum += double(m.element(r, c)) * v[c];
    return sum;
}

// The four lanes of record i, w replaced when given (1 for a point, 0 for a direction).
void recordValues(double (&values)[4], const void *base, int stride, int i, bool is_double,
                  double w = NAN) {
    const char *record = static_cast<const char *>(base) + size_t(i) * stride;
    for (int c = 0; c < 4; c++)
        values[c] = lane(record, c, is_double);
    // NAN is the default for "keep the record's own w". It has to be tested with isnan, since NAN
    // compares unequal to itself.
    if (!std::isnan(w))
        values[3] = w;
}

TEST(SimdGeneric, DotsAreTheirSums) {
    MathRandom rng;
    for (int n : LENGTHS) {
        // The two inputs are shifted by different amounts, 1 and 2 floats, so they are misaligned
        // relative to each other too.
        Floats a(rng, n, 1), b(rng, n, 2);
        double sum = 0.0, magnitude = 0.0;
        for (int i = 0; i < n; i++) {
            sum += double(a.data[i]) * b.data[i];
            // Positive and negative terms may cancel, leaving a small sum with the rounding error
            // of large terms. The tolerance therefore follows the sum of absolute products, not
            // the sum itself.
            magnitude += std::fabs(double(a.data[i]) * b.data[i]);
        }
        // Starts from SENTINEL so that n = 0 passes only if the kernel actually writes a zero.
        float got = SENTINEL;
        GENERIC.dot(got, a.data, b.data, n);
        EXPECT_NEAR(got, sum, 1e-6 * (1.0 + magnitude)) << "n=" << n;
    }
    vec4 k(rng(), rng(), rng(), rng());
    for (int components : {3, 4}) {
        for (int spacing : {1, 3}) {
            Records v(rng, 13, 16, false, spacing);
            // A result stride of 8 bytes puts one value in every second float, so result i is at 2
            // * i.
            float ret[2 * 13];
            if (components == 3)
                GENERIC.dotVec3(ret, 8, vec3(k), v.data(), v.stride, 13);
            else
                GENERIC.dotVec4(ret, 8, k, v.data(), v.stride, 13);
            for (int i = 0; i < 13; i++) {
                double values[4];
                recordValues(values, v.data(), v.stride, i, false);
                double expected = 0.0;
                for (int c = 0; c < components; c++)
                    expected += values[c] * k[c];
                EXPECT_NEAR(ret[2 * i], expected, 1e-5) << components << ' ' << spacing << ' ' << i;
            }
        }
    }
}

// Each component's smallest and largest value over the records, transformed first for the
// matrix forms; no record leaves the bounds at their starting values.
TEST(SimdGeneric, BoundsAreEachComponentsExtremes) {
    MathRandom rng;
    Transforms t(rng);
    for (const BoundsCase &c : BOUNDS_CASES) {
        // Matches minMaxMat4Vec3 and minMaxMat4Vec4 only; "minMaxDVec4" and the rest do not
        // contain the text.
        bool transformed = std::string(c.name).find("Mat4") != std::string::npos;
        for (int n : {0, 1, 5, 64}) {
            SCOPED_TRACE(testing::Message() << c.name << " n=" << n);
            Records v(rng, n, c.record_size, c.is_double, 2);
            dvec4 bounds[2];
            c.run(GENERIC, &bounds[0], &bounds[1], t, v.data(), v.stride, n);
            for (int k = 0; k < c.components; k++) {
                // The same starting values the kernels use, so with n = 0 the loop is skipped and
                // these are the expected bounds.
                double lo = 1e9, hi = -1e9;
                for (int i = 0; i < n; i++) {
                    double values[4];
                    // Three-component records count as points, so their stored fourth lane is
                    // replaced by 1; four-component ones keep theirs. Without a transform this
                    // makes no difference to the three lanes compared.
                    recordValues(values, v.data(), v.stride, i, c.is_double,
                                 c.components == 3 ? 1.0 : NAN);
                    double value = transformed ? rowTimes(t.m, k, values) : values[k];
                    lo = std::min(lo, value);
                    hi = std::max(hi, value);
                }
                EXPECT_NEAR(lane(&bounds[0], k, c.is_double), lo, 1e-4) << k;
                EXPECT_NEAR(lane(&bounds[1], k, c.is_double), hi, 1e-4) << k;
            }
        }
    }
}

// The affine double matrix: mul3 turns a direction (w = 0), the vec3 form moves a point
// (w = 1), the vec4 form uses the record's w and keeps it (the last row is 0, 0, 0, 1).
TEST(SimdGeneric, DoubleTransformsAreTheirProducts) {
    // Compares with products computed in double, so the tolerance can be as tight as 1e-12, which
    // a detour through float would miss.
    MathRandom rng;
    Transforms t(rng);
    const struct {
        const char *name;
        double w;
        int components;
    } cases[] = {{"mul3DMat4DVec3", 0.0, 3}, {"mulDMat4DVec3", 1.0, 3}, {"mulDMat4DVec4", NAN, 4}};
    for (const auto &c : cases) {
        // The result is dereferenced without a check, so each name listed above must exist in
        // TRANSFORM_CASES.
        const TransformCase &run = *std::find_if(
            std::begin(TRANSFORM_CASES), std::end(TRANSFORM_CASES),
            [&](const TransformCase &tc) { return std::string(tc.name) == c.name; });
        Records v(rng, 9, 32, true, 1);
        Records ret(rng, 9, 32, true, 1);
        run.run(GENERIC, ret.data(), ret.stride, t, v.data(), v.stride, 9);
        for (int i = 0; i < 9; i++) {
            double values[4];
            recordValues(values, v.data(), v.stride, i, true, c.w);
            for (int k = 0; k < c.components; k++) {
                // A dvec3 result record occupies 32 bytes, four doubles, so component k of record
                // i is lane 4 * i + k even when only three are compared.
                EXPECT_NEAR(lane(ret.data(), size_t(4 * i + k), true), rowTimes(t.d, k, values),
                            1e-12)
                    << c.name << ' ' << i << ' ' << k;
            }
        }
    }

    dmat4 bones[3] = {Transforms(rng).d, Transforms(rng).d, Transforms(rng).d};
    const dmat4 *pointers[3] = {&bones[0], &bones[1], &bones[2]};
    float rows[36];
    GENERIC.mulDMat4Rows(rows, t.d, pointers, 3);
    for (int b = 0; b < 3; b++) {
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 4; c++) {
                // Entry (r, c) of the product is row r of t.d times column c of the bone. The
                // output index runs to 12 * 2 + 4 * 2 + 3 = 35, the last of the 36 floats. The
                // tolerance is looser than for the vectors because the rows are stored as float.
                double column[4] = {bones[b].element(0, c), bones[b].element(1, c),
                                    bones[b].element(2, c), bones[b].element(3, c)};
                EXPECT_NEAR(rows[12 * b + 4 * r + c], rowTimes(t.d, r, column), 1e-5)
                    << b << ' ' << r << ' ' << c;
            }
        }
    }
}

// Skinning blends the bones by weight, then applies the blend once: the 3 x 3 blocks to a
// normal, the upper three rows to (v, 1) for a position.
TEST(SimdGeneric, SkinningIsTheWeightedSumOfTheBones) {
    MathRandom rng;
    mat4 bones[4] = {rng.affine(), rng.affine(), rng.affine(), rng.affine()};
    const mat4 *pointers[4] = {&bones[0], &bones[1], &bones[2], &bones[3]};
    const float weights[4] = {0.5f, 0.25f, 0.125f, 0.125f};
    vec3 v = rng.vector(5.0f);
    for (int n = 1; n <= 4; n++) {
        vec3 normal, position;
        GENERIC.skinNormal(normal, pointers, weights, n, v);
        GENERIC.skinPosition(position, pointers, weights, n, v);
        for (int k = 0; k < 3; k++) {
            double expected[2] = {0.0, 0.0};
            for (int b = 0; b < n; b++) {
                // Transforming by each bone and summing the weighted results equals applying the
                // blended matrix once, as both are linear. w = 0 drops the translation for the
                // normal, w = 1 keeps it for the position. With n = 1 the result is half of the
                // first bone's, as the weights are used unscaled.
                expected[0] += weights[b] * rowTimes(bones[b], k, {v.x, v.y, v.z, 0.0});
                expected[1] += weights[b] * rowTimes(bones[b], k, {v.x, v.y, v.z, 1.0});
            }
            EXPECT_NEAR(normal[k], expected[0], 1e-4) << n << ' ' << k;
            EXPECT_NEAR(position[k], expected[1], 1e-4) << n << ' ' << k;
        }
    }
}

// ---- Selection ----

// Records the selection's reports and returns to the generic processor at the end.
class SelectionLog : public LogRecorder {
public:
    // The current processor is global state, so resetting it here keeps a test's choice from
    // reaching the next one. This runs before the LogRecorder base is destroyed, so the recorder
    // still exists during the shutdown.
    ~SelectionLog() override { Simd::shutdown(); }
};

TEST(Simd, ReselectionReplacesTheHeapProcessorAndShutdownIsSilent) {
    SelectionLog log;
    Simd::setSSE2();
    // Selecting the same processor again is not skipped: it installs and reports once more, which
    // is why the expected list holds the SSE2 line twice.
    Simd::setSSE2();
    EXPECT_STREQ(Simd::getProcessor()->getName(), "SSE2");
    Simd::setSSE();
    EXPECT_STREQ(Simd::getProcessor()->getName(), "SSE");
    // Shutdown goes back to the generic processor without a report, whereas the explicit
    // setGeneric() that follows does report. The second shutdown is called with the generic
    // processor already current.
    Simd::shutdown();
    EXPECT_STREQ(Simd::getProcessor()->getName(), "Generic");
    Simd::setGeneric();
    Simd::shutdown();
    EXPECT_EQ(log.reports, (std::vector<std::string>{
                             "mSet SSE2 simd processor\n",
                             "mSet SSE2 simd processor\n",
                             "mSet SSE simd processor\n",
                             "mSet Generic simd processor\n",
                         }));
}

TEST(Simd, MissingFamiliesFallBackToGeneric) {
    struct Case {
        void (*select)();
        const char *error;
    } cases[] = {
        {Simd::setNeon, "eSimd::setNeon(): this binary is built without Neon support\n"},
        {Simd::setAltiVec, "eSimd::setAltiVec(): this binary is built without AltiVec support\n"},
    };
    for (const Case &c : cases) {
        SelectionLog log;
        // Starts from a processor other than the generic one, so finding "Generic" afterwards
        // proves the failed selection changed it. The report of this step is cleared before the
        // call under test.
        Simd::setSSE2();
        log.clear();
        c.select();
        EXPECT_STREQ(Simd::getProcessor()->getName(), "Generic");
        // The order matters: the error comes first, then the report of the processor used instead.
        EXPECT_EQ(log.reports, (std::vector<std::string>{c.error, "mSet Generic simd processor\n"}));
    }
}

// The processor described by leaf 1's edx: bit 25 is SSE, bit 26 SSE2.
TEST(Simd, InitPicksTheBestProcessorTheSystemReports) {
    struct Case {
        unsigned int edx;
        const char *name;
    } cases[] = {
        {(1u << 25) | (1u << 26), "SSE2"},
        {1u << 25, "SSE"},
        {0, "Generic"},
    };
    for (const Case &c : cases) {
        SelectionLog log;
        SystemCPUID cpuid = {};
        // Leaf 0's eax gives the highest basic leaf, so 1 declares that leaf 1, whose edx is set
        // next, exists.
        cpuid.basic[0][0] = 1;
        cpuid.basic[1][3] = c.edx;
        // Must come before init(), which chooses from the described processor and not from the
        // machine running the test. That makes all three outcomes reachable on any host.
        System::build_cpu_info(cpuid);
        Simd::init();
        EXPECT_STREQ(Simd::getProcessor()->getName(), c.name);
        EXPECT_EQ(log.reports,
                  std::vector<std::string>{std::string("mSet ") + c.name + " simd processor\n"});
    }
    // Leaves an empty processor description behind instead of the one from the last case.
    System::build_cpu_info(SystemCPUID{});
}

// The front forwards to whichever processor is current.
class SimdFront : public testing::TestWithParam<void (*)()> {
protected:
    // Constructed before SetUp() selects a processor and destroyed after the test body, so its
    // destructor returns each test of this fixture to the generic processor.
    SelectionLog log;
    // The parameter is itself a selection function: the first pair of parentheses fetches it, the
    // second calls it.
    void SetUp() override { GetParam()(); }
};

TEST_P(SimdFront, EmptyBoundsAreInverted) {
    vec3 min(0.0f), max(0.0f);
    // The null source is acceptable only because n is 0, so no record may be read. The bounds
    // start at 0 to show that the call sets them.
    Simd::minMaxVec3(min, max, nullptr, 16, 0);
    EXPECT_TRUE(compare(min, vec3(1e9f)));
    EXPECT_TRUE(compare(max, vec3(-1e9f)));
}

TEST_P(SimdFront, EliminateOfTwoChangesFourElements) {
    float rows[4 * 6], before[4 * 6];
    for (int i = 0; i < 24; i++)
        rows[i] = before[i] = float(i);
    const float v[6] = {1, 1, 1, 1, 1, 1};
    float c[4 * 6] = {};
    // All four rows get a factor of 1, so if rows 2 and 3 were processed despite n = 2 they would
    // change and be counted.
    for (int r = 0; r < 4; r++)
        c[r * 6] = 1.0f;
    // With all factors and v equal to 1, each element of the 2 x 2 block drops by 1. At a stride
    // of 6 those are elements 0 and 1 of the first row and 6 and 7 of the second.
    Simd::eliminate(rows, v, c, 6, 2);
    int changed = 0;
    for (int i = 0; i < 24; i++) {
        if (rows[i] != before[i]) {
            changed++;
            EXPECT_TRUE(i == 0 || i == 1 || i == 6 || i == 7) << i;
        }
    }
    EXPECT_EQ(changed, 4);
}

TEST_P(SimdFront, MulMat4RowsWritesTwelveFloatsPerMatrix) {
    mat4 m, bone;
    m.setIdentity();
    bone.setTranslate(vec3(1.0f, 2.0f, 3.0f));
    const mat4 *bones[] = {&bone, &bone};
    // Two matrices take 24 floats; the last four stay SENTINEL and guard one register behind them.
    alignas(16) float ret[28];
    std::fill(ret, ret + 28, SENTINEL);
    Simd::mulMat4Rows(ret, m, bones, 2);
    // The identity times a translation is the translation, whose offsets sit at the end of each
    // row, at 3, 7 and 11. These small whole numbers are exact in float, so equality can be
    // required. Both bones are the same, hence the index modulo 12.
    const float row_major[12] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(ret[i], row_major[i % 12]) << i;
    for (int i = 24; i < 28; i++)
        EXPECT_EQ(ret[i], SENTINEL) << i;
}

// Named by the processor each selection installs, so test names stay the same from run to run.
const char *const SELECTION_NAMES[] = {"Generic", "SSE", "SSE2"};

// The order of the setters must match SELECTION_NAMES, since the name is looked up by position; a
// new setter needs an entry at the same place there.
INSTANTIATE_TEST_SUITE_P(Selections, SimdFront,
                         testing::Values(Simd::setGeneric, Simd::setSSE, Simd::setSSE2),
                         [](const testing::TestParamInfo<SimdFront::ParamType> &info) {
                             return std::string(SELECTION_NAMES[info.index]);
                         });

} // namespace
