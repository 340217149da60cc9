// The sphere volume: radii and bounds, the shared unit sphere, the inside test, random points,
// files, states and the draw through the null render.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectVolumeSphere.h"
#include "objects/RenderSurface.h"
#include "render/core/RenderState.h"
#include "render/resources/MeshDynamic.h"
#include "tests/objects/VolumeChecks.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using ObjectVolumeSphereTest = ObjectTest;

// A name with text goes through the factory by name, otherwise the type constant is used; both
// routes must give the same object. The type number is a literal, so renumbering the node types
// fails here.
TEST_F(ObjectVolumeSphereTest, IsMadeByTheFactoryWithOneVolumeSurface) {
    for (const char *name : {"ObjectVolumeSphere", ""}) {
        std::unique_ptr<Node> node(*name ? Node::createNode(name)
                                         : Node::createNode(Node::OBJECT_VOLUME_SPHERE));
        // The cast only borrows the object; node keeps ownership. The ASSERT after it stops the
        // test before a null pointer is used.
        auto *sphere = dynamic_cast<ObjectVolumeSphere *>(node.get());
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->getType(), 39);
        EXPECT_EQ(sphere->getNumSurfaces(), 1);
        EXPECT_STREQ(sphere->getSurfaceName(0), "volume");
        // One past the last surface: the lookup must answer with null.
        EXPECT_EQ(sphere->getSurfaceName(1), nullptr);
        EXPECT_EQ(sphere->getNumTriangles(0), 0);
        EXPECT_EQ(sphere->hasQuery(), 1);
        EXPECT_EQ(sphere->getBoundSphere().getRadius(), 1.0f);
    }
}

// Each axis is held at zero on its own, and the bounding sphere takes the largest held radius. For
// (NaN, 0.5, -2) the radii become (0, 0.5, 0) and the sphere 0.5, not 2, so the bounds must come
// from the held values and not from the input.
TEST_F(ObjectVolumeSphereTest, RadiiAreHeldAtZeroAndGiveTheBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        vec3 radius, expected;
        float sphere;
    } cases[] = {
        {vec3(1.0f), vec3(1.0f), 1.0f},
        {vec3(-1.0f, 2.0f, 3.0f), vec3(0.0f, 2.0f, 3.0f), 3.0f},
        {vec3(nan, 0.5f, -2.0f), vec3(0.0f, 0.5f, 0.0f), 0.5f},
    };
    for (const Case &c : cases) {
        ObjectVolumeSphere sphere(c.radius);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(sphere.getRadius()[i], c.expected[i]);
            // For a zero radius the expected value is -0.0f, which compares equal to 0.0f.
            EXPECT_EQ(sphere.getBoundBox().getMin()[i], -c.expected[i]);
            EXPECT_EQ(sphere.getBoundBox(0).getMax()[i], c.expected[i]);
        }
        EXPECT_EQ(sphere.getBoundSphere().getRadius(), c.sphere);
        EXPECT_EQ(length(sphere.getBoundSphere(0).getCenter()), 0.0f);
    }
}

// 561 unit vertices and 960 triangles, wound outward: their signed volume is near the ball's.
TEST_F(ObjectVolumeSphereTest, UnitSphereIsClosedAndWoundOutward) {
    const ObjectVolumeSphere::UnitSphere &s = ObjectVolumeSphere::getUnitSphere();
    // The same address twice: the mesh is one shared instance, not a copy per call.
    EXPECT_EQ(&s, &ObjectVolumeSphere::getUnitSphere());
    // Sizes are asserted because the loops below index with these fixed counts.
    ASSERT_EQ(s.positions.size(), 561 * 3);
    ASSERT_EQ(s.indices.size(), 960 * 3);
    auto at = [&](int i) {
        return vec3(s.positions[3 * i], s.positions[3 * i + 1], s.positions[3 * i + 2]);
    };
    for (int i = 0; i < 561; i++)
        EXPECT_NEAR(length(at(i)), 1.0f, 1e-6f) << i;
    // Each triangle and the origin span a tetrahedron of signed volume a·(b×c)/6, positive when
    // the triangle is wound outward. A flipped triangle subtracts its share, so wrong winding or
    // holes pull the sum away from 4π/3, about 4.189.
    double volume = 0.0;
    for (int t = 0; t < 960; t++) {
        int a = s.indices[3 * t], b = s.indices[3 * t + 1], c = s.indices[3 * t + 2];
        // Must come before the at() calls, which do not check their index.
        ASSERT_LT(std::max({a, b, c}), 561);
        volume += dot(at(a), cross(at(b), at(c))) / 6.0;
    }
    EXPECT_NEAR(volume, 4.0 / 3.0 * std::numbers::pi, 0.1);
    EXPECT_GT(volume, 3.9);
}

