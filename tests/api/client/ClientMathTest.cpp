// The exported math from the application's side, against GLM computing in double over the same
// random float inputs (within 1e-6 relative), dmat4 against numpy's float64, and the edge cases
// of the thresholds, layouts and point products.

#include "ClientOracle.h"

#include "Velorin/Math.h"

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/matrix_decompose.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Whether every element lies within 1e-6 of GLM's, relative to the larger of 1 and its size.
template <class T>
testing::AssertionResult nearGlm(const float *ours, const T *glm_values, int count,
                                 double tolerance = 1e-6) {
    for (int i = 0; i < count; i++) {
        double expected = double(glm_values[i]);
        // The limit is absolute up to 1 and relative above it: an expected 0.001 allows 1e-6, an
        // expected 250 allows 2.5e-4. Without the floor of 1, an expected zero would demand an
        // exact match.
        double limit = tolerance * std::max(1.0, std::fabs(expected));
        // The negated comparison catches NaN: every comparison with NaN is false, so a NaN on
        // either side fails here, where a plain "greater than limit" would let it through.
        if (!(std::fabs(double(ours[i]) - expected) <= limit))
            return testing::AssertionFailure()
                   << "element " << i << ": " << ours[i] << " against " << expected;
    }
    return testing::AssertionSuccess();
}

// Both sides are compared in storage order, so this holds our matrix to GLM's column-major layout
// as well as to its values.
testing::AssertionResult nearMat(const Velorin::mat4 &ours, const glm::dmat4 &glm_m) {
    return nearGlm(ours.mat, glm::value_ptr(glm_m), 16);
}

// A quaternion and its negation are one rotation.
testing::AssertionResult nearQuat(const Velorin::quat &ours, const glm::dquat &q) {
    const double same[4] = {q.x, q.y, q.z, q.w}, negated[4] = {-q.x, -q.y, -q.z, -q.w};
    const float values[4] = {ours.x, ours.y, ours.z, ours.w};
    // The sign is chosen for the quaternion as a whole, so a result with only some components
    // flipped fails both passes. The failure message then quotes the negated values.
    testing::AssertionResult result = nearGlm(values, same, 4);
    return result ? result : nearGlm(values, negated, 4);
}

// The seed is fixed and each test makes its own instance, so a failing case comes back on the next
// run and no test shifts the numbers of another.
class MathRandom {
public:
    float uniform(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    }
    Velorin::vec3 vec3(float low = -5.0f, float high = 5.0f) {
        return Velorin::vec3(uniform(low, high), uniform(low, high), uniform(low, high));
    }
    Velorin::mat4 mat4(float diagonal = 0.0f) {
        Velorin::mat4 m;
        // Elements 0, 5, 10 and 15 are the diagonal. With a diagonal of 3 they fall between 2 and
        // 4 while the rest stay within 1, which makes a nearly singular matrix, and so a badly
        // conditioned inverse, unlikely.
        for (int i = 0; i < 16; i++)
            m.mat[i] = uniform(-1.0f, 1.0f) + (i % 5 == 0 ? diagonal : 0.0f);
        return m;
    }
    Velorin::quat quat() {
        return Velorin::quat(vec3(-1.0f, 1.0f), uniform(-180.0f, 180.0f));
    }

private:
    std::mt19937 random{4242};
};

// Widening float to double is exact, so GLM starts from the very same inputs and the difference
// measured is that of our arithmetic.
glm::dmat4 glmOf(const Velorin::mat4 &m) {
    return glm::dmat4(glm::make_mat4(m.mat));
}

glm::dvec3 glmOf(const Velorin::vec3 &v) {
    return glm::dvec3(v.x, v.y, v.z);
}

glm::dquat glmOf(const Velorin::quat &q) {
    // GLM's constructor takes w first, unlike the x, y, z, w order used for our values.
    return glm::dquat(q.w, q.x, q.y, q.z);
}

