// Fuzz target of the joint element as a body's "joint" child holds it (the kind's keys, then the
// base's arguments and children); its "type" picks the kind (fixed, ball, hinge, prismatic,
// cylindrical, suspension, wheel, particles, rail, else the stand-in). An element that loads is
// written back; the written element loads into a new joint once the first is gone (so that its
// id is free again), and so on. A joint writes its keys only where they differ from a new
// joint's, which a value the first pass rounds may change, so its second and third texts must
// be the same.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzJoint.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The text a new joint writes after loading the element; false when it is refused.
int joint_xml_kind(const Xml &xml) {
    for (int kind = 0; kind < FUZZ_JOINT_KINDS - 1 && xml.isArg("type"); kind++) {
        if (strcmp(xml.getArg("type").get(), Joint::getTypeName(kind)) == 0)
            return kind;
    }
    return FUZZ_JOINT_KINDS - 1;
}

bool joint_xml_pass(const Xml &xml, std::string &text) {
    std::unique_ptr<Joint> joint(fuzzJointKind(joint_xml_kind(xml)));
    if (!joint->loadWorld(&xml))
        return false;
    Xml out("joint");
    FUZZ_CHECK(joint->saveWorld(&out));
    text = out.getSubTree().get();
    return true;
}

} // namespace

// Three passes: the input, then the text each pass writes. Only the first may be refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string texts[4] = {std::string(reinterpret_cast<const char *>(data), size)};
    for (int pass = 0; pass < 3; pass++) {
        Xml xml;
        const bool loaded = xml.parse(texts[pass].c_str()) && joint_xml_pass(xml, texts[pass + 1]);
        FUZZ_CHECK(loaded || pass == 0);
        if (!loaded)
            return 0;
    }
    FUZZ_CHECK(texts[2] == texts[3]);
    return 0;
}
