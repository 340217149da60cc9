// Fuzz target of a decal piece's element, on an object of id 1 with four surfaces and the
// sample material. An element that loads is written back, the written element loads into a
// new piece and writes the very same text, and the pieces survive a rebuild and an update.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzObject.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectDecalPiece.h"

#include <memory>
#include <string>

namespace {

std::string decal_xml_save(const ObjectDecalPiece &piece) {
    Xml xml("decal");
    FUZZ_CHECK(piece.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzObject object;
    FUZZ_CHECK(object.setID(1));
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    std::unique_ptr<ObjectDecalPiece> piece(new ObjectDecalPiece());
    if (!piece->loadWorld(&xml))
        return 0;
    FUZZ_CHECK(piece->getObject() == &object);
    std::string first = decal_xml_save(*piece);
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    std::unique_ptr<ObjectDecalPiece> again(new ObjectDecalPiece());
    FUZZ_CHECK(again->loadWorld(&saved));
    FUZZ_CHECK(decal_xml_save(*again) == first);
    again->setDirty(1);
    again->update();
    again->update_geometry();
    return 0;
}
