// Fuzz target of the trigger volume's saved state. A record that restores survives the
// saved-state round trip, and what restored keeps its shape, sizes and bounds in range.

#include "fuzz/FuzzPhysicalTrigger.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    PhysicalTrigger trigger;
    fuzzStateRoundTrip(trigger, input.rest(), [&] { fuzzTriggerTouch(trigger); });
    return 0;
}
