// ObjectMesh over mesh files in a temporary folder and the null back end's cache: surfaces from
// the mesh, the shared mesh and its edits, files and states, queries through the mesh trees,
// random points checked in numpy, and the lights' triangle subsets.

#include "tests/objects/ObjectFixture.h"
#include "tests/render/core/RenderDoubles.h"

#include "math/Projection.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "objects/MeshInstances.h"
#include "objects/ObjectMesh.h"
#include "objects/RenderSurface.h"
#include "physics/BodyRigid.h"
#include "render/core/NULLMesh.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/RenderManager.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/Process.h"
#include "world/LightOmni.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace {

// A back end's subset cache: a key's triangles (those whose box meets the sphere) are found on
// its first use and kept, whatever sphere later comes with the key.
// It also records what the drawing asks of it ("bind", "draw 0", "instanced 0 x2", "subset 1").
class SubsetMesh : public NULLMesh {
public:
    void bind() override { calls.push_back("bind"); }
    void enable() override { calls.push_back("enable"); }
    void disable() override { calls.push_back("disable"); }
    void unbind() override { calls.push_back("unbind"); }
    int renderSurface(int surface) override {
        calls.push_back("draw " + std::to_string(surface));
        return getSurface(surface).num_indices / 3;
    }
    int renderInstancedSurface(int num, int surface) override {
        calls.push_back("instanced " + std::to_string(surface) + " x" + std::to_string(num));
        return num * getSurface(surface).num_indices / 3;
    }
    int renderSurface(uint64_t key, const BoundSphere &bs, int surface) override {
        calls.push_back("subset " + std::to_string(surface));
        const std::vector<int> &triangles = subset(key, bs, surface);
        drawn.push_back(triangles);
        return int(triangles.size());
    }
    int renderInstancedSurface(int num, uint64_t key, const BoundSphere &bs, int surface) override {
        return num * renderSurface(key, bs, surface);
    }
    int isSurfaceEmpty(uint64_t key, const BoundSphere &bs, int surface) override {
        return subset(key, bs, surface).empty();
    }

    std::map<std::pair<uint64_t, int>, std::vector<int>> subsets;
    std::vector<std::vector<int>> drawn;
    std::vector<std::string> calls;

private:
    const std::vector<int> &subset(uint64_t key, const BoundSphere &bs, int surface) {
        auto found = subsets.find({key, surface});
        if (found != subsets.end())
            return found->second;
        std::vector<int> &triangles = subsets[{key, surface}];
        const MeshSurface &s = getSurface(surface);
        for (int i = 0; i < s.num_indices / 3; i++) {
            vec3 lo(1e9f), hi(-1e9f);
            for (int k = 0; k < 3; k++) {
                const vec3 &p = s.vertex[s.indices[i * 3 + k]].position;
                lo = vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
            if (bs.inside(lo, hi))
                triangles.push_back(i);
        }
        return triangles;
    }
};

class SubsetManager : public NULLRenderManager {
protected:
    Mesh *create_mesh() override { return new SubsetMesh(); }
};

MeshVertex objectMeshVertex(const vec3 &position, const vec3 &normal) {
    MeshVertex v{};
    v.position = position;
    v.normal = normal;
    return v;
}

// A mesh file of the box "box" (size 2) and, above it, the surface "cap" of two triangles.
std::string objectMeshBoxCap(const std::string &path) {
    Mesh mesh;
    mesh.addBoxSurface(vec3(2.0f));
    const vec3 up(0.0f, 0.0f, 1.0f);
    MeshVertex cap[4] = {objectMeshVertex(vec3(-1.0f, -1.0f, 3.0f), up),
                         objectMeshVertex(vec3(1.0f, -1.0f, 3.0f), up),
                         objectMeshVertex(vec3(1.0f, 1.0f, 3.0f), up),
                         objectMeshVertex(vec3(-1.0f, 1.0f, 3.0f), up)};
    int indices[6] = {0, 1, 2, 2, 3, 0};
    mesh.addSurface("cap", cap, 4, indices, 6);
    EXPECT_EQ(mesh.save(path.c_str()), 1) << path;
    return path;
}

std::string objectMeshTempDir() {
    std::string pattern = testing::TempDir() + "velorin-object-mesh-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern + "/";
}

class ObjectMeshTest : public ObjectTest {
protected:
    void SetUp() override {
        saved = engine_globals;
        engine_globals.render_manager = &manager;
        root = objectMeshTempDir();
    }
    void TearDown() override {
        engine_globals = saved;
        std::filesystem::remove_all(root);
    }

    std::string writeBoxCap(const char *name) { return objectMeshBoxCap(root + name); }
    std::string save(const Mesh &mesh, const char *name) {
        std::string path = root + name;
        EXPECT_EQ(mesh.save(path.c_str()), 1) << path;
        return path;
    }

    EngineGlobals saved;
    SubsetManager manager;
    std::string root;
};

} // namespace

