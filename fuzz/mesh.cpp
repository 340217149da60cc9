// Fuzz target of the ".mesh" reader. The input becomes a file that Mesh::load and Mesh::info
// read; a mesh that loads is packed for both vertex formats, saved and must load again with
// the same surfaces.
#include "render/resources/Mesh.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string &inputPath() {
    static const std::string path = "/dev/shm/velorin_fuzz_mesh_" + std::to_string(getpid()) + ".mesh";
    return path;
}

void writeInput(const uint8_t *data, size_t size) {
    FILE *file = std::fopen(inputPath().c_str(), "wb");
    if (!file)
        __builtin_trap();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void packAll(const Mesh &mesh) {
    for (int i = 0; i < mesh.getNumSurfaces(); i++) {
        const MeshSurface &s = mesh.getSurface(i);
        std::vector<unsigned char> vertices(size_t(s.num_vertex) * Mesh::FLOAT_VERTEX_SIZE);
        std::vector<int> indices(size_t(s.num_indices));
        mesh.pack_float_vertices(i, vertices.data(), indices.data(), 0);
        mesh.pack_half_vertices(i, vertices.data(), indices.data(), 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    writeInput(data, size);
    Mesh mesh;
    if (mesh.load(inputPath().c_str())) {
        packAll(mesh);
        if (!mesh.save(inputPath().c_str()))
            __builtin_trap();
        Mesh again(inputPath().c_str());
        if (again.getNumSurfaces() != mesh.getNumSurfaces())
            __builtin_trap();
    }
    writeInput(data, size);
    mesh.info(inputPath().c_str());
    return 0;
}
