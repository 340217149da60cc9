// The convex shape: its hull data and mass properties (against scipy, numpy and shapely), faces
// larger than the old 16-vertex records, refused hulls, its placement, segment test and volume
// below a plane, the hull of an object's vertices, and its element and saved state, including
// damaged ones.

#include "tests/physics/ConvexFixture.h"
#include "tests/physics/OracleFixture.h"
#include "tests/physics/SurfaceFixture.h"

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Convex.h"
#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/collision/ConvexColliders.h"
#include "physics/collision/ShapeBox.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

const char HULL_ERROR[] = "ShapeConvex::setVertex(): can't create convex hull\n";

void expectCleared(const ShapeConvex &hull, const std::string &title) {
    EXPECT_EQ(hull.getNumVertex(), 0) << title;
    EXPECT_EQ(hull.getNumFaces(), 0) << title;
    EXPECT_EQ(hull.getNumEdges(), 0) << title;
    EXPECT_EQ(hull.getVolume(), 0.0f) << title;
    EXPECT_EQ(hull.getArea(), vec3(0.0f)) << title;
    EXPECT_EQ(hull.getCenterOfMass(), vec3(0.0f)) << title;
    EXPECT_FALSE(hull.getBoundBox().isValid()) << title;
}

// The unit cube from the origin: exact mass properties about the origin, twelve edges in
// descending order, and faces whose edge lists also hold the edges that only touch them.
TEST(ShapeConvex, UnitCubeHasExactMassPropertiesAndTouchingEdges) {
    std::vector<vec3> corners = boxPoints(vec3(1.0f));
    for (vec3 &p : corners)
        p += vec3(0.5f);
    ShapeConvex hull;
    ASSERT_EQ(hull.setVertex(corners.data(), 8, 0.01f), 1);
    EXPECT_EQ(hull.getVolume(), 1.0f);
    EXPECT_EQ(hull.getArea(), vec3(1.0f));
    EXPECT_EQ(hull.getCenterOfMass(), vec3(0.5f));
    hull.setMass(3.0f);
    mat3 inertia = hull.getInertia();
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_FLOAT_EQ(inertia.mat[4 * c + r], r == c ? 2.0f : -0.75f) << r << c;
    ASSERT_EQ(hull.getNumFaces(), 6);
    ASSERT_EQ(hull.getNumEdges(), 12);
    for (int e = 0; e + 1 < hull.getNumEdges(); e++) {
        const ShapeConvex::Edge &a = hull.getEdge(e), &b = hull.getEdge(e + 1);
        EXPECT_LT(a.v0, a.v1);
        EXPECT_TRUE(a.v0 > b.v0 || (a.v0 == b.v0 && a.v1 > b.v1)) << e;
    }
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(hull.getNumFaceVertices(f), 4);
        ASSERT_EQ(hull.getNumFaceEdges(f), 8) << f;
        EXPECT_TRUE(std::is_sorted(hull.getFaceEdges(f), hull.getFaceEdges(f) + 8)) << f;
        EXPECT_NEAR(length(vec3(hull.getPlane(f))), 1.0f, 1e-6f);
    }
}

// 200 random clouds of 8 to 300 points: volume (scipy's ConvexHull), centroid and inertia about
// the origin (numpy over tetrahedra) and the projected areas (shapely) within 1e-4.
TEST(ShapeConvex, MassPropertiesAgreeWithScipyNumpyAndShapely) {
    std::mt19937 random(167);
    std::uniform_int_distribution<int> size(8, 300);
    std::ostringstream input;
    input.precision(9);
    std::vector<std::unique_ptr<ShapeConvex>> hulls;
    for (int i = 0; i < 200; i++) {
        std::vector<vec3> points = cloudPoints(random, size(random), 0.5f + 0.01f * float(i));
        vec3 shift = randomVector(random, 2.0f);
        input << points.size();
        for (vec3 &p : points) {
            p += shift;
            input << ' ' << p.x << ' ' << p.y << ' ' << p.z;
        }
        input << '\n';
        hulls.push_back(std::make_unique<ShapeConvex>());
        ASSERT_EQ(hulls.back()->setVertex(points.data(), int(points.size()), 0.0f), 1) << i;
    }
    std::vector<double> expected = runShapeOracle("hull_mass", input.str());
    ASSERT_EQ(expected.size(), hulls.size() * 16);
    for (size_t i = 0; i < hulls.size(); i++) {
        const ShapeConvex &hull = *hulls[i];
        const double *e = &expected[16 * i];
        std::string title = "hull " + std::to_string(i);
        EXPECT_NEAR(hull.getVolume(), e[0], 1e-4 * e[0]) << title;
        double scale = std::sqrt(e[4] + e[8] + e[12]);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(hull.getCenterOfMass()[k], e[1 + k], 1e-4 * scale) << title;
            EXPECT_NEAR(hull.getArea()[k], e[13 + k], 1e-4 * e[13 + k]) << title;
        }
        mat3 inertia = hull.getInertia();
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(inertia.mat[4 * c + r], e[4 + 3 * r + c], 1e-4 * scale * scale)
                    << title << " inertia " << r << c;
        if (testing::Test::HasFailure())
            return;
    }
}

