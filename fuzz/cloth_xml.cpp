// Fuzz target of the cloth body's element: the constraints, the vertex records, the triangles
// and the particles. What loads keeps every index inside the particles and records, saves,
// loads again into a new cloth once the first is gone, and steps and redraws.

#include "fuzz/FuzzCloth.h"
#include "fuzz/FuzzMeshBodyXml.h"

namespace {

struct ClothXmlKind {
    static std::unique_ptr<ObjectMeshDynamic> mesh() { return fuzzClothSheet(); }
    static BodyCloth *body(ObjectMeshDynamic &mesh) { return fuzzClothBody(mesh); }
    static void check(const BodyCloth &cloth) { fuzzClothCheck(cloth); }
    static void run(BodyCloth &cloth) { fuzzClothRun(cloth); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzzMeshBodyXml<ClothXmlKind>(data, size);
}
