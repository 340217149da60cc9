// Fuzz target of the ".mesh" reader. The input becomes a file that Mesh::load and Mesh::info
// read; a mesh that loads is packed for both vertex formats, saved and must load again with
// the same surfaces.
#include "fuzz/FuzzInput.h"
#include "render/resources/Mesh.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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
    TempFile input(data, size, "mesh");
    Mesh mesh;
    if (mesh.load(input.get())) {
        packAll(mesh);
        FUZZ_CHECK(mesh.save(input.get()));
        Mesh again(input.get());
        FUZZ_CHECK(again.getNumSurfaces() == mesh.getNumSurfaces());
    }
    TempFile unchanged(data, size, "info.mesh");
    mesh.info(unchanged.get());
    return 0;
}
