// Fuzz target: the binary XML form. A document that loads must save, and what it saves must
// load again into the same tree.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Xml xml;
    try {
        xml.load_binary(data, static_cast<int>(size));
    } catch (const char *) {
        return 0;
    }
    Buffer first;
    FUZZ_CHECK(xml.save_binary(first));
    Xml again;
    try {
        again.load_binary(first.getData(), first.getSize());
    } catch (const char *) {
        FUZZ_CHECK(!"a saved document loads");
    }
    FUZZ_CHECK(again.getSubTree() == xml.getSubTree());
    return 0;
}
