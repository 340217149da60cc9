// Box and mesh occluders: the clamped fields, the quads a box sends from each side, mesh files
// at the 16-bit limit, their elements (with counts that disagree with their texts) and their
// saved records read back by Python's struct module.

#include "world/WorldOccluder.h"
#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/resources/Mesh.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"
#include "tests/world/NodeFakes.h"
#include "world/WorldOccluderMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using Quad = std::vector<int>;

// The quads of the indices a box sends, by their corners a, b, c, d.
std::vector<Quad> sentQuads(const WorldOccluder &box, const mat4 &modelview) {
    vec3 points[8];
    unsigned short indices[36];
    int num = box.getOccluderTriangles(modelview, points, indices);
    std::vector<Quad> quads;
    for (int i = 0; i + 5 < num; i += 6) {
        EXPECT_EQ(indices[i + 3], indices[i + 2]);
        EXPECT_EQ(indices[i + 5], indices[i]);
        quads.push_back({indices[i], indices[i + 1], indices[i + 2], indices[i + 4]});
    }
    return quads;
}

const Quad FACE_PX = {3, 1, 5, 7}, FACE_NX = {0, 2, 6, 4}, FACE_PY = {2, 3, 7, 6},
           FACE_NY = {1, 0, 4, 5}, FACE_PZ = {4, 6, 7, 5}, FACE_NZ = {2, 0, 1, 3};

