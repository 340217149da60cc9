// Fuzz target of an object's surface and body elements, as world and node files bring them,
// with the sample property library and material. An element that loads is written back; once
// that object is gone the written element loads into a new one and writes the very same text,
// and its clone keeps the surfaces.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzObject.h"
#include "fuzz/FuzzWorld.h"

#include <memory>
#include <string>

namespace {

std::string saveElement(const Object &object) {
    Xml xml("node");
    FUZZ_CHECK(object.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    std::string first;
    {
        FuzzObject object;
        if (!object.loadWorld(&xml))
            return 0;
        first = saveElement(object);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    FuzzObject again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(saveElement(again) == first);
    std::unique_ptr<Node> clone(again.clone());
    FUZZ_CHECK(static_cast<Object *>(clone.get())->getNumSurfaces() == again.getNumSurfaces());
    return 0;
}
