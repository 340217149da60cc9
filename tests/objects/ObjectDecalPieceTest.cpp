// Decal pieces: clipping by the decal volume, the fan and its 16-bit limit, tangents and bounds,
// the life and fade timeline, cloning and leaving the object's list. Clipped areas are checked
// against shapely.

#include "objects/ObjectDecalPiece.h"

#include "corelib/Buffer.h"
#include "math/Random.h"
#include "objects/DecalOrtho.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/render/resources/CpuMeshDynamic.h"
#include "tests/support/MeshSurfacesObject.h"
#include "tests/support/Process.h"
#include "world/NodeBoxSize.h"
#include "world/NodeDummy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// The six planes of the box [-1, 1]^3, each keeping the side towards the centre.
const vec4 decal_piece_box[6] = {
    vec4(1.0f, 0.0f, 0.0f, 1.0f),  vec4(-1.0f, 0.0f, 0.0f, 1.0f), vec4(0.0f, 1.0f, 0.0f, 1.0f),
    vec4(0.0f, -1.0f, 0.0f, 1.0f), vec4(0.0f, 0.0f, 1.0f, 1.0f),  vec4(0.0f, 0.0f, -1.0f, 1.0f),
};

// A point facing +z whose texture coordinate is its position, with q = 1.
ObjectDecalPoint decal_piece_point(float x, float y, float z) {
    // The normal's w goes in as 0, yet the rebuilt vertices are expected to hold 1 there. That
    // component carries the fade alpha in a finished vertex, so it does not come from the source
    // point.
    return {vec4(x, y, z, 1.0f), vec4(0.0f, 0.0f, 1.0f, 0.0f), vec4(x, y, z, 1.0f)};
}

// Gives each test an object with one box surface and a piece already linked into the list of
// surface 0. The helpers act on whatever the member piece points to at that moment, so a test can
// run them on another piece by swapping pointers.
class ObjectDecalPieceTest : public ObjectTest {
protected:
    // The surface is added before the piece is made because the piece is created for surface 0.
    // The piece goes into the object's list, and this fixture has no destructor that deletes it.
    ObjectDecalPieceTest() {
        object.mesh.addBoxSurface(vec3(2.0f));
        object.updateMesh();
        piece = new ObjectDecalPiece(&object, 0);
        object.addObjectDecal(piece, 0);
    }

    // A triangle inside the unit box, with its texture coordinates in the x and y directions.
    void addSmallTriangle() {
        // The points go straight to addPolygon() without clipping, so a call adds exactly 3
        // vertices and 1 triangle, with an area of 0.5 * 0.5 * 0.5 = 0.125. The tests on limits
        // and batches count on these fixed numbers.
        ObjectDecalPoint points[3] = {decal_piece_point(0, 0, 0), decal_piece_point(0.5f, 0, 0),
                                      decal_piece_point(0, 0.5f, 0)};
        piece->addPolygon(points, 3);
    }

    // Runs the next engine frame's update at the given game time.
    void updateAt(float time) {
        // The frame number has to move as well as the time: update() does its work once per frame,
        // and a second call under the same number returns without looking at the clock.
        clock.time = time;
        engine_globals.frame++;
        piece->update();
    }

    // The summed area of the piece's triangles.
    double area() const {
        // Follows the triangles through the vertex array, so wrong fan indices change the result
        // as much as wrong positions do. Half the length of the cross product is the area of one
        // triangle, whichever way it is wound.
        double sum = 0.0;
        const Vector<ObjectDecalVertex> &v = piece->getVertex();
        for (const ObjectDecalTriangle &t : piece->getTriangles()) {
            vec3 a(v[t.indices[0]].position), b(v[t.indices[1]].position);
            vec3 c(v[t.indices[2]].position);
            sum += 0.5 * length(cross(b - a, c - a));
        }
        return sum;
    }

    GameClock clock;
    MeshSurfacesObject object;
    // Tests that build further pieces swap their pointer into this member, call the helpers and
    // swap back. Without the second swap they would delete or draw the fixture's piece in place of
    // their own.
    ObjectDecalPiece *piece = nullptr;
};

