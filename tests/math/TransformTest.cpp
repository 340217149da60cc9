/*
 * Holds the matrix builders, the decompositions and the projection hook to GLM's results, or to a
 * property such as an inverse or a fixed point, largely on random inputs. Angles go to the engine
 * in degrees and to GLM in radians, and GLM matrices pass through fromGlm before they are
 * compared. The double forms are tried at positions so large that float arithmetic would swallow
 * the small offsets. The one state that outlives a test body is apiProjection, a function pointer
 * that the ProjectionHook fixture resets after each of its tests.
 */
#include "math/Transform.h"
#include "math/Projection.h"

#include "MathTestUtil.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

static glm::vec3 toGlm(const vec3 &v) {
    return glm::vec3(v.x, v.y, v.z);
}

// Gives the homogeneous result without dividing. The w of 1 lets the translation column act, and
// under an affine matrix it stays 1. Under a perspective matrix the caller must divide by w, as
// clipDepth does.
static vec4 transformPoint(const mat4 &m, const vec3 &p) {
    vec4 ret;
    return mul(ret, m, vec4(p, 1.0f));
}

TEST(Transform, BuildersMatchGlm) {
    MathRandom random;
    for (int i = 0; i < 100; i++) {
        vec3 v = random.vector(10.0f), axis = random.vector();
        float angle = random(-360.0f, 360.0f);
        glm::mat4 one(1.0f);
        float radians = angle * MATH_DEG2RAD;
        glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        mat4 axisRotations[3] = {rotateX(angle), rotateY(angle), rotateZ(angle)};
        mat3 axisRotations3[3] = {rotateX3(angle), rotateY3(angle), rotateZ3(angle)};
        EXPECT_TRUE(compare(translate(v), fromGlm(glm::translate(one, toGlm(v))), tolerance));
        EXPECT_TRUE(compare(translate(v.x, v.y, v.z), translate(v), 1e-7f));
        EXPECT_TRUE(compare(scale(v), fromGlm(glm::scale(one, toGlm(v))), tolerance));
        EXPECT_TRUE(compare(scale3(v.x, v.y, v.z), mat3(scale(v)), tolerance));
        // The engine's rotate and rotate3 get the axis as drawn, with whatever length it has, so
        // agreeing with a rotation about the unit axis requires them to normalise it themselves.
        glm::mat4 expected = glm::rotate(one, radians, glm::normalize(toGlm(axis)));
        EXPECT_TRUE(compare(rotate(axis, angle), fromGlm(expected), tolerance));
        EXPECT_TRUE(compare(rotate(axis.x, axis.y, axis.z, angle), fromGlm(expected), tolerance));
        EXPECT_TRUE(compare(rotate3(axis, angle), mat3(fromGlm(expected)), tolerance));
        for (int a = 0; a < 3; a++) {
            glm::mat4 single = glm::rotate(one, radians, axes[a]);
            EXPECT_TRUE(compare(axisRotations[a], fromGlm(single), tolerance)) << a;
            EXPECT_TRUE(compare(axisRotations3[a], mat3(fromGlm(single)), tolerance)) << a;
        }
        // Floats near 1e9 are 64 apart, so an offset of a few units would vanish if the double
        // overload passed through float. The exact comparison of far.x below catches that.
        dvec3 far(1e9 + v.x, -1e9, 0.25);
        dmat4 t = translate(far);
        EXPECT_EQ(t.getColumn3(3).x, far.x);
        EXPECT_TRUE(compare(t, translate(far.x, far.y, far.z)));
        EXPECT_TRUE(compare(mat3(t), mat3_identity));
    }
}