TEST_F(ObjectMeshTest, SurfacesComeFromTheMesh) {
    std::unique_ptr<Node> made(Node::createNode(Node::OBJECT_MESH));
    ASSERT_NE(made, nullptr);
    ObjectMesh *empty = dynamic_cast<ObjectMesh *>(made.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNumSurfaces(), 0);
    EXPECT_STREQ(empty->getMeshName(), "");
    EXPECT_EQ(empty->getMesh(), nullptr);
    std::unique_ptr<Node> by_name(Node::createNode("ObjectMesh"));
    EXPECT_EQ(by_name->getType(), Node::OBJECT_MESH);

    std::string path = writeBoxCap("box_cap.mesh");
    ObjectMesh a(path.c_str()), b(path.c_str());
    ASSERT_EQ(a.getNumSurfaces(), 2);
    EXPECT_STREQ(a.getMeshName(), path.c_str());
    EXPECT_STREQ(a.getSurfaceName(0), "box");
    EXPECT_STREQ(a.getSurfaceName(1), "cap");
    EXPECT_EQ(a.findSurface("cap"), 1);
    EXPECT_EQ(a.findSurface("lid"), -1);
    EXPECT_EQ(a.getNumTriangles(0), 12);
    EXPECT_EQ(a.getNumTriangles(1), 2);
    EXPECT_EQ(a.getBoundBox(1).getMin(), vec3(-1.0f, -1.0f, 3.0f));
    EXPECT_EQ(a.getBoundBox().getMax(), vec3(1.0f, 1.0f, 3.0f));
    EXPECT_EQ(a.getBoundSphere(0).getRadius(), a.getMesh()->getSurface(0).bound_sphere.getRadius());
    EXPECT_EQ(a.isLoaded(), 1);
    EXPECT_EQ(a.hasShadows() + a.hasQuery(), 2);

    // One cache entry per name: the records of both objects join into one draw.
    EXPECT_EQ(a.getMesh(), b.getMesh());
    EXPECT_EQ(a.getSurfaceResource(0), b.getSurfaceResource(1));
    ObjectMesh other(writeBoxCap("other.mesh").c_str());
    EXPECT_NE(other.getSurfaceResource(0), a.getSurfaceResource(0));

    a.setMaterial("stone", 1);
    std::unique_ptr<Node> clone(a.clone());
    ObjectMesh *copy = static_cast<ObjectMesh *>(clone.get());
    EXPECT_STREQ(copy->getMeshName(), path.c_str());
    EXPECT_EQ(copy->getSurfaceResource(0), a.getSurfaceResource(0));
    EXPECT_EQ(copy->getMaterial(1), world["stone"]);
}