TEST_F(ObjectDecalPieceTest, ClipsTrianglesByTheVolume) {
    struct Case {
        const char *name;
        ObjectDecalPoint points[3];
        int vertices;
        int triangles;
    };
    // A clipped polygon of n vertices becomes a fan of n - 2 triangles. In the quad case the plane
    // x = 1 cuts off the corner at x = 2 and leaves (0, 0), (1, 0), (1, 0.25) and (0, 0.5). The
    // large triangle is still 4.5 wide on either side of the centre at y = 1, so it holds the
    // whole square. A single touching vertex has no area and must not leave an empty triangle.
    const Case cases[] = {
        {"inside",
         {decal_piece_point(0, 0, 0), decal_piece_point(0.5f, 0, 0), decal_piece_point(0, 0.5f, 0)},
         3,
         1},
        {"crossing one plane becomes a quad",
         {decal_piece_point(0, 0, 0), decal_piece_point(2, 0, 0), decal_piece_point(0, 0.5f, 0)},
         4,
         2},
        {"touching a plane at one vertex adds nothing",
         {decal_piece_point(-1, 0, 0), decal_piece_point(-2, 0, 0), decal_piece_point(-2, 0.5f, 0)},
         0,
         0},
        {"outside adds nothing",
         {decal_piece_point(3, 0, 0), decal_piece_point(4, 0, 0), decal_piece_point(3, 1, 0)},
         0,
         0},
        {"covering the box leaves its square",
         {decal_piece_point(-10, -10, 0), decal_piece_point(10, -10, 0),
          decal_piece_point(0, 10, 0)},
         4,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate piece for each case keeps the counts from adding up. It is never passed to
        // addObjectDecal(), so the test deletes it.
        auto *p = new ObjectDecalPiece(&object, 0);
        p->clipPolygon(c.points, 3, decal_piece_box, 6);
        EXPECT_EQ(p->getNumVertex(), c.vertices);
        EXPECT_EQ(p->getNumTriangles(), c.triangles);
        delete p;
    }
}

// The crossing point interpolates the texture coordinate in all four components; positions
// and normals come from the sources at the rebuild.
TEST_F(ObjectDecalPieceTest, CrossingPointsInterpolate) {
    // The edge from x = 0 to x = 2 meets the plane x = 1 halfway, which makes the interpolation
    // factor 0.5.
    ObjectDecalPoint points[3] = {decal_piece_point(0, 0, 0), decal_piece_point(2, 0, 0),
                                  decal_piece_point(0, 0.5f, 0)};
    // These values break the tie between position and texture coordinate, so a crossing point that
    // merely copied its position would be noticed. Halfway from (0, 0, 0, 1) the result is (2, 4,
    // -1, 2); w goes from 1 to 3 and gives 2, which shows that q is interpolated too.
    points[1].texcoord = vec4(4.0f, 8.0f, -2.0f, 3.0f);
    piece->clipPolygon(points, 3, decal_piece_box, 6);
    piece->update_geometry();
    ASSERT_EQ(piece->getNumVertex(), 4);
    // Vertex 0 is the origin, which lies inside, and the crossing point on the first edge comes
    // right after it.
    const ObjectDecalVertex &v = piece->getVertex()[1];
    EXPECT_FLOAT_EQ(v.position.x, 1.0f);
    EXPECT_FLOAT_EQ(v.position.y, 0.0f);
    EXPECT_FLOAT_EQ(v.texcoord.x, 2.0f);
    EXPECT_FLOAT_EQ(v.texcoord.y, 4.0f);
    EXPECT_FLOAT_EQ(v.texcoord.z, -1.0f);
    EXPECT_FLOAT_EQ(v.texcoord.w, 2.0f);
    EXPECT_FLOAT_EQ(v.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(v.normal.w, 1.0f);
    // What remains is a trapezoid of width 1 whose parallel sides are 0.5 high at x = 0 and 0.25
    // high at x = 1, so its area is 0.375.
    EXPECT_NEAR(area(), 0.5 * (0.5 + 0.25), 1e-6);
}

// The tangent follows s across the face; a mirrored s flips the handedness.
TEST_F(ObjectDecalPieceTest, TangentsFollowTheTextureDirection) {
    struct Case {
        float s_sign;
        vec3 tangent;
        float w;
    };
    // The geometry and the normal are the same in both cases; the sign of s alone turns the
    // tangent round. The handedness in w has to flip with it, or the third axis built from normal
    // and tangent would be mirrored.
    for (const Case &c :
         {Case{1.0f, vec3(1.0f, 0.0f, 0.0f), 1.0f}, Case{-1.0f, vec3(-1.0f, 0.0f, 0.0f), -1.0f}}) {
        SCOPED_TRACE(c.s_sign);
        auto *p = new ObjectDecalPiece(&object, 0);
        ObjectDecalPoint points[3] = {decal_piece_point(0, 0, 0), decal_piece_point(0.5f, 0, 0),
                                      decal_piece_point(0, 0.5f, 0)};
        for (ObjectDecalPoint &point : points)
            point.texcoord.x *= c.s_sign;
        p->addPolygon(points, 3);
        p->update_geometry();
        for (const ObjectDecalVertex &v : p->getVertex()) {
            EXPECT_NEAR(v.tangent.x, c.tangent.x, 1e-6f);
            EXPECT_NEAR(v.tangent.y, c.tangent.y, 1e-6f);
            EXPECT_NEAR(v.tangent.z, c.tangent.z, 1e-6f);
            // The handedness is a plain sign, so it is compared exactly, while the direction is
            // normalised and gets a tolerance.
            EXPECT_EQ(v.tangent.w, c.w);
        }
        // The bounds hold every vertex and are about the half-diagonal of their box.
        const BoundSphere &bounds = p->getBoundSphere();
        for (const ObjectDecalVertex &v : p->getVertex())
            EXPECT_LE(length(vec3(v.position) - bounds.getCenter()), bounds.getRadius());
        // The vertices span a box of 0.5 by 0.5 by 0, whose half-diagonal is sqrt(0.25 * 0.25 +
        // 0.25 * 0.25) = sqrt(0.125), about 0.3536. The tolerance leaves room for a radius
        // slightly larger than that, which the containment check above may need.
        EXPECT_NEAR(bounds.getRadius(), std::sqrt(0.125f), 1e-3f);
        delete p;
    }
}

TEST_F(ObjectDecalPieceTest, FadesOutAtTheEndOfItsLife) {
    addSmallTriangle();
    piece->update_geometry();
    piece->setInitTime(10.0f);
    piece->setLifeTime(2.0f);
    piece->setFadeTime(1.0f);
    struct Case {
        float time;
        float alpha;
        int expired;
    };
    // The fade comes after the life and is not part of it: the piece is opaque until 10 + 2 = 12
    // and gone after 12 + 1 = 13. At 12.5 half of the fade is left, so alpha is 0.5. The case at
    // 11.5 would also give 0.5 if the fade were taken out of the life.
    for (const Case &c : {Case{11.5f, 1.0f, 0}, Case{12.5f, 0.5f, 0}, Case{13.1f, 0.0f, 1}}) {
        SCOPED_TRACE(c.time);
        updateAt(c.time);
        for (const ObjectDecalVertex &v : piece->getVertex())
            EXPECT_NEAR(v.normal.w, c.alpha, 1e-5f);
        EXPECT_EQ(piece->isExpired(), c.expired);
    }
}

TEST_F(ObjectDecalPieceTest, NegativeLifeNeverFadesAndUpdatesOncePerFrame) {
    addSmallTriangle();
    // Marking the piece dirty makes the next update rebuild the vertices, which clears the flag
    // again. That is why the alpha can be read below without a call to update_geometry().
    piece->setDirty(1);
    updateAt(1e6f);
    EXPECT_EQ(piece->isDirty(), 0);
    EXPECT_EQ(piece->isExpired(), 0);
    EXPECT_EQ(piece->getVertex()[0].normal.w, 1.0f);

    // A second update in the same frame does nothing, even with a dead piece.
    piece->setLifeTime(0.0f);
    piece->setFadeTime(0.0f);
    piece->update();
    EXPECT_EQ(piece->isExpired(), 0);
    // Nothing but the frame number changes here, and the zero life and fade set before now take
    // effect.
    updateAt(1e6f);
    EXPECT_EQ(piece->isExpired(), 1);
}

// An offset that is not finite is refused and keeps the last one; a huge one stops where the
// pushed-out vertices stay finite.
TEST_F(ObjectDecalPieceTest, ClampsOffsetAndFadeTime) {
    const float inf = std::numeric_limits<float>::infinity();
    // The order of the cases matters, because a refused value keeps the offset of the case before.
    // The value 0.25 is set first so that NaN and both infinities have something other than 0 to
    // preserve. Finite values out of range are clamped without a message: negative ones to 0 and
    // 3e38 to NODE_BOX_SIZE_MAX.
    const struct {
        float given, kept;
        int refused;
    } cases[] = {
        {-1.0f, 0.0f, 0},  {0.25f, 0.25f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0.25f, 1},
        {inf, 0.25f, 1},   {-inf, 0.25f, 1},  {3e38f, NODE_BOX_SIZE_MAX, 0},
        {-3e38f, 0.0f, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        // Clearing the log makes the check below speak for this value alone; otherwise the message
        // of an earlier refusal would still be found.
        log.clear();
        piece->setOffset(c.given);
        EXPECT_EQ(piece->getOffset(), c.kept);
        EXPECT_EQ(log.errors.find("ObjectDecalPiece::setOffset(): bad offset") != std::string::npos,
                  bool(c.refused));
    }
    // A negative fade time is clamped to 0, which means the piece vanishes as soon as its life
    // ends.
    piece->setFadeTime(-3.0f);
    EXPECT_EQ(piece->getFadeTime(), 0.0f);
}

// 16-bit indices: the polygon that would pass 65535 vertices is refused, so none wraps.
TEST_F(ObjectDecalPieceTest, RefusesVerticesPastSixteenBitIndices) {
    // 65535 / 3 = 21845 triangles fill the piece exactly, with no vertices left over. The last
    // index is then 65534, one below the count.
    for (int i = 0; i < ObjectDecalPiece::MAX_VERTEX / 3; i++)
        addSmallTriangle();
    ASSERT_EQ(piece->getNumVertex(), 65535);
    EXPECT_EQ(piece->getTriangles().last()->indices[2], 65534);
    EXPECT_TRUE(log.texts("w").empty());

    // Three more vertices would be numbered 65535 to 65537, and the last two would wrap to 0 and 1
    // in 16 bits. The polygon is refused as a whole, so neither count moves.
    addSmallTriangle();
    EXPECT_EQ(piece->getNumVertex(), 65535);
    EXPECT_EQ(piece->getNumTriangles(), 21845);
    EXPECT_TRUE(log.hasError("ObjectDecalPiece::addPolygon(): too many vertices\n"));
}

TEST_F(ObjectDecalPieceTest, ClonesOntoAnotherObjectAndLeavesItsList) {
    addSmallTriangle();
    piece->update_geometry();
    piece->setLightMask(6);
    piece->setViewportMask(3);
    piece->setOffset(0.5f);
    piece->setInitTime(4.0f);
    piece->setLifeTime(7.0f);
    piece->setFadeTime(2.0f);
    piece->setMaterial(world["stone"]);

    // The target has two surfaces so that the copy can go to surface 1. A clone that kept the
    // source's surface 0 would then show up.
    MeshSurfacesObject other;
    other.mesh.addBoxSurface(vec3(1.0f));
    other.mesh.addBoxSurface(vec3(1.0f));
    other.updateMesh();
    // clone() sets the object and surface of the copy, but linking it into that object's list is a
    // separate step for the caller.
    ObjectDecalPiece *copy = piece->clone(&other, 1);
    other.addObjectDecal(copy, 1);
    EXPECT_EQ(copy->getObject(), &other);
    EXPECT_EQ(copy->getSurface(), 1);
    EXPECT_EQ(copy->getLightMask(), 6);
    EXPECT_EQ(copy->getViewportMask(), 3);
    EXPECT_EQ(copy->getOffset(), 0.5f);
    EXPECT_EQ(copy->getInitTime(), 4.0f);
    EXPECT_EQ(copy->getLifeTime(), 7.0f);
    EXPECT_EQ(copy->getFadeTime(), 2.0f);
    EXPECT_EQ(copy->getMaterial(), world["stone"]);
    EXPECT_EQ(copy->getNumVertex(), 3);
    // The bounds are already right here, before the copy has been updated or rebuilt.
    EXPECT_EQ(copy->getBoundSphere().getRadius(), piece->getBoundSphere().getRadius());

    // The copy keeps its own sources: rebuilding it does not depend on the original.
    delete piece;
    // Deleting a piece takes it out of its object's list, so the object is not left with a
    // dangling pointer.
    EXPECT_EQ(object.getNumObjectDecals(0), 0);
    // Both the dirty flag and a new frame number are needed to force a rebuild: without the flag
    // there is nothing to redo, and in an old frame update() does nothing.
    copy->setDirty(1);
    engine_globals.frame++;
    copy->update();
    EXPECT_FLOAT_EQ(copy->getVertex()[1].position.x, 0.5f);
    EXPECT_EQ(other.getNumObjectDecals(1), 1);
}

// The summed area of the pieces made from random triangles equals the area of each triangle
// inside the box, which shapely finds in the triangle's plane from the box's cross-section.
TEST_F(ObjectDecalPieceTest, ClippedAreaMatchesShapely) {
    // The fixed seed gives the same 200 triangles on every run, so a failing triangle number can
    // be looked up again.
    Random random(72);
    std::ostringstream input;
    // Nine significant digits are enough to bring a float back exactly, so the script measures the
    // same triangles that were clipped here.
    input.precision(9);
    std::vector<double> areas;
    for (int i = 0; i < 200; i++) {
        ObjectDecalPoint points[3];
        for (ObjectDecalPoint &p : points) {
            p = decal_piece_point(random.getFloat(-2.0f, 2.0f), random.getFloat(-2.0f, 2.0f),
                                  random.getFloat(-2.0f, 2.0f));
            input << p.position.x << ' ' << p.position.y << ' ' << p.position.z << ' ';
        }
        input << '\n';
        auto *p = new ObjectDecalPiece(&object, 0);
        p->clipPolygon(points, 3, decal_piece_box, 6);
        p->update_geometry();
        // area() reads the member piece, so the new piece takes its place for the call. The second
        // swap puts the fixture's piece back before the delete.
        std::swap(p, piece);
        areas.push_back(area());
        std::swap(p, piece);
        delete p;
    }
    // The script meets the triangle's plane with the box's 12 edges, which are the corner pairs
    // that differ in one coordinate. Signed distances da and db of opposite sign mean a crossing
    // at da / (da - db) along the edge; da = 2 and db = -2 give the middle. The hull of the
    // crossings is the cross-section, flattened with the axes u and v. Fewer than three crossings
    // enclose no area and give 0.
    const char *script = R"(
import sys, itertools, numpy as np
from shapely.geometry import MultiPoint, Polygon
corners = [np.array(c, float) for c in itertools.product((-1, 1), repeat=3)]
edges = [(a, b) for a, b in itertools.combinations(corners, 2) if np.sum(a != b) == 1]
for line in sys.stdin:
    t = np.array(line.split(), float).reshape(3, 3)
    n = np.cross(t[1] - t[0], t[2] - t[0])
    n /= np.linalg.norm(n)
    u = (t[1] - t[0]) / np.linalg.norm(t[1] - t[0])
    v = np.cross(n, u)
    cut = []
    for a, b in edges:
        da, db = np.dot(n, a - t[0]), np.dot(n, b - t[0])
        if da * db <= 0 and da != db:
            cut.append(a + (b - a) * (da / (da - db)))
    flat = lambda p: (np.dot(p - t[0], u), np.dot(p - t[0], v))
    area = 0.0
    if len(cut) >= 3:
        area = Polygon([flat(p) for p in t]).intersection(
            MultiPoint([flat(p) for p in cut]).convex_hull).area
    print('%.9f' % area)
)";
    ProcessOptions options;
    options.input = input.str();
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", script}, options);
    // A failed run ends the test here and shows the program's output, instead of 200 mismatches
    // caused by missing lines.
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream lines(python.output);
    int clipped = 0;
    for (size_t i = 0; i < areas.size(); i++) {
        // If the output has run out, the extraction leaves the variable as it is. An area is never
        // near -1, so a missing line fails the comparison and does not pass as an empty triangle.
        double expected = -1.0;
        lines >> expected;
        EXPECT_NEAR(areas[i], expected, 1e-5) << "triangle " << i;
        clipped += expected > 0.0;
    }
    // Guards against a test that passes on zeros alone: more than 50 of the 200 triangles must
    // have a clipped area to compare.
    EXPECT_GT(clipped, 50) << "most triangles reach into the box";
}

// A piece written into its object's hierarchy record comes back field for field, and writes the
// same bytes again; its sources still rebuild it.
TEST_F(ObjectDecalPieceTest, HierarchyStateRoundTrips) {
    // A clipped quad is used so that the record holds 4 vertices and 2 triangles, including points
    // that were made by the clipping.
    ObjectDecalPoint points[3] = {decal_piece_point(0, 0, 0), decal_piece_point(2, 0, 0),
                                  decal_piece_point(0, 0.5f, 0)};
    piece->clipPolygon(points, 3, decal_piece_box, 6);
    piece->update_geometry();
    piece->setLightMask(5);
    piece->setViewportMask(9);
    piece->setOffset(0.125f);
    piece->setInitTime(3.0f);
    piece->setLifeTime(8.0f);
    piece->setFadeTime(0.5f);
    piece->setMaterial(world["stone"]);
    // The frame is part of the record: the object's getter updates the restored piece first.
    engine_globals.frame++;
    piece->update();
    Buffer saved;
    ASSERT_EQ(object.saveHierarchy(saved), 1);

    // This empties the object's list, so from here on the test works through the pointer taken
    // from the restored list.
    object.removeObjectDecals();
    saved.seekSet(0);
    ASSERT_EQ(object.restoreHierarchy(saved), 1) << log.errors;
    ASSERT_EQ(object.getNumObjectDecals(0), 1);
    auto *restored = static_cast<ObjectDecalPiece *>(object.getObjectDecal(0, 0));
    EXPECT_EQ(restored->getLightMask(), 5);
    EXPECT_EQ(restored->getViewportMask(), 9);
    EXPECT_EQ(restored->getOffset(), 0.125f);
    EXPECT_EQ(restored->getLifeTime(), 8.0f);
    EXPECT_EQ(restored->getFadeTime(), 0.5f);
    EXPECT_EQ(restored->getMaterial(), world["stone"]);
    EXPECT_EQ(restored->getNumTriangles(), 2);
    Buffer again;
    // Comparing the bytes of a second save also covers the fields that are not checked by name
    // above, such as the init time.
    ASSERT_EQ(object.saveHierarchy(again), 1);
    ASSERT_EQ(again.getSize(), saved.getSize());
    EXPECT_EQ(std::memcmp(again.getData(), saved.getData(), saved.getSize()), 0);

    // The vertices are copied because the rebuild below overwrites them in place. The comparison
    // is by bytes, so the restored sources must give exactly the same floats.
    Vector<ObjectDecalVertex> before = restored->getVertex();
    restored->setDirty(1);
    engine_globals.frame++;
    restored->update();
    for (int i = 0; i < before.size(); i++)
        EXPECT_EQ(std::memcmp(&before[i], &restored->getVertex()[i], sizeof(before[i])), 0) << i;
}

// Damaged records are refused with a message naming what is wrong; nothing half-read remains
// linked.
TEST_F(ObjectDecalPieceTest, StateRefusesDamagedRecords) {
    addSmallTriangle();
    piece->update_geometry();
    Buffer good;
    ASSERT_EQ(piece->saveState(good), 1);
    // The expected text is built from the object's real id, because in the type case the id in the
    // record is still correct. A live node of the wrong type is reported like a missing one.
    char id_text[128];
    std::snprintf(id_text, sizeof(id_text),
                  "ObjectDecalPiece::restoreState(): can't find 0x%08x object node id\n",
                  unsigned(object.getID()));

    // Offsets in the record of a piece without a decal link holding one triangle.
    const int type_at = 8, vertices_at = 40, triangles_at = vertices_at + 4 + 3 * 60;
    struct Case {
        const char *name;
        // Where the bytes are written over the good record; it has no effect when the list of
        // bytes is empty.
        int at;
        std::vector<unsigned char> bytes;
        // Zero keeps the whole record, any other value keeps just that many bytes from its start.
        int size;
        std::string error;
    };
    // The patched numbers are in little-endian order, so {7, 0, 0, 0} reads as 7 and four 0xff
    // bytes as -1. The index case skips the 4-byte count and two 16-bit indices, then stores 3 in
    // the third; with 3 vertices the highest valid index is 2.
    const Case cases[] = {
        {"the object has another type", type_at, {Node::OBJECT_DUMMY}, 0, id_text},
        {"the surface is not the object's",
         0,
         {7, 0, 0, 0},
         0,
         "ObjectDecalPiece::restoreState(): bad surface number 7\n"},
        {"a negative vertex count",
         vertices_at,
         {0xff, 0xff, 0xff, 0xff},
         0,
         "ObjectDecalPiece::restoreState(): bad geometry\n"},
        {"a triangle index past the vertices",
         triangles_at + 4 + 4,
         {3, 0},
         0,
         "ObjectDecalPiece::restoreState(): bad geometry\n"},
        {"cut short",
         0,
         {},
         good.getSize() - 1,
         "ObjectDecalPiece::restoreState(): bad geometry\n"},
        {"cut in the links",
         0,
         {},
         6,
         "ObjectDecalPiece::restoreState(): unexpected end of stream\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Buffer damaged;
        damaged.write(good.getData(), 1, c.size > 0 ? c.size : good.getSize());
        if (!c.bytes.empty())
            std::memcpy(damaged.getData() + c.at, c.bytes.data(), c.bytes.size());
        damaged.seekSet(0);
        // A fresh piece starts without an object, so a null object after the refusal shows that
        // the links were not set from a record that failed later on.
        auto *p = new ObjectDecalPiece();
        EXPECT_EQ(p->restoreState(damaged), 0);
        EXPECT_EQ(p->getObject(), nullptr);
        // The whole log is compared, not searched, so a second message from the same failure would
        // also fail the case.
        EXPECT_EQ(log.errors, c.error);
        delete p;
    }
}

// A decal link must name a live decal node of the saved type.
TEST_F(ObjectDecalPieceTest, StateRefusesAChangedDecalNode) {
    DecalOrtho stand_in;
    piece->setDecal(&stand_in);
    Buffer saved;
    ASSERT_EQ(piece->saveState(saved), 1);
    // Byte 14 holds the type of the linked decal node. The saved id is left alone and still finds
    // the live node, so the mismatch in type is the sole reason for the refusal.
    saved.getData()[14] = Node::DECAL_OMNI;
    saved.seekSet(0);
    auto *p = new ObjectDecalPiece();
    EXPECT_EQ(p->restoreState(saved), 0);
    char text[128];
    std::snprintf(text, sizeof(text),
                  "ObjectDecalPiece::restoreState(): can't find 0x%08x decal node id\n",
                  unsigned(stand_in.getID()));
    EXPECT_EQ(log.errors, text);
    EXPECT_EQ(p->getObject(), nullptr);
    delete p;
    // The decal is local to the test body and is destroyed before the fixture, so the piece must
    // let go of it first.
    piece->setDecal(nullptr);
}

// The element of a piece that differs from a new one in nothing names only its object.
TEST_F(ObjectDecalPieceTest, DefaultElementNamesOnlyTheObject) {
    // A fixed id makes the expected text a constant. Masks, offset, times and geometry are at
    // their defaults and therefore leave no trace in the element.
    ASSERT_EQ(object.setID(5), 1);
    Xml xml("decal");
    ASSERT_EQ(piece->saveWorld(&xml), 1);
    EXPECT_EQ(std::string(xml.getSubTree().get()),
              "<decal><object surface=\"0\">5</object></decal>");
}

// An element read back writes the same text, and the vertices and triangles survive it.
TEST_F(ObjectDecalPieceTest, ElementRoundTrips) {
    ObjectDecalPoint points[3] = {decal_piece_point(0, 0, 0), decal_piece_point(2, 0, 0),
                                  decal_piece_point(0, 0.5f, 0)};
    piece->clipPolygon(points, 3, decal_piece_box, 6);
    piece->update_geometry();
    piece->setLightMask(3);
    piece->setOffset(0.5f);
    piece->setLifeTime(4.0f);
    piece->setFadeTime(2.0f);
    piece->setMaterial(world["metal"]);
    Xml first("decal");
    ASSERT_EQ(piece->saveWorld(&first), 1);

    auto *loaded = new ObjectDecalPiece();
    ASSERT_EQ(loaded->loadWorld(&first), 1) << log.errors;
    // loadWorld() finds the object and surface from the element but leaves the linking to the
    // caller, just as after clone().
    object.addObjectDecal(loaded, loaded->getSurface());
    EXPECT_EQ(loaded->getObject(), &object);
    EXPECT_EQ(loaded->getLightMask(), 3);
    EXPECT_EQ(loaded->getOffset(), 0.5f);
    EXPECT_EQ(loaded->getMaterial(), world["metal"]);
    EXPECT_EQ(loaded->getNumTriangles(), 2);
    EXPECT_EQ(loaded->getBoundSphere().getRadius(), piece->getBoundSphere().getRadius());
    Xml second("decal");
    ASSERT_EQ(loaded->saveWorld(&second), 1);
    // The text of the second save also covers the values that are not read back by name above,
    // such as the life and fade times.
    EXPECT_EQ(std::string(second.getSubTree().get()), std::string(first.getSubTree().get()));

    // Without sources a rebuild keeps the vertices read.
    Vector<ObjectDecalVertex> before = loaded->getVertex();
    loaded->setDirty(1);
    engine_globals.frame++;
    loaded->update();
    EXPECT_EQ(std::memcmp(before.get(), loaded->getVertex().get(),
                          sizeof(ObjectDecalVertex) * before.size()),
              0);
}

TEST_F(ObjectDecalPieceTest, BadElementsAreRefused) {
    // A live node that is not an object. Its id can be found, so its case tests the check of the
    // node's type, and the message is the one used for an id that does not exist.
    NodeDummy dummy;
    const std::string id = std::to_string(object.getID());
    // One vertex takes 15 numbers, which makes 0 the one valid index in the cases that use this
    // element.
    const std::string vertex = "<vertex num_vertex=\"1\">1 2 3 0 0 0 1 0 0 1 1 1 0 0 1</vertex>";
    char no_object[128], not_an_object[128];
    // The element writes ids in decimal and the message in hex: 124076833 is 0x7654321.
    std::snprintf(no_object, sizeof(no_object),
                  "ObjectDecalPiece::loadWorld(): can't find 0x%08x object node id\n", 0x7654321u);
    std::snprintf(not_an_object, sizeof(not_an_object),
                  "ObjectDecalPiece::loadWorld(): can't find 0x%08x object node id\n",
                  unsigned(dummy.getID()));
    struct Case {
        std::string element;
        std::string error;
    };
    // The object has a single surface, so 1 and -1 lie just outside the range on either side. Two
    // vertices would need 30 numbers where 3 are given, and 2 indices do not make a triangle.
    const Case cases[] = {
        {"<decal/>", "ObjectDecalPiece::loadWorld(): can't find object node\n"},
        {"<decal><object>" + id + "</object></decal>",
         "ObjectDecalPiece::loadWorld(): can't find surface number\n"},
        {"<decal><object surface=\"0\">124076833</object></decal>", no_object},
        {"<decal><object surface=\"0\">" + std::to_string(dummy.getID()) + "</object></decal>",
         not_an_object},
        {"<decal><object surface=\"1\">" + id + "</object></decal>",
         "ObjectDecalPiece::loadWorld(): bad surface number 1\n"},
        {"<decal><object surface=\"-1\">" + id + "</object></decal>",
         "ObjectDecalPiece::loadWorld(): bad surface number -1\n"},
        {"<decal><object surface=\"0\">" + id +
             "</object><vertex num_vertex=\"2\">1 2 3</vertex></decal>",
         "ObjectDecalPiece::loadWorld(): bad number of vertices 2\n"},
        // Beyond the float range: it would be saved as "inf", which reads back as another.
        {"<decal><object surface=\"0\">" + id +
             "</object><vertex num_vertex=\"1\">1 2 1e39 0 0 0 1 0 0 1 1 1 0 0 1</vertex></decal>",
         "ObjectDecalPiece::loadWorld(): bad vertices\n"},
        {"<decal><object surface=\"0\">" + id + "</object>" + vertex +
             "<indices num_indices=\"3\">0 0 1</indices></decal>",
         "ObjectDecalPiece::loadWorld(): bad index 1\n"},
        {"<decal><object surface=\"0\">" + id + "</object>" + vertex +
             "<indices num_indices=\"2\">0 0</indices></decal>",
         "ObjectDecalPiece::loadWorld(): bad number of indices 2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        log.clear();
        Xml xml;
        ASSERT_EQ(xml.parse(c.element.c_str()), 1);
        auto *p = new ObjectDecalPiece();
        EXPECT_EQ(p->loadWorld(&xml), 0);
        EXPECT_EQ(p->getObject(), nullptr);
        EXPECT_EQ(log.errors, c.error);
        delete p;
    }
}

// The shared mesh as a list of the batches drawn: vertices and indices of each draw.
class DecalPieceBatches : public CpuMeshDynamic {
public:
    // Takes the layout from the piece itself, so the recording mesh cannot drift away from the
    // vertices that are appended to it.
    DecalPieceBatches() : CpuMeshDynamic(1) { ObjectDecalPiece::setVertexFormat(this); }
    int renderSurface(int) override {
        // The indices are copied at once because the buffers are emptied after a draw and filled
        // again for the next batch.
        draws.push_back({getNumVertex(), std::vector<unsigned short>(
                                             getIndices(), getIndices() + getNumIndices())});
        return getNumIndices() / 3;
    }
    struct Draw {
        int vertices;
        std::vector<unsigned short> indices;
    };
    std::vector<Draw> draws;
};

// Pieces are appended into one draw until the next would take it past 8192 vertices; each
// piece's indices follow the vertices already in the batch.
TEST_F(ObjectDecalPieceTest, BatchesSplitAtTheVertexLimit) {
    struct Case {
        const char *name;
        std::vector<int> triangles;
        std::vector<int> draws;
    };
    // A triangle brings 3 vertices, so 1000 of them make 3000. Two such pieces give 6000, and a
    // third would give 9000, past 8192, so it starts a new draw. The pieces of 1000 and 1730 reach
    // 8190, the largest multiple of 3 within the limit, and 3 more would make 8193. A piece of
    // 9000 is not split but drawn whole on its own.
    const Case cases[] = {
        {"three small pieces", {1, 1, 1}, {9}},
        {"the third piece passes the limit", {1000, 1000, 1000}, {6000, 3000}},
        {"exactly the limit", {1000, 1730, 1}, {8190, 3}},
        {"a piece larger than a batch", {1, 3000}, {3, 9000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DecalPieceBatches mesh;
        std::vector<ObjectDecalPiece *> pieces;
        for (int num : c.triangles) {
            pieces.push_back(new ObjectDecalPiece(&object, 0));
            // The new piece stands in for the fixture's while addSmallTriangle() fills it, and the
            // swap after the loop undoes this.
            std::swap(pieces.back(), piece);
            for (int i = 0; i < num; i++)
                addSmallTriangle();
            std::swap(pieces.back(), piece);
            pieces.back()->append(&mesh);
        }
        // append() draws a batch when the next piece would not fit, so whatever was appended last
        // is still waiting and needs this call.
        ObjectDecalPiece::drawBatch(&mesh);
        ASSERT_EQ(mesh.draws.size(), c.draws.size());
        for (size_t i = 0; i < c.draws.size(); i++) {
            const DecalPieceBatches::Draw &draw = mesh.draws[i];
            EXPECT_EQ(draw.vertices, c.draws[i]) << i;
            // Small triangles share no vertices, so once shifted by the vertices already in the
            // batch the indices simply count up. In a second draw they start from 0 again.
            for (size_t k = 0; k < draw.indices.size(); k++)
                ASSERT_EQ(draw.indices[k], k) << "draw " << i << " index " << k;
        }
        EXPECT_EQ(mesh.getNumVertex(), 0);
        for (ObjectDecalPiece *p : pieces)
            delete p;
    }
}

// The render manager whose shared "object_decal" mesh records its batches.
class DecalPieceManager : public NULLRenderManager {
public:
    // The mesh made last. It is deleted along with the last piece that uses it, so the pointer
    // must not be followed after that.
    DecalPieceBatches *made = nullptr;

protected:
    MeshDynamic *create_mesh_dynamic(int) override { return made = new DecalPieceBatches(); }
};

// Puts a test renderer and the recording manager into the engine globals for the length of one
// test. Its pieces are chained to each other through their next and previous links, as the
// renderer does for a frame.
class ObjectDecalPieceRenderTest : public ObjectDecalPieceTest {
protected:
    // The globals are copied before the body replaces the two pointers, so the copy holds the
    // state that the base fixture left.
    ObjectDecalPieceRenderTest() : saved(engine_globals) {
        engine_globals.render = &render;
        engine_globals.render_manager = &manager;
        other.mesh.addBoxSurface(vec3(2.0f));
        other.updateMesh();
    }
    // The pieces go while this manager is still installed, because the last of them releases the
    // mesh it made. Restoring the globals afterwards also takes back the frame numbers used by the
    // test.
    ~ObjectDecalPieceRenderTest() override {
        for (ObjectDecalPiece *p : list)
            delete p;
        engine_globals = saved;
    }

    // A piece of num small triangles on the object, linked after the last one made.
    ObjectDecalPiece *makePiece(Object *on, int num) {
        auto *made = new ObjectDecalPiece(on, 0);
        std::swap(made, piece);
        for (int i = 0; i < num; i++)
            addSmallTriangle();
        std::swap(made, piece);
        // Both directions are set, since a piece is expected to know its neighbours on either
        // side. The first piece has nothing before it and keeps its null links.
        if (!list.empty()) {
            list.back()->setNext(made);
            made->setPrev(list.back());
        }
        list.push_back(made);
        return made;
    }

    EngineGlobals saved;
    TestRender render;
    DecalPieceManager manager;
    MeshSurfacesObject other;
    // Pieces to be deleted by the destructor; a test that deletes them earlier has to clear the
    // list too.
    std::vector<ObjectDecalPiece *> list;
};

// The pieces of one object and material that follow each other in the list are drawn as one
// batch; a piece on another object starts the next batch. A batch that would pass 8192
// vertices is drawn in two calls.
TEST_F(ObjectDecalPieceRenderTest, DrawsRunsOfOneObjectInOneBatch) {
    struct Case {
        const char *name;
        std::vector<int> triangles;
        std::vector<int> batches;
        int first_run;
        int dips;
    };
    // The last piece of a case goes on the other object, so the first run has one piece fewer than
    // the case lists. In the second case the run has 6000 + 3000 = 9000 vertices, more than 8192,
    // and needs two draw calls for its 2 pieces.
    const Case cases[] = {
        {"three pieces, then another object's", {1, 1, 1, 1}, {9}, 3, 1},
        {"a run past the vertex limit", {2000, 1000, 1}, {6000, 3000}, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The renderer's counters keep growing over the cases, so the checks below use the
        // difference from these values.
        const int decals = render.getNumDecals(), dips = render.getNumDips();
        for (size_t i = 0; i < c.triangles.size(); i++)
            makePiece(i + 1 < c.triangles.size() ? &object : &other, c.triangles[i]);
        ObjectDecalPiece *first = list[list.size() - c.triangles.size()];
        // render() returns the first piece it did not draw, from which the caller goes on. Here
        // that is the piece on the other object.
        EXPECT_EQ(first->render(Material::PASS_DEFERRED), list.back());
        ASSERT_NE(manager.made, nullptr);
        EXPECT_EQ(manager.made->getNumAttributes(), 4);
        ASSERT_EQ(manager.made->draws.size(), c.batches.size());
        for (size_t i = 0; i < c.batches.size(); i++)
            EXPECT_EQ(manager.made->draws[i].vertices, c.batches[i]) << i;
        EXPECT_EQ(render.getNumDecals() - decals, c.first_run);
        EXPECT_EQ(render.getNumDips() - dips, c.dips);

        manager.made->draws.clear();
        // With nothing after it in the list, the last piece returns null, which ends the walk.
        EXPECT_EQ(list.back()->render(Material::PASS_DEFERRED), nullptr);
        ASSERT_EQ(manager.made->draws.size(), 1u);
        EXPECT_EQ(manager.made->draws[0].vertices, 3);
        EXPECT_EQ(render.getNumDecals() - decals, c.first_run + 1);
        // The last piece to go releases the shared mesh.
        for (ObjectDecalPiece *p : list)
            delete p;
        list.clear();
        // The mesh went with the pieces, so the pointer is cleared and the next case has to make a
        // new one.
        manager.made = nullptr;
    }
}

// The renderer's links and shader hold for one frame: the next update forgets them.
TEST_F(ObjectDecalPieceRenderTest, UpdateForgetsTheFramesLinks) {
    ObjectDecalPiece *a = makePiece(&object, 1);
    makePiece(&object, 1);
    FakeShader shader{{}};
    a->setShader(&shader);
    engine_globals.frame++;
    a->update();
    EXPECT_EQ(a->getShader(), nullptr);
    EXPECT_EQ(a->render(Material::PASS_DEFERRED), nullptr) << "the second piece is unlinked";
    ASSERT_NE(manager.made, nullptr);
    ASSERT_EQ(manager.made->draws.size(), 1u);
    // If the link had survived, both pieces would be in one batch of 6 vertices. render() would
    // return null in that case as well, since nothing follows the second piece, so this count is
    // what proves the unlinking.
    EXPECT_EQ(manager.made->draws[0].vertices, 3);
}

} // namespace