std::string bytesOf(const Buffer &buffer) {
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

// A record to read, from its first byte.
class OccluderInput : public Buffer {
public:
    explicit OccluderInput(const std::string &data) {
        write(data.data(), 1, data.size());
        seekSet(0);
    }
};

std::string pythonReads(const Node &node, const char *layout) {
    Buffer buffer;
    EXPECT_EQ(node.saveState(buffer), 1);
    ProcessOptions options;
    options.input = bytesOf(buffer);
    ProcessResult python = runProgram({"python3", "-c", recordReader(layout)}, options);
    EXPECT_EQ(python.status, 0) << python.output;
    return python.output;
}

std::vector<std::string> childNames(const Xml &xml) {
    std::vector<std::string> names;
    for (int i = 0; i < xml.getNumChilds(); i++)
        names.push_back(xml.getChild(i)->getName().get());
    return names;
}

TEST(WorldOccluder, SizeAndDistanceAreClamped) {
    FakeWorld world;
    struct Case {
        vec3 size;
        vec3 stored;
    };
    const Case cases[] = {
        {vec3(2.0f, -1.0f, 3.0f), vec3(2.0f, 0.0f, 3.0f)},
        {vec3(-1.0f), vec3(0.0f)},
        {vec3(NAN, INFINITY, 4.0f), vec3(0.0f, 0.0f, 4.0f)},
    };
    for (const Case &c : cases) {
        WorldOccluder box;
        box.setSize(c.size);
        EXPECT_EQ(box.getSize(), c.stored);
        EXPECT_EQ(box.getBoundBox().getMax(), c.stored * 0.5f);
        EXPECT_EQ(box.getBoundBox().getMin(), -c.stored * 0.5f);
    }
    WorldOccluder box;
    for (float distance : {-5.0f, NAN}) {
        box.setDistance(distance);
        EXPECT_EQ(box.getDistance(), 0.0f);
    }
    box.setDistance(7.0f);
    EXPECT_EQ(box.getDistance(), 7.0f);
    EXPECT_EQ(WorldOccluder(vec3(3.0f)).getSize(), vec3(3.0f));
}

// A box flat along an axis is one quad, whatever the back-face flag; x is tested first.
TEST(WorldOccluder, FlatBoxIsOneQuad) {
    FakeWorld world;
    struct Case {
        vec3 size;
        Quad quad;
    };
    const Case cases[] = {
        {vec3(2.0f, -1.0f, 3.0f), FACE_PY}, {vec3(0.0f), FACE_PX},
        {vec3(0.0f, 0.0f, 1.0f), FACE_PX},  {vec3(1.0f, 0.0f, 0.0f), FACE_PY},
        {vec3(1.0f, 1.0f, 0.0f), FACE_PZ},
    };
    for (const Case &c : cases) {
        for (int back_face : {0, 1}) {
            WorldOccluder box(c.size);
            box.setBackFace(back_face);
            EXPECT_EQ(sentQuads(box, translate(0.0f, 0.0f, -10.0f)), std::vector<Quad>{c.quad});
        }
    }
}

// The faces turned towards a camera outside the box, and with the back face the others; the
// camera's turn does not change which faces those are.
TEST(WorldOccluder, FacesFromOutside) {
    FakeWorld world;
    struct Case {
        vec3 camera;
        std::set<Quad> front;
    };
    const Case cases[] = {
        {vec3(5.0f, 0.0f, 0.0f), {FACE_PX}},
        {vec3(0.0f, -5.0f, 0.0f), {FACE_NY}},
        {vec3(5.0f, 5.0f, 0.0f), {FACE_PX, FACE_PY}},
        {vec3(5.0f, 5.0f, 5.0f), {FACE_PX, FACE_PY, FACE_PZ}},
        {vec3(-5.0f, -5.0f, -5.0f), {FACE_NX, FACE_NY, FACE_NZ}},
        {vec3(0.2f, 0.3f, -3.0f), {FACE_NZ}},
    };
    const std::set<Quad> all = {FACE_PX, FACE_NX, FACE_PY, FACE_NY, FACE_PZ, FACE_NZ};
    for (const Case &c : cases) {
        for (const mat4 &turn : {mat4_identity, rotateY(30.0f) * rotateX(-20.0f)}) {
            WorldOccluder box;
            box.setWorldTransform(translate(0.5f, -0.25f, 2.0f));
            mat4 modelview = turn * translate(-(c.camera + vec3(0.5f, -0.25f, 2.0f)));
            std::vector<Quad> front = sentQuads(box, modelview);
            EXPECT_LE(front.size(), 3u);
            EXPECT_EQ(std::set<Quad>(front.begin(), front.end()), c.front);
            box.setBackFace(1);
            std::vector<Quad> back = sentQuads(box, modelview);
            std::set<Quad> expected;
            for (const Quad &q : all) {
                if (!c.front.count(q))
                    expected.insert(q);
            }
            EXPECT_EQ(std::set<Quad>(back.begin(), back.end()), expected);
        }
    }
}

// What the box sends reaches the buffer as the same triangles drawn directly.
TEST(WorldOccluder, RenderOccluderDrawsTheSentTriangles) {
    FakeWorld world;
    WorldOccluder box(vec3(4.0f, 3.0f, 2.0f));
    box.setWorldTransform(translate(0.0f, 0.0f, -10.0f) * rotateY(25.0f));
    mat4 projection = perspective(60.0f, 2.0f, 0.5f, 100.0f);
    Occluder drawn(projection, mat4_identity), direct(projection, mat4_identity);
    box.renderOccluder(mat4_identity, &drawn);
    vec3 points[8];
    unsigned short indices[36];
    int num = box.getOccluderTriangles(mat4_identity, points, indices);
    direct.addTriangles(points, 8, indices, num);
    int filled = 0;
    for (int i = 0; i < Occluder::WIDTH * Occluder::HEIGHT; i++) {
        ASSERT_EQ(drawn.getBuffer()[i], direct.getBuffer()[i]);
        filled += drawn.getBuffer()[i] > 0.0f;
    }
    EXPECT_GT(filled, 100);
}

TEST(WorldOccluder, Element) {
    FakeWorld world;
    WorldOccluder plain;
    Xml xml("node");
    ASSERT_EQ(plain.saveWorld(&xml), 1);
    EXPECT_EQ(childNames(xml), (std::vector<std::string>{"back_face", "transform"}));
    EXPECT_EQ(std::string(xml.getChild("back_face")->getData().get()), "0");

    WorldOccluder box(vec3(2.0f, 0.5f, 3.0f));
    box.setBackFace(1);
    box.setDistance(40.0f);
    Xml saved("node");
    ASSERT_EQ(box.saveWorld(&saved), 1);
    EXPECT_EQ(childNames(saved),
              (std::vector<std::string>{"back_face", "size", "distance", "transform"}));
    WorldOccluder loaded;
    ASSERT_EQ(loaded.loadWorld(&saved), 1);
    EXPECT_EQ(loaded.isBackFace(), 1);
    EXPECT_EQ(loaded.getSize(), vec3(2.0f, 0.5f, 3.0f));
    EXPECT_EQ(loaded.getDistance(), 40.0f);
    EXPECT_EQ(loaded.getBoundBox().getMax(), vec3(1.0f, 0.25f, 1.5f));
}

TEST(WorldOccluder, ElementValues) {
    FakeWorld world;
    struct Case {
        const char *text;
        int result;
        vec3 size;
        float distance;
        const char *error;
    };
    const Case cases[] = {
        {"<node><distance>-5</distance></node>", 1, vec3(1.0f), 0.0f, ""},
        {"<node><size>2 -1 3</size></node>", 1, vec3(2.0f, 0.0f, 3.0f), 1e9f, ""},
        {"<node><size>2 3</size></node>", 0, vec3(1.0f), 1e9f, "bad \"size\" value"},
        {"<node><size>2 3 1e40</size></node>", 0, vec3(1.0f), 1e9f, "bad \"size\" value"},
        {"<node><distance>1e40</distance></node>", 0, vec3(1.0f), 1e9f, "bad \"distance\" value"},
    };
    for (const Case &c : cases) {
        LogRecorder log;
        Xml xml;
        ASSERT_EQ(xml.parse(c.text), 1) << c.text;
        WorldOccluder box;
        EXPECT_EQ(box.loadWorld(&xml), c.result) << c.text;
        EXPECT_EQ(box.getSize(), c.size) << c.text;
        EXPECT_EQ(box.getDistance(), c.distance) << c.text;
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << log.errors;
    }
}

TEST(WorldOccluder, State) {
    FakeWorld world;
    Buffer buffer;
    {
        WorldOccluder box(vec3(2.0f, 0.0f, 3.5f));
        box.setBackFace(1);
        box.setDistance(12.0f);
        EXPECT_EQ(pythonReads(box, "print(*take('B3ff'))\n"), "1 2.0 0.0 3.5 12.0\n");
        ASSERT_EQ(box.saveState(buffer), 1);
    }
    buffer.seekSet(0);
    WorldOccluder restored;
    ASSERT_EQ(restored.restoreState(buffer), 1);
    EXPECT_EQ(restored.isBackFace(), 1);
    EXPECT_EQ(restored.getSize(), vec3(2.0f, 0.0f, 3.5f));
    EXPECT_EQ(restored.getDistance(), 12.0f);

    // A record cut inside the occluder's fields changes nothing.
    OccluderInput cut(bytesOf(buffer).substr(0, 9));
    WorldOccluder untouched;
    LogRecorder log;
    EXPECT_EQ(untouched.restoreState(cut), 0);
    EXPECT_TRUE(log.has("WorldOccluder::restoreState(): unexpected end of stream"));
    EXPECT_EQ(untouched.getSize(), vec3(1.0f));
    EXPECT_EQ(untouched.isBackFace(), 0);
}

TEST(WorldOccluder, CloneAndFactory) {
    FakeWorld world;
    WorldOccluder box(vec3(2.0f, 3.0f, 4.0f));
    box.setBackFace(1);
    box.setDistance(5.0f);
    std::unique_ptr<Node> clone(box.clone());
    auto *copy = dynamic_cast<WorldOccluder *>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSize(), vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(copy->isBackFace(), 1);
    EXPECT_EQ(copy->getDistance(), 5.0f);
    for (int type : {Node::WORLD_OCCLUDER, Node::WORLD_OCCLUDER_MESH}) {
        std::unique_ptr<Node> made(Node::createNode(type));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getType(), type);
        EXPECT_EQ(made->isWorld(), 1);
    }
}

