/*
 * Verifies the matrix types against independent references: glm for products, inverses and
 * rotations, Eigen for eigenvalues, and scalar formulas written out here where the result must
 * agree bit for bit. Inputs come from MathRandom, whose fixed seed makes each test see the same
 * sequence on every run, and results pass through fromGlm before being compared within a
 * tolerance. Hand-computed cases pin down what random data would not show: element order, padding,
 * the implied last row, and behaviour on singular or degenerate input.
 */
#include "MathTestUtil.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cmath>

// A mat3 takes 48 bytes, not 36, because each column of three floats is padded to four.
static_assert(sizeof(mat2) == 16 && sizeof(mat3) == 48 && sizeof(mat4) == 64);
// 96 bytes are twelve doubles: dmat4 stores three rows of four and leaves out the last row.
static_assert(sizeof(dmat4) == 96 && alignof(dmat4) == 16);
// These offsets fix column-major storage. In dmat4 the fourth column starts after nine doubles, so
// its columns are packed without padding.
static_assert(offsetof(mat4, m03) == 48 && offsetof(mat3, m01) == 16 && offsetof(dmat4, m03) == 72);

static bool allFinite(const mat4 &m) {
    return std::all_of(std::begin(m.mat), std::end(m.mat),
                       [](float e) { return std::isfinite(e); });
}

TEST(Matrix, Mat4ProductsAndInversesMatchGlm) {
    MathRandom random;
    for (int i = 0; i < 200; i++) {
        mat4 a = random.matrix(), b = random.matrix(), ret;
        glm::mat4 ga = toGlm(a), gb = toGlm(b);
        EXPECT_TRUE(compare(mul(ret, a, b), fromGlm(ga * gb), tolerance));
        EXPECT_TRUE(compare(transpose(a), fromGlm(glm::transpose(ga)), tolerance));
        EXPECT_NEAR(determinant4(a), glm::determinant(ga), 1e-3f);
        // The error of an inverse grows as the determinant nears zero, so nearly singular samples
        // are skipped. The affine matrices below need no such guard: their scales keep the
        // determinant's magnitude between 0.125 and 8.
        if (std::fabs(glm::determinant(ga)) > 0.1f) {
            EXPECT_TRUE(compare(inverse(a), fromGlm(glm::inverse(ga)), 1e-3f));
        }
        mat4 affine = random.affine(), product;
        EXPECT_TRUE(compare(inverse4(affine), fromGlm(glm::inverse(toGlm(affine))), tolerance));
        EXPECT_TRUE(compare(mul(product, affine, inverse4(affine)), mat4_identity, tolerance));
        // mul4 is compared with the full product while its right factor is affine, though the left
        // one is arbitrary.
        EXPECT_TRUE(compare(mul4(ret, a, affine), fromGlm(ga * toGlm(affine)), tolerance));
        vec4 v(random.vector(), random());
        // Both multiplication orders are covered: the matrix times a column vector, and a row
        // vector times the matrix.
        glm::vec4 gv = ga * glm::vec4(v.x, v.y, v.z, v.w), gr = glm::vec4(v.x, v.y, v.z, v.w) * ga;
        EXPECT_TRUE(near(a * v, vec4(gv.x, gv.y, gv.z, gv.w), tolerance));
        EXPECT_TRUE(near(v * a, vec4(gr.x, gr.y, gr.z, gr.w), tolerance));
        vec3 p = random.vector();
        glm::vec4 gp = ga * glm::vec4(p.x, p.y, p.z, 1.0f);
        vec3 projected;
        // proj divides by the transformed w. When that w is under 0.05 in magnitude the division
        // magnifies rounding, so the mismatch is accepted.
        proj(projected, a, p);
        EXPECT_TRUE(near(projected, vec3(gp.x / gp.w, gp.y / gp.w, gp.z / gp.w), 1e-2) ||
                    std::fabs(gp.w) < 0.05f);
    }
}