// Clouds without a hull, and hulls with a face too large to save, leave the shape cleared with
// the hull message.
TEST(ShapeConvex, RefusedHullsLeaveTheShapeCleared) {
    const float nan = std::nanf("");
    struct Case {
        const char *title;
        std::vector<vec3> points;
    };
    std::vector<vec3> flat;
    for (int i = 0; i < 9; i++)
        flat.push_back(vec3(float(i % 3), float(i / 3), 1.0f));
    // A pyramid over a 256-sided base.
    std::vector<vec3> pyramid;
    for (const vec3 &p : prismPoints(256, 1.0f, 1.0f)) {
        if (p.z < 0.0f)
            pyramid.push_back(p);
    }
    pyramid.push_back(vec3(0.0f, 0.0f, 1.0f));
    std::vector<vec3> poisoned = boxPoints(vec3(1.0f));
    poisoned[3].y = nan;
    const Case cases[] = {
        {"flat", flat},
        {"three points", {vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)}},
        {"not finite", poisoned},
        {"256-sided face", pyramid},
    };
    for (const Case &c : cases) {
        ShapeConvex hull;
        std::vector<vec3> cube = boxPoints(vec3(1.0f));
        ASSERT_EQ(hull.setVertex(cube.data(), 8, 0.0f), 1);
        LogRecorder log;
        EXPECT_EQ(hull.setVertex(c.points.data(), int(c.points.size()), 0.0f), 0) << c.title;
        EXPECT_TRUE(log.hasError(HULL_ERROR)) << c.title;
        expectCleared(hull, c.title);
    }
}

// A 32-sided prism keeps its 34 faces whole, each cap with its 32 edges and the 32 that touch
// it; a 255-sided one keeps its caps' own edges first when the touching ones pass 255.
TEST(ShapeConvex, LargeFacesKeepTheirWholeLoopAndOwnEdges) {
    struct Case {
        int sides;
        int cap_edges;
    };
    for (const Case &c : {Case{32, 64}, Case{255, 255}}) {
        auto hull = hullOf(prismPoints(c.sides, 1.0f, 2.0f), translate(vec3(0.0f)));
        ASSERT_EQ(hull->getNumFaces(), c.sides + 2) << c.sides;
        for (int f = 0; f < hull->getNumFaces(); f++) {
            int n = hull->getNumFaceVertices(f);
            if (n == 4)
                continue;
            EXPECT_EQ(n, c.sides);
            ASSERT_EQ(hull->getNumFaceEdges(f), c.cap_edges) << c.sides;
            std::set<int> loop(hull->getFaceVertices(f), hull->getFaceVertices(f) + n);
            int own = 0;
            for (int k = 0; k < hull->getNumFaceEdges(f); k++) {
                const ShapeConvex::Edge &e = hull->getEdge(hull->getFaceEdges(f)[k]);
                own += loop.count(e.v0) && loop.count(e.v1);
            }
            EXPECT_EQ(own, c.sides) << c.sides;
        }
        float expected = float(c.sides) * std::sin(6.2831853f / float(c.sides)) * 0.5f * 2.0f;
        EXPECT_NEAR(hull->getVolume(), expected, 1e-4f * expected);
    }
}

