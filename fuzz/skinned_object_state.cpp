// Fuzz target of a skinned mesh object's saved state, as a saved game brings it back. The null
// back end's cache reads "chain.smesh" (bones "b0" .. "b2", eleven frames of its own animation,
// one surface) and "walk.smesh" (a second animation over the same bones) from in-memory files of
// the engine's file system; any other name is a file the cache fails to read. A state that
// restores has its bones and bounds queried, and it must survive the save and restore round
// trip with the same bytes.

#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"

#include "corelib/File.h"
#include "corelib/FileSystem.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "objects/ObjectMeshSkinned.h"
#include "tests/render/resources/AnimatedMesh.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A chain of three bones whose own animation moves the root by one unit per frame, written
// with the engine's writer to a disk file and copied into an in-memory file of the name (a
// write reaching the in-memory file directly reports its flush as failed).
void fuzzSkinnedWrite(const char *name, int num_frames) {
    AnimatedMesh mesh;
    AnimatedMesh::buildChain(mesh, 3);
    for (int f = 1; f < num_frames; f++) {
        MeshSkinnedTransform frame[3] = {MeshSkinnedTransform::identity(),
                                         MeshSkinnedTransform::identity(),
                                         MeshSkinnedTransform::identity()};
        frame[0].position.y = float(f);
        frame[1].position.x = frame[2].position.x = 1.0f;
        mesh.addFrame(frame);
    }
    std::string folder = (std::filesystem::temp_directory_path() / "velorin-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
    std::string path = folder + "/" + name;
    FileSystem *filesystem = FileSystem::get();
    FileSystem::set(nullptr);
    FUZZ_CHECK(mesh.save(path.c_str()));
    FileSystem::set(filesystem);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    FUZZ_CHECK(filesystem->addBufferFile(name));
    File file;
    FUZZ_CHECK(file.open(name, "wb"));
    FUZZ_CHECK(file.write(bytes.data(), 1, bytes.size()) == bytes.size());
}

// The manager, the file system and the object that keeps "chain.smesh" in the cache live until
// the process ends.
NULLRenderManager &fuzzSkinnedCache() {
    NULLRenderManager &manager = fuzzRenderManager();
    static FileSystem filesystem("");
    static ObjectMeshSkinned *keeper = nullptr;
    if (keeper == nullptr) {
        FileSystem::set(&filesystem);
        fuzzSkinnedWrite("chain.smesh", 11);
        fuzzSkinnedWrite("walk.smesh", 4);
        keeper = new ObjectMeshSkinned("chain.smesh");
    }
    return manager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    NULLRenderManager &manager = fuzzSkinnedCache();
    {
        FuzzWorld world;
        ObjectMeshSkinned object;
        fuzzStateRoundTrip(object, std::string(reinterpret_cast<const char *>(data), size), [&] {
            for (int bone = 0; bone < object.getNumBones(); bone++)
                object.getWorldBoneTransform(bone);
            for (int surface = 0; surface < object.getNumSurfaces(); surface++)
                object.getBoundBox(surface);
            object.getBoundBox();
        });
    }
    manager.purge();
    return 0;
}
