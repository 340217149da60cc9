// Fuzz target of a rail body's saved state (a byte and the spline file's name, then the body's
// flags, name, mask, transform, shapes and joints), round trip of fuzz/FuzzBodyState.h. A named
// record loads the file it names: one that does not exist leaves the path empty and keeps the
// name.

#include "fuzz/FuzzBodyState.h"
#include "physics/BodyRail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzBodyStateRecords<BodyRail>(data, size);
    return 0;
}
