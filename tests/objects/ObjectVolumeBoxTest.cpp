// The box volume: sizes and bounds, the inside margin, the view-space polygons (each eye ray
// through the box crosses exactly one triangle, checked against a slab test in object space),
// files, states, random points and the draw through the null render.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "math/Projection.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "objects/ObjectVolumeBox.h"
#include "objects/RenderSurface.h"
#include "render/core/RenderState.h"
#include "render/resources/MeshDynamic.h"
#include "tests/objects/VolumeBoxScenes.h"
#include "tests/objects/VolumeChecks.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using VolumeBoxD3 = std::array<double, 3>;

// Widening comes before any subtraction or product, so the tiny thresholds in volume_box_hits meet
// only double rounding on top of what the float vertices already carry.
VolumeBoxD3 volume_box_d3(const vec3 &v) {
    return {v.x, v.y, v.z};
}

VolumeBoxD3 volume_box_sub(const VolumeBoxD3 &a, const VolumeBoxD3 &b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Right-handed: x cross y gives z. The length of the result is the area of the parallelogram on a
// and b, which volume_box_hits uses to drop flat triangles.
VolumeBoxD3 volume_box_cross(const VolumeBoxD3 &a, const VolumeBoxD3 &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double volume_box_dot(const VolumeBoxD3 &a, const VolumeBoxD3 &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A box of a random size under a random rotation and translation, seen by a camera.
struct VolumeBoxScene {
    vec3 size;
    mat4 modelview; // view * world
    // The corners in view space, in getPoints() order: bits 0, 1 and 2 of the index pick the upper
    // end of x, y and z.
    vec3 points[8];

    // The corners are made around the box's own origin and then carried to view space, so
    // modelview has to be set before the loop that uses it.
    VolumeBoxScene(const vec3 &size, const mat4 &world, const mat4 &view) : size(size) {
        modelview = view * world;
        BoundBox(size * -0.5f, size * 0.5f).getPoints(points);
        for (vec3 &p : points)
            p = modelview * p;
    }

    // The eye ray's parameters where it enters and leaves the box (point = dir * t); false when
    // it misses or grazes it.
    bool slab(const vec3 &dir, double &t0, double &t1, double margin) const {
        // The eye is the view-space origin, so the ray is taken back to object space, where the
        // faces are planes of constant x, y or z. Multiplying a point adds the translation, hence
        // the subtraction of o to get a pure direction; t means the same in both spaces. For a box
        // of size 2 seen from 5 units up its z axis, o.z = 5 and d.z = -1 give the crossings 6 and
        // 4, so t0 = 4 and t1 = 6.
        mat4 back;
        inverse(back, modelview);
        vec3 o = back * vec3(0.0f);
        vec3 d = back * dir - o;
        t0 = -std::numeric_limits<double>::infinity();
        t1 = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 3; i++) {
            double h = size[i] * 0.5;
            // A ray parallel to this pair of faces has no crossing to divide for: it misses if it
            // starts outside the pair, and otherwise this axis sets no limit. The early return
            // leaves t0 and t1 half computed, so callers may use them only after a true result.
            if (std::fabs(d[i]) < 1e-12) {
                if (std::fabs(o[i]) > h)
                    return false;
                continue;
            }
            double a = (-h - o[i]) / d[i], b = (h - o[i]) / d[i];
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        }
        // A positive margin asks for a chord longer than that, while a negative one also accepts
        // rays that just miss. t0 is not held at zero, so it comes out negative when the eye is
        // inside the box.
        return t1 - t0 > margin;
    }
};

// How many triangles the eye ray crosses; -1 when it passes within a hair of a triangle's edge,
// where two neighbours share the hit.
int volume_box_hits(const ObjectVolumeBox::Geometry &g, const vec3 &dir) {
    // The ray-triangle test by barycentric coordinates, with both windings counted: the sign of
    // det divides out of u, v and dist.
    VolumeBoxD3 d = volume_box_d3(dir);
    int hits = 0;
    // The bound leaves out an incomplete last triangle, and an empty index list gives 0 hits.
    for (int t = 0; t + 2 < g.indices.size(); t += 3) {
        VolumeBoxD3 a = volume_box_d3(g.vertices[g.indices[t]].position);
        VolumeBoxD3 e1 = volume_box_sub(volume_box_d3(g.vertices[g.indices[t + 1]].position), a);
        VolumeBoxD3 e2 = volume_box_sub(volume_box_d3(g.vertices[g.indices[t + 2]].position), a);
        VolumeBoxD3 p = volume_box_cross(d, e2);
        double det = volume_box_dot(e1, p);
        double area = std::sqrt(volume_box_dot(volume_box_cross(e1, e2), volume_box_cross(e1, e2)));
        // The value called area is twice the triangle's area. A flat triangle covers nothing, and
        // a det near zero means the ray runs along the triangle's plane; dividing by it would give
        // meaningless coordinates.
        if (area < 1e-9 || std::fabs(det) < 1e-12)
            continue;
        // The ray starts at the eye, which is the origin, so the vector from the corner to the
        // start is just -a.
        VolumeBoxD3 s = {-a[0], -a[1], -a[2]};
        double u = volume_box_dot(s, p) / det;
        VolumeBoxD3 q = volume_box_cross(s, e1);
        double v = volume_box_dot(d, q) / det;
        double dist = volume_box_dot(e2, q) / det;
        // A crossing at or behind the eye is on the ray's backward extension and does not count.
        if (dist <= 0.0)
            continue;
        // The three weights add up to 1 and are all positive only inside the triangle, so the
        // smallest one decides: u = 0.2, v = 0.3 leaves w = 0.5 and is a hit, u = 0.7, v = 0.5
        // leaves w = -0.2 and is a miss.
        double w = 1.0 - u - v;
        double low = std::min({u, v, w});
        // One doubtful edge discards the whole ray, whatever was counted before it, because
        // rounding could give the crossing to both neighbours or to neither.
        if (std::fabs(low) < 1e-5)
            return -1;
        if (low > 0.0)
            hits++;
    }
    return hits;
}

// How many faces the eye sees from an object-space position.
int volume_box_visible_faces(const vec3 &eye, const vec3 &size) {
    // Beyond the slab of an axis the eye sees one of that axis's two faces, so the result runs
    // from 0 (inside) to 3. For size 2 in each axis, an eye at (3, 0, 5) passes the half size of 1
    // in x and z and sees two faces. An eye exactly in a face's plane does not see that face.
    int num = 0;
    for (int i = 0; i < 3; i++)
        num += std::fabs(eye[i]) > size[i] * 0.5f;
    return num;
}

} // namespace

using ObjectVolumeBoxTest = ObjectTest;

TEST_F(ObjectVolumeBoxTest, IsMadeByTheFactoryWithOneVolumeSurface) {
    // The empty name stands for creation by type number, so both ways of making the node go
    // through the same checks.
    for (const char *name : {"ObjectVolumeBox", ""}) {
        std::unique_ptr<Node> node(*name ? Node::createNode(name)
                                         : Node::createNode(Node::OBJECT_VOLUME_BOX));
        auto *box = dynamic_cast<ObjectVolumeBox *>(node.get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getType(), 38);
        EXPECT_EQ(box->getNumSurfaces(), 1);
        EXPECT_STREQ(box->getSurfaceName(0), "volume");
        EXPECT_EQ(box->getSurfaceName(1), nullptr);
        EXPECT_EQ(box->findSurface("volume"), 0);
        // The count belongs to the last draw, and this box has not been drawn yet.
        EXPECT_EQ(box->getNumTriangles(0), 0);
        EXPECT_EQ(box->hasQuery(), 1);
        EXPECT_EQ(box->getSize().x, 1.0f);
        EXPECT_EQ(box->getBoundBox().getMax().z, 0.5f);
    }
}

TEST_F(ObjectVolumeBoxTest, SizesAreHeldAtZeroAndGiveTheBounds) {
    // A NaN fails ordinary comparisons, so a careless clamp would let it through; here it has to
    // become 0, like a negative size. The second case turns (2, -1, 4) into (2, 0, 4), with bounds
    // from (-1, 0, -2) to (1, 0, 2) and a sphere radius of sqrt(20) / 2, about 2.236.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        vec3 size, expected;
    } cases[] = {
        {vec3(1.0f), vec3(1.0f)},
        {vec3(2.0f, -1.0f, 4.0f), vec3(2.0f, 0.0f, 4.0f)},
        {vec3(nan, 3.0f, -0.0f), vec3(0.0f, 3.0f, 0.0f)},
    };
    for (const Case &c : cases) {
        ObjectVolumeBox box(c.size);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(box.getSize()[i], c.expected[i]);
            EXPECT_EQ(box.getBoundBox().getMin()[i], -0.5f * c.expected[i]);
            EXPECT_EQ(box.getBoundBox(0).getMax()[i], 0.5f * c.expected[i]);
        }
        EXPECT_NEAR(box.getBoundSphere().getRadius(), length(c.expected) * 0.5f, 1e-5f);
    }
    ObjectVolumeBox box;
    // The box is placed before it is resized, so setSize() itself has to refresh the world bounds:
    // 10 + 4 / 2 = 12.
    box.setWorldTransform(translate(10.0f, 0.0f, 0.0f));
    box.setSize(vec3(4.0f));
    EXPECT_EQ(box.getWorldBoundBox().getMax().x, 12.0f);
}