TEST(ClientMath, ProductsAndInversesMatchGlm) {
    MathRandom random;
    for (int i = 0; i < 50; i++) {
        Velorin::mat4 a = random.mat4(), b = random.mat4(), c = random.mat4(3.0f);
        EXPECT_TRUE(nearMat(a * b, glmOf(a) * glmOf(b)));
        Velorin::mat4 product = a;
        product *= b;
        EXPECT_TRUE(nearMat(product, glmOf(a) * glmOf(b)));
        EXPECT_TRUE(nearMat(inverse(c), glm::inverse(glmOf(c))));
        // The affine inverse reads the upper three rows only.
        Velorin::mat4 affine = c;
        // Elements 3 and 15 lie in the bottom row, as do 7 and 11, which keep their random values.
        // An inverse4() that read any of them would drift from the reference below.
        affine.mat[3] = 0.5f;
        affine.mat[15] = 4.0f;
        glm::dmat4 g = glmOf(c);
        // The reference takes the upper three rows of c and a bottom row of 0 0 0 1, which is the
        // matrix inverse4() has to assume.
        g = glm::dmat4(glm::dvec4(g[0].x, g[0].y, g[0].z, 0.0), glm::dvec4(g[1].x, g[1].y, g[1].z, 0.0),
                       glm::dvec4(g[2].x, g[2].y, g[2].z, 0.0), glm::dvec4(g[3].x, g[3].y, g[3].z, 1.0));
        EXPECT_TRUE(nearMat(inverse4(affine), glm::inverse(g)));
        // A w of 1.5 weighs the last column by something other than 0 or 1, so a product that
        // ignored w or took it as 1 would show.
        Velorin::vec4 v(random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3), 1.5f);
        Velorin::vec4 av = a * v;
        glm::dvec4 gv = glmOf(a) * glm::dvec4(v.x, v.y, v.z, v.w);
        EXPECT_TRUE(nearGlm(&av.x, &gv.x, 4));
    }
}

TEST(ClientMath, ProjectionsAndPlacementsMatchGlm) {
    MathRandom random;
    for (int i = 0; i < 30; i++) {
        // The ranges keep left below right, bottom below top and near below far: each side spans
        // at least 2 and the depth at least 9, so no projection divides by zero.
        float l = random.uniform(-4, -1), r = random.uniform(1, 4), b = random.uniform(-3, -1),
              t = random.uniform(1, 3), n = random.uniform(0.1f, 1), f = random.uniform(10, 100);
        EXPECT_TRUE(nearMat(Velorin::ortho(l, r, b, t, n, f), glm::ortho<double>(l, r, b, t, n, f)));
        EXPECT_TRUE(nearMat(Velorin::frustum(l, r, b, t, n, f), glm::frustum<double>(l, r, b, t, n, f)));
        float fov = random.uniform(20, 120), aspect = random.uniform(0.5f, 2.5f);
        // Our field of view is in degrees, GLM's in radians.
        EXPECT_TRUE(nearMat(Velorin::perspective(fov, aspect, n, f),
                            glm::perspective<double>(glm::radians(double(fov)), aspect, n, f)));
        // The up vector is neither unit length nor square to the view direction, so both sides
        // have to orthogonalise it themselves.
        Velorin::vec3 eye = random.vec3(-1, 1), target = random.vec3(-1, 1), up = random.vec3(-1, 1);
        glm::dmat4 view = glm::lookAt(glmOf(eye), glmOf(target), glmOf(up));
        EXPECT_TRUE(nearMat(Velorin::lookAt(eye, target, up), view));
        // setTo() places an object where lookAt() views from it, so it must equal the inverse of
        // the view matrix.
        EXPECT_TRUE(nearMat(Velorin::setTo(eye, target, up), glm::inverse(view)));
        Velorin::dmat4 placed = Velorin::setTo(Velorin::dvec3(eye.x, eye.y, eye.z),
                                               Velorin::dvec3(target.x, target.y, target.z), up);
        EXPECT_TRUE(nearMat(Velorin::mat4(placed), glm::inverse(view)));
    }
}

