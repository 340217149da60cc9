/*
 * Checks frustum culling in two ways: against an independent reference fed with random samples,
 * and against hand-worked cases with exact expected answers. The random tests build a Scene, which
 * holds the frustum under test beside reference planes and portals, and draw points from spheres,
 * boxes or other frustums. Those points are compared with the culling answers in one direction
 * only: a volume reported outside must have no visible sample, and one reported wholly inside must
 * have no hidden sample. A volume that is kept although it cannot be seen therefore passes the
 * sampling, and the fixed cases are what pin down the exact limits. A portal must go into the
 * frustum and the reference together, or the two would describe different views.
 */
#include "MathTestUtil.h"

#include "math/BoundFrustum.h"
#include "math/Projection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Sampler = std::function<vec3(MathRandom &)>;

// The six inward planes of projection * modelview computed in double, independently of the
// class: a point is inside when every distance is at least -slack.
struct ReferencePlanes {
    // Stored in the order left, right, bottom, top, near, far, with normals pointing inwards and
    // the distance term in w.
    std::array<dvec4, 6> planes;

    ReferencePlanes(const mat4 &projection, const mat4 &modelview) {
        mat4 m;
        mul(m, projection, modelview);
        auto row = [&](int r) {
            return dvec4(m.element(r, 0), m.element(r, 1), m.element(r, 2), m.element(r, 3));
        };
        // A clip-space point is inside when -w <= x, y, z <= w, so w + x >= 0 gives the left plane
        // and w - x >= 0 the right one. The loop does the same for y and z, which puts each pair
        // at indices 2 * axis and 2 * axis + 1.
        for (int axis = 0; axis < 3; axis++) {
            planes[2 * axis] = row(3) + row(axis);
            planes[2 * axis + 1] = row(3) - row(axis);
        }
        // The whole vector, w included, is divided by the length of its normal. Without this dot()
        // would not give a true distance and the slack would mean something different for each
        // plane.
        for (dvec4 &p : planes)
            p = p * (1.0 / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }

    // A positive slack widens the volume by that distance and a negative one shrinks it, so the
    // same test can forgive rounding in either direction.
    bool contains(const vec3 &p, double slack) const {
        for (const dvec4 &plane : planes) {
            if (dot(dvec3(p), plane) < -slack)
                return false;
        }
        return true;
    }
};

// The view through a quadrilateral from a camera, in double: beyond the quad's plane and
// inside the four planes through the camera and its edges, whatever the winding.
struct ReferencePortal {
    dvec3 camera;
    std::array<dvec4, 5> planes;

    // Takes exactly four corners, given in order around the quad so that neighbours in the array
    // share an edge.
    ReferencePortal(const vec3 &eye, const vec3 *quad) : camera(eye) {
        dvec3 q[4], centre;
        for (int i = 0; i < 4; i++) {
            q[i] = dvec3(quad[i]);
            centre += q[i] * 0.25;
        }
        // Builds the plane through a point and flips it when the second point falls on its
        // negative side. This is what makes the result independent of the winding: reversing the
        // corners negates the cross product, and the flip undoes it.
        auto oriented = [&](dvec3 n, const dvec3 &through, const dvec3 &towards) {
            n = normalize(n);
            dvec4 plane(n, -dot(n, through));
            return dot(towards, plane) < 0.0 ? -plane : plane;
        };
        // The camera mirrored through the quad's centre, a point certain to be on the far side.
        // With the camera at the origin and the centre at z = -5 it lies at z = -10.
        dvec3 beyond = centre + (centre - camera);
        planes[4] = oriented(cross(q[1] - q[0], q[2] - q[0]), q[0], beyond);
        // Each side plane holds the camera and one edge, with % 4 closing the ring from corner 3
        // back to corner 0. The quad's centre is inside all four, so it decides their sign.
        for (int i = 0; i < 4; i++)
            planes[i] = oriented(cross(q[i] - camera, q[(i + 1) % 4] - camera), camera, centre);
    }

