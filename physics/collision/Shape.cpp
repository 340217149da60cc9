/*
 * Holds what the collision shapes have in common: creation by type, the link to the owning body,
 * the physical settings and the placement. A change to mass or to the enabled flag goes on to the
 * body through notify_body, while friction and restitution are only stored. Placing a shape clears
 * its velocity and then runs update_transform, so a velocity has to be set after the placement it
 * belongs to.
 */
#include "physics/collision/Shape.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "corelib/VectorStack.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/Physics.h"

#include <cmath>
#include <cstring>

namespace {

// Indexed by the type number, so the order must follow the type enumeration: the search by name
// passes the index it finds on as the type.
const char *const SHAPE_TYPE_NAMES[Shape::NUM_SHAPES] = {
    "ShapeSphere", "ShapeCapsule", "ShapeCylinder", "ShapeBox", "ShapeConvex",
};

} // namespace

Shape::Shape(int type) : type((unsigned char)type) {
    transform.setIdentity();
}

// The listeners are told while the shape still points to its body. The derived part is already
// destroyed here, so nothing called from this point may rely on it.
Shape::~Shape() {
    DestroyListeners::notify(this);
    if (body != nullptr)
        body->removeShape(this);
}

/******************************************************************************\
 *
 * Factory and registry
 *
\******************************************************************************/

const char *Shape::getTypeName(int type) {
    // The cast turns a negative type into a large number (-1 becomes 4294967295), so one
    // comparison rejects both ends of the range.
    return static_cast<unsigned int>(type) < NUM_SHAPES ? SHAPE_TYPE_NAMES[type] : nullptr;
}

Shape *Shape::createShape(int type) {
    FactoryCreatorBase<Shape> *creator = Factory<Shape>::getCreator(type);
    if (creator == nullptr) {
        Log::error("Shape::createShape(): unknown shape type %d\n", type);
        return nullptr;
    }
    return creator->create();
}

Shape *Shape::createShape(const char *name) {
    for (int type = 0; name != nullptr && type < NUM_SHAPES; type++) {
        if (strcmp(SHAPE_TYPE_NAMES[type], name) == 0)
            return createShape(type);
    }
    Log::error("Shape::createShape(): unknown shape type name \"%s\"\n",
               name != nullptr ? name : "");
    return nullptr;
}

Shape *Shape::getShape(int id) {
    Shape *shape = getInstance(id);
    if (shape == nullptr)
        Log::error("Shape::getShape(): can't find 0x%08x shape id\n", id);
    return shape;
}

int Shape::isShape(const Shape *shape) {
    return shape != nullptr && isInstance(shape);
}

int Shape::isShape(int id) {
    return isInstanceID(id);
}

// Writes a flag byte, followed by the id only for a registered shape; restoreReference has to read
// in the same order.
int Shape::saveReference(Stream &stream, const Shape *shape) {
    if (!isShape(shape))
        return stream.writeUChar(0);
    return stream.writeUChar(1) && stream.writeInt(shape->getID());
}

Shape *Shape::restoreReference(Stream &stream) {
    unsigned char live = 0;
    int id = 0;
    // The id is read only after a non-zero flag, so a null reference takes a single byte from the
    // stream.
    if (stream.read(&live, 1, 1) != 1 || live == 0 || !stream.readIntArray(&id, 1))
        return nullptr;
    return getShape(id);
}

/******************************************************************************\
 *
 * Settings
 *
\******************************************************************************/

// The field changes first: the old body's removeShape and the new body's addShape call back
// here and find the shape where it belongs.
void Shape::setBody(Body *new_body) {
    // A nested call with the body already stored ends here, which keeps setBody and addShape from
    // calling each other without end.
    if (new_body == body)
        return;
    Body *old_body = body;
    body = new_body;
    if (old_body != nullptr)
        old_body->removeShape(this);
    if (new_body != nullptr)
        new_body->addShape(this);
}

void Shape::setEnabled(int enable) {
    enabled = enable != 0;
    notify_body();
}

int Shape::isEnabled() const {
    return enabled && (body == nullptr || body->isEnabled());
}

