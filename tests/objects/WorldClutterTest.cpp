// The world clutter: the same nodes in a cell whatever the camera path, the nearest cells
// first and spawn-rate cells per call, density times area, the reference pick, the ground of a
// parent mesh or terrain, release after 65 frames and deletion 129 frames later, the fade,
// masks written by Pillow (an RGBA8 one refused without a hang), setters, world elements, the
// saved state with the cells' nodes, and damaged states refused.

#include "tests/objects/ClutterFiles.h"
#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectTerrain.h"
#include "objects/WorldClutter.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "render/resources/StateStream.h"
#include "render/resources/Terrain.h"
#include "world/WorldManager.h"
#include "world/WorldSpacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdlib.h>
#include <vector>

namespace {

// "pebble.node" is a spacer of size 0.2; "stone.node" one of size 0.4 raised by 1 in its file;
// any other file is missing.
class ClutterNodeWorld : public ObjectTestWorld {
public:
    Node *loadNode(const char *name) override {
        std::string file = name;
        if (file != "pebble.node" && file != "stone.node")
            return nullptr;
        auto *node = new WorldSpacer(vec3(file == "stone.node" ? 0.4f : 0.2f));
        if (file == "stone.node")
            node->setTransform(translate(0.0f, 0.0f, 1.0f));
        return node;
    }
};

using CellTransforms = std::map<int, std::vector<std::vector<float>>>;

class WorldClutterTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = engine_globals;
        engine_globals.render_manager = &manager;
        engine_globals.world_manager = &images;
        engine_globals.render = nullptr;
        engine_globals.frame = 1;
        std::string pattern = testing::TempDir() + "velorin-world-clutter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
    }
    void TearDown() override {
        engine_globals = saved;
        std::filesystem::remove_all(root);
    }

    // A 4 x 4 clutter of 16 cells, ten pebbles per cell.
    std::unique_ptr<WorldClutter> clutter() {
        auto node = std::make_unique<WorldClutter>();
        node->addReference("pebble.node");
        node->setSizeX(4.0f);
        node->setSizeY(4.0f);
        node->setDensity(10.0f);
        node->setThreshold(0.0f);
        return node;
    }

    // One spawn per frame at the camera, frames advancing.
    void spawnFrames(WorldClutter &node, const vec3 &camera, int num) {
        for (int i = 0; i < num; i++) {
            engine_globals.frame++;
            node.spawnNodes(camera);
        }
    }

    std::string pillowMask(const char *name, const char *mode, int value) {
        return clutterPillowMask(root, name, mode, value);
    }

    EngineGlobals saved;
    NULLRenderManager manager;
    WorldManager images;
    ClutterNodeWorld world;
    LogRecorder log;
    std::string root;
};

CellTransforms clutterTransforms(const WorldClutter &node) {
    CellTransforms cells;
    Vector<Node *> nodes;
    for (int key : node.getCellKeys()) {
        node.getCellNodes(key, nodes);
        for (Node *n : nodes) {
            const float *m = n->getWorldTransform().mat;
            cells[key].push_back(std::vector<float>(m, m + 16));
        }
    }
    return cells;
}

int clutterShown(const WorldClutter &node) {
    int shown = 0;
    Vector<Node *> nodes;
    for (int key : node.getCellKeys()) {
        node.getCellNodes(key, nodes);
        for (Node *n : nodes)
            shown += n->isEnabled();
    }
    return shown;
}

int clutterNodes(const WorldClutter &node, int key) {
    Vector<Node *> nodes;
    node.getCellNodes(key, nodes);
    return nodes.size();
}

std::string clutterElement(const WorldClutter &node) {
    Xml xml("node");
    EXPECT_EQ(node.saveWorld(&xml), 1);
    for (int i = xml.getNumChilds() - 1; i >= 0; i--) {
        if (xml.getChild(i)->getName() == "transform")
            delete xml.removeChild(xml.getChild(i));
    }
    xml.setArg("id", "0");
    return xml.getSubTree().get();
}

} // namespace

