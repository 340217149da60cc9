/*
 * These tests build BodyCloth objects from small generated meshes and check their construction,
 * tearing, unbending, drawn surface, cloning, saving and stepping, then check VertexMerger on its
 * own. The ClothTest fixture owns the meshes and puts a null render manager in the engine globals
 * while a test runs. Tests find particles by world position where the numbering matters, and
 * compare whole cloths through their saved text or state bytes. Expected masses and merge groups
 * come from an external oracle, which is fed one text line holding a command and its numbers.
 */
#include "physics/BodyCloth.h"
#include "corelib/Buffer.h"
#include "corelib/CPUExt.h"
#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "objects/ObjectMeshDynamic.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/VertexMerger.h"
#include "tests/physics/SceneFixture.h"
#include "tests/physics/ShapeFixture.h"
#include "tests/physics/SoftMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Nine significant digits are enough for a float to survive the trip through text unchanged.
// Counts and indices travel as floats too, which is exact for the small values used here.
std::string clothLine(const char *command, const std::vector<float> &values) {
    std::ostringstream line;
    line.precision(9);
    line << command;
    for (float value : values)
        line << ' ' << value;
    line << '\n';
    return line.str();
}

// Every hinge's distance from its rest angle, summed.
float clothBendError(const BodyCloth &cloth) {
    float error = 0.0f;
    for (int i = 0; i < cloth.getNumBendingConstraints(); i++) {
        // The hinge is the edge a-b, with c and d as the far corners of its two triangles. Both
        // normals are taken as B cross (corner - a), so in a flat sheet, where c and d lie on
        // opposite sides, they point opposite ways and the angle is acos(-1) = pi, the rest angle
        // of a flat hinge.
        const BodyCloth::ClothBend &h = cloth.getBendingConstraint(i);
        const vec3 pa = cloth.getParticlePosition(h.a);
        const vec3 B = cloth.getParticlePosition(h.b) - pa;
        const vec3 nA = normalize(cross(B, cloth.getParticlePosition(h.c) - pa));
        const vec3 nB = normalize(cross(B, cloth.getParticlePosition(h.d) - pa));
        // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos
        // returns NaN and would spoil the whole sum, hence the clamp.
        error += std::fabs(std::acos(std::clamp(dot(nA, nB), -1.0f, 1.0f)) - h.rest);
    }
    return error;
}

// Fixture for cloth tests. The last entry of meshes is the current one: addCloth appends to the
// list and mesh() returns its back, so after a second addCloth mesh() no longer refers to the
// first cloth.
class ClothTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_manager = engine_globals.render_manager;
        engine_globals.render_manager = &manager;
    }
    void TearDown() override {
        // The meshes are released while the null manager they were created under is still
        // installed; putting the saved manager back first would have them destroyed under a
        // different one.
        meshes.clear();
        engine_globals.render_manager = saved_manager;
        SceneTest::TearDown();
    }

    // The body is built on a raw pointer, so the mesh must stay in the list for as long as the
    // cloth is used. Growth of the vector moves the unique_ptrs and not the meshes, which keeps
    // earlier pointers valid. The collider flag and the spatial update come before the body is
    // constructed.
    BodyCloth *addCloth(std::unique_ptr<ObjectMeshDynamic> mesh) {
        meshes.push_back(std::move(mesh));
        meshes.back()->setCollider(1);
        meshes.back()->update_spatial();
        return new BodyCloth(meshes.back().get());
    }
    // Makes n particles along x and m along y: 5 x 2 with spacing 0.5 spans x from 0 to 2 and y
    // from 0 to 0.5.
    BodyCloth *addSheet(int n, int m, float spacing = 0.5f, const vec3 &origin = vec3(0.0f)) {
        return addCloth(softSheet(n, m, spacing, origin));
    }
    ObjectMeshDynamic *mesh() { return meshes.back().get(); }
    // The particle at a world position.
    static int particleAt(const BodyCloth &cloth, const vec3 &p) {
        // The lowest matching index wins. This matters after a tear, when the original and its
        // copy share one position and the copy has the higher index. A position with no particle
        // gives -1, so check the result before using it as an index.
        for (int i = 0; i < cloth.getNumParticles(); i++) {
            if (length(cloth.getParticlePosition(i) - p) < 1e-5f)
                return i;
        }
        return -1;
    }
    static int hasLink(const BodyCloth &cloth, int a, int b) {
        for (int i = 0; i < cloth.getNumLinearConstraints(); i++) {
            const auto &c = cloth.getLinearConstraint(i);
            // Either order of the ends counts, so callers need not know which way round a
            // constraint stores its edge.
            if ((c.a == a && c.b == b) || (c.a == b && c.b == a))
                return 1;
        }
        return 0;
    }

    NULLRenderManager manager;
    RenderManager *saved_manager = nullptr;
    std::vector<std::unique_ptr<ObjectMeshDynamic>> meshes;
};

