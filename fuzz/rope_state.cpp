// Fuzz target of the rope body's saved state and snapshot form. A refused record leaves the
// rope as it was; what restores saves and restores again into a new rope, and steps and
// redraws.

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "fuzz/FuzzRope.h"

#include <string>

namespace {

// Restores the record into the rope of a new tube and gives what it saves; false when refused.
// The first byte picks the full state or the snapshot form.
bool rope_state_pass(const std::string &record, std::string &saved, int run) {
    if (record.empty())
        return false;
    const int full = record[0] & 1;
    std::unique_ptr<ObjectMeshDynamic> mesh = fuzzRopeTube();
    BodyRope &rope = *fuzzRopeBody(*mesh);
    Buffer in;
    in.write(record.data() + 1, 1, record.size() - 1);
    in.seekSet(0);
    Editor::clearBuffers();
    const int restored = full ? rope.restoreState(in) : rope.restore_flags(in);
    fuzzRopeCheck(rope);
    if (!restored)
        return false;
    Buffer out;
    FUZZ_CHECK(full ? rope.saveState(out) : rope.save_flags(out));
    saved.assign(1, record[0]);
    saved.append(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
    if (run)
        fuzzRopeRun(rope);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    std::string first, second;
    if (!rope_state_pass(std::string(reinterpret_cast<const char *>(data), size), first, 0))
        return 0;
    FUZZ_CHECK(rope_state_pass(first, second, 1));
    return 0;
}
