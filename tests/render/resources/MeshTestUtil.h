// Shared fixtures of the mesh tests: small surfaces, a per-process temporary file name and the
// bytes of a file.
#pragma once

#include "render/resources/Mesh.h"

#include <gtest/gtest.h>
#include <immintrin.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Where the assimp-testmodels package keeps its sample models.
inline const std::string MODELS = "/usr/share/assimp/models/";

inline vec3 xyz(const vec4 &v) {
    return vec3(v.x, v.y, v.z);
}

// A float to half as the F16C instruction truncates it, the reference of the mesh's halves.
__attribute__((target("f16c"))) inline uint16_t f16cTruncate(float f) {
    return uint16_t(_mm_extract_epi16(_mm_cvtps_ph(_mm_set_ss(f), _MM_FROUND_TO_ZERO), 0));
}

inline MeshVertex meshVertex(vec3 position, vec3 normal, float u = 0.0f, float v = 0.0f) {
    MeshVertex ret;
    ret.position = position;
    ret.normal = normal;
    ret.texcoord = vec4(u, v, 0.0f, 0.0f);
    return ret;
}

// A unit quad in the xy plane facing +z, u along +x and v along +y: two triangles.
struct Quad {
    std::vector<MeshVertex> vertices{
        meshVertex(vec3(0, 0, 0), vec3(0, 0, 1), 0, 0),
        meshVertex(vec3(1, 0, 0), vec3(0, 0, 1), 1, 0),
        meshVertex(vec3(1, 1, 0), vec3(0, 0, 1), 1, 1),
        meshVertex(vec3(0, 1, 0), vec3(0, 0, 1), 0, 1),
    };
    std::vector<int> indices{0, 1, 2, 0, 2, 3};

    int addTo(Mesh &mesh, const char *name) const {
        return mesh.addSurface(name, vertices.data(), int(vertices.size()), indices.data(),
                               int(indices.size()));
    }
};

// A file name unique to this process (the test shards run side by side).
inline std::string tempPath(const std::string &name) {
    return testing::TempDir() + "velorin_" + std::to_string(getpid()) + "_" + name;
}

inline std::vector<unsigned char> readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

inline void expectEmpty(const Mesh &mesh) {
    EXPECT_EQ(mesh.getNumSurfaces(), 0);
    EXPECT_FALSE(mesh.getBoundBox().isValid());
    EXPECT_FALSE(mesh.getBoundSphere().isValid());
}
