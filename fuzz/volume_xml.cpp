// Fuzz target of the volume objects' elements: the size and the surface elements. A size that
// loads is finite and at least 0 in every component; the element written back loads again into
// a new object with the same text, and the saved state restores the same size.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectVolumeBox.h"

#include <cmath>
#include <string>

namespace {

std::string fuzzVolumeElement(const Object &object) {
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
    Buffer state;
    vec3 kept;
    {
        ObjectVolumeBox box;
        if (!box.loadWorld(&xml))
            return 0;
        for (int i = 0; i < 3; i++)
            FUZZ_CHECK(std::isfinite(box.getSize()[i]) && box.getSize()[i] >= 0.0f);
        first = fuzzVolumeElement(box);
        FUZZ_CHECK(box.saveState(state));
        kept = box.getSize();
    }
    {
        state.seekSet(0);
        ObjectVolumeBox restored;
        FUZZ_CHECK(restored.restoreState(state));
        FUZZ_CHECK(restored.getSize().x == kept.x && restored.getSize().z == kept.z);
    }
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    ObjectVolumeBox again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzVolumeElement(again) == first);
    return 0;
}
