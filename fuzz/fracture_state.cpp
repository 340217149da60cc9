// Fuzz target of the fracture body's saved state: the settings, the intact dummy object with its
// rigid body and the piece objects. A refused record leaves the body with its links whole; what
// restores saves, restores again into a new body once the first is gone, and breaks where whole.

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "fuzz/FuzzFracture.h"

#include <string>

namespace {

// Restores the record into the body of a new box and gives what it saves; false when refused.
bool fracture_state_pass(const std::string &record, std::string &saved, int do_break) {
    std::unique_ptr<ObjectMeshDynamic> mesh = fuzzFractureBox();
    BodyFracture &body = *fuzzFractureBody(*mesh);
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    Editor::clearBuffers();
    const int restored = body.restoreState(in);
    fuzzFractureCheck(body);
    if (!restored)
        return false;
    Editor::clearBuffers();
    Buffer out;
    FUZZ_CHECK(body.saveState(out));
    saved.assign(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
    if (do_break)
        fuzzFractureBreak(body);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    std::string first, second;
    if (!fracture_state_pass(std::string(reinterpret_cast<const char *>(data), size), first, 0))
        return 0;
    FUZZ_CHECK(fracture_state_pass(first, second, 1));
    return 0;
}
