// Fuzz target of an object's saved state, as a saved game brings it back, with the sample
// property library and material. A record that restores is saved and restored again, twice:
// the second and third records must be the same bytes.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzObject.h"
#include "fuzz/FuzzWorld.h"

#include <string>

namespace {

bool restoreAndSave(Object &object, const std::string &data, std::string &saved) {
    Buffer input;
    input.write(data.data(), 1, data.size());
    input.seekSet(0);
    if (!object.restoreState(input))
        return false;
    Buffer output;
    FUZZ_CHECK(object.saveState(output));
    saved.assign(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzObject object;
    std::string first, second, third;
    if (!restoreAndSave(object, std::string(reinterpret_cast<const char *>(data), size), first))
        return 0;
    FUZZ_CHECK(restoreAndSave(object, first, second));
    FUZZ_CHECK(restoreAndSave(object, second, third));
    FUZZ_CHECK(second == third);
    return 0;
}