/******************************************************************************\
*
* Mesh occluder
*
\******************************************************************************/

class WorldOccluderMeshTest : public testing::Test {
protected:
    std::string file(const char *name) const { return testing::TempDir() + name; }

    // A mesh of num distinct positions over two surfaces, a triangle per three of them.
    void writeMesh(const std::string &name, int num) const {
        Mesh mesh;
        int first = num / 2;
        for (auto [begin, end] : {std::pair{0, first}, std::pair{first, num}}) {
            std::vector<MeshVertex> vertices(end - begin);
            std::vector<int> indices;
            for (int i = begin; i < end; i++) {
                vertices[i - begin].position = vec3(float(i % 256), float(i / 256), float(i % 3));
                if ((i - begin) % 3 == 2)
                    indices.insert(indices.end(), {i - begin - 2, i - begin - 1, i - begin});
            }
            mesh.addSurface("part", vertices.data(), int(vertices.size()), indices.data(),
                            int(indices.size()));
        }
        ASSERT_EQ(mesh.save(name.c_str()), 1);
    }
};

TEST_F(WorldOccluderMeshTest, VertexLimit) {
    FakeWorld world;
    struct Case {
        int num;
        int result;
    };
    for (Case c : {Case{65535, 1}, Case{65536, 0}}) {
        std::string name = file("limit.mesh");
        writeMesh(name, c.num);
        LogRecorder log;
        WorldOccluderMesh occluder;
        EXPECT_EQ(occluder.load(name.c_str()), c.result);
        EXPECT_EQ(occluder.getNumVertices(), c.result ? c.num : 0);
        if (c.result) {
            // Every triangle names the three positions it was written with (z 0, 1 and 2 in
            // some turn), also those of the second surface, whose indices come after the first
            // surface's positions.
            ASSERT_EQ(occluder.getNumIndices(), 3 * (32767 / 3 + 32768 / 3));
            int largest = 0;
            for (int i = 0; i < occluder.getNumIndices(); i += 3) {
                float z = 0.0f;
                for (int k = 0; k < 3; k++) {
                    int index = occluder.getIndices()[i + k];
                    largest = std::max(largest, index);
                    z += occluder.getVertices()[index].z;
                }
                ASSERT_EQ(z, 3.0f) << i;
            }
            EXPECT_GE(largest, 32767);
        } else {
            EXPECT_TRUE(log.hasError("WorldOccluderMesh::load(): bad number of vertices 65536 "
                                     "in \"" +
                                     name + "\" file\n"));
        }
    }
}

