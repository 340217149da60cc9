// Fuzz target of the ragdoll body's element (frame_based, rigidity and "bone" elements, each
// with its bone body's own element, then the base's keys). An element that loads is written
// back; the written element loads into a new ragdoll once the first is gone (so that its ids
// are free again), and so on. The bones' bodies write their keys only where they differ from a
// new body's, which a value the first pass rounds may change, so the second and third texts
// must be the same.

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "physics/BodyRagDoll.h"

#include <memory>
#include <string>

namespace {

// The text a new ragdoll writes after loading the element; false when it is refused.
bool ragdoll_xml_pass(const Xml &xml, std::string &text) {
    Editor::clearBuffers();
    auto body = std::make_unique<BodyRagDoll>();
    if (!body->loadWorld(&xml))
        return false;
    Editor::clearBuffers();
    Xml saved("body");
    FUZZ_CHECK(body->saveWorld(&saved));
    text = saved.getSubTree().get();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::string written[3];
    for (int pass = 0; pass < 3; pass++) {
        Xml xml;
        const bool read = xml.parse(pass == 0 ? input.c_str() : written[pass - 1].c_str()) &&
                          ragdoll_xml_pass(xml, written[pass]);
        if (pass == 0 && !read)
            return 0;
        FUZZ_CHECK(read);
    }
    FUZZ_CHECK(written[1] == written[2]);
    return 0;
}