// A 3 x 3 grid: 9 particles, 16 edges, 8 flat hinges; the masses are numpy's Heron areas, the
// corners the lightest. Seams merge: a sheet of separate quads gives the same particles.
TEST_F(ClothTest, GridGivesParticlesEdgesAndHinges) {
    for (int split : {0, 1}) {
        SCOPED_TRACE(split);
        BodyCloth *cloth = addCloth(softSheet(3, 3, 0.5f, vec3(0.0f), split));
        ASSERT_EQ(cloth->getNumParticles(), 9);
        // Two by two quads have 6 edges along x, 6 along y and 4 diagonals, 16 in all. Eight of
        // them lie on the border and belong to one triangle, which leaves 8 shared edges, one
        // hinge each.
        EXPECT_EQ(cloth->getNumLinearConstraints(), 16);
        ASSERT_EQ(cloth->getNumBendingConstraints(), 8);
        EXPECT_EQ(cloth->getNumTriangles(), 8);
        // Records follow the mesh's vertices while particles follow distinct positions, so with
        // split quads there are more records than particles.
        EXPECT_EQ(cloth->getNumVertexRecords(), mesh()->getNumVertex());
        for (int i = 0; i < 8; i++)
            EXPECT_NEAR(cloth->getBendingConstraint(i).rest, float(M_PI), 1e-3f) << i;
        // Layout of the oracle's input: the particle count, the triangle count, three coordinates
        // per particle, then three particle indices per triangle.
        std::vector<float> values = {9.0f, 8.0f};
        for (int i = 0; i < 9; i++) {
            vec3 p = cloth->getParticlePosition(i);
            values.insert(values.end(), {p.x, p.y, p.z});
        }
        for (int t = 0; t < 8; t++) {
            for (int k = 0; k < 3; k++)
                values.push_back(float(cloth->getTriangleParticle(t, k)));
        }
        std::vector<double> masses = runShapeOracle("soft_bodies", clothLine("heron", values));
        ASSERT_EQ(masses.size(), 9u);
        // The masses are expected to sum to 1, so 1 is a sufficient starting bound for the
        // minimum.
        float total = 0.0f, lightest = 1.0f;
        for (int i = 0; i < 9; i++) {
            EXPECT_NEAR(cloth->getParticleMass(i), masses[i], 1e-6) << i;
            total += cloth->getParticleMass(i);
            lightest = std::min(lightest, cloth->getParticleMass(i));
        }
        EXPECT_NEAR(total, 1.0f, 1e-6f);
        // Two opposite corners are compared with the minimum; the corners (0, 0, 0) and (1, 1, 0)
        // are left out of this check.
        for (vec3 corner : {vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f)})
            EXPECT_NEAR(cloth->getParticleMass(particleAt(*cloth, corner)), lightest, 1e-8f);
        for (int i = 0; i < cloth->getNumLinearConstraints(); i++) {
            const auto &c = cloth->getLinearConstraint(i);
            EXPECT_NEAR(c.rest,
                        length(cloth->getParticlePosition(c.b) - cloth->getParticlePosition(c.a)),
                        1e-6f);
        }
    }
}

