#include "physics/BodyWater.h"
#include "corelib/Buffer.h"
#include "corelib/CPUExt.h"
#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "math/Mat3.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectParticles.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectWaterMesh.h"
#include "physics/collision/ShapeBox.h"
#include "render/core/NULLRenderManager.h"
#include "tests/physics/SceneFixture.h"
#include "tests/physics/ShapeFixture.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A sheet of n x m vertices step apart from origin in the xy plane, at the heights z(i, j), two
// triangles per quad.
std::unique_ptr<ObjectMeshDynamic> waterSheet(int n, int m, float step,
                                              const std::function<float(int, int)> &z,
                                              const vec3 &origin = vec3(0.0f)) {
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    for (int j = 0; j < m; j++) {
        for (int i = 0; i < n; i++)
            mesh->addVertex(origin + vec3(step * float(i), step * float(j), z(i, j)));
    }
    for (int j = 0; j + 1 < m; j++) {
        for (int i = 0; i + 1 < n; i++) {
            const int a = j * n + i;
            for (int index : {a, a + 1, a + n + 1, a, a + n + 1, a + n})
                mesh->addIndex(index);
        }
    }
    mesh->addSurface("water");
    mesh->updateBounds();
    return mesh;
}

float waterFlat(int, int) {
    return 0.0f;
}

std::string waterNumbers(const std::vector<float> &values) {
    std::ostringstream line;
    line.precision(9);
    for (float value : values)
        line << ' ' << value;
    return line.str();
}

// A "body" element whose mesh child holds the grid.
std::string waterElement(int sx, int sy, const std::vector<float> &heights,
                         const std::vector<float> &grounds, const std::vector<int> &usage,
                         float volume, const std::string &extra = "") {
    std::ostringstream text;
    text.precision(9);
    text << "<body type=\"BodyWater\">" << extra << "<mesh size_x=\"" << sx << "\" size_y=\"" << sy
         << "\" step_x=\"1\" step_y=\"1\" offset_x=\"0\" offset_y=\"0\" volume=\"" << volume
         << "\"><heights>" << waterNumbers(heights) << "</heights><grounds>"
         << waterNumbers(grounds) << "</grounds><usage>";
    for (int u : usage)
        text << ' ' << u;
    text << "</usage></mesh></body>";
    return text.str();
}

int waterLoad(BodyWater &water, const std::string &text) {
    Xml xml;
    EXPECT_TRUE(xml.parse(text.c_str())) << text;
    return water.loadWorld(&xml);
}

std::string waterSaved(const BodyWater &water) {
    Editor::clearBuffers();
    Xml xml("body");
    EXPECT_TRUE(water.saveWorld(&xml));
    std::string text = xml.getSubTree().get();
    const size_t id = text.find(" id=\"");
    if (id != std::string::npos)
        text.erase(id, text.find('"', id + 5) + 1 - id);
    return text;
}

// Every node array and setting of the water as bytes.
std::string waterBytes(const BodyWater &water) {
    std::string bytes;
    for (const std::vector<float> *array :
         {&water.getColumns(), &water.getHeights(), &water.getGrounds(), &water.getVelocityX(),
          &water.getVelocityY()})
        bytes.append(reinterpret_cast<const char *>(array->data()), array->size() * 4);
    bytes.append(reinterpret_cast<const char *>(water.getUsage().data()), water.getUsage().size());
    for (float v : {water.getStepX(), water.getStepY(), water.getOffsetX(), water.getOffsetY(),
                    water.getVolume(), water.getDepth(), water.getDistance(), water.getDensity()})
        bytes.append(reinterpret_cast<const char *>(&v), 4);
    return bytes;
}

class WaterTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_manager = engine_globals.render_manager;
        engine_globals.render_manager = &manager;
    }
    void TearDown() override {
        meshes.clear();
        engine_globals.render_manager = saved_manager;
        SceneTest::TearDown();
    }

    ObjectMeshDynamic *addMesh(std::unique_ptr<ObjectMeshDynamic> mesh) {
        meshes.push_back(std::move(mesh));
        meshes.back()->setCollider(1);
        meshes.back()->update_spatial();
        return meshes.back().get();
    }
    BodyWater *addWater(std::unique_ptr<ObjectMeshDynamic> mesh) {
        return new BodyWater(addMesh(std::move(mesh)));
    }
    // A water of n x n nodes one apart centred on the origin at height 0.
    BodyWater *addPool(int n) {
        const float h = float(n - 1) * 0.5f;
        return addWater(waterSheet(n, n, 1.0f, waterFlat, vec3(-h, -h, 0.0f)));
    }
    // A water of the element's grid on a mesh it was not built from.
    BodyWater *addGrid(const std::string &element) {
        auto *mesh = addMesh(waterSheet(4, 4, 1.0f, waterFlat));
        auto *water = new BodyWater();
        mesh->setBody(water, 0);
        water->setObject(mesh, 0);
        EXPECT_EQ(waterLoad(*water, element), 1) << log.errors;
        return water;
    }

    NULLRenderManager manager;
    RenderManager *saved_manager = nullptr;
    std::vector<std::unique_ptr<ObjectMeshDynamic>> meshes;
};

/******************************************************************************\
 *
 * The grid
 *
\******************************************************************************/