// A camera closer to a face than 4 x znear already counts as inside.
TEST_F(ObjectVolumeBoxTest, InsideReachesFourTimesZNearOut) {
    ObjectVolumeBox box(vec3(2.0f, 4.0f, 6.0f));
    struct Case {
        vec3 point;
        float znear;
        int inside;
    } cases[] = {
        {vec3(0.0f), 0.1f, 1},
        {vec3(1.3f, 0.0f, 0.0f), 0.1f, 1},
        {vec3(1.5f, 0.0f, 0.0f), 0.1f, 0},
        {vec3(0.0f, 0.0f, 3.39f), 0.1f, 1},
        {vec3(0.0f, 0.0f, 3.5f), 0.1f, 0},
        {vec3(1.5f, 0.0f, 0.0f), 0.2f, 1},
    };
    // The half sizes are 1, 2 and 3. With znear 0.1 the reach is 0.4, so x = 1.3 is within 1.4 and
    // x = 1.5 is not; with znear 0.2 the limit moves to 1.8 and takes 1.5 in.
    for (const Case &c : cases)
        EXPECT_EQ(box.isInside(c.point, c.znear), c.inside) << c.point.x << " " << c.point.z;
}

// From outside, every eye ray that passes through the box crosses exactly one triangle and
// every other ray none; vertices carry the ray's entry and exit points.
TEST_F(ObjectVolumeBoxTest, OutsideRaysThroughTheBoxCrossOneTriangle) {
    // The fixed seed repeats the same scenes on each run, so a scene number in a failure message
    // can be found again.
    Random random(17);
    int seen[4] = {};
    for (int scene = 0; scene < 200; scene++) {
        vec3 size = volume_box_size(random);
        mat4 world = volume_box_world(random);
        vec3 centre = world * vec3(0.0f);
        vec3 eye;
        mat4 iworld;
        inverse(iworld, world);
        // An eye this close to the box would count as inside at a znear of 0.1 and need the other
        // geometry, so it is drawn again until it is clear of the box.
        do {
            eye = centre + vec3(random.getFloat(-8.0f, 8.0f), random.getFloat(-8.0f, 8.0f),
                                random.getFloat(-8.0f, 8.0f));
        } while (BoundBox(size * -0.5f, size * 0.5f).inside(iworld * eye, 0.4f));
        VolumeBoxScene s(size, world, lookAt(eye, centre, vec3(0.0f, 0.0f, 1.0f)));
        ObjectVolumeBox::Geometry g;
        ObjectVolumeBox::buildGeometry(s.points, size, 0, 100.0f, g);
        int faces = volume_box_visible_faces(iworld * eye, size);
        seen[faces]++;
        SCOPED_TRACE(testing::Message() << "scene " << scene << " faces " << faces);
        // Views of two and of three faces share one size, 12 triangles on 26 vertices; a single
        // face takes 10 triangles on 20.
        ASSERT_EQ(g.vertices.size(), faces == 1 ? 20 : 26);
        ASSERT_EQ(g.indices.size(), faces == 1 ? 30 : 36);
        for (const ObjectVolumeBox::Vertex &v : g.vertices) {
            double t0, t1;
            // The vertex itself serves as the ray's direction, so the ray reaches it at t = 1, and
            // t0 near 1 shows that it lies where the ray enters. On the outline entry and exit
            // fall together, which is why the margin is negative.
            EXPECT_TRUE(s.slab(v.position, t0, t1, -1e-3));
            EXPECT_NEAR(t0, 1.0, 1e-3);
            EXPECT_EQ(v.entry.x, v.position.x);
            vec3 exit = v.position * float(t1);
            EXPECT_NEAR(length(v.exit - exit), 0.0f, 2e-3f * length(exit));
        }
        for (int ray = 0; ray < 200; ray++) {
            vec3 dir(random.getFloat(-1.0f, 1.0f), random.getFloat(-1.0f, 1.0f), -1.0f);
            double t0, t1;
            // Chords between -1e-4 and 1e-4 are too short to tell a hit from a miss, so such rays
            // are left out along with those that volume_box_hits marks with -1.
            bool through = s.slab(dir, t0, t1, 1e-4);
            bool grazing = !through && s.slab(dir, t0, t1, -1e-4);
            int hits = volume_box_hits(g, dir);
            if (hits != -1 && !grazing) {
                EXPECT_EQ(hits, through ? 1 : 0) << dir.x << " " << dir.y;
            }
        }
    }
    // Without these counts the test could pass while one of the three kinds of view never came up.
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);
}

