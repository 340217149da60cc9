// Fuzz target of the decal nodes: the first byte picks the type (omni, projected or
// orthographic) and the reader (its bit 7: the saved state, else the node element), the rest
// is the input, on a world with the sample material and an object of id 1 with four surfaces.
// An element that loads has finite shape values of at least 0 and pieces on that object; it
// is written back, loads again into a new decal and writes the very same text. A state must
// survive the saved-state round trip. Every decal that loaded is cloned and projects.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzObject.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "objects/Decal.h"
#include "objects/ObjectDecalPiece.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

std::string fuzzDecalElement(const Decal &decal) {
    Xml xml("node");
    FUZZ_CHECK(decal.saveWorld(&xml));
    return xml.getSubTree().get();
}

std::unique_ptr<Decal> fuzzDecalMake(int type) {
    std::unique_ptr<Decal> decal(static_cast<Decal *>(Node::createNode(type)));
    FUZZ_CHECK(decal != nullptr && decal->isDecal());
    return decal;
}

// What every decal that loaded must still do.
void fuzzDecalUse(Decal &decal, Object &object) {
    const BoundBox &box = decal.getBoundBox();
    FUZZ_CHECK(std::isfinite(box.getMin().x) && std::isfinite(box.getMax().z));
    FUZZ_CHECK(std::isfinite(decal.getOffset()) && decal.getOffset() >= 0.0f);
    for (int i = 0; i < decal.getNumObjectDecals(); i++)
        FUZZ_CHECK(decal.getObjectDecal(i)->getObject() == &object);
    std::unique_ptr<Node> clone(decal.clone());
    FUZZ_CHECK(clone != nullptr);
    decal.create(&object);
    decal.create();
    decal.getMaterialInherit();
}

void fuzzDecalElementRoundTrip(int type, const std::string &text, Object &object) {
    Xml xml;
    if (!xml.parse(text.c_str()))
        return;
    std::string first;
    {
        std::unique_ptr<Decal> decal = fuzzDecalMake(type);
        if (!decal->loadWorld(&xml))
            return;
        for (int i = 0; i < decal->getNumObjectDecals(); i++)
            FUZZ_CHECK(decal->getObjectDecal(i)->getObject() == &object);
        first = fuzzDecalElement(*decal);
        fuzzDecalUse(*decal, object);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    std::unique_ptr<Decal> again = fuzzDecalMake(type);
    FUZZ_CHECK(again->loadWorld(&saved));
    FUZZ_CHECK(fuzzDecalElement(*again) == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    FuzzWorld world;
    FuzzObject object;
    FUZZ_CHECK(object.setID(1));
    const int type = Node::DECAL_OMNI + (data[0] & 0x7f) % 3;
    std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    if (data[0] & 0x80) {
        std::unique_ptr<Decal> decal = fuzzDecalMake(type);
        if (fuzzStateRoundTrip(*decal, input, [&] { decal->create(&object); }))
            fuzzDecalUse(*decal, object);
    } else {
        fuzzDecalElementRoundTrip(type, input, object);
    }
    return 0;
}