// An 8 x 8 mesh gives an 8 x 8 grid whose inner 6 x 6 nodes are simulated, with the mean of
// their heights as the rest level; the mesh is rewritten node by node with alternating
// diagonals. Spacings whose extent divided by the step lands just above a whole number add no
// column.
TEST_F(WaterTest, TheMeshBecomesAGrid) {
    auto z = [](int i, int j) { return 0.01f * float(i) + 0.02f * float(j * j); };
    BodyWater *water = addWater(waterSheet(8, 8, 0.5f, z, vec3(-1.0f, 2.0f, 0.0f)));
    ASSERT_EQ(water->getSizeX(), 8);
    ASSERT_EQ(water->getSizeY(), 8);
    EXPECT_FLOAT_EQ(water->getStepX(), 0.5f);
    EXPECT_FLOAT_EQ(water->getStepY(), 0.5f);
    EXPECT_FLOAT_EQ(water->getOffsetX(), -1.0f);
    EXPECT_FLOAT_EQ(water->getOffsetY(), 2.0f);
    double sum = 0.0;
    int used = 0;
    for (int r = 0; r < 8; r++) {
        for (int c = 0; c < 8; c++) {
            const int inner = r > 0 && r < 7 && c > 0 && c < 7;
            EXPECT_EQ(water->getUsage()[r * 8 + c], inner) << r << " " << c;
            EXPECT_FLOAT_EQ(water->getGrounds()[r * 8 + c], inner ? -1.0f : 0.0f);
            if (inner) {
                EXPECT_FLOAT_EQ(water->getHeights()[r * 8 + c], z(c, r));
                sum += z(c, r);
                used++;
            }
        }
    }
    EXPECT_EQ(used, 36);
    EXPECT_NEAR(water->getVolume(), sum / 36.0, 1e-6);
    ObjectMeshDynamic *mesh = meshes.back().get();
    ASSERT_EQ(mesh->getNumVertex(), 64);
    ASSERT_EQ(mesh->getNumIndices(), 7 * 7 * 6);
    EXPECT_EQ(mesh->getVertex(9), vec3(-0.5f, 2.5f, z(1, 1)));
    EXPECT_EQ(mesh->getVertexData(9).normal, vec4(0.0f, 0.0f, 1.0f, z(1, 1)));
    // Cell (0, 0) is even: its diagonal joins a and a + 9; cell (1, 0) is odd.
    const int first[6] = {0, 1, 9, 9, 8, 0}, second[6] = {1, 2, 9, 10, 9, 2};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(mesh->getIndex(k), first[k]) << k;
        EXPECT_EQ(mesh->getIndex(6 + k), second[k]) << k;
    }

    struct Case {
        int n;
        float step;
    };
    for (const Case &c : {Case{8, 0.7f}, Case{8, 0.17f}, Case{8, 0.37f}, Case{11, 0.1f}}) {
        SCOPED_TRACE(c.step);
        BodyWater *grid = addWater(waterSheet(c.n, 4, c.step, waterFlat, vec3(0.3f, 0.0f, 0.0f)));
        EXPECT_EQ(grid->getSizeX(), c.n);
        EXPECT_EQ(grid->getSizeY(), 4);
    }
}

TEST_F(WaterTest, MeshesThatAreNoGridAreRefused) {
    const char *grid = "BodyWater::create_mesh(): can't create grid\n";
    // Three distinct rows.
    BodyWater *water = addWater(waterSheet(8, 3, 1.0f, waterFlat));
    EXPECT_EQ(log.errors, grid);
    EXPECT_EQ(water->getSizeX(), 0);
    EXPECT_EQ(meshes.back()->getNumVertex(), 24) << "the mesh is left";
    EXPECT_EQ(water->getParticleHeight(vec3(1.0f, 1.0f, 0.0f)), 0.0f);
    // A cross of 300 columns and 300 rows would need 90000 nodes.
    log.clear();
    auto cross = std::make_unique<ObjectMeshDynamic>();
    for (int i = 0; i < 300; i++) {
        cross->addVertex(vec3(float(i), 150.0f, 0.0f));
        cross->addVertex(vec3(150.0f, float(i), 0.0f));
    }
    cross->addSurface("water");
    water = addWater(std::move(cross));
    EXPECT_EQ(log.errors, grid);
    EXPECT_EQ(water->getSizeX() * water->getSizeY(), 0);

    // A surface drawn as lines, and an object that is no mesh.
    log.clear();
    auto lines = waterSheet(4, 4, 1.0f, waterFlat);
    lines->setSurfaceMode(ObjectMeshDynamic::MODE_LINES, 0);
    water = addWater(std::move(lines));
    EXPECT_EQ(log.errors, "BodyWater::update_object(): bad surface rendering mode 1\n");
    EXPECT_EQ(water->getSizeX(), 0);
    log.clear();
    ObjectDummy dummy;
    water = new BodyWater(&dummy);
    EXPECT_EQ(log.errors, "BodyWater::update_object(): can't set BodyWater to ObjectDummy\n");
    EXPECT_EQ(water->getObject(), nullptr);
    EXPECT_EQ(dummy.getBody(), nullptr);
    delete water;

    // Shapes are not kept.
    log.clear();
    water = addPool(4);
    water->addShape(new ShapeBox(vec3(1.0f)));
    EXPECT_EQ(water->getNumShapes(), 0);
    EXPECT_EQ(log.errors, "BodyWater::update_shapes(): can't create shape\n");
}

/******************************************************************************\
 *
 * The shallow-water step
 *
\******************************************************************************/