TEST(Matrix, ProductsFollowTheTable) {
    mat4 m;
    // Storage order is column-major, so the first column is 1, 2, 3, 4 and the last is 13, 14, 15,
    // 16. Swapping rows and columns anywhere would change the sums below.
    for (int i = 0; i < 16; i++)
        m.mat[i] = float(i + 1);
    vec3 v(1.0f, 2.0f, 3.0f), ret;
    // The point has an implied w of 1, so the last column is added: x is 1*1 + 5*2 + 9*3 + 13 =
    // 51.
    vec3 expected(1 + 10 + 27 + 13, 2 + 12 + 30 + 14, 3 + 14 + 33 + 15);
    EXPECT_EQ(mul(ret, m, v), expected);
    // The product's fourth component, 72, lands in the padding of the vec3. Code that reuses the
    // result must not expect pad to stay unchanged.
    EXPECT_EQ(ret.pad, 4 + 16 + 36 + 16);
    // mul3 leaves out the translation column, which gives 38, 44, 50.
    EXPECT_EQ(mul3(ret, m, v), expected - vec3(13, 14, 15));
    EXPECT_EQ(mul(ret, v, m), vec3(1 + 4 + 9 + 4, 5 + 12 + 21 + 8, 9 + 20 + 33 + 12));
    vec2 v2(1.0f, 2.0f), r2;
    // A vec2 is taken as a point with z = 0 and w = 1, so the third column drops out and the
    // fourth is added.
    EXPECT_EQ(mul(r2, m, v2), vec2(1 + 10 + 13, 2 + 12 + 14));
    dvec3 dret;
    EXPECT_EQ(mul(dret, m, dvec3(v)), dvec3(expected));
    vec4 v4(1.0f, 2.0f, 3.0f, 2.0f), r4;
    mul3(r4, m, v4);
    // Here w is the input's w times the plain sum of the last row's first three elements, 2 * 24 =
    // 48. It is not their dot product with x, y, z, which would be 56.
    EXPECT_EQ(r4.w, 2.0f * (4 + 8 + 12));
    mat4 affine = mat4_identity;
    affine.setTranslate(vec3(5.0f, 6.0f, 7.0f));
    // With an affine matrix the padding receives 1 for a point and 0 for a direction.
    EXPECT_EQ(mul(ret, affine, v).pad, 1.0f);
    EXPECT_EQ(mul3(ret, affine, v).pad, 0.0f);
    EXPECT_EQ(affine * v, vec3(6.0f, 8.0f, 10.0f));
    mat3 m3;
    m3.setRotateZ(90.0f);
    // For a vec2, the third column of a mat3 acts as a translation. The quarter turn takes (1, 2)
    // to (-2, 1), and adding 10 to x gives (8, 1).
    m3.m02 = 10.0f;
    EXPECT_EQ(mul(r2, m3, v2), vec2(8.0f, 1.0f));
}

