/*
 * Checks quaternion construction, matrix conversion, products, slerp, angle queries and
 * dual-quaternion decomposition. Tests with random input mostly build the same rotation in GLM and
 * compare the two; the others use hand-picked edge cases. Angles given to quat are in degrees
 * while GLM takes radians, so the GLM side converts them first.
 */
#include "MathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

static quat components(float x, float y, float z, float w) {
    quat q;
    q.x = x;
    q.y = y;
    q.z = z;
    q.w = w;
    return q;
}

TEST(Quat, ConstructionAndMatricesMatchGlm) {
    MathRandom random;
    for (int i = 0; i < 200; i++) {
        vec3 axis = random.vector();
        float angle = random(-360.0f, 360.0f);
        quat q(axis, angle);
        glm::vec3 unit = glm::normalize(glm::vec3(axis.x, axis.y, axis.z));
        glm::quat g = glm::angleAxis(glm::radians(angle), unit);
        EXPECT_EQ(q, fromGlm(g));
        EXPECT_TRUE(compare(q.getMat3(), fromGlm(glm::mat3_cast(g)), 1e-5f));
        // q and -q give the same matrix, so the sign is lost on the way back and only the rotation
        // can be compared.
        EXPECT_TRUE(sameRotation(quat(q.getMat3()), q));
        EXPECT_TRUE(sameRotation(quat(mat4(q, random.vector())), q));
        EXPECT_TRUE(sameRotation(quat(dmat4(q)), q));
        quat r = random.rotation();
        EXPECT_EQ(q * r, fromGlm(g * toGlm(r)));
        mat3 product;
        EXPECT_TRUE(compare((q * r).getMat3(), mul(product, q.getMat3(), r.getMat3()), 1e-5f));
        vec3 v = random.vector(5.0f);
        glm::vec3 gv = g * glm::vec3(v.x, v.y, v.z);
        EXPECT_TRUE(near(q * v, vec3(gv.x, gv.y, gv.z), 1e-4));
        EXPECT_TRUE(near(v * q, inverse(q) * v, 1e-4));
        dvec3 dv = q * dvec3(v);
        EXPECT_NEAR(dv.y, gv.y, 1e-4);
        float ax = random(-180.0f, 180.0f), ay = random(-180.0f, 180.0f),
              az = random(-180.0f, 180.0f);
        // The product turns a vector about z first, then y, then x.
        glm::quat euler = glm::angleAxis(glm::radians(ax), glm::vec3(1, 0, 0)) *
                          glm::angleAxis(glm::radians(ay), glm::vec3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(az), glm::vec3(0, 0, 1));
        EXPECT_TRUE(quat(ax, ay, az) == fromGlm(euler) ||
                    sameRotation(quat(ax, ay, az), fromGlm(euler), 1e-5f));
    }
}

TEST(Quat, MatrixToQuatCoversEveryBranch) {
    // A rotation matrix has trace 1 + 2 cos(angle): 3 at 0 degrees, 1 at 90 and -1 at 180. At 180
    // w is zero, so the conversion must start from a diagonal element instead, and the axes vary
    // which one is largest.
    const float angles[] = {0.0f, 90.0f, 179.0f, 180.0f, -170.0f};
    const vec3 axes[] = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 1, 0),
                         vec3(1, -2, 3)};
    for (const vec3 &axis : axes) {
        for (float angle : angles) {
            quat q(axis, angle);
            mat3 m = q.getMat3();
            EXPECT_TRUE(sameRotation(m.getQuat(), q)) << angle;
            EXPECT_TRUE(sameRotation(m.getQuat(), fromGlm(glm::quat_cast(toGlm(m)))));
        }
    }
    // A scaled matrix must not yield a unit quaternion: the conversion does not normalise.
    mat4 scaled;
    scaled.setScale(vec3(2.0f));
    quat q(scaled);
    EXPECT_GT(std::fabs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1.0f), 0.1f);
}