// Fifty steps of a disturbed 16 x 16 grid over an uneven ground with a hole in its usage equal
// numpy's evaluation of the scheme, with and without absorption.
TEST_F(WaterTest, TheStepEqualsNumpy) {
    const int n = 16;
    std::vector<float> heights(n * n), grounds(n * n);
    std::vector<int> usage(n * n);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            const int i = r * n + c;
            const int inner = r > 0 && c > 0 && r < n - 1 && c < n - 1;
            usage[i] = inner && !(r == 5 && c == 9);
            grounds[i] =
                usage[i] ? -1.0f - 0.3f * std::sin(0.4f * float(c) + 0.7f * float(r)) : 0.0f;
            heights[i] =
                usage[i] ? 0.05f * std::exp(-0.2f * float((c - 6) * (c - 6) + (r - 8) * (r - 8)))
                         : 0.0f;
        }
    }
    const float ifps = 1.0f / 60.0f;
    physics->setGravity(vec3(0.0f, 0.0f, -9.8f));
    for (int absorption : {0, 1}) {
        SCOPED_TRACE(absorption);
        BodyWater *water = addGrid(waterElement(n, n, heights, grounds, usage, 0.01f));
        water->setAbsorption(absorption);
        water->setLiquidity(0.8f);
        water->addParticleVelocity(vec3(7.3f, 6.6f, 0.0f), vec3(0.6f, -0.4f, 0.0f));
        std::vector<float> values = {float(n), float(n),          50.0f, ifps, 9.8f,
                                     0.8f,     float(absorption), 1.0f,  1.0f, 0.01f};
        for (const std::vector<float> *array : {&water->getHeights(), &water->getGrounds(),
                                                &water->getVelocityX(), &water->getVelocityY()})
            values.insert(values.end(), array->begin(), array->end());
        for (int u : usage)
            values.push_back(float(u));
        for (int s = 0; s < 50; s++)
            water->solve_iteration(ifps);
        std::vector<double> expected =
            runShapeOracle("water_body", "step" + waterNumbers(values) + "\n");
        ASSERT_EQ(expected.size(), size_t(3 * n * n));
        const std::vector<float> *ours[3] = {&water->getHeights(), &water->getVelocityX(),
                                             &water->getVelocityY()};
        for (int k = 0; k < 3; k++) {
            for (int i = 0; i < n * n; i++)
                ASSERT_NEAR((*ours[k])[i], expected[k * n * n + i], 1e-5) << k << " " << i;
        }
        if (absorption) {
            for (int i = 0; i < n; i++) {
                EXPECT_EQ(water->getHeights()[i * n + 1], 0.0f);
                EXPECT_EQ(water->getHeights()[n + i], 0.0f);
            }
        }
    }
}

// A raised line of nodes across a long strip spreads as two fronts at the speed of shallow
// water, sqrt(g * depth); the mean height stays at the rest level. A grid at rest stays so.
TEST_F(WaterTest, WavesRunAtTheShallowWaterSpeed) {
    const int sx = 160, sy = 5;
    const float depth = 0.5f, g = 9.8f, ifps = 1.0f / 60.0f;
    std::vector<float> heights(sx * sy, 0.0f), grounds(sx * sy, 0.0f);
    std::vector<int> usage(sx * sy, 0);
    double sum = 0.0;
    for (int r = 1; r < sy - 1; r++) {
        for (int c = 1; c < sx - 1; c++) {
            const int i = r * sx + c;
            usage[i] = 1;
            grounds[i] = -depth;
            heights[i] = 0.01f * std::exp(-0.5f * float((c - 20) * (c - 20)));
            sum += heights[i];
        }
    }
    const float volume = float(sum / ((sx - 2) * (sy - 2)));
    BodyWater *water = addGrid(waterElement(sx, sy, heights, grounds, usage, volume));
    physics->setGravity(vec3(0.0f, 0.0f, -g));
    std::vector<float> fit;
    for (int s = 1; s <= 1000; s++) {
        water->solve_iteration(ifps);
        if (s % 10 == 0 && s >= 60 && s <= 400) {
            // The peak of the right-going front.
            int peak = 21;
            for (int c = 21; c < sx - 1; c++) {
                if (water->getHeights()[2 * sx + c] > water->getHeights()[2 * sx + peak])
                    peak = c;
            }
            fit.push_back(float(s) * ifps);
            fit.push_back(float(peak));
        }
    }
    const std::vector<double> slope =
        runShapeOracle("water_body", "fit" + waterNumbers(fit) + "\n");
    ASSERT_EQ(slope.size(), 1u);
    EXPECT_NEAR(slope[0], std::sqrt(g * depth), 0.1 * std::sqrt(g * depth));
    double mean = 0.0;
    for (int r = 1; r < sy - 1; r++) {
        for (int c = 1; c < sx - 1; c++)
            mean += water->getHeights()[r * sx + c];
    }
    EXPECT_NEAR(mean / ((sx - 2) * (sy - 2)), volume, 1e-5);

    BodyWater *still = addPool(12);
    for (int s = 0; s < 100; s++)
        still->solve_iteration(ifps);
    for (int i = 0; i < 144; i++) {
        EXPECT_EQ(still->getVelocityX()[i], 0.0f);
        EXPECT_EQ(still->getVelocityY()[i], 0.0f);
        EXPECT_NEAR(still->getHeights()[i], 0.0f, 1e-6f);
    }
}

// Scripts read and disturb the water at world points over simulated nodes only.
TEST_F(WaterTest, ScriptsReachOnlyTheSimulatedNodes) {
    BodyWater *water = addPool(8);
    const vec3 inside(0.25f, -0.5f, 0.0f);
    water->addParticleHeight(inside, 0.4f);
    EXPECT_NEAR(water->getParticleHeight(inside), 0.4f * (0.25f * 0.25f + 0.75f * 0.75f), 1e-6f);
    water->addParticleVelocity(inside, vec3(1.0f, 2.0f, 5.0f));
    const vec3 v = water->getParticleVelocity(inside);
    EXPECT_NEAR(v.y / v.x, 2.0f, 1e-5f);
    EXPECT_EQ(v.z, 0.0f);
    const std::string before = waterBytes(*water);
    for (vec3 outside : {vec3(3.6f, 0.0f, 0.0f), vec3(0.0f, -3.6f, 0.0f), vec3(-3.2f, 0.0f, 0.0f),
                         vec3(NAN, 0.0f, 0.0f)}) {
        SCOPED_TRACE(outside.x);
        EXPECT_EQ(water->getParticleHeight(outside), 0.0f);
        EXPECT_EQ(water->getParticleVelocity(outside), vec3(0.0f));
        water->addParticleHeight(outside, 1.0f);
        water->addParticleVelocity(outside, vec3(1.0f));
    }
    EXPECT_EQ(waterBytes(*water), before);
}

} // namespace

