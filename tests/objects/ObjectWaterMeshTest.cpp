// The water mesh: mesh files within the 16-bit vertex limit, the rest height in the normal's
// fourth float, bounds widened by the waves, the mesh shared by clones, references and saves
// and made private by a water body, refused elements and states, and the draw of both surfaces.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "objects/ObjectWaterMesh.h"
#include "objects/RenderSurface.h"
#include "render/core/RenderRenderer.h"
#include "render/resources/Mesh.h"
#include "tests/objects/RecordingMeshDynamic.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// Mesh files are written to a temporary directory of the test's own, loaded into ObjectWaterMesh
// objects, and the resulting vertices, bounds, mesh pointers and logged errors are checked.
// gridFile() and boxFile() make the inputs, and a recording manager placed in engine_globals
// serves the dynamic meshes, so two objects share geometry exactly when their mesh pointers are
// equal. Saves go through buffers shared by the whole Editor, which the tests clear around each
// round of saving. SplashBody plays a water body that writes vertices during update. The drawing
// test at the end uses a null renderer and reads the draws the mesh recorded.
class ObjectWaterMeshTest : public ObjectTest {
protected:
    void SetUp() override {
        engine_globals.render_manager = &manager;
        // mkdtemp() overwrites the trailing XXXXXX in place, so the string must be writable and
        // holds the real directory name afterwards.
        std::string pattern = testing::TempDir() + "velorin-water-mesh-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
    }
    // Runs after the objects local to the test are destroyed. The global pointer is reset because
    // the manager dies with the fixture.
    void TearDown() override {
        engine_globals.render_manager = nullptr;
        std::filesystem::remove_all(root);
    }

    // A mesh file of num vertices on a sloped 256-wide grid, with triangles over them.
    std::string gridFile(int num) {
        std::vector<MeshVertex> vertex(num);
        // The height cycles through 0 to 3, so neighbouring vertices differ in z and a rest height
        // copied from the wrong vertex shows up.
        for (int i = 0; i < num; i++)
            vertex[i].position = vec3(float(i % 256), float(i / 256), float(i % 4));
        std::vector<int> index(3 * (num / 3));
        for (size_t i = 0; i < index.size(); i++)
            index[i] = int(i);
        Mesh mesh;
        // Indices count from the start of each surface's own vertices, so both surfaces can use
        // the same leading part of the list. With 65535 vertices each takes 3 * 10922 = 32766
        // indices, the largest being 32765, while the surfaces hold 32767 and 32768 vertices.
        mesh.addSurface("half", vertex.data(), num / 2, index.data(), 3 * (num / 6));
        mesh.addSurface("rest", vertex.data() + num / 2, num - num / 2, index.data(),
                        3 * (num / 6));
        std::string path = root + std::to_string(num) + ".mesh";
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(mesh.save(path.c_str()), 1);
        return path;
    }
    // A box of the mesh generator's.
    std::string boxFile(const vec3 &size) {
        Mesh box;
        box.addBoxSurface(size);
        // The name is fixed, so a second call in one test overwrites the earlier box.
        std::string path = root + "box.mesh";
        EXPECT_EQ(box.save(path.c_str()), 1);
        return path;
    }

    // A member of the fixture, so that it outlives the water objects the tests create on the
    // stack.
    RecordingMeshDynamicManager manager;
    std::string root;
};

TEST_F(ObjectWaterMeshTest, FactoryMakesAnEmptyWaterMesh) {
    for (Node *made :
         {Node::createNode(Node::OBJECT_WATER_MESH), Node::createNode("ObjectWaterMesh")}) {
        std::unique_ptr<Node> node(made);
        auto *water = dynamic_cast<ObjectWaterMesh *>(node.get());
        ASSERT_NE(water, nullptr);
        // Compared with the bare number, so a renumbering of the node types fails here even if the
        // enum stays consistent with itself.
        EXPECT_EQ(water->getType(), 45);
        EXPECT_EQ(water->getNumSurfaces(), 2);
        EXPECT_STREQ(water->getSurfaceName(1), "volume");
        EXPECT_EQ(water->getSurfaceName(2), nullptr);
        EXPECT_EQ(water->getNumVertex(), 0);
        // Pins the vertex size in bytes, on which the casts from raw vertex memory to
        // ObjectWaterMesh::Vertex depend.
        EXPECT_EQ(water->getMesh()->getVertexSize(), 64);
        // The volume sorts one place before the surface, and an index past the two surfaces gets
        // the neutral 0.
        EXPECT_EQ(water->update_transparent_surface(vec3(0.0f), 1), -1);
        EXPECT_EQ(water->update_transparent_surface(vec3(0.0f), 0), 0);
        EXPECT_EQ(water->update_transparent_surface(vec3(0.0f), 2), 0);
    }
}

