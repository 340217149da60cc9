// Fuzz target of the billboard objects' elements, each input read by both: the billboard's
// size, offset, flags and texture transform, and the billboard set's reference, depth sort and
// "billboards" data. A billboards node of id 1 stands ready to be referenced. What loads has
// finite sizes at least 0 and finite bounds; its element loads again to the same text and its
// saved state restores the same values.

#include "fuzz/FuzzSharedObject.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectBillboard.h"
#include "objects/ObjectBillboards.h"

#include <cmath>

namespace {

void fuzzBillboardBounds(const Object &object) {
    const BoundBox &box = object.getBoundBox();
    for (int i = 0; i < 3; i++)
        FUZZ_CHECK(!box.isValid() || (std::isfinite(box.getMin()[i]) &&
                                      std::isfinite(box.getMax()[i])));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    ObjectBillboards source;
    source.setID(1);
    source.addBillboard(1.0f, 2.0f);
    fuzzSharedObject<ObjectBillboard>(xml, [](const ObjectBillboard &b) {
        fuzzBillboardBounds(b);
        FUZZ_CHECK(std::isfinite(b.getWidth()) && b.getWidth() >= 0.0f);
        FUZZ_CHECK(std::isfinite(b.getHeight()) && b.getHeight() >= 0.0f);
        return b.getWidth() + b.getHeight();
    });
    fuzzSharedObject<ObjectBillboards>(xml, [](const ObjectBillboards &b) {
        fuzzBillboardBounds(b);
        FUZZ_CHECK(b.getNumBillboards() <= Billboards::MAX_BILLBOARDS);
        return float(b.getNumBillboards());
    });
    return 0;
}