// A reflection has I - 2nn^T as its 3x3 part and must undo itself when applied twice. The plane is
// (n, d) with n of unit length, and its points satisfy dot(n, p) + d = 0.
TEST(Transform, ReflectMirrorsPointsInThePlane) {
    MathRandom random;
    for (int i = 0; i < 100; i++) {
        vec3 n = normalize(random.vector());
        float d = random(-5.0f, 5.0f);
        vec4 plane(n, d);
        mat4 m = reflect(plane);
        glm::mat3 upper = glm::mat3(1.0f) - 2.0f * glm::outerProduct(toGlm(n), toGlm(n));
        EXPECT_TRUE(compare(mat3(m), fromGlm(upper), tolerance));
        vec3 p = random.vector(10.0f);
        // Moves p back through the plane by twice its signed distance. With n = (0, 0, 1), d = -2
        // and p at z = 5 the distance is 3, so the mirrored z is 5 - 6 = -1.
        vec3 mirrored = p - n * (2.0f * (dot(n, p) + d));
        EXPECT_TRUE(near(transformPoint(m, p), vec4(mirrored, 1.0f), 1e-4));
        mat4 twice;
        EXPECT_TRUE(compare(mul(twice, m, m), mat4_identity, tolerance));
        dmat4 dm = reflect(dvec4(plane));
        EXPECT_TRUE(compare(mat4(dm), m, tolerance));
    }
}

// The field order is a contract: randomProjectionCase fills the struct by position, and the tests
// unpack it by position as l, r, b, t, n, f, the argument order of ortho and frustum.
struct ProjectionCase {
    float left, right, bottom, top, znear, zfar;
};

static ProjectionCase randomProjectionCase(MathRandom &random) {
    float left = random(-5.0f, 1.0f), bottom = random(-5.0f, 1.0f);
    float znear = random(0.01f, 2.0f);
    return {left,  left + random(0.5f, 5.0f),   bottom, bottom + random(0.5f, 5.0f),
            znear, znear + random(1.0f, 500.0f)};
}

TEST(Projection, BuildersMatchGlm) {
    MathRandom random;
    for (int i = 0; i < 200; i++) {
        auto [l, r, b, t, n, f] = randomProjectionCase(random);
        EXPECT_TRUE(
            compare(ortho(l, r, b, t, n, f), fromGlm(glm::ortho(l, r, b, t, n, f)), tolerance));
        EXPECT_TRUE(
            compare(frustum(l, r, b, t, n, f), fromGlm(glm::frustum(l, r, b, t, n, f)), tolerance));
        float fov = random(5.0f, 170.0f), aspect = random(0.3f, 3.0f);
        // The field of view is the vertical one and aspect is width over height, as GLM takes
        // them.
        glm::mat4 expected = glm::perspective(fov * MATH_DEG2RAD, aspect, n, f);
        EXPECT_TRUE(compare(perspective(fov, aspect, n, f), fromGlm(expected), tolerance));
    }
}

// The cotangent of half of 90 degrees is 1, so m11 must be exactly 1 and m00 exactly 1 / aspect.
// The == comparison leaves no room for rounding left behind by the tangent.
TEST(Projection, NinetyDegreesIsExact) {
    for (float aspect : {1.0f, 1.5f, 0.75f, 16.0f / 9.0f}) {
        mat4 p = perspective(90.0f, aspect, 0.1f, 100.0f);
        EXPECT_EQ(p.m11, 1.0f);
        EXPECT_EQ(p.m00, 1.0f / aspect);
    }
}

TEST(Projection, DecomposeRecoversNearAndFar) {
    float znear, zfar;
    decomposeProjection(perspective(60.0f, 1.5f, 0.1f, 1000.0f), znear, zfar);
    EXPECT_NEAR(znear, 0.1f, 1e-6f);
    // For this matrix m22 is about -1.0002, so m22 + 1 is about -0.0002. One float step near 1
    // (1.2e-7) then shifts the recovered far distance by about 0.6, hence the wide tolerance.
    EXPECT_NEAR(zfar, 1000.0f, 5.0f);
    decomposeProjection(ortho(-1.0f, 1.0f, -1.0f, 1.0f, 2.0f, 50.0f), znear, zfar);
    EXPECT_FLOAT_EQ(znear, 2.0f);
    EXPECT_FLOAT_EQ(zfar, 50.0f);
    MathRandom random;
    for (int i = 0; i < 100; i++) {
        auto [l, r, b, t, n, f] = randomProjectionCase(random);
        decomposeProjection(ortho(l, r, b, t, n, f), znear, zfar);
        // In an orthographic matrix both distances come from terms scaled by the whole depth
        // range, so the error of the near distance also grows with far and is measured against it.
        EXPECT_NEAR(znear, n, 1e-3f * f);
        EXPECT_NEAR(zfar, f, 1e-3f * f);
        decomposeProjection(frustum(l, r, b, t, n, f), znear, zfar);
        // The near distance of a frustum divides by m22 - 1, which is about -2 and loses no
        // digits, so a tolerance relative to near itself is enough.
        EXPECT_NEAR(znear, n, 1e-4f * n);
        // The far distance loses digits in m22 + 1 as the ratio far / near grows.
        EXPECT_NEAR(zfar, f, 1e-6f * f * f / n);
    }
}

