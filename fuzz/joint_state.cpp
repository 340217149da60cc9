// Fuzz target of a joint's saved records. The first byte picks the reader (odd or even), the
// rest is the record:
// even: the binary state (the kind's number, then the base's fields): a record that restores is
//   saved; each saved record restores into a new joint once the previous one is gone (so that
//   the id is free again), and the two later records must be the same bytes;
// odd: the island scene state (flags and arms): a record that restores is saved, restored into
//   the same joint and saved again to the same bytes.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzJoint.h"

#include <memory>
#include <string>

namespace {

std::string joint_state_bytes(const Buffer &buffer) {
    return std::string(reinterpret_cast<const char *>(buffer.getData()), size_t(buffer.getSize()));
}

template <class Restore>
bool joint_state_restore(const std::string &record, Restore restore) {
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    return restore(in);
}

bool joint_state_pass(const std::string &record, std::string &saved) {
    auto joint = std::make_unique<FuzzJoint>();
    if (!joint_state_restore(record, [&](Buffer &in) { return joint->restoreState(in); }))
        return false;
    Buffer out;
    FUZZ_CHECK(joint->saveState(out));
    saved = joint_state_bytes(out);
    return true;
}

void joint_state_records(const std::string &record) {
    std::string first, second, third;
    if (!joint_state_pass(record, first))
        return;
    FUZZ_CHECK(joint_state_pass(first, second));
    FUZZ_CHECK(joint_state_pass(second, third));
    FUZZ_CHECK(second == third);
}

void joint_state_scene(const std::string &record) {
    FuzzJoint joint;
    if (!joint_state_restore(record, [&](Buffer &in) { return joint.restore_scene(in); }))
        return;
    Buffer first;
    FUZZ_CHECK(joint.save_scene(first));
    FUZZ_CHECK(joint_state_restore(joint_state_bytes(first),
                                   [&](Buffer &in) { return joint.restore_scene(in); }));
    Buffer second;
    FUZZ_CHECK(joint.save_scene(second));
    FUZZ_CHECK(joint_state_bytes(first) == joint_state_bytes(second));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int reader = input.byte() & 1;
    std::string record = input.rest();
    if (reader == 0)
        joint_state_records(record);
    else
        joint_state_scene(record);
    return 0;
}
