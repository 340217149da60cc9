// Sample models of assimp-testmodels, read by the test importer into a Mesh, saved as ".mesh"
// and loaded back: counts as `assimp info` reports them, positions and texture coordinates
// exact, normals within their 16-bit packing, surface boxes as assimp's own bounding boxes.
#include "render/resources/Mesh.h"

#include "tests/render/resources/MeshTestUtil.h"
#include "tests/support/MeshImporter.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

// The "Meshes:", "Vertices:" and "Faces:" lines of `assimp info`.
std::map<std::string, long> assimpInfo(const std::string &path) {
    std::map<std::string, long> counts;
    // Only lines whose second word is a number pass, so "Vertices: 24" is stored as 24 and a line
    // of text fails the extraction. emplace keeps the first value if a label occurs twice.
    std::istringstream lines(runProgram({"assimp", "info", path}).output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string key;
        long value;
        if (in >> key >> value && (key == "Meshes:" || key == "Vertices:" || key == "Faces:"))
            counts.emplace(key, value);
    }
    return counts;
}

class MeshImport : public testing::TestWithParam<const char *> {};

TEST_P(MeshImport, RoundTripsThroughMeshFiles) {
    std::string model = MODELS + GetParam();
    MeshImporter importer(model);
    const aiScene *scene = importer.getScene();
    ASSERT_NE(scene, nullptr) << model;

    Mesh imported;
    int added = importer.addSurfaces(imported);
    // With no surface added the loops below would have nothing to compare, so an empty import has
    // to stop the test here.
    ASSERT_GT(added, 0);
    std::string path = tempPath("import.mesh");
    ASSERT_EQ(imported.save(path.c_str()), 1);
    Mesh mesh;
    ASSERT_EQ(mesh.load(path.c_str()), 1);
    // The file goes as soon as it is loaded; every check from here on reads the loaded copy in
    // memory.
    std::remove(path.c_str());

    std::map<std::string, long> info = assimpInfo(model);
    long vertices = 0, triangles = 0;
    for (int i = 0; i < mesh.getNumSurfaces(); i++) {
        vertices += mesh.getSurface(i).num_vertex;
        triangles += mesh.getSurface(i).num_indices / 3;
    }
    // operator[] gives 0 for a label that `assimp info` did not print, so a failed run of the
    // program shows up as a count mismatch.
    EXPECT_EQ(mesh.getNumSurfaces(), info["Meshes:"]);
    EXPECT_EQ(vertices, info["Vertices:"]);
    EXPECT_EQ(triangles, info["Faces:"]);

    BoundBox all;
    int surface = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh *am = scene->mMeshes[m];
        // The mesh holds only the triangle meshes of the scene, in scene order, so surface
        // advances separately from m. If scene mesh 1 is skipped, scene mesh 2 is compared with
        // surface 1.
        if (!MeshImporter::isTriangleMesh(am))
            continue;
        const MeshSurface &s = mesh.getSurface(surface++);
        ASSERT_EQ(s.num_vertex, int(am->mNumVertices));
        for (unsigned i = 0; i < am->mNumVertices; i++) {
            MeshVertex expected = MeshImporter::vertexOf(am, i);
            const MeshVertex &v = s.vertex[i];
            // The compare is bitwise, stricter than ==: 0.0 and -0.0 would differ. The 12 bytes
            // are the three floats of the position.
            ASSERT_EQ(std::memcmp(&v.position, &expected.position, 12), 0) << i;
            ASSERT_EQ(std::memcmp(&v.texcoord, &expected.texcoord, 16), 0) << i;
            // The source normal may have any length, so it is normalized before the difference is
            // measured.
            ASSERT_NEAR(length(v.normal - normalize(expected.normal)), 0.0f, 1e-4f) << i;
        }
        for (unsigned f = 0; f < am->mNumFaces; f++) {
            // Faces lie one after another in the index list: face 2 takes indices 6 to 8.
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(s.indices[f * 3 + k], int(am->mFaces[f].mIndices[k]));
        }
        const aiAABB &box = am->mAABB;
        EXPECT_EQ(s.bound_box.getMin().x, box.mMin.x);
        EXPECT_EQ(s.bound_box.getMin().y, box.mMin.y);
        EXPECT_EQ(s.bound_box.getMin().z, box.mMin.z);
        EXPECT_EQ(s.bound_box.getMax().x, box.mMax.x);
        EXPECT_EQ(s.bound_box.getMax().y, box.mMax.y);
        EXPECT_EQ(s.bound_box.getMax().z, box.mMax.z);
        all.expand(s.bound_box);
    }
    // Catches surfaces beyond those matched above, which the loop over the scene would never
    // visit.
    EXPECT_EQ(surface, mesh.getNumSurfaces());
    // The box of the whole mesh has to be the union of its surface boxes.
    EXPECT_TRUE(all.compare(mesh.getBoundBox()));
}

INSTANTIATE_TEST_SUITE_P(Models, MeshImport,
                         testing::Values("OBJ/WusonOBJ.obj", "OBJ/box.obj", "PLY/Wuson.ply",
                                         "PLY/cube_binary.ply",
                                         "glTF2/BoxTextured-glTF/BoxTextured.gltf",
                                         "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                                         "Collada/duck.dae"));

}  // namespace
