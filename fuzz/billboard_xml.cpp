// Fuzz target of the billboard objects' elements, each input read by both: the billboard's
// size, offset, flags and texture transform, and the billboard set's reference, depth sort and
// "billboards" data. A billboards node of id 1 stands ready to be referenced. What loads has
// finite sizes at least 0 and finite bounds; its element loads again to the same text and its
// saved state restores the same values.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectBillboard.h"
#include "objects/ObjectBillboards.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"

#include <cmath>
#include <string>

namespace {

std::string fuzzBillboardElement(const Object &object) {
    Editor::clearBuffers();
    Xml xml("node");
    FUZZ_CHECK(object.saveWorld(&xml));
    xml.setArg("id", "0");
    return xml.getSubTree().get();
}

void fuzzBillboardBounds(const Object &object) {
    const BoundBox &box = object.getBoundBox();
    for (int i = 0; i < 3; i++)
        FUZZ_CHECK(!box.isValid() || (std::isfinite(box.getMin()[i]) &&
                                      std::isfinite(box.getMax()[i])));
}

// count: what both copies must agree on.
template <class Type, class Count>
void fuzzBillboardObject(const Xml &xml, Count count) {
    std::string first;
    Buffer state;
    float kept = 0.0f;
    {
        Type object;
        if (!object.loadWorld(&xml))
            return;
        fuzzBillboardBounds(object);
        kept = count(object);
        first = fuzzBillboardElement(object);
        Editor::clearBuffers();
        FUZZ_CHECK(object.saveState(state));
    }
    state.seekSet(0);
    Type restored;
    FUZZ_CHECK(restored.restoreState(state));
    FUZZ_CHECK(count(restored) == kept);
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    Type again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzBillboardElement(again) == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static NULLRenderManager manager;
    engine_globals.render_manager = &manager;
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    ObjectBillboards source;
    source.setID(1);
    source.addBillboard(1.0f, 2.0f);
    fuzzBillboardObject<ObjectBillboard>(xml, [](const ObjectBillboard &b) {
        FUZZ_CHECK(std::isfinite(b.getWidth()) && b.getWidth() >= 0.0f);
        FUZZ_CHECK(std::isfinite(b.getHeight()) && b.getHeight() >= 0.0f);
        return b.getWidth() + b.getHeight();
    });
    fuzzBillboardObject<ObjectBillboards>(xml, [](const ObjectBillboards &b) {
        FUZZ_CHECK(b.getNumBillboards() <= Billboards::MAX_BILLBOARDS);
        return float(b.getNumBillboards());
    });
    Editor::clearBuffers();
    return 0;
}