TEST_F(WorldOccluderMeshTest, FilesAndConstructor) {
    FakeWorld world;
    std::string name = file("small.mesh");
    writeMesh(name, 9);
    WorldOccluderMesh loaded(name.c_str());
    ASSERT_EQ(loaded.getNumVertices(), 9);
    EXPECT_EQ(loaded.getBoundBox().getMax(), vec3(8.0f, 0.0f, 2.0f));

    std::string copy_name = file("copy.mesh");
    ASSERT_EQ(loaded.save(copy_name.c_str()), 1);
    WorldOccluderMesh copy(copy_name.c_str());
    ASSERT_EQ(copy.getNumVertices(), 9);
    ASSERT_EQ(copy.getNumIndices(), loaded.getNumIndices());
    for (int i = 0; i < copy.getNumIndices(); i++) {
        EXPECT_EQ(copy.getVertices()[copy.getIndices()[i]],
                  loaded.getVertices()[loaded.getIndices()[i]]);
    }

    LogRecorder log;
    WorldOccluderMesh missing(file("missing.mesh").c_str());
    EXPECT_EQ(missing.getNumVertices(), 0);
    EXPECT_TRUE(log.has("WorldOccluderMesh::load(): can't load"));
    EXPECT_EQ(loaded.load(file("missing.mesh").c_str()), 0);
    EXPECT_EQ(loaded.getNumVertices(), 0);
    EXPECT_FALSE(loaded.getBoundBox().isValid());
    EXPECT_EQ(loaded.save("/nonexistent-folder/x.mesh"), 0);
    EXPECT_TRUE(log.has("WorldOccluderMesh::save(): can't save \"/nonexistent-folder/x.mesh\""));
}

