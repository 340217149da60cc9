// Meshes of the application's own against assimp: an OBJ fixture that Python writes, read by
// assimp, packed into the 14-float vertices, added as surfaces, saved and loaded by a second
// handle; surface transforms against GLM; a glTF skin that Python writes, its bones and
// weights through a skinned mesh and its file; and the numbers the handles refuse.

#include "ClientOracle.h"

#include "Velorin/Mesh.h"
#include "Velorin/MeshSkinned.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Two objects: a quad (a face of four corners, which assimp splits) and a triangle.
const char *const MESH_FIXTURE = R"(o quad
v -1.0 -1.0 0.5
v 1.0 -1.0 0.5
v 1.0 1.0 0.75
v -1.0 1.0 0.75
vt 0.0 0.0
vt 1.0 0.0
vt 1.0 1.0
vt 0.0 1.0
vn 0.0 -0.196116 0.980581
f 1/1/1 2/2/1 3/3/1 4/4/1
o triangle
v 0.0 0.0 2.0
v 3.0 0.0 2.0
v 0.0 0.125 5.0
vt 0.25 0.5
vt 0.75 0.5
vt 0.5 0.875
vn 0.0 -0.999133 0.041631
f 5/5/2 6/6/2 7/7/2
)";

struct ImportedSurface {
    std::string name;
    // Fourteen floats a vertex: position at 0, normal at 3, tangent at 6, texture coordinates at
    // 10. The vertex count is the size divided by 14.
    std::vector<float> packed;
    std::vector<int> indices;
};

std::vector<ImportedSurface> importSurfaces(const std::string &path) {
    // The importer owns the scene and frees it on return, so names, vertices and indices are all
    // copied out.
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, aiProcess_Triangulate);
    std::vector<ImportedSurface> surfaces;
    // A failed read gives an empty list, which the caller catches by checking the number of
    // surfaces.
    if (scene == nullptr)
        return surfaces;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh *mesh = scene->mMeshes[m];
        ImportedSurface s{mesh->mName.C_Str(), {}, {}};
        for (unsigned v = 0; v < mesh->mNumVertices; v++) {
            // Normals and the first set of texture coordinates are read without a test for their
            // presence, so every face of the fixture has to name both.
            const aiVector3D &p = mesh->mVertices[v], &n = mesh->mNormals[v],
                             &t = mesh->mTextureCoords[0][v];
            // The tangent is a placeholder, since the mesh works out its own from the texture
            // coordinates; the last two texture values are unused and zero.
            s.packed.insert(s.packed.end(),
                            {p.x, p.y, p.z, n.x, n.y, n.z, 1.0f, 0.0f, 0.0f, 1.0f, t.x, t.y,
                             0.0f, 0.0f});
        }
        for (unsigned f = 0; f < mesh->mNumFaces; f++) {
            for (unsigned i = 0; i < mesh->mFaces[f].mNumIndices; i++)
                s.indices.push_back(int(mesh->mFaces[f].mIndices[i]));
        }
        surfaces.push_back(s);
    }
    return surfaces;
}