TEST(Projection, SymmetricEnclosesTheOffCentreFrustum) {
    MathRandom random;
    for (int i = 0; i < 100; i++) {
        auto [l, r, b, t, n, f] = randomProjectionCase(random);
        // On each axis the symmetric volume reaches as far as the more distant side. Bounds of -1
        // and 3 become -3 and 3. symmetricProjection is handed only the matrix, so it has to work
        // these extents out from its entries.
        float x = std::fmax(std::fabs(l), std::fabs(r)), y = std::fmax(std::fabs(b), std::fabs(t));
        glm::mat4 expected = glm::frustum(-x, x, -y, y, n, f);
        EXPECT_TRUE(
            compare(symmetricProjection(frustum(l, r, b, t, n, f)), fromGlm(expected), tolerance));
    }
}

// Clip-space z of a point: where it lies between the near (-w) and far (+w) planes.
static float clipDepth(const mat4 &projection, const vec3 &p) {
    vec4 clip = transformPoint(projection, p);
    return clip.z / clip.w;
}

// An oblique projection replaces the depth row so that the given plane takes over the near plane.
// The test reads clip depth on the plane and one unit to either side. Those points have z of -4 or
// less, so w is positive and the division keeps the order of depths.
TEST(Projection, ObliqueKeepsThePlanesFrontSide) {
    mat4 p = perspective(70.0f, 1.25f, 0.5f, 200.0f);
    MathRandom random;
    for (int i = 0; i < 100; i++) {
        // A plane crossing the view ahead of the camera, facing away from it.
        vec3 n = normalize(vec3(random(-0.5f, 0.5f), random(-0.5f, 0.5f), -1.0f));
        vec3 onPlane(random(-1.0f, 1.0f), random(-1.0f, 1.0f), random(-20.0f, -5.0f));
        // Choosing w as -dot(n, onPlane) makes the plane equation zero at onPlane. Before n is
        // normalised that dot product is at least 5 - 0.5 - 0.5 = 4, so the camera at the origin
        // is always on the negative side and the points beyond the plane are in front.
        vec4 plane(n, -dot(n, onPlane));
        mat4 oblique = obliqueProjection(p, plane);
        // Rows 0, 1 and 3 yield clip x, y and w. Keeping them means a point stays at the same
        // place on screen and only its depth changes.
        for (int row : {0, 1, 3})
            EXPECT_TRUE(near(oblique.getRow(row), p.getRow(row), 1e-5)) << row;
        EXPECT_NEAR(clipDepth(oblique, onPlane), -1.0f, 1e-3f);
        EXPECT_GT(clipDepth(oblique, onPlane + n), -1.0f);
        EXPECT_LT(clipDepth(oblique, onPlane - n), -1.0f);
        // The plane equation's scale is not part of the plane.
        EXPECT_TRUE(compare(obliqueProjection(p, plane * random(0.01f, 100.0f)), oblique, 1e-4f));
        // Turned towards the camera, the plane becomes the far plane and its front stays.
        mat4 facing = obliqueProjection(p, -plane);
        // Negating all four components keeps the same plane but swaps its sides, so the camera is
        // now in front of it. Depth therefore reaches +1 on the plane, and onPlane - n, on the
        // camera's side, falls inside the range.
        EXPECT_NEAR(clipDepth(facing, onPlane), 1.0f, 1e-3f);
        EXPECT_LT(clipDepth(facing, onPlane - n), 1.0f);
        EXPECT_GT(clipDepth(facing, onPlane - n), -1.0f);
        EXPECT_GT(clipDepth(facing, onPlane + n), 1.0f);
    }
}

