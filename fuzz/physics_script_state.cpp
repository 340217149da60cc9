// Fuzz target of the physics module's callback sections (PhysicsInterpreter::restoreState) over
// a small scene: a body (id 1), a joint (id 2), a physical trigger (node id 3) and a dummy node
// (id 4). A restore hands callbacks only to owners of their kind; whether it succeeds or fails,
// the lists hold at most the one callback each owner holds of a kind, and a state saved after a
// whole restore restores and saves again to the same bytes. The restored callbacks then take
// one event of each kind and are run: the seeds' names are functions of the program, other
// names are logged as missing. Each input ends with every callback destroyed by its owner.

#include "bindings/physics/PhysicsInterpreter.h"
#include "corelib/Buffer.h"
#include "engine/EngineInterpreter.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "math/Transform.h"
#include "physics/BodyDummy.h"
#include "script/Interpreter.h"
#include "physics/PhysicalTrigger.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/Shape.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeDummy.h"

#include <memory>
#include <string>

namespace {

PhysicsInterpreter *physics_module_of(EngineInterpreter &engine) {
    engine.begin();
    PhysicsInterpreter *module = PhysicsInterpreter::get();
    engine.end();
    return module;
}

std::string physics_saved(PhysicsInterpreter *module) {
    Buffer out;
    FUZZ_CHECK(module->saveState(&out) == 1);
    return std::string(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
}

int physics_restore(PhysicsInterpreter *module, const void *data, size_t size) {
    Buffer in;
    in.write(data, 1, size);
    in.seekSet(0);
    return module->restoreState(&in);
}

void check_physics_lists(PhysicsInterpreter *module, int most) {
    for (int kind = 0; kind < PhysicsInterpreter::NUM_KINDS; kind++)
        FUZZ_CHECK(module->getCallbackKind(kind).getCallbacks().size() <= most);
}

// Functions for the seeds' names, with each number of arguments a kind can take.
const char *const PHYSICS_FUZZ_PROGRAM = R"(
int update() { return 1; }
void frozen(Body b, int v, string w) { b.setFrozenCallback("frozen", v, w); }
void moved(Body b) {}
void broken(Joint j, int v) {}
void enter() {}
void leave(Body b, int v, int w) { b.setContactCallback(0); }
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzRenderManager();
    static WorldEngine world;
    static EngineInterpreter engine;
    static const int compiled =
        engine.getInterpreter()->compile(PHYSICS_FUZZ_PROGRAM, "fuzz.cpp");
    FUZZ_CHECK(compiled == 1);
    PhysicsInterpreter *module = physics_module_of(engine);
    {
        auto body = std::make_unique<BodyDummy>();
        auto joint = std::make_unique<JointBall>();
        auto trigger = std::make_unique<PhysicalTrigger>(Shape::SHAPE_SPHERE, vec3(1.0f));
        auto dummy = std::make_unique<NodeDummy>();
        FUZZ_CHECK(body->setID(1) == 1 && joint->setID(2) == 1 && trigger->setID(3) == 1 &&
                   dummy->setID(4) == 1);
        if (physics_restore(module, data, size)) {
            check_physics_lists(module, 1);
            std::string first = physics_saved(module);
            FUZZ_CHECK(physics_restore(module, first.data(), first.size()) == 1);
            FUZZ_CHECK(physics_saved(module) == first);
        }
        check_physics_lists(module, 1);
        body->setFrozen(1);
        body->setTransform(translate(2.0f, 0.0f, 0.0f));
        joint->setBroken(1);
        Physics &physics = *engine_globals.physics;
        physics.queueEnterCallback(trigger->getEnterCallback(), trigger.get(), body.get());
        physics.queueLeaveCallback(trigger->getLeaveCallback(), trigger.get(), body.get());
        physics.flush_callbacks();
        engine.runFunction("update", 1);
    }
    for (int kind = 0; kind < PhysicsInterpreter::NUM_KINDS; kind++)
        FUZZ_CHECK(module->getCallbackKind(kind).getCallbacks().size() == 0);
    return 0;
}