TEST_F(WorldOccluderMeshTest, ElementAndClone) {
    FakeWorld world;
    Xml xml;
    ASSERT_EQ(xml.parse("<node><distance>30</distance>"
                        "<vertex num_vertex=\"3\">0 0 0 1 0 0 0 2 0</vertex>"
                        "<indices num_indices=\"3\">0 1 2</indices></node>"),
              1);
    WorldOccluderMesh occluder;
    ASSERT_EQ(occluder.loadWorld(&xml), 1);
    EXPECT_EQ(occluder.getDistance(), 30.0f);
    ASSERT_EQ(occluder.getNumVertices(), 3);
    EXPECT_EQ(occluder.getVertices()[2], vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(occluder.getBoundBox().getMax(), vec3(1.0f, 2.0f, 0.0f));

    Xml saved("node");
    ASSERT_EQ(occluder.saveWorld(&saved), 1);
    EXPECT_EQ(childNames(saved),
              (std::vector<std::string>{"distance", "vertex", "indices", "transform"}));
    EXPECT_EQ(std::string(saved.getChild("vertex")->getArg("num_vertex").get()), "3");
    EXPECT_EQ(std::string(saved.getChild("indices")->getData().get()), "0 1 2");

    std::unique_ptr<Node> clone(occluder.clone());
    auto *copy = dynamic_cast<WorldOccluderMesh *>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDistance(), 30.0f);
    EXPECT_EQ(copy->getNumIndices(), 3);
    EXPECT_EQ(copy->getBoundBox().getMax(), vec3(1.0f, 2.0f, 0.0f));

    WorldOccluderMesh empty;
    Xml plain("node");
    ASSERT_EQ(empty.saveWorld(&plain), 1);
    EXPECT_EQ(childNames(plain), std::vector<std::string>{"transform"});
}