namespace {

/******************************************************************************\
 *
 * Files, states and clones
 *
\******************************************************************************/

// The settings and the grid go through the element and both states and into clones; a new
// body writes no setting and no grid. Bad records are refused whole and change nothing.
TEST_F(WaterTest, FilesStatesAndClonesKeepTheWater) {
    BodyWater blank;
    const std::string empty = waterSaved(blank);
    for (const char *key : {"absorption", "intersection", "depth", "distance", "density",
                            "liquidity", "damping", "interaction", "mesh"})
        EXPECT_EQ(empty.find(key), std::string::npos) << key;

    BodyWater *water = addPool(8);
    water->setAbsorption(1);
    water->setDistance(50.0f);
    water->setDensity(0.5f);
    water->setLiquidity(2.0f);
    water->setLinearDamping(3.0f);
    water->setAngularDamping(4.0f);
    water->setInteractionForce(5.0f);
    water->setDepth(2.0f);
    water->setDepth(NAN);
    EXPECT_EQ(water->getDepth(), 2.0f);
    water->setDensity(-1.0f);
    EXPECT_EQ(water->getDensity(), 0.0f);
    water->setDensity(0.5f);
    water->addParticleHeight(vec3(0.3f, 0.2f, 0.0f), 0.2f);
    water->addParticleVelocity(vec3(-0.3f, 0.4f, 0.0f), vec3(0.5f, 0.25f, 0.0f));
    const std::string text = waterSaved(*water);

    BodyWater *loaded = addGrid(text);
    EXPECT_EQ(waterSaved(*loaded), text);
    for (int i = 0; i < 64; i++) {
        EXPECT_NEAR(loaded->getHeights()[i], water->getHeights()[i], 1e-6f) << i;
        EXPECT_NEAR(loaded->getGrounds()[i], water->getGrounds()[i], 1e-6f) << i;
        EXPECT_EQ(loaded->getVelocityX()[i], 0.0f) << i;
    }
    EXPECT_EQ(loaded->getUsage(), water->getUsage());
    // Drawn on a mesh of 4 x 4 vertices, the grid brings its own triangles.
    loaded->update_surface();
    ObjectMeshDynamic *drawn = meshes.back().get();
    ASSERT_EQ(drawn->getNumVertex(), 64);
    ASSERT_EQ(drawn->getNumIndices(), 5 * 5 * 6);
    for (int i = 0; i < drawn->getNumIndices(); i++)
        ASSERT_LT(drawn->getIndex(i), 64);

    const std::string state = stateBytes(*water);
    const std::string saved = waterBytes(*water);
    water->addParticleHeight(vec3(0.0f), 1.0f);
    water->setDensity(2.0f);
    ASSERT_EQ(restoreBytes(*water, state), 1) << log.errors;
    EXPECT_EQ(waterBytes(*water), saved);
    EXPECT_EQ(stateBytes(*water), state);
    BodyWater *restored = water;

    Buffer flags;
    ASSERT_TRUE(water->save_flags(flags));
    water->addParticleHeight(vec3(0.0f), 1.0f);
    flags.seekSet(0);
    ASSERT_TRUE(water->restore_flags(flags));
    EXPECT_EQ(waterBytes(*water), saved);

    ObjectMeshDynamic *other = addMesh(waterSheet(4, 4, 1.0f, waterFlat));
    std::unique_ptr<Body> clone(water->clone(other));
    EXPECT_EQ(clone->getObject(), other);
    EXPECT_EQ(waterBytes(*static_cast<BodyWater *>(clone.get())), waterBytes(*water));
    clone->setObject(nullptr, 0);

    // Cut-off states.
    log.clear();
    const std::string before = waterBytes(*restored);
    for (size_t cut = 0; cut < state.size(); cut += 97) {
        EXPECT_EQ(restoreBytes(*restored, state.substr(0, cut)), 0) << cut;
        EXPECT_EQ(waterBytes(*restored), before) << cut;
    }
    // A grid too large for its indices, and one of negative size.
    for (std::array<int, 2> sizes : {std::array<int, 2>{300, 300}, std::array<int, 2>{-2, 4}}) {
        std::string bad = state;
        std::memcpy(&bad[30], &sizes[0], 4);
        std::memcpy(&bad[34], &sizes[1], 4);
        EXPECT_EQ(restoreBytes(*restored, bad), 0);
        EXPECT_EQ(waterBytes(*restored), before);
    }

    const std::vector<float> zeros(16, 0.0f), ones(16, -1.0f);
    const std::vector<int> used(16, 1);
    std::vector<int> two = used;
    two[3] = 2;
    const std::string bads[] = {
        waterElement(-1, 4, zeros, ones, used, 0.0f),
        waterElement(300, 300, zeros, ones, used, 0.0f),
        waterElement(4, 4, std::vector<float>(15, 0.0f), ones, used, 0.0f),
        waterElement(4, 4, zeros, ones, two, 0.0f),
        waterElement(4, 4, zeros, ones, used, 0.0f, "<depth>1e39</depth>"),
        "<body type=\"BodyWater\"><mesh size_x=\"4\" size_y=\"4\" step_x=\"0\" step_y=\"1\">"
        "<heights>" +
            waterNumbers(zeros) + "</heights><grounds>" + waterNumbers(zeros) +
            "</grounds><usage>" + std::string(32, ' ') + "</usage></mesh></body>",
    };
    for (const std::string &bad : bads) {
        SCOPED_TRACE(bad.substr(0, 120));
        log.clear();
        Xml xml;
        ASSERT_TRUE(xml.parse(bad.c_str()));
        EXPECT_EQ(restored->loadWorld(&xml), 0);
        EXPECT_NE(log.errors, "");
        EXPECT_EQ(waterBytes(*restored), before);
    }
}

// A state is outside input: a setting, a grid value or a node value beyond 1e9 in magnitude (a
// liquidity of 1e17 turns the grid infinite within a hundred steps) is refused as one that is
// not finite, with the part's message, and the water stays as it was; the limit itself, the
// default distance, is taken. The short state holds the node arrays alone.
TEST_F(WaterTest, StatesWithValuesBeyondAnyWaterAreRefused) {
    BodyWater *water = addPool(8);
    water->addParticleHeight(vec3(0.3f, 0.2f, 0.0f), 0.2f);
    const std::string state = stateBytes(*water);
    const std::string before = waterBytes(*water);
    Buffer short_state;
    ASSERT_TRUE(water->save_flags(short_state));
    const std::string flags(reinterpret_cast<const char *>(short_state.getData()),
                            size_t(short_state.getSize()));
    // The full state: two bytes, seven settings, the sizes, five grid values, then five node
    // arrays of 64 floats; an inner node is the 27th.
    const size_t node = 27 * 4, array = 64 * 4;
    const struct {
        const char *name;
        bool full;
        size_t at;
        const char *error;
    } cases[] = {
        {"distance", true, 2, "BodyWater::restoreState(): bad grid 8 x 8\n"},
        {"liquidity", true, 14, "BodyWater::restoreState(): bad grid 8 x 8\n"},
        {"interaction force", true, 26, "BodyWater::restoreState(): bad grid 8 x 8\n"},
        {"step", true, 38, "BodyWater::restoreState(): bad grid 8 x 8\n"},
        {"volume", true, 54, "BodyWater::restoreState(): bad grid 8 x 8\n"},
        {"heights", true, 58 + node, "BodyWater::restoreState(): bad water\n"},
        {"grounds", true, 58 + array + node, "BodyWater::restoreState(): bad water\n"},
        {"velocity y", true, 58 + 3 * array + node, "BodyWater::restoreState(): bad water\n"},
        {"previous heights", true, 58 + 4 * array + node,
         "BodyWater::restoreState(): bad water\n"},
        {"short heights", false, node, "BodyWater::restore_flags(): bad water\n"},
        {"short velocity x", false, 2 * array + node, "BodyWater::restore_flags(): bad water\n"},
    };
    for (const auto &c : cases) {
        for (float value : {1e17f, -1e17f, 1.0000001e9f}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(value));
            std::string bad = c.full ? state : flags;
            std::memcpy(&bad[c.at], &value, 4);
            log.clear();
            Buffer buffer;
            buffer.write(bad.data(), 1, bad.size());
            buffer.seekSet(0);
            EXPECT_EQ(c.full ? water->restoreState(buffer) : water->restore_flags(buffer), 0);
            EXPECT_EQ(log.texts("e"), std::vector<std::string>{c.error});
            EXPECT_EQ(waterBytes(*water), before);
        }
    }
    // Each side is bounded, not only the node count: an empty grid of 0 by 2^30 nodes would
    // walk its rows a billion times.
    const int sides[][2] = {{0, 1851878512}, {1851878512, 0}, {0, 65537}, {65537, 0}};
    for (const auto &side : sides) {
        std::string bad = state;
        std::memcpy(&bad[30], &side[0], 4);
        std::memcpy(&bad[34], &side[1], 4);
        log.clear();
        EXPECT_EQ(restoreBytes(*water, bad), 0);
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{"BodyWater::restoreState(): bad grid " +
                                                           std::to_string(side[0]) + " x " +
                                                           std::to_string(side[1]) + "\n"});
        EXPECT_EQ(waterBytes(*water), before);
    }
    std::string limit = state;
    const float distance = 1e9f;
    std::memcpy(&limit[2], &distance, 4);
    std::memcpy(&limit[14], &distance, 4);
    ASSERT_EQ(restoreBytes(*water, limit), 1) << log.errors;
    EXPECT_EQ(water->getLiquidity(), 1e9f);
}

} // namespace

