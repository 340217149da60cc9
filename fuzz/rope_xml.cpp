// Fuzz target of the rope body's element: the constraints, the tube, the strands and the
// particles. What loads keeps every index inside the particles, saves, loads again into a new
// rope once the first is gone, and steps and redraws.

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzRope.h"

#include <string>

namespace {

std::string rope_xml_save(const BodyRope &rope) {
    Editor::clearBuffers();
    Xml xml("body");
    FUZZ_CHECK(rope.saveWorld(&xml));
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
        std::unique_ptr<ObjectMeshDynamic> mesh = fuzzRopeTube();
        BodyRope &rope = *fuzzRopeBody(*mesh);
        Editor::clearBuffers();
        if (!rope.loadWorld(&xml)) {
            fuzzRopeCheck(rope);
            return 0;
        }
        fuzzRopeCheck(rope);
        saved = rope_xml_save(rope);
    }
    Xml again;
    FUZZ_CHECK(again.parse(saved.c_str()));
    std::unique_ptr<ObjectMeshDynamic> mesh = fuzzRopeTube();
    BodyRope &rope = *fuzzRopeBody(*mesh);
    Editor::clearBuffers();
    FUZZ_CHECK(rope.loadWorld(&again));
    fuzzRopeCheck(rope);
    fuzzRopeRun(rope);
    return 0;
}