TEST_F(ClothTest, WrongEdgesAndPositionsAreCountedAndBuilt) {
    {
        // A fin: three triangles on one edge.
        auto mesh = std::make_unique<ObjectMeshDynamic>();
        // Vertices 0 and 1 are the shared edge, and 2, 3 and 4 are the tips of the three
        // triangles. The distinct edges are 0-1 plus two per tip, which gives the 7 linear
        // constraints expected below.
        for (vec3 p : {vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.5f, 1.0f, 0.0f),
                       vec3(0.5f, -1.0f, 0.0f), vec3(0.5f, 0.0f, 1.0f)}) {
            mesh->addVertex(p);
            mesh->addTexCoord(vec4(0.0f));
        }
        for (int index : {0, 1, 2, 1, 0, 3, 0, 1, 4})
            mesh->addIndex(index);
        mesh->addSurface("fin");
        // The recorder has to exist before addCloth, because the message is logged while the cloth
        // is being built.
        LogRecorder log;
        BodyCloth *cloth = addCloth(std::move(mesh));
        EXPECT_NE(log.errors.find("BodyCloth::create_cloth(): 1 wrong edges"), std::string::npos)
            << log.errors;
        EXPECT_EQ(cloth->getNumParticles(), 5);
        EXPECT_EQ(cloth->getNumLinearConstraints(), 7);
    }
    {
        // A vertex no triangle uses becomes a pinned particle of mass 0.
        auto mesh = softSheet(2, 2, 1.0f);
        mesh->addVertex(vec3(5.0f));
        // Each added vertex gets its texture coordinate as well, so the two arrays stay the same
        // length.
        mesh->addTexCoord(vec4(0.0f));
        mesh->updateSurfaces();
        LogRecorder log;
        BodyCloth *cloth = addCloth(std::move(mesh));
        EXPECT_NE(log.errors.find("BodyCloth::create_cloth(): 1 wrong positions"),
                  std::string::npos)
            << log.errors;
        const int lone = particleAt(*cloth, vec3(5.0f));
        ASSERT_GE(lone, 0);
        EXPECT_EQ(cloth->getParticleMass(lone), 0.0f);
        EXPECT_TRUE(cloth->isParticlePinned(lone));
    }
    {
        LogRecorder log;
        BodyCloth *cloth = addSheet(2, 2);
        // The sheet has triangles 0 and 1 with slots 0 to 2. Each of these calls breaks one bound:
        // triangle too high, slot too high, triangle negative. All three must answer 0 and log a
        // single line, which is why newlines are counted.
        EXPECT_EQ(cloth->getTriangleParticle(2, 0), 0);
        EXPECT_EQ(cloth->getTriangleParticle(0, 3), 0);
        EXPECT_EQ(cloth->getTriangleParticle(-1, 0), 0);
        EXPECT_EQ(int(std::count(log.errors.begin(), log.errors.end(), '\n')), 3) << log.errors;
        EXPECT_NE(log.errors.find("BodyCloth::getTriangleParticle(): bad triangle 2 or slot 0"),
                  std::string::npos);
    }
}

