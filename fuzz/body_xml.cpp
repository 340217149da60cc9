// Fuzz target of the body element as world files hold it (flags, name, mask, transform, shapes
// and joints). An element that loads is written back; the written element loads into a new body
// once the first is gone (so that its ids are free again) and writes the very same text.

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "physics/BodyDummy.h"

#include <memory>
#include <string>

namespace {

std::string body_xml_save(const Body &body) {
    Editor::clearBuffers();
    Xml xml("body");
    FUZZ_CHECK(body.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    Editor::clearBuffers();
    auto body = std::make_unique<BodyDummy>();
    FUZZ_CHECK(body->loadWorld(&xml));
    std::string first = body_xml_save(*body);
    body.reset();
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    Editor::clearBuffers();
    auto again = std::make_unique<BodyDummy>();
    FUZZ_CHECK(again->loadWorld(&saved));
    FUZZ_CHECK(body_xml_save(*again) == first);
    return 0;
}
