// Fuzz target of the water body's saved state and snapshot form. A refused record leaves the
// water as it was; what restores saves and restores again into a new water, and steps and
// redraws.

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "fuzz/FuzzWater.h"

#include <string>

namespace {

// Restores the record into the water of a new sheet and gives what it saves; false when refused.
// The first byte picks the full state or the snapshot form.
bool water_state_pass(const std::string &record, std::string &saved, int run) {
    if (record.empty())
        return false;
    const int full = record[0] & 1;
    std::unique_ptr<ObjectMeshDynamic> mesh = fuzzWaterSheet();
    BodyWater &water = *fuzzWaterBody(*mesh);
    Buffer in;
    in.write(record.data() + 1, 1, record.size() - 1);
    in.seekSet(0);
    Editor::clearBuffers();
    const int restored = full ? water.restoreState(in) : water.restore_flags(in);
    fuzzWaterCheck(water);
    if (!restored)
        return false;
    Buffer out;
    FUZZ_CHECK(full ? water.saveState(out) : water.save_flags(out));
    saved.assign(1, record[0]);
    saved.append(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
    if (run)
        fuzzWaterRun(water);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    std::string first, second;
    if (!water_state_pass(std::string(reinterpret_cast<const char *>(data), size), first, 0))
        return 0;
    FUZZ_CHECK(water_state_pass(first, second, 1));
    return 0;
}