// The vertex setters write the mesh every object of the name shares; bad numbers from a script
// are refused with a message and change nothing.
TEST_F(ObjectMeshTest, VertexEditsAreSharedAndChecked) {
    std::string path = writeBoxCap("shared.mesh");
    ObjectMesh a(path.c_str()), b(path.c_str());
    ASSERT_EQ(a.getNumVertex(1), 4);
    ASSERT_EQ(a.getNumIndices(1), 6);
    a.setVertex(2, vec3(5.0f, 6.0f, 7.0f), 1);
    a.setNormal(2, vec3(0.0f, 1.0f, 0.0f), 1);
    a.setTangent(2, vec4(1.0f, 0.0f, 0.0f, -1.0f), 1);
    a.setTexCoord(2, vec4(0.25f, 0.5f, 0.75f, 1.0f), 1);
    a.setIndex(5, 1, 1);
    EXPECT_EQ(b.getVertex(2, 1), vec3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(b.getNormal(2, 1), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(b.getTangent(2, 1), vec4(1.0f, 0.0f, 0.0f, -1.0f));
    EXPECT_EQ(b.getTexCoord(2, 1), vec4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(b.getIndex(5, 1), 1);
    EXPECT_EQ(b.getBoundBox(1).getMax(), vec3(1.0f, 1.0f, 3.0f)) << "bounds are not recomputed";

    struct Case {
        std::function<void()> call;
        const char *error;
    };
    const Case cases[] = {
        {[&] { a.setVertex(4, vec3(9.0f), 1); }, "ObjectMesh::setVertex(): bad number 4\n"},
        {[&] { a.setNormal(-1, vec3(9.0f), 1); }, "ObjectMesh::setNormal(): bad number -1\n"},
        {[&] { a.setTexCoord(0, vec4(9.0f), 2); },
         "ObjectMesh::setTexCoord(): bad surface number 2\n"},
        {[&] { a.setTangent(0, vec4(9.0f), -1); },
         "ObjectMesh::setTangent(): bad surface number -1\n"},
        {[&] { a.setIndex(6, 0, 1); }, "ObjectMesh::setIndex(): bad number 6\n"},
        {[&] { a.setIndex(0, 4, 1); }, "ObjectMesh::setIndex(): bad index 4\n"},
        {[&] { a.setIndex(0, -1, 1); }, "ObjectMesh::setIndex(): bad index -1\n"},
        {[&] { EXPECT_EQ(a.getVertex(4, 1), vec3(0.0f)); },
         "ObjectMesh::getVertex(): bad number 4\n"},
        {[&] { EXPECT_EQ(a.getIndex(0, 7), 0); }, "ObjectMesh::getIndex(): bad surface number 7\n"},
    };
    for (const Case &c : cases) {
        LogRecorder recorder;
        c.call();
        EXPECT_EQ(recorder.errors, c.error);
    }
    EXPECT_EQ(a.getNumVertex(5), 0);
    EXPECT_EQ(b.getVertex(0, 1), vec3(-1.0f, -1.0f, 3.0f));
    EXPECT_EQ(b.getIndex(0, 1), 0);
}

// A surface added from another object, or from the object's own mesh (whose surface records
// move as the list grows), joins the shared mesh and rebuilds the surfaces.
TEST_F(ObjectMeshTest, AddMeshSurface) {
    ObjectMesh a(writeBoxCap("grow.mesh").c_str());
    ObjectMesh b(writeBoxCap("source.mesh").c_str());
    a.setMaterial("stone", 0);
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(a.addMeshSurface(("copy" + std::to_string(i)).c_str(), &a, 1), 1);
    ASSERT_EQ(a.addMeshSurface("box copy", &b, 0), 1);
    ASSERT_EQ(a.getNumSurfaces(), 7);
    EXPECT_STREQ(a.getSurfaceName(5), "copy3");
    EXPECT_EQ(a.getNumTriangles(5), 2);
    EXPECT_EQ(a.getVertex(3, 5), vec3(-1.0f, 1.0f, 3.0f));
    EXPECT_EQ(a.getNumTriangles(6), 12);
    EXPECT_EQ(a.getMaterial(0), nullptr) << "the surfaces are rebuilt";

    ASSERT_EQ(a.addMeshSurface(1, &b, 1), 1);
    EXPECT_EQ(a.getNumSurfaces(), 7);
    EXPECT_EQ(a.getNumTriangles(1), 4);
    EXPECT_EQ(a.getIndex(11, 1), 4) << "the appended indices follow the surface's vertices";

    LogRecorder recorder;
    EXPECT_EQ(a.addMeshSurface("none", &b, 2), 0);
    EXPECT_EQ(a.addMeshSurface(7, &b, 0), 0);
    EXPECT_EQ(a.addMeshSurface("none", nullptr, 0), 0);
    EXPECT_EQ(recorder.errors, "ObjectMesh::addMeshSurface(): can't find 2 surface\n"
                               "ObjectMesh::addMeshSurface(): can't find 7 or 0 surface\n"
                               "ObjectMesh::addMeshSurface(): can't find 0 surface\n");
    EXPECT_EQ(a.getNumSurfaces(), 7);
}

// A mesh made elsewhere is kept by the cache under the name; a name that another object has
// loaded already keeps its mesh, and the given one gets an entry of its own.
TEST_F(ObjectMeshTest, GivenMeshesJoinTheCache) {
    Mesh *made = manager.createMesh();
    made->addBoxSurface(vec3(1.0f));
    ObjectMesh a("made", made), b("made");
    EXPECT_EQ(a.getMesh(), made);
    EXPECT_EQ(b.getMesh(), made);
    EXPECT_EQ(b.getNumSurfaces(), 1);

    std::string path = writeBoxCap("loaded.mesh");
    ObjectMesh loaded(path.c_str());
    Mesh *second = manager.createMesh();
    second->addBoxSurface(vec3(4.0f));
    ObjectMesh given(path.c_str(), second);
    EXPECT_EQ(given.getMesh(), second);
    EXPECT_EQ(given.getNumSurfaces(), 1);
    EXPECT_NE(loaded.getMesh(), second);
    EXPECT_EQ(loaded.getNumSurfaces(), 2);
    EXPECT_NE(given.getSurfaceResource(0), loaded.getSurfaceResource(0));
}

TEST_F(ObjectMeshTest, WorldElements) {
    std::string path = writeBoxCap("element.mesh");
    struct Case {
        std::string element;
        int result;
        const char *error;
    };
    const Case cases[] = {
        {"<node type=\"ObjectMesh\"><surface name=\"box\"/></node>", 0,
         "ObjectMesh::loadWorld(): can't find mesh node\n"},
        {"<node><mesh>" + path +
             "</mesh><surface name=\"box\"/><surface name=\"cap\" material=\"brick\"/></node>",
         1, ""},
    };
    for (const Case &c : cases) {
        Xml xml;
        ASSERT_TRUE(xml.parse(c.element.c_str()));
        ObjectMesh object;
        LogRecorder recorder;
        EXPECT_EQ(object.loadWorld(&xml), c.result) << c.element;
        EXPECT_EQ(recorder.errors, c.error);
    }

    Xml xml;
    ASSERT_TRUE(xml.parse(("<node><mesh>" + path +
                           "</mesh><surface name=\"box\"/><surface name=\"cap\" "
                           "material=\"brick\"/></node>")
                              .c_str()));
    ObjectMesh object;
    ASSERT_EQ(object.loadWorld(&xml), 1);
    ASSERT_EQ(object.getNumSurfaces(), 2);
    EXPECT_EQ(object.getMaterial(1), world["brick"]);
    Xml saved("node");
    ASSERT_EQ(object.saveWorld(&saved), 1);
    ASSERT_TRUE(saved.isChild("mesh"));
    EXPECT_EQ(saved.getChild("mesh")->getData(), path.c_str());
    ObjectMesh again;
    ASSERT_EQ(again.loadWorld(&saved), 1);
    EXPECT_EQ(objectElement(again), objectElement(object));
}

TEST_F(ObjectMeshTest, SavedState) {
    std::string path = writeBoxCap("state.mesh");
    Buffer state;
    {
        ObjectMesh object(path.c_str());
        object.setMaterial("metal", 0);
        object.setEnabled(0, 1);
        ASSERT_EQ(object.saveState(state), 1);
    }
    // The name travels as a string: its length with the terminator, then the bytes.
    state.seekSet(0);
    EXPECT_EQ(state.readInt(), int(path.size()) + 1);

    ObjectMesh restored;
    state.seekSet(0);
    ASSERT_EQ(restored.restoreState(state), 1);
    EXPECT_STREQ(restored.getMeshName(), path.c_str());
    EXPECT_EQ(restored.getNumSurfaces(), 2);
    EXPECT_EQ(restored.getMaterial(0), world["metal"]);
    EXPECT_EQ(restored.isEnabled(1), 0);

    Buffer cut;
    cut.write(state.getData(), 1, 3);
    cut.seekSet(0);
    LogRecorder recorder;
    EXPECT_EQ(ObjectMesh().restoreState(cut), 0);
    EXPECT_EQ(recorder.errors, "ObjectMesh::restoreState(): unexpected end of stream\n");
}

// The segment hits go through the mesh's trees; 2000 segments through a sphere and the cap agree
// with Embree, and the surface queries find what the boxes meet.
TEST_F(ObjectMeshTest, IntersectionsAgreeWithEmbree) {
    Mesh source;
    source.addSphereSurface(1.5f, 12, 16);
    ObjectMesh object(save(source, "sphere.mesh").c_str());
    Mesh *mesh = object.getMesh();
    EmbreeScene scene(mesh->getSurfacePoints(0), mesh->getNumSurfacePoints(0),
                      mesh->getSurfaceTriangles(0), mesh->getNumSurfaceTriangles(0));
    Random random(7);
    int hits = 0;
    for (int i = 0; i < 2000; i++) {
        vec3 p0(random.getFloat(-3.0f, 3.0f), random.getFloat(-3.0f, 3.0f), -3.0f);
        vec3 p1(random.getFloat(-3.0f, 3.0f), random.getFloat(-3.0f, 3.0f), 3.0f);
        float t = 0.0f;
        int triangle = -1;
        int expected = scene.intersect(p0, p1, t, triangle);
        vec3 point;
        vec4 plane;
        int found = -1;
        ASSERT_EQ(object.getIntersection(p0, p1, point, plane, found, 0), expected) << i;
        EXPECT_EQ(object.getIntersection(p0, p1, 0), expected) << i;
        if (!expected)
            continue;
        hits++;
        EXPECT_LT(length(point - (p0 + (p1 - p0) * t)), 1e-4f) << i;
        EXPECT_EQ(found, triangle) << i;
    }
    EXPECT_GT(hits, 500);

    Vector<int> surfaces;
    EXPECT_EQ(object.getIntersectionSurfaces(BoundSphere(vec3(0.0f, 0.0f, 5.0f), 1.0f), surfaces),
              0);
    object.setEnabled(0, 0);
    ASSERT_EQ(
        object.getIntersectionSurfaces(vec3(0.0f, 0.0f, -5.0f), vec3(0.0f, 0.0f, 5.0f), surfaces),
        1)
        << "the enabled bytes are not consulted";
    EXPECT_EQ(surfaces.size(), 1);
}

// Random points of the cap and the box, with the triangles, go to numpy: every point lies in
// one of its surface's triangles (barycentric weights in [0, 1], on the plane), its normal is
// the unit interpolation of the corners' normals at those weights, and the points spread over
// the triangles by area.
TEST_F(ObjectMeshTest, RandomPointsLieInTheirTriangles) {
    ObjectMesh object(writeBoxCap("random.mesh").c_str());
    Mesh *mesh = object.getMesh();
    std::ostringstream input;
    input.precision(9);
    for (int surface = 0; surface < 2; surface++) {
        const MeshSurface &s = mesh->getSurface(surface);
        input << "surface " << s.num_indices / 3 << "\n";
        for (int i = 0; i < s.num_indices; i++) {
            const MeshVertex &v = s.vertex[s.indices[i]];
            input << v.position.x << " " << v.position.y << " " << v.position.z << " " << v.normal.x
                  << " " << v.normal.y << " " << v.normal.z << "\n";
        }
        input << "points 3000\n";
        for (int i = 0; i < 3000; i++) {
            vec3 point, normal, velocity(1.0f);
            ASSERT_EQ(object.getRandomPoint(point, normal, velocity, surface), 1);
            ASSERT_EQ(velocity, vec3(0.0f));
            input << point.x << " " << point.y << " " << point.z << " " << normal.x << " "
                  << normal.y << " " << normal.z << "\n";
        }
    }
    const char *script = R"(
import sys
import numpy as np
lines = sys.stdin.read().split("\n")
at = 0
def rows(n):
    global at
    block = np.array([[float(x) for x in lines[at + i].split()] for i in range(n)])
    at += n
    return block
while at < len(lines) and lines[at]:
    count = int(lines[at].split()[1]); at += 1
    corners = rows(count * 3).reshape(count, 3, 6)
    num = int(lines[at].split()[1]); at += 1
    points = rows(num)
    owner = np.full(num, -1)
    for t in range(count):
        a, b, c = corners[t, :, :3]
        e0, e1, p = b - a, c - a, points[:, :3] - a
        n = np.cross(e0, e1)
        area = np.dot(n, n)
        w1 = np.einsum("ij,j->i", np.cross(p, e1), n) / area
        w2 = np.einsum("ij,j->i", np.cross(e0, p), n) / area
        w0 = 1 - w1 - w2
        off = np.abs(p @ n) / np.sqrt(area)
        inside = (w0 > -1e-5) & (w1 > -1e-5) & (w2 > -1e-5) & (off < 1e-5) & (owner < 0)
        normal = np.outer(w0, corners[t, 0, 3:]) + np.outer(w1, corners[t, 1, 3:]) + \
                 np.outer(w2, corners[t, 2, 3:])
        normal /= np.linalg.norm(normal, axis=1)[:, None]
        bad = inside & (np.linalg.norm(normal - points[:, 3:], axis=1) > 1e-5)
        if bad.any():
            print("normal", points[bad][0]); sys.exit(1)
        owner[inside] = t
    if (owner < 0).any():
        print("outside", points[owner < 0][0]); sys.exit(1)
    areas = np.linalg.norm(np.cross(corners[:, 1, :3] - corners[:, 0, :3],
                                    corners[:, 2, :3] - corners[:, 0, :3]), axis=1)
    expected = num * areas / areas.sum()
    seen = np.bincount(owner, minlength=count)
    if (np.abs(seen - expected) > 5 * np.sqrt(expected) + 5).any():
        print("spread", seen, expected); sys.exit(1)
print("ok")
)";
    ProcessOptions options;
    options.input = input.str();
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", script}, options);
    EXPECT_EQ(python.status, 0) << python.output;
    EXPECT_EQ(python.output, "ok\n");

    vec3 point, normal, velocity;
    EXPECT_EQ(object.getRandomPoint(point, normal, velocity, 2), 0)
        << "a surface the mesh lacks has no triangle";
}

// An immovable light and object draw from a triangle subset cached under a key of both ids.
// Two pairs that the packing light id * 32768 + object id into 32 bits would send to one key
// keep their own subsets: the far light finds none of the cap's triangles.
TEST_F(ObjectMeshTest, LightSubsetsAreKeyedByBothIds) {
    std::string path = writeBoxCap("lit.mesh");
    ObjectMesh x(path.c_str()), y(path.c_str());
    LightOmni near(vec4(1.0f), vec3(2.6f)), far(vec4(1.0f), vec3(2.6f));
    near.setWorldTransform(translate(0.0f, 0.0f, 3.5f));
    far.setWorldTransform(translate(40.0f, 0.0f, 0.0f));
    const int light_id = 100001, object_id = 200000;
    ASSERT_EQ(near.setID(light_id), 1);
    ASSERT_EQ(x.setID(object_id), 1);
    ASSERT_EQ(far.setID(light_id + 1), 1);
    ASSERT_EQ(y.setID(object_id - 32768), 1);
    ASSERT_EQ(uint32_t(near.getID()) * 32768u + uint32_t(x.getID()),
              uint32_t(far.getID()) * 32768u + uint32_t(y.getID()));
    EXPECT_NE(ObjectMesh::getLightKey(&near, &x), ObjectMesh::getLightKey(&far, &y));

    for (Node *node : std::initializer_list<Node *>{&near, &far, &x, &y})
        node->setImmovable(1);
    EXPECT_EQ(x.isOutsideLight(&near, 1), 0);
    EXPECT_EQ(x.isOutsideLight(&near, 0), 0) << "the box's top reaches the light";
    EXPECT_EQ(y.isOutsideLight(&far, 1), 1);
    EXPECT_EQ(y.isOutsideLight(&far, 0), 1);
    auto *mesh = static_cast<SubsetMesh *>(x.getMesh());
    EXPECT_EQ(mesh->subsets.size(), 4u);
    const std::pair<uint64_t, int> cap_key(ObjectMesh::getLightKey(&near, &x), 1);
    EXPECT_EQ(mesh->subsets[cap_key], (std::vector<int>{0, 1}));

    // The sphere is the light's carried into the object's space.
    ObjectMesh z(path.c_str());
    z.setWorldTransform(translate(0.0f, 0.0f, -10.0f));
    z.setImmovable(1);
    EXPECT_EQ(z.isOutsideLight(&near, 1), 1);
    near.setImmovable(0);
    EXPECT_EQ(z.isOutsideLight(&near, 1), 0) << "a light that may move has no subset";
}

namespace {

// The render object of the drawing tests: instancing as asked with two instances per draw, and
// the instancing mode in which a single instance is handed over as rows too.
class InstancingRender : public TestRender {
public:
    InstancingRender(int instancing, int single) : TestRender({instancing, 0}), single(single) {}

    int getMaxInstances() const override { return 2; }
    void *getInstanceData() override { return rows; }
    int isInstancedSingle() const override { return single; }

    alignas(16) float rows[2 * 12] = {};
    int single;
};

// A rigid body with fixed velocities.
class VelocityBody : public Body {
public:
    struct Rigid : BodyRigidBase {
        void update_enabled() override {}
        const BoundBox &getWorldBoundBox() const override { return box; }
        const vec3 &getLinearVelocity() const override { return linear; }
        const vec3 &getAngularVelocity() const override { return angular; }
        vec3 getWorldVelocity(const vec3 &) const override { return linear; }
        const vec3 &getCenterOfMass() const override { return center; }

        BoundBox box;
        vec3 linear, angular, center;
    };

    VelocityBody(const vec3 &linear, const vec3 &angular, const vec3 &center = vec3(0.0f))
        : Body(BODY_RIGID) {
        rigid.linear = linear;
        rigid.angular = angular;
        rigid.center = center;
    }
    Body *clone(Object *) const override { return nullptr; }
    BodyRigidBase *getBodyRigid() override { return &rigid; }

    Rigid rigid;
};

class ObjectMeshRenderTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine_globals.render_manager = &manager;
        root = objectMeshTempDir();
        path = objectMeshBoxCap(root + "draw.mesh");
    }
    void TearDown() override {
        destroyRender();
        RenderFixture::TearDown();
        std::filesystem::remove_all(root);
    }

    InstancingRender &useRender(int instancing, int single) {
        destroyRender();
        auto *made = new InstancingRender(instancing, single);
        render.reset(made);
        engine_globals.render = made;
        made->getRenderer()->setModelview(translate(0.0f, 0.0f, -10.0f));
        return *made;
    }
    // A record per object for the surface, drawn with the shader, linked in order.
    std::vector<RenderSurface> records(const std::vector<ObjectMesh *> &objects, int surface) {
        std::vector<RenderSurface> list(objects.size());
        for (size_t i = 0; i < objects.size(); i++) {
            list[i].set(objects[i], surface);
            list[i].shader = &shader;
            list[i].previous = i > 0 ? &list[i - 1] : nullptr;
        }
        for (size_t i = 0; i + 1 < list.size(); i++)
            list[i].next = &list[i + 1];
        return list;
    }
    // The objects of the file, placed apart, all with the material.
    std::vector<std::unique_ptr<ObjectMesh>> objects(int num, const char *material = "stone") {
        std::vector<std::unique_ptr<ObjectMesh>> made;
        for (int i = 0; i < num; i++) {
            made.push_back(std::make_unique<ObjectMesh>(path.c_str()));
            made.back()->setWorldTransform(translate(float(i) * 5.0f, 1.0f, 0.0f));
            made.back()->setMaterial(material, 0);
            made.back()->setMaterial(material, 1);
        }
        return made;
    }
    static SubsetMesh &meshOf(ObjectMesh &object) {
        return *static_cast<SubsetMesh *>(object.getMesh());
    }
    // The rows each parameter received, by parameter index, in order.
    std::vector<std::vector<float>> rowsOf(int location) const {
        std::vector<std::vector<float>> rows;
        for (const FakeShader::Call &call : shader.calls) {
            if (call.kind == "rows" && call.location == location)
                rows.push_back(call.values);
        }
        return rows;
    }
    // The first three rows of the renderer's modelview times each object's transform.
    std::vector<float> expectedRows(const std::vector<ObjectMesh *> &drawn) const {
        std::vector<float> rows;
        for (const ObjectMesh *object : drawn) {
            mat4 m = render->getRenderer()->getModelview() * object->getWorldTransform();
            for (int row = 0; row < 3; row++) {
                for (int column = 0; column < 4; column++)
                    rows.push_back(m.element(row, column));
            }
        }
        return rows;
    }

    ObjectTestWorld world;
    SubsetManager manager;
    FakeShader shader{{"s_transform", "s_instances", "s_mesh_linear_velocity",
                       "s_mesh_angular_velocity", "s_mesh_center_of_mass"}};
    std::string root;
    std::string path;
};

constexpr int OBJECT_MESH_PASS = Material::PASS_DEFERRED;

} // namespace