// 70000 vertices pass the 16-bit indices: refused, and the mesh loaded before stays.
TEST_F(ObjectWaterMeshTest, VertexLimitOfMeshFiles) {
    ObjectWaterMesh water(gridFile(65535).c_str());
    ASSERT_EQ(water.getNumVertex(), 65535);
    // Each half has 65535 / 6 = 10922 triangles, 21844 together, and both water surfaces report
    // that whole mesh.
    EXPECT_EQ(water.getNumTriangles(0), 2 * (65535 / 6));
    EXPECT_EQ(water.getNumTriangles(1), water.getNumTriangles(0));
    EXPECT_EQ(water.getNumTriangles(2), 0);
    std::string path = gridFile(70000);
    EXPECT_EQ(water.load(path.c_str()), 0);
    // The entire log is compared, so the refusal must produce this one message and nothing else.
    EXPECT_EQ(log.errors,
              "ObjectWaterMesh::load(): bad number of vertices 70000 in \"" + path + "\" file\n");
    EXPECT_EQ(water.getNumVertex(), 65535);
    // Without clearing, the next search would also look through the message of the refused file.
    log.clear();
    EXPECT_EQ(water.load((root + "missing.mesh").c_str()), 0);
    EXPECT_NE(log.errors.find("can't load"), std::string::npos);
    EXPECT_EQ(water.getNumVertex(), 65535);
}

TEST_F(ObjectWaterMeshTest, RestHeightAndBoundsFollowTheVertices) {
    ObjectWaterMesh water(gridFile(600).c_str());
    for (int i = 0; i < water.getNumVertex(); i++)
        ASSERT_EQ(water.getVertex(i).normal.w, water.getVertex(i).xyz.z) << i;
    EXPECT_EQ(water.getBoundBox().getMin(), vec3(0.0f, 0.0f, 0.0f));
    // 600 vertices fill rows 0 to 2 of the 256-wide grid (599 / 256 = 2), and z is at most 3.
    EXPECT_EQ(water.getBoundBox().getMax(), vec3(255.0f, 2.0f, 3.0f));
    // Amplitudes add up by absolute value: 0.5 + 0.25 = 0.75 widens z from 0..3 to -0.75..3.75. A
    // negative height must not cancel a positive one.
    water.setWaveHeight(1, -0.5f);
    water.setWave(2, vec4(0.0f, 1.0f, 1.0f, 0.25f));
    EXPECT_EQ(water.getBoundBox().getMin(), vec3(0.0f, 0.0f, -0.75f));
    EXPECT_EQ(water.getBoundBox().getMax(), vec3(255.0f, 2.0f, 3.75f));
    // The length has no part in the amplitude, so the bounds must not move.
    water.setWaveLength(2, 3.0f);
    EXPECT_EQ(water.getBoundBox().getMax().z, 3.75f);
}

// Files keep the triangles; a mesh whose triangles still need more than 65535 distinct vertices
// is refused instead of writing a file that no load would take.
TEST_F(ObjectWaterMeshTest, SaveWritesOnlyFilesThatLoad) {
    ObjectWaterMesh water(boxFile(vec3(2.0f)).c_str());
    std::string path = root + "water.mesh";
    ASSERT_EQ(water.save(path.c_str()), 1);
    ObjectWaterMesh loaded(path.c_str());
    EXPECT_EQ(loaded.getNumTriangles(0), water.getNumTriangles(0));
    EXPECT_EQ(loaded.getBoundBox().getMax(), water.getBoundBox().getMax());
    MeshDynamic *mesh = water.getMeshDynamic(0);
    mesh->clearVertex();
    mesh->clearIndices();
    // 65536 different positions, so merging equal vertices can't bring the count down to 65535.
    // The indices themselves still fit 16 bits, the last being 65535, so only the vertex count
    // stands in the way of saving.
    for (int i = 0; i < 65536; i++) {
        ObjectWaterMesh::Vertex v = {};
        v.xyz = vec3(float(i % 256), float(i / 256), 0.0f);
        mesh->addVertex(&v);
        mesh->addIndex(i);
    }
    // Two more indices complete the last triangle: 65538 / 3 = 21846.
    mesh->addIndex(0);
    mesh->addIndex(1);
    ASSERT_EQ(water.getNumTriangles(0), 21846);
    EXPECT_EQ(water.save(path.c_str()), 0);
    EXPECT_NE(log.errors.find("ObjectWaterMesh::save(): can't save"), std::string::npos);
    EXPECT_EQ(loaded.load(path.c_str()), 1) << "the earlier file stays";
}

