// Fuzz target of the trigger volume's element as world files hold it. An element that loads
// writes the same text again once read back into a new trigger; what loaded keeps its shape,
// sizes and bounds in range.

#include "fuzz/FuzzElementRoundTrip.h"
#include "fuzz/FuzzPhysicalTrigger.h"
#include "fuzz/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    fuzzElementRoundTrip(input.rest(), [] { return new PhysicalTrigger(); },
                         [](PhysicalTrigger &trigger) { fuzzTriggerTouch(trigger); });
    return 0;
}