    // The slack works as in ReferencePlanes: negative values demand that the point is clear of
    // every edge by that distance.
    bool contains(const vec3 &p, double slack) const {
        for (const dvec4 &plane : planes) {
            if (dot(dvec3(p), plane) < -slack)
                return false;
        }
        return true;
    }
};

// Picks a perspective or an orthographic projection with equal chance. The far distance is built
// by adding to the near one, so the range can never be empty or reversed.
mat4 randomProjection(MathRandom &random) {
    if (random(0.0f, 1.0f) < 0.5f) {
        float znear = random(0.1f, 2.0f);
        return perspective(random(30.0f, 120.0f), random(0.5f, 2.0f), znear,
                           znear + random(5.0f, 100.0f));
    }
    // The near distance may be negative here, which puts the near plane behind the eye. Left and
    // bottom are drawn apart from the widths, so the volume is usually off centre.
    float left = random(-10.0f, 0.0f), bottom = random(-10.0f, 0.0f), znear = random(-5.0f, 5.0f);
    return ortho(left, left + random(1.0f, 10.0f), bottom, bottom + random(1.0f, 10.0f), znear,
                 znear + random(2.0f, 50.0f));
}

// A point of the frustum's neighbourhood: a normalised-device point taken back to world space
// (depth kept short of the far plane, where perspective depths run off to infinity).
vec3 nearFrustum(MathRandom &random, const mat4 &iclip) {
    // The x and y range of 1.5 and the depth down to -1.2 reach past the unit cube on purpose, so
    // volumes centred here fall inside, outside and across the planes.
    vec3 ret;
    return proj(ret, iclip, vec3(random(-1.5f, 1.5f), random(-1.5f, 1.5f), random(-1.2f, 1.0f)));
}

// Rejection sampling: vectors longer than 1 are thrown away and drawn again, so the scaled result
// never leaves the sphere.
vec3 sampleBall(MathRandom &random, const BoundSphere &bs) {
    vec3 d;
    do {
        d = random.vector();
    } while (length2(d) > 1.0f);
    return bs.getCenter() + d * bs.getRadius();
}

vec3 sampleBox(MathRandom &random, const BoundBox &bb) {
    const vec3 &lo = bb.getMin(), &hi = bb.getMax();
    return vec3(random(lo.x, hi.x), random(lo.y, hi.y), random(lo.z, hi.z));
}

// A convex combination of a frustum's corners lies inside it.
vec3 sampleFrustum(MathRandom &random, const BoundFrustum &bf) {
    vec3 ret;
    float sum = 0.0f;
    // The weights are not negative and are divided by their sum at the end, so they add up to 1
    // and the point cannot leave the hull of the eight corners.
    for (int i = 0; i < 8; i++) {
        float w = random(0.0f, 1.0f);
        ret += bf.getPoints()[i] * w;
        sum += w;
    }
    return ret * (1.0f / sum);
}

// The tolerance grows with the distance from the origin because float error does: 0.001 at the
// origin, 0.1 at a distance of 99.
double slackAt(const vec3 &p) {
    return 1e-3 * (1.0 + length(dvec3(p)));
}

// One camera set-up: frustum, optional portal, and the reference it must agree with.
struct Scene {
    mat4 projection, modelview, iclip;
    BoundFrustum frustum;
    std::vector<ReferencePortal> portals;
    ReferencePlanes planes;

    // iclip is the inverse of projection * modelview, so it takes normalised-device points
    // straight to world space.
    Scene(const mat4 &p, const mat4 &mv)
        : projection(p), modelview(mv), frustum(p, mv), planes(p, mv) {
        mat4 clip;
        mul(clip, p, mv);
        inverse(iclip, clip);
    }

    // A quad around the view axis at a random depth and winding, some of its corners beyond the
    // frustum.
    void addPortal(MathRandom &random) {
        // All of these are normalised-device values. A centre of 0.5 with a size of 1 spans -0.5
        // to 1.5 and so sticks out past the frustum's side at 1.
        float depth = random(-0.6f, 0.6f), size = random(0.2f, 1.0f);
        vec2 centre(random(-0.5f, 0.5f), random(-0.5f, 0.5f));
        vec3 quad[4];
        for (int i = 0; i < 4; i++) {
            // Walks the corners as a ring: (-, -), (+, -), (+, +), (-, +). Swapping corners 1 and
            // 3 below keeps the ring and only reverses its direction.
            float sx = (i == 1 || i == 2) ? size : -size, sy = i >= 2 ? size : -size;
            proj(quad[i], iclip, vec3(centre.x + sx, centre.y + sy, depth));
        }
        if (random(0.0f, 1.0f) < 0.5f)
            std::swap(quad[1], quad[3]);
        // The frustum may refuse the quad. The reference is added only on success, which keeps
        // both sides with the same set of portals.
        if (frustum.addPortal(quad, 4, mat4_identity))
            portals.emplace_back(frustum.getCamera(), quad);
    }