// Two objects of one file and material next to each other in the list: one instanced call with
// both transforms; without instancing two draws with the vertex data bound once.
TEST_F(ObjectMeshRenderTest, AdjacentObjectsShareTheDraw) {
    for (int instancing : {1, 0}) {
        InstancingRender &r = useRender(instancing, 0);
        shader.calls.clear();
        auto made = objects(2);
        std::vector<RenderSurface> list = records({made[0].get(), made[1].get()}, 0);
        EXPECT_EQ(made[0]->render(OBJECT_MESH_PASS, &list[0]), nullptr);
        SubsetMesh &mesh = meshOf(*made[0]);
        std::vector<float> both = expectedRows({made[0].get(), made[1].get()});
        if (instancing) {
            EXPECT_EQ(mesh.calls, (std::vector<std::string>{"bind", "enable", "instanced 0 x2",
                                                            "disable", "unbind"}));
            EXPECT_EQ(r.getNumDips(), 1);
            EXPECT_EQ(rowsOf(1), std::vector<std::vector<float>>{both});
        } else {
            EXPECT_EQ(mesh.calls, (std::vector<std::string>{"bind", "enable", "draw 0", "draw 0",
                                                            "disable", "unbind"}));
            EXPECT_EQ(r.getNumDips(), 2);
            std::vector<std::vector<float>> transforms = rowsOf(0);
            ASSERT_EQ(transforms.size(), 2u);
            EXPECT_EQ(transforms[0], std::vector<float>(both.begin(), both.begin() + 12));
            EXPECT_EQ(transforms[1], std::vector<float>(both.begin() + 12, both.end()));
        }
        EXPECT_EQ(r.getStatistics(Render::STATISTICS_SURFACES), 2);
        EXPECT_EQ(r.getNumTriangles(), 24);
        mesh.calls.clear();
    }
}