// A strip of 5 x 2 torn at its middle particle towards +x: only the triangles on the -x side
// take the copy, and the edges around the tear keep their constraints on both sides.
TEST_F(ClothTest, TearingMovesTheFarSideToTheCopy) {
    BodyCloth *cloth = addSheet(5, 2, 0.5f);
    const int a = particleAt(*cloth, vec3(1.0f, 0.0f, 0.0f));
    const int b = particleAt(*cloth, vec3(1.5f, 0.0f, 0.0f));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Taken before the tear, this count is also the index that the one added vertex record will
    // have.
    const int records = cloth->getNumVertexRecords();
    cloth->tear(a, b);
    ASSERT_EQ(cloth->getNumParticles(), 11);
    // The strip's particles are 0 to 9 and a tear appends its copy, so the copy is number 10.
    const int n = 10;
    EXPECT_EQ(cloth->getParticlePosition(n), cloth->getParticlePosition(a));
    EXPECT_EQ(cloth->getParticleMass(n), cloth->getParticleMass(a));
    EXPECT_EQ(cloth->getNumVertexRecords(), records + 1);
    for (int t = 0; t < cloth->getNumTriangles(); t++) {
        float x = 0.0f;
        int uses_a = 0, uses_n = 0;
        for (int k = 0; k < 3; k++) {
            const int p = cloth->getTriangleParticle(t, k);
            // Summing the corners' x gives the triangle's side of the tear through its centroid.
            // Left of x = 1 the corners 0.5, 0.5, 1 give 0.67; right of it 1, 1, 1.5 give 1.17. No
            // triangle can have its centroid on the line itself.
            x += p == n ? 1.0f : cloth->getParticlePosition(p).x;
            uses_a |= p == a;
            uses_n |= p == n;
        }
        if (uses_n)
            EXPECT_LT(x / 3.0f, 1.0f) << t;
        if (uses_a)
            EXPECT_GT(x / 3.0f, 1.0f) << t;
        const BodyCloth::ClothTriangle &tri = cloth->getTriangle(t);
        for (int k = 0; k < 3; k++) {
            // A corner moved to the copied particle must also use the new vertex record; otherwise
            // the two sides of the tear would still share a drawn vertex.
            if (tri.particles[k] == n)
                EXPECT_EQ(tri.vertices[k], records);
        }
    }
    // The link towards b stays with the original, while the link to the left neighbour must have
    // moved to the copy and not be held by both.
    EXPECT_TRUE(hasLink(*cloth, a, b));
    const int left = particleAt(*cloth, vec3(0.5f, 0.0f, 0.0f));
    EXPECT_TRUE(hasLink(*cloth, n, left));
    EXPECT_FALSE(hasLink(*cloth, a, left));
    // After the tear no hinge may refer to the original particle, neither as an end of its edge
    // nor as a far corner.
    for (int i = 0; i < cloth->getNumBendingConstraints(); i++) {
        const auto &h = cloth->getBendingConstraint(i);
        for (int p : {h.a, h.b, h.c, h.d})
            EXPECT_NE(p, a);
    }
}

// A strip folded along its middle hinge springs back, the hinges' error falling every pass; with
// the angular threshold 1e9 nothing tears, below it the fold tears.
TEST_F(ClothTest, FoldedStripUnbendsEachPass) {
    // With gravity, collision and linear restitution all at zero, the change in the hinge error
    // comes from the bending constraints.
    physics->setGravity(vec3(0.0f));
    for (float threshold : {1e9f, 5.0f}) {
        SCOPED_TRACE(threshold);
        BodyCloth *cloth = addSheet(4, 2, 0.5f);
        cloth->setCollision(0);
        cloth->setLinearRestitution(0.0f);
        cloth->setAngularRestitution(0.5f);
        cloth->setAngularThreshold(threshold);
        for (int i = 0; i < cloth->getNumParticles(); i++) {
            vec3 p = cloth->getParticlePosition(i);
            // The columns at x = 1 and 1.5 move to x = 0.75 with z = 0.25 and 0.75. The strip then
            // turns by 45 degrees at its second column and again at its third, so the error starts
            // near pi / 2 = 1.57, above the 1 required below.
            if (p.x > 0.75f)
                cloth->setParticlePosition(i, vec3(0.75f, p.y, p.x - 0.75f));
        }
        float error = clothBendError(*cloth);
        EXPECT_GT(error, 1.0f);
        for (int pass = 0; pass < 6; pass++) {
            cloth->solve_iteration(1.0f / 60.0f);
            // One pass must be enough to tear at the low threshold. The loop stops there because a
            // tear changes the set of hinges, and sums over different sets cannot be compared.
            if (threshold != 1e9f)
                break;
            const float next = clothBendError(*cloth);
            EXPECT_LT(next, error) << pass;
            error = next;
        }
        if (threshold == 1e9f)
            EXPECT_EQ(cloth->getNumParticles(), 8);
        else
            EXPECT_GT(cloth->getNumParticles(), 8);
    }
}

