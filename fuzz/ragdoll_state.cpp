// Fuzz target of a ragdoll body's saved state (frame_based, rigidity and the bones, each with
// its dummy object's node state carrying the bone body, its binding, animated transform and
// velocities, then the body's own flags, name, mask, transform, shapes and joints), round trip
// of fuzz/FuzzBodyState.h.

#include "fuzz/FuzzBodyState.h"
#include "physics/BodyRagDoll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzBodyStateRecords<BodyRagDoll>(data, size);
    return 0;
}
