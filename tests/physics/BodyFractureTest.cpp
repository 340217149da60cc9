/*
 * Breaks box meshes by slicing, cracking and shattering a BodyFracture, and checks the pieces
 * against numbers computed independently by a script. The fixture puts a seeded world and a
 * NULLRenderManager into the globals, and addFracture builds each mesh with its body. Hulls,
 * meshes and outlines are turned into text records by fractureLine, sent to runShapeOracle
 * together, and the numbers come back in the order of the records. Random breaks draw from the
 * world's generator, so assigning a fresh Random with the same seed must give the same pieces.
 * Clones, files and saved states are then checked for what they keep and for what a refused input
 * leaves behind.
 */
#include "math/Convex.h"
#include "math/Random.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyFracture.h"
#include "physics/CutFace.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeConvex.h"
#include "render/core/Material.h"
#include "render/core/NULLRenderManager.h"
#include "tests/physics/SceneFixture.h"
#include "tests/physics/ShapeFixture.h"
#include "world/NodeWorld.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// The game's generator, seeded by the test, and one library material, "stone".
class FractureWorld : public NodeWorld {
public:
    // The world registers itself globally as soon as the fixture is constructed, which is before
    // SetUp runs, and it stays registered until after TearDown.
    FractureWorld() {
        stone.setName("stone");
        NodeWorld::set(this);
    }
    ~FractureWorld() override { NodeWorld::set(nullptr); }

    // No property is ever found, yet the state test still expects the name "rubble" back: a body
    // keeps its property's name even when the lookup fails.
    Property *findProperty(const char *) override { return nullptr; }
    // The null check comes first because building a std::string from a null pointer is undefined.
    // An unknown name gives null.
    Material *findMaterial(const char *name) override {
        return name != nullptr && std::string(name) == "stone" ? &stone : nullptr;
    }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &) override { return 0; }
    int isPhysicsFlushing() const override { return 0; }
    // Both draws share one generator, so an extra or missing call of either kind shifts every
    // number after it.
    int getRandomInt(int from, int to) override { return random.getInt(from, to); }
    float getRandomFloat(float from, float to) override { return random.getFloat(from, to); }

    // Tests that need a known sequence assign a new Random here just before the break instead of
    // relying on this seed.
    Random random{7};
    Material stone;
};

// A box of the half sizes as one triangle surface, "box", wound counter-clockwise from outside.
std::unique_ptr<ObjectMeshDynamic> fractureBoxMesh(const vec3 &half) {
    // Each row is a normal n and two edge directions u and v with u x v = n, for example y x z = x
    // and z x y = -x. That makes the corner order below counter-clockwise from outside on all six
    // faces; swapping u and v in a row would turn that face inward.
    const vec3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    const vec3 faces[6][3] = {{x, y, z}, {-x, z, y}, {y, z, x}, {-y, x, z}, {z, x, y}, {-z, y, x}};
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    for (const auto &face : faces) {
        mesh->addQuads(1);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto &c : corners) {
            // The point is built on the unit cube and then scaled by axis. With half sizes (1,
            // 1.5, 2), the first corner of the x face is (1, -1, -1) and becomes (1, -1.5, -2).
            // Each face has its own four vertices, so normals are not shared across edges.
            vec3 p = face[0] + face[1] * c[0] + face[2] * c[1];
            mesh->addVertex(vec3(p.x * half.x, p.y * half.y, p.z * half.z));
            mesh->addTexCoord(vec4(c[0], c[1], 0.0f, 0.0f));
            mesh->addNormal(face[0]);
        }
    }
    mesh->addSurface("box");
    mesh->updateBounds();
    return mesh;
}

// The triangles of a mesh's triangle surfaces as corner positions, nine numbers each.
std::vector<float> fractureTriangles(const ObjectMeshDynamic &mesh) {
    // Triangles are reached through the surfaces' index ranges, not the whole index list. A cap
    // left outside every surface would therefore be missing here, and the mesh would be reported
    // as open.
    std::vector<float> corners;
    for (int s = 0; s < mesh.getNumSurfaces(); s++) {
        for (int i = mesh.getSurfaceBegin(s); i < mesh.getSurfaceEnd(s); i++) {
            vec3 p = mesh.getVertex(mesh.getIndex(i));
            corners.insert(corners.end(), {p.x, p.y, p.z});
        }
    }
    return corners;
}

// The count is passed separately because its unit depends on the kind: three values to a hull
// point, nine to a mesh triangle, two to a polygon point. Nine significant digits are enough for a
// float to survive the trip through text unchanged.
std::string fractureLine(const char *kind, int count, const std::vector<float> &values) {
    std::ostringstream line;
    line.precision(9);
    line << kind << ' ' << count;
    for (float v : values)
        line << ' ' << v;
    return line.str() + "\n";
}

