// Fuzz target of a joint's saved records. The first byte picks the reader (bit 0) and the
// kind (the rest: fixed, ball, hinge, prismatic, cylindrical, suspension, wheel, particles,
// rail or the stand-in, modulo 10); the rest is the record:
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

bool joint_state_pass(int kind, const std::string &record, std::string &saved) {
    std::unique_ptr<Joint> joint(fuzzJointKind(kind));
    if (!joint_state_restore(record, [&](Buffer &in) { return joint->restoreState(in); }))
        return false;
    Buffer out;
    FUZZ_CHECK(joint->saveState(out));
    saved = joint_state_bytes(out);
    return true;
}

void joint_state_records(int kind, const std::string &record) {
    std::string first, second, third;
    if (!joint_state_pass(kind, record, first))
        return;
    FUZZ_CHECK(joint_state_pass(kind, first, second));
    FUZZ_CHECK(joint_state_pass(kind, second, third));
    FUZZ_CHECK(second == third);
}

void joint_state_scene(int kind, const std::string &record) {
    std::unique_ptr<Joint> joint(fuzzJointKind(kind));
    if (!joint_state_restore(record, [&](Buffer &in) { return joint->restore_scene(in); }))
        return;
    Buffer first;
    FUZZ_CHECK(joint->save_scene(first));
    FUZZ_CHECK(joint_state_restore(joint_state_bytes(first),
                                   [&](Buffer &in) { return joint->restore_scene(in); }));
    Buffer second;
    FUZZ_CHECK(joint->save_scene(second));
    FUZZ_CHECK(joint_state_bytes(first) == joint_state_bytes(second));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    const int pick = input.byte();
    std::string record = input.rest();
    if ((pick & 1) == 0)
        joint_state_records(pick >> 1, record);
    else
        joint_state_scene(pick >> 1, record);
    return 0;
}