TEST(ClientMath, QuaternionsComposeAndDecomposeAsGlm) {
    MathRandom random;
    for (int i = 0; i < 40; i++) {
        Velorin::vec3 axis = random.vec3(-1, 1);
        float angle = random.uniform(-180, 180);
        Velorin::quat q(axis, angle), p = random.quat();
        // GLM needs a unit axis, while ours is handed the raw one and has to normalise it to
        // match.
        glm::dquat gq = glm::angleAxis(glm::radians(double(angle)), glm::normalize(glmOf(axis)));
        // Fatal, because the rest of the loop body takes q and gq for the same rotation.
        ASSERT_TRUE(nearQuat(q, gq));
        EXPECT_TRUE(nearQuat(q * p, gq * glmOf(p)));
        EXPECT_TRUE(nearMat(Velorin::mat4(q), glm::mat4_cast(gq)));
        EXPECT_TRUE(nearQuat(Velorin::quat(Velorin::mat4(q)), gq));
        EXPECT_TRUE(nearQuat(Velorin::quat(Velorin::dmat4(q)), gq));
        float s = random.uniform(0.05f, 0.95f);
        // GLM's slerp negates one end when the dot product is negative, so ours must also take the
        // shorter arc to match.
        EXPECT_TRUE(nearQuat(slerp(q, p, s), glm::slerp(gq, glmOf(p), double(s))));

        Velorin::vec3 position = random.vec3(), scale = random.vec3(0.5f, 3.0f);
        // The scale applies first, then the rotation, then the move. With unequal scales another
        // order would give a different matrix.
        glm::dmat4 composed = glm::translate(glm::dmat4(1.0), glmOf(position)) *
                              glm::mat4_cast(gq) * glm::scale(glm::dmat4(1.0), glmOf(scale));
        Velorin::mat4 m = composeTransform(position, q, scale);
        EXPECT_TRUE(nearMat(m, composed));
        Velorin::dmat4 dm = composeTransform(Velorin::dvec3(position.x, position.y, position.z),
                                             q, scale);
        EXPECT_TRUE(nearMat(Velorin::mat4(dm), composed));
        // This overload carries the position in xyz and one scale for all three axes in w.
        Velorin::vec4 uniform(position.x, position.y, position.z, scale.x);
        EXPECT_TRUE(nearMat(composeTransform(uniform, q),
                            glm::translate(glm::dmat4(1.0), glmOf(position)) *
                                glm::mat4_cast(gq) *
                                glm::scale(glm::dmat4(1.0), glm::dvec3(scale.x))));

        glm::dvec3 g_scale, g_position, skew;
        glm::dvec4 perspective;
        glm::dquat g_rotation;
        // GLM wants somewhere to put skew and perspective, though neither is compared. The
        // rotations below are held to gq and not to g_rotation.
        ASSERT_TRUE(glm::decompose(composed, g_scale, g_rotation, g_position, skew, perspective));
        Velorin::vec3 d_position, d_scale;
        Velorin::quat d_rotation;
        decomposeTransform(m, d_position, d_rotation, d_scale);
        EXPECT_TRUE(nearGlm(&d_position.x, &g_position.x, 3));
        // Scales get ten times the default tolerance: one of 3 may be off by 3e-5.
        EXPECT_TRUE(nearGlm(&d_scale.x, &g_scale.x, 3, 1e-5));
        EXPECT_TRUE(nearQuat(d_rotation, gq));
        Velorin::dvec3 dd_position;
        decomposeTransform(dm, dd_position, d_rotation, d_scale);
        // nearGlm() takes floats, so the double position is checked by hand under the same limit.
        EXPECT_NEAR(dd_position.x, g_position.x, 1e-6 * std::max(1.0, std::fabs(g_position.x)));
        EXPECT_TRUE(nearGlm(&d_scale.x, &g_scale.x, 3, 1e-5));
        EXPECT_TRUE(nearQuat(d_rotation, gq));
    }
}

