// The dynamic mesh object: the implicit and named surfaces, the index patterns, the vertex
// limit, the normal's copy of z, segment hits against Embree on generated primitives, mesh files
// compared vertex by vertex, and the shared mesh written once per world file and state.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "math/Random.h"
#include "objects/ObjectMeshDynamic.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "objects/RenderSurface.h"
#include "physics/BodyRigid.h"
#include "tests/objects/RecordingMeshDynamic.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/EmbreeScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Boxes carry a small margin: components within 1e-3.
void expectNear(const vec3 &a, const vec3 &b) {
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(a[i], b[i], 1e-3f) << i;
}

// Supplies the render manager that the dynamic meshes get through the globals, and a temporary
// directory for the mesh files. Only the render manager is set, and TearDown puts it back to null,
// so an object has to be destroyed within the test body.
class ObjectMeshDynamicTest : public ObjectTest {
protected:
    void SetUp() override {
        engine_globals.render_manager = &manager;
        std::string pattern = testing::TempDir() + "velorin-mesh-dynamic-XXXXXX";
        // The directory name is made unique in place, so tests that run at the same time do not
        // write over each other's mesh files.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
    }
    void TearDown() override {
        engine_globals.render_manager = nullptr;
        std::filesystem::remove_all(root);
    }

    // The start index lets a test leave out indices it added by hand before the part it wants to
    // compare.
    std::vector<int> indices(const ObjectMeshDynamic &object, int from = 0) {
        std::vector<int> ret;
        for (int i = from; i < object.getNumIndices(); i++)
            ret.push_back(object.getIndex(i));
        return ret;
    }
    // A box of the mesh file format's generator, copied in as one surface.
    void addBox(ObjectMeshDynamic &object, const vec3 &size) {
        // The way through a file is deliberate: load also sets up the named surface "box" and its
        // bounds. The file is written anew on each call. A failed ASSERT in here returns from this
        // helper only, and the calling test goes on.
        Mesh box;
        box.addBoxSurface(size);
        std::string path = root + "box.mesh";
        ASSERT_EQ(box.save(path.c_str()), 1);
        ASSERT_EQ(object.load(path.c_str()), 1);
    }

    NULLRenderManager manager;
    std::string root;
};

TEST_F(ObjectMeshDynamicTest, NewObjectHasOneDynamicSurface) {
    std::unique_ptr<Node> node(Node::createNode(Node::OBJECT_MESH_DYNAMIC));
    auto &object = *static_cast<ObjectMeshDynamic *>(node.get());
    for (int i = 0; i < 3; i++)
        object.addVertex(vec3(float(i), 0.0f, 0.0f));
    // Zero triangles append no index, so the list holds just the three added by hand and the
    // surface ends at 3.
    object.addTriangles(0);
    object.addIndex(0);
    object.addIndex(1);
    object.addIndex(2);
    EXPECT_EQ(object.getNumSurfaces(), 1);
    EXPECT_STREQ(object.getSurfaceName(0), "dynamic");
    // A surface number past the last is answered with null or 0 and not with an error.
    EXPECT_EQ(object.getSurfaceName(1), nullptr);
    EXPECT_EQ(object.getSurfaceBegin(0), 0);
    EXPECT_EQ(object.getSurfaceEnd(0), 3);
    EXPECT_EQ(object.getSurfaceEnd(1), 0);
    EXPECT_EQ(object.getSurfaceMode(0), ObjectMeshDynamic::MODE_TRIANGLES);
    EXPECT_EQ(object.getNumTriangles(0), 1);
    // Sixteen floats, a size that vertex buffers and readers of the raw data depend on.
    EXPECT_EQ(object.getMeshDynamic()->getVertexSize(), 64);
}

