/*
 * Keeps a body consistent with its object, shapes, joints and the physics queues. Links are
 * two-sided: a change edits this body's side first and then tells the other side, so that a call
 * coming back finds the work done and stops. The three transform setters share one guarded path
 * that stores the matrix, places the shapes, rebuilds the bounds and queues the position callback,
 * in that order. The contact and simulation operations are defaults for a body without contacts or
 * dynamics, while segment tests, drawing and copying walk the shape and joint lists.
 */
#include "physics/Body.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "editor/Editor.h"
#include "math/MathConstants.h"
#include "math/MathLib.h"
#include "objects/Object.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <cmath>
#include <cstring>

namespace {

// Indexed by type id, so the order must follow the enum in the class. An id added there without a
// name here would leave a null entry, which the lookup by name would pass to strcmp.
const char *const BODY_TYPE_NAMES[Body::NUM_BODIES] = {
    "BodyDummy", "BodyRigid", "BodyRagDoll", "BodyFracture",
    "BodyRope",  "BodyCloth", "BodyWater",   "BodyRail",
};

const vec4 BODY_SHAPE_COLOR(0.0f, 0.0f, 1.0f, 1.0f);
// Contacts are drawn in this colour too.
const vec4 BODY_JOINT_COLOR(1.0f, 1.0f, 0.0f, 1.0f);
// Has static storage because the vector getters below return a reference to it; a local zero would
// be gone when they return.
const vec3 BODY_ZERO(0.0f);

} // namespace

// The matrix is the one plain value set here rather than by a member initialiser. Until a first
// transform is accepted, the identity puts each added shape at its own local transform.
Body::Body(int type) : type((signed char)type) {
    transform.setIdentity();
}

/* The lists are emptied before their shapes and joints are deleted, so that none of them finds
 * itself on this body's list again while it goes; a joint still leaves its other body.
 */
Body::~Body() {
    // Outside holders are told first, while the object link, the lists and the callbacks are still
    // intact.
    DestroyListeners::notify(this);
    PhysicsHost::get()->removeScriptCallbacks(this);
    if (Physics *physics = engine_globals.physics) {
        physics->removeBody(this);
        physics->removeBodyCallbacks(this);
    }
    // The link is cleared before the owner is told, so a call back into this body finds no object.
    // An owner that already carries another body keeps it.
    if (Object *owner = object) {
        object = nullptr;
        if (owner->getBody() == this)
            owner->setBody(nullptr, 0);
    }
    Vector<ShapeEntry> owned_shapes = shapes;
    Vector<Joint *> owned_joints = joints;
    shapes.clear();
    joints.clear();
    for (const ShapeEntry &entry : owned_shapes) {
        entry.shape->setBody(nullptr);
        delete entry.shape;
    }
    for (Joint *joint : owned_joints)
        delete joint;
    // The callbacks go only after removeBodyCallbacks above has taken this body's entries out of
    // the physics queues, which are handed these same pointers.
    delete frozen_callback;
    delete position_callback;
    delete contact_callback;
}

/******************************************************************************\
 *
 * Factory and registry
 *
\******************************************************************************/

const char *Body::getTypeName(int type) {
    // The cast folds both range checks into one: -1 becomes 4294967295, which is not below 8, and
    // gives null just as 8 does.
    return static_cast<unsigned int>(type) < NUM_BODIES ? BODY_TYPE_NAMES[type] : nullptr;
}

Body *Body::createBody(int type) {
    FactoryCreatorBase<Body> *creator = Factory<Body>::getCreator(type);
    if (creator == nullptr) {
        Log::error("Body::createBody(): unknown body type %d\n", type);
        return nullptr;
    }
    return creator->create();
}

Body *Body::createBody(const char *name) {
    // A null name skips the loop and is logged as an empty one. The match is exact and
    // case-sensitive; "BodyRope" is found at index 4 and made as type 4, and if that type has no
    // creator the other overload logs it.
    for (int type = 0; name != nullptr && type < NUM_BODIES; type++) {
        if (strcmp(BODY_TYPE_NAMES[type], name) == 0)
            return createBody(type);
    }
    Log::error("Body::createBody(): unknown body type name \"%s\"\n", name != nullptr ? name : "");
    return nullptr;
}