// Inside reaches 4 x znear out, measured on the smallest semi-axis; a flat ellipsoid stays
// decidable.
TEST_F(ObjectVolumeSphereTest, InsideReachesFourTimesZNearOut) {
    // With radius 1 and znear 0.1 the limit is 1 + 4 x 0.1 = 1.4, so 1.3 is inside and 1.5
    // outside. The last two rows have a zero semi-axis, where a plain division by the radius would
    // give 0/0 at the centre.
    struct Case {
        vec3 radius, point;
        float znear;
        int inside;
    } cases[] = {
        {vec3(1.0f), vec3(0.0f), 0.1f, 1},
        {vec3(1.0f), vec3(1.3f, 0.0f, 0.0f), 0.1f, 1},
        {vec3(1.0f), vec3(1.5f, 0.0f, 0.0f), 0.1f, 0},
        {vec3(2.0f, 2.0f, 1.0f), vec3(0.0f, 0.0f, 1.35f), 0.1f, 1},
        {vec3(2.0f, 2.0f, 1.0f), vec3(0.0f, 0.0f, 1.45f), 0.1f, 0},
        {vec3(0.0f, 1.0f, 1.0f), vec3(0.0f), 0.1f, 1},
        {vec3(0.0f, 1.0f, 1.0f), vec3(0.5f, 0.0f, 0.0f), 0.1f, 0},
    };
    for (const Case &c : cases) {
        ObjectVolumeSphere sphere(c.radius);
        EXPECT_EQ(sphere.isInside(c.point, c.znear), c.inside)
            << c.radius.x << " " << c.point.x << " " << c.point.z;
    }
}

TEST_F(ObjectVolumeSphereTest, RandomPointsStayInTheEllipsoid) {
    // Unequal radii, so a point scaled by the wrong axis can fall outside.
    ObjectVolumeSphere sphere(vec3(2.0f, 0.5f, 7.0f));
    const vec3 r = sphere.getRadius();
    // Outliers are counted and checked once after the loop, which avoids up to a million failure
    // messages.
    int outside = 0;
    float highest = 0.0f;
    for (int i = 0; i < 1000000; i++) {
        // The normal and velocity start at one, so the zeros expected below prove that the call
        // writes them.
        vec3 p, n(1.0f), v(1.0f);
        ASSERT_EQ(sphere.getRandomPoint(p, n, v, 0), 1);
        // Dividing by the radii maps the ellipsoid to the unit ball, where a squared length of 1
        // or more is not inside.
        vec3 q(p.x / r.x, p.y / r.y, p.z / r.z);
        outside += dot(q, q) >= 1.0f;
        highest = std::max(highest, p.z);
        if (i == 0) {
            EXPECT_EQ(length(n), 0.0f);
            EXPECT_EQ(length(v), 0.0f);
        }
    }
    EXPECT_EQ(outside, 0);
    // Guards against points bunched near the centre, which the outlier count would accept. If they
    // were spread evenly by volume, about 150 in a million would lie above 6.9 of 7.
    EXPECT_GT(highest, 6.9f);
}

