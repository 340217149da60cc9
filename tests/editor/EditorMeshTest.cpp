// Nodes exported as one mesh file: a glTF scene placed through assimp against assimp's own
// pre-transformed file, mesh, cluster, dynamic, terrain and decal pieces case by case (the
// terrain's heights against numpy's read of the height image), a skinned surface against
// numpy's linear-blend skinning, and mesh files loaded as nodes.

#include "tests/editor/EditorWorldFixture.h"

#include "image/Image.h"
#include "math/Transform.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectTerrain.h"
#include "render/resources/Mesh.h"
#include "render/resources/MeshSkinned.h"
#include "tests/support/MeshImporter.h"

#include <cmath>
#include <memory>
#include <sstream>

namespace {

// The mesh file as the engine reads it back.
std::unique_ptr<Mesh> exported(const char *name) {
    auto mesh = std::make_unique<Mesh>();
    EXPECT_EQ(mesh->load(name), 1) << name;
    return mesh;
}

std::vector<std::string> surfaceNames(const Mesh &mesh) {
    std::vector<std::string> names;
    for (int i = 0; i < mesh.getNumSurfaces(); i++)
        names.push_back(mesh.getSurface(i).name);
    return names;
}

mat4 matrixOf(const aiMatrix4x4 &m) {
    const float rows[4][4] = {{m.a1, m.a2, m.a3, m.a4},
                              {m.b1, m.b2, m.b3, m.b4},
                              {m.c1, m.c2, m.c3, m.c4},
                              {m.d1, m.d2, m.d3, m.d4}};
    mat4 ret;
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++)
            ret.mat[c * 4 + r] = rows[r][c];
    }
    return ret;
}

// A mesh file "NAME.mesh" of boxes of side 1 at x = 0, 2, 4, ...
std::string boxesFile(const char *name, int num) {
    Mesh mesh;
    for (int i = 0; i < num; i++) {
        mesh.addBoxSurface(vec3(1.0f));
        mesh.setSurfaceTransform(translate(float(2 * i), 0.0f, 0.0f), i);
        std::snprintf(mesh.getSurface(i).name, 128, "s%d", i);
    }
    std::string file = std::string(name) + ".mesh";
    EXPECT_EQ(mesh.save(file.c_str()), 1);
    return file;
}

// Numbers written for numpy: one value after another, separated by spaces.
template <class T>
void writeValues(std::ostream &out, const T *values, int num) {
    for (int i = 0; i < num; i++)
        out << values[i] << " ";
}

} // namespace

using EditorMeshTest = EditorWorldTest;

/* The glTF file holds a box under a turned, scaled and moved node and an octahedron under a
 * moved child of a turned parent. Its meshes, read by assimp in their own space, become mesh
 * objects at their nodes' world transforms; the exported file is assimp's reading of the same
 * file with every vertex pre-transformed: positions to 1e-5, normals within the file's 16-bit
 * packing, texture coordinates exactly.
 */
