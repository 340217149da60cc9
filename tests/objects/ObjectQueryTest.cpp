// The object's segment and volume queries: the surfaces a query meets, and the nearest hit over
// the surfaces by flag and mask, checked against Embree's ray query on a real mesh.

#include "tests/objects/ObjectFixture.h"

#include "math/MathConstants.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "render/resources/Mesh.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/MeshSurfacesObject.h"

#include <gtest/gtest.h>

namespace {

// A box at the origin, a box at x = 3 and a sphere at x = 6.
class ThreeShapesObject : public MeshSurfacesObject {
public:
    ThreeShapesObject() {
        mesh.addBoxSurface(vec3(2.0f));
        mesh.addBoxSurface(vec3(2.0f));
        mesh.addSphereSurface(0.8f, 8, 12);
        mesh.setSurfaceTransform(translate(3.0f, 0.0f, 0.0f), 1);
        mesh.setSurfaceTransform(translate(6.0f, 0.0f, 0.0f), 2);
        updateMesh();
    }
};

struct ObjectQueryHit {
    int found;
    vec3 point;
    vec4 plane;
    int triangle;
    int surface;
};

ObjectQueryHit object_query_nearest(const Object &object, const vec3 &p0, const vec3 &p1,
                                    int mask) {
    ObjectQueryHit hit{};
    hit.found =
        object.getIntersection(p0, p1, mask, hit.point, hit.plane, hit.triangle, hit.surface);
    return hit;
}

} // namespace

using ObjectQueryTest = ObjectTest;

// The nearest hit takes the first surface along the segment that passes the enabled byte, the
// intersection flag and the mask; a miss leaves p1 and -1.
TEST_F(ObjectQueryTest, NearestHitByFlagAndMask) {
    ThreeShapesObject object;
    const vec3 p0(-5.0f, 0.1f, 0.2f), p1(10.0f, 0.1f, 0.2f);
    object.setIntersectionMask(2, 1);

    ObjectQueryHit hit = object_query_nearest(object, p0, p1, 1);
    EXPECT_EQ(hit.found, 1);
    EXPECT_EQ(hit.surface, 0);
    EXPECT_NEAR(hit.point.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hit.plane.x, -1.0f, 1e-5f);

    object.setIntersection(0, 0);
    hit = object_query_nearest(object, p0, p1, 1);
    EXPECT_EQ(hit.surface, 2) << "surface 1 answers mask 2 only";
    EXPECT_NEAR(hit.point.x, 5.25f, 0.1f) << "on the tessellated sphere";

    hit = object_query_nearest(object, p0, p1, 3);
    EXPECT_EQ(hit.surface, 1);
    EXPECT_NEAR(hit.point.x, 2.0f, 1e-5f);

    object.setEnabled(0, 1);
    hit = object_query_nearest(object, p0, p1, 2);
    EXPECT_EQ(hit.surface, -1);

    hit = object_query_nearest(object, p0, p1, 4);
    EXPECT_EQ(hit.found, 0);
    EXPECT_EQ(hit.point, p1);
    EXPECT_EQ(hit.plane, vec4(0.0f));
    EXPECT_EQ(hit.triangle, -1);
    EXPECT_EQ(hit.surface, -1);
}

// Each query lists the enabled surfaces whose local bound box it meets, in index order.
TEST_F(ObjectQueryTest, SurfacesMetBySegmentsAndVolumes) {
    ThreeShapesObject object;
    Vector<int> surfaces;
    auto listed = [&surfaces](int found) {
        std::vector<int> list(surfaces.begin(), surfaces.end());
        EXPECT_EQ(found, !list.empty());
        return list;
    };
    using List = std::vector<int>;
    EXPECT_EQ(listed(object.getIntersectionSurfaces(vec3(-5, 0, 0), vec3(10, 0, 0), surfaces)),
              (List{0, 1, 2}));
    EXPECT_EQ(listed(object.getIntersectionSurfaces(vec3(3, -5, 0), vec3(3, 5, 0), surfaces)),
              (List{1}));
    EXPECT_EQ(listed(object.getIntersectionSurfaces(vec3(0, 5, 0), vec3(9, 5, 0), surfaces)),
              (List{}));
    EXPECT_EQ(listed(object.getIntersectionSurfaces(BoundSphere(vec3(4.5f, 0, 0), 1.0f), surfaces)),
              (List{1, 2}));
    EXPECT_EQ(listed(object.getIntersectionSurfaces(BoundBox(vec3(-0.5f, -3, -3), vec3(2.5f, 3, 3)),
                                                    surfaces)),
              (List{0, 1}));
    object.setEnabled(0, 1);
    EXPECT_EQ(listed(object.getIntersectionSurfaces(vec3(-5, 0, 0), vec3(10, 0, 0), surfaces)),
              (List{0, 2}));
}