// Each vertex and index of the mesh against the imported surfaces; normals within tolerance.
void expectMeshHolds(Velorin::Mesh *mesh, const std::vector<ImportedSurface> &surfaces,
                     float normal_tolerance) {
    // A fatal assertion leaves this helper but not the test that called it. It stops the loops
    // below from reading surfaces that are not there.
    ASSERT_EQ(mesh->getNumSurfaces(), int(surfaces.size()));
    for (int s = 0; s < int(surfaces.size()); s++) {
        const ImportedSurface &imported = surfaces[size_t(s)];
        SCOPED_TRACE(imported.name);
        EXPECT_EQ(mesh->findSurface(imported.name.c_str()), s);
        int num_vertex = int(imported.packed.size()) / 14;
        ASSERT_EQ(mesh->getNumVertex(s), num_vertex);
        for (int v = 0; v < num_vertex; v++) {
            const float *p = &imported.packed[size_t(v) * 14];
            Velorin::vec3 position = mesh->getVertex(v, s), normal = mesh->getNormal(v, s);
            Velorin::vec4 texcoord = mesh->getTexCoord(v, s);
            // Positions and texture coordinates must match exactly, after a save and load too. The
            // fixture uses fractions such as 0.125 and 0.875, which binary floats hold without
            // rounding.
            EXPECT_EQ(position.x, p[0]);
            EXPECT_EQ(position.y, p[1]);
            EXPECT_EQ(position.z, p[2]);
            EXPECT_NEAR(normal.x, p[3], normal_tolerance);
            EXPECT_NEAR(normal.y, p[4], normal_tolerance);
            EXPECT_NEAR(normal.z, p[5], normal_tolerance);
            EXPECT_EQ(texcoord.x, p[10]);
            EXPECT_EQ(texcoord.y, p[11]);
        }
        // Gathering the indices into a list first means that a wrong count fails the same
        // comparison as a wrong value.
        std::vector<int> indices;
        for (int i = 0; i < mesh->getNumIndices(s); i++)
            indices.push_back(mesh->getIndex(i, s));
        EXPECT_EQ(indices, imported.indices);
    }
}

TEST(ClientMesh, SurfacesFromAssimpSaveAndLoad) {
    std::string obj = clientTempPath("fixture.obj"), saved = clientTempPath("saved.mesh");
    // Each request to the oracle is one line, and the fixture has many, so its text travels in hex
    // after the path.
    askOracle("file", {obj + " " + hexOf(MESH_FIXTURE)});
    std::vector<ImportedSurface> surfaces = importSurfaces(obj);
    ASSERT_EQ(surfaces.size(), 2u);
    // Triangulation splits the quad into two triangles, hence six indices from four corners.
    EXPECT_EQ(surfaces[0].indices.size(), 6u);

    Velorin::Mesh *mesh = Velorin::Mesh::create_mesh();
    for (const ImportedSurface &s : surfaces)
        EXPECT_NE(mesh->addSurface(s.name.c_str(), s.packed.data(), int(s.packed.size()) / 14,
                                   s.indices.data(), int(s.indices.size())),
                  0);
    // The mesh renormalises the normals it is given.
    expectMeshHolds(mesh, surfaces, 1e-6f);
    EXPECT_EQ(mesh->findSurface(nullptr), -1);
    EXPECT_EQ(mesh->findSurface("none"), -1);

    // Saving comes before the surfaces are appended and cleared below, so the loaded copy can
    // serve as an unchanged source for them.
    ASSERT_EQ(mesh->save(saved.c_str()), 1);
    Velorin::Mesh *loaded = Velorin::Mesh::create_mesh();
    ASSERT_EQ(loaded->load(saved.c_str()), 1);
    // The file keeps normals in 16 bits a component.
    expectMeshHolds(loaded, surfaces, 1.0f / 16384.0f);

    // A surface of another mesh, through a Ptr: appended with shifted indices, or as a new one.
    Velorin::Ptr<Velorin::Mesh> source(loaded);
    // Surface number 0 of the source, the quad, is appended to surface 1 of this mesh, the
    // triangle. The loaded mesh is held by source from here on and gets no release() of its own.
    EXPECT_EQ(mesh->addMeshSurface(1, source, 0), 1);
    EXPECT_EQ(mesh->getNumVertex(1), 3 + 4);
    // The triangle's own indices fill places 0 to 2, so place 3 is the first from the quad. It
    // must be raised by the three vertices already there: 0 becomes 3.
    EXPECT_EQ(mesh->getIndex(3, 1), 3 + surfaces[0].indices[0]);
    // Given a name in place of a number, the call makes a new surface. Source surface 1 is still
    // the plain triangle of three indices, as the append changed this mesh and not the source.
    EXPECT_NE(mesh->addMeshSurface("copy", source, 1), 0);
    EXPECT_EQ(mesh->getNumSurfaces(), 3);
    EXPECT_STREQ(mesh->getSurfaceName(2), "copy");
    EXPECT_EQ(mesh->getNumIndices(2), 3);
    mesh->clear();
    EXPECT_EQ(mesh->getNumSurfaces(), 0);
    Velorin::Mesh::release(mesh);
    // Made and deleted without a load: nothing stays behind (ASan).
    Velorin::Mesh::release(Velorin::Mesh::create_mesh());
    // Releasing a null pointer has to be harmless.
    Velorin::Mesh::release(nullptr);
    unlink(obj.c_str());
    unlink(saved.c_str());
}