TEST_F(EditorMeshTest, ExportedSceneIsAssimpsPreTransformedScene) {
    ProcessResult made = runProgram({"/usr/bin/python3", fixture("two_meshes.py"), "two.gltf"},
                                    {.errors_too = true});
    ASSERT_EQ(made.status, 0) << made.output;
    MeshImporter importer("two.gltf");
    const aiScene *scene = importer.getScene();
    ASSERT_NE(scene, nullptr);
    std::vector<std::unique_ptr<ObjectMesh>> objects;
    Vector<Node *> nodes;
    std::vector<std::pair<const aiNode *, mat4>> stack = {{scene->mRootNode, mat4_identity}};
    while (!stack.empty()) {
        auto [node, parent] = stack.back();
        stack.pop_back();
        mat4 world = parent * matrixOf(node->mTransformation);
        for (unsigned k = 0; k < node->mNumMeshes; k++) {
            const aiMesh *m = scene->mMeshes[node->mMeshes[k]];
            Mesh *mesh = new Mesh();
            std::vector<MeshVertex> vertices;
            for (unsigned i = 0; i < m->mNumVertices; i++)
                vertices.push_back(MeshImporter::vertexOf(m, i));
            std::vector<int> indices;
            for (unsigned f = 0; f < m->mNumFaces; f++) {
                for (unsigned c = 0; c < 3; c++)
                    indices.push_back(int(m->mFaces[f].mIndices[c]));
            }
            mesh->addSurface(m->mName.C_Str(), vertices.data(), int(vertices.size()),
                             indices.data(), int(indices.size()));
            std::string name = "gltf" + std::to_string(node->mMeshes[k]);
            objects.push_back(std::make_unique<ObjectMesh>(name.c_str(), mesh));
            objects.back()->setWorldTransform(world);
            nodes.append(objects.back().get());
        }
        for (unsigned i = 0; i < node->mNumChildren; i++)
            stack.push_back({node->mChildren[i], world});
    }
    ASSERT_EQ(nodes.size(), 2);
    ASSERT_EQ(editor->saveMesh("two.mesh", nodes), 1);

    std::unique_ptr<Mesh> mesh = exported("two.mesh");
    MeshImporter reference("two.gltf",
                           MeshImporter::DEFAULT_FLAGS | aiProcess_PreTransformVertices);
    ASSERT_NE(reference.getScene(), nullptr);
    ASSERT_EQ(mesh->getNumSurfaces(), int(reference.getScene()->mNumMeshes));
    for (int s = 0; s < mesh->getNumSurfaces(); s++) {
        const MeshSurface &surface = mesh->getSurface(s);
        const aiMesh *m = nullptr;
        for (unsigned k = 0; k < reference.getScene()->mNumMeshes; k++) {
            if (reference.getScene()->mMeshes[k]->mName == aiString(surface.name))
                m = reference.getScene()->mMeshes[k];
        }
        ASSERT_NE(m, nullptr) << surface.name;
        ASSERT_EQ(surface.num_vertex, int(m->mNumVertices)) << surface.name;
        ASSERT_EQ(surface.num_indices, int(m->mNumFaces) * 3) << surface.name;
        for (int i = 0; i < surface.num_vertex; i++) {
            MeshVertex expected = MeshImporter::vertexOf(m, unsigned(i));
            const MeshVertex &v = surface.vertex[i];
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(v.position[k], expected.position[k], 1e-5f) << surface.name << i;
                EXPECT_NEAR(v.normal[k], expected.normal[k], 4e-5f) << surface.name << i;
            }
            EXPECT_EQ(v.texcoord, expected.texcoord) << surface.name << i;
        }
        for (int i = 0; i < surface.num_indices; i++)
            EXPECT_EQ(surface.indices[i], int(m->mFaces[i / 3].mIndices[i % 3])) << i;
    }
}

