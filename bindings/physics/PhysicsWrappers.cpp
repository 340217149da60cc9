// The engine.physics and Body rows bound through wrappers.

#include "bindings/physics/PhysicsWrappers.h"

#include "bindings/world/ScriptArrays.h"
#include "corelib/Log.h"
#include "math/Mat3.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "script/ScriptError.h"

namespace {

// An id or a handle of the family T; caller names the error of any other value.
template <class T>
int isLiveObject(const Variable &value, int (*by_id)(int), int (*by_pointer)(const T *),
                 const char *caller) {
    // The value's type alone picks the test: an int goes to the id lookup even when it names
    // nothing alive, and the lookup's answer is the result.
    if (value.getType() == Variable::INT)
        return by_id(value.getInt());
    // The conversion is asked for T's type info and the cast names the same T. The two have to
    // stay paired, or by_pointer would get a pointer of another class.
    if (value.getType() == Variable::EXTERN_CLASS)
        return by_pointer(static_cast<T *>(value.getExternClassObject(classTypeInfo<T>())));
    // No return follows, because script_error raises the error and does not come back here.
    script_error("%s(): unknown type of argument (%s)\n", caller,
                 Variable::getTypeName(value.getType()));
}

// A body takes no transform while no world is loaded: a script that places one hears why it
// stays where it was.
int bodyPlaceable(const char *row) {
    if (PhysicsHost::get()->isWorldLoaded())
        return 1;
    // The caller passes its script name, so bodyPlaceable("setPosition") logs
    // "Body::setPosition(): world is not loaded".
    Log::warning("Body::%s(): world is not loaded\n", row);
    return 0;
}

// Rebuilds the whole transform from the new 3x3 part and the position the body has now. It tests
// nothing itself, so callers ask bodyPlaceable first.
void setBodyRotation(Body *body, const mat3 &rotation) {
    body->setTransform(mat4(rotation, body->getTransform().getColumn3(3)));
}

} // namespace

int physics_is_body(const Variable &value) {
    return isLiveObject<Body>(value, &Body::isBodyID, &Body::isBody, "physics_is_body");
}

int physics_is_shape(const Variable &value) {
    // Shape::isShape names both tests, and the casts spell out which overload serves ids and which
    // serves handles.
    return isLiveObject<Shape>(value, static_cast<int (*)(int)>(&Shape::isShape),
                               static_cast<int (*)(const Shape *)>(&Shape::isShape),
                               "physics_is_shape");
}

int physics_is_joint(const Variable &value) {
    return isLiveObject<Joint>(value, &Joint::is_joint_id, &Joint::is_joint, "physics_is_joint");
}

void physics_add_update_nodes(int nodes) {
    NodeList list;
    const TypeInfo &type = classTypeInfo<Node>();
    for (const Variable &value : scriptArray(nodes))
        list.append(static_cast<Node *>(value.getExternClassObject(type)));
    // The nodes are gathered in a local list first, so an error raised here or by a bad element
    // leaves the engine's list as it was.
    if (engine_globals.physics == nullptr)
        script_error("physics_add_update_nodes(): physics is NULL\n");
    engine_globals.physics->addUpdateNodes(list);
}

Object *physics_get_intersection(const vec3 &p0, const vec3 &p1, int mask, int ret) {
    // Emptied before the query, so a miss leaves an empty array and not the results of an earlier
    // call.
    Vector<Variable> &array = emptyArray(ret);
    vec3 point, normal;
    int surface = -1;
    Shape *shape = nullptr;
    // The scene's objects are Objects; a hit on anything else reads as no hit.
    Object *hit = dynamic_cast<Object *>(
        Physics::getIntersection(p0, p1, mask, &point, &normal, &surface, &shape));
    if (hit == nullptr)
        return nullptr;
    // Scripts read the results by position: 0 point, 1 normal, 2 surface, 3 shape. A new value
    // belongs at the end.
    array.reserve(4);
    appendValue(array, point);
    appendValue(array, normal);
    appendValue(array, surface);
    appendObject(array, shape);
    return hit;
}

void body_set_object(Body *body, Object *object) {
    body->setObject(object, 1);
}

void body_set_transform(Body *body, const mat4 &transform) {
    if (bodyPlaceable("setTransform"))
        body->setTransform(transform);
}

void body_set_preserve_transform(Body *body, const mat4 &transform) {
    if (bodyPlaceable("setPreserveTransform"))
        body->setPreserveTransform(transform);
}

void body_set_velocity_transform(Body *body, const mat4 &transform) {
    if (bodyPlaceable("setVelocityTransform"))
        body->setVelocityTransform(transform);
}

void body_set_position(Body *body, const vec3 &position) {
    if (!bodyPlaceable("setPosition"))
        return;
    // Works on a copy and replaces only column 3; setTransform then gets the full matrix.
    mat4 transform = body->getTransform();
    transform.setColumn3(3, position);
    body->setTransform(transform);
}

vec3 body_get_position(Body *body) {
    return body->getTransform().getColumn3(3);
}

void body_set_rotation(Body *body, const quat &rotation) {
    if (bodyPlaceable("setRotation"))
        setBodyRotation(body, rotation.getMat3());
}

quat body_get_rotation(Body *body) {
    return mat3(body->getTransform()).getQuat();
}

void body_set_direction(Body *body, const vec3 &direction, const vec3 &up) {
    // For example, direction (0, 1, 0) with up (0, 0, 1) gives Z = (0, -1, 0), X = (1, 0, 0) and Y
    // = (0, 0, 1).
    if (bodyPlaceable("setDirection"))
        setBodyRotation(body, facingBasis(-direction, up));
}

vec3 body_get_direction(Body *body) {
    // Normalizing takes out the body's scale: a column 2 of (0, -2, 0) reads as (0, 1, 0).
    return normalize(-body->getTransform().getColumn3(2));
}

Shape *body_get_intersection(Body *body, const vec3 &p0, const vec3 &p1, int mask) {
    return body->getIntersection(p0, p1, mask);
}

Shape *body_get_intersection(Body *body, const vec3 &p0, const vec3 &p1, int mask, int ret) {
    Vector<Variable> &array = emptyArray(ret);
    vec3 point, normal;
    Shape *shape = body->getIntersection(p0, p1, mask, &point, &normal);
    if (shape == nullptr)
        return nullptr;
    array.reserve(2);
    appendValue(array, point);
    appendValue(array, normal);
    return shape;
}