// Placed: the world vertices follow the transform, the planes stay outward unit planes, and the
// bounds lie 1e-6 outside the vertices. The segment test, the volume below planes and the
// inertia match a box of the same size at random poses.
TEST(ShapeConvex, PlacedHullAnswersLikeABox) {
    std::mt19937 random(1671);
    const vec3 size(1.0f, 2.0f, 0.5f);
    for (int i = 0; i < 50; i++) {
        mat4 pose = randomPose(random, 3.0f);
        auto hull = hullOf(boxPoints(size), pose);
        auto box = placedShape<ShapeBox>(pose, size);
        std::string title = "pose " + std::to_string(i);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(hull->getBoundBox().getMin()[k], box->getBoundBox().getMin()[k], 1e-5f);
            EXPECT_NEAR(hull->getBoundBox().getMax()[k], box->getBoundBox().getMax()[k], 1e-5f);
        }
        for (int f = 0; f < hull->getNumFaces(); f++) {
            const vec4 &plane = hull->getWorldPlane(f);
            for (int v = 0; v < hull->getNumVertex(); v++)
                EXPECT_LE(dot(vec3(plane), hull->getWorldVertices()[v]) + plane.w, 1e-5f) << title;
        }
        vec3 p0 = randomVector(random, 4.0f), p1 = randomVector(random, 4.0f), hp, hn, bp, bn;
        int hit = box->getIntersection(p0, p1, bp, bn);
        ASSERT_EQ(hull->getIntersection(p0, p1, hp, hn), hit) << title;
        EXPECT_EQ(hull->getIntersection(p0, p1), hit) << title;
        if (hit) {
            expectNearVector(hp, bp, 1e-4f, title);
            expectNearVector(hn, bn, 1e-5f, title);
        }
        vec3 normal = normalize(randomVector(random, 1.0f));
        vec4 plane(normal, -dot(normal, pose.getColumn3(3)) + (float(i % 5) - 2.0f) * 0.3f);
        vec3 hc(0.0f), bc(0.0f);
        float volume = box->get_volume_below(plane, bc);
        EXPECT_NEAR(hull->get_volume_below(plane, hc), volume, 1e-5f) << title;
        if (volume > 1e-3f)
            expectNearVector(hc, bc, 1e-4f, title);
    }
    // A segment that starts inside does not hit; one that crosses a face's plane beside the
    // face does not hit it.
    auto hull = hullOf(boxPoints(vec3(2.0f)), translate(vec3(0.0f)));
    EXPECT_FALSE(hull->getIntersection(vec3(0.0f), vec3(5.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(hull->getIntersection(vec3(-5.0f, 3.0f, 0.0f), vec3(5.0f, 3.0f, 0.0f)));
    hull->setMass(2.0f);
    auto box = placedShape<ShapeBox>(translate(vec3(0.0f)), vec3(2.0f));
    box->setMass(2.0f);
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(hull->getInertia().mat[(k / 3) * 4 + k % 3],
                    box->getInertia().mat[(k / 3) * 4 + k % 3], 1e-5f);
}

// The hull of a dynamic mesh's vertices: every vertex for a surface or for -1, nothing for -1
// when its first surface is disabled; other kinds of object give nothing.
// Dynamic meshes live in the render manager's cache.
class ShapeConvexObject : public SurfaceTest {};

TEST_F(ShapeConvexObject, HullOfADynamicMeshsVertices) {
    ObjectMeshDynamic object;
    for (const vec3 &p : boxPoints(vec3(2.0f, 1.0f, 3.0f)))
        object.addVertex(p);
    object.addSurface("all");
    ShapeConvex hull;
    EXPECT_EQ(hull.setObject(&object, -1, 0.01f), 1);
    EXPECT_NEAR(hull.getVolume(), 6.0f, 1e-5f);
    ShapeConvex from_constructor(&object, 0);
    EXPECT_NEAR(from_constructor.getVolume(), 6.0f, 1e-5f);
    object.setEnabled(0, 0);
    EXPECT_EQ(hull.setObject(&object, -1, 0.01f), 0);
    expectCleared(hull, "disabled");
    EXPECT_EQ(hull.setObject(&object, 0, 0.01f), 1);
    EXPECT_EQ(hull.setObject(nullptr, 0, 0.01f), 0);
    expectCleared(hull, "no object");
}

// setConvex takes a built hull; the body hears of every change; a clone copies every array.
TEST(ShapeConvex, SetConvexTellsTheBodyAndClonesCopyEverything) {
    Convex convex;
    std::vector<vec3> points = prismPoints(7, 1.0f, 0.5f);
    ASSERT_EQ(convex.create(points.data(), int(points.size()), 0.0f), 1);
    CountingBody body;
    ShapeConvex hull;
    hull.setBody(&body);
    int before = body.shapes_changes;
    EXPECT_EQ(hull.setConvex(&convex), 1);
    EXPECT_GT(body.shapes_changes, before);
    EXPECT_EQ(hull.getNumFaces(), convex.getNumFaces());
    EXPECT_NEAR(hull.getVolume(), float(convex.getVolume()), 1e-6f);
    hull.setTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
    std::unique_ptr<Shape> copy(hull.clone());
    ASSERT_EQ(copy->getType(), Shape::SHAPE_CONVEX);
    EXPECT_EQ(stateBytes(*copy).substr(0, 200), stateBytes(hull).substr(0, 200));
    const auto &twin = static_cast<const ShapeConvex &>(*copy);
    for (int v = 0; v < hull.getNumVertex(); v++)
        EXPECT_EQ(twin.getWorldVertices()[v], hull.getWorldVertices()[v]);
    EXPECT_EQ(hull.setConvex(nullptr), 0);
    expectCleared(hull, "null hull");
    hull.setBody(nullptr);
}

/******************************************************************************\
 *
 * Elements and states
 *
\******************************************************************************/

// A 32-sided prism saved and restored keeps its 34 faces bit for bit and collides as before;
// its element loads back to the same element.
TEST(ShapeConvexFile, PrismRoundTripsBitForBit) {
    init_colliders();
    std::vector<vec3> points = prismPoints(32, 1.0f, 2.0f);
    ShapeConvex hull;
    ASSERT_EQ(hull.setVertex(points.data(), int(points.size()), 0.01f), 1);
    hull.setTransform(rotate(vec3(1.0f, 1.0f, 0.0f), 30.0f));
    std::string bytes = stateBytes(hull);
    ShapeConvex restored;
    restored.setID(hull.getID() + 1);
    hull.setID(hull.getID() + 2);
    ASSERT_EQ(restoreBytes(restored, bytes), 1);
    EXPECT_EQ(restored.getNumFaces(), 34);
    EXPECT_EQ(stateBytes(restored), bytes);
    auto sphere = placedShape<ShapeSphere>(translate(vec3(0.9f, 0.0f, 0.3f)), 0.4f);
    Vector<ShapeContact> before, after;
    collide_convex_sphere(&hull, sphere.get(), before, 0.0f);
    collide_convex_sphere(&restored, sphere.get(), after, 0.0f);
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].point, before[0].point);
    EXPECT_EQ(after[0].depth, before[0].depth);
    std::string text = elementText(hull);
    ShapeConvex loaded;
    hull.setID(hull.getID() + 3);
    ASSERT_EQ(loadText(loaded, text), 1);
    EXPECT_EQ(loaded.getNumFaces(), 34);
    EXPECT_EQ(elementText(loaded), text);
    clear_colliders();
}