// The points keep the hull's own vertex order, which the exact comparisons in pattern() depend on.
std::vector<float> fractureHullPoints(const ShapeConvex &shape) {
    std::vector<float> points;
    for (int i = 0; i < shape.getNumVertex(); i++) {
        const vec3 &p = shape.getVertex(i);
        points.insert(points.end(), {p.x, p.y, p.z});
    }
    return points;
}

// Fixture for the breaking tests. Bodies are handed out as raw pointers and stay usable until
// TearDown destroys the meshes that carry them.
class FractureTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_manager = engine_globals.render_manager;
        engine_globals.render_manager = &manager;
    }
    void TearDown() override {
        // The meshes go first, while the render manager they were created under is still installed
        // and the scene is still up.
        meshes.clear();
        engine_globals.render_manager = saved_manager;
        SceneTest::TearDown();
    }

    // A fracture body on a box mesh at the place; the fixture owns the mesh.
    BodyFracture *addFracture(const vec3 &half, const mat4 &place = mat4_identity) {
        // The mesh gets its place and its collider flag before the body is attached, and its
        // spatial data is updated once the body is there.
        meshes.push_back(fractureBoxMesh(half));
        ObjectMeshDynamic *mesh = meshes.back().get();
        mesh->setWorldTransform(place);
        mesh->setCollider(1);
        auto *body = new BodyFracture(mesh);
        mesh->update_spatial();
        return body;
    }
    // Child i is the body of piece mesh i, so piece(body, i) and body->getPiece(i) are two views
    // of the same fragment. The cast is unchecked: num must be below the number of pieces.
    BodyFracture *piece(BodyFracture *body, int num) {
        return static_cast<BodyFracture *>(body->getChild(num));
    }

    // Per piece: scipy's hull volume, then whether its mesh closes and the mesh's volume.
    struct PieceCheck {
        // The zeros are meant to fail: a piece the script returned no numbers for keeps closed at
        // 0, which expectSoundPieces rejects.
        double hull = 0.0;
        int closed = 0;
        double mesh = 0.0;
    };
    // Writes a hull record and a mesh record for each piece and runs the script once for all of
    // them. The hull record yields one number and the mesh record two, so piece 1 finds its
    // results at indices 3, 4 and 5.
    std::vector<PieceCheck> checkPieces(BodyFracture *body) {
        std::string input;
        for (int i = 0; i < body->getNumPieces(); i++) {
            const ShapeConvex &hull = *piece(body, i)->getIntactShape();
            input += fractureLine("hull", hull.getNumVertex(), fractureHullPoints(hull));
            std::vector<float> corners = fractureTriangles(*body->getPiece(i));
            input += fractureLine("mesh", int(corners.size() / 9), corners);
        }
        std::vector<double> numbers = runShapeOracle("fracture_pieces", input);
        std::vector<PieceCheck> checks(body->getNumPieces());
        // EXPECT is used because a gtest ASSERT cannot return from a function with a result. The
        // loop below therefore has its own bound against a short answer.
        EXPECT_EQ(numbers.size(), checks.size() * 3);
        for (size_t i = 0; i < checks.size() && 3 * i + 2 < numbers.size(); i++)
            checks[i] = {numbers[3 * i], int(numbers[3 * i + 1]), numbers[3 * i + 2]};
        return checks;
    }
    // Every piece's hull is scipy's hull of its vertices and its mesh closes around the same
    // volume; the volumes add up to the intact hull's when nothing was dropped.
    void expectSoundPieces(BodyFracture *body, double whole, bool complete) {
        // Three volumes are compared for each piece: the shape's own, the script's hull volume and
        // the volume inside the mesh. The tolerance is relative, so a piece of volume 4 may be off
        // by 0.0004.
        double sum = 0.0;
        std::vector<PieceCheck> checks = checkPieces(body);
        for (size_t i = 0; i < checks.size(); i++) {
            const double volume = piece(body, int(i))->getIntactShape()->getVolume();
            EXPECT_NEAR(volume, checks[i].hull, 1e-4 * checks[i].hull) << i;
            EXPECT_EQ(checks[i].closed, 1) << i;
            EXPECT_NEAR(checks[i].mesh, checks[i].hull, 1e-4 * checks[i].hull) << i;
            EXPECT_NEAR(piece(body, int(i))->getDensity(), body->getDensity(), 1e-4) << i;
            sum += volume;
        }
        if (complete)
            EXPECT_NEAR(sum, whole, 1e-4 * whole);
    }
    // The pieces' hull vertices in order, to compare two breaks.
    std::vector<float> pattern(BodyFracture *body) {
        // Both the order of the pieces and the order of vertices within each hull count, and
        // callers compare the floats exactly. Two breaks with the same shapes in another order
        // would differ.
        std::vector<float> all;
        for (int i = 0; i < body->getNumPieces(); i++) {
            std::vector<float> points = fractureHullPoints(*piece(body, i)->getIntactShape());
            all.insert(all.end(), points.begin(), points.end());
        }
        return all;
    }

    NULLRenderManager manager;
    RenderManager *saved_manager = nullptr;
    FractureWorld world;
    // Held by pointer so that a further addFracture, which may regrow the vector, does not move
    // meshes that bodies already refer to.
    std::vector<std::unique_ptr<ObjectMeshDynamic>> meshes;
};

