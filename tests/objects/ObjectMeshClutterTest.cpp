// The mesh clutter object: made by the factory, setters that keep or regenerate the cells, the
// nearest cells first per update, the same copies for the camera and for collisions, the last
// row and column under a box, expiry after 64 frames, world elements and saved state, masks
// written by Pillow (an R8 one used, an RGBA8 one refused), segment hits against Embree on the
// generated copies, and the draws of the render hooks.

#include "tests/objects/ClutterFiles.h"
#include "tests/objects/MeshCopiesFixture.h"

#include "corelib/Buffer.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshClutter.h"
#include "objects/ObjectTerrain.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "render/resources/Terrain.h"
#include "world/NodeBoxSize.h"
#include "world/SpatialItem.h"
#include "world/WorldManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>
#include <stdlib.h>

namespace {

// Gives each clutter test a private set of engine globals, a null render manager and a temporary
// directory with one small box mesh, so that no test sees cells, images or frame numbers of
// another. Tests build a clutter with clutter(), generate its cells either by a collision query or
// by update_cells, and then read getNumCells and the collected copies. Frame 1 is the starting
// point from which the expiry test counts, and a test that needs time to pass moves
// engine_globals.frame itself and calls flush.
class ObjectMeshClutterTest : public ObjectTest {
protected:
    void SetUp() override {
        saved = engine_globals;
        engine_globals.render_manager = &manager;
        engine_globals.world_manager = &images;
        engine_globals.render = nullptr;
        engine_globals.frame = 1;
        // mkdtemp overwrites the six X characters in place, so the string has to be writable, and
        // afterwards it holds the name of the directory really made.
        std::string pattern = testing::TempDir() + "velorin-clutter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        Mesh mesh;
        mesh.addBoxSurface(vec3(0.2f));
        mesh_path = root + "tuft.mesh";
        ASSERT_EQ(mesh.save(mesh_path.c_str()), 1);
    }
    void TearDown() override {
        // The objects a test body made are already destroyed here, while the manager members live
        // on until the fixture itself goes, so the globals never point at dead managers while a
        // clutter is alive.
        engine_globals = saved;
        std::filesystem::remove_all(root);
    }

    // A 4 x 4 clutter of 16 cells, ten copies per cell.
    std::unique_ptr<ObjectMeshClutter> clutter() {
        // The step stays at its default. The counts in the tests rest on cells of 1 x 1: 4 x 4
        // cells make 16, a density of 10 on an area of 1 gives 10 copies in a cell, and 160 copies
        // in all. A change of the size or density here changes the numbers expected in nearly
        // every test below.
        auto object = std::make_unique<ObjectMeshClutter>(mesh_path.c_str());
        object->setSizeX(4.0f);
        object->setSizeY(4.0f);
        object->setDensity(10.0f);
        object->setThreshold(0.0f);
        return object;
    }

    // A box mesh file of size 2 to stand on.
    std::string groundBox() {
        Mesh mesh;
        mesh.addBoxSurface(vec3(2.0f));
        std::string path = root + "ground.mesh";
        EXPECT_EQ(mesh.save(path.c_str()), 1);
        return path;
    }

    // Returns the path of the written image. Mode "L" has one grey channel and is accepted as a
    // mask, while "RGBA" has four and is refused. The value fills the image, so 0 gives a mask
    // that lets no copy through.
    std::string pillowMask(const char *name, const char *mode, int value) {
        return clutterPillowMask(root, name, mode, value);
    }

    // A full copy of the globals, not just of the fields that SetUp changes, so a test may also
    // move the frame number without restoring it.
    EngineGlobals saved;
    NULLRenderManager manager;
    WorldManager images;
    std::string root, mesh_path;
};

// Far larger than any clutter here, of which the biggest is 8 x 8, so a query with this box wants
// every cell and generates those not there yet.
BoundBox clutterEverything() {
    return BoundBox(vec3(-100.0f), vec3(100.0f));
}

// The cast is dynamic so that a factory entry that makes another node type fails the test instead
// of being read as a clutter. Without a mesh name there is no surface, and the defaults checked
// are a visible distance without practical limit and one new cell per update.
TEST_F(ObjectMeshClutterTest, FactoryMakesAnEmptyClutterByIdAndName) {
    for (Node *made :
         {Node::createNode(Node::OBJECT_MESH_CLUTTER), Node::createNode("ObjectMeshClutter")}) {
        std::unique_ptr<Node> node(made);
        auto *object = dynamic_cast<ObjectMeshClutter *>(node.get());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->getMeshName(), "");
        EXPECT_EQ(object->getNumSurfaces(), 0);
        EXPECT_FLOAT_EQ(object->getVisibleDistance(), 1e9f);
        EXPECT_EQ(object->getSpawnRate(), 1);
    }
}