// Elements that lack an array, hold an index or a count out of range or a value that is not
// finite are refused with a logged error and leave the shape cleared.
TEST(ShapeConvexFile, DamagedElementsAreRefused) {
    const std::string vertex = "<vertex num_vertex=\"4\">0 0 0 1 0 0 0 1 0 0 0 1</vertex>";
    struct Case {
        const char *faces;
        const char *error;
    };
    const Case cases[] = {
        {"<faces num_faces=\"1\"><vertex>0 1 2</vertex></faces>",
         "ShapeConvex::loadWorld(): can't find num_vertex array\n"},
        {"<faces num_faces=\"1\"><num_vertex>3</num_vertex></faces>",
         "ShapeConvex::loadWorld(): can't find vertex array\n"},
        {"<faces num_faces=\"1\"><num_vertex>3</num_vertex><vertex>0 1 4</vertex></faces>",
         "ShapeConvex::loadWorld(): bad faces\n"},
        {"<faces num_faces=\"1\"><num_vertex>2</num_vertex><vertex>0 1</vertex></faces>",
         "ShapeConvex::loadWorld(): bad faces\n"},
        {"<faces num_faces=\"2\"><num_vertex>3</num_vertex><vertex>0 1 2</vertex></faces>",
         "ShapeConvex::loadWorld(): bad faces\n"},
        {"<faces num_faces=\"1\"><num_vertex>3</num_vertex><vertex>0 -1 2</vertex></faces>",
         "ShapeConvex::loadWorld(): bad faces\n"},
    };
    for (const Case &c : cases) {
        auto hull = hullOf(boxPoints(vec3(1.0f)), translate(vec3(0.0f)));
        LogRecorder log;
        EXPECT_EQ(loadText(*hull, "<shape>" + vertex + c.faces + "</shape>"), 0) << c.faces;
        EXPECT_TRUE(log.hasError(c.error)) << c.faces << "\n" << log.errors;
        expectCleared(*hull, c.faces);
    }
    for (const char *bad :
         {"<vertex num_vertex=\"2\">0 0 0 1 0 0 0 1 0</vertex>",
          "<vertex num_vertex=\"1\">0 1e40 0</vertex>", "<vertex num_vertex=\"-1\"></vertex>"}) {
        auto hull = hullOf(boxPoints(vec3(1.0f)), translate(vec3(0.0f)));
        LogRecorder log;
        EXPECT_EQ(loadText(*hull, std::string("<shape>") + bad + "</shape>"), 0) << bad;
        EXPECT_TRUE(log.hasError("ShapeConvex::loadWorld(): bad vertex array\n")) << bad;
        expectCleared(*hull, bad);
    }
    // New vertices too few for the faces already held.
    auto hull = hullOf(boxPoints(vec3(1.0f)), translate(vec3(0.0f)));
    LogRecorder log;
    EXPECT_EQ(loadText(*hull, "<shape>" + vertex + "</shape>"), 0);
    EXPECT_TRUE(log.hasError("ShapeConvex::loadWorld(): bad faces\n"));
    expectCleared(*hull, "old faces");
}