// The cofactor expansion written out in scalar floats, as the SSE inverse must reproduce it.
static float scalarAdjugate(mat4 &ret, const mat4 &m) {
    // The s values are the 2x2 minors of the first two rows and the c values those of the last
    // two, numbered by column pair from 0 and 1 up to 2 and 3.
    float s0 = m.m00 * m.m11 - m.m10 * m.m01, s1 = m.m00 * m.m12 - m.m10 * m.m02;
    float s2 = m.m00 * m.m13 - m.m10 * m.m03, s3 = m.m01 * m.m12 - m.m11 * m.m02;
    float s4 = m.m01 * m.m13 - m.m11 * m.m03, s5 = m.m02 * m.m13 - m.m12 * m.m03;
    float c5 = m.m22 * m.m33 - m.m32 * m.m23, c4 = m.m21 * m.m33 - m.m31 * m.m23;
    float c3 = m.m21 * m.m32 - m.m31 * m.m22, c2 = m.m20 * m.m33 - m.m30 * m.m23;
    float c1 = m.m20 * m.m32 - m.m30 * m.m22, c0 = m.m20 * m.m31 - m.m30 * m.m21;
    // Float addition is not associative, so the order of terms is part of the expected result.
    // Regrouping an expression, even to an algebraically equal one, can change its last bits and
    // break the exact comparisons.
    ret.m00 = m.m11 * c5 - m.m12 * c4 + m.m13 * c3;
    ret.m01 = -m.m01 * c5 + m.m02 * c4 - m.m03 * c3;
    ret.m02 = m.m31 * s5 - m.m32 * s4 + m.m33 * s3;
    ret.m03 = -m.m21 * s5 + m.m22 * s4 - m.m23 * s3;
    ret.m10 = -m.m10 * c5 + m.m12 * c2 - m.m13 * c1;
    ret.m11 = m.m00 * c5 - m.m02 * c2 + m.m03 * c1;
    ret.m12 = -m.m30 * s5 + m.m32 * s2 - m.m33 * s1;
    ret.m13 = m.m20 * s5 - m.m22 * s2 + m.m23 * s1;
    ret.m20 = m.m10 * c4 - m.m11 * c2 + m.m13 * c0;
    ret.m21 = -m.m00 * c4 + m.m01 * c2 - m.m03 * c0;
    ret.m22 = m.m30 * s4 - m.m31 * s2 + m.m33 * s0;
    ret.m23 = -m.m20 * s4 + m.m21 * s2 - m.m23 * s0;
    ret.m30 = -m.m10 * c3 + m.m11 * c1 - m.m12 * c0;
    ret.m31 = m.m00 * c3 - m.m01 * c1 + m.m02 * c0;
    ret.m32 = -m.m30 * s3 + m.m31 * s1 - m.m32 * s0;
    ret.m33 = m.m20 * s3 - m.m21 * s1 + m.m22 * s0;
    // The determinant is the first row of m times the first column of the adjugate, which reuses
    // the cofactors already computed.
    return m.m00 * ret.m00 + m.m01 * ret.m10 + m.m02 * ret.m20 + m.m03 * ret.m30;
}

// Accumulates each dot product from left to right, starting with the first product instead of
// zero: 0.0f + -0.0f is +0.0f, so a zero start could lose a sign bit. The separate result keeps
// both factors intact.
static mat4 scalarProduct(const mat4 &a, const mat4 &b) {
    mat4 ret;
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            float sum = a.element(r, 0) * b.element(0, c);
            for (int i = 1; i < 4; i++)
                sum += a.element(r, i) * b.element(i, c);
            ret.mat[mat4::index(r, c)] = sum;
        }
    }
    return ret;
}

// Stricter than compare or ==: it tells +0 from -0 and accepts no rounding difference.
static bool sameBits(const mat4 &a, const mat4 &b) {
    return memcmp(a.mat, b.mat, sizeof(a.mat)) == 0;
}

// The SSE product and inverse give exactly the scalar formulas' bits, the product also when
// the result overwrites either factor.
TEST(Matrix, Mat4ProductAndInverseGiveTheScalarBits) {
    MathRandom random;
    for (int i = 0; i < 1000; i++) {
        mat4 a = random.matrix(), b = random.matrix(), ret;
        const mat4 expected = scalarProduct(a, b);
        EXPECT_TRUE(sameBits(mul(ret, a, b), expected)) << i;
        // Copies are needed because the next two calls overwrite one factor each. An
        // implementation that stored columns before it had finished reading the inputs would fail
        // here.
        mat4 left = a, right = b;
        EXPECT_TRUE(sameBits(mul(left, left, b), expected)) << i;
        EXPECT_TRUE(sameBits(mul(right, a, right), expected)) << i;

        mat4 adjugate;
        float det = scalarAdjugate(adjugate, a);
        // Comparing the bit patterns makes a difference in the sign of zero count as well.
        EXPECT_EQ(std::bit_cast<uint32_t>(determinant4(a)), std::bit_cast<uint32_t>(det)) << i;
        mat4 inverted = inverse(a);
        // The reciprocal of the determinant as inverse takes it: the hardware estimate refined
        // by two Newton-Raphson steps.
        float k = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(det)));
        // Each step roughly squares the relative error: for det = 4 and k = 0.2 it gives 0.24,
        // then 0.2496. The step count and the order of operations must match inverse, as an exact
        // 1 / det could differ in the last bit.
        for (int step = 0; step < 2; step++)
            k = 2.0f * k - det * k * k;
        for (int e = 0; e < 16; e++)
            EXPECT_EQ(inverted.mat[e], adjugate.mat[e] * k) << i << " element " << e;
    }
}