// Each pattern numbers the vertices appended after it, from the vertex count at the call.
TEST_F(ObjectMeshDynamicTest, PatternsAppendIndicesOverTheNextVertices) {
    // Five vertices exist before the call, so the first number appended is 5. A strip of 5
    // vertices gives 5 - 2 = 3 triangles, and the middle one is written 7, 6, 8 and not 6, 7, 8 so
    // that all three face the same way. A fan keeps 5 as the first corner of each triangle, and a
    // quad is split into 5, 6, 7 and 7, 8, 5.
    struct Case {
        void (ObjectMeshDynamic::*pattern)(int);
        int num;
        std::vector<int> appended;
    } cases[] = {
        {&ObjectMeshDynamic::addTriangles, 2, {5, 6, 7, 8, 9, 10}},
        {&ObjectMeshDynamic::addTriangleStrip, 5, {5, 6, 7, 7, 6, 8, 7, 8, 9}},
        {&ObjectMeshDynamic::addTriangleFan, 5, {5, 6, 7, 5, 7, 8, 5, 8, 9}},
        {&ObjectMeshDynamic::addPoints, 3, {5, 6, 7}},
        {&ObjectMeshDynamic::addLineStrip, 3, {5, 6, 6, 7}},
        {&ObjectMeshDynamic::addQuads, 1, {5, 6, 7, 7, 8, 5}},
    };
    for (const Case &c : cases) {
        ObjectMeshDynamic object;
        for (int i = 0; i < 5; i++)
            object.addVertex(vec3(0.0f));
        // One index already stands in the list while there are five vertices. A pattern that
        // counted from the number of indices would start at 1 instead of 5 and fail.
        object.addIndex(0);
        (object.*c.pattern)(c.num);
        EXPECT_EQ(indices(object, 1), c.appended) << c.num;
    }
}

// addSurface closes a range: it takes the indices added since the surface before it. Six indices
// and then "a" give 0 to 6, three more and then "b" give 6 to 9. The order of the calls matters,
// as a name given before its indices would cover the wrong ones.
TEST_F(ObjectMeshDynamicTest, NamedSurfacesSplitTheIndexList) {
    ObjectMeshDynamic object;
    for (int i = 0; i < 9; i++)
        object.addVertex(vec3(float(i % 3), float(i / 3), 0.0f));
    object.addTriangles(0);
    for (int i = 0; i < 6; i++)
        object.addIndex(i);
    object.addSurface("a");
    for (int i = 6; i < 9; i++)
        object.addIndex(i);
    object.addSurface("b");
    ASSERT_EQ(object.getNumSurfaces(), 2);
    EXPECT_STREQ(object.getSurfaceName(0), "a");
    EXPECT_STREQ(object.getSurfaceName(1), "b");
    EXPECT_EQ(object.findSurface("b"), 1);
    EXPECT_EQ(object.getSurfaceBegin(0), 0);
    EXPECT_EQ(object.getSurfaceEnd(0), 6);
    EXPECT_EQ(object.getSurfaceBegin(1), 6);
    EXPECT_EQ(object.getSurfaceEnd(1), 9);
    // The indices 6 to 8 use the vertices of the third row, where i / 3 is 2, so the box of "b"
    // starts at y = 2 while that of the object covers all three rows.
    expectNear(object.getBoundBox(1).getMin(), vec3(0.0f, 2.0f, 0.0f));
    expectNear(object.getBoundBox().getMax(), vec3(2.0f, 2.0f, 0.0f));
    // Drops the names and not the indices: the single implicit surface covers all nine again.
    object.clearSurfaces();
    EXPECT_EQ(object.getNumSurfaces(), 1);
    EXPECT_EQ(object.getSurfaceEnd(0), 9);
}

// The segment scan reads a copy of the surface boxes: each change of a box (updateBounds after
// an edit, also after a box set by hand, setBounds, a clone's share) must reach it, or the scan
// misses the surface where it now lies.
TEST_F(ObjectMeshDynamicTest, SegmentScanFollowsEveryBoxChange) {
    ObjectMeshDynamic object;
    // Surface "a" takes the three vertices at y = 0 and "b" those at y = 1. The triangles have no
    // area, which is enough here, since the scan looks at boxes only.
    for (int i = 0; i < 6; i++)
        object.addVertex(vec3(float(i % 3), float(i / 3), 0.0f));
    object.addTriangles(0);
    for (int i = 0; i < 3; i++)
        object.addIndex(i);
    object.addSurface("a");
    for (int i = 3; i < 6; i++)
        object.addIndex(i);
    object.addSurface("b");
    Vector<int> surfaces;
    // Sends a segment along z from -1 to 1 through the point (x, y) and returns the numbers of the
    // surfaces whose boxes it meets.
    auto met = [&](const ObjectMeshDynamic &o, float x, float y) {
        o.getIntersectionSurfaces(vec3(x, y, -1.0f), vec3(x, y, 1.0f), surfaces);
        return std::vector<int>(surfaces.begin(), surfaces.end());
    };
    EXPECT_EQ(met(object, 1.0f, 1.0f), std::vector<int>{1});
    EXPECT_EQ(met(object, 1.0f, 5.0f), std::vector<int>{});
    // Sets the object's own box by hand and makes it large enough to hold y = 5. The following
    // scan still finds nothing, so the surface boxes have to be consulted and not the object's box
    // alone.
    object.setBounds(vec3(-1.0f), vec3(9.0f));
    for (int i = 3; i < 6; i++)
        object.setVertex(i, vec3(float(i % 3), 5.0f, 0.0f));
    EXPECT_EQ(met(object, 1.0f, 5.0f), std::vector<int>{}) << "bounds wait for updateBounds";
    // Moves the box of "b" from y = 1 to y = 5. Both places are asked, as an old box left in the
    // copy would show as a hit at the former one.
    object.updateBounds();
    EXPECT_EQ(met(object, 1.0f, 5.0f), std::vector<int>{1});
    EXPECT_EQ(met(object, 1.0f, 1.0f), std::vector<int>{});

    std::unique_ptr<Node> clone(object.clone());
    EXPECT_EQ(met(static_cast<ObjectMeshDynamic &>(*clone), 1.0f, 5.0f), std::vector<int>{1});

    object.clearSurfaces();
    object.setBounds(vec3(7.0f), vec3(8.0f));
    // The box now spans 7 to 8 on each axis. The helper's segment ends at z = 1 and stops short of
    // it, while the one below runs from 0 to 9 and passes through.
    EXPECT_EQ(met(object, 7.5f, 7.5f), std::vector<int>{});
    object.getIntersectionSurfaces(vec3(7.5f, 7.5f, 0.0f), vec3(7.5f, 7.5f, 9.0f), surfaces);
    EXPECT_EQ(std::vector<int>(surfaces.begin(), surfaces.end()), std::vector<int>{0});
}

