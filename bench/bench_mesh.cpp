// Loading a mesh of 10^6 triangles: our ".mesh" file (which also recomputes tangents and
// bounds) next to assimp reading the same grid as binary PLY and as glTF 2, once as a plain
// read and once asked for tangents and bounding boxes too.
#include "bench/BenchGrid.h"
#include "render/resources/Mesh.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using BenchGrid::COLUMNS;
using BenchGrid::Grid;
using BenchGrid::ROWS;

// Writes the object's raw bytes, so the argument's type alone decides how many bytes go out and in
// which byte order (the host's). Callers therefore cast wherever the format fixes a width.
template <class Type>
void put(std::ofstream &out, const Type &value) {
    out.write(reinterpret_cast<const char *>(&value), sizeof(value));
}

// The order of the properties in the header must match the order of the floats written per vertex:
// eight floats, 32 bytes. A face takes 13 bytes, one for the count and three indices of four bytes
// each.
void writePly(const Grid &grid, const std::string &path) {
    std::ofstream out(path, std::ios::binary);
    out << "ply\nformat binary_little_endian 1.0\nelement vertex " << grid.vertices.size()
        << "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
           "property float ny\nproperty float nz\nproperty float s\nproperty float t\n"
           "element face "
        << grid.indices.size() / 3 << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const MeshVertex &v : grid.vertices) {
        for (float f : {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                        v.normal.z, v.texcoord.x, v.texcoord.y})
            put(out, f);
    }
    for (size_t i = 0; i < grid.indices.size(); i += 3) {
        // The header declares the list's count as a uchar. A plain 3 would go out as a four-byte
        // int and shift everything after it.
        put(out, uint8_t(3));
        for (int k = 0; k < 3; k++)
            put(out, grid.indices[i + k]);
    }
}

// A glTF 2 file with its binary buffer beside it: positions, normals, texture coordinates,
// 32-bit indices.
void writeGltf(const Grid &grid, const std::string &path, const std::string &bin) {
    size_t n = grid.vertices.size();
    // The buffer goes into the folder of the glTF file because the JSON names it by its bare file
    // name, which is resolved relative to that file.
    std::ofstream data(std::filesystem::path(path).parent_path() / bin, std::ios::binary);
    // Each attribute gets its own tightly packed block instead of interleaved vertices. The order
    // of these four loops (positions, normals, texture coordinates, indices) is the order in which
    // the buffer views below add up their offsets, so both must change together.
    for (const MeshVertex &v : grid.vertices)
        put(data, v.position.x), put(data, v.position.y), put(data, v.position.z);
    for (const MeshVertex &v : grid.vertices)
        put(data, v.normal.x), put(data, v.normal.y), put(data, v.normal.z);
    for (const MeshVertex &v : grid.vertices)
        put(data, v.texcoord.x), put(data, v.texcoord.y);
    for (int i : grid.indices)
        put(data, uint32_t(i));
    // Block sizes in bytes: three floats, three floats and two floats per vertex, then four bytes
    // per index. With 4 vertices and 6 indices they are 48, 48, 32 and 24, so the views start at
    // 0, 48, 96 and 128 and the buffer holds 152 bytes.
    size_t positions = n * 12, normals = n * 12, uvs = n * 8, indices = grid.indices.size() * 4;
    std::ofstream out(path);
    // The bounds of the positions are written as constants (0 to COLUMNS, 0 to ROWS, -1 to 1), not
    // measured from the vertices, so they must follow any change to the grid's extent or height.
    out << "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        << "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":"
        << "{\"POSITION\":0,\"NORMAL\":1,\"TEXCOORD_0\":2},\"indices\":3}]}],"
        << "\"buffers\":[{\"uri\":\"" << bin << "\",\"byteLength\":"
        << positions + normals + uvs + indices << "}],\"bufferViews\":["
        << "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" << positions << "},"
        << "{\"buffer\":0,\"byteOffset\":" << positions << ",\"byteLength\":" << normals << "},"
        << "{\"buffer\":0,\"byteOffset\":" << positions + normals << ",\"byteLength\":" << uvs
        << "},{\"buffer\":0,\"byteOffset\":" << positions + normals + uvs
        << ",\"byteLength\":" << indices << "}],\"accessors\":["
        << "{\"bufferView\":0,\"componentType\":5126,\"count\":" << n
        << ",\"type\":\"VEC3\",\"min\":[0,0,-1],\"max\":[" << COLUMNS << "," << ROWS << ",1]},"
        << "{\"bufferView\":1,\"componentType\":5126,\"count\":" << n << ",\"type\":\"VEC3\"},"
        << "{\"bufferView\":2,\"componentType\":5126,\"count\":" << n << ",\"type\":\"VEC2\"},"
        << "{\"bufferView\":3,\"componentType\":5125,\"count\":" << grid.indices.size()
        << ",\"type\":\"SCALAR\"}]}\n";
}