// A run longer than the render's instance limit is cut there; the next call goes on without
// binding the mesh again. A record of another material starts a run of its own.
TEST_F(ObjectMeshRenderTest, RunsSplitAtTheInstanceLimit) {
    for (int single : {0, 1}) {
        InstancingRender &r = useRender(1, single);
        shader.calls.clear();
        auto made = objects(3);
        std::vector<RenderSurface> list = records({made[0].get(), made[1].get(), made[2].get()}, 1);
        EXPECT_EQ(made[0]->render(OBJECT_MESH_PASS, &list[0]), &list[2]);
        EXPECT_EQ(made[2]->render(OBJECT_MESH_PASS, &list[2]), nullptr);
        SubsetMesh &mesh = meshOf(*made[0]);
        EXPECT_EQ(mesh.calls, (std::vector<std::string>{"bind", "enable", "instanced 1 x2",
                                                        "instanced 1 x1", "disable", "unbind"}));
        EXPECT_EQ(r.getNumDips(), 2);
        EXPECT_EQ(r.getStatistics(Render::STATISTICS_SURFACES), 3);
        EXPECT_EQ(r.getNumTriangles(), 6);
        // A single instance goes over as rows only in the instancing mode that wants them.
        EXPECT_EQ(rowsOf(1).size(), single ? 2u : 1u) << single;
        mesh.calls.clear();
    }

    useRender(1, 0);
    auto mixed = objects(2);
    mixed[1]->setMaterial("metal", 0);
    std::vector<RenderSurface> list = records({mixed[0].get(), mixed[1].get()}, 0);
    EXPECT_EQ(mixed[0]->render(OBJECT_MESH_PASS, &list[0]), &list[1]);
    EXPECT_EQ(mixed[1]->renderShadow(Material::PASS_SHADOW, &list[1]), nullptr);
    EXPECT_EQ(meshOf(*mixed[0]).calls,
              (std::vector<std::string>{"bind", "enable", "instanced 0 x1", "instanced 0 x1",
                                        "disable", "unbind"}));
}