TEST(Quat, SlerpMatchesGlmAndTakesTheShorterArc) {
    MathRandom random;
    for (int i = 0; i < 200; i++) {
        quat a = random.rotation(), b = random.rotation();
        float k = random(0.0f, 1.0f);
        glm::quat g = glm::slerp(toGlm(a), toGlm(b), k);
        quat s = slerp(a, b, k);
        EXPECT_TRUE(sameRotation(s, fromGlm(g), 1e-4f));
    }
    quat a(vec3(1, 2, 3), 40.0f);
    // Both ends are the same rotation with opposite signs; a plain halfway blend would cancel to
    // zero.
    EXPECT_EQ(slerp(a, -a, 0.5f), a);
    quat b(vec3(0, 1, 0), 10.0f), ret;
    // Factors outside 0 to 1 must return the end itself, bit for bit, hence memcmp.
    slerp(ret, a, b, -1.0f);
    EXPECT_TRUE(std::memcmp(&ret, &a, sizeof(quat)) == 0);
    slerp(ret, a, b, 2.0f);
    EXPECT_TRUE(std::memcmp(&ret, &b, sizeof(quat)) == 0);
    EXPECT_EQ(slerp(a, a, 0.3f), a);
}

TEST(Quat, AxisAngleQueries) {
    vec3 axis;
    float angle;
    quat_identity.getAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, vec3_zero);
    // Angles past half a turn wrap: 270 - 360 = -90 about the unchanged axis.
    quat(vec3(0, 0, 1), 270.0f).getAxisAngle(axis, angle);
    EXPECT_NEAR(angle, -90.0f, 1e-3f);
    EXPECT_EQ(axis, vec3(0, 0, 1));
    EXPECT_EQ(quat(vec3_zero, 90.0f), components(0, 0, 0, std::cos(float(M_PI) / 4)));
    EXPECT_EQ(quat_identity * vec3(1, 2, 3), vec3(1, 2, 3));

    struct Twist {
        quat q;
        float expected;
    };
    // Only the turn about z counts. In the last case w = cos 20 * cos 12.5 and z = cos 20 * sin
    // 12.5, so the 40 degree tilt cancels in z / w and leaves 2 * 12.5 = 25.
    const Twist twists[] = {{quat(vec3(0, 0, 1), 30.0f), 30.0f},
                            {quat(vec3(0, 0, 1), -30.0f), -30.0f},
                            {quat(vec3(1, 0, 0), 40.0f), 0.0f},
                            {quat(vec3(1, 0, 0), 40.0f) * quat(vec3(0, 0, 1), 25.0f), 25.0f}};
    for (const Twist &t : twists)
        EXPECT_NEAR(t.q.getAngle(vec3(0, 0, 1)), t.expected, 1e-2f);
}

TEST(Quat, InverseIsTheConjugate) {
    quat q = components(1, 2, 3, 4);
    // The squared length is 30, yet nothing is divided by it, so inverse undoes a rotation only
    // for unit quaternions.
    EXPECT_EQ(inverse(q), components(-1, -2, -3, 4));
    EXPECT_EQ(normalize(q), components(1, 2, 3, 4) * components(0, 0, 0, 1.0f / std::sqrt(30.0f)));
    EXPECT_EQ(normalize(quat()), quat());
}

TEST(Quat, DualQuatCarriesTranslationAndScale) {
    MathRandom random;
    quat r = random.rotation();
    vec3 t = random.vector(10.0f);
    mat4 scale, m, rotation(r, t);
    scale.setScale(vec3(2.0f));
    // The scale applies before the rotation and translation, so t itself is not doubled.
    mul(m, rotation, scale);
    quat real, dual;
    decomposeDualQuat(m, real, dual);
    EXPECT_TRUE(sameRotation(normalize(real), r));
    EXPECT_NEAR(std::sqrt(real.x * real.x + real.y * real.y + real.z * real.z + real.w * real.w),
                2.0f, 1e-4f);
    // The translation comes back as 2 * dual * conjugate(rotation), with the dual's scalar
    // sign flipped back.
    quat rotationOnly = normalize(real), d = dual;
    d.w = -d.w;
    // Since inverse only conjugates, using real with its length of 2 would double the result.
    quat back = d * inverse(rotationOnly);
    EXPECT_TRUE(near(vec3(back.x, back.y, back.z) * 2.0f, t, 1e-3));
}
