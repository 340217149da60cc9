// Fuzz target of the water body's element: the settings and the grid of its "mesh" child. What
// loads keeps the grid within its indices and one value per node, saves, loads again into a new
// water once the first is gone, and steps and redraws.

#include "fuzz/FuzzMeshBodyXml.h"
#include "fuzz/FuzzWater.h"

namespace {

struct WaterXmlKind {
    static std::unique_ptr<ObjectMeshDynamic> mesh() { return fuzzWaterSheet(); }
    static BodyWater *body(ObjectMeshDynamic &mesh) { return fuzzWaterBody(mesh); }
    static void check(const BodyWater &water) { fuzzWaterCheck(water); }
    static void run(BodyWater &water) { fuzzWaterRun(water); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzzMeshBodyXml<WaterXmlKind>(data, size);
}
