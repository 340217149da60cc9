// Fuzz target of the cloth body's element: the constraints, the vertex records, the triangles
// and the particles. What loads keeps every index inside the particles and records, saves,
// loads again into a new cloth once the first is gone, and steps and redraws.

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzCloth.h"

#include <string>

namespace {

std::string cloth_xml_save(const BodyCloth &cloth) {
    Editor::clearBuffers();
    Xml xml("body");
    FUZZ_CHECK(cloth.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    std::string saved;
    {
        std::unique_ptr<ObjectMeshDynamic> mesh = fuzzClothSheet();
        BodyCloth &cloth = *fuzzClothBody(*mesh);
        Editor::clearBuffers();
        if (!cloth.loadWorld(&xml)) {
            fuzzClothCheck(cloth);
            return 0;
        }
        fuzzClothCheck(cloth);
        saved = cloth_xml_save(cloth);
    }
    Xml again;
    FUZZ_CHECK(again.parse(saved.c_str()));
    std::unique_ptr<ObjectMeshDynamic> mesh = fuzzClothSheet();
    BodyCloth &cloth = *fuzzClothBody(*mesh);
    Editor::clearBuffers();
    FUZZ_CHECK(cloth.loadWorld(&again));
    fuzzClothCheck(cloth);
    fuzzClothRun(cloth);
    return 0;
}
