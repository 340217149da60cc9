// Fuzz target of library material elements: the text is read by Material::load (a parent named
// "base" exists), and a material that loads is written by Material::save and read again.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzMaterial.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzMaterial::base();
    std::string text(reinterpret_cast<const char *>(data), size);
    Xml xml;
    if (!xml.parse(text.c_str()))
        return 0;
    Material material;
    if (!material.load(&xml))
        return 0;
    material.getShader(Material::PASS_AMBIENT, Material::OBJECT_DUMMY);
    Xml saved("material");
    FUZZ_CHECK(material.save(&saved));
    Material again;
    FUZZ_CHECK(again.load(&saved));
    return 0;
}