// From inside, every ray ahead crosses exactly one triangle: an inner face, or the cap where
// the box reaches beyond the far plane; entry points are the eye.
TEST_F(ObjectVolumeBoxTest, InsideRaysCrossOneFaceOrTheCap) {
    Random random(5);
    int capped = 0;
    for (int scene = 0; scene < 200; scene++) {
        vec3 size = volume_box_size(random);
        mat4 world = volume_box_world(random);
        VolumeBoxScene s(size, world, volume_box_inside_view(random, size, world));
        // Odd scenes see far beyond the box; even ones pull the far plane in to between 0.3 and 2,
        // which is what brings the cap out.
        float zfar = scene % 2 ? 100.0f : random.getFloat(0.3f, 2.0f);
        ObjectVolumeBox::Geometry g;
        ObjectVolumeBox::buildGeometry(s.points, size, 1, zfar, g);
        SCOPED_TRACE(testing::Message() << "scene " << scene << " zfar " << zfar);
        bool cap = false;
        // The eye is the view-space origin, so entry is zero and exit is the vertex itself. No
        // vertex may lie deeper than 0.99 of zfar, which is 1.98 for a zfar of 2; one lying at
        // that depth marks the scene as capped.
        for (const ObjectVolumeBox::Vertex &v : g.vertices) {
            EXPECT_EQ(v.entry.x, 0.0f);
            EXPECT_EQ(v.entry.z, 0.0f);
            EXPECT_EQ(v.exit.y, v.position.y);
            EXPECT_GE(v.position.z, -0.99f * zfar * (1.0f + 1e-5f));
            cap = cap || std::fabs(v.position.z + 0.99f * zfar) < 1e-4f * zfar;
        }
        capped += cap;
        for (int ray = 0; ray < 200; ray++) {
            vec3 dir(random.getFloat(-1.0f, 1.0f), random.getFloat(-1.0f, 1.0f), -1.0f);
            // No slab test is needed here: from inside a closed surface a ray has to leave exactly
            // once.
            int hits = volume_box_hits(g, dir);
            if (hits != -1) {
                EXPECT_EQ(hits, 1) << dir.x << " " << dir.y;
            }
        }
    }
    EXPECT_GT(capped, 20);
}