// The drawn mesh: one vertex per record at its particle, normals along the sheet's, and with
// two sides twice the vertices and indices, the second half reversed and its normals negated.
TEST_F(ClothTest, SurfaceIsTheSheetOnOneOrTwoSides) {
    BodyCloth *cloth = addSheet(3, 3);
    const int V = cloth->getNumVertexRecords();
    // One cloth is drawn with one side and then with two, so the second round also checks that the
    // existing mesh grows from V to 2V vertices.
    for (int sides : {1, 2}) {
        SCOPED_TRACE(sides);
        cloth->setTwoSided(sides == 2);
        cloth->update_surface();
        ASSERT_EQ(mesh()->getNumVertex(), V * sides);
        ASSERT_EQ(mesh()->getNumIndices(), 8 * 3 * sides);
        for (int i = 0; i < V; i++) {
            // The shaders normalise (render_use_normalization 1): the sum of its faces' normals.
            EXPECT_NEAR(normalize(mesh()->getNormal(i)).z, 1.0f, 1e-5f) << i;
            EXPECT_NEAR(mesh()->getNormal(i).x, 0.0f, 1e-5f) << i;
            vec4 t = mesh()->getTangent(i);
            // The zero tolerance is deliberate: w holds a sign and must be exactly 1 or -1.
            EXPECT_NEAR(std::fabs(t.w), 1.0f, 0.0f);
            EXPECT_NEAR(dot(vec3(t.x, t.y, t.z), mesh()->getNormal(i)), 0.0f, 1e-5f);
        }
        if (sides == 2) {
            for (int i = 0; i < V; i++) {
                EXPECT_EQ(mesh()->getNormal(V + i), -mesh()->getNormal(i));
                EXPECT_EQ(mesh()->getTangent(V + i), -mesh()->getTangent(i));
                EXPECT_EQ(mesh()->getVertex(V + i), mesh()->getVertex(i));
            }
            for (int t = 0; t < 8; t++) {
                // The front takes the first 24 indices, 8 triangles of 3. A front triangle (a, b,
                // c) must appear at the back as (c + V, b + V, a + V), the reversed winding that
                // makes it face the other way.
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(mesh()->getIndex(24 + 3 * t + k),
                              mesh()->getIndex(3 * t + 2 - k) + V);
            }
        }
    }
}

// A clone takes the whole cloth.
TEST_F(ClothTest, CloneKeepsTheCloth) {
    BodyCloth *cloth = addSheet(3, 3);
    cloth->setTwoSided(1);
    cloth->setParticleVelocity(2, vec3(1.0f, 2.0f, 3.0f));
    // The clone gets a separate mesh with the same 3 x 3 layout, owned by this test and not by the
    // fixture's list.
    auto other = softSheet(3, 3, 0.5f);
    auto *clone = static_cast<BodyCloth *>(cloth->clone(other.get()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getNumParticles(), 9);
    EXPECT_EQ(clone->getTwoSided(), 1);
    EXPECT_EQ(clone->getNumBendingConstraints(), 8);
    EXPECT_EQ(clone->getParticleVelocity(2), vec3(1.0f, 2.0f, 3.0f));
    other->setBody(clone, 1);
}

} // namespace

