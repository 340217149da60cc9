// Fuzz target: XML text documents, parsed, searched, read through the typed getters and
// written back; what the writer produces must read back as the same document.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"

namespace {

// The writer writes a node whose name starts with '!' as a declaration ("<!DOCTYPE ...>"),
// which the parser skips: such trees cannot read back the same by design.
bool hasDeclaration(const Xml &xml) {
    if (xml.getName().get()[0] == '!') {
        return true;
    }
    for (int i = 0; i < xml.getNumChilds(); i++) {
        if (hasDeclaration(*xml.getChild(i))) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string path = input.text('\n');
    std::string text = input.rest();
    Xml xml;
    if (!xml.parse(text.c_str())) {
        return 0;
    }
    xml.find(path.c_str());
    for (int i = 0; i < xml.getNumChilds(); i++) {
        Xml *child = xml.getChild(i);
        Vector<float> floats;
        child->getFloatArrayData(floats);
        child->getIntData();
        for (int a = 0; a < child->getNumArgs(); a++) {
            child->getDoubleArg(child->getArgName(a).get());
        }
    }
    if (hasDeclaration(xml)) {
        return 0;
    }
    // Written text always reads back. Data of blanks only reads back empty (blanks between
    // tags mean nothing), so the second writing is the one that must stay as it is.
    Xml again;
    FUZZ_CHECK(again.parse(xml.getFormattedSubTree().get()));
    StringStack<256> written = again.getFormattedSubTree();
    Xml third;
    FUZZ_CHECK(third.parse(written.get()));
    FUZZ_CHECK(third.getFormattedSubTree() == written);
    return 0;
}