namespace {

/******************************************************************************\
 *
 * Floating bodies
 *
\******************************************************************************/

// A box settles where the water it displaces weighs as much as it does, and its motion on the
// way records a contact per step. A box whose centre is over an outer node or off the grid is
// neither floated nor recorded: it falls like one far away.
TEST_F(WaterTest, BoxesFloatWhereTheyDisplaceTheirMass) {
    physics->setGravity(vec3(0.0f, 0.0f, -9.8f));
    BodyWater *water = addPool(16);
    water->setDensity(1.5f);
    const float mass = 0.3f;
    BodyRigid *box = addBox(vec3(1.0f, 1.0f, 0.5f), translate(0.3f, 0.2f, 0.3f), mass, 100);
    BodyRigid *edge = addBox(vec3(1.0f, 1.0f, 0.5f), translate(-7.3f, 0.0f, 0.0f), mass, 101);
    BodyRigid *off = addBox(vec3(1.0f, 1.0f, 0.5f), translate(0.0f, 8.0f, 0.0f), mass, 102);
    BodyRigid *far = addBox(vec3(1.0f, 1.0f, 0.5f), translate(0.0f, 80.0f, 0.0f), mass, 103);
    spatial.update();
    int recorded = 0;
    for (int s = 0; s < 20; s++) {
        frame();
        recorded += water->getNumContacts();
        for (int i = 0; i < water->getNumContacts(); i++)
            ASSERT_EQ(water->getContactBody1(i), box);
    }
    EXPECT_GE(recorded, 10);
    EXPECT_EQ(edge->getLinearVelocity(), far->getLinearVelocity());
    EXPECT_EQ(off->getLinearVelocity(), far->getLinearVelocity());
    for (int s = 0; s < 580; s++)
        frame();
    // Submerged depth d of the 1 x 1 base: density * d = mass.
    const float d = mass / 1.5f;
    EXPECT_NEAR(box->getTransform().getColumn3(3).z, 0.25f - d, 0.01f * d);
    EXPECT_LT(length(box->getLinearVelocity()), 1e-2f);

    // The contact readers check their index and forget a deleted body; the spark children
    // splash where the contact is fast enough for them.
    ObjectParticles splashes[3];
    const float thresholds[3] = {0.5f, 5.0f, 0.5f};
    for (int k = 0; k < 3; k++) {
        splashes[k].setEmitterType(OBJECT_PARTICLES_EMITTER_SPARK);
        splashes[k].setSpawnThreshold(thresholds[k]);
        meshes.front()->addChild(&splashes[k]);
    }
    splashes[2].setEnabled(0);
    frame();
    box->setLinearVelocity(vec3(0.0f, 0.0f, -1.0f));
    const int before = splashes[0].getParticles()->getNumEmitterSparks();
    frame();
    ASSERT_EQ(water->getNumContacts(), 1);
    EXPECT_EQ(splashes[0].getParticles()->getNumEmitterSparks(), before + 1);
    EXPECT_EQ(splashes[1].getParticles()->getNumEmitterSparks(), 0);
    EXPECT_EQ(splashes[2].getParticles()->getNumEmitterSparks(), 0);
    for (ObjectParticles &splash : splashes)
        meshes.front()->removeChild(&splash);
    EXPECT_LT(length(water->getContactPoint(0) - box->getWorldCenterOfMass()), 0.05f);
    EXPECT_EQ(water->getContactNormal(0), vec3(0.0f));
    EXPECT_EQ(water->getContactSurface(0), -1);
    log.clear();
    EXPECT_EQ(water->getContactVelocity(1), vec3(0.0f));
    EXPECT_EQ(log.errors, "BodyWater::getContactVelocity(): bad contact number 1\n");
    objects.front().reset();
    EXPECT_EQ(water->getContactBody1(0), nullptr);
    water->clear_contacts();
    EXPECT_EQ(water->getNumContacts(), 0);
}

// Beyond the simulation distance a box still floats, without flow, but the water neither moves
// nor is pushed and the mesh is not redrawn.
TEST_F(WaterTest, BeyondTheDistanceOnlyTheBodiesMove) {
    physics->setGravity(vec3(0.0f, 0.0f, -9.8f));
    BodyWater *water = addPool(12);
    water->setDistance(20.0f);
    ObjectMeshDynamic *mesh = meshes.back().get();
    BodyRigid *box = addBox(vec3(1.0f, 1.0f, 0.5f), translate(0.4f, 0.0f, 0.2f), 0.4f, 100);
    spatial.update();
    host.camera = vec3(100.0f, 0.0f, 0.0f);
    const std::string before = waterBytes(*water);
    std::vector<vec3> drawn;
    for (int i = 0; i < mesh->getNumVertex(); i++)
        drawn.push_back(mesh->getVertex(i));
    for (int s = 0; s < 400; s++) {
        frame();
        water->update_surface();
        water->flush_surface();
    }
    EXPECT_NEAR(box->getTransform().getColumn3(3).z, 0.25f - 0.4f, 0.004f);
    EXPECT_EQ(waterBytes(*water), before);
    for (int i = 0; i < mesh->getNumVertex(); i++)
        ASSERT_EQ(mesh->getVertex(i), drawn[size_t(i)]) << i;

    // Near again, the surface is drawn from the simulation.
    host.camera = vec3(0.0f, 0.0f, 5.0f);
    box->setLinearVelocity(vec3(0.0f, 0.0f, -2.0f));
    for (int s = 0; s < 10; s++)
        frame();
    EXPECT_NE(waterBytes(*water), before);
    water->update_surface();
    float moved = 0.0f;
    for (int i = 0; i < mesh->getNumVertex(); i++)
        moved = std::max(moved, std::fabs(mesh->getVertex(i).z));
    EXPECT_GT(moved, 1e-4f);
}

// Boxes of several islands on one water move the same, byte for byte, with the step on one
// thread and on workers.
TEST_F(WaterTest, TheThreadedStepFloatsTheSame) {
    ASSERT_EQ(CPUExt::init(4), 1);
    std::string runs[2];
    for (int threaded : {0, 2}) {
        objects.clear();
        meshes.clear();
        ThreadedSetting setting(threaded);
        makePhysics(4);
        host.frame_time = physics->getIFps();
        physics->setGravity(vec3(0.0f, 0.0f, -9.8f));
        BodyWater *water = addPool(24);
        std::vector<BodyRigid *> boxes;
        for (int i = 0; i < 8; i++)
            boxes.push_back(addBox(vec3(1.0f, 1.0f, 0.5f),
                                   translate(float(i % 4) * 5.0f - 7.5f, float(i / 4) * 6.0f - 3.0f,
                                             0.3f + 0.1f * float(i)),
                                   0.2f + 0.05f * float(i), 1000 + i));
        spatial.update();
        for (int s = 0; s < 40; s++)
            frame();
        std::string &run = runs[threaded / 2];
        for (BodyRigid *box : boxes)
            run.append(reinterpret_cast<const char *>(box->getTransform().mat), 64);
        run += waterBytes(*water);
        EXPECT_EQ(water->getNumContacts(), 8);
    }
    objects.clear();
    meshes.clear();
    CPUExt::shutdown();
    EXPECT_TRUE(runs[0] == runs[1]) << "the bodies or the water differ";
}

} // namespace