// Positions by the matrix; normals and tangents by its rotation, renormalised.
TEST(ClientMesh, SurfaceTransformsMatchGlm) {
    // The normals have unit length, and the texture coordinates (0, 0), (1, 0) and (0, 1) span an
    // area, without which no tangent direction could be derived from them.
    const float packed[3 * 14] = {
        1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0,  //
        0, 2, 0, 0, 0.6f, 0.8f, 0, 1, 0, 1, 1, 0, 0, 0,  //
        0, 0, 3, 0.6f, 0, 0.8f, 0, 0, 1, 1, 0, 1, 0, 0,
    };
    const int indices[3] = {0, 1, 2};
    // The cases are a plain quarter turn with a move, a turn about a slanted axis with a scale of
    // 2, and a turn beyond 180 degrees with a scale of one half and no move.
    const struct {
        glm::vec3 move, axis;
        float degrees, scale;
    } cases[] = {
        {{1, 2, 3}, {0, 0, 1}, 90.0f, 1.0f},
        {{-4, 0.5f, 2}, {1, 1, 1}, 37.0f, 2.0f},
        {{0, 0, 0}, {0.2f, -1, 0.3f}, 200.0f, 0.5f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.degrees);
        // A fresh mesh for each case, because a transform rewrites the vertices and a second one
        // would add to the first.
        Velorin::Mesh *mesh = Velorin::Mesh::create_mesh();
        ASSERT_NE(mesh->addSurface("s", packed, 3, indices, 3), 0);
        // The mesh derives the tangents from the texture coordinates.
        std::vector<glm::vec3> tangents;
        // Read before the transform, which overwrites them; they are the input for the expected
        // tangents below.
        for (int v = 0; v < 3; v++) {
            Velorin::vec4 t = mesh->getTangent(v, 0);
            tangents.push_back(glm::vec3(t.x, t.y, t.z));
        }
        // GLM multiplies each step on the right, so a vertex is scaled first, then turned, then
        // moved.
        glm::mat4 m = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), c.move),
                                             glm::radians(c.degrees), glm::normalize(c.axis)),
                                 glm::vec3(c.scale));
        EXPECT_EQ(mesh->setSurfaceTransform(Velorin::mat4(glm::value_ptr(m)), 0), 1);
        for (int v = 0; v < 3; v++) {
            const float *p = &packed[v * 14];
            glm::vec4 position = m * glm::vec4(p[0], p[1], p[2], 1.0f);
            // The scale is the same on all axes, so the upper three by three block followed by
            // normalising gives the pure rotation of the normal. An uneven scale would need the
            // inverse transpose here.
            glm::vec3 normal = glm::normalize(glm::mat3(m) * glm::vec3(p[3], p[4], p[5]));
            glm::vec3 tangent = glm::normalize(glm::mat3(m) * tangents[size_t(v)]);
            Velorin::vec3 got = mesh->getVertex(v, 0), got_normal = mesh->getNormal(v, 0);
            Velorin::vec4 got_tangent = mesh->getTangent(v, 0);
            EXPECT_NEAR(got.x, position.x, 1e-5f);
            EXPECT_NEAR(got.y, position.y, 1e-5f);
            EXPECT_NEAR(got.z, position.z, 1e-5f);
            EXPECT_NEAR(got_normal.x, normal.x, 1e-5f);
            EXPECT_NEAR(got_normal.y, normal.y, 1e-5f);
            EXPECT_NEAR(got_normal.z, normal.z, 1e-5f);
            // The direction of the tangent is compared; its w is left out.
            EXPECT_NEAR(got_tangent.x, tangent.x, 1e-5f);
            EXPECT_NEAR(got_tangent.y, tangent.y, 1e-5f);
            EXPECT_NEAR(got_tangent.z, tangent.z, 1e-5f);
        }
        Velorin::Mesh::release(mesh);
    }
}