// The texture map takes the view-space corners to the corners of [0, 1]^3, the plane holds the
// bottom corners, and a flat box (a size of 0) still gives finite parameters.
TEST_F(ObjectVolumeBoxTest, ShaderParametersMapTheBoxAndStayFinite) {
    const mat4 modelview = lookAt(vec3(3.0f, -4.0f, 2.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)) *
                           rotate(vec3(1.0f, 2.0f, 3.0f), 30.0f);
    // The second size is flat in y and the third is a single point; an unguarded division by such
    // a size would show up as an infinity or a NaN below.
    for (vec3 size : {vec3(2.0f, 1.0f, 4.0f), vec3(2.0f, 0.0f, 4.0f), vec3(0.0f)}) {
        SCOPED_TRACE(testing::Message() << size.x << " " << size.y << " " << size.z);
        ObjectVolumeBox::Parameters par = ObjectVolumeBox::getParameters(modelview, size, 0.5f);
        for (float f : par.texcoord.mat)
            EXPECT_TRUE(std::isfinite(f));
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(std::isfinite(par.plane[i]));
        EXPECT_TRUE(std::isfinite(par.scale.x) && std::isfinite(par.scale.y));
        EXPECT_EQ(par.fade, 0.25f);
        vec3 points[8];
        BoundBox(size * -0.5f, size * 0.5f).getPoints(points);
        for (int k = 0; k < 8; k++) {
            vec3 view = modelview * points[k];
            vec3 uvw = par.texcoord * view;
            // Bit number axis of k tells which end of the axis the corner is on: k = 5 is binary
            // 101 and must map to (1, 0, 1). On a flat axis both ends coincide, so no single value
            // could be expected there.
            for (int axis = 0; axis < 3; axis++) {
                if (size[axis] > 0.0f) {
                    EXPECT_NEAR(uvw[axis], (k >> axis) & 1, 1e-4f);
                }
            }
            // The first four corners have bit 2 clear, which puts them on the lower z face.
            if (k < 4) {
                EXPECT_NEAR(dot(par.plane, vec4(view, 1.0f)), 0.0f, 1e-4f);
            }
        }
    }
    ObjectVolumeBox::Parameters par =
        ObjectVolumeBox::getParameters(modelview, vec3(2.0f, 1.0f, 4.0f), 1.0f);
    EXPECT_NEAR(par.scale.x, 0.5f, 1e-6f);
    EXPECT_NEAR(par.scale.z, 1.0f, 1e-6f);
}

