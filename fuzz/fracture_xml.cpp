// Fuzz target of the fracture body's element: the broken flag, the settings, the intact rigid
// body's element and the piece nodes (dynamic meshes with fracture bodies of their own). What
// loads keeps its pieces' links, saves, loads again into a new body once the first is gone, and
// breaks where it is whole.

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzFracture.h"

#include <string>

namespace {

std::string fracture_xml_save(const BodyFracture &body) {
    Editor::clearBuffers();
    Xml xml("body");
    FUZZ_CHECK(body.saveWorld(&xml));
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
        std::unique_ptr<ObjectMeshDynamic> mesh = fuzzFractureBox();
        BodyFracture &body = *fuzzFractureBody(*mesh);
        Editor::clearBuffers();
        if (!body.loadWorld(&xml))
            return 0;
        fuzzFractureCheck(body);
        saved = fracture_xml_save(body);
    }
    Xml again;
    FUZZ_CHECK(again.parse(saved.c_str()));
    std::unique_ptr<ObjectMeshDynamic> mesh = fuzzFractureBox();
    BodyFracture &body = *fuzzFractureBody(*mesh);
    Editor::clearBuffers();
    FUZZ_CHECK(body.loadWorld(&again));
    fuzzFractureCheck(body);
    fuzzFractureBreak(body);
    return 0;
}