// Numbers outside their ranges: the message, nothing changed, the getters' empty answers.
TEST(ClientMesh, BadNumbersAreRefused) {
    const float packed[3 * 14] = {};
    const int indices[3] = {0, 1, 2};
    // With three vertices the last valid index is 2, so 3 is the first one out of range.
    const int bad_indices[3] = {0, 1, 3};
    Velorin::Mesh *mesh = Velorin::Mesh::create_mesh();
    ASSERT_NE(mesh->addSurface("s", packed, 3, indices, 3), 0);
    // Every vertex of the surface is zero, so if the refused setVertex() wrote this anywhere, a
    // nonzero position would give it away.
    Velorin::vec3 far(5.0f, 6.0f, 7.0f);
    const struct {
        const char *what;
        // Each call boils down to one int. For a setter that is what the getter reports
        // afterwards, so the expected value also shows that the refused number was not stored. The
        // lambdas copy the mesh pointer and all work on the same mesh.
        std::function<int()> call;
        int expected;
        const char *message;
    } cases[] = {
        {"getNumVertex -1", [=] { return mesh->getNumVertex(-1); }, 0,
         "Velorin::Mesh::getNumVertex(): bad surface number -1"},
        {"getNumIndices 1", [=] { return mesh->getNumIndices(1); }, 0,
         "Velorin::Mesh::getNumIndices(): bad surface number 1"},
        {"getSurfaceName 1", [=] { return mesh->getSurfaceName(1) == nullptr; }, 1,
         "Velorin::Mesh::getSurfaceName(): bad surface number 1"},
        {"setVertex 3", [=] { mesh->setVertex(3, far, 0); return 0; }, 0,
         "Velorin::Mesh::setVertex(): bad vertex number 3"},
        {"getVertex 3", [=] { return int(mesh->getVertex(3, 0).x); }, 0,
         "Velorin::Mesh::getVertex(): bad vertex number 3"},
        {"getNormal in surface 1", [=] { return int(mesh->getNormal(0, 1).x); }, 0,
         "Velorin::Mesh::getNormal(): bad surface number 1"},
        {"getIndex 3", [=] { return mesh->getIndex(3, 0); }, -1,
         "Velorin::Mesh::getIndex(): bad index number 3"},
        {"setIndex to 3", [=] { mesh->setIndex(0, 3, 0); return mesh->getIndex(0, 0); }, 0,
         "Velorin::Mesh::setIndex(): index 3 is out of 3 vertices"},
        {"setSurfaceTransform 1",
         [=] { return mesh->setSurfaceTransform(Velorin::mat4(), 1); }, 0,
         "Velorin::Mesh::setSurfaceTransform(): bad surface number 1"},
        {"addSurface index 3", [=] { return mesh->addSurface("t", packed, 3, bad_indices, 3); },
         0, "Velorin::Mesh::addSurface(): index 3 is out of 3 vertices"},
        {"addSurface count -1", [=] { return mesh->addSurface("t", packed, -1, indices, 3); }, 0,
         "Velorin::Mesh::addSurface(): bad vertex or index count -1 3"},
        {"addSurface list of 2", [=] { return mesh->addSurface("t", packed, 2, 0); }, 0,
         "Velorin::Mesh::addSurface(): bad vertex count 2"},
        {"addMeshSurface null",
         [=] { return mesh->addMeshSurface(0, Velorin::Ptr<Velorin::Mesh>(), 0); }, 0,
         "Velorin::Mesh::addMeshSurface(): mesh is NULL"},
        {"addMeshSurface into 1",
         [=] {
             // The source here is valid and has a surface 0, so the complaint can only be about
             // the target: this mesh has surface 0 and no surface 1.
             Velorin::Ptr<Velorin::Mesh> copy(Velorin::Mesh::create_mesh());
             copy->addSurface("c", packed, 3, indices, 3);
             return mesh->addMeshSurface(1, copy, 0);
         },
         0, "Velorin::Mesh::addMeshSurface(): bad surface number 1"},
        {"addMeshSurface from -1",
         [=] {
             // The Ptr is local to the lambda, so the temporary mesh lives no longer than the
             // call.
             Velorin::Ptr<Velorin::Mesh> copy(Velorin::Mesh::create_mesh());
             return mesh->addMeshSurface("c", copy, -1);
         },
         0, "Velorin::Mesh::addMeshSurface(): bad surface number -1"},
    };
    for (const auto &c : cases) {
        // Google Test allows one capture of stderr at a time, so each one must be closed by
        // GetCapturedStderr() before the next case opens its own.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(), c.expected) << c.what;
        std::string errors = testing::internal::GetCapturedStderr();
        // The message is looked for inside the output, so a prefix or line ending around it does
        // not matter.
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
    }
    // Nothing changed.
    EXPECT_EQ(mesh->getNumSurfaces(), 1);
    // The counts, an index and a vertex of the first surface are read again after all the
    // refusals, because a call may report an error and still have written something.
    EXPECT_EQ(mesh->getNumVertex(0), 3);
    EXPECT_EQ(mesh->getNumIndices(0), 3);
    EXPECT_EQ(mesh->getIndex(0, 0), 0);
    EXPECT_EQ(mesh->getVertex(2, 0).x, 0.0f);
    Velorin::Mesh::release(mesh);
}

