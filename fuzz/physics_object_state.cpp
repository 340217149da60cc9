// Fuzz target of the records of the bodies, shapes and joints that scripts construct
// (physicsRestoreState). The first byte picks the class (a rigid body, a sphere, a ball joint,
// modulo three); the rest is the record, read over a small scene: a rigid body (id 1) holding a
// sphere (id 2) and a ball joint (id 3) to a second body (id 4). A record either names one of
// these, which it answers with its links as they were, or makes a new object, linked only to
// the scene's bodies; the new object's own record then names it, and it is deleted. A record
// that fails leaves no object behind, and the scene stays as it was.

#include "bindings/physics/PhysicsObjectState.h"
#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "physics/BodyRigid.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/ShapeSphere.h"
#include "tests/support/WorldEngine.h"

#include <memory>
#include <string>

namespace {

struct PhysicsObjectScene {
    PhysicsObjectScene() {
        FUZZ_CHECK(first->setID(1) == 1 && shape->setID(2) == 1 && joint->setID(3) == 1 &&
                   second->setID(4) == 1);
    }
    // The scene's links, which no record may change.
    bool intact() const {
        return Body::getNumBodies() == 2 && Shape::getNumInstances() == 1 &&
               Joint::getNumJoints() == 1 && shape->getBody() == first.get() &&
               first->getNumShapes() == 1 && joint->getBody0() == first.get() &&
               joint->getBody1() == second.get();
    }
    bool isScene(const Body *body) const {
        return body == nullptr || body == first.get() || body == second.get();
    }

    std::unique_ptr<BodyRigid> first = std::make_unique<BodyRigid>();
    std::unique_ptr<BodyRigid> second = std::make_unique<BodyRigid>();
    ShapeSphere *shape = new ShapeSphere(first.get(), 0.5f);
    JointBall *joint = new JointBall(first.get(), second.get());
};

bool linkedToScene(const PhysicsObjectScene &, const Body *) {
    return true;
}

bool linkedToScene(const PhysicsObjectScene &scene, const Shape *shape) {
    return scene.isScene(shape->getBody());
}

bool linkedToScene(const PhysicsObjectScene &scene, const Joint *joint) {
    return scene.isScene(joint->getBody0()) && scene.isScene(joint->getBody1());
}

template <class T>
T *physicsObjectRestore(const std::string &record) {
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    try {
        return physicsRestoreState<T>(&in);
    } catch (const char *) {
        return nullptr;
    }
}

template <class T>
void physicsObjectRecord(const PhysicsObjectScene &scene, const std::string &record) {
    T *object = physicsObjectRestore<T>(record);
    const void *found = object;
    if (found == nullptr || found == scene.first.get() || found == scene.second.get() ||
        found == scene.shape || found == scene.joint)
        return;
    FUZZ_CHECK(linkedToScene(scene, object));
    Buffer out;
    try {
        physicsSaveState<T>(&out, object);
    } catch (const char *) {
        FUZZ_CHECK(!"a made object saves its record");
    }
    std::string again(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
    FUZZ_CHECK(physicsObjectRestore<T>(again) == object);
    delete object;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static WorldEngine engine;
    FuzzInput input(data, size);
    const int pick = input.byte() % 3;
    const std::string record = input.rest();
    PhysicsObjectScene scene;
    if (pick == 0)
        physicsObjectRecord<BodyRigid>(scene, record);
    else if (pick == 1)
        physicsObjectRecord<ShapeSphere>(scene, record);
    else
        physicsObjectRecord<JointBall>(scene, record);
    FUZZ_CHECK(scene.intact());
    return 0;
}
