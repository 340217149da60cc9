/*
 * Makes dummy bodies, registered with the Body factory under BODY_DUMMY: bare, bound to an object,
 * or copied and then bound by clone().
 */
#include "physics/BodyDummy.h"

#include "corelib/Factory.h"

namespace {

FactoryCreator<Body, BodyDummy> body_dummy_creator(Body::BODY_DUMMY);

} // namespace

BodyDummy::BodyDummy() : Body(BODY_DUMMY) {}

BodyDummy::BodyDummy(Object *object) : Body(BODY_DUMMY) {
    setObject(object, 1);
}

BodyDummy::~BodyDummy() = default;

Body *BodyDummy::clone(Object *object) const {
    BodyDummy *body = new BodyDummy();
    copy(body);
    body->setObject(object, 0);
    return body;
}