    // A point must pass the six planes and every portal, since portals stacked on one another can
    // only narrow the view.
    bool visible(const vec3 &p, double slack) const {
        if (!planes.contains(p, slack))
            return false;
        for (const ReferencePortal &portal : portals) {
            if (!portal.contains(p, slack))
                return false;
        }
        return true;
    }
};

// Samples a local volume, maps each sample to world space and compares with the frustum's
// answers: reported outside means no sample is visible; reported wholly inside means every
// sample is visible (within the slack either way).
void checkVolume(MathRandom &random, const Scene &scene, const mat4 &transform, int inside,
                 int insideAll, const Sampler &sample) {
    for (int i = 0; i < 48; i++) {
        vec3 world;
        mul(world, transform, sample(random));
        // The negative slack means that a sample counts against the answer only when it is visible
        // by a clear margin. A point within rounding distance of a plane proves nothing.
        if (!inside) {
            ASSERT_FALSE(scene.visible(world, -slackAt(world)));
        }
        // Here the slack is positive, so a sample may stick out by the rounding margin. When
        // inside is set and insideAll is not, nothing is checked, because a partly visible or
        // cautiously kept volume may have samples on both sides.
        if (insideAll) {
            ASSERT_TRUE(scene.visible(world, slackAt(world)));
        }
    }
}

void checkScene(MathRandom &random, const Scene &scene) {
    // Maps the local space of the tested volumes to world space. The constructor below takes the
    // frustum the opposite way, from world into that local space.
    const mat4 transform = random.affine();
    const BoundFrustum local(scene.frustum, transform);
    mat4 itransform;
    inverse(itransform, transform);
    for (int i = 0; i < 40; i++) {
        vec3 centre;
        // The centre is chosen near the frustum in world space and then taken into local space, so
        // the volumes stay close to the planes whatever the transform is.
        mul(centre, itransform, nearFrustum(random, scene.iclip));
        BoundSphere bs(centre, random(0.01f, 3.0f));
        vec3 half(random(0.01f, 3.0f), random(0.01f, 3.0f), random(0.01f, 3.0f));
        BoundBox bb(centre - half, centre + half);
        checkVolume(random, scene, transform, local.inside(bs), local.insideAll(bs),
                    [&](MathRandom &r) { return sampleBall(r, bs); });
        checkVolume(random, scene, transform, local.inside(bb), local.insideAll(bb),
                    [&](MathRandom &r) { return sampleBox(r, bb); });
        // Without portals the plane test is the whole answer, so both calls must agree exactly.
        // With portals inside() may be stricter, and the comparison would not hold.
        if (scene.portals.empty()) {
            ASSERT_EQ(local.insidePlanes(bs), local.inside(bs));
            ASSERT_EQ(local.insidePlanes(bb), local.inside(bb));
        }
    }
    for (int i = 0; i < 5; i++) {
        mat4 modelview = random.affine();
        BoundFrustum other(randomProjection(random), modelview);
        // Passing the inverse makes this frustum move by transform itself. Its corners are then
        // already in world space, which is why the samples below go through the identity.
        BoundFrustum world(other, itransform);
        checkVolume(random, scene, mat4_identity, scene.frustum.inside(world),
                    scene.frustum.insideAll(world),
                    [&](MathRandom &r) { return sampleFrustum(r, world); });
    }
}

TEST(BoundFrustumCulling, ConservativeAgainstSampling) {
    MathRandom random;
    for (int i = 0; i < 30; i++) {
        Scene scene(randomProjection(random), random.affine());
        checkScene(random, scene);
    }
}

TEST(BoundFrustumCulling, ConservativeThroughPortals) {
    MathRandom random;
    // Counts the accepted portals. Had most of the 60 attempts been refused, the test would pass
    // without testing portals at all, so more than 20 are required at the end.
    int added = 0;
    for (int i = 0; i < 30; i++) {
        Scene scene(randomProjection(random), random.affine());
        for (int k = 0; k < 2; k++)
            scene.addPortal(random);
        added += int(scene.portals.size());
        checkScene(random, scene);
    }
    EXPECT_GT(added, 20);
}

// Expected values in eye space. Planes follow the order left, right, bottom, top, near, far; in
// the corner index bit 0 selects right, bit 1 top and bit 2 far.
struct KnownFrustum {
    const char *name;
    mat4 projection;
    vec4 planes[6];
    vec3 points[8];
};

// A 45 degree plane has a unit normal with two components of this size. It must stay defined above
// KNOWN, which reads it during initialisation.
const float R2 = 1.0f / std::sqrt(2.0f);

// The values can be checked by hand. In perspective90 the left plane gives R2 * -1 + -R2 * -1 = 0
// at corner (-1, -1, -1). In offCentre the far plane is three times as far as the near one, so the
// near corner (2, -1, -1) becomes (6, -3, -3).
const KnownFrustum KNOWN[] = {
    {"perspective90",
     perspective(90.0f, 1.0f, 1.0f, 100.0f),
     {vec4(R2, 0, -R2, 0), vec4(-R2, 0, -R2, 0), vec4(0, R2, -R2, 0), vec4(0, -R2, -R2, 0),
      vec4(0, 0, -1, -1), vec4(0, 0, 1, 100)},
     {vec3(-1, -1, -1), vec3(1, -1, -1), vec3(-1, 1, -1), vec3(1, 1, -1), vec3(-100, -100, -100),
      vec3(100, -100, -100), vec3(-100, 100, -100), vec3(100, 100, -100)}},
    {"ortho",
     ortho(-2.0f, 4.0f, -1.0f, 3.0f, 1.0f, 10.0f),
     {vec4(1, 0, 0, 2), vec4(-1, 0, 0, 4), vec4(0, 1, 0, 1), vec4(0, -1, 0, 3), vec4(0, 0, -1, -1),
      vec4(0, 0, 1, 10)},
     {vec3(-2, -1, -1), vec3(4, -1, -1), vec3(-2, 3, -1), vec3(4, 3, -1), vec3(-2, -1, -10),
      vec3(4, -1, -10), vec3(-2, 3, -10), vec3(4, 3, -10)}},
    {"offCentre",
     frustum(0.0f, 2.0f, -1.0f, 1.0f, 1.0f, 3.0f),
     {vec4(1, 0, 0, 0), vec4(-1 / std::sqrt(5.0f), 0, -2 / std::sqrt(5.0f), 0), vec4(0, R2, -R2, 0),
      vec4(0, -R2, -R2, 0), vec4(0, 0, -1, -1), vec4(0, 0, 1, 3)},
     {vec3(0, -1, -1), vec3(2, -1, -1), vec3(0, 1, -1), vec3(2, 1, -1), vec3(0, -3, -3),
      vec3(6, -3, -3), vec3(0, 3, -3), vec3(6, 3, -3)}},
};

TEST(BoundFrustumSet, PlanesAndCornersOfKnownProjections) {
    MathRandom random;
    for (const KnownFrustum &known : KNOWN) {
        SCOPED_TRACE(known.name);
        // With an identity modelview eye space and world space are the same, so the camera sits at
        // the origin, for the orthographic case too.
        BoundFrustum eye(known.projection, mat4_identity);
        EXPECT_TRUE(eye.isValid());
        EXPECT_TRUE(near(eye.getCamera(), vec3_zero, 1e-6));
        // The far distance comes from a difference of nearly equal terms: relative accuracy.
        for (int i = 0; i < 6; i++) {
            const vec4 &plane = eye.getPlane(i), &expected = known.planes[i];
            EXPECT_TRUE(near(vec3(plane), vec3(expected), 1e-5)) << "plane " << i;
            // For the far plane at 100 the allowed error is about 0.001, while for a plane through
            // the origin it stays at 0.00001.
            EXPECT_NEAR(plane.w, expected.w, 1e-5f * (1.0f + std::fabs(expected.w))) << i;
        }
        for (int i = 0; i < 8; i++)
            EXPECT_TRUE(near(eye.getPoints()[i], known.points[i], 1e-3)) << "corner " << i;

        // Placing the camera with a modelview moves the camera and corners to world space.
        mat4 modelview = random.affine(), world;
        // The inverse of the modelview places the camera in the world, so its fourth column is the
        // camera position and it carries the known corners to their expected places.
        inverse(world, modelview);
        BoundFrustum placed(known.projection, modelview);
        EXPECT_TRUE(near(placed.getCamera(), world.getColumn3(3), 1e-4));
        for (int i = 0; i < 8; i++) {
            vec3 expected;
            mul(expected, world, known.points[i]);
            EXPECT_TRUE(near(placed.getPoints()[i], expected, 1e-3)) << "corner " << i;
        }
    }
}

TEST(BoundFrustumSet, CornersLieOnTheirThreePlanes) {
    MathRandom random;
    for (int n = 0; n < 50; n++) {
        BoundFrustum bf(randomProjection(random), random.affine());
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(length(vec3(bf.getPlane(i))), 1.0f, 1e-5f);
        for (int c = 0; c < 8; c++) {
            const vec3 &p = bf.getPoints()[c];
            // Decodes the corner index into its three planes. Corner 5, binary 101, is right,
            // bottom and far, so it must lie on planes 1, 2 and 5.
            int on[3] = {(c & 1) ? 1 : 0, (c & 2) ? 3 : 2, (c & 4) ? 5 : 4};
            for (int plane : on)
                EXPECT_NEAR(dot(p, bf.getPlane(plane)), 0.0f, 1e-3f * (1.0f + length(p)));
        }
    }
}

TEST(BoundFrustumTests, SignOfTheDistanceDecides) {
    // Every plane of this box-shaped frustum is exact in float: x, y in [-1, 1], z in [-3, -1].
    BoundFrustum bf(ortho(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 3.0f), mat4_identity);
    // A point exactly on a plane has distance 0 and counts as inside; at -1.001 the distance is
    // -0.001 and it is out.
    EXPECT_TRUE(bf.inside(vec3(-1.0f, 0.0f, -2.0f)));
    EXPECT_FALSE(bf.inside(vec3(-1.001f, 0.0f, -2.0f)));
    // With a radius the limit moves to -radius. The centre is 1 beyond the left plane, so a sphere
    // of radius 1 just touches and passes, and one of 0.99 does not.
    EXPECT_TRUE(bf.inside(vec3(-2.0f, 0.0f, -2.0f), 1.0f));
    EXPECT_FALSE(bf.inside(vec3(-2.0f, 0.0f, -2.0f), 0.99f));
    // The centre is exactly 1 from all six planes, so radius 1 is the largest sphere that is still
    // wholly inside.
    EXPECT_TRUE(bf.insideAll(BoundSphere(vec3(0.0f, 0.0f, -2.0f), 1.0f)));
    EXPECT_FALSE(bf.insideAll(BoundSphere(vec3(0.0f, 0.0f, -2.0f), 1.01f)));
    // The box meets the frustum in the single corner (-1, -1, -3), and touching is enough. Pulling
    // its largest x back to -1.001 separates them.
    EXPECT_TRUE(bf.inside(vec3(-2.0f, -2.0f, -4.0f), vec3(-1.0f, -1.0f, -3.0f)));
    EXPECT_FALSE(bf.inside(vec3(-2.0f, -2.0f, -4.0f), vec3(-1.001f, -1.0f, -3.0f)));
    // Points must lie strictly in front: a set touching a plane from behind is outside.
    vec3 touching[2] = {vec3(-1.0f, 0.0f, -2.0f), vec3(-2.0f, 0.0f, -2.0f)};
    EXPECT_FALSE(bf.inside(touching, 2));
    touching[1] = vec3(-0.99f, 0.0f, -2.0f);
    EXPECT_TRUE(bf.inside(touching, 2));
}

TEST(BoundFrustumTests, BoxBesideACornerPassesConservatively) {
    // An ortho frustum turned 45 degrees about z: its section is a diamond with a vertex at
    // (2, 0). The box beyond that vertex misses it, yet no single plane has all its corners.
    mat4 turn;
    turn.setRotateZ(45.0f);
    const float s = std::sqrt(2.0f);
    // The planes become |x| + |y| <= 2. The box corner (2.2, -0.5) has x + y = 1.7 and (2.2, 0.5)
    // has x - y = 1.7, so each of the two nearby planes has a box corner in front of it and
    // neither can reject the box.
    BoundFrustum bf(ortho(-s, s, -s, s, 1.0f, 10.0f), turn);
    vec3 lo(2.2f, -0.5f, -5.0f), hi(3.0f, 0.5f, -4.0f);
    EXPECT_TRUE(bf.inside(lo, hi));
    EXPECT_FALSE(bf.inside((lo + hi) * 0.5f));
    vec3 corners[8];
    BoundBox(lo, hi).getPoints(corners);
    for (const vec3 &corner : corners)
        EXPECT_FALSE(bf.inside(corner));
    // All eight corners behind the plane x + y <= 2.
    EXPECT_FALSE(bf.inside(vec3(1.5f, 0.6f, -5.0f), vec3(3.0f, 3.0f, -4.0f)));
}

// A square portal of half size h at depth z, wound either way.
std::array<vec3, 4> square(float h, float z, bool reversed) {
    std::array<vec3, 4> q = {vec3(-h, -h, z), vec3(h, -h, z), vec3(h, h, z), vec3(-h, h, z)};
    if (reversed)
        std::swap(q[1], q[3]);
    return q;
}

TEST(BoundFrustumTests, InvalidFrustumAndInvalidArgumentsFail) {
    // Two ways to have no valid frustum: one that was set and then cleared, and one that was never
    // set. Both must answer every query with 0.
    BoundFrustum cleared(perspective(60.0f, 1.0f, 1.0f, 10.0f), mat4_identity);
    cleared.clear();
    BoundFrustum unset;
    const BoundSphere bs(vec3(0.0f, 0.0f, -5.0f), 1.0f);
    const BoundBox bb(vec3(-1.0f, -1.0f, -6.0f), vec3(1.0f, 1.0f, -4.0f));
    const vec3 point(0.0f, 0.0f, -5.0f);
    const BoundFrustum valid(perspective(60.0f, 1.0f, 1.0f, 10.0f), mat4_identity);
    for (BoundFrustum *bf : {&cleared, &unset}) {
        EXPECT_FALSE(bf->isValid());
        EXPECT_FALSE(bf->inside(point));
        EXPECT_FALSE(bf->inside(point, 1.0f));
        EXPECT_FALSE(bf->inside(bb.getMin(), bb.getMax()));
        EXPECT_FALSE(bf->inside(&point, 1));
        EXPECT_FALSE(bf->insidePortals(point));
        EXPECT_FALSE(bf->insidePortals(bb));
        EXPECT_FALSE(bf->inside(bs) || bf->inside(bb) || bf->inside(valid));
        EXPECT_FALSE(bf->insideAll(bs) || bf->insideAll(bb) || bf->insideAll(valid));
        EXPECT_FALSE(bf->insideShadow(vec3(0.0f, 0.0f, -1.0f), bs));
        EXPECT_FALSE(bf->insideShadow(BoundSphere(point, 10.0f), point, bs));
        std::array<vec3, 4> quad = square(1.0f, -5.0f, false);
        EXPECT_EQ(bf->addPortal(quad.data(), 4, mat4_identity), 0);
    }
    // The control for the checks around it: the same volumes are seen by a valid frustum, so the
    // failures come from the invalid side and not from the position.
    ASSERT_TRUE(valid.inside(bs) && valid.inside(bb) && valid.inside(valid));
    const BoundSphere noSphere;
    const BoundBox noBox;
    using SphereTest = int (BoundFrustum::*)(const BoundSphere &) const;
    using BoxTest = int (BoundFrustum::*)(const BoundBox &) const;
    using FrustumTest = int (BoundFrustum::*)(const BoundFrustum &) const;
    // The member pointer types pick one overload of each name by its argument, so a single loop
    // can run an invalid argument through all four kinds of test.
    for (SphereTest test :
         {SphereTest(&BoundFrustum::inside), SphereTest(&BoundFrustum::insideAll),
          SphereTest(&BoundFrustum::insidePlanes), SphereTest(&BoundFrustum::insidePortals)})
        EXPECT_FALSE((valid.*test)(noSphere));
    for (BoxTest test :
         {BoxTest(&BoundFrustum::inside), BoxTest(&BoundFrustum::insideAll),
          BoxTest(&BoundFrustum::insidePlanes), BoxTest(&BoundFrustum::insidePortals)})
        EXPECT_FALSE((valid.*test)(noBox));
    for (FrustumTest test :
         {FrustumTest(&BoundFrustum::inside), FrustumTest(&BoundFrustum::insideAll),
          FrustumTest(&BoundFrustum::insidePlanes), FrustumTest(&BoundFrustum::insidePortals)})
        EXPECT_FALSE((valid.*test)(unset));
    EXPECT_FALSE(valid.insideShadow(vec3(0.0f, 0.0f, -1.0f), noSphere));
    EXPECT_FALSE(valid.insideShadow(noSphere, point, bs));
}

TEST(BoundFrustumTests, ExpandMovesEveryPlane) {
    BoundFrustum bf(ortho(-2.0f, 4.0f, -1.0f, 3.0f, 1.0f, 10.0f), mat4_identity);
    // Entry i lies 0.5 beyond plane i and within the other five. Growing by 0.6 must therefore
    // take in each point, and a plane left unmoved would show up by its own entry.
    const vec3 outside[6] = {vec3(-2.5f, 0, -5), vec3(4.5f, 0, -5), vec3(0, -1.5f, -5),
                             vec3(0, 3.5f, -5),  vec3(0, 0, -0.5f), vec3(0, 0, -10.5f)};
    BoundFrustum grown = bf, shrunk = bf;
    grown.expand(0.6f);
    shrunk.expand(-0.6f);
    for (const vec3 &p : outside) {
        EXPECT_FALSE(bf.inside(p));
        EXPECT_TRUE(grown.inside(p));
    }
    EXPECT_TRUE(bf.inside(vec3(-1.5f, 0, -5)));
    // The point is 0.5 inside the left plane at x = -2. Shrinking by 0.6 moves that plane to x =
    // -1.4 and leaves the point out.
    EXPECT_FALSE(shrunk.inside(vec3(-1.5f, 0, -5)));
}

TEST(BoundFrustumTests, CompareUsesTheTolerance) {
    BoundFrustum a(perspective(70.0f, 1.5f, 0.5f, 50.0f), mat4_identity);
    BoundFrustum b(a);
    EXPECT_TRUE(a.compare(b));
    b.expand(5e-7f);
    EXPECT_TRUE(a.compare(b));
    // The expansions add up, so b is now about 5.5e-6 away from a, which has to be more than the
    // tolerance.
    b.expand(5e-6f);
    EXPECT_FALSE(a.compare(b));
    BoundFrustum cleared(a);
    cleared.clear();
    EXPECT_FALSE(a.compare(cleared));
    // Two invalid frustums are equal, whatever one of them held before it was cleared.
    EXPECT_TRUE(cleared.compare(BoundFrustum()));
    const vec3 quad[4] = {vec3(-1, -1, -5), vec3(1, -1, -5), vec3(1, 1, -5), vec3(-1, 1, -5)};
    BoundFrustum portal(a);
    ASSERT_TRUE(portal.addPortal(quad, 4, mat4_identity));
    // Both have the same six planes, so only the portal can make them differ.
    EXPECT_FALSE(a.compare(portal));
    EXPECT_TRUE(portal.compare(BoundFrustum(portal)));
}

TEST(BoundFrustumTests, TransformFormsAgree) {
    MathRandom random;
    BoundFrustum bf(perspective(70.0f, 1.5f, 0.5f, 50.0f), random.affine());
    mat4 transform = random.affine();
    BoundFrustum a(bf, transform), b(bf);
    b.setTransform(dmat4(transform));
    EXPECT_TRUE(a.compare(b));
    // Moving there and back returns the frustum, up to rounding.
    mat4 back;
    inverse(back, transform);
    // setTransform works on the frustum's present state, so the inverse undoes the transform given
    // to the constructor.
    a.setTransform(back);
    EXPECT_TRUE(near(a.getCamera(), bf.getCamera(), 1e-4));
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(near(a.getPlane(i), bf.getPlane(i), 1e-4));
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(near(a.getPoints()[i], bf.getPoints()[i], 1e-3));
}

TEST(BoundFrustumPortals, EitherWindingSeesThroughTheOpening) {
    const BoundFrustum view(perspective(90.0f, 1.0f, 0.1f, 100.0f), mat4_identity);
    struct Case {
        vec3 point;
        int visible;
    };
    // The opening has half size 1 at depth 5, so at depth 10 it shows |x| and |y| up to 2: 1.9 is
    // seen and 2.1 is not. The points at z = -3 and z = 10 fail because they are not beyond the
    // portal's plane.
    const Case cases[] = {
        {vec3(0, 0, -10), 1},     {vec3(1.9f, 0, -10), 1}, {vec3(0, -1.9f, -10), 1},
        {vec3(0, 0, -3), 0},      {vec3(2.1f, 0, -10), 0}, {vec3(0, 2.1f, -10), 0},
        {vec3(-2.1f, 0, -10), 0}, {vec3(0, 0, 10), 0},
    };
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "forward");
        BoundFrustum bf(view);
        std::array<vec3, 4> q = square(1.0f, -5.0f, reversed);
        ASSERT_EQ(bf.addPortal(q.data(), 4, mat4_identity), 1);
        ASSERT_EQ(bf.getNumPortals(), 1);
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(near(bf.getPortalPoints(0)[i], q[i], 1e-6));
        for (const Case &c : cases) {
            EXPECT_EQ(bf.insidePortals(c.point), c.visible) << c.point.x << " " << c.point.z;
            // At x = 1.9 or 2.1 the distance to the side plane is 0.5 / sqrt(26), about 0.098. A
            // radius of 0.05 or a box of half size 0.01 is too small to change the answer.
            EXPECT_EQ(bf.insidePortals(c.point, 0.05f), c.visible);
            EXPECT_EQ(bf.insidePortals(c.point - vec3(0.01f), c.point + vec3(0.01f)), c.visible);
            EXPECT_EQ(bf.insidePortals(&c.point, 1), c.visible);
        }
        // The plane test alone still sees what the portal hides.
        EXPECT_TRUE(bf.inside(vec3(3.0f, 0.0f, -10.0f)));
        // Unlike the point form, the sphere form of inside() takes portals into account. The
        // centre is 5 / sqrt(26), about 0.98, outside the opening, so radius 0.5 misses it and 1.5
        // reaches in.
        EXPECT_FALSE(bf.inside(BoundSphere(vec3(3.0f, 0.0f, -10.0f), 0.5f)));
        EXPECT_TRUE(bf.inside(BoundSphere(vec3(3.0f, 0.0f, -10.0f), 1.5f)));
        bf.removePortal();
        EXPECT_EQ(bf.getNumPortals(), 0);
        // With no portal left insidePortals() accepts even a point behind the camera, so it does
        // not stand in for the plane test.
        EXPECT_TRUE(bf.insidePortals(vec3(0, 0, 10)));
    }
}