/******************************************************************************\
 *
 * Cut faces
 *
\******************************************************************************/

// The outline's segments as vertex pairs, turned by the placement.
std::vector<CutFace::Vertex> cutOutline(const std::vector<std::array<float, 2>> &points,
                                        const std::vector<std::array<int, 2>> &segments,
                                        const mat4 &place) {
    // Each segment stores its own copy of both ends, so the square's four segments give eight
    // vertices for four corners. Merging the copies is left to CutFace.
    std::vector<CutFace::Vertex> vertices;
    for (const auto &segment : segments) {
        for (int end : segment) {
            CutFace::Vertex v = {};
            v.xyz = place * vec3(points[end][0], points[end][1], 0.0f);
            vertices.push_back(v);
        }
    }
    return vertices;
}

// A convex outline of n corners closes with n - 2 triangles: 2 for the square, 4 for the hexagon.
// Repeated or reversed segments must not change that, and outlines without area give no triangles.
TEST_F(FractureTest, CutFacesCloseOutlines) {
    // Cosine and sine of 60 degrees, for a regular hexagon of radius 1.
    const float c = 0.5f, s = std::sqrt(3.0f) * 0.5f;
    const std::vector<std::array<float, 2>> square = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    const std::vector<std::array<float, 2>> hexagon = {{1, 0},  {c, s},   {-c, s},
                                                       {-1, 0}, {-c, -s}, {c, -s}};
    struct Case {
        const char *name;
        std::vector<std::array<float, 2>> points;
        std::vector<std::array<int, 2>> segments;
        int triangles;
    };
    const Case cases[] = {
        {"square", square, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 2},
        {"hexagon", hexagon, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}, 4},
        {"duplicated segments", square, {{0, 1}, {1, 2}, {1, 2}, {2, 3}, {3, 0}, {0, 1}}, 2},
        {"reversed segments", square, {{1, 0}, {2, 1}, {3, 2}, {0, 3}}, 2},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 2}, {2, 0}}, 0},
        {"two points", square, {{0, 1}, {1, 0}}, 0},
    };
    // A shift and a turn about a skew axis keep the outline out of every coordinate plane. The
    // normal takes only the rotation, since a direction must not be moved by the translation.
    const mat4 place = translate(vec3(0.5f, -2.0f, 3.0f)) * rotate(vec3(1.0f, 2.0f, 0.5f), 40.0f);
    const vec3 normal = mat3(place) * vec3(0.0f, 0.0f, 1.0f);
    std::string input;
    std::vector<double> areas;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<CutFace::Vertex> outline = cutOutline(test.points, test.segments, place);
        CutFace cap;
        cap.create(outline.data(), int(outline.size()), normal);
        ASSERT_EQ(cap.getNumTriangles(), test.triangles);
        // An empty cap adds neither an area nor a polygon record, which keeps the two lists in
        // step for the comparison at the end.
        if (test.triangles == 0)
            continue;
        // Counts corners after merging: the duplicated square passes in twelve vertices and must
        // still report four points.
        EXPECT_EQ(cap.getNumPoints(), int(test.points.size()));
        double area = 0.0;
        for (int i = 0; i < cap.getNumTriangles(); i++) {
            // A triangle's entries index the outline array that was passed in, so that array has
            // to outlive the checks.
            const int *t = cap.getTriangle(i);
            vec3 face = cross(outline[t[1]].xyz - outline[t[0]].xyz,
                              outline[t[2]].xyz - outline[t[0]].xyz);
            // Cap triangles are wound against the normal given to create(), hence the negative dot
            // product. The cross product's length is twice the triangle's area; the square's two
            // triangles add up to 2.
            EXPECT_LT(dot(face, normal), 0.0f) << i;
            area += length(face) * 0.5;
        }
        areas.push_back(area);
        std::vector<float> flat;
        // The script gets the flat outline before placement. A rotation and a shift preserve area,
        // so the results are comparable.
        for (const auto &p : test.points)
            flat.insert(flat.end(), {p[0], p[1]});
        input += fractureLine("polygon", int(test.points.size()), flat);
    }
    std::vector<double> expected = runShapeOracle("fracture_pieces", input);
    ASSERT_EQ(expected.size(), areas.size());
    for (size_t i = 0; i < areas.size(); i++)
        EXPECT_NEAR(areas[i], expected[i], 1e-5) << i;
}

/******************************************************************************\
 *
 * Breaking
 *
\******************************************************************************/