Body *Body::getBody(int id) {
    Body *body = getInstance(id);
    if (body == nullptr)
        Log::error("Body::getBody(): can't find 0x%08x body id\n", unsigned(id));
    return body;
}

int Body::isBody(const Body *body) {
    return isInstance(body);
}

int Body::isBodyID(int id) {
    return isInstanceID(id);
}

int Body::getNumBodies() {
    return getNumInstances();
}

int Body::saveBodyPointer(Stream &stream, const Body *body) {
    StateWriter out(stream);
    // Liveness is asked of the instance registry before the id is read, so a null body is written
    // as a lone 0 byte and getID is not called on it.
    int live = isBody(body);
    out.byte(live);
    if (live)
        out.i32(body->getID());
    return out.ok ? 1 : 0;
}

Body *Body::restoreBodyPointer(Stream &stream) {
    StateReader in(stream);
    int live = 0, id = 0;
    in.byte(live);
    // The id is read only after a nonzero byte, matching what saveBodyPointer writes; reading it
    // regardless would eat four bytes of the next record.
    if (in.ok && live)
        in.i32(id);
    return in.ok && live ? getBody(id) : nullptr;
}

/******************************************************************************\
 *
 * Flags, object and transform
 *
\******************************************************************************/

void Body::setEnabled(int enable) {
    // The hook runs even when the flag keeps its value, unlike setFrozen, which returns early.
    enabled = enable != 0;
    update_enabled();
}

int Body::isEnabled() const {
    // The parent's own isEnabled is asked, so a disabled object or body anywhere up the chain
    // disables this one without touching its stored flag.
    return enabled && (object == nullptr || object->isEnabled()) &&
           (parent == nullptr || parent->isEnabled());
}

void Body::setFrozen(int value) {
    // Reduced to 0 or 1 before the comparison: setFrozen(4) on a frozen body is no change and
    // queues no callback.
    unsigned char flag = value != 0;
    if (flag == frozen)
        return;
    if (frozen_callback != nullptr && engine_globals.physics != nullptr)
        engine_globals.physics->queueFrozenCallback(frozen_callback, this);
    frozen = flag;
}

void Body::setGravity(int value) {
    gravity = value != 0;
    update_gravity();
}

void Body::setName(const char *value) {
    name = value != nullptr ? value : "";
}

/* Each side calls the other until both links are in place; a call that finds its link already
 * set stops the exchange. The old object ends with no body, the new one with this body.
 */
void Body::setObject(Object *new_object, int notify) {
    if (!notify || new_object == object) {
        object = new_object;
        return;
    }
    Object *previous = object;
    object = new_object;
    if (previous != nullptr && previous->getBody() == this)
        previous->setBody(nullptr, 1);
    if (new_object != nullptr)
        new_object->setBody(this, 1);
    update_object();
    // This goes through the guarded setter, so while physics is busy or no world is loaded the new
    // link is in place but the old transform stays.
    if (object != nullptr)
        setTransform(object->getWorldTransform());
}

void Body::set_transform(const mat4 &value, int mode) {
    Physics *physics = engine_globals.physics;
    if ((physics != nullptr && physics->isBusy()) || !PhysicsHost::get()->isWorldLoaded())
        return;
    // One NaN or infinity among the 16 values would spread through the product in place_shape into
    // the shapes and from there into the bounds. The refusal is silent; a caller that must know
    // has to compare getTransform afterwards.
    if (!isFinite(value.mat, 16))
        return;
    transform = value;
    update_transform(mode);
}

void Body::setTransform(const mat4 &value) {
    set_transform(value, 0);
}

void Body::setPreserveTransform(const mat4 &value) {
    set_transform(value, 1);
}

void Body::setVelocityTransform(const mat4 &value) {
    set_transform(value, 2);
}

void Body::flushTransform() {
    if (object != nullptr)
        object->flushBodyTransform();
}

void Body::update_transform(int) {
    // Shapes are placed before the bounds are rebuilt, since the bounds are made from the shapes'
    // world boxes. The base treats the three modes alike, and it queues the callback even for a
    // transform equal to the old one.
    for (const ShapeEntry &entry : shapes)
        place_shape(entry);
    update_bounds();
    if (position_callback != nullptr && engine_globals.physics != nullptr)
        engine_globals.physics->queuePositionCallback(position_callback, this);
}

