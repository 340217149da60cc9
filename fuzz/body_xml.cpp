// Fuzz target of the body element as world files hold it (flags, name, mask, transform, shapes
// and joints, and a rigid body's keys when its type names one). An element that loads is written
// back; the written element loads into a new body once the first is gone (so that its ids are
// free again), and so on. A dummy body writes the very same text at once; a rigid body writes
// its keys only where they differ from a new body's, which a value the first pass rounds may
// change, so its second and third texts must be the same.

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

std::string body_xml_save(const Body &body) {
    Editor::clearBuffers();
    Xml xml("body");
    FUZZ_CHECK(body.saveWorld(&xml));
    return xml.getSubTree().get();
}

std::unique_ptr<Body> body_xml_make(int rigid) {
    if (rigid)
        return std::make_unique<BodyRigid>();
    return std::make_unique<BodyDummy>();
}

// The text a new body of the kind writes after loading the element; false when it is refused.
bool body_xml_pass(const Xml &xml, int rigid, std::string &text) {
    Editor::clearBuffers();
    std::unique_ptr<Body> body = body_xml_make(rigid);
    if (!body->loadWorld(&xml))
        return false;
    text = body_xml_save(*body);
    return true;
}

std::string body_xml_reload(const std::string &text, int rigid) {
    Xml saved;
    FUZZ_CHECK(saved.parse(text.c_str()));
    std::string again;
    FUZZ_CHECK(body_xml_pass(saved, rigid, again));
    return again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    const int rigid = xml.isArg("type") && strcmp(xml.getArg("type").get(), "BodyRigid") == 0;
    std::string first;
    if (!body_xml_pass(xml, rigid, first))
        return 0;
    std::string second = body_xml_reload(first, rigid);
    if (rigid)
        FUZZ_CHECK(body_xml_reload(second, rigid) == second);
    else
        FUZZ_CHECK(second == first);
    return 0;
}