TEST_F(FractureTest, SlicesCutTheHullAndTheMeshInTheHullsSpace) {
    // The box is moved and turned so that mixing up world and local space in the cut would show.
    // Its full sizes are 2, 3 and 4, hence the volume of 24.
    const mat4 place = translate(vec3(1.0f, 2.0f, 3.0f)) * rotate(vec3(0.0f, 0.0f, 1.0f), 30.0f);
    BodyFracture *body = addFracture(vec3(1.0f, 1.5f, 2.0f), place);
    body->setMass(12.0f);
    const double whole = body->getIntactShape()->getVolume();
    ASSERT_NEAR(whole, 24.0, 1e-4);
    // A world plane through the box's centre, tilted: its local form must hold both halves.
    ASSERT_EQ(body->createSlicePieces(place * vec3(0.2f, 0.0f, 0.1f), vec3(1.0f, 0.3f, 0.2f)), 1);
    EXPECT_TRUE(body->isBroken());
    ASSERT_EQ(body->getNumChilds(), 2);
    expectSoundPieces(body, whole, true);
    // Breaking hides the original surface and disables the intact rigid body but deletes neither,
    // which is what lets setBroken(0) bring them back below.
    ObjectMeshDynamic *own = static_cast<ObjectMeshDynamic *>(body->getObject());
    EXPECT_FALSE(own->isEnabled(0));
    EXPECT_FALSE(body->getBodyRigid()->isEnabled());
    for (int i = 0; i < 2; i++) {
        // Parent, child and piece mesh must refer to one another consistently. The piece meshes
        // also keep the whole's transform, so their vertices stay in the same local space as the
        // original.
        EXPECT_TRUE(body->isChild(body->getChild(i)));
        EXPECT_EQ(body->getChild(i)->getParent(), body);
        EXPECT_EQ(body->getPiece(i)->getBody(), body->getChild(i));
        EXPECT_TRUE(compare(body->getPiece(i)->getWorldTransform(), place));
        // Half the volume, half the mass.
        EXPECT_NEAR(piece(body, i)->getMass() / 12.0f,
                    piece(body, i)->getIntactShape()->getVolume() / whole, 1e-5);
    }
    EXPECT_FALSE(body->isChild(body));
    body->getChild(1)->setName("second");
    EXPECT_EQ(body->findChild("second"), 1);
    // Names must match in full; a prefix is not enough, and a null name finds nothing.
    EXPECT_EQ(body->findChild("secon"), -1);
    EXPECT_EQ(body->findChild(nullptr), -1);
    EXPECT_EQ(body->getChild(2), nullptr);

    // Made whole again: no pieces, the surfaces shown, the intact body back.
    body->setBroken(0);
    EXPECT_EQ(body->getNumChilds(), 0);
    EXPECT_TRUE(own->isEnabled(0));
    EXPECT_TRUE(body->getBodyRigid()->isEnabled());
}

// Refused breaks return 0 and leave the body whole. The threshold is left at its default
// throughout.
TEST_F(FractureTest, NothingBreaksBelowTheThreshold) {
    LogRecorder log;
    // The cube is 0.8 on a side with a volume of 0.512, so a cut through its centre would leave
    // only 0.256 on each side.
    BodyFracture *small = addFracture(vec3(0.4f));
    EXPECT_EQ(small->createSlicePieces(vec3(0.0f), vec3(1.0f, 0.0f, 0.0f)), 0);
    EXPECT_EQ(small->createShatterPieces(4), 0);
    EXPECT_EQ(small->createCrackPieces(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f), 3, 0, 0.1f), 0);
    BodyFracture *body = addFracture(vec3(1.0f));
    struct Case {
        const char *name;
        std::function<int()> call;
    };
    // The cases run one after another on the same body, so each refusal has to leave it unbroken
    // for the next. The 40 wedges share a volume of 8 and average 0.2 each.
    const Case cases[] = {
        {"slice leaving 0.8 on one side",
         [&] { return body->createSlicePieces(vec3(0.9f, 0, 0), vec3(1, 0, 0)); }},
        {"slice missing the hull",
         [&] { return body->createSlicePieces(vec3(3.0f, 0, 0), vec3(1, 0, 0)); }},
        {"slice with a NaN normal",
         [&] { return body->createSlicePieces(vec3(0.0f), vec3(NAN, 0, 0)); }},
        {"shatter into one piece", [&] { return body->createShatterPieces(1); }},
        {"shatter into too many pieces", [&] { return body->createShatterPieces(40000); }},
        {"crack of two cuts",
         [&] { return body->createCrackPieces(vec3(0.0f), vec3(0, 0, 1), 2, 0, 0.5f); }},
        {"crack of too many pieces",
         [&] { return body->createCrackPieces(vec3(0.0f), vec3(0, 0, 1), 200, 200, 0.01f); }},
        {"crack of 40 wedges below the threshold",
         [&] { return body->createCrackPieces(vec3(0.0f), vec3(0, 0, 1), 40, 0, 0.5f); }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.call(), 0);
        EXPECT_FALSE(body->isBroken());
        EXPECT_EQ(body->getNumChilds(), 0);
        EXPECT_TRUE(body->getObject()->isEnabled(0));
    }
    // The refused counts draw no random number.
    world.random = Random(7);
    // A crack can make cuts x (rings + 1) pieces, here 200 x 201 = 40200, which is over the limit
    // of 32767 just like the 40000 asked of the shatter.
    body->createCrackPieces(vec3(0.0f), vec3(0, 0, 1), 200, 200, 0.01f);
    body->createShatterPieces(40000);
    // If either refused call had drawn a number, the world's generator would be ahead of this
    // fresh one with the same seed and the next values would differ.
    Random fresh(7);
    EXPECT_EQ(world.random.getFloat(0.0f, 1.0f), fresh.getFloat(0.0f, 1.0f));
    EXPECT_TRUE(log.has("BodyFracture::createCrackPieces(): more than 32767 pieces\n"));
    EXPECT_TRUE(log.has("BodyFracture::createShatterPieces(): more than 32767 pieces\n"));
}