// Between an immovable light and immovable objects the lit pass draws the record's cached
// triangles near the light alone; once the light may move the whole run draws again.
TEST_F(ObjectMeshRenderTest, LitPassDrawsTheSubset) {
    InstancingRender &r = useRender(1, 1);
    auto made = objects(2);
    LightOmni light(vec4(1.0f), vec3(2.6f));
    light.setWorldTransform(translate(0.0f, 1.0f, 3.5f));
    light.setImmovable(1);
    made[0]->setImmovable(1);
    made[1]->setImmovable(1);
    std::vector<RenderSurface> list = records({made[0].get(), made[1].get()}, 1);
    EXPECT_EQ(made[0]->render(Material::PASS_LIGHT_OMNI, &light, &list[0]), &list[1]);
    EXPECT_EQ(made[0]->isOutsideLight(&light, 1), 0);
    EXPECT_EQ(made[1]->isOutsideLight(&light, 1), 1) << "the second object lies 5 units away";
    EXPECT_EQ(r.getNumTriangles(), 2);
    EXPECT_EQ(r.getNumDips(), 1);

    light.setImmovable(0);
    EXPECT_EQ(made[0]->renderShadow(Material::PASS_SHADOW, &light, &list[0]), nullptr);
    EXPECT_EQ(meshOf(*made[0]).calls,
              (std::vector<std::string>{"bind", "enable", "subset 1", "bind", "enable",
                                        "instanced 1 x2", "disable", "unbind"}));
    EXPECT_EQ(r.getNumTriangles(), 6);
}

