#include "physics/Body.h"

#include "corelib/Factory.h"
#include "corelib/Xml.h"
#include "objects/Object.h"

#include <cstring>

namespace {

const char *const BODY_TYPE_NAMES[Body::NUM_BODIES] = {
    "BodyDummy", "BodyRigid", "BodyRagDoll", "BodyFracture",
    "BodyRope",  "BodyCloth", "BodyWater",   "BodyRail",
};

} // namespace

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
