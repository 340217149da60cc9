// Fuzz target of the joint element as a body's "joint" child holds it (the kind's keys, then the
// base's arguments and children). An element that loads is written back; the written element
// loads into a new joint once the first is gone (so that its id is free again), and so on. A
// joint writes its keys only where they differ from a new joint's, which a value the first pass
// rounds may change, so its second and third texts must be the same.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzJoint.h"

#include <memory>
#include <string>

namespace {

// The text a new joint writes after loading the element; false when it is refused.
bool joint_xml_pass(const Xml &xml, std::string &text) {
    auto joint = std::make_unique<FuzzJoint>();
    if (!joint->loadWorld(&xml))
        return false;
    Xml out("joint");
    FUZZ_CHECK(joint->saveWorld(&out));
    text = out.getSubTree().get();
    return true;
}

std::string joint_xml_reload(const std::string &text) {
    Xml saved;
    FUZZ_CHECK(saved.parse(text.c_str()));
    std::string again;
    FUZZ_CHECK(joint_xml_pass(saved, again));
    return again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    std::string first;
    if (!joint_xml_pass(xml, first))
        return 0;
    std::string second = joint_xml_reload(first);
    FUZZ_CHECK(joint_xml_reload(second) == second);
    return 0;
}