void Body::update_bounds() {
    // Rebuilt from nothing, because expanding the old box could never shrink it after a shape
    // moved or left. Without shapes the box stays cleared and the sphere is set from that.
    bound_box.clear();
    for (const ShapeEntry &entry : shapes)
        bound_box.expand(entry.shape->getBoundBox());
    bound_sphere.set(bound_box);
}

/******************************************************************************\
 *
 * Shapes
 *
\******************************************************************************/

// From the end: a body that is taken apart drops its shapes last first.
int Body::find_shape(const Shape *shape) const {
    // When 1000 shapes are removed last first, each lookup ends at its first comparison instead of
    // walking the whole list.
    for (int i = shapes.size() - 1; i >= 0; i--) {
        if (shapes[i].shape == shape)
            return i;
    }
    return -1;
}

void Body::place_shape(const ShapeEntry &entry) {
    // The local transform applies first, then the body's. With an unrotated body at (10, 0, 0) and
    // a local offset of (0, 2, 0), the shape lands at (10, 2, 0).
    entry.shape->setTransform(transform * entry.local);
}

void Body::addShape(Shape *shape) {
    addShape(shape, mat4_identity);
}

/* The entry comes first: the shape's setBody calls back here and finds it listed. A listed
 * shape always names this body, so only such a shape is looked for. A shape that named this
 * body already (Shape::setBody calls here) is given up again when the list is full.
 */
void Body::addShape(Shape *shape, const mat4 &local) {
    if (shape == nullptr || (shape->getBody() == this && find_shape(shape) != -1))
        return;
    if (shapes.size() >= MAX_SHAPES) {
        Log::error("Body::addShape(): too many shapes\n");
        if (shape->getBody() == this)
            shape->setBody(nullptr);
        return;
    }
    // Were the shape told first, the nested addShape would list it at the identity, and this call
    // would then list it a second time.
    shapes.append({shape, local});
    shape->setBody(this);
    place_shape(shapes[shapes.size() - 1]);
    update_shapes();
    update_bounds();
}

void Body::removeShape(Shape *shape) {
    int num = find_shape(shape);
    if (num == -1)
        return;
    // Off the list before the shape is told, so a nested removeShape finds nothing and returns. A
    // shape that already names another body is left alone.
    shapes.remove(num, 1);
    if (shape->getBody() == this)
        shape->setBody(nullptr);
    update_shapes();
    update_bounds();
}

int Body::isShape(const Shape *shape) const {
    return find_shape(shape) != -1;
}

int Body::findShape(const char *value) const {
    for (int i = 0; value != nullptr && i < shapes.size(); i++) {
        if (strcmp(shapes[i].shape->getName(), value) == 0)
            return i;
    }
    return -1;
}

void Body::setShapeTransform(int num, const mat4 &local) {
    // num must be a valid index, 0 to getNumShapes() - 1. The body has not moved, so only this
    // shape is placed again, but the union of boxes may have changed and is rebuilt.
    shapes[num].local = local;
    place_shape(shapes[num]);
    update_shapes();
    update_bounds();
}

/******************************************************************************\
 *
 * Joints
 *
\******************************************************************************/

int Body::find_joint(const Joint *joint) const {
    for (int i = joints.size() - 1; i >= 0; i--) {
        if (joints[i] == joint)
            return i;
    }
    return -1;
}

// The joint's setBody0 and setBody1 call back here and find the joint listed. A listed joint
// always names this body at one end, so only such a joint is looked for.
int Body::addJoint(Joint *joint) {
    if (joint == nullptr)
        return 1;
    int named = joint->getBody0() == this || joint->getBody1() == this;
    // A null joint and one already listed both count as success, so a result of 0 means only that
    // the list is full.
    if (named && find_joint(joint) != -1)
        return 1;
    if (joints.size() >= MAX_JOINTS) {
        Log::error("Body::addJoint(): too many joints\n");
        return 0;
    }
    joints.append(joint);
    if (joint->getBody0() == nullptr)
        joint->setBody0(this);
    else
        joint->setBody1(this);
    update_joints();
    return 1;
}

void Body::removeJoint(Joint *joint) {
    int num = find_joint(joint);
    if (num == -1)
        return;
    // The entry goes before the joint is told, as in removeShape. The bounds are not rebuilt,
    // since joints have no part in them.
    joints.remove(num, 1);
    if (joint->getBody0() == this)
        joint->setBody0(nullptr);
    else if (joint->getBody1() == this)
        joint->setBody1(nullptr);
    update_joints();
}