TEST(Projection, ObliqueWithTheNearPlaneIsTheProjection) {
    // A unit plane at the near distance has |c.z| well below 1 in clip space, so scaling by a
    // truncated |c.z| would leave it unscaled and move the far plane.
    for (float scaleFactor : {1.0f, 0.25f, 1.5f, 40.0f}) {
        mat4 p = perspective(60.0f, 1.5f, 0.5f, 100.0f);
        // The equation -z - 0.5 = 0 is the near plane z = -0.5 with its front away from the
        // camera. The factor multiplies all four components, which leaves the plane where it is.
        vec4 nearPlane = vec4(0.0f, 0.0f, -1.0f, -0.5f) * scaleFactor;
        EXPECT_TRUE(compare(obliqueProjection(p, nearPlane), p, 1e-4f)) << scaleFactor;
        // Being off centre, this frustum has nonzero entries in the third column of its x and y
        // rows: 0.2 / 0.8 = 0.25 and 0.2 / 0.6 = 0.33. The symmetric perspective matrix above has
        // zeros there and would not exercise those terms.
        mat4 f = frustum(-0.3f, 0.5f, -0.2f, 0.4f, 0.5f, 100.0f);
        EXPECT_TRUE(compare(obliqueProjection(f, nearPlane), f, 1e-4f)) << scaleFactor;
    }
}

TEST(Transform, LookAtMatchesGlmAndInvertsSetTo) {
    MathRandom random;
    for (int i = 0; i < 200; i++) {
        vec3 position = random.vector(50.0f), target = random.vector(50.0f);
        vec3 up = normalize(random.vector());
        glm::mat4 expected = glm::lookAt(toGlm(position), toGlm(target), toGlm(up));
        mat4 view = lookAt(position, target, up);
        EXPECT_TRUE(compare(view, fromGlm(expected), tolerance));
        mat4 object = setTo(position, target, up), product;
        // setTo places an object where lookAt would place a camera, so the one matrix is the
        // inverse of the other and the product must be the identity.
        EXPECT_TRUE(compare(mul(product, object, view), mat4_identity, tolerance));
        // The position must arrive in the translation column unrounded, and the bottom row must be
        // exactly affine, so both are compared without a tolerance.
        EXPECT_EQ(object.getColumn3(3), position);
        EXPECT_EQ(object.getRow(3), vec4(0.0f, 0.0f, 0.0f, 1.0f));
        // The object's +z points from the target to it.
        EXPECT_TRUE(near(object.getColumn3(2), normalize(position - target), 1e-5));
    }
}

TEST(Transform, DoubleLookAtKeepsFarPositions) {
    MathRandom random;
    for (int i = 0; i < 50; i++) {
        // Floats at 3e7 are 2 apart, so offsets within 100 units would be badly rounded if either
        // double builder dropped to float before subtracting.
        dvec3 base(3e7, -2e7, 1e6);
        vec3 offset = random.vector(100.0f), look = random.vector(100.0f);
        dvec3 position = base + dvec3(offset), target = base + dvec3(look);
        vec3 up(0.0f, 0.0f, 1.0f);
        dmat4 object = setTo(position, target, up), view = lookAt(position, target, up);
        EXPECT_EQ(object.getColumn3(3).x, position.x);
        // The rotation depends only on position - target, where base cancels out. It must
        // therefore equal the rotation built near the origin from the two offsets alone.
        EXPECT_TRUE(compare(mat3(object), mat3(setTo(offset, look, up)), 1e-5f));
        // Far from the origin the view still puts the eye at 0 and the target straight ahead.
        dvec3 eye, ahead;
        EXPECT_TRUE(near(mul(eye, view, position), dvec3_zero, 1e-9));
        EXPECT_TRUE(near(mul(ahead, view, target), dvec3(0.0, 0.0, -length(offset - look)), 1e-4));
        glm::dmat4 expected =
            glm::lookAt(glm::dvec3(position.x, position.y, position.z),
                        glm::dvec3(target.x, target.y, target.z), glm::dvec3(up.x, up.y, up.z));
        for (int c = 0; c < 4; c++) {
            // The translation is the rotation applied to the negated position, so rotation entries
            // that differ by 1e-6 move it by about 30 units at 3e7. That is why column 3 gets a
            // tolerance of 50. Note also that element takes the row first while GLM indexes the
            // column first.
            for (int r = 0; r < 3; r++)
                EXPECT_NEAR(view.element(r, c), expected[c][r], c == 3 ? 50.0 : 1e-5);
        }
    }
}

