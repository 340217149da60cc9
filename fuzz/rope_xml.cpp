// Fuzz target of the rope body's element: the constraints, the tube, the strands and the
// particles. What loads keeps every index inside the particles, saves, loads again into a new
// rope once the first is gone, and steps and redraws.

#include "fuzz/FuzzMeshBodyXml.h"
#include "fuzz/FuzzRope.h"

namespace {

struct RopeXmlKind {
    static std::unique_ptr<ObjectMeshDynamic> mesh() { return fuzzRopeTube(); }
    static BodyRope *body(ObjectMeshDynamic &mesh) { return fuzzRopeBody(mesh); }
    static void check(const BodyRope &rope) { fuzzRopeCheck(rope); }
    static void run(BodyRope &rope) { fuzzRopeRun(rope); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzzMeshBodyXml<RopeXmlKind>(data, size);
}