TEST_F(ObjectVolumeBoxTest, RandomPointsStayInTheBox) {
    ObjectVolumeBox box(vec3(2.0f, 0.5f, 7.0f));
    const vec3 half = box.getSize() * 0.5f;
    vec3 lowest(1e9f), highest(-1e9f);
    int outside = 0;
    for (int i = 0; i < 1000000; i++) {
        // The normal and velocity start at 1, so the zeros checked on the first pass prove that
        // the call writes them.
        vec3 p, n(1.0f), v(1.0f);
        ASSERT_EQ(box.getRandomPoint(p, n, v, 0), 1);
        // Misses are summed and checked once after the loop, so a fault gives one message instead
        // of up to a million.
        outside += std::fabs(p.x) > half.x || std::fabs(p.y) > half.y || std::fabs(p.z) > half.z;
        lowest = min(lowest, p);
        highest = max(highest, p);
        if (i == 0) {
            EXPECT_EQ(length(n), 0.0f);
            EXPECT_EQ(length(v), 0.0f);
        }
    }
    EXPECT_EQ(outside, 0);
    // The half sizes are 1, 0.25 and 3.5. Points bunched near the middle would pass the
    // containment check, so the extremes also have to come within 0.01 of the faces.
    EXPECT_LT(lowest.z, -3.49f);
    EXPECT_GT(highest.x, 0.99f);
}