TEST(Matrix, SingularInversesAreNonFinite) {
    mat4 singular = mat4_identity;
    // Two equal rows make the determinant zero. Neither inverse reports this through a fallback
    // such as the identity, so a caller that may pass singular input has to test for it.
    singular.setRow(2, singular.getRow(1));
    EXPECT_FALSE(allFinite(inverse(singular)));
    EXPECT_FALSE(allFinite(inverse4(singular)));
    // One scalar must not mean the identity here, as it does in glm: the test needs a singular
    // matrix.
    mat3 flat(1.0f);
    mat3 ret;
    inverse(ret, flat);
    EXPECT_FALSE(std::isfinite(ret.m00));
}

// inverse4 takes the last row to be 0, 0, 0, 1 and writes that row to its result. A perspective
// matrix has 0, 0, -1, 0 there, so only the general inverse can undo it.
TEST(Matrix, Inverse4IgnoresTheLastRowAndInverseUsesIt) {
    glm::mat4 projection = glm::perspective(1.0f, 1.5f, 0.1f, 100.0f);
    mat4 m = fromGlm(projection), ret;
    EXPECT_TRUE(compare(inverse(m), fromGlm(glm::inverse(projection)), 1e-3f));
    inverse4(ret, m);
    EXPECT_EQ(ret.getRow(3), vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(compare(ret, fromGlm(glm::inverse(projection)), 1e-3f));
}

TEST(Matrix, SmallMatricesInvertAndMultiply) {
    MathRandom random;
    for (int i = 0; i < 100; i++) {
        // The factor that gets inverted comes from an affine matrix, whose scales keep it well
        // away from singular. The purely random one is just multiplied.
        mat3 a = mat3(random.affine()), b = mat3(random.matrix()), ret;
        EXPECT_TRUE(compare(mul(ret, a, b), fromGlm(toGlm(a) * toGlm(b)), tolerance));
        EXPECT_TRUE(compare(inverse(a), fromGlm(glm::inverse(toGlm(a))), tolerance));
        EXPECT_NEAR(determinant(a), glm::determinant(toGlm(a)), tolerance);
        mat2 m2(random.matrix()), r2;
        // glm's constructor takes elements column by column, hence m10 before m01.
        glm::mat2 g2(m2.m00, m2.m10, m2.m01, m2.m11), gi = glm::inverse(g2);
        if (std::fabs(determinant(m2)) > 0.1f) {
            EXPECT_TRUE(compare(inverse(m2), mat2(mat4(glm::value_ptr(glm::mat4(gi)))), 1e-3f));
        }
        glm::mat2 gp = g2 * g2;
        mul(r2, m2, m2);
        // glm indexes by column first, so gp[1][0] is row 0 of column 1, the counterpart of m01.
        EXPECT_NEAR(r2.m01, gp[1][0], tolerance);
    }
}

TEST(Matrix, RotationSettersMatchGlm) {
    MathRandom random;
    for (int i = 0; i < 50; i++) {
        vec3 axis = random.vector();
        float angle = random(-360.0f, 360.0f);
        // setRotate accepts an axis of any length and an angle in degrees, whereas the glm
        // reference is given a unit axis and radians.
        glm::vec3 unit = glm::normalize(glm::vec3(axis.x, axis.y, axis.z));
        glm::mat4 g = glm::rotate(glm::mat4(1.0f), glm::radians(angle), unit);
        mat4 m;
        m.setRotate(axis, angle);
        EXPECT_TRUE(compare(m, fromGlm(g), tolerance));
        dmat4 d;
        d.setRotate(dvec3(axis), angle);
        EXPECT_TRUE(compare(mat4(d), fromGlm(g), tolerance));
    }
    mat4 z;
    z.setRotateZ(90.0f);
    // Together with the X and Y cases below, this fixes the direction of positive angles: x turns
    // to y, y to z, and z to x.
    EXPECT_EQ(z * vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    mat3 x;
    x.setRotateX(90.0f);
    EXPECT_EQ(x * vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));
    dmat4 y;
    y.setRotateY(90.0);
    EXPECT_TRUE(compare(y * dvec3(0.0, 0.0, 1.0), dvec3(1.0, 0.0, 0.0)));
    mat3 degenerate;
    // A zero axis cancels every term of the rotation formula but the cosine on the diagonal. The
    // result is a uniform scale by cos(60) = 0.5: finite, yet not a rotation.
    degenerate.setRotate(vec3_zero, 60.0f);
    EXPECT_TRUE(compare(degenerate, mat3(mat4_identity) * 0.5f));
}

TEST(Matrix, DMat4IsAffineInDouble) {
    MathRandom random;
    for (int i = 0; i < 100; i++) {
        mat4 a = random.affine(), b = random.affine();
        dmat4 da(a), db(b), ret;
        mat4 expected;
        mul(expected, a, b);
        EXPECT_TRUE(compare(mat4(mul(ret, da, db)), expected, tolerance));
        EXPECT_TRUE(compare(mat4(inverse(da)), inverse4(a), tolerance));
        dvec3 p(random.vector(5.0f));
        EXPECT_TRUE(near(vec3(da * p), a * vec3(p), 1e-3));
        dvec4 plane(1.0, 2.0, 3.0, 4.0), rp, ep;
        // The row vector must also meet the last row that dmat4 does not store: w is 1*m03 + 2*m13
        // + 3*m23 + 4. Dropping the implied 1 would lose the 4.
        mul(rp, plane, da);
        vec4 fp = vec4(plane) * a;
        EXPECT_NEAR(rp.w, fp.w, 1e-3);
        dmat4 t;
        // The float matrix named expected is reused as the output for the reference translation.
        EXPECT_TRUE(compare(mat4(translate(t, da, p)), translate(expected, a, vec3(p)), tolerance));
    }
}

TEST(Matrix, DMat4AccessorsIgnoreOutOfRangeIndices) {
    dmat4 m;
    m.setTranslate(dvec3(1.0, 2.0, 3.0));
    // Row 3 is not stored, so the getters supply 0, 0, 0, 1, and the translation column gets a w
    // of 1.
    EXPECT_EQ(m.getRow(3), dvec4(0.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(m.getColumn(3), dvec4(1.0, 2.0, 3.0, 1.0));
    EXPECT_EQ(m.getRow(5), dvec4_zero);
    EXPECT_EQ(m.getRow3(3), dvec3_zero);
    EXPECT_EQ(m.getColumn3(-1), dvec3_zero);
    dmat4 before = m;
    // Writing row 3 has no effect because there is no place to keep it, and a column index past 3
    // is ignored in the same way.
    m.setRow(3, dvec4(9.0));
    m.setColumn(4, dvec4(9.0));
    EXPECT_EQ(m, before);
}

// Matrix equality is approximate: an element off by 2e-6 counts as different, one off by 5e-7 as
// equal. The padding of a mat3 takes no part in it.
TEST(Matrix, CompareIsStrict) {
    mat4 a = mat4_identity, b = mat4_identity;
    b.m12 = 2e-6f;
    EXPECT_NE(a, b);
    b.m12 = 5e-7f;
    EXPECT_EQ(a, b);
    mat3 c = mat3_identity;
    c.pad1 = 5.0f;
    EXPECT_EQ(c, mat3_identity);
}

TEST(Matrix, OrthonormalizeBuildsABasis) {
    MathRandom random;
    mat4 m = random.affine(), ret;
    orthonormalize(ret, m);
    mat4 product, r;
    rotation(r, ret);
    // The transpose times the matrix gives the identity exactly when its columns have unit length
    // and are mutually perpendicular.
    mul(product, transpose(r), r);
    EXPECT_TRUE(compare(product, mat4_identity, tolerance));
    EXPECT_EQ(ret.getColumn(3), m.getColumn(3));
    // With identical columns nothing is left of the second once its part along the first is
    // removed. The mat3 version then yields non-finite values, while the dmat4 version below
    // yields zero columns, so callers must detect the two failures differently.
    mat3 parallel(1.0f);
    mat3 broken = orthonormalize(parallel);
    EXPECT_FALSE(std::isfinite(broken.m01));
    dmat4 dparallel(1.0);
    dmat4 zeroed = orthonormalize(dparallel);
    EXPECT_EQ(zeroed.getColumn3(1), dvec3_zero);
    EXPECT_EQ(zeroed.getColumn3(2), dvec3_zero);
}

TEST(Matrix, JacobiMatchesEigen) {
    MathRandom random;
    for (int i = 0; i < 50; i++) {
        mat3 a(random.matrix()), m, ret, v, t;
        // A matrix times its own transpose is symmetric, which guarantees real eigenvalues and
        // perpendicular eigenvectors.
        mul(m, a, transpose(a));
        jacobi(ret, m, v);
        Eigen::Matrix3f e;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                e(r, c) = m.mat[mat3::index(r, c)];
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f> solver(e);
        float values[3] = {ret.m00, ret.m11, ret.m22};
        // Eigen returns eigenvalues in increasing order, while the diagonal is not relied on to
        // have any order, so it is sorted before the comparison.
        std::sort(values, values + 3);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(values[k], solver.eigenvalues()(k), 1e-3f);
        mat3 rebuilt, vd;
        // Multiplying v, the diagonal result and the transpose of v must give back m. This ties
        // each eigenvector column to its eigenvalue, which the sorted comparison alone cannot do.
        mul(rebuilt, mul(vd, v, ret), transpose(t, v));
        EXPECT_TRUE(compare(rebuilt, m, 1e-3f));
    }
    mat3 diagonal, ret, v;
    diagonal.setDiagonal(vec3(3.0f, 1.0f, 2.0f));
    // Both mirrored elements are set to keep the matrix symmetric. An off-diagonal value this
    // small must be left untouched, with no rotation applied, so v stays the identity.
    diagonal.m01 = diagonal.m10 = 1e-6f;
    jacobi(ret, diagonal, v);
    EXPECT_EQ(ret.m01, 1e-6f);
    EXPECT_EQ(v, mat3_identity);
}

TEST(Matrix, ConversionsKeepTheirBlocks) {
    MathRandom random;
    mat4 m = random.matrix();
    mat3 upper(m);
    EXPECT_EQ(upper.getRow(1), m.getRow3(1));
    EXPECT_EQ(mat4(upper).getRow(3), vec4(0.0f, 0.0f, 0.0f, 1.0f));
    dmat4 d(m);
    // Passing through dmat4 loses the random last row, which comes back as 0, 0, 0, 1; the
    // translation survives.
    EXPECT_EQ(mat4(d).getRow(3), vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(mat4(d).getColumn3(3), m.getColumn3(3));
    mat3 skew, crossed;
    vec3 a = random.vector(), b = random.vector();
    skew.setSkewSymmetric(a);
    EXPECT_EQ(skew * b, cross(a, b));
    // Crossing a with each column of the identity builds the same matrix that setSkewSymmetric
    // writes directly.
    cross(crossed, a, mat3_identity);
    EXPECT_EQ(crossed, skew);
    mat4 t;
    // Only the upper 3x3 block is transposed; the translation column is carried over as it is.
    transpose3(t, m);
    EXPECT_EQ(t.getColumn(3), m.getColumn(3));
    EXPECT_EQ(t.m01, m.m10);
}