namespace {

/******************************************************************************\
 *
 * Grounds
 *
\******************************************************************************/

struct WaterTriangle {
    int point[3];
};

// Over a turned mesh parent the grounds are minus the distance along the gravity to Embree's
// hit on the parent's triangles, -depth where nothing lies within depth; over a terrain they
// follow the heights at the nodes, 0 above the water and -depth below its reach or over a hole.
TEST_F(WaterTest, GroundsFollowTheParentsSurfacesAndTerrainHeights) {
    physics->setGravity(vec3(0.3f, 0.0f, -9.8f));
    auto slope = [](int i, int j) { return -0.1f - 0.17f * float(i) + 0.03f * float(j * j); };
    ObjectMeshDynamic *parent = addMesh(waterSheet(9, 9, 1.3f, slope, vec3(-5.2f, -5.3f, 0.0f)));
    parent->setWorldTransform(translate(0.5f, -0.3f, 2.0f) * rotateZ(20.0f));
    ObjectMeshDynamic *object =
        addMesh(waterSheet(10, 10, 0.5f, waterFlat, vec3(-2.2f, -2.4f, 0.0f)));
    object->setWorldTransform(parent->getWorldTransform() * translate(0.2f, 0.1f, 0.0f));
    parent->addWorldChild(object);
    auto *water = new BodyWater(object);
    water->setDepth(1.2f);

    std::vector<vec4> points;
    for (int i = 0; i < parent->getNumVertex(); i++) {
        const vec3 p = parent->getVertex(i);
        points.push_back(vec4(p.x, p.y, p.z, 1.0f));
    }
    std::vector<WaterTriangle> triangles;
    for (int i = 0; i + 2 < parent->getNumIndices(); i += 3)
        triangles.push_back(
            {{parent->getIndex(i), parent->getIndex(i + 1), parent->getIndex(i + 2)}});
    EmbreeScene scene(points.data(), int(points.size()), triangles.data(), int(triangles.size()));
    const mat4 M = parent->getIWorldTransform() * object->getWorldTransform();
    const vec3 D = mat3(parent->getIWorldTransform()) * (normalize(vec3(0.3f, 0.0f, -9.8f)) * 1.2f);
    int hits = 0, misses = 0;
    for (int n = 0; n < 100; n++) {
        if (!water->getUsage()[size_t(n)])
            continue;
        const vec4 &v = water->getVertices()[size_t(n)];
        const vec3 p = M * vec3(v.x, v.y, 0.0f);
        float t = 0.0f;
        int triangle = -1;
        const bool hit = scene.intersect(p, p + D, t, triangle);
        EXPECT_NEAR(water->getGrounds()[size_t(n)], hit ? -t * length(D) : -1.2f, 1e-5f) << n;
        hit ? hits++ : misses++;
    }
    EXPECT_GT(hits, 10);
    EXPECT_GT(misses, 5);
    water->setIntersection(0);
    for (int n = 0; n < 100; n++)
        EXPECT_EQ(water->getGrounds()[size_t(n)], water->getUsage()[size_t(n)] ? -1.2f : 0.0f);
    parent->removeWorldChild(object);

    // A terrain parent, the water 3 above its origin, 0.6 deep.
    physics->setGravity(vec3(0.0f, 0.0f, -9.8f));
    auto terrain = std::make_unique<ObjectTerrain>();
    ASSERT_EQ(terrain->create(257, 257, 1.0f, 10.0f), 1);
    for (int y = 0; y < 257; y++) {
        for (int x = 0; x < 257; x++)
            terrain->setHeight(x, y, 1.5f + 0.1f * float(x) - 0.02f * float(y));
    }
    terrain->setHole(15, 12, 1);
    ObjectMeshDynamic *lake = addMesh(waterSheet(12, 10, 1.0f, waterFlat, vec3(10.0f, 8.0f, 0.0f)));
    lake->setWorldTransform(translate(0.0f, 0.0f, 3.0f));
    terrain->addWorldChild(lake);
    auto *pool = new BodyWater(lake);
    pool->setDepth(0.6f);
    int dry = 0, deep = 0, shallow = 0;
    for (int r = 1; r < 9; r++) {
        for (int c = 1; c < 11; c++) {
            const int x = 10 + c, y = 8 + r;
            const float t = terrain->getHeight(x, y) - 3.0f;
            const float expected = (x == 15 && y == 12) ? -0.6f
                                   : t > 0.0f           ? 0.0f
                                   : t > -0.6f          ? t
                                                        : -0.6f;
            EXPECT_NEAR(pool->getGrounds()[size_t(r * 12 + c)], expected, 1e-5f) << x << " " << y;
            expected == 0.0f ? dry++ : expected == -0.6f ? deep++ : shallow++;
        }
    }
    EXPECT_GT(dry, 0);
    EXPECT_GT(deep, 1);
    EXPECT_GT(shallow, 0);
    terrain->removeWorldChild(lake);
}

} // namespace