TEST_F(ObjectVolumeBoxTest, ElementAndCloneKeepTheSize) {
    ObjectVolumeBox box(vec3(2.0f, 3.0f, 4.0f));
    box.setMaterial("stone", 0);
    Xml xml("node");
    ASSERT_EQ(box.saveWorld(&xml), 1);
    ASSERT_TRUE(xml.isChild("size"));
    ObjectVolumeBox loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    EXPECT_EQ(loaded.getSize().z, 4.0f);
    EXPECT_EQ(objectElement(loaded), objectElement(box));

    // A default size is written out too, not left for the loader to assume.
    ObjectVolumeBox unit;
    Xml unit_xml("node");
    ASSERT_EQ(unit.saveWorld(&unit_xml), 1);
    EXPECT_TRUE(unit_xml.isChild("size"));

    std::unique_ptr<Node> copy(box.clone());
    EXPECT_EQ(static_cast<ObjectVolumeBox *>(copy.get())->getSize().y, 3.0f);
    EXPECT_STREQ(static_cast<Object *>(copy.get())->getMaterialName(0), "stone");
}

TEST_F(ObjectVolumeBoxTest, StateKeepsTheSizeAndBadSizesAreRefused) {
    auto size = [](const ObjectVolumeBox &box) { return box.getSize(); };
    volumeStateCheck<ObjectVolumeBox>(
        log, [](ObjectVolumeBox &box) { box.setSize(vec3(2.0f, 3.0f, 4.0f)); },
        [](const ObjectVolumeBox &box) {
            EXPECT_EQ(box.getSize().x, 2.0f);
            EXPECT_EQ(box.getBoundBox().getMax().z, 2.0f);
        });
    volumeBadVectorCheck<ObjectVolumeBox>(log, "size", size);
}

// The draw through the null render (which draws no triangles): counters, the depth function
// put back, the mesh's format left for its other users, and nothing at all once faded out.
class ObjectVolumeBoxRenderTest : public NULLBackEndFixture {
protected:
    ObjectTestWorld world;
};

TEST_F(ObjectVolumeBoxRenderTest, DrawsCountsAndPutsTheStateBack) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    ObjectVolumeBox box(vec3(2.0f));
    RenderSurface record;
    record.set(&box, 0);
    // The eyes give one visible face, then three, then two views from inside, since the half size
    // is 1.
    struct Case {
        vec3 eye;
        int pass;
    } cases[] = {
        {vec3(0.0f, 0.0f, 5.0f), Material::PASS_DEFERRED},
        {vec3(4.0f, 4.0f, 5.0f), Material::PASS_AMBIENT},
        {vec3(0.2f, 0.1f, 0.3f), Material::PASS_WIREFRAME},
        {vec3(0.2f, 0.1f, 0.3f), Material::PASS_DEFERRED},
    };
    for (const Case &c : cases) {
        renderer->setModelview(lookAt(c.eye, vec3(0.1f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
        // Set afresh before each draw, so the check below compares with a known value and not with
        // what the previous case left.
        render.getState()->setDepthFunc(RenderState::DEPTH_LESS);
        const int dips = render.getNumDips(), surfaces = render.getNumSurfaces();
        EXPECT_EQ(box.render(c.pass, &record), nullptr);
        EXPECT_EQ(render.getState()->getDepthFunc(), RenderState::DEPTH_LESS);
        EXPECT_EQ(render.getNumDips(), dips + 1);
        EXPECT_EQ(render.getNumSurfaces(), surfaces + 1);
        EXPECT_EQ(render.getDynamicMesh()->getNumVertex(), 0);
        EXPECT_EQ(render.getDynamicMesh()->getNumAttributes(), 1);
    }
    // The eye is about 87 units from the box, far past its visible distance of 1.
    box.setMaxVisibleDistance(1.0f, 0);
    renderer->setModelview(lookAt(vec3(50.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    const int dips = render.getNumDips();
    box.render(Material::PASS_DEFERRED, &record);
    EXPECT_EQ(render.getNumDips(), dips);
}