// Mesh objects take their enabled surfaces; a disabled node gives nothing, its decals neither;
// a cluster gives each enabled surface once per instance, placed by the instance; an empty list
// writes an empty file; a name without the ".mesh" extension writes nothing.
TEST_F(EditorMeshTest, MeshesClustersDecalsAndTheFileName) {
    std::string three = boxesFile("three", 3);
    ObjectMesh mesh(three.c_str(), int(0));
    mesh.setWorldTransform(translate(0.0f, 0.0f, 10.0f));
    mesh.setEnabled(0, 1);
    ObjectDecalPiece *piece = new ObjectDecalPiece(&mesh, 2);
    const ObjectDecalPoint points[3] = {
        {vec4(3.5f, -0.5f, 0.5f, 1.0f), vec4(0, 0, 1, 0), vec4(1.0f, 2.0f, 3.0f, 2.0f)},
        {vec4(4.5f, -0.5f, 0.5f, 1.0f), vec4(0, 0, 1, 0), vec4(2.0f, 1.0f, 1.0f, 4.0f)},
        {vec4(4.5f, 0.5f, 0.5f, 1.0f), vec4(0, 0, 1, 0), vec4(0.5f, 0.25f, 0.0f, 0.5f)}};
    piece->addPolygon(points, 3);
    piece->setDirty(1);
    mesh.addObjectDecal(piece, 2);
    engine_globals.frame++;

    std::string pair = boxesFile("pair", 2);
    ObjectMeshCluster cluster(pair.c_str());
    cluster.setWorldTransform(rotateZ(90.0f));
    Vector<mat4> instances;
    for (int j = 0; j < 4; j++)
        instances.append(translate(0.0f, 5.0f * float(j), 0.0f) * rotateX(30.0f * float(j)));
    cluster.createMeshes(instances);
    cluster.setEnabled(0, 1);
    cluster.setEnabled(1, 1);

    Vector<Node *> nodes;
    nodes.append(&mesh);
    nodes.append(&cluster);
    ASSERT_EQ(editor->saveMesh("nodes.mesh", nodes), 1);
    std::unique_ptr<Mesh> out = exported("nodes.mesh");
    EXPECT_EQ(surfaceNames(*out), (std::vector<std::string>{"s0", "s2", "decal_0000", "s0", "s1",
                                                            "s0", "s1", "s0", "s1", "s0", "s1"}));
    const MeshSurface &s2 = out->getSurface(1);
    EXPECT_NEAR(s2.bound_box.getMin().x, 3.5f, 1e-5f);
    EXPECT_NEAR(s2.bound_box.getMin().z, 9.5f, 1e-5f);
    const MeshSurface &decal = out->getSurface(2);
    ASSERT_EQ(decal.num_vertex, 3);
    ASSERT_EQ(decal.num_indices, 3);
    const vec4 texcoords[3] = {vec4(0.5f, 1.0f, 1.5f, 1.0f), vec4(0.5f, 0.25f, 0.25f, 1.0f),
                               vec4(1.0f, 0.5f, 0.0f, 1.0f)};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(decal.vertex[i].texcoord, texcoords[i]) << i;
        EXPECT_NEAR(decal.vertex[i].position.z, 10.5f, 1e-5f) << i;
    }
    Mesh source;
    ASSERT_EQ(source.load(pair.c_str()), 1);
    for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 2; i++) {
            const MeshSurface &placed = out->getSurface(3 + j * 2 + i);
            const MeshSurface &original = source.getSurface(i);
            ASSERT_EQ(placed.num_vertex, original.num_vertex);
            for (int k = 0; k < placed.num_vertex; k++) {
                vec3 expected = instances[j] * original.vertex[k].position;
                for (int c = 0; c < 3; c++)
                    EXPECT_NEAR(placed.vertex[k].position[c], expected[c], 1e-5f) << j << i << k;
            }
        }
    }

    mesh.setEnabled(0);
    nodes.clear();
    nodes.append(&mesh);
    ASSERT_EQ(editor->saveMesh("none.mesh", nodes), 1);
    EXPECT_EQ(exported("none.mesh")->getNumSurfaces(), 0);
    ASSERT_EQ(editor->saveMesh("EMPTY.MESH", Vector<Node *>()), 1);
    EXPECT_EQ(exported("EMPTY.MESH")->getNumSurfaces(), 0);
    LogRecorder log;
    EXPECT_EQ(editor->saveMesh("nodes.obj", nodes), 0);
    EXPECT_EQ(log.errors, "Mesh::save(): unknown format of \"nodes.obj\" file\n");
    EXPECT_FALSE(std::filesystem::exists("nodes.obj"));
}

/* Dynamic surfaces give only the vertices their indices use, numbered in order of first use:
 * indices 10, 11, 12 give vertices 0, 1, 2. A triangle naming a vertex past the count is left
 * out with one error for its surface; line surfaces give nothing.
 */
