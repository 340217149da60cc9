// Fuzz target of the physical nodes' saved state: the first byte picks a wind, a force field
// or a water, the rest is the record. A record that restores survives the saved-state round
// trip, and what restored keeps its values in the setters' ranges.

#include "fuzz/FuzzPhysicals.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    std::unique_ptr<Physical> node(fuzzPhysicalMake(input.byte()));
    fuzzStateRoundTrip(*node, input.rest(), [&] { fuzzPhysicalTouch(*node); });
    return 0;
}