TEST_F(WorldClutterTest, FactoryMakesAnEmptyClutter) {
    std::unique_ptr<Node> node(Node::createNode("WorldClutter"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getType(), Node::WORLD_CLUTTER);
    auto *c = static_cast<WorldClutter *>(node.get());
    EXPECT_EQ(c->getNumReferences(), 0);
    EXPECT_EQ(c->getVisibleDistance(), 1e9f);
    EXPECT_EQ(c->getSpawnRate(), 1);
    c->spawnNodes(vec3(0.0f));
    EXPECT_EQ(c->getNumCells(), 0) << "nothing without references";
}

// Three camera paths, one coming in from beside the grid, reach every cell; each cell holds
// the same nodes at the same transforms, and another seed moves every cell's nodes.
TEST_F(WorldClutterTest, ACellHoldsTheSameNodesWhateverTheCameraPath) {
    const std::vector<std::vector<vec3>> paths = {
        {vec3(0.5f, 0.5f, 0.0f)},
        {vec3(3.5f, 3.5f, 0.0f), vec3(0.5f, 3.5f, 0.0f)},
        {vec3(-6.5f, 1.5f, 0.0f), vec3(-1.5f, 1.5f, 0.0f), vec3(2.5f, 1.5f, 0.0f)},
    };
    std::vector<CellTransforms> results;
    for (const std::vector<vec3> &path : paths) {
        auto node = clutter();
        node->setRotation(vec3(0.0f), vec3(20.0f, 20.0f, 180.0f));
        node->setMinScale(1.0f, 0.5f);
        node->setWorldTransform(translate(10.0f, 0.0f, 2.0f));
        for (const vec3 &camera : path)
            spawnFrames(*node, camera + vec3(10.0f, 0.0f, 2.0f), 20);
        ASSERT_EQ(node->getNumCells(), 16);
        results.push_back(clutterTransforms(*node));
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);

    auto other = clutter();
    other->setRotation(vec3(0.0f), vec3(20.0f, 20.0f, 180.0f));
    other->setMinScale(1.0f, 0.5f);
    other->setWorldTransform(translate(10.0f, 0.0f, 2.0f));
    other->setSeed(7);
    spawnFrames(*other, vec3(10.5f, 0.5f, 2.0f), 20);
    CellTransforms moved = clutterTransforms(*other);
    for (const auto &[key, transforms] : results[0])
        EXPECT_NE(moved[key], transforms) << key;
}

// With the default distance every cell is wanted: spawn rate 1 adds one per call, nearest the
// camera cell first (row-major among equals); zero and negative rates are stored as 1.
TEST_F(WorldClutterTest, CellsComeNearestFirstSpawnRateAtATime) {
    auto node = clutter();
    node->setSizeX(5.0f);
    node->setSizeY(5.0f);
    std::vector<int> order;
    for (int i = 0; i < 6; i++) {
        node->spawnNodes(vec3(2.5f, 2.5f, 0.0f));
        ASSERT_EQ(node->getNumCells(), i + 1);
        Vector<int> keys = node->getCellKeys();
        for (int key : keys) {
            if (std::find(order.begin(), order.end(), key) == order.end())
                order.push_back(key);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{12, 7, 11, 13, 17, 6}));
    for (int rate : {0, -3, 4}) {
        node->setSpawnRate(rate);
        EXPECT_EQ(node->getSpawnRate(), rate > 0 ? rate : 1);
    }
    EXPECT_EQ(node->getNumCells(), 6) << "the spawn rate keeps the cells";
    node->spawnNodes(vec3(2.5f, 2.5f, 0.0f));
    EXPECT_EQ(node->getNumCells(), 10);
}

// Far cells are never generated: a row of 1200 cells fills up to the 999th from the camera.
TEST_F(WorldClutterTest, CellsAThousandCellsAwayAreNeverGenerated) {
    auto node = clutter();
    node->setSizeX(1200.0f);
    node->setSizeY(1.0f);
    node->setDensity(0.0f);
    node->setSpawnRate(2000);
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(node->getNumCells(), 1000);
    EXPECT_EQ(*node->getCellKeys().last(), 999);
}

struct ClutterDensityCase {
    float size, step, density;
    int per_cell;
};

class WorldClutterDensity : public WorldClutterTest,
                            public testing::WithParamInterface<ClutterDensityCase> {};

TEST_P(WorldClutterDensity, CellsHoldDensityTimesArea) {
    const ClutterDensityCase &c = GetParam();
    auto node = clutter();
    node->setSizeX(c.size);
    node->setSizeY(c.size);
    node->setStep(c.step);
    node->setDensity(c.density);
    node->setSpawnRate(100);
    node->spawnNodes(vec3(0.0f));
    for (int key : node->getCellKeys())
        EXPECT_EQ(clutterNodes(*node, key), c.per_cell) << key;
}

INSTANTIATE_TEST_SUITE_P(Cells, WorldClutterDensity,
                         testing::Values(ClutterDensityCase{4.0f, 1.0f, 10.0f, 10},
                                         ClutterDensityCase{4.0f, 2.0f, 10.0f, 40},
                                         ClutterDensityCase{3.0f, 1.0f, 100.0f, 100},
                                         ClutterDensityCase{2.0f, 1.0f, 0.5f, 0}));

// The pick follows the probabilities: a reference of probability 0 is never placed, and a
// missing file places nothing while the others keep their transforms.
TEST_F(WorldClutterTest, ReferencesArePickedByProbability) {
    auto both = clutter();
    both->addReference("stone.node");
    both->setSpawnRate(16);
    both->spawnNodes(vec3(0.0f));
    int stones = 0, total = 0;
    Vector<Node *> nodes;
    for (int key : both->getCellKeys()) {
        both->getCellNodes(key, nodes);
        for (Node *n : nodes) {
            stones += static_cast<WorldSpacer *>(n)->getSize().x > 0.3f;
            total++;
        }
    }
    EXPECT_EQ(total, 160);
    EXPECT_GT(stones, 40);
    EXPECT_LT(stones, 120);

    both->setReferenceProbability(0, 0.0f);
    both->spawnNodes(vec3(0.0f));
    both->getCellNodes(both->getCellKeys()[0], nodes);
    for (Node *n : nodes) {
        EXPECT_GT(static_cast<WorldSpacer *>(n)->getSize().x, 0.3f);
        // The stone's file raises it by 1 above its place.
        EXPECT_NEAR(n->getWorldTransform().getColumn3(3).z, 1.0f, 1e-5f);
    }
    both->setReferenceProbability(1, 0.0f);
    both->spawnNodes(vec3(0.0f));
    EXPECT_EQ(clutterNodes(*both, both->getCellKeys()[0]), 0) << "probabilities sum to 0";

    auto pebbles = clutter();
    pebbles->addReference("stone.node");
    pebbles->setSpawnRate(16);
    pebbles->spawnNodes(vec3(0.0f));
    CellTransforms before = clutterTransforms(*pebbles);
    pebbles->setReferenceName(1, "missing.node");
    pebbles->spawnNodes(vec3(0.0f));
    CellTransforms after = clutterTransforms(*pebbles);
    for (auto &[key, transforms] : after) {
        for (const std::vector<float> &m : transforms)
            EXPECT_NE(std::find(before[key].begin(), before[key].end(), m), before[key].end());
        EXPECT_LT(transforms.size(), before[key].size());
    }
}

// A clutter under a dummy under a mesh scatters onto the mesh's top, standing up its normal.
TEST_F(WorldClutterTest, WithIntersectionNodesSitOnTheParentMesh) {
    Mesh mesh;
    mesh.addBoxSurface(vec3(2.0f));
    std::string path = root + "ground.mesh";
    ASSERT_EQ(mesh.save(path.c_str()), 1);
    ObjectMesh ground(path.c_str());
    ground.setWorldTransform(translate(0.0f, 0.0f, 5.0f));
    std::unique_ptr<Node> dummy(Node::createNode(Node::NODE_DUMMY));
    ground.addChild(dummy.get());
    for (int intersection : {0, 1}) {
        auto node = clutter();
        node->setSizeX(1.0f);
        node->setSizeY(1.0f);
        node->setOrientation(1);
        node->setIntersection(intersection);
        dummy->addChild(node.get());
        node->setWorldTransform(translate(0.0f, 0.0f, 5.0f));
        node->spawnNodes(vec3(0.5f, 0.5f, 5.0f));
        ASSERT_EQ(node->getNumCells(), 1);
        CellTransforms cells = clutterTransforms(*node);
        ASSERT_EQ(cells[0].size(), 10u);
        for (const std::vector<float> &m : cells[0])
            EXPECT_NEAR(m[14], intersection ? 6.0f : 5.0f, 1e-5f);
        dummy->removeChild(node.get());
    }
}

// A terrain rising at 45 degrees for x below 4 and flat at height 4 beyond: with the angle 0.9
// only the flat part takes nodes, each at the terrain's height; off the terrain nothing stands.
TEST_F(WorldClutterTest, OnATerrainNodesKeepToTheGentleSlopes) {
    std::string path = clutterRampTerrain(root);
    ObjectTerrain ground(path.c_str());
    ASSERT_EQ(ground.isLoaded(), 1);
    for (float angle : {0.0f, 0.9f}) {
        auto node = clutter();
        node->setSizeX(8.0f);
        node->setSizeY(8.0f);
        node->setStep(8.0f);
        node->setDensity(1.0f);
        node->setIntersection(1);
        node->setAngle(angle);
        ground.addChild(node.get());
        node->spawnNodes(vec3(0.0f));
        float lowest = 1e9f;
        CellTransforms cells = clutterTransforms(*node);
        ASSERT_GT(cells[0].size(), 0u);
        for (const std::vector<float> &m : cells[0]) {
            lowest = std::min(lowest, m[12]);
            // Heights are stored in steps of 100 / 65535.
            EXPECT_NEAR(m[14], std::min(m[12], 4.0f), 5e-3f) << m[12];
        }
        if (angle > 0.0f)
            EXPECT_GE(lowest, 4.0f);
        else
            EXPECT_LT(lowest, 4.0f);
        ground.removeChild(node.get());
    }
    auto off = clutter();
    off->setIntersection(1);
    ground.addChild(off.get());
    off->setWorldTransform(translate(-100.0f, -100.0f, 0.0f));
    off->spawnNodes(vec3(-100.0f, -100.0f, 0.0f));
    EXPECT_EQ(off->getNumCells(), 1);
    EXPECT_EQ(clutterNodes(*off, off->getCellKeys()[0]), 0);
    ground.removeChild(off.get());
}

// A cell unseen for 65 frames is released into the pool, whose nodes a new cell takes back at
// once; a pooled node is deleted 129 frames after its release.
TEST_F(WorldClutterTest, CellsReleaseAfter65FramesAndPoolsTrimAfter129) {
    auto node = clutter();
    node->setVisibleDistance(1.0f);
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    ASSERT_EQ(node->getNumCells(), 1);
    Vector<Node *> placed;
    node->getCellNodes(0, placed);
    const vec3 away(100.0f, 100.0f, 0.0f);
    engine_globals.frame = 65;
    node->spawnNodes(away);
    EXPECT_EQ(node->getNumCells(), 1) << "64 frames unseen";
    engine_globals.frame = 66;
    node->spawnNodes(away);
    EXPECT_EQ(node->getNumCells(), 0);
    EXPECT_EQ(node->getNumFreeNodes(0), 10);
    for (Node *n : placed)
        EXPECT_FALSE(n->isEnabled());

    engine_globals.frame = 67;
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(node->getNumFreeNodes(0), 0) << "the cell took its nodes back";
    Vector<Node *> again;
    node->getCellNodes(0, again);
    for (Node *n : again)
        EXPECT_NE(std::find(placed.begin(), placed.end(), n), placed.end());

    engine_globals.frame = 67 + 65;
    node->spawnNodes(away);
    ASSERT_EQ(node->getNumFreeNodes(0), 10);
    engine_globals.frame = 67 + 65 + 128;
    node->spawnNodes(away);
    EXPECT_EQ(node->getNumFreeNodes(0), 10) << "128 frames in the pool";
    engine_globals.frame = 67 + 65 + 129;
    node->spawnNodes(away);
    EXPECT_EQ(node->getNumFreeNodes(0), 0);
}

// Distances from a camera straight above the only cell: with fade 0 all nodes show within the
// visible distance and none beyond it; across a fade band a share of them shows.
TEST_F(WorldClutterTest, CellsFadeByTheirDistance) {
    struct Case {
        float height, fade;
        int least, most;
    };
    const Case cases[] = {{5.0f, 0.0f, 10, 10}, {9.0f, 0.0f, 10, 10}, {11.5f, 0.0f, 0, 0},
                          {20.0f, 0.0f, 0, 0},  {20.0f, 20.0f, 1, 9}, {40.0f, 20.0f, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        auto node = clutter();
        node->setSizeX(1.0f);
        node->setSizeY(1.0f);
        node->setVisibleDistance(10.0f);
        node->setFadeDistance(c.fade);
        node->spawnNodes(vec3(0.5f, 0.5f, c.height));
        ASSERT_EQ(node->getNumCells(), 1);
        spawnFrames(*node, vec3(0.5f, 0.5f, c.height), 2);
        EXPECT_GE(clutterShown(*node), c.least);
        EXPECT_LE(clutterShown(*node), c.most);
    }
}

// Moving the clutter carries its nodes along; a zero scale, which has no inverse to carry them
// back with, releases the cells instead, and none are generated until it is undone.
TEST_F(WorldClutterTest, MovingTheClutterCarriesItsNodes) {
    auto node = clutter();
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    CellTransforms before = clutterTransforms(*node);
    node->setWorldTransform(translate(5.0f, 0.0f, 0.0f));
    CellTransforms after = clutterTransforms(*node);
    ASSERT_EQ(after[0].size(), 10u);
    for (size_t i = 0; i < after[0].size(); i++) {
        EXPECT_FLOAT_EQ(after[0][i][12], before[0][i][12] + 5.0f);
        EXPECT_FLOAT_EQ(after[0][i][13], before[0][i][13]);
    }
    node->setWorldTransform(scale(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(node->getNumCells(), 0);
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(node->getNumCells(), 0);
    node->setWorldTransform(mat4_identity);
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(clutterTransforms(*node), before);
}

TEST_F(WorldClutterTest, SettersReleaseTheCellsButTheSpawnRate) {
    using Setter = void (*)(WorldClutter &);
    const Setter setters[] = {
        [](WorldClutter &c) { c.setOrientation(1); },
        [](WorldClutter &c) { c.setIntersection(1); },
        [](WorldClutter &c) { c.setVisibleDistance(50.0f); },
        [](WorldClutter &c) { c.setFadeDistance(5.0f); },
        [](WorldClutter &c) { c.setSeed(3); },
        [](WorldClutter &c) { c.setSizeX(3.0f); },
        [](WorldClutter &c) { c.setStep(2.0f); },
        [](WorldClutter &c) { c.setDensity(2.0f); },
        [](WorldClutter &c) { c.setThreshold(0.1f); },
        [](WorldClutter &c) { c.setAngle(0.1f); },
        [](WorldClutter &c) { c.setMinScale(2.0f, 0.0f); },
        [](WorldClutter &c) { c.setOffset(1.0f, 0.0f); },
        [](WorldClutter &c) { c.setRotation(vec3(1.0f), vec3(0.0f)); },
        [](WorldClutter &c) { c.setMaskFlipX(1); },
        [](WorldClutter &c) { c.setReferenceProbability(0, 0.5f); },
        [](WorldClutter &c) { c.addReference("stone.node"); },
    };
    for (Setter setter : setters) {
        auto node = clutter();
        node->spawnNodes(vec3(0.0f));
        ASSERT_EQ(node->getNumCells(), 1);
        setter(*node);
        EXPECT_EQ(node->getNumCells(), 0);
        EXPECT_EQ(node->getNumFreeNodes(0), 10);
    }
    auto node = clutter();
    node->spawnNodes(vec3(0.0f));
    node->setSpawnRate(3);
    EXPECT_EQ(node->getNumCells(), 1);
    node->setOffset(0.5f, NAN);
    node->setRotation(vec3(0.0f, INFINITY, 0.0f), vec3(0.0f));
    EXPECT_EQ(node->getOffsetSpread(), 0.0f);
    EXPECT_EQ(node->getRotationMean().y, 0.0f);
    EXPECT_EQ(node->getNumCells(), 1) << "refused values keep the cells";
    EXPECT_EQ(log.errors, "WorldClutter::setOffset(): bad spread nan\n"
                          "WorldClutter::setRotation(): bad mean inf\n");
    node->setThreshold(NAN);
    EXPECT_EQ(node->getThreshold(), 0.0f);
    node->setReferenceProbability(0, 7.0f);
    EXPECT_EQ(node->getReferenceProbability(0), 1.0f);
    node->removeReference(0);
    EXPECT_EQ(node->getNumReferences(), 0);
}

// The refusal clears the mask after the stream's lock is released: an RGBA8 mask is logged and
// dropped instead of hanging the view, and the next call uses no mask.
TEST_F(WorldClutterTest, AColourMaskIsRefusedWithoutHanging) {
    auto node = clutter();
    std::string rgba = pillowMask("rgba.png", "RGBA", 255);
    node->setMaskImageName(rgba.c_str());
    Image image;
    ASSERT_EQ(node->getMaskImage(image), 1) << "fetched at once, kept for the frame";
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(log.errors,
              "WorldClutter::spawnNodes(): bad image format \"RGBA8\" in \"" + rgba + "\" file\n");
    EXPECT_STREQ(node->getMaskImageName(), "");
    EXPECT_EQ(node->getNumCells(), 0);
    EXPECT_EQ(node->getMaskImage(image), 0);
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(node->getNumCells(), 1);
}

// A black mask places nothing; replaced by a white one through the clutter it places the
// density again, and every user of the file sees the new image.
TEST_F(WorldClutterTest, AGreyMaskThinsTheCells) {
    auto node = clutter();
    Image image;
    EXPECT_EQ(node->setMaskImage(image), 0) << "no mask name";
    std::string black = pillowMask("black.png", "L", 0);
    node->setMaskImageName(black.c_str());
    ASSERT_EQ(node->getMaskImage(image), 1);
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    ASSERT_EQ(node->getNumCells(), 1);
    EXPECT_EQ(clutterNodes(*node, 0), 0);
    Image white;
    white.create2D(8, 8, Image::IMAGE_FORMAT_R8);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++)
            white.set2D(x, y, 255, 255, 255, 255);
    }
    ASSERT_EQ(node->setMaskImage(white), 1);
    EXPECT_EQ(node->getNumCells(), 0);
    node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(clutterNodes(*node, 0), 10);
    EXPECT_EQ(log.errors, "");
}

TEST_F(WorldClutterTest, WorldElementsRoundTrip) {
    auto node = clutter();
    node->addReference("stone.node");
    node->setReferenceProbability(1, 0.25f);
    node->setOrientation(1);
    node->setFadeDistance(5.0f);
    node->setSpawnRate(2);
    node->setSeed(9);
    node->setMinScale(0.5f, 0.1f);
    node->setRotation(vec3(1.0f, 2.0f, 3.0f), vec3(4.0f, 5.0f, 6.0f));
    node->setMaskImageName("mask.png");
    node->setMaskFlipX(1);
    Xml xml("node");
    ASSERT_EQ(node->saveWorld(&xml), 1);
    EXPECT_EQ(xml.getChild(0)->getName(), "reference");
    EXPECT_EQ(xml.getChild(1)->getData(), "stone.node");
    EXPECT_FALSE(xml.isChild("visible_distance"));
    EXPECT_FALSE(xml.isChild("intersection"));
    EXPECT_TRUE(xml.isChild("threshold"));
    EXPECT_TRUE(xml.isChild("offset_spread"));
    WorldClutter again;
    ASSERT_EQ(again.loadWorld(&xml), 1);
    EXPECT_EQ(clutterElement(again), clutterElement(*node));
    EXPECT_EQ(again.getReferenceProbability(1), 0.25f);
    std::unique_ptr<Node> clone(node->clone());
    EXPECT_EQ(clutterElement(*static_cast<WorldClutter *>(clone.get())), clutterElement(*node));

    // Scales and offsets are read without their clamps, but never beyond a float.
    xml.getChild("min_scale_mean")->setFloatData(0.0f);
    xml.getChild("offset_mean")->setData("1e39");
    WorldClutter raw;
    ASSERT_EQ(raw.loadWorld(&xml), 1);
    EXPECT_EQ(raw.getMinScaleMean(), 0.0f);
    EXPECT_EQ(raw.getOffsetMean(), 0.0f);
    EXPECT_EQ(log.errors, "WorldClutter::loadWorld(): bad \"offset_mean\" value\n");
}

// The saved node keeps its id, so each original goes before its state is restored.
TEST_F(WorldClutterTest, SavedStateRestoresTheCellsAndTheirNodes) {
    Buffer state;
    std::string element;
    CellTransforms cells;
    {
        auto node = clutter();
        node->setVisibleDistance(50.0f);
        node->setOffset(0.2f, 0.1f);
        node->setSpawnRate(3);
        node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
        ASSERT_EQ(node->saveState(state), 1);
        element = clutterElement(*node);
        cells = clutterTransforms(*node);
    }
    WorldClutter restored;
    state.seekSet(0);
    ASSERT_EQ(restored.restoreState(state), 1) << log.errors;
    EXPECT_EQ(clutterElement(restored), element);
    EXPECT_EQ(clutterTransforms(restored), cells);
    Vector<Node *> nodes;
    restored.getCellNodes(restored.getCellKeys()[0], nodes);
    EXPECT_EQ(nodes[0]->getPossessor(), &restored);

    // Cut inside the cells, before the node's own part.
    Buffer cut;
    cut.write(state.getData(), 1, 200);
    cut.seekSet(0);
    EXPECT_EQ(WorldClutter().restoreState(cut), 0);
    EXPECT_NE(log.errors.find("unexpected end of stream"), std::string::npos) << log.errors;
}

// Counts, keys and indices of a state are outside input: each damaged one is refused.
TEST_F(WorldClutterTest, DamagedStatesAreRefused) {
    Buffer state;
    {
        auto node = clutter();
        node->spawnNodes(vec3(0.5f, 0.5f, 0.0f));
        ASSERT_EQ(node->saveState(state), 1);
    }
    // References: count 1, "pebble.node" (4-byte length + 12 bytes), probability; 2 bytes, 2
    // floats, 2 ints, 12 floats, 6 floats, a mask byte, 2 flips, 16 floats: the cell count.
    const size_t cells = 4 + 4 + 12 + 4 + 2 + 8 + 8 + 48 + 24 + 1 + 2 + 64;
    struct Case {
        const char *name;
        size_t offset;
        int value;
    };
    const Case cases[] = {
        {"negative cell count", cells, -1},
        {"key beyond the grid", cells + 4, 16},
        {"negative key", cells + 4, -5},
        {"cell seen in the future", cells + 8, -1},
        {"record of a missing reference", cells + 48, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Buffer bad;
        bad.write(state.getData(), 1, state.getSize());
        std::memcpy(bad.getData() + c.offset, &c.value, 4);
        bad.seekSet(0);
        WorldClutter node;
        EXPECT_EQ(node.restoreState(bad), 0);
        EXPECT_EQ(node.getNumCells(), 0);
    }
}
