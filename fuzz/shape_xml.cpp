// Fuzz target of the shape element of the shape kinds. The first byte picks the kind (its type
// id modulo the five kinds), the rest is the element. An element that loads is written
// back, the written element loads into a new shape once the first is gone (so that its id is
// free again) and writes the very same text.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "physics/collision/Shape.h"

#include <memory>
#include <string>

namespace {

std::string shape_xml_save(const Shape &shape) {
    Xml xml("shape");
    FUZZ_CHECK(shape.saveWorld(&xml));
    return xml.getSubTree().get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const int type = data[0] % Shape::NUM_SHAPES;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data + 1), size - 1).c_str()))
        return 0;
    std::unique_ptr<Shape> shape(Shape::createShape(type));
    FUZZ_CHECK(shape != nullptr);
    if (!shape->loadWorld(&xml))
        return 0;
    std::string first = shape_xml_save(*shape);
    shape.reset();
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    std::unique_ptr<Shape> again(Shape::createShape(type));
    FUZZ_CHECK(again->loadWorld(&saved));
    FUZZ_CHECK(shape_xml_save(*again) == first);
    return 0;
}