// Points and lines never intersect and give no random point; triangles do.
TEST_F(ObjectMeshDynamicTest, OnlyTriangleSurfacesAnswerQueries) {
    ObjectMeshDynamic object;
    // The indices 0, 1 and 2 are appended before their vertices exist. That is allowed while the
    // mesh is being built, but the vertices have to be there before updateNormals reads them.
    object.addTriangles(1);
    object.addVertex(vec3(-1.0f, -1.0f, 0.0f));
    object.addVertex(vec3(1.0f, -1.0f, 0.0f));
    object.addVertex(vec3(0.0f, 1.0f, 0.0f));
    object.updateNormals();
    const vec3 p0(0.0f, 0.0f, -1.0f), p1(0.0f, 0.0f, 1.0f);
    vec3 point, normal, velocity;
    // Triangles come last on purpose: the point and normal checked after the loop are those of the
    // one mode that answers.
    for (int mode : {ObjectMeshDynamic::MODE_POINTS, ObjectMeshDynamic::MODE_LINES,
                     ObjectMeshDynamic::MODE_TRIANGLES}) {
        object.setSurfaceMode(mode, 0);
        int triangles = mode == ObjectMeshDynamic::MODE_TRIANGLES;
        EXPECT_EQ(object.getIntersection(p0, p1, 0), triangles) << mode;
        EXPECT_EQ(object.getRandomPoint(point, normal, velocity, 0), triangles) << mode;
    }
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(point.z, 0.0f, 1e-6f);
}