// The velocity pass draws the records whose object carries a rigid body (a stand-in and a real
// one), with its velocities over the render's maximum velocity and the centre of mass it was
// given, and passes over the others inside the run.
TEST_F(ObjectMeshRenderTest, VelocityPassSkipsObjectsWithoutBodies) {
    InstancingRender &r = useRender(0, 0);
    r.setMotionBlurMaxVelocity(4.0f);
    auto made = objects(3);
    made[0]->setBody(new VelocityBody(vec3(4.0f, 8.0f, 12.0f), vec3(0.0f, 0.0f, 2.0f),
                                      vec3(0.5f, -1.0f, 2.0f)),
                     0);
    auto *rigid = new BodyRigid();
    rigid->setShapeBased(0);
    rigid->setMass(2.0f);
    rigid->setCenterOfMass(vec3(0.25f, 0.0f, -0.75f));
    rigid->setLinearVelocity(vec3(-4.0f, 0.0f, 0.0f));
    rigid->setAngularVelocity(vec3(1.0f, 0.0f, 0.0f));
    made[2]->setBody(rigid, 0);
    EXPECT_EQ(made[0]->hasVelocity(), 1);
    EXPECT_EQ(made[1]->hasVelocity(), 0);
    std::vector<RenderSurface> list = records({made[0].get(), made[1].get(), made[2].get()}, 0);
    EXPECT_EQ(made[0]->renderVelocity(Material::PASS_VELOCITY, &list[0]), nullptr);
    EXPECT_EQ(meshOf(*made[0]).calls, (std::vector<std::string>{"bind", "enable", "draw 0",
                                                                "draw 0", "disable", "unbind"}));
    EXPECT_EQ(r.getNumDips(), 2);
    std::vector<std::vector<float>> linear, angular, center;
    for (const FakeShader::Call &call : shader.calls) {
        if (call.location == 2)
            linear.push_back(call.values);
        if (call.location == 3)
            angular.push_back(call.values);
        if (call.location == 4)
            center.push_back(call.values);
    }
    EXPECT_EQ(center,
              (std::vector<std::vector<float>>{{0.5f, -1.0f, 2.0f}, {0.25f, 0.0f, -0.75f}}));
    EXPECT_EQ(linear, (std::vector<std::vector<float>>{{1.0f, 2.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}}));
    EXPECT_EQ(angular, (std::vector<std::vector<float>>{{0.0f, 0.0f, 0.5f}, {0.25f, 0.0f, 0.0f}}));
    std::vector<std::vector<float>> transforms = rowsOf(0);
    ASSERT_FALSE(transforms.empty());
    EXPECT_EQ(transforms.back(), expectedRows({made[2].get()}));
}

// The copies of an instance list draw in batches of the render's instance limit with their rows
// (the first copy's also as "s_transform" unless the instancing mode reads only the instances);
// without instancing 130 copies make 130 draws, each with its own rows.
TEST_F(ObjectMeshRenderTest, InstanceListsDrawInBatches) {
    ObjectMesh object(path.c_str());
    SubsetMesh &mesh = meshOf(object);
    std::vector<MeshInstance> copies(130);
    Vector<const MeshInstance *> list;
    for (size_t i = 0; i < copies.size(); i++) {
        copies[i].transform = translate(float(i), 0.0f, 1.0f) * rotateZ(float(i));
        list.append(&copies[i]);
    }
    mat4 modelview = translate(0.0f, 0.0f, -10.0f) * rotateX(20.0f);
    auto rowsOfCopy = [&](size_t i) {
        mat4 m = modelview * copies[i].transform;
        std::vector<float> rows;
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 4; column++)
                rows.push_back(m.element(row, column));
        }
        return rows;
    };

    InstancingRender &plain = useRender(0, 0);
    plain.getRenderer()->setShader(OBJECT_MESH_PASS, &shader);
    shader.calls.clear();
    renderInstances(&mesh, modelview, list, 0);
    EXPECT_EQ(mesh.calls, std::vector<std::string>(130, "draw 0"));
    EXPECT_EQ(plain.getNumDips(), 130);
    EXPECT_EQ(plain.getNumSurfaces(), 1);
    EXPECT_EQ(plain.getNumTriangles(), 130 * 12);
    std::vector<std::vector<float>> transforms = rowsOf(0);
    ASSERT_EQ(transforms.size(), 130u);
    for (size_t i : {size_t(0), size_t(63), size_t(64), size_t(128), size_t(129)})
        EXPECT_EQ(transforms[i], rowsOfCopy(i)) << i;

    list.resize(5);
    for (int single : {0, 1}) {
        InstancingRender &instanced = useRender(1, single);
        instanced.getRenderer()->setShader(OBJECT_MESH_PASS, &shader);
        shader.calls.clear();
        mesh.calls.clear();
        renderInstances(&mesh, modelview, list, 1);
        EXPECT_EQ(mesh.calls,
                  (std::vector<std::string>{"instanced 1 x2", "instanced 1 x2", "instanced 1 x1"}));
        EXPECT_EQ(instanced.getNumDips(), 3);
        EXPECT_EQ(instanced.getNumTriangles(), 10);
        std::vector<std::vector<float>> batches = rowsOf(1);
        ASSERT_EQ(batches.size(), 3u);
        std::vector<float> last = rowsOfCopy(4);
        EXPECT_EQ(batches[2], last);
        std::vector<float> first_two = rowsOfCopy(0);
        for (float value : rowsOfCopy(1))
            first_two.push_back(value);
        EXPECT_EQ(batches[0], first_two);
        EXPECT_EQ(rowsOf(0).size(), single ? 0u : 3u) << single;
    }
}

namespace {

// An owner whose copies sit in a vector: it collects them by the volumes and the limit it is
// given and records every collection.
class ListOwner : public MeshInstanceLists::Owner {
public:
    void collect(Vector<const MeshInstance *> &out, const BoundFrustum &frustum,
                 const BoundFrustum *second, const vec3 &camera, float limit) override {
        seconds.push_back(second != nullptr);
        limits.push_back(limit);
        for (const MeshInstance &copy : copies) {
            if (frustum.inside(copy.bound_sphere) &&
                (second == nullptr || second->inside(copy.bound_sphere)) &&
                getInstanceDistance(copy, camera) < limit)
                out.append(&copy);
        }
    }
    void update_camera(const vec3 &camera) override { cameras.push_back(camera); }
    float getVisibleDistance() const override { return 50.0f; }
    float getFadeDistance() const override { return 10.0f; }
    float getShadowRadius() const override { return 2.0f; }

