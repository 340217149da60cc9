// Fuzz target of a rigid body's saved records. The first byte picks the reader (modulo three),
// the rest is the record:
// 0 the binary state (the rigid part, then the base's): a record that restores is saved; each
//   saved record restores into a new body once the previous one is gone (so that the ids are
//   free again), and the two later records must be the same bytes;
// 1 the snapshot part and 2 the contact list, restored into a body of a small scene whose
//   shapes have the ids 1, 2 (this body's) and 3 (another body's) and whose ground object has
//   the node id 4, so that restored contacts can find what they name: a record that restores
//   is saved, restored into the same body and saved again to the same bytes. The restored body
//   then takes one step of its hooks.

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/collision/ShapeSphere.h"
#include "platform/EngineGlobals.h"

#include <memory>
#include <string>

namespace {

std::string rigid_state_bytes(const Buffer &buffer) {
    return std::string(reinterpret_cast<const char *>(buffer.getData()), size_t(buffer.getSize()));
}

// Restores the record with the reader into the body; false when it is refused.
template <class Restore>
bool rigid_state_restore(const std::string &record, Restore restore) {
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    return restore(in);
}

bool rigid_state_pass(const std::string &record, std::string &saved) {
    auto body = std::make_unique<BodyRigid>();
    if (!rigid_state_restore(record, [&](Buffer &in) { return body->restoreState(in); }))
        return false;
    Editor::clearBuffers();
    Buffer out;
    FUZZ_CHECK(body->saveState(out));
    saved = rigid_state_bytes(out);
    return true;
}

void rigid_state_records(const std::string &record) {
    std::string first, second, third;
    if (!rigid_state_pass(record, first))
        return;
    FUZZ_CHECK(rigid_state_pass(first, second));
    FUZZ_CHECK(rigid_state_pass(second, third));
    FUZZ_CHECK(second == third);
}

// The scene the snapshot part and the contact list name.
struct RigidStateScene {
    RigidStateScene() {
        ground.setID(4);
        for (int id : {1, 2}) {
            auto *shape = new ShapeSphere(0.5f);
            shape->setID(id);
            body.addShape(shape);
        }
        auto *shape = new ShapeSphere(1.0f);
        shape->setID(3);
        other.addShape(shape);
    }

    ObjectDummy ground;
    BodyRigid body;
    BodyRigid other;
};

template <class Restore, class Save>
void rigid_state_part(const std::string &record, Restore restore, Save save) {
    RigidStateScene scene;
    BodyRigid &body = scene.body;
    if (!rigid_state_restore(record, [&](Buffer &in) { return restore(body, in); }))
        return;
    Buffer first;
    FUZZ_CHECK(save(body, first));
    FUZZ_CHECK(rigid_state_restore(rigid_state_bytes(first),
                                   [&](Buffer &in) { return restore(body, in); }));
    Buffer second;
    FUZZ_CHECK(save(body, second));
    FUZZ_CHECK(rigid_state_bytes(first) == rigid_state_bytes(second));
    // The hooks read the settings of a physics object, made once for the process and published
    // only for the step.
    static Physics *physics = new Physics();
    Physics *saved = engine_globals.physics;
    engine_globals.physics = physics;
    Vector<SolverContact> records;
    body.prepare_contacts(records);
    body.solve_begin(physics->getIFps());
    body.solve_end(physics->getIFps());
    body.store_contacts(records);
    engine_globals.physics = saved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int reader = input.byte() % 3;
    std::string record = input.rest();
    if (reader == 0)
        rigid_state_records(record);
    else if (reader == 1)
        rigid_state_part(
            record, [](BodyRigid &body, Stream &in) { return body.restore_flags(in); },
            [](const BodyRigid &body, Stream &out) { return body.save_flags(out); });
    else
        rigid_state_part(
            record, [](BodyRigid &body, Stream &in) { return body.restore_extra(in); },
            [](const BodyRigid &body, Stream &out) { return body.save_extra(out); });
    return 0;
}