// Over random segments the nearest hit is Embree's over the same triangles: the distance, the
// surface, and the plane through the hit point.
TEST_F(ObjectQueryTest, NearestHitsMatchEmbree) {
    ThreeShapesObject object;
    Mesh &mesh = object.mesh;
    EmbreeScene embree;
    for (int s = 0; s < mesh.getNumSurfaces(); s++)
        embree.add(mesh.getSurfacePoints(s), mesh.getNumSurfacePoints(s),
                   mesh.getSurfaceTriangles(s), mesh.getNumSurfaceTriangles(s), mat4_identity);
    embree.commit();
    Random random;
    random.setSeed(11);
    int hits = 0;
    for (int i = 0; i < 2000; i++) {
        vec3 p0(random.getFloat(-4, 10), random.getFloat(-3, 3), random.getFloat(-3, 3));
        vec3 p1(random.getFloat(-4, 10), random.getFloat(-3, 3), random.getFloat(-3, 3));
        float t = 0.0f;
        int triangle = -1;
        unsigned geometry = 0;
        ObjectQueryHit hit = object_query_nearest(object, p0, p1, 1);
        if (!embree.intersect(p0, p1, t, triangle, geometry)) {
            EXPECT_EQ(hit.found, 0) << i;
            continue;
        }
        hits++;
        ASSERT_EQ(hit.found, 1) << i;
        EXPECT_NEAR(length(hit.point - p0), t * length(p1 - p0), 1e-4f) << i;
        EXPECT_EQ(hit.surface, int(geometry)) << i;
        EXPECT_NEAR(dot(vec3(hit.plane.x, hit.plane.y, hit.plane.z), hit.point) + hit.plane.w, 0.0f,
                    1e-4f)
            << i;
        ObjectIntersection exact;
        ASSERT_EQ(object.getSurfaceIntersection(p0, p1, &exact, hit.surface), 1) << i;
        EXPECT_NEAR(length(exact.point - hit.point), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(length(exact.normal), 1.0f, 1e-4f) << i;
    }
    EXPECT_GT(hits, 500);
}

namespace {

// Surfaces with boxes of the test's choosing, whose copy the segment scan reads.
class ObjectQueryBoxes : public SurfaceObject {
public:
    explicit ObjectQueryBoxes(std::vector<BoundBox> list)
        : SurfaceObject(std::vector<std::string>(list.size(), "s")), boxes(std::move(list)) {
        update_surface_boxes();
    }
    const BoundBox &getBoundBox(int surface) const override { return boxes[surface]; }

    std::vector<BoundBox> boxes;
};

} // namespace

// The segment scan reads a copy of the surface boxes, four to a record, and skips the records
// whose union the segment misses. It must answer as the boxes themselves: over three records
// and pads, boxes cleared, inside out on y, unbounded, flat at infinity or with a NaN, a
// disabled surface, and segments parallel to an axis, of zero length, with ends at infinity or
// NaN or so far apart that their difference overflows.
TEST_F(ObjectQueryTest, SurfaceBoxCopyAnswersAsTheBoxes) {
    const float inf = INFINITY, nan = NAN;
    Random random;
    random.setSeed(23);
    std::vector<BoundBox> boxes;
    for (int i = 0; i < 7; i++) {
        vec3 c(random.getFloat(-4, 4), random.getFloat(-4, 4), random.getFloat(-4, 4));
        boxes.push_back(BoundBox(c - vec3(random.getFloat(0, 1)), c + vec3(random.getFloat(0, 1))));
    }
    boxes.insert(boxes.begin() + 2, BoundBox(vec3(2, nan, 2), vec3(3)));
    boxes.insert(boxes.begin() + 5, BoundBox(vec3(-1, -inf, -1), vec3(1, -inf, 1)));
    boxes.push_back(BoundBox());
    boxes.push_back(BoundBox(vec3(-1, 1, -1), vec3(1, -1, 1)));
    boxes.push_back(BoundBox(vec3(-inf), vec3(inf, inf, -3)));
    ObjectQueryBoxes object(boxes);
    object.setEnabled(0, 2);
    const float ends[] = {-5, -0.0f, 0, 1, 5, 3e38f, -3e38f, inf, -inf, nan};
    auto coordinate = [&](int trial) {
        return trial % 4 == 0 ? ends[random.getInt(0, 10)] : random.getFloat(-6, 6);
    };
    Vector<int> surfaces;
    for (int trial = 0; trial < 6000; trial++) {
        vec3 p0(coordinate(trial), coordinate(trial), coordinate(trial));
        vec3 p1(coordinate(trial), coordinate(trial), coordinate(trial));
        if (trial % 3 == 1)
            p1 = vec3(p1.x, p0.y, p0.z);
        else if (trial % 5 == 2)
            p1 = p0;
        const vec3 d = p1 - p0, r(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
        std::vector<int> expected;
        for (int s = 0; s < object.getNumSurfaces(); s++) {
            const BoundBox &bb = boxes[s];
            if (object.isEnabled(s) && bb.isValid() &&
                irayBoundBoxIntersection(p0, r, bb.getMin(), bb.getMax()))
                expected.push_back(s);
        }
        EXPECT_EQ(object.getIntersectionSurfaces(p0, p1, surfaces), !expected.empty());
        ASSERT_EQ(std::vector<int>(surfaces.begin(), surfaces.end()), expected) << trial;
    }
}

// updateMesh carries a surface's move into the copy, or the scan would miss the surface where
// it now lies.
TEST_F(ObjectQueryTest, SurfaceBoxCopyFollowsTheMesh) {
    ThreeShapesObject object;
    Vector<int> surfaces;
    const vec3 above0(3.0f, -3.0f, 5.0f), above1(3.0f, 3.0f, 5.0f);
    object.getIntersectionSurfaces(above0, above1, surfaces);
    EXPECT_EQ(surfaces.size(), 0);
    object.mesh.setSurfaceTransform(translate(0.0f, 0.0f, 5.0f), 1);
    object.updateMesh();
    object.getIntersectionSurfaces(above0, above1, surfaces);
    EXPECT_EQ(std::vector<int>(surfaces.begin(), surfaces.end()), std::vector<int>{1});
}