    std::vector<MeshInstance> copies;
    std::vector<bool> seconds;
    std::vector<float> limits;
    std::vector<vec3> cameras;
};

} // namespace

// One collection serves every pass of a view: a second pass, and a modelview that moved less
// than 1e-6, reuse the lists; flush makes the next request collect again. A shadow pass before
// any camera pass collects with the light's volume alone.
TEST_F(ObjectMeshRenderTest, InstanceListsFollowTheView) {
    InstancingRender &r = useRender(0, 0);
    r.setShadowDistance(40.0f);
    RenderRenderer *renderer = r.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
    renderer->setModelview(translate(0.0f, 0.0f, -1.0f));
    SurfaceObject object({"body"});
    object.setWorldTransform(translate(0.0f, 0.0f, 1.0f));
    ListOwner owner;
    for (float z : {-10.0f, -35.0f, -55.0f, -70.0f, 10.0f})
        owner.copies.push_back(
            MeshInstance{translate(0.0f, 0.0f, z), BoundSphere(vec3(0.0f, 0.0f, z), 1.0f)});
    MeshInstanceLists lists;
    auto sizes = [&](int pass) {
        Vector<SurfaceInstances> &surfaces = lists.get(pass, object, owner, MeshInstanceFade());
        return surfaces.size() == 1 ? surfaces[0].instances.size() : -1;
    };

    EXPECT_EQ(sizes(Material::PASS_SHADOW), 2) << "within the shadow distance";
    EXPECT_EQ(sizes(Material::PASS_DEFERRED), 3) << "within visible + fade distance";
    EXPECT_EQ(sizes(Material::PASS_AMBIENT), 3);
    mat4 nudged = translate(0.0f, 0.0f, -1.0f);
    nudged.mat[13] += 5e-7f;
    renderer->setModelview(nudged);
    EXPECT_EQ(sizes(Material::PASS_AMBIENT), 3);
    EXPECT_EQ(sizes(Material::PASS_SHADOW), 2);
    EXPECT_EQ(owner.seconds, (std::vector<bool>{false, false}));
    EXPECT_EQ(owner.limits, (std::vector<float>{40.0f, 60.0f}));
    ASSERT_EQ(owner.cameras.size(), 1u) << "only the camera cache moves the owner's cells";
    EXPECT_EQ(owner.cameras[0], vec3(0.0f, 0.0f, 0.0f));

    lists.flush();
    r.setDistanceScale(2.0f);
    EXPECT_EQ(sizes(Material::PASS_DEFERRED), 4);
    EXPECT_EQ(sizes(Material::PASS_SHADOW), 4);
    EXPECT_EQ(owner.seconds, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(owner.limits, (std::vector<float>{40.0f, 60.0f, 120.0f, 80.0f}));
}

// A render surface of the owner draws its instances list with the surface's shader; with a
// world-space sphere only the copies touching it, and nothing when none does.
TEST_F(ObjectMeshRenderTest, InstanceListsDrawTheSurfaceOrTheSphere) {
    InstancingRender &r = useRender(0, 0);
    RenderRenderer *renderer = r.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
    renderer->setModelview(translate(0.0f, 0.0f, -1.0f));
    SurfaceObject object({"body"});
    object.setWorldTransform(translate(0.0f, 0.0f, 1.0f) * scale(2.0f, 2.0f, 2.0f));
    ListOwner owner;
    for (float z : {-10.0f, -20.0f, -30.0f})
        owner.copies.push_back(
            MeshInstance{translate(0.0f, 0.0f, z), BoundSphere(vec3(0.0f, 0.0f, z), 1.0f)});
    ObjectMesh drawn(path.c_str());
    SubsetMesh &mesh = meshOf(drawn);
    RenderSurface record;
    record.set(&object, 0);
    record.shader = &shader;
    MeshInstanceLists lists;
    struct Case {
        const char *name;
        const BoundSphere *sphere;
        std::vector<int> copies;
    };
    // World centre of the second copy: (0, 0, 1 - 2 * 20); the world sphere of radius 2 is one
    // of radius 1 in the object's space, which reaches no other copy.
    const BoundSphere near(vec3(0.0f, 0.0f, -39.0f), 2.0f), far(vec3(50.0f, 0.0f, 0.0f), 2.0f);
    const Case cases[] = {
        {"the whole list", nullptr, {0, 1, 2}},
        {"the sphere at a copy", &near, {1}},
        {"a sphere away from every copy", &far, {}},
    };
    mat4 modelview = renderer->getModelview() * object.getWorldTransform();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mesh.calls.clear();
        shader.calls.clear();
        int dips = r.getNumDips();
        EXPECT_EQ(lists.render(OBJECT_MESH_PASS, c.sphere, &record, object, owner,
                               MeshInstanceFade(), &mesh),
                  nullptr);
        std::vector<std::string> calls;
        if (!c.copies.empty())
            calls = {"bind", "enable"};
        calls.insert(calls.end(), c.copies.size(), "draw 0");
        if (!c.copies.empty())
            calls.insert(calls.end(), {"disable", "unbind"});
        EXPECT_EQ(mesh.calls, calls);
        EXPECT_EQ(r.getNumDips() - dips, int(c.copies.size()));
        std::vector<std::vector<float>> rows = rowsOf(0);
        ASSERT_GE(rows.size(), c.copies.size());
        for (size_t i = 0; i < c.copies.size(); i++) {
            mat4 m = modelview * owner.copies[c.copies[i]].transform;
            std::vector<float> expected;
            for (int row = 0; row < 3; row++) {
                for (int column = 0; column < 4; column++)
                    expected.push_back(m.element(row, column));
            }
            EXPECT_EQ(rows[rows.size() - c.copies.size() + i], expected) << i;
        }
    }
    record.surface = 1;
    mesh.calls.clear();
    EXPECT_EQ(
        lists.render(OBJECT_MESH_PASS, nullptr, &record, object, owner, MeshInstanceFade(), &mesh),
        nullptr);
    EXPECT_TRUE(mesh.calls.empty()) << "a surface the object does not have";
}
