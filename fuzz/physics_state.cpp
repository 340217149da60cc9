// Fuzz target of the physics object's saved state (its settings and the scene's snapshots). A
// record that restores is saved and restored again, twice, and the two later records must be the
// same bytes (the first pass may clamp what the record held).

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "physics/Physics.h"

#include <string>

namespace {

bool physics_state_pass(Physics &physics, const std::string &record, std::string &saved) {
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    if (!physics.restoreState(in))
        return false;
    Buffer out;
    FUZZ_CHECK(physics.saveState(out));
    saved.assign(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Physics physics;
    std::string first, second, third;
    if (!physics_state_pass(physics, std::string(reinterpret_cast<const char *>(data), size),
                            first))
        return 0;
    FUZZ_CHECK(physics_state_pass(physics, first, second));
    FUZZ_CHECK(physics_state_pass(physics, second, third));
    FUZZ_CHECK(second == third);
    return 0;
}
