// Fuzz target of the ".smesh" and ".sanim" readers. The first byte chooses the format, the rest
// becomes the file. It is loaded as a mesh and as an animation attached to a three-bone chain;
// a mesh that loads is packed, posed (with its collision data), saved and must load again with
// the same bones and surfaces.
#include "fuzz/FuzzInput.h"
#include "tests/render/resources/AnimatedMesh.h"

#include <cstdint>
#include <vector>

namespace {

void useMesh(MeshSkinned &mesh) {
    for (int i = 0; i < mesh.getNumSurfaces(); i++) {
        const MeshSkinnedSurface &s = mesh.getSurface(i);
        std::vector<unsigned char> vertices(size_t(s.num_vertex) * MeshSkinned::HALF_VERTEX_SIZE);
        mesh.pack_half_vertices(s, vertices.data(), nullptr, 0);
    }
    mesh.setFrame(1.5f, -1, -1, 0);
    for (int i = 0; i < mesh.getNumBones(); i++)
        mesh.getBoneTransform(i, 0);
    for (int i = 0; i < mesh.getNumSurfaces(); i++) {
        mesh.getSurfaceBones(i, 0);
        mesh.getSurfacePlanes(i, 0);
        mesh.getIntersection(vec3(-1.0f), vec3(1.0f), i, 0);
    }
    mesh.getBoundSphere(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    bool sanim = in.byte() & 1;
    const char *extension = sanim ? "sanim" : "smesh";
    TempFile input(in.remaining(), in.left(), extension);
    MeshSkinned mesh;
    if (mesh.load(input.get())) {
        useMesh(mesh);
        FUZZ_CHECK(mesh.save(input.get()));
        MeshSkinned again(input.get());
        FUZZ_CHECK(again.getNumBones() == mesh.getNumBones());
        FUZZ_CHECK(again.getNumSurfaces() == mesh.getNumSurfaces());
    }
    TempFile animation(in.remaining(), in.left(), sanim ? "anim.sanim" : "anim.smesh");
    AnimatedMesh chain;
    AnimatedMesh::buildChain(chain, 3);
    int id = chain.addInstance();
    if (chain.setAnimation(animation.get(), id)) {
        chain.setFrame(2.5f, -1, -1, id);
        chain.getSurfaceBones(0, id);
    }
    return 0;
}