// The fourth float of the normal follows every position write; the normal writers leave it.
TEST_F(ObjectMeshDynamicTest, NormalCarriesThePositionZ) {
    // Position writes and normal writes touch the same four floats, so each must leave the other's
    // part alone: setVertex changes w from 3 to 6 and keeps the direction, and setNormal changes
    // the direction and keeps the 6.
    ObjectMeshDynamic object;
    object.addVertex(vec3(1.0f, 2.0f, 3.0f));
    object.addNormal(vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(object.getVertexData(0).normal.w, 3.0f);
    object.setVertex(0, vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(object.getNormal(0), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(object.getVertexData(0).normal.w, 6.0f);
    object.setNormal(0, vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(object.getVertexData(0).normal.w, 6.0f);
}

// 16-bit indices address 65536 vertices; a mesh holds at most 65535 so that no index wraps.
TEST_F(ObjectMeshDynamicTest, VertexLimitIsRefusedWithAnError) {
    // Tests the last accepted count and the first refused one. In 16 bits, an index of 65536 would
    // turn into 0 and silently point to the first vertex.
    for (int num : {65535, 65536}) {
        SCOPED_TRACE(num);
        std::vector<MeshVertex> vertex(num);
        // An identity list from which both surfaces take the front part. For 65535 vertices that
        // is 3 x 10922 = 32766 indices each, so the highest index is 32765 and stays inside the
        // smaller half of 32767 vertices.
        std::vector<int> index(3 * (num / 3));
        for (size_t i = 0; i < index.size(); i++)
            index[i] = int(i);
        for (int i = 0; i < num; i++)
            vertex[i].position = vec3(float(i % 256), float(i / 256), 0.0f);
        Mesh mesh;
        mesh.addSurface("half", vertex.data(), num / 2, index.data(), 3 * (num / 6));
        mesh.addSurface("rest", vertex.data(), num - num / 2, index.data(), 3 * (num / 6));
        std::string path = root + std::to_string(num) + ".mesh";
        ASSERT_EQ(mesh.save(path.c_str()), 1);
        ObjectMeshDynamic object;
        log.clear();
        EXPECT_EQ(object.load(path.c_str()), num == 65535);
        EXPECT_EQ(object.getNumVertex(), num == 65535 ? 65535 : 0);
        if (num == 65536) {
            EXPECT_EQ(log.errors, "ObjectMeshDynamic::load(): bad number of vertices 65536 in \"" +
                                      path + "\" file\n");
        } else {
            EXPECT_EQ(object.getNumSurfaces(), 2);
            // On loading, the second surface's indices are moved up by the vertices before it: its
            // index 0 becomes 32767.
            EXPECT_EQ(object.getIndex(object.getSurfaceBegin(1)), num / 2);
            log.clear();
            // The mesh is full now, so the vertex is refused, and so are the index out of range
            // and the triangle, which would have numbered the vertices from 65535 on. Both counts
            // must stay, with 2 x 32766 = 65532 indices.
            object.addVertex(vec3(0.0f));
            object.addIndex(65536);
            object.addTriangles(1);
            EXPECT_EQ(object.getNumVertex(), 65535);
            EXPECT_EQ(object.getNumIndices(), 2 * 3 * (num / 6));
            EXPECT_NE(log.errors.find("more than 65535 vertices"), std::string::npos);
            EXPECT_NE(log.errors.find("bad index 65536"), std::string::npos);
        }
    }
}

// The corners of one triangle, read from three consecutive indices. Its place in the array is the
// triangle number that both sides report.
struct Corners {
    int point[3];
};

// 2000 segments through a generated box and a strip agree with Embree's nearest hits.
TEST_F(ObjectMeshDynamicTest, IntersectionsAgreeWithEmbree) {
    ObjectMeshDynamic object;
    addBox(object, vec3(2.0f, 1.0f, 1.5f));
    int base = object.getNumVertex();
    // The strip goes into the mesh behind the box. Six vertices make four triangles, which climb
    // in z by 0.25 a vertex from 0 to 1.25, so they cut through the box's inside and its top.
    object.addTriangleStrip(6);
    for (int i = 0; i < 6; i++)
        object.addVertex(vec3(float(i / 2) - 1.0f, float(i % 2) - 0.5f, 0.25f * float(i)));
    // The loaded box is a named surface that does not cover the strip. After clearing, surface 0
    // is the whole index list, which is what the Embree scene is built from.
    object.clearSurfaces();
    std::vector<vec4> points;
    for (int i = 0; i < object.getNumVertex(); i++)
        points.push_back(vec4(object.getVertex(i), 1.0f));
    std::vector<Corners> triangles(object.getNumIndices() / 3);
    for (size_t i = 0; i < triangles.size(); i++) {
        for (int k = 0; k < 3; k++)
            triangles[i].point[k] = object.getIndex(int(i) * 3 + k);
    }
    EXPECT_GT(object.getNumVertex(), base);
    EmbreeScene scene(points.data(), int(points.size()), triangles.data(), int(triangles.size()));
    // A fixed seed, so a failing segment number points to the same segment on the next run.
    Random random(11);
    int hits = 0;
    for (int i = 0; i < 2000; i++) {
        // The ends lie on the planes z = -3 and z = 3, outside the geometry, and spread to 2 on x
        // and y, so a part of the segments misses.
        vec3 p0(random.getFloat(-2.0f, 2.0f), random.getFloat(-2.0f, 2.0f), -3.0f);
        vec3 p1(random.getFloat(-2.0f, 2.0f), random.getFloat(-2.0f, 2.0f), 3.0f);
        float t = 0.0f;
        int triangle = -1;
        int expected = scene.intersect(p0, p1, t, triangle);
        vec3 point, normal;
        vec4 texcoord;
        int found = -1;
        ASSERT_EQ(object.getIntersection(p0, p1, point, normal, texcoord, found, 0), expected)
            << i;
        // The short form without results has to agree with the full one on every segment.
        EXPECT_EQ(object.getIntersection(p0, p1, 0), expected) << i;
        if (!expected)
            continue;
        hits++;
        // Embree's t is the fraction of the way from p0 to p1, so t = 0.5 means the midpoint.
        // Points are compared and not fractions, as the object returns a point.
        EXPECT_LT(length(point - (p0 + (p1 - p0) * t)), 1e-4f) << i;
        // The triangle is compared as well, since a hit on the wrong triangle could give nearly
        // the same point along a shared edge.
        EXPECT_EQ(found, triangle) << i;
    }
    EXPECT_GT(hits, 500);
}

// Saved through Mesh and loaded back, every corner of every triangle comes back with its
// position, normal and texture coordinates (the file numbers the vertices by first use).
TEST_F(ObjectMeshDynamicTest, MeshFilesKeepTheVertices) {
    ObjectMeshDynamic object;
    addBox(object, vec3(1.0f, 2.0f, 3.0f));
    std::string path = root + "again.mesh";
    ASSERT_EQ(object.save(path.c_str()), 1);
    ObjectMeshDynamic loaded;
    ASSERT_EQ(loaded.load(path.c_str()), 1);
    ASSERT_EQ(loaded.getNumVertex(), object.getNumVertex());
    ASSERT_EQ(loaded.getNumIndices(), object.getNumIndices());
    // Walks the index list and not the vertex arrays: vertex 5 of one object may be vertex 9 of
    // the other, but corner i belongs to the same triangle in both.
    for (int i = 0; i < object.getNumIndices(); i++) {
        int a = object.getIndex(i), b = loaded.getIndex(i);
        EXPECT_EQ(loaded.getVertex(b), object.getVertex(a)) << i;
        EXPECT_EQ(loaded.getNormal(b), object.getNormal(a)) << i;
        EXPECT_EQ(loaded.getTexCoord(b), object.getTexCoord(a)) << i;
        // The w of the normal must be filled from the position's z when loading.
        EXPECT_EQ(loaded.getVertexData(b).normal.w, object.getVertex(a).z) << i;
    }
    EXPECT_STREQ(loaded.getSurfaceName(0), "box");
    log.clear();
    EXPECT_EQ(loaded.load((root + "missing.mesh").c_str()), 0);
    EXPECT_NE(log.errors.find("ObjectMeshDynamic::load(): can't load"), std::string::npos);
    // A failed load leaves the mesh loaded before as it was.
    EXPECT_EQ(loaded.getNumVertex(), object.getNumVertex());
}

// Two clones in one file: the first writes its id and the geometry, the second a reference;
// reading both gives one shared mesh again. The same holds for states.
TEST_F(ObjectMeshDynamicTest, SharedMeshIsWrittenOnce) {
    // Plain pointers, because both objects have to be deleted in the middle of the test, before
    // the file and the states are read back.
    auto *first = new ObjectMeshDynamic();
    addBox(*first, vec3(1.0f));
    first->setSurfaceMode(ObjectMeshDynamic::MODE_LINES, 0);
    // A clone shares the mesh instead of copying it, so the mode set above is seen through both.
    auto *second = static_cast<ObjectMeshDynamic *>(first->clone());
    EXPECT_EQ(second->getMeshDynamic(), first->getMeshDynamic());
    Vector<Node *> saved;
    saved.append(first);
    saved.append(second);
    Xml xml("nodes");
    ASSERT_EQ(Editor::saveNodes(&xml, saved), 1);
    const Xml *a = xml.getChild(0), *b = xml.getChild(1);
    EXPECT_EQ(a->getIntArg("id"), first->getID());
    // Six faces with four vertices each, as the faces of a box do not share corners that differ in
    // their normals.
    EXPECT_EQ(a->getChild("vertex")->getIntArg("num_vertex"), 24);
    EXPECT_EQ(a->getChild("mesh")->getIntArg("mode"), ObjectMeshDynamic::MODE_LINES);
    EXPECT_EQ(b->getChild("reference")->getIntData(), first->getID());
    EXPECT_FALSE(b->isChild("vertex"));

    Editor::clearBuffers();
    Buffer state_a, state_b;
    ASSERT_EQ(first->saveState(state_a), 1);
    ASSERT_EQ(second->saveState(state_b), 1);
    Editor::clearBuffers();
    // Remembered as a number, since the objects are gone by the time it is compared.
    const int vertices = first->getNumVertex();
    // With the originals gone, the reference in the file can only lead to the node loaded just
    // before it. The loaded pair is deleted below for the same reason, before the states are
    // restored.
    delete first;
    delete second;

    Vector<Node *> nodes;
    ASSERT_EQ(Editor::loadNodes(&xml, nodes), 1);
    ASSERT_EQ(nodes.size(), 2);
    auto *x = static_cast<ObjectMeshDynamic *>(nodes[0]);
    auto *y = static_cast<ObjectMeshDynamic *>(nodes[1]);
    EXPECT_EQ(x->getMeshDynamic(), y->getMeshDynamic());
    EXPECT_EQ(y->getNumVertex(), vertices);
    EXPECT_EQ(y->getSurfaceMode(0), ObjectMeshDynamic::MODE_LINES);
    expectNear(x->getBoundBox().getMax(), vec3(0.5f));
    delete x;
    delete y;

    // The first state carries the geometry and the second only a reference to it, so they have to
    // be restored in this order and the first object has to stay alive meanwhile.
    state_a.seekSet(0);
    state_b.seekSet(0);
    ObjectMeshDynamic restored;
    ASSERT_EQ(restored.restoreState(state_a), 1);
    ObjectMeshDynamic sharer;
    ASSERT_EQ(sharer.restoreState(state_b), 1);
    EXPECT_EQ(sharer.getMeshDynamic(), restored.getMeshDynamic());
    EXPECT_EQ(restored.getNumVertex(), vertices);
    expectNear(restored.getBoundBox().getMin(), vec3(-0.5f));
}

// Bad references and geometry are refused with an error and change nothing.
TEST_F(ObjectMeshDynamicTest, BadElementsAreRefused) {
    ObjectMeshDynamic object;
    object.addVertex(vec3(1.0f));
    // An id well above that of the newest node, so that the reference leads nowhere.
    const int missing = object.getID() + 1000;
    struct Case {
        std::string element;
        const char *error;
    } cases[] = {
        {"<reference>" + std::to_string(missing) + "</reference>", "can't find"},
        {"<vertex num_vertex=\"2\">1 2 3</vertex>", "bad number of vertices 2"},
        {"<vertex num_vertex=\"1\">1 2 3 0 0 0 0 0 0 1 1 0 0 1</vertex>"
         "<indices num_indices=\"3\">0 1 0</indices>",
         "bad index 1"},
        {"<indices num_indices=\"2\">0 70000</indices>", "bad index 70000"},
        {"<mesh name=\"a\" begin=\"0\" end=\"6\"/><indices num_indices=\"0\"></indices>",
         "bad surface \"a\""},
        {"<mode>7</mode>", "bad mode 7"},
        {"<vertex num_vertex=\"1\">1 2 1e39 0 0 0 0 0 0 1 1 0 0 1</vertex>", "bad vertex"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        Xml xml;
        ASSERT_EQ(xml.parse(("<node>" + c.element + "</node>").c_str()), 1);
        log.clear();
        EXPECT_EQ(object.loadWorld(&xml), 0);
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << log.errors;
        EXPECT_EQ(object.getNumVertex(), 1);
    }
    Xml xml;
    // A surface without a name or without bounds is not an error like the cases above: it is
    // skipped with a warning and the load succeeds.
    ASSERT_EQ(xml.parse("<node><mesh begin=\"0\" end=\"0\"/><mesh name=\"b\"/></node>"), 1);
    log.clear();
    EXPECT_EQ(object.loadWorld(&xml), 1);
    EXPECT_EQ(object.getNumVertex(), 1) << "what the element leaves out stays";
    EXPECT_EQ(log.warnings, "ObjectMeshDynamic::loadWorld(): can't find surface name\n"
                            "ObjectMeshDynamic::loadWorld(): can't find surface bounds\n");
}

// Indices past the vertices (a pattern whose vertices never came) or surfaces past the index
// list are refused by every reader with an error instead of reading outside the arrays.
TEST_F(ObjectMeshDynamicTest, DanglingIndicesAreRefusedByTheReaders) {
    ObjectMeshDynamic object;
    object.addVertex(vec3(1.0f));
    // One vertex exists, so the triangle gets the indices 1, 2 and 3, none of which has a vertex.
    // The surface then covers 0 to 3, and clearing the indices leaves it pointing past an empty
    // list.
    object.addTriangles(1);
    object.addSurface("a");
    object.clearIndices();
    vec3 point, normal, velocity;
    std::string path = root + "dangling.mesh";
    log.clear();
    object.updateBounds();
    object.updateNormals();
    object.updateTangents();
    object.updateIndices();
    EXPECT_EQ(object.getIntersection(vec3(-5.0f), vec3(5.0f), 0), 0);
    EXPECT_EQ(object.getRandomPoint(point, normal, velocity, 0), 0);
    EXPECT_EQ(object.save(path.c_str()), 0);
    EXPECT_EQ(object.getNumVertex(), 1);
    EXPECT_NE(log.errors.find("ObjectMeshDynamic::updateBounds(): bad surface \"a\""),
              std::string::npos)
        << log.errors;
    object.updateSurfaces();
    object.addIndex(0);
    object.addIndex(1);
    log.clear();
    // Brings the surfaces in line with the two indices just added. After that the surface check
    // passes and the readers get as far as the index itself: 1, where only vertex 0 exists.
    object.updateSurfaces();
    object.updateNormals();
    EXPECT_NE(log.errors.find("ObjectMeshDynamic::updateNormals(): bad index 1"),
              std::string::npos)
        << log.errors;
}

// Merging folds equal vertices and remaps the indices; normals come from the faces.
TEST_F(ObjectMeshDynamicTest, MergedVerticesKeepTheTriangles) {
    ObjectMeshDynamic object;
    // Two triangles that form the unit square, given with six separate vertices. The corners (1,
    // 0, 0) and (0, 1, 0) occur twice, so 6 - 2 = 4 vertices are left after merging.
    object.addTriangles(2);
    for (const vec3 &p : {vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f),
                          vec3(1.0f, 0.0f, 0.0f), vec3(1.0f, 1.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)}) {
        object.addVertex(p);
        // The texture coordinates equal x and y, so the tangent must point along +x and equal
        // corners also have equal coordinates.
        object.addTexCoord(vec4(p.x, p.y, 0.0f, 0.0f));
    }
    // Normals and tangents are made before the merge. Both triangles lie in the plane z = 0 and
    // turn the same way, so the doubled corners get the same values and can still be folded.
    object.updateNormals();
    object.updateTangents();
    object.updateIndices();
    EXPECT_EQ(object.getNumVertex(), 4);
    for (int i = 0; i < object.getNumIndices(); i++) {
        const vec3 p = object.getVertex(object.getIndex(i));
        EXPECT_EQ(object.getNormal(object.getIndex(i)), vec3(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(object.getTangent(object.getIndex(i)).x, 1.0f, 1e-6f);
        EXPECT_TRUE(p.x == 0.0f || p.x == 1.0f);
    }
    // Index 4 was the fifth vertex given. After the merge it has another number but must still
    // lead to the same corner.
    EXPECT_EQ(object.getVertex(object.getIndex(4)), vec3(1.0f, 1.0f, 0.0f));
}

} // namespace

namespace {

// The instancing limits as given: up to four instances, rows in the render's buffer.
class DynamicInstancingRender : public TestRender {
public:
    explicit DynamicInstancingRender(int instancing) : TestRender({instancing, 0}) {}
    int getMaxInstances() const override { return 4; }
    void *getInstanceData() override { return rows; }
    // Room for the four instances of getMaxInstances with 12 floats each, the three rows of a
    // transform. A higher limit needs a larger array.
    alignas(16) float rows[4 * 12] = {};
};

class ObjectMeshDynamicRenderTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine_globals.render_manager = &manager;
    }
    void TearDown() override {
        // The objects go first, while the mesh manager and the render they were made with are
        // still in the globals.
        objects.clear();
        RenderFixture::TearDown();
    }
    Render &useRender(int instancing) {
        // The reset destroys the render of the case before, so the global pointer has to be set
        // again right after it.
        render.reset(new DynamicInstancingRender(instancing));
        engine_globals.render = render.get();
        return *render;
    }
    // num clones of one object with two triangles in surface "a" and one in "b"; one record of
    // the surface per clone, the last one with another material.
    std::vector<RenderSurface> records(int num, int surface) {
        // Six indices and then "a" give the range 0 to 6, and the last three give "b" the range 6
        // to 9. The source dies at the end of this function, but its mesh lives on, shared by the
        // clones.
        objects.clear();
        auto source = std::make_unique<ObjectMeshDynamic>();
        for (int i = 0; i < 9; i++) {
            source->addVertex(vec3(float(i), float(i % 2), 0.0f));
            source->addIndex(i);
            if (i == 5)
                source->addSurface("a");
        }
        source->addSurface("b");
        // Sized once and never grown, because the records point to each other. Returning the
        // vector keeps its storage, so the links stay valid for the caller.
        std::vector<RenderSurface> list(num);
        for (int i = 0; i < num; i++) {
            objects.emplace_back(static_cast<ObjectMeshDynamic *>(source->clone()));
            if (i == num - 1)
                objects.back()->setMaterial("stone", surface);
            list[i].set(objects.back().get(), surface);
            // Points into an object held by unique_ptr, so the address stays good when the vector
            // of objects grows.
            list[i].transform = &objects.back()->getWorldTransform();
            list[i].previous = i > 0 ? &list[i - 1] : nullptr;
            if (i > 0)
                list[i - 1].next = &list[i];
        }
        return list;
    }
    // All clones share one mesh, so the calls recorded on the first object's mesh are those of the
    // whole run. The cast holds because the fixture's manager makes recording meshes.
    RecordingMeshDynamic &mesh() {
        return *static_cast<RecordingMeshDynamic *>(objects[0]->getMeshDynamic());
    }

    ObjectTestWorld world;
    RecordingMeshDynamicManager manager;
    std::vector<std::unique_ptr<ObjectMeshDynamic>> objects;
};

// A run of one mesh surface and material is one instanced draw up to the render's limit, or one
// draw per record without instancing; the record of another material ends the run.
TEST_F(ObjectMeshDynamicRenderTest, RunsDrawTheSurfaceRange) {
    struct Case {
        int instancing, surface;
        std::vector<std::string> calls;
        int dips;
    } cases[] = {
        {0, 0, {"draw 0 6", "draw 0 6", "draw 0 6"}, 3},
        {0, 1, {"draw 6 9", "draw 6 9", "draw 6 9"}, 3},
        {1, 0, {"instanced 0 6 x3"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instancing * 10 + c.surface);
        Render &render = useRender(c.instancing);
        std::vector<RenderSurface> list = records(4, c.surface);
        // The counters are read before the call, so the checks are on what this one run adds.
        const int dips = render.getNumDips(), surfaces = render.getNumSurfaces();
        const int triangles = render.getNumTriangles();
        // Called on the first record, it draws the three with the same material and returns the
        // fourth, where the caller has to go on.
        EXPECT_EQ(objects[0]->render(Material::PASS_AMBIENT, &list[0]), &list[3]);
        EXPECT_EQ(mesh().calls, c.calls);
        // Draw calls depend on instancing, while surfaces and triangles do not: for "a" it is 3
        // surfaces and 3 x 2 = 6 triangles, whether in three draws or in one.
        EXPECT_EQ(render.getNumDips(), dips + c.dips);
        EXPECT_EQ(render.getNumSurfaces(), surfaces + 3);
        EXPECT_EQ(render.getNumTriangles(), triangles + 3 * objects[0]->getNumTriangles(c.surface));
    }
}

// The velocity pass draws only the records of objects that move with a rigid body, with the
// centre of mass the body was given.
TEST_F(ObjectMeshDynamicRenderTest, VelocityDrawsOnlyMovingObjects) {
    Render &render = useRender(0);
    std::vector<RenderSurface> list = records(4, 1);
    FakeShader shader({"s_mesh_center_of_mass"});
    for (RenderSurface &record : list)
        record.shader = &shader;
    auto *body = new BodyRigid();
    body->setShapeBased(0);
    body->setMass(1.0f);
    body->setCenterOfMass(vec3(0.25f, 0.5f, -1.0f));
    body->setLinearVelocity(vec3(1.0f, 0.0f, 0.0f));
    // Only the second object gets a body, so a moving one stands between two that are still. The
    // run must pass over the first and third and still return the fourth record.
    objects[1]->setBody(body, 0);
    EXPECT_EQ(objects[1]->hasVelocity(), 1);
    EXPECT_EQ(objects[0]->hasVelocity(), 0);
    const int dips = render.getNumDips();
    EXPECT_EQ(objects[0]->renderVelocity(Material::PASS_VELOCITY, &list[0]), &list[3]);
    EXPECT_EQ(mesh().calls, std::vector<std::string>{"draw 6 9"});
    EXPECT_EQ(render.getNumDips(), dips + 1);
    std::vector<std::vector<float>> center;
    // The shader knows one parameter, at location 0. Other calls are filtered out, and exactly one
    // centre is expected, that of the single record drawn.
    for (const FakeShader::Call &call : shader.calls) {
        if (call.location == 0)
            center.push_back(call.values);
    }
    EXPECT_EQ(center, (std::vector<std::vector<float>>{{0.25f, 0.5f, -1.0f}}));
}

} // namespace