namespace {

// Each call starts from cleared editor buffers, since callers compare texts from separate calls.
// The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::string clothElement(const BodyCloth &cloth) {
    Editor::clearBuffers();
    Xml xml("body");
    EXPECT_TRUE(cloth.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

TEST_F(ClothTest, FilesAndStatesKeepTheCloth) {
    BodyCloth *cloth = addSheet(4, 3);
    cloth->setTwoSided(1);
    cloth->setRigidity(0.25f);
    cloth->setParticleVelocity(1, vec3(1.0f, 2.0f, 3.0f));
    // Tearing before the save makes the cloth differ from anything the mesh alone would produce,
    // so the file and the state must carry the torn topology themselves.
    cloth->tear(5, 6);
    const std::string element = clothElement(*cloth);
    const std::string bytes = stateBytes(*cloth);

    Xml xml;
    ASSERT_TRUE(xml.parse(element.c_str()));
    BodyCloth loaded;
    ASSERT_TRUE(loaded.loadWorld(&xml));
    EXPECT_EQ(loaded.getTwoSided(), 1);
    // The same cloth (the id and the object's transform aside).
    auto cloth_part = [](const std::string &text) {
        // If either marker is missing the whole text is returned. Two empty pieces would compare
        // equal and hide the loss.
        const size_t from = text.find("<linear"), to = text.find("</particles>");
        return from < to && to != std::string::npos ? text.substr(from, to - from) : text;
    };
    EXPECT_EQ(cloth_part(clothElement(loaded)), cloth_part(element));

    // The state carries the body's id: it restores into the same body.
    cloth->setTwoSided(0);
    // Both a setting and the topology are changed, so the restore has to bring back the smaller
    // particle count as well as the flag.
    cloth->tear(2, 3);
    ASSERT_TRUE(restoreBytes(*cloth, bytes));
    EXPECT_EQ(stateBytes(*cloth), bytes);
    EXPECT_EQ(cloth->getTwoSided(), 1);

    Buffer flags;
    ASSERT_TRUE(cloth->save_flags(flags));
    // Writing leaves the buffer's position at its end, so it is rewound before being read.
    flags.seekSet(0);
    BodyCloth snapshot;
    ASSERT_TRUE(snapshot.restore_flags(flags));
    EXPECT_EQ(snapshot.getNumParticles(), cloth->getNumParticles());
    EXPECT_EQ(snapshot.getNumTriangles(), cloth->getNumTriangles());
}

TEST_F(ClothTest, BadFilesAndStatesChangeNothing) {
    BodyCloth *cloth = addSheet(2, 2);
    const std::string good = clothElement(*cloth);
    const std::string bytes = stateBytes(*cloth);
    // A 2 x 2 sheet has 4 particles, 2 triangles, 5 edges and 1 hinge. Five of the cases raise or
    // lower one count by one so that it disagrees with the data around it; the last puts an extra
    // index 9 in front of the hinge list.
    struct Case {
        const char *name;
        const char *from;
        const char *to;
    };
    // Each case rewrites one piece of the good element.
    const Case cases[] = {
        {"triangle count", "num_triangles=\"2\"", "num_triangles=\"3\""},
        {"vertex count", "num_vertex=\"4\"", "num_vertex=\"5\""},
        {"linear count", "num_linear=\"5\"", "num_linear=\"6\""},
        {"angular count", "num_angular=\"1\"", "num_angular=\"2\""},
        {"particle count", "num_particles=\"4\">", "num_particles=\"3\">"},
        {"angular index", "num_angular=\"1\"><indices>", "num_angular=\"1\"><indices>9 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = good;
        size_t at = text.find(c.from);
        // Without this check a change in the saved format would leave nothing to replace, and the
        // case would no longer test what its name says.
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, strlen(c.from), c.to);
        Xml xml;
        ASSERT_TRUE(xml.parse(text.c_str()));
        LogRecorder log;
        EXPECT_FALSE(cloth->loadWorld(&xml));
        EXPECT_FALSE(log.errors.empty());
        // Refusing is not enough: the cloth that was asked to load must still save to the same
        // text, so a failed load may not leave half of the new data behind.
        EXPECT_EQ(clothElement(*cloth), good);
    }
    // Triangles naming a particle or record beyond the counts.
    for (int index : {4, 65535, 70000}) {
        // The valid indices are 0 to 3, so 4 is the first one out of range, and 70000 does not fit
        // in 16 bits. The array keeps its length, so the counts still agree and the load has to
        // look at the index itself.
        SCOPED_TRACE(index);
        Xml xml;
        ASSERT_TRUE(xml.parse(good.c_str()));
        Vector<int> data;
        Xml *triangles = xml.getChild("triangles");
        triangles->getIntArrayData(data);
        data[3] = index;
        triangles->setIntArrayData(data);
        LogRecorder log;
        EXPECT_FALSE(cloth->loadWorld(&xml));
        EXPECT_EQ(clothElement(*cloth), good);
    }

    // Every cut-off state is refused and leaves the cloth as it was.
    LogRecorder log;
    // Lengths 0, 5, 10 and so on are tried, always short of the full size. The same cloth takes
    // all the attempts, so damage from one would show in the comparison right after it.
    for (size_t size = 0; size < bytes.size(); size += 5) {
        EXPECT_FALSE(restoreBytes(*cloth, bytes.substr(0, size))) << size;
        EXPECT_EQ(stateBytes(*cloth), bytes) << size;
    }
}

// A 32 x 32 cloth falling across a rigid box, stepped on one thread and spread over the workers:
// the same particles and box to the bit.
TEST_F(ClothTest, TheThreadedStepMovesTheClothTheSame) {
    // The workers are started once for both runs; the ThreadedSetting inside the loop selects how
    // each run is stepped.
    ASSERT_EQ(CPUExt::init(4), 1);
    std::string runs[2];
    for (int threaded : {0, 2}) {
        // The previous run's objects must go before the new scene is built, since the second run
        // assigns the same ids again. Fixed ids keep the two scenes alike in anything that depends
        // on them.
        meshes.clear();
        objects.clear();
        ThreadedSetting setting(threaded);
        makePhysics(4);
        // A frame lasts exactly one physics step, so both runs advance by the same number of
        // steps.
        host.frame_time = physics->getIFps();
        BodyDummy *floor = addFloor();
        EXPECT_EQ(floor->setID(99999), 1);
        EXPECT_EQ(floor->getObject()->setID(99999), 1);
        EXPECT_EQ(floor->getShape(0)->setID(99999), 1);
        BodyRigid *box = addBox(vec3(1.0f), translate(0.0f, 0.0f, 0.5f), 1.0f, 1000);
        EXPECT_EQ(box->getObject()->setID(100001), 1);
        EXPECT_EQ(box->getShape(0)->setID(200001), 1);
        // The sheet is 31 x 0.05 = 1.55 wide and centred, so it overhangs the unit box by 0.275 on
        // each side. It starts 0.2 above the box's top at z = 1.
        BodyCloth *cloth = addSheet(32, 32, 0.05f, vec3(-0.775f, -0.775f, 1.2f));
        EXPECT_EQ(cloth->setID(1001), 1);
        EXPECT_EQ(meshes.back()->setID(100002), 1);
        cloth->setRadius(0.05f);
        cloth->setNumIterations(2);
        std::string &run = runs[threaded / 2];
        for (int s = 0; s < 30; s++)
            frame();
        for (int i = 0; i < cloth->getNumParticles(); i++) {
            vec3 p = cloth->getParticlePosition(i), v = cloth->getParticleVelocity(i);
            // Raw bytes are collected, three floats of 4 bytes at a time, so a difference in the
            // last bit of a value counts. A differing particle count would show as strings of
            // unequal length.
            run.append(reinterpret_cast<const char *>(&p.x), 12);
            run.append(reinterpret_cast<const char *>(&v.x), 12);
        }
        const mat4 &t = box->getTransform();
        run.append(reinterpret_cast<const char *>(t.mat), sizeof(t.mat));
        // Equal runs would prove little if the cloth had never touched anything.
        EXPECT_GT(cloth->getNumContacts(), 0);
    }
    // Everything that was stepped is released before the workers are shut down.
    meshes.clear();
    objects.clear();
    CPUExt::shutdown();
    EXPECT_TRUE(runs[0] == runs[1]) << "the particles differ";
}

namespace {

// Orders by x, then y, then z, moving to the next axis when the previous one is equal within the
// merger's tolerance. Zero means that the points merge.
int mergeTestPositions(const vec3 &a, const vec3 &b) {
    int c = VertexMerger::compareTolerant(a.x, b.x);
    if (c == 0)
        c = VertexMerger::compareTolerant(a.y, b.y);
    return c != 0 ? c : VertexMerger::compareTolerant(a.z, b.z);
}

struct MergeEdge {
    int a;
    int b;
};

// The ends are compared in the order given, so an edge and its reverse count as different; a
// caller that wants them merged must order the ends first.
int mergeTestEdges(const MergeEdge &x, const MergeEdge &y) {
    return VertexMerger::compareEdges(x.a, x.b, y.a, y.b);
}

// The groups of a merge as the smallest input index of each element's group.
std::vector<int> mergeGroups(const VertexMerger &merger) {
    // Which number a merged element receives is the merger's business, so groups are renamed to be
    // comparable. The loop runs downwards, so the last write for each group is its smallest input
    // index.
    std::map<int, int> smallest;
    for (int i = merger.num - 1; i >= 0; i--)
        smallest[merger.remap[i]] = i;
    std::vector<int> groups(merger.num);
    for (int i = 0; i < merger.num; i++)
        groups[i] = smallest[merger.remap[i]];
    return groups;
}

} // namespace

TEST(ClothMerging, EqualPositionsAndEdgesMerge) {
    // In the first case p stands at inputs 1, 3, 4 and 6, so these share group 1, while 0, 2 and 5
    // stay alone: 4 unique points. The two close pairs fall on either side of the merge tolerance.
    struct Case {
        const char *name;
        std::vector<vec3> points;
        int unique;
        std::vector<int> groups;
    };
    const vec3 p(1.0f, 2.0f, 3.0f);
    const Case cases[] = {
        {"four copies among others",
         {vec3(0.0f), p, vec3(5.0f), p, p, vec3(-1.0f), p},
         4,
         {0, 1, 2, 1, 1, 5, 1}},
        {"5e-7 apart on x", {p, p + vec3(5e-7f, 0.0f, 0.0f)}, 1, {0, 0}},
        {"2e-6 apart on x", {p, p + vec3(2e-6f, 0.0f, 0.0f)}, 2, {0, 1}},
        {"a single point", {p}, 1, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The merge works in place on the array it is given, so it gets a copy. Afterwards
        // remap[i] indexes the merged array, and the check below compares it with the untouched
        // input.
        std::vector<vec3> points = c.points;
        VertexMerger merger;
        merger.merge(points.data(), int(points.size()), mergeTestPositions);
        EXPECT_EQ(merger.num_unique, c.unique);
        EXPECT_EQ(mergeGroups(merger), c.groups);
        for (size_t i = 0; i < c.points.size(); i++)
            EXPECT_EQ(mergeTestPositions(points[merger.remap[i]], c.points[i]), 0) << i;
    }
    std::vector<MergeEdge> edges = {{3, 5}, {3, 5}, {5, 3}};
    VertexMerger merger;
    merger.merge(edges.data(), 3, mergeTestEdges);
    EXPECT_EQ(merger.num_unique, 2);
    EXPECT_EQ(merger.remap[0], merger.remap[1]);
    EXPECT_NE(merger.remap[0], merger.remap[2]);
}

// Clusters of up to four points within 6e-7 of each other, the clusters 1e-3 apart on a lattice:
// the merged groups are scipy cKDTree's groups of pairs within 1e-6 (Chebyshev), and every remap
// entry names an element of its group.
TEST(ClothMerging, GroupsAreTheKDTreeGroups) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> cell(-20, 20), members(1, 4);
    // Jitter of at most 3e-7 either way keeps members of a cluster within 6e-7 on each axis,
    // clearly under the oracle's 1e-6, while the centres are 1e-3 apart or identical. No pair
    // comes near the limit, where rounding could decide.
    std::uniform_real_distribution<float> jitter(-3e-7f, 3e-7f);
    std::vector<vec3> points;
    for (int k = 0; k < 150; k++) {
        const vec3 centre(float(cell(random)) * 1e-3f, float(cell(random)) * 1e-3f,
                          float(cell(random)) * 1e-3f);
        for (int m = members(random); m > 0; m--)
            points.push_back(centre + vec3(jitter(random), jitter(random), jitter(random)));
    }
    // Shuffling scatters each cluster over the input, so the merger cannot rely on equal points
    // being neighbours.
    std::shuffle(points.begin(), points.end(), random);
    std::vector<float> values = {float(points.size())};
    for (const vec3 &q : points)
        values.insert(values.end(), {q.x, q.y, q.z});
    std::vector<double> expected = runShapeOracle("soft_bodies", clothLine("groups", values));
    ASSERT_EQ(expected.size(), points.size());

    std::vector<vec3> merged = points;
    VertexMerger merger;
    merger.merge(merged.data(), int(merged.size()), mergeTestPositions);
    std::vector<int> groups = mergeGroups(merger);
    for (size_t i = 0; i < points.size(); i++) {
        EXPECT_EQ(groups[i], int(expected[i])) << i;
        // These two are ASSERTs because the next line uses the value as an index; a bad entry has
        // to end the test before it is read.
        ASSERT_GE(merger.remap[i], 0);
        ASSERT_LT(merger.remap[i], merger.num_unique);
        EXPECT_EQ(mergeTestPositions(merged[merger.remap[i]], points[i]), 0) << i;
    }
}