TEST(BoundFrustumPortals, RejectedPortals) {
    BoundFrustum bf(perspective(90.0f, 1.0f, 0.1f, 100.0f), mat4_identity);
    // The first three corners lie on one line and give no plane, although the fourth is off that
    // line.
    const vec3 collinear[4] = {vec3(-1, 0, -5), vec3(0, 0, -5), vec3(1, 0, -5), vec3(0, 1, -5)};
    EXPECT_EQ(bf.addPortal(collinear, 4, mat4_identity), 0);
    std::array<vec3, 4> behind = square(1.0f, 5.0f, false);
    EXPECT_EQ(bf.addPortal(behind.data(), 4, mat4_identity), 0);
    std::array<vec3, 4> q = square(1.0f, -5.0f, false);
    EXPECT_EQ(bf.addPortal(q.data(), 3, mat4_identity), 0);
    EXPECT_EQ(bf.getNumPortals(), 0);
    // Placed by its transform into view; the same portal again lies on its own plane.
    mat4 move;
    // Moves the square from z = 5, behind the camera, to z = -5 in front of it.
    move.setTranslate(vec3(0.0f, 0.0f, -10.0f));
    EXPECT_EQ(bf.addPortal(behind.data(), 4, move), 1);
    EXPECT_TRUE(near(bf.getPortalPoints(0)[0], vec3(-1, -1, -5), 1e-6));
    EXPECT_EQ(bf.addPortal(behind.data(), 4, move), 0);
    EXPECT_EQ(bf.getNumPortals(), 1);
}

