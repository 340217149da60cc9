// Meshes of the application's own against assimp: an OBJ fixture that Python writes, read by
// assimp, packed into the 14-float vertices, added as surfaces, saved and loaded by a second
// handle; surface transforms against GLM; and the numbers the handle refuses.

#include "ClientOracle.h"

#include "Velorin/Mesh.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
    std::vector<float> packed;
    std::vector<int> indices;
};

std::vector<ImportedSurface> importSurfaces(const std::string &path) {
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, aiProcess_Triangulate);
    std::vector<ImportedSurface> surfaces;
    if (scene == nullptr)
        return surfaces;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh *mesh = scene->mMeshes[m];
        ImportedSurface s{mesh->mName.C_Str(), {}, {}};
        for (unsigned v = 0; v < mesh->mNumVertices; v++) {
            const aiVector3D &p = mesh->mVertices[v], &n = mesh->mNormals[v],
                             &t = mesh->mTextureCoords[0][v];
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
            EXPECT_EQ(position.x, p[0]);
            EXPECT_EQ(position.y, p[1]);
            EXPECT_EQ(position.z, p[2]);
            EXPECT_NEAR(normal.x, p[3], normal_tolerance);
            EXPECT_NEAR(normal.y, p[4], normal_tolerance);
            EXPECT_NEAR(normal.z, p[5], normal_tolerance);
            EXPECT_EQ(texcoord.x, p[10]);
            EXPECT_EQ(texcoord.y, p[11]);
        }
        std::vector<int> indices;
        for (int i = 0; i < mesh->getNumIndices(s); i++)
            indices.push_back(mesh->getIndex(i, s));
        EXPECT_EQ(indices, imported.indices);
    }
}

TEST(ClientMesh, SurfacesFromAssimpSaveAndLoad) {
    std::string obj = clientTempPath("fixture.obj"), saved = clientTempPath("saved.mesh");
    askOracle("file", {obj + " " + hexOf(MESH_FIXTURE)});
    std::vector<ImportedSurface> surfaces = importSurfaces(obj);
    ASSERT_EQ(surfaces.size(), 2u);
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

    ASSERT_EQ(mesh->save(saved.c_str()), 1);
    Velorin::Mesh *loaded = Velorin::Mesh::create_mesh();
    ASSERT_EQ(loaded->load(saved.c_str()), 1);
    // The file keeps normals in 16 bits a component.
    expectMeshHolds(loaded, surfaces, 1.0f / 16384.0f);

    // A surface of another mesh, through a Ptr: appended with shifted indices, or as a new one.
    Velorin::Ptr<Velorin::Mesh> source(loaded);
    EXPECT_EQ(mesh->addMeshSurface(1, source, 0), 1);
    EXPECT_EQ(mesh->getNumVertex(1), 3 + 4);
    EXPECT_EQ(mesh->getIndex(3, 1), 3 + surfaces[0].indices[0]);
    EXPECT_NE(mesh->addMeshSurface("copy", source, 1), 0);
    EXPECT_EQ(mesh->getNumSurfaces(), 3);
    EXPECT_STREQ(mesh->getSurfaceName(2), "copy");
    EXPECT_EQ(mesh->getNumIndices(2), 3);
    mesh->clear();
    EXPECT_EQ(mesh->getNumSurfaces(), 0);
    Velorin::Mesh::release(mesh);
    // Made and deleted without a load: nothing stays behind (ASan).
    Velorin::Mesh::release(Velorin::Mesh::create_mesh());
    Velorin::Mesh::release(nullptr);
    unlink(obj.c_str());
    unlink(saved.c_str());
}

// Positions by the matrix; normals and tangents by its rotation, renormalised.
TEST(ClientMesh, SurfaceTransformsMatchGlm) {
    const float packed[3 * 14] = {
        1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0,  //
        0, 2, 0, 0, 0.6f, 0.8f, 0, 1, 0, 1, 1, 0, 0, 0,  //
        0, 0, 3, 0.6f, 0, 0.8f, 0, 0, 1, 1, 0, 1, 0, 0,
    };
    const int indices[3] = {0, 1, 2};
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
        Velorin::Mesh *mesh = Velorin::Mesh::create_mesh();
        ASSERT_NE(mesh->addSurface("s", packed, 3, indices, 3), 0);
        // The mesh derives the tangents from the texture coordinates.
        std::vector<glm::vec3> tangents;
        for (int v = 0; v < 3; v++) {
            Velorin::vec4 t = mesh->getTangent(v, 0);
            tangents.push_back(glm::vec3(t.x, t.y, t.z));
        }
        glm::mat4 m = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), c.move),
                                             glm::radians(c.degrees), glm::normalize(c.axis)),
                                 glm::vec3(c.scale));
        EXPECT_EQ(mesh->setSurfaceTransform(Velorin::mat4(glm::value_ptr(m)), 0), 1);
        for (int v = 0; v < 3; v++) {
            const float *p = &packed[v * 14];
            glm::vec4 position = m * glm::vec4(p[0], p[1], p[2], 1.0f);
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
    const int bad_indices[3] = {0, 1, 3};
    Velorin::Mesh *mesh = Velorin::Mesh::create_mesh();
    ASSERT_NE(mesh->addSurface("s", packed, 3, indices, 3), 0);
    Velorin::vec3 far(5.0f, 6.0f, 7.0f);
    const struct {
        const char *what;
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
             Velorin::Ptr<Velorin::Mesh> copy(Velorin::Mesh::create_mesh());
             copy->addSurface("c", packed, 3, indices, 3);
             return mesh->addMeshSurface(1, copy, 0);
         },
         0, "Velorin::Mesh::addMeshSurface(): bad surface number 1"},
        {"addMeshSurface from -1",
         [=] {
             Velorin::Ptr<Velorin::Mesh> copy(Velorin::Mesh::create_mesh());
             return mesh->addMeshSurface("c", copy, -1);
         },
         0, "Velorin::Mesh::addMeshSurface(): bad surface number -1"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(), c.expected) << c.what;
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
    }
    // Nothing changed.
    EXPECT_EQ(mesh->getNumSurfaces(), 1);
    EXPECT_EQ(mesh->getNumVertex(0), 3);
    EXPECT_EQ(mesh->getNumIndices(0), 3);
    EXPECT_EQ(mesh->getIndex(0, 0), 0);
    EXPECT_EQ(mesh->getVertex(2, 0).x, 0.0f);
    Velorin::Mesh::release(mesh);
}

} // namespace
