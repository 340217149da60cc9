// Fuzz target of the physical nodes' element as world files hold it: the first byte picks a
// wind, a force field or a water, the rest is the element. An element that loads writes the same text
// again once read back into a new node; what loaded keeps its values in the setters' ranges.

#include "fuzz/FuzzElementRoundTrip.h"
#include "fuzz/FuzzPhysicals.h"
#include "fuzz/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    const int kind = input.byte();
    fuzzElementRoundTrip(input.rest(), [kind] { return fuzzPhysicalMake(kind); },
                         [](Physical &node) { fuzzPhysicalTouch(node); });
    return 0;
}