// The cells are generated before the setter runs, so the count afterwards tells the two kinds of
// setter apart: 16 if the cells stay, 0 if they are dropped to be made again on demand. The shadow
// radius and the spawn rate do not alter where a copy stands, so there is nothing to regenerate
// for them.
TEST_F(ObjectMeshClutterTest, OnlyShadowRadiusAndSpawnRateKeepTheCells) {
    struct SetterCase {
        const char *name;
        // The lambdas in the table capture nothing, which is what lets them convert to a plain
        // function pointer.
        void (*set)(ObjectMeshClutter &);
        int keeps;
    };
    const SetterCase cases[] = {
        {"shadow radius", [](ObjectMeshClutter &o) { o.setShadowRadius(3.0f); }, 1},
        {"spawn rate", [](ObjectMeshClutter &o) { o.setSpawnRate(4); }, 1},
        {"seed", [](ObjectMeshClutter &o) { o.setSeed(3); }, 0},
        {"density", [](ObjectMeshClutter &o) { o.setDensity(2.0f); }, 0},
        {"fade", [](ObjectMeshClutter &o) { o.setFadeDistance(2.0f); }, 0},
        {"min scale", [](ObjectMeshClutter &o) { o.setMinScale(2.0f, 0.0f); }, 0},
        {"rotation", [](ObjectMeshClutter &o) { o.setRotation(vec3(1.0f), vec3(0.0f)); }, 0},
        {"flip", [](ObjectMeshClutter &o) { o.setMaskFlipY(1); }, 0},
    };
    for (const SetterCase &c : cases) {
        // Each case gets a new clutter, so values set by an earlier case can't influence the
        // count.
        auto object = clutter();
        Vector<const MeshInstance *> out;
        object->getCollisionTransforms(clutterEverything(), out);
        ASSERT_EQ(object->getNumCells(), 16) << c.name;
        c.set(*object);
        EXPECT_EQ(object->getNumCells(), c.keeps ? 16 : 0) << c.name;
    }
}

// With a spawn rate of 3 the count goes 3, 6, 9, 12, 15 and then 16: the sixth call finds a single
// cell left and must stop there instead of adding three. The frame number stays the same
// throughout, so the limit holds for a call of update_cells and not for a frame.
TEST_F(ObjectMeshClutterTest, UpdatesAddTheNearestCellsSpawnRateAtATime) {
    auto object = clutter();
    object->setSpawnRate(3);
    object->update_cells(vec3(2.5f, 2.5f, 0.0f));
    EXPECT_EQ(object->getNumCells(), 3);
    object->update_cells(vec3(2.5f, 2.5f, 0.0f));
    EXPECT_EQ(object->getNumCells(), 6);
    for (int i = 0; i < 4; i++)
        object->update_cells(vec3(2.5f, 2.5f, 0.0f));
    EXPECT_EQ(object->getNumCells(), 16);
    // With all cells there, the bounds have to reach both opposite corners of the area.
    EXPECT_TRUE(object->getBoundBox().inside(vec3(0.0f)));
    EXPECT_TRUE(object->getBoundBox().inside(vec3(4.0f, 4.0f, 0.0f)));
}

// The two clutters get their cells in different ways: one cell a call, nearest first, for the
// camera, and all 16 in one query for physics. The copies are compared index by index, so neither
// the random values of a cell nor the order of the result may depend on the order in which cells
// were generated.
TEST_F(ObjectMeshClutterTest, CameraAndCollisionsSeeTheSameCopies) {
    auto camera = clutter(), physics = clutter();
    for (int i = 0; i < 16; i++)
        camera->update_cells(vec3(0.5f, 0.5f, 0.0f));
    Vector<const MeshInstance *> seen, hit;
    camera->getCollisionTransforms(clutterEverything(), seen);
    physics->getCollisionTransforms(clutterEverything(), hit);
    ASSERT_EQ(seen.size(), 160);
    ASSERT_EQ(hit.size(), 160);
    for (int i = 0; i < 160; i++)
        EXPECT_TRUE(sameMatrix(seen[i]->transform, hit[i]->transform)) << i;
}

// The upper edge of the box lies exactly on the clutter's border. With cells of side 1, the
// coordinate 4.0 falls in column 4, one past the last column 3, so the range has to be cut to the
// grid. The box then covers the cell from 3 to 4 on both axes, and only that one is generated.
TEST_F(ObjectMeshClutterTest, ABoxOverTheLastColumnAndRowGetsItsCopies) {
    auto object = clutter();
    Vector<const MeshInstance *> out;
    EXPECT_EQ(object->getCollisionTransforms(
                  BoundBox(vec3(3.5f, 3.5f, -1.0f), vec3(4.0f, 4.0f, 1.0f)), out),
              1);
    EXPECT_EQ(object->getNumCells(), 1);
    // The test uses the sphere's far side and not its centre, because a copy standing a little
    // left of 3.5 may still reach into the box.
    for (const MeshInstance *instance : out)
        EXPECT_GE(instance->bound_sphere.getCenter().x + instance->bound_sphere.getRadius(), 3.5f);
    // A default box is invalid. The query must return 0 and also empty the vector, which still
    // holds the copies of the query before.
    BoundBox invalid;
    EXPECT_EQ(object->getCollisionTransforms(invalid, out), 0);
    EXPECT_EQ(out.size(), 0);
}