// Cracks a flat box twice from the same seed, checks the first set of pieces and requires the
// second to be identical.
TEST_F(FractureTest, CracksFollowTheGenerator) {
    const mat4 place = rotate(vec3(1.0f, 0.0f, 0.0f), 20.0f);
    // The upper bound is cuts x (rings + 1): 3 x 3 = 9 and 5 x 2 = 10. With rings, the lower bound
    // is one more than the cuts, so at least one wedge must have been divided.
    struct Case {
        int cuts, rings;
        int least, most;
    };
    for (const Case &test : {Case{3, 0, 3, 3}, Case{3, 2, 4, 9}, Case{5, 1, 6, 10}}) {
        SCOPED_TRACE(testing::Message() << test.cuts << " cuts, " << test.rings << " rings");
        std::vector<float> first;
        for (int run = 0; run < 2; run++) {
            // Reseeded in each run, because the first crack has already used up part of the
            // sequence.
            world.random = Random(11);
            BodyFracture *body = addFracture(vec3(2.0f, 2.0f, 0.5f), place);
            // Low enough that no fragment should be dropped, which the complete volume sum below
            // requires.
            body->setThreshold(0.05f);
            const double whole = body->getIntactShape()->getVolume();
            ASSERT_EQ(body->createCrackPieces(place * vec3(0.1f, -0.2f, 0.0f),
                                              mat3(place) * vec3(0.0f, 0.0f, 1.0f), test.cuts,
                                              test.rings, 0.7f),
                      1);
            EXPECT_GE(body->getNumPieces(), test.least);
            EXPECT_LE(body->getNumPieces(), test.most);
            if (run == 0) {
                expectSoundPieces(body, whole, true);
                first = pattern(body);
            } else {
                EXPECT_EQ(pattern(body), first);
            }
        }
    }
}

// Each shatter piece must be the region closest to one seed. The test rebuilds the seeds by
// repeating the generator's draws, so its loops and calls have to keep exactly the same order as
// the code that breaks the body.
TEST_F(FractureTest, ShatterCellsLieNearestTheirSeeds) {
    BodyFracture *body = addFracture(vec3(1.0f, 1.5f, 0.8f));
    body->setThreshold(0.01f);
    const int asked = 8;
    world.random = Random(5);
    ASSERT_EQ(body->createShatterPieces(asked), 1);
    ASSERT_GE(body->getNumPieces(), 2);
    ASSERT_LE(body->getNumPieces(), asked);
    // Cells may be dropped, so the volumes are not summed and the whole volume passed here is
    // unused.
    expectSoundPieces(body, 0.0, false);

    // The seeds the same generator lays out: a jittered grid over the box, thinned at random.
    world.random = Random(5);
    // The intact shape is still available after the break and supplies the bounds the grid was
    // laid over.
    const vec3 lo = body->getIntactShape()->getBoundBox().getMin();
    const vec3 hi = body->getIntactShape()->getBoundBox().getMax();
    // One seed per cell on average: the box holds 2 x 3 x 1.6 = 9.6, so 8 pieces give cells of 1.2
    // and an edge of about 1.063. The exponent is one third as a float.
    const float cell = std::pow(body->getIntactShape()->getVolume() / asked, 0.3333333432674408f);
    std::vector<float> seeds;
    // The grid starts one cell before the lower corner because the jitter can carry a point
    // forward by up to a cell and into the box.
    for (float z = lo.z - cell; z < hi.z; z += cell) {
        for (float y = lo.y - cell; y < hi.y; y += cell) {
            for (float x = lo.x - cell; x < hi.x; x += cell) {
                // Three separate statements fix the order of the draws; as constructor arguments
                // they could be evaluated in any order. They are drawn even for points that fall
                // outside, or the later seeds would shift.
                const float rx = world.random.getFloat(0.0f, cell);
                const float ry = world.random.getFloat(0.0f, cell);
                const float rz = world.random.getFloat(0.0f, cell);
                const vec3 s(x + rx, y + ry, z + rz);
                if (s.x >= lo.x && s.x <= hi.x && s.y >= lo.y && s.y <= hi.y && s.z >= lo.z &&
                    s.z <= hi.z)
                    seeds.insert(seeds.end(), {s.x, s.y, s.z});
            }
        }
    }
    // Surplus seeds are removed at random, three floats at a time. The rest keep their order,
    // which the ownership check relies on.
    while (int(seeds.size() / 3) > asked) {
        const int k = world.random.getInt(0, int(seeds.size() / 3));
        seeds.erase(seeds.begin() + 3 * k, seeds.begin() + 3 * k + 3);
    }
    ASSERT_LE(int(seeds.size() / 3), asked);
    std::string input;
    // Each record carries two counts, seeds and hull points, followed by both coordinate lists, so
    // the script can tell which seed a hull belongs to.
    for (int i = 0; i < body->getNumPieces(); i++) {
        std::vector<float> values = seeds;
        std::vector<float> points = fractureHullPoints(*piece(body, i)->getIntactShape());
        values.insert(values.end(), points.begin(), points.end());
        input += "nearest " + std::to_string(seeds.size() / 3) + " " +
                 fractureLine("", int(points.size() / 3), values).substr(1);
    }
    std::vector<double> owners = runShapeOracle("fracture_pieces", input);
    ASSERT_EQ(int(owners.size()), body->getNumPieces());
    for (size_t i = 0; i < owners.size(); i++) {
        EXPECT_GE(owners[i], 0.0) << i;
        // Strictly rising owners mean that the pieces come in seed order and no seed has two. Gaps
        // are allowed, for cells that were dropped.
        if (i > 0)
            EXPECT_GT(owners[i], owners[i - 1]) << i;
    }
}