TEST_F(ObjectVolumeSphereTest, ElementAndCloneKeepTheRadius) {
    {
        ObjectVolumeSphere sphere(vec3(2.0f, 3.0f, 4.0f));
        sphere.setMaterial("stone", 0);
        Xml xml("node");
        ASSERT_EQ(sphere.saveWorld(&xml), 1);
        ObjectVolumeSphere loaded;
        ASSERT_EQ(loaded.loadWorld(&xml), 1);
        // Compares the whole elements, so the material set above has to survive as well as the
        // radius.
        EXPECT_EQ(objectElement(loaded), objectElement(sphere));
        std::unique_ptr<Node> copy(sphere.clone());
        EXPECT_EQ(static_cast<ObjectVolumeSphere *>(copy.get())->getRadius().y, 3.0f);
    }
    // A sphere left at its defaults must still write its radius.
    ObjectVolumeSphere unit;
    Xml xml("node");
    ASSERT_EQ(unit.saveWorld(&xml), 1);
    EXPECT_TRUE(xml.isChild("radius"));
}

TEST_F(ObjectVolumeSphereTest, StateKeepsTheRadiusAndBadRadiiAreRefused) {
    auto radius = [](const ObjectVolumeSphere &sphere) { return sphere.getRadius(); };
    volumeStateCheck<ObjectVolumeSphere>(
        log, [](ObjectVolumeSphere &sphere) { sphere.setRadius(vec3(2.0f, 3.0f, 4.0f)); },
        [](const ObjectVolumeSphere &sphere) {
            EXPECT_EQ(sphere.getRadius().y, 3.0f);
            // The largest of 2, 3 and 4; a radius brought back without its bounds being updated
            // would fail here.
            EXPECT_EQ(sphere.getBoundSphere().getRadius(), 4.0f);
        });
    volumeBadVectorCheck<ObjectVolumeSphere>(log, "radius", radius);
}

// The draw through the null render (which draws no triangles): one draw per volume, depth
// function and winding put back, the shared mesh's format left for its other users.
class ObjectVolumeSphereRenderTest : public NULLBackEndFixture {
protected:
    // As a member it is built after the base fixture and destroyed before it.
    ObjectTestWorld world;
};

TEST_F(ObjectVolumeSphereRenderTest, DrawsOnceAndPutsTheStateBack) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    ObjectVolumeSphere sphere(vec3(2.0f, 1.0f, 3.0f));
    RenderSurface record;
    record.set(&sphere, 0);
    // The first eye is outside the ellipsoid and the second inside it, near the centre; the state
    // must be put back in both cases.
    for (vec3 eye : {vec3(0.0f, 0.0f, 10.0f), vec3(0.1f, 0.0f, 0.2f)}) {
        for (int pass : {Material::PASS_WIREFRAME, Material::PASS_DEFERRED}) {
            renderer->setModelview(lookAt(eye, vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
            // Set anew before each draw, so a state left behind by one pass cannot affect the
            // check of the next.
            render.getState()->setDepthFunc(RenderState::DEPTH_LEQUAL);
            render.getState()->setFrontFace(RenderState::FRONT_CW);
            // The counters run on across draws, so the checks compare against these snapshots.
            const int dips = render.getNumDips(), surfaces = render.getNumSurfaces();
            EXPECT_EQ(sphere.render(pass, &record), nullptr);
            EXPECT_EQ(render.getState()->getDepthFunc(), RenderState::DEPTH_LEQUAL);
            EXPECT_EQ(render.getState()->getFrontFace(), RenderState::FRONT_CW);
            EXPECT_EQ(render.getNumDips(), dips + 1);
            EXPECT_EQ(render.getNumSurfaces(), surfaces + 1);
            // The dynamic mesh is shared: a draw that changed its vertex layout would break the
            // next user, hence the check after each pass.
            EXPECT_EQ(render.getDynamicMesh()->getNumAttributes(), 1);
            EXPECT_EQ(render.getDynamicMesh()->getVertexSize(), 16);
        }
    }
    // The eye is about 86.6 from the centre, far beyond the limit of 1 even after taking off the
    // largest radius of 3, yet within the far plane of 100. The draw must be skipped because of
    // the distance limit.
    sphere.setMaxVisibleDistance(1.0f, 0);
    renderer->setModelview(lookAt(vec3(50.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    const int dips = render.getNumDips();
    sphere.render(Material::PASS_DEFERRED, &record);
    EXPECT_EQ(render.getNumDips(), dips);
}
