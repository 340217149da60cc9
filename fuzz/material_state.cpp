// Fuzz target of a material's saved state, as a saved game brings back the overrides of an
// object's private material: the bytes are restored onto a child of the library material
// "base". A record that restores is saved and restored twice onto fresh children; the second
// and third records must be the same bytes.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzMaterial.h"

#include <memory>
#include <string>

namespace {

bool material_state_round(const std::string &record, std::string &saved) {
    std::unique_ptr<Material> child(FuzzMaterial::base().inherit());
    Buffer input;
    input.write(record.data(), 1, record.size());
    input.seekSet(0);
    int restored = 0;
    try {
        restored = child->restoreState(input);
    } catch (const char *) {
        return false;
    }
    if (!restored)
        return false;
    Buffer output;
    FUZZ_CHECK(child->saveState(output));
    saved.assign(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string record(reinterpret_cast<const char *>(data), size), first, second, third;
    if (!material_state_round(record, first))
        return 0;
    FUZZ_CHECK(material_state_round(first, second));
    FUZZ_CHECK(material_state_round(second, third));
    FUZZ_CHECK(second == third);
    return 0;
}