int Body::isJoint(const Joint *joint) const {
    return find_joint(joint) != -1;
}

int Body::findJoint(const char *value) const {
    for (int i = 0; value != nullptr && i < joints.size(); i++) {
        if (strcmp(joints[i]->getName(), value) == 0)
            return i;
    }
    return -1;
}

/******************************************************************************\
 *
 * Callbacks
 *
\******************************************************************************/

// Each setter takes ownership of what it is given.
template <class Callback>
static void replaceCallback(Callback *&field, Callback *callback) {
    // Setting the callback already held must do nothing: the delete below would destroy it and the
    // field would keep a dangling pointer. A null argument just deletes the current callback.
    if (callback == field)
        return;
    delete field;
    field = callback;
}

void Body::setFrozenCallback(BodyFrozenCallbackBase *callback) {
    replaceCallback(frozen_callback, callback);
}

void Body::setPositionCallback(BodyPositionCallbackBase *callback) {
    replaceCallback(position_callback, callback);
}

void Body::setContactCallback(BodyContactCallbackBase *callback) {
    replaceCallback(contact_callback, callback);
}

void Body::contact_added(Body *body, int num) {
    Physics *physics = engine_globals.physics;
    if (physics == nullptr)
        return;
    // body stays the one that recorded the contact while owner climbs, because num indexes that
    // body's contacts and not the ancestor's. A bone with a contact 2 thus reports (bone, 2) to
    // its own callback and to its ragdoll's.
    for (const Body *owner = this; owner != nullptr; owner = owner->parent)
        physics->queueContactCallback(owner->contact_callback, body, num);
}

/******************************************************************************\
 *
 * Children, intersections and contacts of the base
 *
\******************************************************************************/

int Body::isChild(const Body *) const {
    return 0;
}

int Body::findChild(const char *) const {
    return -1;
}

Body *Body::getChild(int) const {
    return nullptr;
}

void Body::update_bounds_swept(float) {}

Shape *Body::getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 *point,
                             vec3 *normal) const {
    Shape *result = nullptr;
    // Starting at p1 means that a miss returns p1 as the point, a zero normal and null.
    vec3 best = p1, best_normal(0.0f);
    for (const ShapeEntry &entry : shapes) {
        Shape *shape = entry.shape;
        if (!shape->isEnabled() || (shape->getIntersectionMask() & mask) == 0)
            continue;
        vec3 hit, hit_normal;
        // Each test runs only to the best hit so far, and the strict comparison lets the earlier
        // shape win a tie. On a segment of length 10, a hit at 6 passes (36 < 100), a later one at
        // 4 replaces it (16 < 36) and one at 8 is refused. Squared lengths order the same way and
        // need no root.
        if (!shape->getIntersection(p0, best, hit, hit_normal) ||
            length2(hit - p0) >= length2(best - p0))
            continue;
        best = hit;
        best_normal = hit_normal;
        result = shape;
    }
    if (point != nullptr)
        *point = best;
    if (normal != nullptr)
        *normal = best_normal;
    return result;
}

Shape *Body::getIntersection(const vec3 &p0, const vec3 &p1, int mask) const {
    // Stops at the first hit in list order, which need not be the nearest; it suits a plain
    // question of whether the way is blocked.
    for (const ShapeEntry &entry : shapes) {
        Shape *shape = entry.shape;
        if (shape->isEnabled() && (shape->getIntersectionMask() & mask) != 0 &&
            shape->getIntersection(p0, p1))
            return shape;
    }
    return nullptr;
}

int Body::getContactID(int) const {
    return 0;
}

const vec3 &Body::getContactPoint(int) const {
    return BODY_ZERO;
}

const vec3 &Body::getContactNormal(int) const {
    return BODY_ZERO;
}

const vec3 &Body::getContactVelocity(int) const {
    return BODY_ZERO;
}

float Body::getContactImpulse(int) const {
    return 0.0f;
}

float Body::getContactTime(int) const {
    return 0.0f;
}

float Body::getContactDepth(int) const {
    return 0.0f;
}

float Body::getContactFriction(int) const {
    return 0.0f;
}

float Body::getContactRestitution(int) const {
    return 0.0f;
}

