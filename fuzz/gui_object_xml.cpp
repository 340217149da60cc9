// Fuzz target of the GUI objects' elements, each input read by both: the GUI object's path,
// flags, distances, physical and screen sizes, and the GUI mesh object's mesh and GUI path. An
// element without "gui" (or "mesh") is refused with a logged error. What loads has a Gui,
// finite sizes and distances at least 0 and finite bounds; its element loads again to the same
// text and its saved state restores the same values.

#include "fuzz/FuzzSharedObject.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectGui.h"
#include "objects/ObjectGuiMesh.h"

#include <cmath>

namespace {

bool fuzzNonNegative(float value) {
    return std::isfinite(value) && value >= 0.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    fuzzSharedObject<ObjectGui>(xml, [](const ObjectGui &g) {
        FUZZ_CHECK(g.getGui() != nullptr);
        FUZZ_CHECK(fuzzNonNegative(g.getPhysicalWidth()) && fuzzNonNegative(g.getPhysicalHeight()));
        FUZZ_CHECK(fuzzNonNegative(g.getControlDistance()));
        FUZZ_CHECK(fuzzNonNegative(g.getPolygonOffset()));
        FUZZ_CHECK(g.getScreenWidth() >= 0 && g.getScreenHeight() >= 0);
        FUZZ_CHECK(std::isfinite(g.getBoundSphere().getRadius()));
        return g.getPhysicalWidth() + g.getControlDistance() + float(g.getScreenHeight());
    });
    fuzzSharedObject<ObjectGuiMesh>(xml, [](const ObjectGuiMesh &g) {
        FUZZ_CHECK(g.getGui() != nullptr);
        FUZZ_CHECK(fuzzNonNegative(g.getControlDistance()));
        FUZZ_CHECK(g.getScreenWidth() >= 0 && g.getScreenHeight() >= 0);
        return g.getControlDistance() + float(g.getScreenWidth());
    });
    return 0;
}