// dmat4's affine products and inverse against numpy, in float64.
TEST(ClientMath, DoubleMatricesMatchNumpy) {
    std::mt19937 random(12);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<std::pair<Velorin::dmat4, Velorin::dmat4>> cases;
    std::vector<std::string> lines;
    for (int i = 0; i < 30; i++) {
        Velorin::dmat4 a, b;
        // A dmat4 stores twelve numbers, four columns of three, so its diagonal is 0, 4 and 8.
        // Raising it by 3 in a helps keep a invertible; b is only multiplied.
        for (int k = 0; k < 12; k++) {
            a.mat[k] = uniform(random) + (k % 4 == 0 ? 3.0 : 0.0);
            b.mat[k] = uniform(random) * 10.0;
        }
        std::ostringstream line;
        // Seventeen significant digits bring a double back unchanged. The default six would lose
        // far more than the 1e-12 allowed below.
        line.precision(17);
        for (int k = 0; k < 24; k++)
            line << (k ? " " : "") << (k < 12 ? a.mat[k] : b.mat[k - 12]);
        cases.emplace_back(a, b);
        lines.push_back(line.str());
    }
    // All cases go in one request and are matched to their answers by position. Each answer holds
    // the twelve numbers of the product, then the twelve of the inverse of a.
    std::vector<std::string> answers = askOracle("dmat4", lines);
    for (size_t i = 0; i < cases.size(); i++) {
        std::istringstream words(answers[i]);
        double expected[24] = {};
        for (double &value : expected)
            words >> value;
        Velorin::dmat4 product = cases[i].first * cases[i].second;
        Velorin::dmat4 inverted = inverse(cases[i].first);
        for (int k = 0; k < 12; k++) {
            EXPECT_NEAR(product.mat[k], expected[k], 1e-12 * std::max(1.0, std::fabs(expected[k])));
            EXPECT_NEAR(inverted.mat[k], expected[12 + k],
                        1e-12 * std::max(1.0, std::fabs(expected[12 + k])));
        }
    }
}

