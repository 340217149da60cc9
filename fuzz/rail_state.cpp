// Fuzz target of a rail body's saved state (a byte and the spline file's name, then the body's
// flags, name, mask, transform, shapes and joints). A record that restores is saved; each saved
// record restores into a new rail once the previous one is gone (so that the ids are free
// again), and the two later records must be the same bytes. A named record loads the file it
// names: one that does not exist leaves the path empty and keeps the name.

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "physics/BodyRail.h"

#include <memory>
#include <string>

namespace {

// Restores the record into a new rail and gives what it saves; false when it is refused.
bool rail_state_pass(const std::string &record, std::string &saved) {
    auto body = std::make_unique<BodyRail>();
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    if (!body->restoreState(in))
        return false;
    Editor::clearBuffers();
    Buffer out;
    FUZZ_CHECK(body->saveState(out));
    saved.assign(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string first, second, third;
    if (!rail_state_pass(std::string(reinterpret_cast<const char *>(data), size), first))
        return 0;
    FUZZ_CHECK(rail_state_pass(first, second));
    FUZZ_CHECK(rail_state_pass(second, third));
    FUZZ_CHECK(second == third);
    return 0;
}