// Counts that disagree with their texts: the array reader logs them, the arrays keep the
// announced sizes with zeros for what is missing. Counts and values that cannot stand are
// refused and change nothing.
TEST_F(WorldOccluderMeshTest, ElementCounts) {
    FakeWorld world;
    struct Case {
        const char *vertex;
        const char *indices;
        int result;
        int num_vertices;
        int num_indices;
        const char *error;
    };
    const Case cases[] = {
        {"<vertex num_vertex=\"2\">1 2 3 4</vertex>", "", 1, 2, 0, "can't read 4 array element"},
        {"<vertex num_vertex=\"1\">1 2 3 4</vertex>", "", 1, 1, 0, "too many array elements"},
        {"<vertex num_vertex=\"3\">1 2 3</vertex>", "<indices num_indices=\"4\">0 1</indices>", 1,
         3, 4, "can't read 2 array element"},
        {"<vertex num_vertex=\"3\">1 2 3</vertex>", "<indices num_indices=\"3\">0 1 3</indices>", 0,
         0, 0, "bad index 3 of 3 vertices"},
        {"", "<indices num_indices=\"3\">0 0 0</indices>", 0, 0, 0, "bad index 0 of 0 vertices"},
        {"<vertex num_vertex=\"65536\">1 2 3</vertex>", "", 0, 0, 0, "bad number of vertices"},
        {"<vertex num_vertex=\"3\">1 2 3</vertex>",
         "<indices num_indices=\"196605\">0 0 0</indices>", 1, 3, 196605, "can't read 3 array"},
        {"<vertex num_vertex=\"-1\"></vertex>", "", 0, 0, 0, "bad number of vertices"},
        {"", "<indices num_indices=\"2000000000\">0</indices>", 0, 0, 0, "bad number of indices"},
        {"<vertex num_vertex=\"1\">1 -1e40 3</vertex>", "", 0, 0, 0, "bad vertex position"},
        {"<vertex num_vertex=\"0\"></vertex>", "<indices num_indices=\"0\"></indices>", 1, 0, 0,
         ""},
    };
    for (const Case &c : cases) {
        std::string text = std::string("<node>") + c.vertex + c.indices + "</node>";
        LogRecorder log;
        Xml xml;
        ASSERT_EQ(xml.parse(text.c_str()), 1) << text;
        WorldOccluderMesh occluder;
        EXPECT_EQ(occluder.loadWorld(&xml), c.result) << text;
        EXPECT_EQ(occluder.getNumVertices(), c.num_vertices) << text;
        EXPECT_EQ(occluder.getNumIndices(), c.num_indices) << text;
        EXPECT_TRUE(*c.error ? log.errors.find(c.error) != std::string::npos : log.errors.empty())
            << text << ": " << log.errors;
        if (c.result && c.num_vertices == 2) {
            EXPECT_EQ(occluder.getVertices()[1], vec3(4.0f, 0.0f, 0.0f));
        }
    }
}

TEST_F(WorldOccluderMeshTest, State) {
    FakeWorld world;
    Xml xml;
    ASSERT_EQ(xml.parse("<node><distance>8</distance>"
                        "<vertex num_vertex=\"3\">0 0 0 1 0 0 0 2 0.5</vertex>"
                        "<indices num_indices=\"3\">2 1 0</indices></node>"),
              1);
    Buffer buffer;
    {
        WorldOccluderMesh occluder;
        ASSERT_EQ(occluder.loadWorld(&xml), 1);
        EXPECT_EQ(pythonReads(occluder, "print(*take('fi9fi3H'))\n"),
                  "8.0 3 0.0 0.0 0.0 1.0 0.0 0.0 0.0 2.0 0.5 3 2 1 0\n");
        ASSERT_EQ(occluder.saveState(buffer), 1);
    }
    std::string record = bytesOf(buffer);
    buffer.seekSet(0);
    WorldOccluderMesh restored;
    ASSERT_EQ(restored.restoreState(buffer), 1);
    EXPECT_EQ(restored.getDistance(), 8.0f);
    ASSERT_EQ(restored.getNumIndices(), 3);
    EXPECT_EQ(restored.getIndices()[0], 2);
    EXPECT_EQ(restored.getBoundBox().getMax(), vec3(1.0f, 2.0f, 0.5f));

    struct Damage {
        size_t at;
        std::string bytes;
        const char *error;
    };
    const Damage damages[] = {
        {4, std::string("\xff\xff\xff\x7f", 4), "unexpected end of stream"},
        {4, std::string("\0\0\1\0", 4), "unexpected end of stream"},
        {48, std::string("\x09\0", 2), "bad index 9 of 3 vertices"},
        {8, std::string("\0\0\xc0\x7f", 4), "bad vertex position"},
    };
    for (const Damage &d : damages) {
        std::string damaged = record;
        damaged.replace(d.at, d.bytes.size(), d.bytes);
        OccluderInput input(damaged);
        LogRecorder log;
        WorldOccluderMesh untouched;
        EXPECT_EQ(untouched.restoreState(input), 0);
        EXPECT_NE(log.errors.find(d.error), std::string::npos) << log.errors;
        EXPECT_EQ(untouched.getNumVertices(), 0);
    }
}

} // namespace