// The triangles closing a cut extend the last surface when its material is the body's crack
// material; otherwise they get a surface of their own.
TEST_F(FractureTest, CapsJoinTheLastSurfaceOrMakeACrackSurface) {
    BodyFracture *body = addFracture(vec3(1.0f));
    body->getObject()->setMaterial("stone", 0);
    ASSERT_STREQ(body->getObject()->getMaterialName(0), "stone");
    body->setMaterial("stone");
    ASSERT_EQ(body->createSlicePieces(vec3(0.0f), vec3(1.0f, 0.0f, 0.0f)), 1);
    ObjectMeshDynamic *joined = body->getPiece(0);
    EXPECT_EQ(joined->getNumSurfaces(), 1);
    // The single surface has to reach the last index, which shows that it includes the cap.
    EXPECT_EQ(joined->getSurfaceEnd(0), joined->getNumIndices());

    BodyFracture *other = addFracture(vec3(1.0f));
    other->getObject()->setMaterial("stone", 0);
    ASSERT_EQ(other->createSlicePieces(vec3(0.0f), vec3(1.0f, 0.0f, 0.0f)), 1);
    ObjectMeshDynamic *cracked = other->getPiece(0);
    ASSERT_EQ(cracked->getNumSurfaces(), 2);
    EXPECT_STREQ(cracked->getSurfaceName(1), "crack");
    EXPECT_STREQ(cracked->getMaterialName(0), "stone");
    EXPECT_EQ(cracked->getMaterialName(1), nullptr);

    // The piece breaks again: its last surface is the crack surface with the body's (empty)
    // material, so the new cap joins it.
    BodyFracture *again = piece(other, 0);
    // The piece is a 1 x 2 x 2 half of the cube. Cutting it at z = 0.2 leaves 1.6 and 2.4, and the
    // body's own threshold is lowered to allow that.
    again->setThreshold(0.1f);
    ASSERT_EQ(again->createSlicePieces(vec3(0.0f, 0.0f, 0.2f), vec3(0.0f, 0.0f, 1.0f)), 1);
    EXPECT_EQ(again->getPiece(0)->getNumSurfaces(), 2);
    EXPECT_EQ(again->getPiece(1)->getNumSurfaces(), 2);
    expectSoundPieces(again, piece(other, 0)->getIntactShape()->getVolume(), true);
}

// A clone of the object carries a fracture body of the same settings with its own intact body,
// and none of the pieces.
TEST_F(FractureTest, ClonesCopyTheSettingsAndTheIntactBody) {
    BodyFracture *body = addFracture(vec3(1.0f));
    body->setThreshold(0.25f);
    body->setMaterial("stone");
    body->setMass(3.0f);
    ASSERT_EQ(body->createSlicePieces(vec3(0.0f), vec3(1.0f, 0.0f, 0.0f)), 1);
    // The clone belongs to this pointer, not to the fixture's list, and is destroyed at the end of
    // the test, before TearDown.
    std::unique_ptr<Node> node(body->getObject()->clone());
    auto *copy = dynamic_cast<BodyFracture *>(static_cast<Object *>(node.get())->getBody());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getObject(), node.get());
    // The broken flag is copied without the pieces, so the clone starts with its intact body
    // disabled until setBroken(0).
    EXPECT_TRUE(copy->isBroken());
    EXPECT_EQ(copy->getNumPieces(), 0);
    EXPECT_FLOAT_EQ(copy->getThreshold(), 0.25f);
    EXPECT_STREQ(copy->getMaterialName(), "stone");
    EXPECT_NE(copy->getBodyRigid(), body->getBodyRigid());
    EXPECT_EQ(copy->getBodyRigid()->getParent(), copy);
    EXPECT_FLOAT_EQ(copy->getMass(), 3.0f);
    EXPECT_EQ(copy->getIntactShape()->getNumVertex(), body->getIntactShape()->getNumVertex());
    EXPECT_FALSE(copy->getBodyRigid()->isEnabled());
    copy->setBroken(0);
    EXPECT_TRUE(copy->getBodyRigid()->isEnabled());
    EXPECT_EQ(body->getNumPieces(), 2);
}