void Shape::setName(const char *new_name) {
    name = new_name != nullptr ? new_name : "";
}

void Shape::setMass(float value) {
    if (!std::isfinite(value))
        return;
    mass = value > 0.0f ? value : 0.0f;
    notify_body();
}

// A mass too large for a float is not taken either.
void Shape::setDensity(float density) {
    // A NaN density fails the comparison and counts as 0, giving a finite product; that is why the
    // density is tested below as well as the value.
    float value = getVolume() * (density > 0.0f ? density : 0.0f);
    if (!std::isfinite(density) || !std::isfinite(value))
        return;
    mass = value;
    notify_body();
}

void Shape::setFriction(float value) {
    if (std::isfinite(value))
        friction = value > 0.0f ? value : 0.0f;
}

void Shape::setRestitution(float value) {
    if (std::isfinite(value))
        restitution = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// A value that is not finite keeps the current size; others are held between 0 and MAX_SIZE.
float Shape::clamp_size(float value, float current) {
    if (!std::isfinite(value))
        return current;
    return value > 0.0f ? (value < MAX_SIZE ? value : MAX_SIZE) : 0.0f;
}

void Shape::notify_body() {
    if (body != nullptr) {
        body->update_bounds();
        body->update_shapes();
    }
}

// Fills a shape the caller has made and returns it. The shape's own enabled flag is copied, not
// isEnabled(), so a disabled body does not disable the copy. Body and velocity are not carried
// over.
Shape *Shape::copy(Shape *shape) const {
    shape->setEnabled(enabled);
    shape->setContinuous(continuous);
    shape->setName(getName());
    shape->setIntersectionMask(intersection_mask);
    shape->setCollisionMask(collision_mask);
    shape->setExclusionMask(exclusion_mask);
    shape->setMass(mass);
    shape->setFriction(friction);
    shape->setRestitution(restitution);
    // setTransform would clear translation_only, so a shape that is only translated is copied
    // through setPosition to keep the flag.
    if (translation_only)
        shape->setPosition(transform.getColumn3(3));
    else
        shape->setTransform(transform);
    return shape;
}

/******************************************************************************\
 *
 * Placement
 *
\******************************************************************************/

void Shape::setTransform(const mat4 &value) {
    velocity = vec3(0.0f);
    transform = value;
    translation_only = 0;
    update_transform();
}

void Shape::setPosition(const vec3 &position) {
    // Only the switch from a full transform resets the matrix, dropping its rotation and scale;
    // later calls just replace the translation column.
    if (!translation_only) {
        transform.setIdentity();
        translation_only = 1;
    }
    velocity = vec3(0.0f);
    transform.setColumn3(3, position);
    update_transform();
}

void Shape::setVelocity(const vec3 &value, float ifps) {
    velocity = value;
    update_bounds_swept(ifps);
}

void Shape::update_bounds_swept(float) {}

// The sphere is the one through the corners of the grown box.
void Shape::sweep_bounds(float ifps) {
    // Each axis grows only on the side the motion points to: a box from 0 to 1 with a step of 2
    // becomes 0 to 3, with a step of -2 it becomes -2 to 1. The growth starts from the current
    // box, so a second call without rebuilding the bounds adds to the first.
    vec3 step = velocity * ifps;
    vec3 zero(0.0f);
    vec3 lo = bound_box.getMin() + min(step, zero), hi = bound_box.getMax() + max(step, zero);
    bound_box.set(lo, hi);
    bound_sphere.set((lo + hi) * 0.5f, length(hi - lo) * 0.5f);
}

/******************************************************************************\
 *
 * Queries the kinds answer
 *
\******************************************************************************/

float Shape::get_volume_below(const vec4 &, vec3 &) const {
    return 0.0f;
}

// The base reports no hit and leaves point and normal untouched, so callers may read them only
// after a non-zero result.
int Shape::getIntersection(const vec3 &, const vec3 &, vec3 &, vec3 &) const {
    return 0;
}

int Shape::getIntersection(const vec3 &p0, const vec3 &p1) const {
    vec3 point, normal;
    return getIntersection(p0, p1, point, normal);
}