namespace {

// A water mesh floats bodies on its waves: a wave that raises the whole surface by 0.1 at the
// game's time lifts a box as the still water lifts one 0.1 lower.
TEST_F(WaterTest, AWaterMeshFloatsBodiesOnItsWaves) {
    physics->setGravity(vec3(0.0f, 0.0f, -9.8f));
    host.game_time = 0.5f * float(M_PI);
    float lifted[2] = {};
    for (int waves : {0, 1}) {
        objects.clear();
        auto water = std::make_unique<ObjectWaterMesh>();
        MeshDynamic *mesh = water->getMeshDynamic(1);
        std::vector<ObjectWaterMesh::Vertex> vertices;
        for (int j = 0; j < 10; j++) {
            for (int i = 0; i < 10; i++)
                vertices.push_back({vec3(float(i) - 4.5f, float(j) - 4.5f, 0.0f), vec4(0.0f),
                                    vec4(0.0f, 0.0f, 1.0f, 0.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f)});
        }
        mesh->setVertexArray(vertices.data(), int(vertices.size()));
        for (int k = 0; k < 4; k++)
            water->setWave(k, vec4(0.0f, 0.0f, 1.0f, k == 0 && waves ? 0.1f : 0.0f));
        water->setCollider(1);
        auto *body = new BodyWater(water.get());
        ASSERT_EQ(body->getSizeX(), 10);
        water->update_spatial();
        BodyRigid *box =
            addBox(vec3(1.0f, 1.0f, 0.5f), translate(0.3f, 0.2f, waves ? 0.0f : -0.1f), 0.2f, 100);
        spatial.update();
        frame();
        lifted[waves] = box->getLinearVelocity().z;
        objects.clear();
        spatial.update();
    }
    EXPECT_GT(lifted[0], 0.0f);
    EXPECT_NEAR(lifted[1], lifted[0], 1e-4f);
}

// The float follows the surface the water mesh draws, A sin(omega (kx x - ky y + t)). A wave
// one unit long along y over nodes at y = 0.25 + n gives, by numpy at the 100 nodes and 3 game
// times, one height for the whole mesh, of the opposite sign to the one where the y term is
// added (which the float once did): the box it lifts rises as one in still water lowered by
// numpy's height (the box half under water or more, so that it rises in both).
TEST_F(WaterTest, AWaterMeshFloatsBodiesOnTheSurfaceItDraws) {
    physics->setGravity(vec3(0.0f, 0.0f, -9.8f));
    const vec4 wave(0.0f, 2.0f * float(M_PI), 1.0f, 0.1f);
    std::vector<ObjectWaterMesh::Vertex> vertices;
    std::ostringstream points;
    points.precision(9);
    for (int j = 0; j < 10; j++) {
        for (int i = 0; i < 10; i++) {
            vertices.push_back({vec3(float(i) - 4.5f, float(j) - 4.75f, 0.0f), vec4(0.0f),
                                vec4(0.0f, 0.0f, 1.0f, 0.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f)});
            points << vertices.back().xyz.x << ' ' << vertices.back().xyz.y << '\n';
        }
    }
    for (float time : {0.0f, float(M_PI) / 3.0f, float(M_PI)}) {
        SCOPED_TRACE(time);
        std::ostringstream args;
        args.precision(9);
        args << wave.x << ' ' << wave.y << ' ' << wave.z << ' ' << wave.w << ' ' << time;
        ProcessResult numpy =
            runProgram({"/usr/bin/python3", "-c",
                        "import sys\nimport numpy as np\nkx, ky, w, a, t = (float(v) for v in "
                        "sys.argv[1].split())\nx, y = np.loadtxt(sys.stdin, dtype=np.float32).T\n"
                        "h = a * np.sin(w * (kx * x - ky * y + t))\nprint(h.size, repr(h.mean()), "
                        "repr(np.ptp(h)))",
                        args.str()},
                       {.input = points.str()});
        ASSERT_EQ(numpy.status, 0) << numpy.output;
        int count = 0;
        double height = 0.0, spread = 1.0;
        std::istringstream(numpy.output) >> count >> height >> spread;
        ASSERT_EQ(count, 100) << numpy.output;
        ASSERT_LT(spread, 1e-5) << numpy.output;
        ASSERT_GT(std::fabs(height), 0.04) << numpy.output;
        host.game_time = time;
        float lifted[2] = {};
        for (int waves : {0, 1}) {
            objects.clear();
            auto water = std::make_unique<ObjectWaterMesh>();
            water->getMeshDynamic(1)->setVertexArray(vertices.data(), int(vertices.size()));
            for (int k = 0; k < 4; k++)
                water->setWave(k, k == 0 && waves ? wave : vec4(0.0f, 0.0f, 1.0f, 0.0f));
            water->setCollider(1);
            new BodyWater(water.get());
            water->update_spatial();
            const float z = waves ? -0.2f : -0.2f - float(height);
            BodyRigid *box = addBox(vec3(1.0f, 1.0f, 0.5f), translate(0.3f, 0.2f, z), 0.2f, 100);
            spatial.update();
            frame();
            lifted[waves] = box->getLinearVelocity().z;
            objects.clear();
            spatial.update();
        }
        EXPECT_GT(lifted[0], 0.0f);
        EXPECT_NEAR(lifted[1], lifted[0], 1e-4f);
    }
}

} // namespace

namespace {

// A body whose centre of mass lies over a turned water while its shape, inside the water's
// bounds, lies beyond the last column spans no cells: it pushes nothing, and the flow stays
// finite.
TEST_F(WaterTest, ABodyOverNoCellsPushesNothing) {
    physics->setGravity(vec3(0.0f, 0.0f, -9.8f));
    ObjectMeshDynamic *mesh = addMesh(waterSheet(8, 8, 1.0f, waterFlat, vec3(-3.5f, -3.5f, 0.0f)));
    mesh->setWorldTransform(rotateZ(45.0f));
    auto *water = new BodyWater(mesh);
    BodyRigid *box = addBox(vec3(0.2f), translate(4.5f, 4.5f, 0.0f), 1.0f, 100);
    box->setCenterOfMass(vec3(-4.5f, -4.5f, 0.0f));
    box->setLinearVelocity(vec3(0.0f, 0.0f, -1.0f));
    spatial.update();
    const std::string before = waterBytes(*water);
    water->update_collision(physics->getIFps());
    EXPECT_EQ(waterBytes(*water), before);
    EXPECT_EQ(water->getNumContacts(), 0);
}

} // namespace