// The object's z axis comes out as (0, 0, 1), parallel to up, so the cross product for the side
// axis is zero. The result holds zero columns rather than NaN, but it is singular and cannot be
// inverted, so callers who need a full frame must pass another up.
TEST(Transform, SetToWithUpAlongTheViewHasZeroSideColumns) {
    mat4 m = setTo(vec3(1.0f, 2.0f, 3.0f), vec3(1.0f, 2.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m.getColumn3(0), vec3_zero);
    EXPECT_EQ(m.getColumn3(1), vec3_zero);
    EXPECT_EQ(m.getColumn3(2), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m.getColumn3(3), vec3(1.0f, 2.0f, 3.0f));
}

// The reference order for composing: scale first along the object's own axes, then rotate, then
// translate.
static glm::mat4 glmCompose(const vec3 &position, const quat &q, const vec3 &s) {
    return glm::translate(glm::mat4(1.0f), toGlm(position)) * glm::mat4_cast(toGlm(q)) *
           glm::scale(glm::mat4(1.0f), toGlm(s));
}

TEST(Transform, ComposeMatchesGlmAndDecomposesBack) {
    MathRandom random;
    for (int i = 0; i < 200; i++) {
        vec3 position = random.vector(100.0f),
             s(random(0.1f, 4.0f), random(0.1f, 4.0f), random(0.1f, 4.0f));
        quat q = random.rotation();
        mat4 m = composeTransform(position, q, s);
        EXPECT_TRUE(compare(m, fromGlm(glmCompose(position, q, s)), tolerance));
        vec3 p2, s2;
        quat q2;
        decomposeTransform(m, p2, q2, s2);
        EXPECT_EQ(p2, position);
        EXPECT_TRUE(near(s2, s, 1e-4));
        // q and -q are the same rotation, and a matrix does not record which of them built it, so
        // the quaternions are compared as rotations.
        EXPECT_TRUE(sameRotation(q2, q, 1e-5f));
        float uniform = random(0.1f, 4.0f);
        // This overload packs a uniform scale into w beside the position, and must agree with the
        // three-component form given the same scale on every axis.
        mat4 u = composeTransform(vec4(position, uniform), q);
        EXPECT_TRUE(compare(u, composeTransform(position, q, vec3(uniform)), tolerance));
        vec4 p4;
        decomposeTransform(u, p4, q2);
        EXPECT_TRUE(near(p4, vec4(position, uniform), 1e-4));
        EXPECT_TRUE(sameRotation(q2, q, 1e-5f));
        // Floats at 5e8 are 32 apart. The 3x3 part must match the float matrix, while the x
        // position has to come back exactly through the double overloads.
        dvec3 far = dvec3(position) + dvec3(5e8, -5e8, 1e8);
        dmat4 d = composeTransform(far, q, s);
        EXPECT_TRUE(compare(mat3(d), mat3(m)));
        dvec3 farBack;
        decomposeTransform(d, farBack, q2, s2);
        EXPECT_EQ(farBack.x, far.x);
        EXPECT_TRUE(near(s2, s, 1e-4));
        EXPECT_TRUE(sameRotation(q2, q, 1e-5f));
    }
}

TEST(Transform, DecomposeOfUniformScaleTwo) {
    quat q(vec3(1.0f, 2.0f, -1.0f), 35.0f);
    vec3 position(4.0f, -5.0f, 6.0f), p, s;
    quat r;
    decomposeTransform(composeTransform(position, q, vec3(2.0f)), p, r, s);
    EXPECT_EQ(p, position);
    EXPECT_TRUE(sameRotation(r, q, 1e-6f));
    EXPECT_TRUE(near(s, vec3(2.0f), 1e-5));
}

// A matrix tells that it mirrors, not which axis was negated. Here diag(-1, 1, 1) comes back as a
// half turn about y, diag(-1, 1, -1), times the scale (1, 1, -1). The parts differ from those put
// in, but their product is the same matrix.
TEST(Transform, NegativeScaleComesBackAsAMirrorInZ) {
    vec3 p, s;
    quat r;
    decomposeTransform(composeTransform(vec3_zero, quat_identity, vec3(-1.0f, 1.0f, 1.0f)), p, r,
                       s);
    EXPECT_TRUE(sameRotation(r, quat(vec3(0.0f, 1.0f, 0.0f), 180.0f), 1e-6f));
    EXPECT_TRUE(near(s, vec3(1.0f, 1.0f, -1.0f), 1e-6));
    MathRandom random;
    for (int i = 0; i < 100; i++) {
        mat4 m = random.affine(), back;
        decomposeTransform(m, p, r, s);
        back = composeTransform(p, r, s);
        // Position, rotation and scale cannot express shear, so this round trip works only for
        // matrices whose 3x3 columns are at right angles.
        EXPECT_TRUE(compare(back, m, tolerance));
        EXPECT_GT(s.x, 0.0f);
        EXPECT_LT(s.z, 0.0f);
        EXPECT_NEAR(std::fabs(determinant(mat3(r.getMat3()))), 1.0f, 1e-5f);
    }
}

// Matrices are blended by their parts: position and scale linearly, rotation by slerp. Blending
// the entries would not do: halfway between the identity and a half turn about z, the entries 1
// and -1 average to 0 and flatten the object.
TEST(Transform, LerpInterpolatesTheParts) {
    MathRandom random;
    for (int i = 0; i < 100; i++) {
        vec3 pa = random.vector(10.0f), pb = random.vector(10.0f);
        vec3 sa(random(0.5f, 2.0f)), sb(random(0.5f, 2.0f), random(0.5f, 2.0f), random(0.5f, 2.0f));
        quat qa = random.rotation(), qb = random.rotation();
        mat4 a = composeTransform(pa, qa, sa), b = composeTransform(pb, qb, sb);
        EXPECT_TRUE(compare(lerp(a, b, 0.0f), a, tolerance));
        EXPECT_TRUE(compare(lerp(a, b, 1.0f), b, tolerance));
        float k = random(0.0f, 1.0f);
        glm::quat rotation = glm::slerp(toGlm(qa), toGlm(qb), k);
        glm::mat4 expected = glmCompose(lerp(pa, pb, k), fromGlm(rotation), lerp(sa, sb, k));
        EXPECT_TRUE(compare(lerp(a, b, k), fromGlm(expected), 1e-3f));
        dvec3 base(2e8, 0.0, -3e8);
        dmat4 da = composeTransform(base + dvec3(pa), qa, sa);
        dmat4 db = composeTransform(base + dvec3(pb), qb, sb);
        dmat4 mid = lerp(da, db, double(k));
        // Floats at 2e8 are 16 apart, so the blend of positions must run in double. Subtracting
        // base first lets the remainder be checked against the small offsets.
        EXPECT_NEAR(mid.m03 - base.x, pa.x + (pb.x - pa.x) * k, 1e-5);
        EXPECT_TRUE(compare(mat3(mid), mat3(lerp(a, b, k)), 1e-5f));
    }
}

// The faces run +x, -x, +y, -y, +z, -z. Up is -y except on the two y faces, where it would be
// parallel to the view direction, so they use +z and -z instead.
TEST(Transform, CubeTransformsAreTheOpenGLFaceViews) {
    struct Face {
        glm::vec3 forward, up;
    } faces[6] = {{{1, 0, 0}, {0, -1, 0}},  {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                  {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}},  {{0, 0, -1}, {0, -1, 0}}};
    for (int face = 0; face < 6; face++) {
        glm::mat4 view = glm::lookAt(glm::vec3(0.0f), faces[face].forward, faces[face].up);
        EXPECT_TRUE(compare(cubeTransform(face), fromGlm(view), tolerance)) << face;
    }
    // Indices outside 0 to 5 fall back to the identity on either side of the range.
    EXPECT_TRUE(compare(cubeTransform(6), mat4_identity));
    EXPECT_TRUE(compare(cubeTransform(-1), mat4_identity));
}

// The setters change a global function pointer, so TearDown puts the OpenGL one back. Without
// that, a test run afterwards in the same process would start with a Direct3D projection.
class ProjectionHook : public testing::Test {
protected:
    void TearDown() override { setGLProjection(); }
};

TEST_F(ProjectionHook, StartsAsOpenGLAndPassesTheProjectionThrough) {
    EXPECT_EQ(apiProjection, &glProjection);
    mat4 p = perspective(60.0f, 1.5f, 0.1f, 100.0f);
    // Comparing addresses shows that the OpenGL hook returns its argument by reference, with no
    // copy. Given a temporary, the result is valid only until the end of the full expression.
    EXPECT_EQ(&apiProjection(p, 640, 480), &p);
}

// OpenGL depth runs from -1 to 1 and Direct3D depth from 0 to 1, so clip z becomes (z + w) / 2: -w
// goes to 0 and w stays w. Perspective and orthographic inputs are both needed because their w
// rows differ.
TEST_F(ProjectionHook, Direct3D11MapsDepthToZeroOne) {
    setD3D11Projection();
    EXPECT_EQ(apiProjection, &d3d11Projection);
    MathRandom random;
    for (int i = 0; i < 50; i++) {
        auto [l, r, b, t, n, f] = randomProjectionCase(random);
        float fov = random(10.0f, 150.0f), aspect = random(0.5f, 2.0f);
        EXPECT_TRUE(compare(apiProjection(perspective(fov, aspect, n, f), 800, 600),
                            fromGlm(glm::perspectiveRH_ZO(fov * MATH_DEG2RAD, aspect, n, f)),
                            tolerance));
        EXPECT_TRUE(compare(apiProjection(ortho(l, r, b, t, n, f), 800, 600),
                            fromGlm(glm::orthoRH_ZO(l, r, b, t, n, f)), tolerance));
        EXPECT_TRUE(compare(apiProjection(frustum(l, r, b, t, n, f), 800, 600),
                            fromGlm(glm::frustumRH_ZO(l, r, b, t, n, f)), tolerance));
    }
}

TEST_F(ProjectionHook, Direct3D9AddsTheHalfPixelOffset) {
    mat4 p = perspective(75.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
    // The Direct3D 11 result serves as the baseline. It has the same depth range without the pixel
    // shift, so any difference in x or y is the shift alone.
    setD3D11Projection();
    mat4 remapped = apiProjection(p, 1024, 768);
    setD3D9Projection();
    EXPECT_EQ(apiProjection, &d3d9Projection);
    mat4 shifted = apiProjection(p, 1024, 768);
    MathRandom random;
    for (int i = 0; i < 20; i++) {
        vec3 point(random(-5.0f, 5.0f), random(-5.0f, 5.0f), random(-100.0f, -2.0f));
        vec4 a = transformPoint(remapped, point), b = transformPoint(shifted, point);
        // Normalised x spans 2 units over 1024 pixels, so half a pixel is 1 / 1024, and in y it is
        // 1 / 768. The shift must be the same at every depth, so it has to be scaled by w before
        // the division.
        EXPECT_NEAR(b.x / b.w - a.x / a.w, -1.0f / 1024.0f, 1e-6f);
        EXPECT_NEAR(b.y / b.w - a.y / a.w, 1.0f / 768.0f, 1e-6f);
        EXPECT_FLOAT_EQ(b.z / b.w, a.z / a.w);
    }
    // The result lives in one static matrix: passing it back in must still read it whole.
    mat4 twice = apiProjection(apiProjection(p, 1024, 768), 1024, 768);
    // shifted is the test's own copy, so this reference call reads an input that does not overlap
    // the static result.
    EXPECT_TRUE(compare(twice, d3d9Projection(shifted, 1024, 768)));
}