// The three files, written once per run into a folder of this process.
struct Files {
    // Has to stay the first member: members are initialized in the order of declaration, and the
    // three paths below are built from it. The process id keeps two runs at the same time out of
    // each other's folder.
    std::string dir = "/tmp/velorin_bench_mesh_" + std::to_string(getpid());
    std::string mesh = dir + "/grid.mesh";
    std::string ply = dir + "/grid.ply";
    std::string gltf = dir + "/grid.gltf";

    // One Grid feeds all three writers, so every loader reads the same triangles. The grid and the
    // source mesh are gone when the constructor returns; only the files stay.
    Files() {
        std::filesystem::create_directories(dir);
        Grid grid;
        Mesh source;
        source.addSurface("grid", grid.vertices.data(), int(grid.vertices.size()),
                          grid.indices.data(), int(grid.indices.size()));
        source.save(mesh.c_str());
        writePly(grid, ply);
        writeGltf(grid, gltf, "grid.bin");
    }
    // Runs when the static instance in files() is destroyed at normal exit; a run that aborts
    // leaves its folder behind.
    ~Files() { std::filesystem::remove_all(dir); }
};

// The files are written on the first call. Each benchmark makes that call before its timed loop
// starts, so the writing is not measured.
const Files &files() {
    static Files instance;
    return instance;
}

void BM_MeshLoad(benchmark::State &state) {
    const std::string &path = files().mesh;
    for (auto _ : state) {
        Mesh mesh;
        // load() comes first, so a failed load never reaches getSurface(). The expected count is
        // three indices for each of the two triangles of a grid cell.
        if (!mesh.load(path.c_str()) || mesh.getSurface(0).num_indices != 3 * COLUMNS * ROWS * 2)
            state.SkipWithError("the mesh did not load");
    }
}
BENCHMARK(BM_MeshLoad)->Unit(benchmark::kMillisecond);

// The importer owns the scene that ReadFile returns, so a new importer per iteration reads the
// file afresh and the release of the scene is part of the time. ReadFile returns null on failure,
// which is tested before the first mesh is touched; that mesh has to hold the whole grid.
void assimpLoad(benchmark::State &state, const std::string &path, unsigned flags) {
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene *scene = importer.ReadFile(path, flags);
        if (!scene || scene->mMeshes[0]->mNumFaces != unsigned(COLUMNS * ROWS * 2))
            state.SkipWithError("assimp did not read the file");
    }
}

// Assimp computes tangents only for meshes with normals and texture coordinates, which is why both
// writers store them.
constexpr unsigned TANGENTS_AND_BOUNDS = aiProcess_CalcTangentSpace | aiProcess_GenBoundingBoxes;

void BM_AssimpPly(benchmark::State &state) {
    assimpLoad(state, files().ply, 0);
}
void BM_AssimpPlyTangents(benchmark::State &state) {
    assimpLoad(state, files().ply, TANGENTS_AND_BOUNDS);
}
void BM_AssimpGltf(benchmark::State &state) {
    assimpLoad(state, files().gltf, 0);
}
void BM_AssimpGltfTangents(benchmark::State &state) {
    assimpLoad(state, files().gltf, TANGENTS_AND_BOUNDS);
}
BENCHMARK(BM_AssimpPly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpPlyTangents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpGltf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpGltfTangents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
