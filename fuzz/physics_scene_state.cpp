// Fuzz target of the physics scene's snapshots as the physics state holds them (the next id,
// then each snapshot's id, frame, body and joint entries with their sizes, and its bytes). A
// record that restores is saved; the saved record restores into a scene without snapshots and
// saves the very same bytes.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "physics/Physics.h"

#include <string>

namespace {

std::string physics_scene_saved(const PhysicsScene &scene) {
    Buffer out;
    FUZZ_CHECK(scene.saveState(out));
    return std::string(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
}

int physics_scene_restore(PhysicsScene &scene, const std::string &record) {
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    return scene.restoreState(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // One physics object for the process: its constructor logs and fills the collider tables.
    static Physics *physics = new Physics();
    PhysicsScene &scene = physics->getScene();
    scene.clear();
    if (!physics_scene_restore(scene, std::string(reinterpret_cast<const char *>(data), size)))
        return 0;
    std::string first = physics_scene_saved(scene);
    scene.clear();
    FUZZ_CHECK(physics_scene_restore(scene, first));
    FUZZ_CHECK(physics_scene_saved(scene) == first);
    scene.clear();
    return 0;
}