// A refused object ends up linked to the body from neither side. That is why the test deletes this
// body itself, unlike those that addFracture attaches to a mesh.
TEST_F(FractureTest, OnlyDynamicMeshesCarryTheBody) {
    LogRecorder log;
    ObjectDummy dummy;
    auto *body = new BodyFracture(&dummy);
    EXPECT_EQ(body->getObject(), nullptr);
    EXPECT_EQ(dummy.getBody(), nullptr);
    EXPECT_TRUE(log.has("BodyFracture::update_object(): can't set BodyFracture to ObjectDummy\n"));
    delete body;

    BodyFracture *fracture = addFracture(vec3(1.0f));
    // Shapes cannot be added from outside either; the attempt is logged and the count stays at
    // zero.
    fracture->addShape(new ShapeBox(vec3(1.0f)));
    EXPECT_EQ(fracture->getNumShapes(), 0);
    EXPECT_TRUE(log.has("BodyFracture::update_shapes(): can't create shape\n"));
}

/******************************************************************************\
 *
 * Simulation
 *
\******************************************************************************/

TEST_F(FractureTest, PiecesFallAndRestOnTheFloor) {
    addFloor();
    BodyFracture *body = addFracture(vec3(1.0f, 1.0f, 0.5f), translate(vec3(0.0f, 0.0f, 2.0f)));
    frames(20);
    const float fallen = body->getObject()->getWorldTransform().getColumn3(3).z;
    EXPECT_LT(fallen, 1.95f);
    // The box has been falling for 20 frames, so the cutting point is taken from its current
    // transform and not from where it was placed.
    ASSERT_EQ(body->createSlicePieces(body->getObject()->getWorldTransform() * vec3(0.0f),
                                      vec3(1.0f, 0.2f, 0.0f)),
              1);
    // Enough frames for both halves to land; each must then have its lowest point within 0.05 of z
    // = 0 and be almost still.
    frames(300);
    for (int i = 0; i < body->getNumPieces(); i++) {
        const BoundBox &box = body->getPiece(i)->getWorldBoundBox();
        EXPECT_NEAR(box.getMin().z, 0.0f, 0.05f) << i;
        EXPECT_LT(length(piece(body, i)->getBodyRigid()->getLinearVelocity()), 0.05f) << i;
    }
}

/******************************************************************************\
 *
 * Files and states
 *
\******************************************************************************/

TEST_F(FractureTest, FilesKeepThePieces) {
    BodyFracture *body = addFracture(vec3(1.0f));
    body->setMaterial("stone");
    body->setThreshold(0.5f);
    ASSERT_EQ(body->createSlicePieces(vec3(0.0f), vec3(0.0f, 1.0f, 0.0f)), 1);
    Xml xml("body");
    ASSERT_EQ(body->saveWorld(&xml), 1);
    // The flag is written as an attribute of the element, while the material is a child element.
    EXPECT_EQ(xml.getArg("broken"), "1");
    EXPECT_FALSE(xml.isChild("broken"));
    EXPECT_EQ(xml.getChild("material")->getData(), "stone");

    BodyFracture *copy = addFracture(vec3(1.0f));
    ASSERT_EQ(copy->loadWorld(&xml), 1);
    EXPECT_TRUE(copy->isBroken());
    EXPECT_STREQ(copy->getMaterialName(), "stone");
    EXPECT_FLOAT_EQ(copy->getThreshold(), 0.5f);
    ASSERT_EQ(copy->getNumPieces(), 2);
    // Exact equality: the hull coordinates must come back from the file unchanged, in the same
    // order.
    EXPECT_EQ(pattern(copy), pattern(body));
    EXPECT_EQ(copy->getChild(0)->getParent(), copy);
    EXPECT_FALSE(copy->getObject()->isEnabled(0));
    EXPECT_FALSE(copy->getBodyRigid()->isEnabled());
}

