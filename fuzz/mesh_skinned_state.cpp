// Fuzz target of a skinned mesh instance's saved state, as a saved game brings it back. The
// input is read by MeshSkinned::restoreState into an instance of a three-bone chain with two
// animations attached; a state that restores must sample its frame again and answer bone and
// surface queries, and saving it, restoring that and saving again must give the same bytes.
#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "tests/render/resources/AnimatedMesh.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> saved(MeshSkinned &mesh, int id) {
    Buffer buffer;
    FUZZ_CHECK(mesh.saveState(buffer, id));
    std::vector<unsigned char> bytes(buffer.getSize());
    buffer.seekSet(0);
    FUZZ_CHECK(buffer.read(bytes.data(), 1, bytes.size()) == bytes.size());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    AnimatedMesh mesh;
    AnimatedMesh::buildChain(mesh, 3);
    mesh.attach(AnimatedMesh::chainAnimation("walk", 3, 10));
    mesh.attach(AnimatedMesh::chainAnimation("run", 3, 5));
    int id = mesh.addInstance();
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    if (!mesh.restoreState(input, id))
        return 0;
    mesh.setFrame(mesh.getFrameTime(id), mesh.getFrameFrom(id), mesh.getFrameTo(id), id);
    for (int bone = 0; bone < mesh.getNumBones(); bone++)
        mesh.getBoneTransform(bone, id);
    mesh.getSurfaceBones(0, id);

    std::vector<unsigned char> first = saved(mesh, id);
    Buffer again;
    again.write(first.data(), 1, first.size());
    again.seekSet(0);
    int other = mesh.addInstance();
    FUZZ_CHECK(mesh.restoreState(again, other));
    std::vector<unsigned char> second = saved(mesh, other);
    FUZZ_CHECK(first == second);
    return 0;
}