TEST(BoundFrustumPortals, DeepStackMovesToTheHeapAndCopies) {
    BoundFrustum bf(perspective(90.0f, 1.0f, 0.1f, 100.0f), mat4_identity);
    float h = 1.0f;
    for (int i = 0; i < 24; i++, h *= 0.9f) {
        // The half size is h / 2 times the depth, so h / 2 is the slope of the opening as seen
        // from the camera. Each portal is deeper and narrower than the one before and lies within
        // its view, which lets all 24 be accepted with alternating winding.
        float z = -2.0f - float(i);
        std::array<vec3, 4> q = square(h * -z / 2.0f, z, i % 2 == 1);
        ASSERT_EQ(bf.addPortal(q.data(), 4, mat4_identity), 1) << i;
    }
    // The loop shrinks h once more after the last portal, and the division takes that back. The
    // last opening then ends at last * 0.5 * 50 at depth 50, between the factors 0.45 and 0.55
    // tested below.
    float last = h / 0.9f;
    BoundFrustum copy(bf), assigned;
    assigned = bf;
    for (const BoundFrustum *f : {&bf, &copy, &assigned}) {
        EXPECT_EQ(f->getNumPortals(), 24);
        EXPECT_TRUE(f->insidePortals(vec3(0, 0, -50)));
        EXPECT_TRUE(f->insidePortals(vec3(last * 0.45f * 50.0f, 0, -50)));
        EXPECT_FALSE(f->insidePortals(vec3(last * 0.55f * 50.0f, 0, -50)));
        // This point is on the axis but in front of the deepest portals, the last of which is at z
        // = -25, so it is hidden.
        EXPECT_FALSE(f->insidePortals(vec3(0, 0, -20)));
        EXPECT_TRUE(f->compare(bf));
    }
    for (int i = 0; i < 24; i++)
        bf.removePortal();
    EXPECT_TRUE(bf.insidePortals(vec3(0, 0, -20)));
    // Removing every portal from bf leaves the copy with its own 24.
    EXPECT_EQ(copy.getNumPortals(), 24);
}