// A water body writes through getMeshDynamic, which gives the clone its own mesh.
class SplashBody : public Body {
public:
    SplashBody() : Body(BODY_WATER) {}
    Body *clone(Object *object) const override {
        SplashBody *body = new SplashBody();
        body->setObject(object, 0);
        return body;
    }
    void update_surface() override {
        auto *water = static_cast<ObjectWaterMesh *>(getObject());
        // Fetched again at each update, because the first call replaces the shared mesh with a
        // private one. A pointer taken earlier from the shared mesh would write into the
        // original's vertices.
        MeshDynamic *mesh = water->getMeshDynamic(1);
        reinterpret_cast<ObjectWaterMesh::Vertex *>(mesh->getVertex())[0].xyz.z += 1.0f;
        updates++;
    }
    // The vertices change through a raw pointer, which the object has no way to notice, so its
    // bounds are recomputed here.
    void flush_surface() override {
        static_cast<ObjectWaterMesh *>(getObject())->update_bounds();
        flushes++;
    }
    int updates = 0;
    int flushes = 0;
};

TEST_F(ObjectWaterMeshTest, CloneSharesTheMeshUntilABodyWritesIt) {
    ObjectWaterMesh water(boxFile(vec3(2.0f)).c_str());
    std::unique_ptr<ObjectWaterMesh> clone(static_cast<ObjectWaterMesh *>(water.clone()));
    EXPECT_EQ(clone->getMesh(), water.getMesh());
    EXPECT_EQ(clone->getBoundBox().getMax(), water.getBoundBox().getMax());
    auto *body = new SplashBody();
    clone->setBody(body, 0);
    // The frame number moves on before each update and flush, so that each falls in a frame of its
    // own.
    engine_globals.frame++;
    clone->update(0.0f);
    EXPECT_EQ(body->updates, 1);
    EXPECT_NE(clone->getMesh(), water.getMesh());
    // Exactly 1 apart: the clone was written once and the original not at all.
    EXPECT_EQ(clone->getVertex(0).xyz.z, water.getVertex(0).xyz.z + 1.0f);
    EXPECT_EQ(clone->getMesh()->getMode(), 1);
    const MeshDynamic *own = clone->getMesh();
    engine_globals.frame++;
    clone->update(0.0f);
    EXPECT_EQ(clone->getMesh(), own) << "a private mesh stays";
    engine_globals.frame++;
    clone->flush(0.0f);
    EXPECT_EQ(body->flushes, 1);
    // The box of size 2 reaches from -1 to 1. Two updates lift vertex 0 by 2, to 1 or to 3
    // depending on which corner it is, and the maximum covers both cases.
    EXPECT_EQ(clone->getBoundBox().getMax().z,
              std::max(water.getBoundBox().getMax().z, clone->getVertex(0).xyz.z));
    EXPECT_EQ(water.getBoundBox().getMax().z, 1.0f);
}

