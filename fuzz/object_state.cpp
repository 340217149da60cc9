// Fuzz target of an object's saved state, as a saved game brings it back, with the sample
// property library and material. A record that restores is saved and restored again, twice:
// the second and third records must be the same bytes.

#include "fuzz/FuzzObject.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzObject object;
    fuzzStateRoundTrip(object, std::string(reinterpret_cast<const char *>(data), size), [] {});
    return 0;
}