// Every cut of a saved state, and states with an index or count out of range, a face of fewer
// than three vertices or a value that is not finite, are refused and leave the shape cleared.
TEST(ShapeConvexFile, DamagedStatesAreRefused) {
    auto hull = hullOf(boxPoints(vec3(1.0f, 2.0f, 3.0f)), translate(vec3(0.0f)));
    std::string bytes = stateBytes(*hull);
    hull->setID(hull->getID() + 1);
    // Offsets: vertex count 0, vertices 4..99, edge count 100, edges 104..151, face count 152,
    // the first face's vertex count 156 and its first index 157.
    auto patched = [&](size_t at, std::initializer_list<unsigned char> values) {
        std::string copy = bytes;
        for (unsigned char v : values)
            copy[at++] = char(v);
        return copy;
    };
    struct Case {
        const char *title;
        std::string bytes;
    };
    const Case cases[] = {
        {"vertex count", patched(0, {0x01, 0x00, 0x01, 0x00})},
        {"negative count", patched(100, {0xff, 0xff, 0xff, 0xff})},
        {"edge index", patched(104, {0x08, 0x00})},
        {"not finite", patched(4, {0x00, 0x00, 0xc0, 0x7f})},
        {"two vertices", patched(156, {0x02})},
        {"face index", patched(157, {0x09, 0x00})},
    };
    for (const Case &c : cases) {
        ShapeConvex target;
        std::vector<vec3> cube = boxPoints(vec3(1.0f));
        ASSERT_EQ(target.setVertex(cube.data(), 8, 0.0f), 1);
        LogRecorder log;
        EXPECT_EQ(restoreBytes(target, c.bytes), 0) << c.title;
        EXPECT_FALSE(log.errors.empty()) << c.title;
        expectCleared(target, c.title);
    }
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        ShapeConvex target;
        LogRecorder log;
        EXPECT_EQ(restoreBytes(target, bytes.substr(0, cut)), 0) << cut;
        expectCleared(target, "cut " + std::to_string(cut));
    }
    ShapeConvex target;
    ASSERT_EQ(restoreBytes(target, bytes), 1);
    EXPECT_EQ(stateBytes(target), bytes);
}

} // namespace
