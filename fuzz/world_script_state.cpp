// Fuzz target of the world module's trigger callback blocks (WorldInterpreter::restoreState)
// over a small world: a node trigger (id 1), a world trigger (id 2) and a dummy (id 3). A
// restore attaches callbacks only to triggers of their kind; whether it succeeds or fails,
// the registries hold exactly the callbacks the triggers own, and a state saved after a whole
// restore restores and saves again to the same bytes. Each input ends with every callback
// destroyed by its trigger.

#include "bindings/world/WorldInterpreter.h"
#include "corelib/Buffer.h"
#include "engine/EngineInterpreter.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeDummy.h"
#include "world/NodeTrigger.h"
#include "world/WorldTrigger.h"

#include <memory>
#include <string>

namespace {

WorldInterpreter *module_of(EngineInterpreter &engine) {
    engine.begin();
    WorldInterpreter *module = WorldInterpreter::get();
    engine.end();
    return module;
}

std::string saved(WorldInterpreter *module) {
    Buffer out;
    FUZZ_CHECK(module->saveState(&out) == 1);
    return std::string(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
}

int restore(WorldInterpreter *module, const void *data, size_t size) {
    Buffer in;
    in.write(data, 1, size);
    in.seekSet(0);
    return module->restoreState(&in);
}

// At most one callback per trigger and kind lives: its trigger holds it.
void check_registries(WorldInterpreter *module, int most) {
    for (int kind = 0; kind < WorldInterpreter::NUM_KINDS; kind++)
        FUZZ_CHECK(module->getCallbackKind(kind).getCallbacks().size() <= most);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzRenderManager();
    static WorldEngine world;
    static EngineInterpreter engine;
    WorldInterpreter *module = module_of(engine);
    {
        auto node_trigger = std::make_unique<NodeTrigger>();
        auto world_trigger = std::make_unique<WorldTrigger>(vec3(1.0f));
        auto dummy = std::make_unique<NodeDummy>();
        FUZZ_CHECK(node_trigger->setID(1) == 1 && world_trigger->setID(2) == 1 &&
                   dummy->setID(3) == 1);
        if (restore(module, data, size)) {
            check_registries(module, 1);
            std::string first = saved(module);
            FUZZ_CHECK(restore(module, first.data(), first.size()) == 1);
            FUZZ_CHECK(saved(module) == first);
        }
        check_registries(module, 1);
    }
    for (int kind = 0; kind < WorldInterpreter::NUM_KINDS; kind++)
        FUZZ_CHECK(module->getCallbackKind(kind).getCallbacks().size() == 0);
    engine.clear();
    return 0;
}