TEST(BoundFrustumShadow, PointLightHullIsConservative) {
    MathRandom random;
    int shadowsSeen = 0;
    for (int n = 0; n < 40; n++) {
        Scene scene(randomProjection(random), random.affine());
        for (int i = 0; i < 30; i++) {
            vec3 position = nearFrustum(random, scene.iclip);
            BoundSphere light(position, random(1.0f, 40.0f));
            BoundSphere object(position + random.vector(light.getRadius()), random(0.05f, 2.0f));
            int result = scene.frustum.insideShadow(light, position, object);
            // Only a negative answer can be disproved by sampling, so the loop is skipped when a
            // shadow was reported.
            for (int k = 0; k < 48 && !result; k++) {
                vec3 y = sampleBall(random, object);
                // Pushes a point of the caster away from the light along the same ray. The factor
                // is at least 1, so x is in the caster or in its shadow, and points past the
                // light's radius are dropped because no light arrives there to be blocked.
                vec3 x = position + (y - position) * random(1.0f, 30.0f);
                if (length(x - position) > light.getRadius())
                    continue;
                ASSERT_FALSE(scene.visible(x, -slackAt(x)));
            }
            shadowsSeen += result;
        }
    }
    // Guards against an insideShadow() that nearly always answers no: of the 1200 casters more
    // than 100 must be reported.
    EXPECT_GT(shadowsSeen, 100);
}