// A view from above the middle of the 4 x 4 clutter that sees all of it.
BoundFrustum clutterViewFromAbove() {
    // The field of view is 90 degrees, so from 50 above the ground the view reaches 50 to each
    // side of the middle, far beyond the 4 x 4 area.
    return BoundFrustum(
        perspective(90.0f, 1.0f, 0.1f, 1000.0f),
        lookAt(vec3(2.0f, 2.0f, 50.0f), vec3(2.0f, 2.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
}

// Keeps apart two decisions: which cells are generated, which update_cells takes from the visible
// distance and the fade, and which copies are collected, which also depends on the limit and on
// both frustums. The last two cases therefore have all 16 cells and still no copy.
TEST_F(ObjectMeshClutterTest, ViewsCollectByDistanceAndFrustum) {
    struct CollectCase {
        float visible, fade, limit;
        bool second_inside;
        int cells, copies;
    };
    // The camera stands near the corner of the first cell: only that cell's sphere holds it. A
    // visible distance of 0 with a fade band of 0.1 generates the four cells around it, and the
    // three beyond the band draw nothing.
    const CollectCase cases[] = {
        {1e9f, 0.0f, 1e9f, true, 16, 160},
        {0.0f, 0.1f, 1e9f, true, 4, 10},
        {1e9f, 0.0f, -1e9f, true, 16, 0},
        {1e9f, 0.0f, 1e9f, false, 16, 0},
    };
    // Looks away from the clutter from a point far off and ends after 10 units, so no cell can
    // touch it.
    BoundFrustum away(perspective(60.0f, 1.0f, 0.1f, 10.0f),
                      lookAt(vec3(100.0f), vec3(200.0f), vec3(0.0f, 0.0f, 1.0f)));
    for (const CollectCase &c : cases) {
        auto object = clutter();
        object->setVisibleDistance(c.visible);
        object->setFadeDistance(c.fade);
        // One call may then add all 16 cells, so the count is bounded by the distance alone and
        // not by the spawn rate.
        object->setSpawnRate(16);
        object->update_cells(vec3(0.1f, 0.1f, 0.0f));
        EXPECT_EQ(object->getNumCells(), c.cells);
        Vector<const MeshInstance *> out;
        BoundFrustum view = clutterViewFromAbove();
        // A copy has to be in both frustums. In the last case the first one still sees the whole
        // clutter, so only the second can be what removes the copies.
        const BoundFrustum &second = c.second_inside ? view : away;
        object->collect(out, view, &second, vec3(0.1f, 0.1f, 0.0f), c.limit);
        EXPECT_EQ(out.size(), c.copies) << c.visible << " " << c.limit;
    }
}

// A box of size 2 under a dummy, moved up by 5: its top is the plane z = 6 in world space,
// z = 1 in the clutter's.
TEST_F(ObjectMeshClutterTest, WithIntersectionCopiesSitOnTheParentMesh) {
    ObjectMesh ground(groundBox().c_str());
    ground.setWorldTransform(translate(0.0f, 0.0f, 5.0f));
    // Declared after the ground and before each clutter, so destruction runs from the child to the
    // parent: first the clutter at the end of its loop pass, then the dummy, then the ground.
    std::unique_ptr<Node> dummy(Node::createNode(Node::NODE_DUMMY));
    ground.addChild(dummy.get());
    for (int intersection : {0, 1}) {
        auto object = clutter();
        // At 1 x 1 the clutter is a single cell with ten copies. It spans 0 to 1 on x and y, while
        // the box spans -1 to 1, so there is ground under every copy and none is lost.
        object->setSizeX(1.0f);
        object->setSizeY(1.0f);
        object->setOrientation(1);
        object->setIntersection(intersection);
        dummy->addChild(object.get());
        // Set after the node has its parent, so the clutter's origin ends at z = 5 in the world,
        // level with the centre of the box.
        object->setWorldTransform(translate(0.0f, 0.0f, 5.0f));
        Vector<const MeshInstance *> out;
        ASSERT_EQ(object->getCollisionTransforms(clutterEverything(), out), 1);
        EXPECT_EQ(out.size(), 10);
        for (const MeshInstance *instance : out) {
            // Column 3 is the copy's position and column 2 its up axis. The box's top is at 6 in
            // the world, and 6 - 5 = 1 in the clutter's space; without the intersection the copy
            // stays on the clutter's own plane at 0. The up axis is 1 either way, since the top is
            // level.
            EXPECT_NEAR(instance->transform.getColumn3(3).z, intersection ? 1.0f : 0.0f, 1e-5f);
            EXPECT_NEAR(instance->transform.getColumn3(2).z, 1.0f, 1e-5f);
        }
    }
}

// Cells a collision query generates grow the clutter's bounds at once, while the spatial index
// sees them only at the next flush: physics runs the query on its jobs, and the index changes
// only in the world update.
TEST_F(ObjectMeshClutterTest, CollisionCellsReachTheIndexAtTheNextFlush) {
    ObjectMesh ground(groundBox().c_str());
    ground.setWorldTransform(translate(0.0f, 0.0f, 5.0f));
    auto object = clutter();
    ground.addChild(object.get());
    object->setWorldTransform(translate(0.0f, 0.0f, 5.0f));
    object->setIntersection(1);
    // Taken before any cell exists. The value is in world space, where the clutter's plane is at
    // 5, and it serves as the reference for what the index knows until the flush.
    float indexed_top = object->getSpatialItem()->getBoundBox().getMax().z;
    EXPECT_LT(indexed_top, 5.5f);
    Vector<const MeshInstance *> out;
    ASSERT_EQ(object->getCollisionTransforms(clutterEverything(), out), 1);
    EXPECT_GT(object->getBoundBox().getMax().z, 1.0f) << "copies on the box's top";
    // An exact comparison is right here, as the stored box must not have been touched at all.
    EXPECT_EQ(object->getSpatialItem()->getBoundBox().getMax().z, indexed_top);
    // The query has left a pending change, and the flush of the following frame hands it to the
    // index. The copies on the box's top then lift the indexed box above 6 in world space.
    engine_globals.frame++;
    object->flush(0.0f);
    EXPECT_GT(object->getSpatialItem()->getBoundBox().getMax().z, 6.0f);
}

// A terrain rising at 45 degrees for x below 4 and flat at height 4 beyond: with the angle 0.9
// only the flat part takes copies, each at the terrain's height.
TEST_F(ObjectMeshClutterTest, OnATerrainCopiesKeepToTheGentleSlopes) {
    std::string path = clutterRampTerrain(root);
    ObjectTerrain ground(path.c_str());
    ASSERT_EQ(ground.isLoaded(), 1);
    // The ramp's normal has a z of cos 45 = 0.707, which lies under 0.9, and the flat part has
    // 1.0. An angle of 0 therefore lets copies stand on both parts, and 0.9 on the flat part only.
    for (float angle : {0.0f, 0.9f}) {
        auto object = clutter();
        object->setSizeX(8.0f);
        object->setSizeY(8.0f);
        // A step as large as the area makes one cell, with 8 x 8 x 1 = 64 copies to place at a
        // density of 1.
        object->setStep(8.0f);
        object->setDensity(1.0f);
        object->setIntersection(1);
        object->setAngle(angle);
        ground.addChild(object.get());
        Vector<const MeshInstance *> out;
        ASSERT_EQ(object->getCollisionTransforms(clutterEverything(), out), 1);
        // Tracks the smallest x of a copy. The query above has already returned 1, so there is at
        // least one copy and the start value does not survive to the comparison.
        float lowest = 1e9f;
        for (const MeshInstance *instance : out) {
            vec3 position = instance->transform.getColumn3(3);
            lowest = std::min(lowest, position.x);
            // Heights are stored in steps of 100 / 65535.
            EXPECT_NEAR(position.z, std::min(position.x, 4.0f), 5e-3f) << position.x;
        }
        // The run with angle 0 is the control: it shows that copies do land on the ramp, so their
        // absence in the other run is the work of the angle.
        if (angle > 0.0f)
            EXPECT_GE(lowest, 4.0f);
        else
            EXPECT_LT(lowest, 4.0f);
    }
}

// The box touches the first cell alone, and the query wants it in frame 1. At frame 65 it has been
// unwanted for 64 frames and is still kept; at 66 the difference is 65 and the flush removes it.
TEST_F(ObjectMeshClutterTest, CellsExpireAfter64FramesUnwanted) {
    auto object = clutter();
    Vector<const MeshInstance *> out;
    object->getCollisionTransforms(BoundBox(vec3(0.1f), vec3(0.2f)), out);
    for (int frame : {65, 66}) {
        engine_globals.frame = frame;
        object->flush(0.0f);
        EXPECT_EQ(object->getNumCells(), frame == 65 ? 1 : 0) << frame;
    }
}

TEST_F(ObjectMeshClutterTest, WorldElementsRoundTrip) {
    auto object = clutter();
    object->setOrientation(1);
    object->setFadeDistance(5.0f);
    object->setSpawnRate(2);
    object->setSeed(9);
    object->setMinScale(0.5f, 0.1f);
    object->setRotation(vec3(1.0f, 2.0f, 3.0f), vec3(4.0f, 5.0f, 6.0f));
    object->setMaskFlipX(1);
    Xml xml("node");
    ASSERT_EQ(object->saveWorld(&xml), 1);
    EXPECT_EQ(xml.getChild(0)->getName(), "mesh");
    // Values left at their defaults are not written, and neither is the mask without a name, so a
    // reader has to fall back on the same defaults.
    EXPECT_FALSE(xml.isChild("visible_distance"));
    EXPECT_FALSE(xml.isChild("mask_image"));
    ObjectMeshClutter again;
    ASSERT_EQ(again.loadWorld(&xml), 1);
    // Comparing the whole saved element covers the parameters together, where a field forgotten by
    // the loader or by clone shows as a difference.
    EXPECT_EQ(objectElement(again), objectElement(*object));
    std::unique_ptr<Node> clone(object->clone());
    EXPECT_EQ(objectElement(*static_cast<ObjectMeshClutter *>(clone.get())),
              objectElement(*object));

    // Scales and offsets are read without their clamps.
    xml.getChild("min_scale_mean")->setFloatData(0.0f);
    ASSERT_EQ(again.loadWorld(&xml), 1);
    EXPECT_EQ(again.getMinScaleMean(), 0.0f);
    again.setMinScale(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(again.getMinScaleMean(), 1e-6f);

    // The mesh node is the one child a clutter can't be loaded without.
    Xml bare("node");
    EXPECT_EQ(ObjectMeshClutter().loadWorld(&bare), 0);
    EXPECT_EQ(log.errors, "ObjectMeshClutter::loadWorld(): can't find mesh node\n");
}

// The saved node keeps its id, so each original goes before its state is restored.
TEST_F(ObjectMeshClutterTest, SavedStateRestoresEveryParameter) {
    Buffer state, plain;
    std::string element;
    {
        auto object = clutter();
        object->setIntersection(1);
        object->setVisibleDistance(50.0f);
        object->setStep(0.5f);
        object->setOffset(0.2f, 0.1f);
        object->setMaskImageName("mask.png");
        ASSERT_EQ(object->saveState(state), 1);
        element = objectElement(*object);
    }
    ObjectMeshClutter restored;
    // Starts with another mask name, so the restore has to replace a value and not just fill an
    // empty one.
    restored.setMaskImageName("other.png");
    // Writing leaves the position at the end of the buffer, so each buffer is wound back before it
    // is read.
    state.seekSet(0);
    ASSERT_EQ(restored.restoreState(state), 1) << log.errors;
    EXPECT_EQ(objectElement(restored), element);

    // Without a mask in the state the restored clutter has none.
    {
        auto object = clutter();
        ASSERT_EQ(object->saveState(plain), 1);
    }
    plain.seekSet(0);
    ASSERT_EQ(restored.restoreState(plain), 1) << log.errors;
    EXPECT_STREQ(restored.getMaskImageName(), "");

    Buffer cut;
    // One byte short is the hardest cut to notice, since everything but the last value still reads
    // well. The second cut keeps just 3 bytes, so not even a 4-byte value can be read, and there
    // the exact message is expected.
    cut.write(plain.getData(), 1, plain.getSize() - 1);
    cut.seekSet(0);
    LogRecorder recorder;
    EXPECT_EQ(ObjectMeshClutter().restoreState(cut), 0);
    EXPECT_NE(recorder.errors, "");
    cut.clear();
    cut.write(plain.getData(), 1, 3);
    cut.seekSet(0);
    EXPECT_EQ(restored.restoreState(cut), 0);
    EXPECT_NE(recorder.errors.find("ObjectMeshClutter::restoreState(): unexpected end of stream\n"),
              std::string::npos)
        << recorder.errors;
}

// A saved offset or rotation that is not a number would reach the transform of every copy.
TEST_F(ObjectMeshClutterTest, SavedStateWithANonFiniteValueIsRefused) {
    // Both values are exact in binary and differ from the others the clutter holds, so their four
    // bytes can be found in the saved state without knowing its layout.
    const float marks[] = {0.375f, 17.5f};
    Buffer state;
    {
        // In a scope of its own, so the saved clutter is gone before another one takes over its
        // id.
        auto object = clutter();
        object->setOffset(marks[0], 0.0f);
        object->setRotation(vec3(marks[1], 0.0f, 0.0f), vec3(0.0f));
        ASSERT_EQ(object->saveState(state), 1);
    }
    const std::vector<unsigned char> saved(state.getData(), state.getData() + state.getSize());
    for (float mark : marks) {
        for (float bad : {NAN, INFINITY}) {
            SCOPED_TRACE(testing::Message() << mark << " as " << bad);
            std::vector<unsigned char> bytes = saved;
            // Finds the first place where the mark's four bytes stand. The ASSERT below must come
            // before the memcpy, as writing at the end iterator would be outside the vector.
            auto at = std::search(bytes.begin(), bytes.end(), (const unsigned char *)&mark,
                                  (const unsigned char *)&mark + 4);
            ASSERT_NE(at, bytes.end());
            std::memcpy(&*at, &bad, 4);
            Buffer stream;
            stream.write(bytes.data(), 1, bytes.size());
            stream.seekSet(0);
            ObjectMeshClutter restored;
            // The object holds a finite offset before the restore, and after the refusal its
            // element must still be free of nan and inf. The parameters therefore have to be
            // checked before they are taken over.
            restored.setOffset(0.5f, 0.0f);
            LogRecorder recorder;
            EXPECT_EQ(restored.restoreState(stream), 0);
            EXPECT_EQ(recorder.errors, "ObjectMeshClutter::restoreState(): bad parameters\n");
            EXPECT_EQ(objectElement(restored).find("nan"), std::string::npos);
            EXPECT_EQ(objectElement(restored).find("inf"), std::string::npos);
        }
    }
}

// The return value tells whether there are copies, not whether there are cells: under the black
// mask all 16 cells are generated, but each is empty and the query returns 0. An empty cell still
// counts, so it is not generated again by the next query.
TEST_F(ObjectMeshClutterTest, MasksOfGreyAreUsedAndOthersRefused) {
    auto object = clutter();
    object->setMaskImageName(pillowMask("black.png", "L", 0).c_str());
    Vector<const MeshInstance *> out;
    EXPECT_EQ(object->getCollisionTransforms(clutterEverything(), out), 0);
    EXPECT_EQ(object->getNumCells(), 16);
    EXPECT_EQ(log.errors, "");

    std::string rgba = pillowMask("rgba.png", "RGBA", 255);
    object->setMaskImageName(rgba.c_str());
    EXPECT_EQ(object->getCollisionTransforms(clutterEverything(), out), 0);
    EXPECT_EQ(log.errors, "ObjectMeshClutter::getCollisionTransforms(): bad image format "
                          "\"RGBA8\" in \"" +
                              rgba + "\" file\n");
    // The refusal also clears the name, so the error is logged once and the next query fills the
    // clutter as if no mask had been set: 16 cells with 160 copies.
    EXPECT_STREQ(object->getMaskImageName(), "");
    EXPECT_EQ(object->getCollisionTransforms(clutterEverything(), out), 1);
    EXPECT_EQ(out.size(), 160);
}

// The refusal in update_cells clears the mask after the cell lock is released: an RGBA8 mask
// is logged and dropped instead of hanging the update, and the next update uses no mask.
TEST_F(ObjectMeshClutterTest, UpdatesRefuseAColourMaskWithoutHanging) {
    auto object = clutter();
    std::string rgba = pillowMask("rgba.png", "RGBA", 255);
    object->setMaskImageName(rgba.c_str());
    Image image;
    ASSERT_EQ(object->getMaskImage(image), 1) << "fetched at once, kept for the frame";
    object->update_cells(vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(log.errors, "ObjectMeshClutter::update_cells(): bad image format \"RGBA8\" in \"" +
                              rgba + "\" file\n");
    EXPECT_STREQ(object->getMaskImageName(), "");
    // The refusing call generates nothing, not even without the mask. Cells start with the call
    // after it, one at the default spawn rate.
    EXPECT_EQ(object->getNumCells(), 0);
    EXPECT_EQ(object->getMaskImage(image), 0);
    object->update_cells(vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(object->getNumCells(), 1);
}

// A mask replaced through the clutter is the image every user of the file sees, and the cells
// are generated anew from it.
TEST_F(ObjectMeshClutterTest, ASharedMaskImageIsReplacedInPlace) {
    auto object = clutter();
    Image image;
    EXPECT_EQ(object->getMaskImage(image), 0) << "no mask name";
    // Without a mask name there is no image to replace, so the setter fails just as the getter
    // does.
    EXPECT_EQ(object->setMaskImage(image), 0);
    std::string black = pillowMask("black.png", "L", 0);
    object->setMaskImageName(black.c_str());
    ASSERT_EQ(object->getMaskImage(image), 1);
    Vector<const MeshInstance *> out;
    EXPECT_EQ(object->getCollisionTransforms(clutterEverything(), out), 0);
    EXPECT_EQ(object->getNumCells(), 16);
    Image white;
    // Every texel is set to 255, so no copy can be rejected wherever the mask is sampled, and the
    // full 160 are expected.
    white.create2D(8, 8, Image::IMAGE_FORMAT_R8);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++)
            white.set2D(x, y, 255, 255, 255, 255);
    }
    ASSERT_EQ(object->setMaskImage(white), 1);
    // setMaskImage drops the cells at once. Otherwise the 16 empty cells made from the black mask
    // would stay, and the query after it would still find no copy.
    EXPECT_EQ(object->getNumCells(), 0);
    EXPECT_EQ(object->getCollisionTransforms(clutterEverything(), out), 1);
    EXPECT_EQ(out.size(), 160);
    // The second clutter knows just the file name, and the file on disk is still black. Reading
    // 255 shows that it got the shared image in memory and did not load the file again.
    ObjectMeshClutter other(mesh_path.c_str());
    other.setMaskImageName(black.c_str());
    ASSERT_EQ(other.getMaskImage(image), 1);
    EXPECT_EQ(image.get2D(3, 3).i[0], 255);
}

// Nearest hits over the generated copies agree with Embree on the same instanced scene; the
// surface's distance band leaves the copies out.
TEST_F(ObjectMeshClutterTest, IntersectionsAgreeWithEmbree) {
    auto object = clutter();
    // The spreads tilt, turn and scale the copies, so the hits also test the change into each
    // copy's space and not just upright boxes of one size.
    object->setRotation(vec3(0.0f), vec3(40.0f, 40.0f, 180.0f));
    object->setMinScale(1.0f, 0.5f);
    object->setMaxScale(1.0f, 0.5f);
    // Moves the clutter in the world while the segments are given around its own area from 0 to 4.
    // If the world position got into the test, the hits would no longer match.
    object->setWorldTransform(translate(3.0f, -2.0f, 1.0f));
    Vector<const MeshInstance *> copies;
    ASSERT_EQ(object->getCollisionTransforms(clutterEverything(), copies), 1);
    Mesh *mesh = object->getMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(object->hasSurfaceDistances(), 0);
    // The segments run from z = 2 to z = -2 and start and end up to 0.5 outside the area, so
    // misses are compared as well as hits.
    int hits = expectHitsLikeEmbree(
        *object, mesh, copies, BoundBox(vec3(-0.5f, -0.5f, 2.0f), vec3(4.5f, 4.5f, 2.0f)),
        BoundBox(vec3(-0.5f, -0.5f, -2.0f), vec3(4.5f, 4.5f, -2.0f)), 17);
    // Two scenes that are always missed would agree too, so a minimum of hits is required.
    EXPECT_GT(hits, 200);
    // The segment is 4 long and the surface now starts to be visible at 10, so the copies are too
    // near to be hit.
    object->setMinVisibleDistance(10.0f, 0);
    EXPECT_EQ(object->getIntersection(vec3(2.0f, 2.0f, 2.0f), vec3(2.0f, 2.0f, -2.0f), 0), 0);
}

// The render hooks with the camera looking down on the middle of the 4 x 4 clutter from 50 above.
class ObjectMeshClutterRenderTest : public MeshCopiesRenderTest {
protected:
    // The base set-up goes first, because the lines after it put this fixture's world manager and
    // frame number over what it has set.
    void SetUp() override {
        MeshCopiesRenderTest::SetUp();
        engine_globals.world_manager = &images;
        engine_globals.frame = 1;
        mesh_path = saveBox("tuft.mesh", 0.2f);
        setView(perspective(90.0f, 1.0f, 0.1f, 1000.0f),
                lookAt(vec3(2.0f, 2.0f, 50.0f), vec3(2.0f, 2.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
    }

    WorldManager images;
    std::string mesh_path;
};

// One view makes one camera rebuild however many passes draw: one new cell per frame at spawn
// rate 1, and flush lets the next frame's view generate the next.
TEST_F(ObjectMeshClutterRenderTest, HooksDrawTheCellsOfTheView) {
    ObjectMeshClutter object(mesh_path.c_str());
    object.setSizeX(4.0f);
    object.setSizeY(4.0f);
    object.setDensity(10.0f);
    object.setThreshold(0.0f);
    // The record has to name the object and its surface before a hook gets it, as the hooks are
    // called with nothing else to tell what to draw.
    record.set(&object, 0);
    auto deferred = [&](RenderSurface *s) { return object.render(Material::PASS_DEFERRED, s); };
    EXPECT_EQ(draws(deferred), 10);
    EXPECT_EQ(draws(deferred), 10);
    EXPECT_EQ(object.getNumCells(), 1);
    EXPECT_EQ(
        draws([&](RenderSurface *s) { return object.renderShadow(Material::PASS_SHADOW, s); }), 10);
    // The nearest cell to the camera lies at the middle around (2, 2), so a sphere of radius 0.2
    // at (0.5, 0.5) meets none of its copies. It lies in a cell not generated yet, and the count
    // of 0 shows that this hook does not add one for a light.
    BoundSphere elsewhere(vec3(0.5f, 0.5f, 0.0f), 0.2f);
    EXPECT_EQ(draws([&](RenderSurface *s) {
                  return object.render(Material::PASS_DEFERRED, elsewhere, s);
              }),
              0)
        << "the first cell is the camera's, in the middle";

    // Both steps are needed: the new frame number and the flush. The view then adds its second
    // cell, and 2 x 10 copies are drawn.
    engine_globals.frame = 2;
    object.flush(0.0f);
    EXPECT_EQ(draws(deferred), 20);
    EXPECT_EQ(object.getNumCells(), 2);
}

} // namespace

// Scripts reach the setters: a value that is not finite is refused with an error and changes
// nothing; a huge finite one is clamped so that the bounds stay finite.
TEST_F(ObjectMeshClutterTest, SettersRefuseValuesThatAreNotFiniteAndKeepTheBoundsFinite) {
    using Clutter = ObjectMeshClutter;
    // Just below the largest float of about 3.4e38, so doubling it or adding two such values gives
    // infinity. This is why a finite size or offset has to be clamped as well before the bounds
    // are built from it.
    constexpr float huge = 3e38f, inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *error;
        void (*set)(Clutter &, float);
        float (*get)(const Clutter &);
        // The results expected for the two huge inputs. Step, density and rotation keep the
        // positive one unchanged, while sizes, scales and offsets are cut to NODE_BOX_SIZE_MAX.
        // The negative one goes to the lower limit of each setter, such as 0 for a size.
        float huge, negative_huge;
    } cases[] = {
        {"ObjectMeshClutter::setSizeX(): bad size", [](Clutter &c, float v) { c.setSizeX(v); },
         [](const Clutter &c) { return c.getSizeX(); }, NODE_BOX_SIZE_MAX, 0.0f},
        {"ObjectMeshClutter::setSizeY(): bad size", [](Clutter &c, float v) { c.setSizeY(v); },
         [](const Clutter &c) { return c.getSizeY(); }, NODE_BOX_SIZE_MAX, 0.0f},
        {"ObjectMeshClutter::setStep(): bad step", [](Clutter &c, float v) { c.setStep(v); },
         [](const Clutter &c) { return c.getStep(); }, huge, 1e-6f},
        {"ObjectMeshClutter::setDensity(): bad density",
         [](Clutter &c, float v) { c.setDensity(v); },
         [](const Clutter &c) { return c.getDensity(); }, huge, 0.0f},
        {"ObjectMeshClutter::setMinScale(): bad spread",
         [](Clutter &c, float v) { c.setMinScale(1.0f, v); },
         [](const Clutter &c) { return c.getMinScaleSpread(); }, NODE_BOX_SIZE_MAX,
         -NODE_BOX_SIZE_MAX},
        {"ObjectMeshClutter::setMaxScale(): bad mean",
         [](Clutter &c, float v) { c.setMaxScale(v, 0.0f); },
         [](const Clutter &c) { return c.getMaxScaleMean(); }, NODE_BOX_SIZE_MAX, 1e-6f},
        {"ObjectMeshClutter::setOffset(): bad mean",
         [](Clutter &c, float v) { c.setOffset(v, huge); },
         [](const Clutter &c) { return c.getOffsetMean(); }, NODE_BOX_SIZE_MAX, -NODE_BOX_SIZE_MAX},
        {"ObjectMeshClutter::setOffset(): bad spread",
         [](Clutter &c, float v) { c.setOffset(huge, v); },
         [](const Clutter &c) { return c.getOffsetSpread(); }, NODE_BOX_SIZE_MAX,
         -NODE_BOX_SIZE_MAX},
        {"ObjectMeshClutter::setRotation(): bad mean",
         [](Clutter &c, float v) { c.setRotation(vec3(0.0f, v, 0.0f), vec3(0.0f)); },
         [](const Clutter &c) { return c.getRotationMean().y; }, huge, -huge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        ObjectMeshClutter clutter;
        const float before = c.get(clutter);
        // The values run through one object in a row, so each is set on top of what the one before
        // has left. The three refused ones come first, and for them the getter must still give the
        // initial value.
        for (float value : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, huge, -huge}) {
            SCOPED_TRACE(value);
            log.clear();
            c.set(clutter, value);
            if (std::isfinite(value)) {
                // The field c.huge is the expected result, whereas plain huge is the input:
                // setSizeX(-3e38) must give 0, and setStep(-3e38) must give 1e-6.
                EXPECT_EQ(c.get(clutter), value > 0.0f ? c.huge : c.negative_huge);
                EXPECT_EQ(log.errors, "");
            } else {
                EXPECT_EQ(c.get(clutter), before);
                EXPECT_NE(log.errors.find(c.error), std::string::npos) << log.errors;
            }
            // Checked after refused values too, so a setter that changes the bounds before it
            // rejects its argument is caught.
            const BoundBox &bb = clutter.getBoundBox();
            const BoundSphere &bs = clutter.getBoundSphere();
            for (int i = 0; i < 3; i++) {
                EXPECT_TRUE(std::isfinite(bb.getMin()[i]) && std::isfinite(bb.getMax()[i]));
                EXPECT_TRUE(std::isfinite(bs.getCenter()[i]));
            }
            EXPECT_TRUE(std::isfinite(bs.getRadius()));
        }
    }
}
