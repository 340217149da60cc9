#include "physics/Body.h"

#include "corelib/Factory.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "objects/Object.h"
#include "physics/collision/Shape.h"

#include <cstring>

namespace {

const char *const BODY_TYPE_NAMES[Body::NUM_BODIES] = {
    "BodyDummy", "BodyRigid", "BodyRagDoll", "BodyFracture",
    "BodyRope",  "BodyCloth", "BodyWater",   "BodyRail",
};

} // namespace

// Each shape's destructor takes it off the list, so the shapes are deleted from a copy.
Body::~Body() {
    Vector<ShapeEntry> owned = shapes;
    for (const ShapeEntry &entry : owned)
        delete entry.shape;
}

const char *Body::getTypeName(int type) {
    return static_cast<unsigned int>(type) < NUM_BODIES ? BODY_TYPE_NAMES[type] : nullptr;
}

Body *Body::createBody(int type) {
    FactoryCreatorBase<Body> *creator = Factory<Body>::getCreator(type);
    return creator != nullptr ? creator->create() : nullptr;
}

Body *Body::createBody(const char *name) {
    for (int type = 0; name != nullptr && type < NUM_BODIES; type++) {
        if (strcmp(BODY_TYPE_NAMES[type], name) == 0)
            return createBody(type);
    }
    return nullptr;
}

// Each side calls the other until both links are in place; a call that finds its link already
// set stops the exchange.
void Body::setObject(Object *new_object, int update_object) {
    if (!update_object || new_object == object) {
        object = new_object;
        return;
    }
    Object *previous = object;
    object = new_object;
    if (previous != nullptr && previous->getBody() == this)
        previous->setBody(nullptr, 1);
    if (new_object == nullptr)
        return;
    new_object->setBody(this, 1);
    update();
    setTransform(new_object->getWorldTransform());
}

void Body::setEnabled(int enable) {
    enabled = enable != 0;
    update_enabled();
}

int Body::isEnabled() const {
    return enabled && (object == nullptr || object->isEnabled());
}

/******************************************************************************\
 *
 * Shapes
 *
\******************************************************************************/

int Body::find_shape(const Shape *shape) const {
    for (int i = 0; i < shapes.size(); i++) {
        if (shapes[i].shape == shape)
            return i;
    }
    return -1;
}

void Body::addShape(Shape *shape) {
    addShape(shape, mat4_identity);
}

// The entry comes first: the shape's setBody calls back here and finds it listed.
void Body::addShape(Shape *shape, const mat4 &local) {
    if (shape == nullptr || find_shape(shape) != -1)
        return;
    shapes.append({shape, local});
    shape->setBody(this);
    shape->setTransform(transform * local);
    update_shapes();
    update_bounds();
}

void Body::removeShape(Shape *shape) {
    int num = find_shape(shape);
    if (num == -1)
        return;
    shapes.remove(num, 1);
    if (shape->getBody() == this)
        shape->setBody(nullptr);
    update_shapes();
    update_bounds();
}

void Body::update_bounds() {
    bound_box.clear();
    for (const ShapeEntry &entry : shapes)
        bound_box.expand(entry.shape->getBoundBox());
    bound_sphere.set(bound_box);
}

int Body::loadWorld(const Xml *) {
    return 1;
}

int Body::saveWorld(Xml *xml) const {
    xml->setArg("type", getTypeName());
    return 1;
}

int Body::saveState(Stream &) const {
    return 1;
}

int Body::restoreState(Stream &) {
    return 1;
}

int Body::saveHierarchy(Stream &) const {
    return 1;
}

int Body::restoreHierarchy(Stream &) {
    return 1;
}