TEST(BoundFrustumShadow, PointLightCases) {
    const BoundFrustum bf(perspective(60.0f, 1.0f, 1.0f, 20.0f), mat4_identity);
    // The light reaches down to y = 5. At z = -10 the 60 degree view extends up to about 5.77, so
    // the lit region just enters it.
    const BoundSphere light(vec3(0.0f, 30.0f, -10.0f), 25.0f);
    // The light inside the caster: whatever the frustum.
    EXPECT_TRUE(bf.insideShadow(light, vec3(0.0f, 30.0f, -10.0f),
                                BoundSphere(vec3(0.0f, 30.5f, -10.0f), 1.0f)));
    // A caster between the light and the view throws its shadow down into it.
    const BoundSphere caster(vec3(0.0f, 20.0f, -10.0f), 1.0f);
    EXPECT_FALSE(bf.inside(caster));
    EXPECT_TRUE(bf.insideShadow(light, vec3(0.0f, 30.0f, -10.0f), caster));
    // The light's reach ends before the view.
    EXPECT_FALSE(bf.insideShadow(BoundSphere(vec3(0.0f, 30.0f, -10.0f), 12.0f),
                                 vec3(0.0f, 30.0f, -10.0f), caster));
    // A caster beyond the light's sphere throws nothing.
    EXPECT_FALSE(bf.insideShadow(BoundSphere(vec3(0.0f, 30.0f, -10.0f), 5.0f),
                                 vec3(0.0f, 30.0f, -10.0f), caster));
    // A caster above the light shadows upwards, away from the view.
    EXPECT_FALSE(bf.insideShadow(light, vec3(0.0f, 30.0f, -10.0f),
                                 BoundSphere(vec3(0.0f, 40.0f, -10.0f), 1.0f)));
}

TEST(BoundFrustumShadow, DirectionalCases) {
    const BoundFrustum bf(ortho(-5.0f, 5.0f, -5.0f, 5.0f, 1.0f, 20.0f), mat4_identity);
    const BoundSphere above(vec3(0.0f, 10.0f, -10.0f), 1.0f);
    ASSERT_FALSE(bf.inside(above));
    struct Case {
        vec3 direction;
        int shadow;
    };
    // direction points towards the light: the shadow falls along -direction.
    const Case cases[] = {
        {vec3(0, 1, 0), 1},       {vec3(0, -1, 0), 0}, {vec3(0.7071f, 0.7071f, 0), 1},
        {vec3(2.0f, 1.0f, 0), 0}, {vec3(1, 0, 0), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bf.insideShadow(c.direction, above), c.shadow) << c.direction.x;
    // A caster that is itself in view counts whatever the direction of the light.
    EXPECT_TRUE(bf.insideShadow(vec3(0, -1, 0), BoundSphere(vec3(0.0f, 0.0f, -10.0f), 1.0f)));
}

} // namespace