TEST_F(ObjectWaterMeshTest, SharedMeshIsWrittenOnce) {
    auto *first = new ObjectWaterMesh(boxFile(vec3(1.0f)).c_str());
    first->setWaveHeight(3, 0.25f);
    auto *second = static_cast<ObjectWaterMesh *>(first->clone());
    Vector<Node *> saved;
    saved.append(first);
    saved.append(second);
    Xml xml("nodes");
    // Cleared before saving so that no mesh counts as already written, which would turn the first
    // node's geometry into a reference.
    Editor::clearBuffers();
    ASSERT_EQ(Editor::saveNodes(&xml, saved), 1);
    const Xml *a = xml.getChild(0), *b = xml.getChild(1);
    EXPECT_EQ(a->getIntArg("id"), first->getID());
    EXPECT_EQ(a->getChild("vertex")->getIntArg("num_vertex"), first->getNumVertex());
    EXPECT_EQ(a->getChild("indices")->getIntArg("num_indices"), first->getNumIndices());
    // The second node stores only the id of the first, so the order in the file matters: the node
    // with the geometry comes before the one that refers to it.
    EXPECT_EQ(b->getChild("reference")->getIntData(), first->getID());
    EXPECT_FALSE(b->isChild("vertex"));
    Editor::clearBuffers();
    Buffer state_a, state_b;
    // Both states belong to one round with no clearing between them; that is how the second comes
    // to hold a reference to the first.
    ASSERT_EQ(first->saveState(state_a), 1);
    ASSERT_EQ(second->saveState(state_b), 1);
    Editor::clearBuffers();
    const int vertices = first->getNumVertex();
    const BoundBox box = first->getBoundBox();
    // With the originals gone, the reference in the file has to resolve to the node loaded beside
    // it.
    delete first;
    delete second;

    Vector<Node *> nodes;
    ASSERT_EQ(Editor::loadNodes(&xml, nodes), 1) << log.errors;
    ASSERT_EQ(nodes.size(), 2);
    auto *x = static_cast<ObjectWaterMesh *>(nodes[0]);
    auto *y = static_cast<ObjectWaterMesh *>(nodes[1]);
    EXPECT_EQ(x->getMesh(), y->getMesh());
    EXPECT_EQ(y->getNumVertex(), vertices);
    EXPECT_EQ(y->getWaveHeight(3), 0.25f);
    EXPECT_EQ(x->getBoundBox().getMax(), box.getMax());
    delete x;
    delete y;

    // Writing left both positions at the end of the data, so they go back to the start before
    // reading.
    state_a.seekSet(0);
    state_b.seekSet(0);
    ObjectWaterMesh restored;
    // The state with the geometry is restored first and its object stays alive, since the second
    // state can only look that object up by id.
    ASSERT_EQ(restored.restoreState(state_a), 1) << log.errors;
    ObjectWaterMesh sharer;
    ASSERT_EQ(sharer.restoreState(state_b), 1) << log.errors;
    EXPECT_EQ(sharer.getMesh(), restored.getMesh());
    EXPECT_EQ(restored.getNumVertex(), vertices);
    EXPECT_EQ(restored.getBoundBox().getMin(), box.getMin());
    for (int i = 0; i < restored.getNumVertex(); i++)
        ASSERT_EQ(restored.getVertex(i).normal.w, restored.getVertex(i).xyz.z) << i;
}

// Bad references and geometry are refused with an error and change nothing.
TEST_F(ObjectWaterMeshTest, BadElementsAreRefused) {
    ObjectWaterMesh water(boxFile(vec3(1.0f)).c_str());
    // Left untouched, to supply the default wave for comparison.
    ObjectWaterMesh other;
    std::unique_ptr<Node> dummy(Node::createNode(Node::OBJECT_DUMMY));
    struct Case {
        std::string text;
        const char *error;
    };
    // Ids are logged in hexadecimal: 12345678 is 0x00bc614e. The dummy's id belongs to a live node
    // of another type and is refused like a missing one. Other cases declare a count that
    // disagrees with the numbers given, pass the 16-bit limit, or point outside the box's
    // vertices. 1e39 is beyond the largest float, about 3.4e38.
    const Case cases[] = {
        {"<node><reference>12345678</reference></node>",
         "ObjectWaterMesh::loadWorld(): can't find 0x00bc614e node id"},
        {"<node><reference>" + std::to_string(dummy->getID()) + "</reference></node>",
         "can't find"},
        {"<node><vertex num_vertex=\"2\">1 2 3</vertex></node>", "bad number of vertices 2"},
        {"<node><vertex num_vertex=\"70000\"></vertex></node>", "bad number of vertices 70000"},
        {"<node><indices num_indices=\"3\">0 1 9999</indices></node>", "bad index 9999"},
        {"<node><indices num_indices=\"1\">-1</indices></node>", "bad index -1"},
        {"<node><indices num_indices=\"4\">0 1</indices></node>", "bad number of indices 4"},
        {"<node><wave_1>0 1 1e39 0</wave_1></node>", "bad wave_1"},
    };
    const int vertices = water.getNumVertex(), indices = water.getNumIndices();
    for (const Case &c : cases) {
        Xml xml;
        ASSERT_EQ(xml.parse(c.text.c_str()), 1) << c.text;
        log.clear();
        EXPECT_EQ(water.loadWorld(&xml), 0) << c.text;
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << c.text << ": " << log.errors;
        EXPECT_EQ(water.getNumVertex(), vertices) << c.text;
        EXPECT_EQ(water.getNumIndices(), indices) << c.text;
        EXPECT_EQ(water.getWave(1), other.getWave(1)) << c.text;
    }
}

