// Fuzz target of the saved states of the shape kinds. The first byte picks the kind (its type
// id modulo the five kinds), the rest is the record. A record that restores saves and
// restores again to the same bytes; the restored shape then answers its queries and clones.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "physics/collision/Shape.h"

#include <memory>
#include <string>

namespace {

std::string shape_state_save(const Shape &shape) {
    Buffer out;
    FUZZ_CHECK(shape.saveState(out));
    return std::string(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
}

int shape_state_restore(Shape &shape, const std::string &record) {
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    return shape.restoreState(in);
}

// Every query of a restored shape, which must not fault whatever the sizes and placement.
void shape_state_use(const Shape &shape) {
    vec3 centroid, point, normal;
    shape.get_volume_below(vec4(0.0f, 0.0f, 1.0f, 0.5f), centroid);
    shape.getIntersection(vec3(-3.0f, 1.0f, 2.0f), vec3(4.0f, -1.0f, -2.0f), point, normal);
    shape.getInertia();
    shape.getArea();
    std::unique_ptr<Shape> copy(shape.clone());
    FUZZ_CHECK(copy != nullptr && copy->getType() == shape.getType());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    std::unique_ptr<Shape> shape(Shape::createShape(data[0] % Shape::NUM_SHAPES));
    FUZZ_CHECK(shape != nullptr);
    std::string record(reinterpret_cast<const char *>(data + 1), size - 1);
    if (!shape_state_restore(*shape, record))
        return 0;
    shape_state_use(*shape);
    std::string first = shape_state_save(*shape);
    FUZZ_CHECK(shape_state_restore(*shape, first));
    std::string second = shape_state_save(*shape);
    FUZZ_CHECK(shape_state_restore(*shape, second));
    FUZZ_CHECK(shape_state_save(*shape) == second);
    return 0;
}