TEST(ClientMath, ThresholdsLayoutsAndPointProducts) {
    Velorin::vec3 zero = normalize(Velorin::vec3(0, 0, 0));
    EXPECT_EQ(zero.x + zero.y + zero.z, 0.0f);
    // A length of 1e-10 is too short to be scaled up to 1: the vector is multiplied by 1e9, giving
    // 0.1. The double version does the same.
    Velorin::vec3 tiny = normalize(Velorin::vec3(1e-10f, 0, 0));
    EXPECT_NEAR(tiny.x, 0.1f, 1e-7f);
    Velorin::dvec3 dtiny = normalize(Velorin::dvec3(1e-10, 0, 0));
    EXPECT_NEAR(dtiny.x, 0.1, 1e-12);
    EXPECT_NEAR(length(normalize(Velorin::dvec4(1, 2, 3, 4))), 1.0, 1e-15);
    // The vec3 counts as a point with w of 1, so 1 + 2 + 3 + 10 makes 16.
    EXPECT_FLOAT_EQ(dot(Velorin::vec3(1, 2, 3), Velorin::vec4(1, 1, 1, 10)), 16.0f);
    Velorin::vec3 c = cross(Velorin::vec3(1, 0, 0), Velorin::vec3(0, 1, 0));
    EXPECT_EQ(c.z, 1.0f);

    struct Difference {
        float by;
        int equal;
    };
    for (Difference d : {Difference{5e-7f, 1}, Difference{2e-6f, 0}}) {
        Velorin::mat4 m0, m1;
        // Elements 6 here and 7 in the dmat4 are off the diagonal, where a default matrix holds 0,
        // so the difference is exactly the number added. The equality threshold lies between 5e-7
        // and 2e-6.
        m1.mat[6] += d.by;
        EXPECT_EQ(m0 == m1, d.equal) << d.by;
        EXPECT_EQ(m0 != m1, !d.equal) << d.by;
        Velorin::dmat4 d0, d1;
        d1.mat[7] += d.by;
        EXPECT_EQ(d0 == d1, d.equal) << d.by;
    }

    float rows[16];
    for (int i = 0; i < 16; i++)
        rows[i] = float(i);
    // With the flag set the numbers are read by rows, so element 4, the top of the second column,
    // takes rows[1]; without it, it takes rows[4].
    Velorin::mat4 row_major(rows, 1);
    EXPECT_EQ(row_major.mat[4], 1.0f);
    EXPECT_EQ(row_major.getRow(0).y, 1.0f);
    EXPECT_EQ(Velorin::mat4(rows).mat[4], 4.0f);
    double drows[16];
    for (int i = 0; i < 16; i++)
        drows[i] = i;
    // Element 3 is the top of the second column. Read by rows it is drows[1], as columns of four
    // drows[4], and as columns of three drows[3].
    EXPECT_EQ(Velorin::dmat4(drows, 1).mat[3], 1.0);
    EXPECT_EQ(Velorin::dmat4(drows, 0, 1).mat[3], 4.0);
    EXPECT_EQ(Velorin::dmat4(drows).mat[3], 3.0);

    Velorin::vec3 moved = translate(Velorin::vec3(1, 2, 3)) * Velorin::vec3(0, 0, 0);
    // The weights put each axis in its own digit: 1 + 20 + 300 is 321, so swapped axes would show.
    EXPECT_EQ(moved.x + moved.y * 10 + moved.z * 100, 321.0f);
    Velorin::mat4 projection = Velorin::perspective(60.0f, 1.0f, 1.0f, 100.0f);
    Velorin::vec3 projected = projection * Velorin::vec3(1, 1, -10);
    glm::dvec4 clip = glm::perspective<double>(glm::radians(60.0), 1.0, 1.0, 100.0) *
                      glm::dvec4(1, 1, -10, 1);
    EXPECT_NEAR(projected.z, clip.z, 1e-4);
    // A matrix times a vec3 takes w as 1 but does not divide by the resulting w: z stays near
    // 8.18, where the divided value would be near 0.82.
    EXPECT_GT(std::fabs(projected.z - clip.z / clip.w), 1.0);

    Velorin::mat4 m = translate(Velorin::vec3(4, 5, 6)) * Velorin::rotateZ(30.0f);
    Velorin::mat4 t3 = transpose3(m), t = transpose(m);
    // transpose3() turns the upper three by three block and leaves the translation 4, 5, 6 in its
    // column, while transpose() moves it to the bottom row; either way the sum is 15.
    EXPECT_EQ(t3.mat[12] + t3.mat[13] + t3.mat[14], 15.0f);
    EXPECT_EQ(t.mat[3] + t.mat[7] + t.mat[11], 15.0f);
    EXPECT_EQ(t3.mat[1], m.mat[4]);
    Velorin::mat4 skewed = m;
    skewed.mat[3] = 2.0f;
    skewed.mat[15] = 7.0f;
    Velorin::mat4 inverted = inverse4(skewed);
    EXPECT_EQ(inverted.getRow(3).x + inverted.getRow(3).y + inverted.getRow(3).z, 0.0f);
    EXPECT_EQ(inverted.getRow(3).w, 1.0f);
    // Although the bottom row of skewed was spoiled, its inverse undoes m, within the tolerance of
    // the matrix comparison.
    EXPECT_TRUE(inverted * m == Velorin::mat4());
    EXPECT_TRUE(Velorin::rotateX(90.0) * Velorin::dmat4() == Velorin::dmat4(Velorin::rotateX(90.0f)));
}

} // namespace