TEST_F(ObjectWaterMeshTest, ShortOrBadStatesAreRefused) {
    Buffer state;
    {
        ObjectWaterMesh water(boxFile(vec3(1.0f)).c_str());
        Editor::clearBuffers();
        ASSERT_EQ(water.saveState(state), 1);
        Editor::clearBuffers();
    }
    for (int size : {10, 80, 200}) {
        Buffer truncated;
        truncated.write(state.getData(), 1, size);
        truncated.seekSet(0);
        // A new object for each length, so a vertex count of 0 shows that nothing of the partial
        // state was kept.
        ObjectWaterMesh water;
        log.clear();
        EXPECT_EQ(water.restoreState(truncated), 0) << size;
        EXPECT_NE(log.errors, "") << size;
        EXPECT_EQ(water.getNumVertex(), 0) << size;
    }
    Buffer missing;
    StateWriter out(missing);
    // A state put together by hand: 17 numbers, then a byte of 1, which announces a node id in
    // place of geometry. No node has this id, so the restore must fail.
    for (int i = 0; i < 17; i++)
        out.i32(i == 0 ? 1 : 0);
    out.byte(1);
    out.i32(12345678);
    missing.seekSet(0);
    ObjectWaterMesh water;
    log.clear();
    EXPECT_EQ(water.restoreState(missing), 0);
}

/******************************************************************************\
 *
 * Drawing
 *
\******************************************************************************/

class ObjectWaterMeshRenderTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        makeNullRender();
        // Set after the base fixture and the null renderer are in place, so that the recording
        // manager is the one in use when the test starts.
        engine_globals.render_manager = &recording;
    }

    ObjectTestWorld world;
    RecordingMeshDynamicManager recording;
};

// Both surfaces draw the whole mesh; the volume writes every colour channel meanwhile.
TEST_F(ObjectWaterMeshRenderTest, BothSurfacesDrawTheWholeMesh) {
    std::string path = testing::TempDir() + "velorin-water-mesh-box.mesh";
    Mesh box;
    box.addBoxSurface(vec3(1.0f));
    ASSERT_EQ(box.save(path.c_str()), 1);
    ObjectWaterMesh water(path.c_str());
    std::filesystem::remove(path);
    RenderState *state = engine_globals.render->getState();
    state->setCullFace(RenderState::CULL_BACK);
    // A mask other than all channels, so the check after each draw can tell whether the volume put
    // the old value back.
    state->setBufferMask(0, 3);
    Render *render = engine_globals.render;
    // Only the difference is checked, so draws made during the setup don't count.
    const int dips = render->getNumDips();
    for (int surface : {0, 1}) {
        RenderSurface record;
        record.set(&water, surface);
        EXPECT_EQ(water.render(Material::PASS_AMBIENT, &record), nullptr);
        EXPECT_EQ(state->getCullFace(), RenderState::CULL_BACK);
        EXPECT_EQ(state->getBufferMask(0), 3);
    }
    EXPECT_EQ(render->getNumDips(), dips + 2);
    auto *mesh = static_cast<const RecordingMeshDynamic *>(water.getMesh());
    // Each entry is the triangle count of one draw: six box faces of two triangles, drawn once for
    // each surface.
    EXPECT_EQ(mesh->draws, (std::vector<int>{12, 12}));
}

} // namespace
