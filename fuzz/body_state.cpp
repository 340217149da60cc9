// Fuzz target of a body's saved state (flags, name, mask, transform, shapes with their local
// transforms, joints), round trip of fuzz/FuzzBodyState.h on a dummy body.

#include "fuzz/FuzzBodyState.h"
#include "physics/BodyDummy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzBodyStateRecords<BodyDummy>(data, size);
    return 0;
}