TEST_F(EditorMeshTest, DynamicSurfacesTakeTheVerticesTheyUse) {
    ObjectMeshDynamic dynamic;
    for (int i = 0; i < 13; i++) {
        dynamic.addVertex(vec3(float(i), float(i * i), 1.0f));
        dynamic.addNormal(vec3(0.0f, 0.0f, 1.0f));
        dynamic.addTexCoord(vec4(float(i) / 16.0f, 0.5f, 0.25f, float(i) / 32.0f));
    }
    for (int index : {0, 1, 2, 2, 1, 3})
        dynamic.addIndex(index);
    dynamic.addSurface("first");
    for (int index : {12, 10, 11})
        dynamic.addIndex(index);
    dynamic.addSurface("second");
    for (int index : {4, 5, 400, 6, 7, 8})
        dynamic.addIndex(index);
    dynamic.addSurface("third");
    for (int index : {0, 1})
        dynamic.addIndex(index);
    dynamic.addSurface("lines");
    dynamic.setSurfaceMode(ObjectMeshDynamic::MODE_LINES, 3);
    Vector<Node *> nodes;
    nodes.append(&dynamic);
    LogRecorder log;
    ASSERT_EQ(editor->saveMesh("dynamic.mesh", nodes), 1);
    EXPECT_EQ(log.errors, "Editor::saveMesh(): bad vertex index in \"third\" surface of \"\" node\n");
    std::unique_ptr<Mesh> out = exported("dynamic.mesh");
    ASSERT_EQ(surfaceNames(*out), (std::vector<std::string>{"first", "second", "third"}));
    struct Case {
        int surface;
        std::vector<int> sources;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {1, {12, 10, 11}, {0, 1, 2}},
        {2, {6, 7, 8}, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        const MeshSurface &s = out->getSurface(c.surface);
        ASSERT_EQ(s.num_vertex, int(c.sources.size())) << c.surface;
        EXPECT_EQ(std::vector<int>(s.indices, s.indices + s.num_indices), c.indices) << c.surface;
        for (int i = 0; i < s.num_vertex; i++) {
            const ObjectMeshDynamic::Vertex &v = dynamic.getVertexData(c.sources[size_t(i)]);
            EXPECT_EQ(s.vertex[i].position, v.xyz) << c.surface << i;
            EXPECT_EQ(s.vertex[i].texcoord, v.texcoord) << c.surface << i;
        }
    }
}

/* A terrain of 2 x 1 patches from a 16-bit height image made by ImageMagick: two surfaces named
 * by column and row, 66049 vertices and 393216 indices each, less 6 for a hole; heights are
 * numpy's read of the image times the height scale within the terrain's 15-bit storage, texture
 * coordinates the patch's own. A disabled terrain surface leaves the node out.
 */
TEST_F(EditorMeshTest, TerrainPatchesFollowTheHeightImage) {
    ProcessResult made =
        runProgram({"convert", "-size", "513x257", "-seed", "5", "plasma:fractal", "-colorspace",
                    "gray", "-depth", "16", "heights.png"},
                   {.errors_too = true});
    ASSERT_EQ(made.status, 0) << made.output;
    Image image;
    ASSERT_EQ(image.load("heights.png"), 1);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R16);
    const float step = 0.5f, height = 20.0f;
    ObjectTerrain terrain;
    ASSERT_EQ(terrain.create(image, step, height), 1);
    terrain.setHole(300, 10, 1);
    terrain.setWorldTransform(translate(100.0f, 0.0f, 0.0f));
    Vector<Node *> nodes;
    nodes.append(&terrain);
    ASSERT_EQ(editor->saveMesh("terrain.mesh", nodes), 1);
    std::unique_ptr<Mesh> out = exported("terrain.mesh");
    ASSERT_EQ(surfaceNames(*out), (std::vector<std::string>{"terrain_00x00", "terrain_01x00"}));

    const char *script = R"(
import subprocess, sys
import numpy as np
raw = subprocess.run(['convert', 'heights.png', '-depth', '16', '-endian', 'LSB', 'gray:-'],
                     check=True, capture_output=True).stdout
heights = np.frombuffer(raw, dtype='<u2').reshape(257, 513)
sys.stdout.write(' '.join(str(v) for v in heights.ravel()))
)";
    ProcessResult read = runProgram({"/usr/bin/python3", "-c", script});
    ASSERT_EQ(read.status, 0) << read.output;
    std::istringstream values(read.output);
    std::vector<float> expected(257 * 513);
    for (float &value : expected) {
        int sample = 0;
        values >> sample;
        value = float(sample) / 65535.0f * height;
    }
    for (int col = 0; col < 2; col++) {
        const MeshSurface &s = out->getSurface(col);
        ASSERT_EQ(s.num_vertex, 66049) << col;
        EXPECT_EQ(s.num_indices, col == 0 ? 393216 : 393210) << col;
        for (int j = 0; j < 257; j++) {
            for (int i = 0; i < 257; i++) {
                const MeshVertex &v = s.vertex[j * 257 + i];
                int gx = col * 256 + i;
                ASSERT_NEAR(v.position.x, 100.0f + float(gx) * step, 1e-4f) << col << i << j;
                ASSERT_NEAR(v.position.y, float(j) * step, 1e-4f) << col << i << j;
                ASSERT_NEAR(v.position.z, expected[size_t(j * 513 + gx)], height / 32767.0f)
                    << col << i << j;
                float s_t[2] = {float(i) / 256.0f, float(j) / 256.0f};
                ASSERT_EQ(v.texcoord, vec4(s_t[0], s_t[1], s_t[0], s_t[1])) << col << i << j;
            }
        }
    }
    terrain.setEnabled(0, 0);
    ASSERT_EQ(editor->saveMesh("none.mesh", nodes), 1);
    EXPECT_EQ(exported("none.mesh")->getNumSurfaces(), 0);
}