// A file with any one of these defects is refused as a whole, even where it also sets the broken
// flag, as the first case does.
TEST_F(FractureTest, FilesAreCheckedWhole) {
    struct Case {
        const char *name;
        const char *text;
        const char *error;
    };
    // In the last case 1e40 is beyond the range of a float, so the value read is not finite.
    const Case cases[] = {
        {"body without type", "<body broken=\"1\"><body/></body>",
         "BodyFracture::loadWorld(): can't find body type"},
        {"unknown body", "<body><body type=\"BodyBone\"/></body>",
         "BodyFracture::loadWorld(): unknown body type \"BodyBone\"\n"},
        {"dummy body", "<body><body type=\"BodyDummy\"/></body>",
         "BodyFracture::loadWorld(): bad body type \"BodyDummy\"\n"},
        {"rigid body without shapes", "<body><body type=\"BodyRigid\"/></body>",
         "BodyFracture::loadWorld(): bad number of shapes\n"},
        {"box shape",
         "<body><body type=\"BodyRigid\"><shape type=\"ShapeBox\"/></body></body>",
         "BodyFracture::loadWorld(): bad shape type\n"},
        {"node without type", "<body><node/></body>",
         "BodyFracture::loadWorld(): can't find node type\n"},
        {"unknown node", "<body><node type=\"ObjectTeapot\"/></body>",
         "BodyFracture::loadWorld(): unknown node type \"ObjectTeapot\"\n"},
        {"dummy node", "<body><node type=\"ObjectDummy\"/></body>",
         "BodyFracture::loadWorld(): bad node type \"ObjectDummy\"\n"},
        {"piece without body", "<body><node type=\"ObjectMeshDynamic\"/></body>",
         "BodyFracture::loadWorld(): bad node body\n"},
        {"error not finite", "<body><error>1e40</error></body>",
         "BodyFracture::loadWorld(): bad \"error\" value\n"},
    };
    BodyFracture *body = addFracture(vec3(1.0f));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A new recorder for each case keeps an earlier case's message from satisfying this check.
        LogRecorder log;
        Xml xml("body");
        ASSERT_TRUE(xml.parse(test.text));
        EXPECT_EQ(body->loadWorld(&xml), 0);
        EXPECT_TRUE(log.hasError(test.error)) << log.errors;
        EXPECT_FALSE(body->isBroken());
        EXPECT_EQ(body->getNumPieces(), 0);
    }

    // Pieces of pieces nest only so deep.
    std::string text = "<body broken=\"1\"/>";
    // Each pass wraps the previous document in one more piece. Dropping the first five characters
    // removes its "<body", so the remaining attributes and content attach to the new inner element
    // that carries the type.
    for (int i = 0; i < 40; i++)
        text = "<body broken=\"1\"><node type=\"ObjectMeshDynamic\"><body type=\"BodyFracture\"" +
               text.substr(5) + "</node></body>";
    LogRecorder log;
    Xml deep("body");
    ASSERT_TRUE(deep.parse(text.c_str()));
    EXPECT_EQ(body->loadWorld(&deep), 0);
    EXPECT_TRUE(log.has("BodyFracture::loadWorld(): pieces are nested too deep\n"));
    EXPECT_EQ(body->getNumPieces(), 0);
}

// Saves a shattered body, restores it over itself, then restores from truncated copies of the
// record.
TEST_F(FractureTest, StatesKeepThePiecesAndAreCheckedWhole) {
    BodyFracture *body = addFracture(vec3(1.0f));
    body->setProperty("rubble");
    world.random = Random(3);
    body->setThreshold(0.1f);
    ASSERT_EQ(body->createShatterPieces(5), 1);
    const std::vector<float> shattered = pattern(body);
    const int num = body->getNumPieces();
    Buffer state;
    ASSERT_EQ(body->saveState(state), 1);

    // Restored over itself: the same identifiers, the same pieces.
    state.seekSet(0);
    ASSERT_EQ(body->restoreState(state), 1);
    EXPECT_EQ(body->getNumPieces(), num);
    EXPECT_EQ(pattern(body), shattered);
    EXPECT_STREQ(body->getPropertyName(), "rubble");
    EXPECT_TRUE(body->isBroken());

    // Every cut-off record is refused: before the objects it changes nothing, after them it
    // leaves the body whole, without pieces.
    const int size = state.getSize();
    // Samples about 97 cut points however long the record is: 9700 bytes would give steps of 100.
    // The minimum step of 1 keeps the loop moving for very short records, and the first cut is an
    // empty buffer.
    for (int cut = 0; cut < size; cut += std::max(1, size / 97)) {
        LogRecorder log;
        Buffer part;
        part.write(state.getData(), 1, cut);
        part.seekSet(0);
        ASSERT_EQ(body->restoreState(part), 0) << cut;
        const int unchanged = body->isBroken() && body->getNumPieces() == num;
        const int whole = !body->isBroken() && body->getNumPieces() == 0;
        EXPECT_TRUE(unchanged || whole) << cut;
        // The original surface must be visible exactly when the body is whole; a hidden mesh
        // without pieces, or a visible one among its pieces, would fail here.
        EXPECT_EQ(body->getObject()->isEnabled(0), whole) << cut;
        // The full state is put back so that the next cut again starts from the shattered body.
        // The rewind is needed because the previous restore left the read position at the end.
        state.seekSet(0);
        ASSERT_EQ(body->restoreState(state), 1) << cut;
    }
    EXPECT_EQ(pattern(body), shattered);
}

} // namespace