// A skinned surface as assimp reads it: the bones in its order with their parents (-1 for a
// root), each vertex's (bone, weight) pairs sorted by bone, and the indices.
struct ImportedSkin {
    std::vector<std::string> bones;
    // Runs parallel to bones: each entry is a position in that list, so the two must keep the same
    // order.
    std::vector<int> parents;
    std::vector<std::vector<std::pair<int, float>>> weights;
    std::vector<float> positions;
    std::vector<int> indices;
};

ImportedSkin importSkin(const std::string &path) {
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, aiProcess_Triangulate);
    ImportedSkin skin;
    // Anything but exactly one mesh gives an empty skin, which the caller's checks on the number
    // of bones and vertices turn into a failure.
    if (scene == nullptr || scene->mNumMeshes != 1)
        return skin;
    const aiMesh *mesh = scene->mMeshes[0];
    // Maps each bone name to its position, so that a parent found by name can be turned into a
    // number.
    std::map<std::string, int> number;
    for (unsigned b = 0; b < mesh->mNumBones; b++) {
        skin.bones.push_back(mesh->mBones[b]->mName.C_Str());
        number[skin.bones.back()] = int(b);
    }
    // A second pass, because a parent may come later in the list than its child and the map must
    // be complete first.
    for (const std::string &bone : skin.bones) {
        // The hierarchy is kept in the scene's nodes and not in the bones, so the node of the same
        // name is looked up to find the parent. If that parent is no bone, such as a plain scene
        // node, the bone counts as a root.
        const aiNode *node = scene->mRootNode->FindNode(bone.c_str());
        auto parent = node && node->mParent ? number.find(node->mParent->mName.C_Str())
                                            : number.end();
        skin.parents.push_back(parent == number.end() ? -1 : parent->second);
    }
    // Sized before the next loop, which reaches the vertices by number and in any order.
    skin.weights.resize(mesh->mNumVertices);
    for (unsigned b = 0; b < mesh->mNumBones; b++) {
        for (unsigned w = 0; w < mesh->mBones[b]->mNumWeights; w++) {
            const aiVertexWeight &weight = mesh->mBones[b]->mWeights[w];
            // Assimp lists the vertices of each bone; this turns it round into the bones of each
            // vertex.
            skin.weights[weight.mVertexId].push_back({int(b), weight.mWeight});
        }
    }
    for (auto &pairs : skin.weights)
        std::sort(pairs.begin(), pairs.end());
    for (unsigned v = 0; v < mesh->mNumVertices; v++)
        skin.positions.insert(skin.positions.end(),
                              {mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z});
    for (unsigned f = 0; f < mesh->mNumFaces; f++) {
        for (unsigned i = 0; i < mesh->mFaces[f].mNumIndices; i++)
            skin.indices.push_back(int(mesh->mFaces[f].mIndices[i]));
    }
    return skin;
}