/* A skinned surface of two bones, vertices weighted to one or both, posed by bone transforms of
 * the object's own: each exported vertex is numpy's linear-blend skinning of its weights with
 * the skin matrices (bone transform times inverse bind), then the object's world transform.
 */
TEST_F(EditorMeshTest, SkinnedSurfacesAreNumpysLinearBlendSkinning) {
    MeshSkinned source;
    source.addBone("root", -1);
    source.addBone("arm", 0);
    MeshSkinnedTransform bind[2] = {MeshSkinnedTransform::identity(),
                                    MeshSkinnedTransform::identity()};
    bind[1].position = vec4(1.0f, 0.0f, 0.0f, 1.0f);
    source.addFrame(bind);
    std::vector<MeshSkinnedVertex> vertices(6);
    for (int i = 0; i < 6; i++) {
        MeshSkinnedVertex &v = vertices[size_t(i)];
        v.position = vec3(0.4f * float(i), 0.1f * float(i % 3), 0.2f);
        v.normal = normalize(vec3(0.1f * float(i), 1.0f, 0.3f));
        v.tangent = vec4(1.0f, 0.0f, 0.0f, 1.0f);
        v.texcoord = vec4(0.125f * float(i), 0.5f, 0.0f, 1.0f);
        float w = float(i) / 5.0f;
        v.num_weights = i == 0 ? 1 : 2;
        v.weights[0] = {0, i == 0 ? 1.0f : 1.0f - w};
        v.weights[1] = {1, i == 0 ? 0.0f : w};
    }
    const int indices[6] = {0, 1, 2, 3, 4, 5};
    source.addSurface("skin", vertices.data(), 6, indices, 6);
    ASSERT_EQ(source.save("arm.smesh"), 1);

    ObjectMeshSkinned skinned("arm.smesh");
    skinned.setWorldTransform(translate(0.0f, 2.0f, -1.0f) * rotateY(20.0f));
    skinned.setBoneTransform(0, rotateZ(15.0f));
    skinned.setBoneTransform(1, translate(1.0f, 0.5f, 0.0f) * rotateX(40.0f) * rotateZ(25.0f));
    Vector<Node *> nodes;
    nodes.append(&skinned);
    ASSERT_EQ(editor->saveMesh("skinned.mesh", nodes), 1);
    std::unique_ptr<Mesh> out = exported("skinned.mesh");
    ASSERT_EQ(surfaceNames(*out), std::vector<std::string>{"skin"});

    MeshSkinned *mesh = skinned.getMeshSkinned();
    std::ostringstream data;
    data.precision(9);
    writeValues(data, skinned.getWorldTransform().mat, 16);
    for (int b = 0; b < 2; b++) {
        writeValues(data, skinned.getBoneTransform(b).mat, 16);
        writeValues(data, mesh->getBoneInverseBind(b).mat, 16);
    }
    // The surface as the file keeps it (its weights are stored in fewer bits).
    const MeshSkinnedSurface &loaded = mesh->getSurface(0);
    ASSERT_EQ(loaded.num_vertex, 6);
    for (int i = 0; i < loaded.num_vertex; i++) {
        const MeshSkinnedVertex &v = loaded.vertex[i];
        ASSERT_LE(v.num_weights, 2);
        writeValues(data, &v.position.x, 3);
        writeValues(data, &v.normal.x, 3);
        ASSERT_TRUE(v.num_weights < 2 || v.weights[1].bone == 1);
        data << v.weights[0].weight << " " << (v.num_weights == 2 ? v.weights[1].weight : 0.0f)
             << " ";
    }
    const char *script = R"(
import sys
import numpy as np
v = np.array(sys.stdin.read().split(), dtype=np.float64)
world = v[:16].reshape(4, 4).T
skins = [v[16 + 32 * b:32 + 32 * b].reshape(4, 4).T @ v[32 + 32 * b:48 + 32 * b].reshape(4, 4).T
         for b in range(2)]
for record in v[80:].reshape(-1, 8):
    p, n, w = np.append(record[:3], 1.0), record[3:6], record[6:8]
    skin = w[0] * skins[0] + w[1] * skins[1]
    position = (world @ skin @ p)[:3]
    normal = world[:3, :3] @ skin[:3, :3] @ n
    print(*position, *(normal / np.linalg.norm(normal)))
)";
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", script}, {.input = data.str()});
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream expected(result.output);
    const MeshSurface &s = out->getSurface(0);
    ASSERT_EQ(s.num_vertex, 6);
    for (int i = 0; i < 6; i++) {
        float values[6];
        for (float &value : values)
            expected >> value;
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(s.vertex[i].position[k], values[k], 1e-5f) << i;
            EXPECT_NEAR(s.vertex[i].normal[k], values[3 + k], 4e-5f) << i;
        }
        EXPECT_EQ(s.vertex[i].texcoord, vertices[size_t(i)].texcoord) << i;
    }
}

// Mesh files as nodes: the four extensions in exact case, the node left to the caller.
TEST_F(EditorMeshTest, LoadMeshTakesTheFourExtensions) {
    struct Case {
        const char *name;
        int type;
    };
    const Case cases[] = {
        {"box.mesh", Node::OBJECT_MESH},          {"BOX.MESH", Node::OBJECT_MESH},
        {"arm.smesh", Node::OBJECT_MESH_SKINNED}, {"ARM.SMESH", Node::OBJECT_MESH_SKINNED},
        {"box.Mesh", -1},                         {"arm.sMesh", -1},
        {"box", -1},                              {"box.mesh.obj", -1},
    };
    for (const Case &c : cases) {
        LogRecorder log;
        std::unique_ptr<Node> node(editor->loadMesh(c.name));
        if (c.type == -1) {
            EXPECT_EQ(node, nullptr) << c.name;
            EXPECT_EQ(log.errors, std::string("Editor::loadMesh(): unknown type of \"") + c.name +
                                      "\" file\n");
            continue;
        }
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->getType(), c.type) << c.name;
        EXPECT_EQ(editor->isNode(node.get()), 0) << c.name;
    }
    EXPECT_EQ(editor->getNumNodes(), 0);
}