Body *Body::getContactBody0(int) const {
    return nullptr;
}

Body *Body::getContactBody1(int) const {
    return nullptr;
}

Shape *Body::getContactShape0(int) const {
    return nullptr;
}

Shape *Body::getContactShape1(int) const {
    return nullptr;
}

Object *Body::getContactObject(int) const {
    return nullptr;
}

int Body::getContactSurface(int) const {
    return 0;
}

void Body::add_contacts(Vector<ShapeContact> &) {}

void Body::prepare_contacts(Vector<SolverContact> &) {}

void Body::store_contacts(Vector<SolverContact> &) {}

void Body::update_collision(float) {}

void Body::solve_begin(float) {}

void Body::solve_iteration(float) {}

void Body::solve_end(float) {}

void Body::flush_object(float) {
    // If the object answers by setting this body's transform, set_transform drops that call as
    // long as physics reports itself busy. The base ignores the time.
    if (object != nullptr)
        object->setWorldTransform(transform);
}

Body *Body::clone(Object *) const {
    return nullptr;
}

/******************************************************************************\
 *
 * Debug drawing
 *
\******************************************************************************/

void Body::renderShapes() {
    if (frozen)
        return;
    for (const ShapeEntry &entry : shapes) {
        if (entry.shape->isEnabled())
            entry.shape->renderVisualizer(BODY_SHAPE_COLOR);
    }
}

void Body::renderJoints() {
    if (frozen)
        return;
    for (Joint *joint : joints) {
        if (joint->isEnabled())
            joint->renderVisualizer(BODY_JOINT_COLOR);
    }
}

void Body::renderContacts() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (frozen || visualizer == nullptr)
        return;
    // Count and values come from the virtual getters, so a kind that overrides them is drawn
    // without overriding this, and the base draws nothing. The line shows the depth along the
    // normal: from (2, 0, 0) with normal (0, 1, 0) and depth 0.1 it ends at (2, 0.1, 0).
    for (int i = 0; i < getNumContacts(); i++) {
        const vec3 &point = getContactPoint(i);
        visualizer->renderPoint3D(point, visualizer->getScale(point) * 0.025f, BODY_JOINT_COLOR);
        visualizer->renderLine3D(point, point + getContactNormal(i) * getContactDepth(i),
                                 BODY_JOINT_COLOR);
    }
}

void Body::renderVisualizer() {
    renderShapes();
    renderJoints();
    renderContacts();
}

/******************************************************************************\
 *
 * Copies
 *
\******************************************************************************/

/* A joint is copied once both of its bodies are: the first copy enters the joint in the editor's
 * buffer and itself under the joint's id, the second clones the joint and attaches it to both
 * copies, each at the end its original held.
 */
void Body::copy(Body *to) const {
    for (const ShapeEntry &entry : shapes) {
        // A shape whose clone is null is left out. The others are placed at the copy's present
        // transform for now, and again by the setTransform at the end.
        if (Shape *shape = entry.shape->clone())
            to->addShape(shape, entry.local);
    }
    for (Joint *joint : joints) {
        // Say a joint holds A at end 0 and B at end 1. Copying A stores A's copy under the joint's
        // id; copying B finds it as other, and as first is 0, other goes to end 0 and B's copy to
        // end 1. If B is never copied, no clone is made.
        if (!Editor::isBuffer(joint)) {
            Editor::addBuffer(joint);
            Editor::setBufferID(joint->getID(), to);
            continue;
        }
        Body *other = static_cast<Body *>(Editor::getBufferID(joint->getID()));
        // The stored copy may be missing or already deleted, so it must pass the live check before
        // the joint is cloned onto it.
        Joint *clone = isBody(other) ? joint->clone() : nullptr;
        if (clone == nullptr)
            continue;
        int first = joint->getBody0() == this;
        clone->setBody0(first ? to : other);
        clone->setBody1(first ? other : to);
    }
    // The gravity and frozen flags, the parent and the callbacks are not carried over; the copy
    // keeps its own.
    to->setEnabled(enabled);
    to->setName(name.get());
    to->setPhysicalMask(physical_mask);
    // Last, so that the cloned shapes are all listed and move with the body. It obeys the setter's
    // guards: with no world loaded the copy keeps its former transform.
    to->setTransform(transform);
}