// The pairs of a vertex of a skinned mesh, sorted by bone.
std::vector<std::pair<int, float>> meshWeights(Velorin::MeshSkinned *mesh, int num) {
    // Bones and weights come in two vectors of four slots, where slot i of one belongs to slot i
    // of the other.
    Velorin::ivec4 bones = mesh->getBones(num, 0);
    Velorin::vec4 weights = mesh->getWeights(num, 0);
    const int b[4] = {bones.x, bones.y, bones.z, bones.w};
    const float w[4] = {weights.x, weights.y, weights.z, weights.w};
    std::vector<std::pair<int, float>> pairs;
    // Slots beyond the vertex's own count are left out, so whatever they hold cannot upset the
    // comparison.
    for (int i = 0; i < mesh->getNumWeights(num, 0); i++)
        pairs.push_back({b[i], w[i]});
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Run on the mesh just built and again on the one loaded from its file, so both answer to the same
// imported data.
void expectSkinHeld(Velorin::MeshSkinned *mesh, const ImportedSkin &skin) {
    ASSERT_EQ(mesh->getNumBones(), int(skin.bones.size()));
    for (int b = 0; b < int(skin.bones.size()); b++) {
        EXPECT_STREQ(mesh->getBoneName(b), skin.bones[size_t(b)].c_str());
        EXPECT_EQ(mesh->getBoneParent(b), skin.parents[size_t(b)]);
        EXPECT_EQ(mesh->findBone(skin.bones[size_t(b)].c_str()), b);
    }
    ASSERT_EQ(mesh->getNumSurfaces(), 1);
    ASSERT_EQ(mesh->getNumVertex(0), int(skin.weights.size()));
    for (int v = 0; v < int(skin.weights.size()); v++) {
        // Pairs are compared exactly, weights included, so neither packing nor the file may round
        // them.
        EXPECT_EQ(meshWeights(mesh, v), skin.weights[size_t(v)]) << "vertex " << v;
        // Each vertex has three floats in positions, so its y is at v * 3 + 1; for vertex 2 that
        // is place 7.
        EXPECT_EQ(mesh->getVertex(v, 0).y, skin.positions[size_t(v) * 3 + 1]);
    }
    std::vector<int> indices;
    for (int i = 0; i < mesh->getNumIndices(0); i++)
        indices.push_back(mesh->getIndex(i, 0));
    EXPECT_EQ(indices, skin.indices);
}

TEST(ClientMesh, SkinsFromAssimpRoundTripThroughTheirFile) {
    std::string gltf = clientTempPath("skin.gltf"), saved = clientTempPath("skin.smesh");
    // The oracle writes the file itself and answers ok. Without that there is nothing to import,
    // so the test stops.
    ASSERT_EQ(askOracle("gltf", {gltf})[0], "ok");
    ImportedSkin skin = importSkin(gltf);
    // These counts are fatal because the loops below take their lengths from the imported skin:
    // with an empty one they would pass without checking anything.
    ASSERT_EQ(skin.bones.size(), 2u);
    ASSERT_EQ(skin.weights.size(), 3u);

    Velorin::MeshSkinned *mesh = Velorin::MeshSkinned::create_mesh_skinned();
    // The bones go in under assimp's order, so the bone numbers in the imported weights can be
    // used as they are.
    for (size_t b = 0; b < skin.bones.size(); b++)
        EXPECT_EQ(mesh->addBone(skin.bones[b].c_str(), skin.parents[b]), 1);
    // The bind pose: every bone at its parent's origin, unrotated.
    std::vector<float> frame;
    for (size_t b = 0; b < skin.bones.size(); b++)
        frame.insert(frame.end(), {0, 0, 0, 1, 0, 0, 0, 1});
    // A frame has no count of its own. It must hold eight floats for each bone added so far, 16
    // for the two here, so the bones come first.
    EXPECT_EQ(mesh->addFrame(frame.data()), 1);
    EXPECT_EQ(mesh->getNumFrames(), 1);
    // A vertex takes 23 words of four bytes: 14 floats, the number of weights, and four pairs of
    // bone and weight. That is 92 bytes a vertex and 276 for three; pairs not used stay zero.
    std::vector<unsigned char> packed(skin.weights.size() * 23 * 4);
    for (size_t v = 0; v < skin.weights.size(); v++) {
        float floats[14] = {skin.positions[v * 3], skin.positions[v * 3 + 1],
                            skin.positions[v * 3 + 2], 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
        int count = int(skin.weights[v].size());
        unsigned char *out = &packed[v * 23 * 4];
        // The record mixes floats and ints in a plain byte buffer, so each part is copied in by
        // its byte offset and not written through a cast pointer.
        std::memcpy(out, floats, sizeof(floats));
        std::memcpy(out + 14 * 4, &count, 4);
        for (int w = 0; w < count; w++) {
            // Pair w sits at words 15 + 2w and 16 + 2w: the first at 15 and 16, the fourth at 21
            // and 22, the end of the record. A vertex must not have more than four weights, or
            // this would run into the next one.
            std::memcpy(out + (15 + 2 * w) * 4, &skin.weights[v][size_t(w)].first, 4);
            std::memcpy(out + (16 + 2 * w) * 4, &skin.weights[v][size_t(w)].second, 4);
        }
    }
    EXPECT_EQ(mesh->addSurface("body", packed.data(), int(skin.weights.size()),
                               skin.indices.data(), int(skin.indices.size())),
              1);
    expectSkinHeld(mesh, skin);

    ASSERT_EQ(mesh->save(saved.c_str()), 1);
    Velorin::MeshSkinned *loaded = Velorin::MeshSkinned::create_mesh_skinned();
    ASSERT_EQ(loaded->load(saved.c_str()), 1);
    // The same exact checks as before saving, so bones, parents, weights and indices must all
    // survive the file.
    expectSkinHeld(loaded, skin);
    EXPECT_EQ(loaded->getNumFrames(), 1);

    // Bones and weights are set apart from each other.
    mesh->setBones(1, Velorin::ivec4(1, 0, 0, 0), 0);
    // Setting the weights comes after setting the bones and must leave them alone, which the two
    // checks below confirm on vertex 1.
    mesh->setWeights(1, Velorin::vec4(0.5f, 0.5f, 0.0f, 0.0f), 0);
    EXPECT_EQ(mesh->getBones(1, 0).x, 1);
    EXPECT_EQ(mesh->getWeights(1, 0).x, 0.5f);
    // A frame of another mesh by bone names, and a surface copied from it.
    Velorin::Ptr<Velorin::MeshSkinned> source(loaded);
    // The frame is added to the one already there, so the count goes from 1 to 2.
    EXPECT_EQ(mesh->addMeshFrame(source, 0), 1);
    EXPECT_EQ(mesh->getNumFrames(), 2);
    EXPECT_EQ(mesh->addMeshSurface("copy", source, 0), 1);
    EXPECT_EQ(mesh->getNumSurfaces(), 2);
    // The copy brings the three vertices of the source, whose data the setters above did not
    // touch.
    EXPECT_EQ(mesh->getNumVertex(1), 3);
    // Releases this mesh by hand; the loaded one is left to source.
    Velorin::MeshSkinned::release(mesh);
    unlink(gltf.c_str());
    unlink(saved.c_str());
}

TEST(ClientMesh, BadSkinnedNumbersAreRefused) {
    Velorin::MeshSkinned *mesh = Velorin::MeshSkinned::create_mesh_skinned();
    // With a single bone, 0 is the one valid bone number.
    mesh->addBone("root", -1);
    // Zeroed records also mean a weight count of 0. The first case below still expects
    // getNumWeights() to answer 1, so a vertex added without weights counts as having one.
    std::vector<unsigned char> packed(3 * 23 * 4, 0);
    const int indices[3] = {0, 1, 2};
    ASSERT_EQ(mesh->addSurface("s", packed.data(), 3, indices, 3), 1);
    std::vector<unsigned char> five = packed;
    int count = 5;
    // Overwrites word 14 of the first vertex, its number of weights, with 5, one more than the
    // four pairs a record has room for.
    std::memcpy(&five[14 * 4], &count, 4);
    const struct {
        const char *what;
        // As in the table for plain meshes, a setter is followed by its getter, so the expected
        // value is the one from before the refused call.
        std::function<int()> call;
        int expected;
        const char *message;
    } cases[] = {
        {"setNumWeights 5", [=] { mesh->setNumWeights(0, 5, 0); return mesh->getNumWeights(0, 0); },
         1, "Velorin::MeshSkinned::setNumWeights(): bad number of weights 5"},
        {"addSurface weights 5", [&] { return mesh->addSurface("t", five.data(), 3, indices, 3); },
         0, "Velorin::MeshSkinned::addSurface(): bad number of weights 5"},
        {"setBones 3", [=] { mesh->setBones(0, Velorin::ivec4(3, 0, 0, 0), 0); return mesh->getBones(0, 0).x; },
         0, "Velorin::MeshSkinned::setBones(): bad bone number 3"},
        {"getBoneName 1", [=] { return mesh->getBoneName(1) == nullptr; }, 1,
         "Velorin::MeshSkinned::getBoneName(): bad bone number 1"},
        {"getBoneParent -1", [=] { return mesh->getBoneParent(-1); }, -1,
         "Velorin::MeshSkinned::getBoneParent(): bad bone number -1"},
        {"getWeights surface 1", [=] { return int(mesh->getWeights(0, 1).x); }, 0,
         "Velorin::MeshSkinned::getWeights(): bad surface number 1"},
        {"getVertex 3", [=] { return int(mesh->getVertex(3, 0).x); }, 0,
         "Velorin::MeshSkinned::getVertex(): bad vertex number 3"},
        {"setIndex to 3", [=] { mesh->setIndex(0, 3, 0); return mesh->getIndex(0, 0); }, 0,
         "Velorin::MeshSkinned::setIndex(): index 3 is out of 3 vertices"},
        {"addMeshFrame of none",
         [=] { return mesh->addMeshFrame(Velorin::Ptr<Velorin::MeshSkinned>(), 0); }, 0,
         "Velorin::MeshSkinned::addMeshFrame(): mesh is NULL or has no bones"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(), c.expected) << c.what;
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
    }
    // The refused surface must leave nothing behind, not even an empty entry, so the count stays
    // at 1.
    EXPECT_EQ(mesh->getNumSurfaces(), 1);
    EXPECT_EQ(mesh->getNumBones(), 1);
    Velorin::MeshSkinned::release(mesh);
}

} // namespace
