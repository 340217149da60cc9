// PhysicalTrigger: the shape and its bounds, the contacts and the bodies inside with their enter
// and leave reports, drawing, cloning, its element and its state.

#include "physics/PhysicalTrigger.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "physics/PhysicsCallbacks.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCylinder.h"
#include "physics/collision/ShapeSphere.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <utility>

namespace {

// Lets the node factory create a PhysicalTrigger for the PHYSICAL_TRIGGER type; its default
// constructor already gives a usable sphere, which loading then changes.
FactoryCreator<Node, PhysicalTrigger> physical_trigger_creator(Node::PHYSICAL_TRIGGER);

// A negative or NaN size fails the comparison and becomes 0; larger ones are capped at
// Shape::MAX_SIZE.
float triggerSize(float value) {
    return value > 0.0f ? std::min(value, Shape::MAX_SIZE) : 0.0f;
}

// The position of the body in the list, -1 when it is not there: the pointer and the id must
// both match, so a new body at a deleted one's address is another body.
int triggerFind(const Vector<PhysicalTrigger::Inside> &list, const Body *body, int id) {
    for (int i = 0; i < list.size(); i++) {
        if (list[i].body == body && list[i].id == id)
            return i;
    }
    return -1;
}

// Only compares the stored pointer and never follows it, so it may be asked about a deleted body.
// The id is checked first, then must still lead to the same object.
int triggerAlive(const PhysicalTrigger::Inside &inside) {
    return Body::isBodyID(inside.id) && Body::getBody(inside.id) == inside.body;
}

} // namespace

PhysicalTrigger::PhysicalTrigger() : Physical(PHYSICAL_TRIGGER) {
    // The other methods use shape without a null test, so each constructor has to leave one in
    // place.
    setShapeType(Shape::SHAPE_SPHERE);
}

PhysicalTrigger::PhysicalTrigger(int type, const vec3 &size) : PhysicalTrigger() {
    // A bad type is logged and the sphere from the delegated constructor stays; the size is
    // applied either way.
    setShapeType(type);
    setSize(size);
}

// The queued reports name the trigger and its callback objects: they go before the objects.
PhysicalTrigger::~PhysicalTrigger() {
    if (Physics *physics = engine_globals.physics)
        physics->removeTriggerCallbacks(this);
    PhysicsHost::get()->removeScriptCallbacks(this);
    delete shape;
    delete enter_callback;
    delete leave_callback;
}

/******************************************************************************\
 *
 * Shape, size and bounds
 *
\******************************************************************************/

int PhysicalTrigger::check_type(const char *function, int type) {
    // The range test relies on the four supported types being consecutive, from sphere to box. It
    // also lets the switch in setShapeType() treat its default case as the box.
    if (type >= Shape::SHAPE_SPHERE && type <= Shape::SHAPE_BOX)
        return 1;
    Log::error("PhysicalTrigger::%s(): bad shape type %d\n", function, type);
    return 0;
}

int PhysicalTrigger::setShapeType(int type) {
    if (!check_type("setShapeType", type))
        return 0;
    // Asking for the current type keeps the existing shape object.
    if (shape != nullptr && shape->getType() == type)
        return 1;
    // The collision and exclusion masks live in the shape, not in the trigger, so they are carried
    // over to the replacement. The first shape gets 1 and 0.
    int collision_mask = 1, exclusion_mask = 0;
    if (shape != nullptr) {
        collision_mask = shape->getCollisionMask();
        exclusion_mask = shape->getExclusionMask();
    }
    delete shape;
    switch (type) {
    case Shape::SHAPE_SPHERE:
        shape = new ShapeSphere(size.x);
        break;
    case Shape::SHAPE_CAPSULE:
        shape = new ShapeCapsule(size.x, size.y);
        break;
    case Shape::SHAPE_CYLINDER:
        shape = new ShapeCylinder(size.x, size.y);
        break;
    default:
        shape = new ShapeBox(size);
        break;
    }
    shape->setCollisionMask(collision_mask);
    shape->setExclusionMask(exclusion_mask);
    // transform_changed() reaches only the shape that exists at the time, so a new one has to be
    // given the node's present transform here.
    shape->setTransform(getWorldTransform());
    update_shape();
    return 1;
}

int PhysicalTrigger::getShapeType() const {
    return shape->getType();
}

// All three components are kept even when the shape uses fewer: a sphere reads only x, yet
// switching it to a box later brings y and z back into use.
void PhysicalTrigger::setSize(const vec3 &value) {
    size = vec3(triggerSize(value.x), triggerSize(value.y), triggerSize(value.z));
    update_shape();
}

// Brings the shape's dimensions and the node's local bounds in line with size; needed after a
// change of either type or size.
void PhysicalTrigger::update_shape() {
    const float r = size.x, h = size.y;
    vec3 half;
    switch (shape->getType()) {
    case Shape::SHAPE_SPHERE:
        static_cast<ShapeSphere *>(shape)->setRadius(r);
        half = vec3(r);
        break;
    case Shape::SHAPE_CAPSULE:
    case Shape::SHAPE_CYLINDER: {
        ShapeAxial *axial = static_cast<ShapeAxial *>(shape);
        axial->setRadius(r);
        axial->setHeight(h);
        // The height of a capsule leaves out its caps: radius 0.5 and height 2 reach 0.5 + 1 = 1.5
        // along Z, while a cylinder of the same size reaches 1.
        half = vec3(r, r, shape->getType() == Shape::SHAPE_CAPSULE ? r + h * 0.5f : h * 0.5f);
        break;
    }
    default:
        static_cast<ShapeBox *>(shape)->setSize(size);
        half = size * 0.5f;
        break;
    }
    bound_box.set(-half, half);
    bound_sphere.set(bound_box);
    update_spatial();
}

void PhysicalTrigger::transform_changed() {
    // The shape holds its own transform; without this the collision query would go on testing the
    // old place.
    shape->setTransform(getWorldTransform());
}

void PhysicalTrigger::setCollisionMask(int mask) {
    shape->setCollisionMask(mask);
}

int PhysicalTrigger::getCollisionMask() const {
    return shape->getCollisionMask();
}

void PhysicalTrigger::setExclusionMask(int mask) {
    shape->setExclusionMask(mask);
}

int PhysicalTrigger::getExclusionMask() const {
    return shape->getExclusionMask();
}

/******************************************************************************\
 *
 * Contacts, bodies and reports
 *
\******************************************************************************/

void PhysicalTrigger::setEnterCallback(PhysicalTriggerCallbackBase *callback) {
    // The trigger owns the object from here on: it is deleted when replaced or with the trigger.
    replace_callback(enter_callback, callback);
}

void PhysicalTrigger::setLeaveCallback(PhysicalTriggerCallbackBase *callback) {
    replace_callback(leave_callback, callback);
}

// The reports queued for the object held before go with it (its destructor).
void PhysicalTrigger::replace_callback(PhysicalTriggerCallbackBase *&held,
                                       PhysicalTriggerCallbackBase *callback) {
    // Setting the held object again must do nothing, or it would be deleted and then kept.
    if (callback == held)
        return;
    delete held;
    held = callback;
}

// Each body in range calls this, but the first one whose mask matches refreshes the contacts for
// all, once per frame number. The lock is taken before the frame test, so a worker arriving during
// a refresh waits, then finds the frame already done. A body with no shared mask bit does not use
// up the frame's refresh.
void PhysicalTrigger::update_body(Body *body, float) {
    SpinLockGuard guard(lock);
    if (!acts_on(body) || frame == engine_globals.frame)
        return;
    frame = engine_globals.frame;
    updateContacts();
}

/* A body of the last update that has been deleted since leaves the lists unreported: there is no
 * body left to hand to a callback.
 */
void PhysicalTrigger::updateContacts() {
    // The last update's bodies become the list to compare with, and bodies is built anew from the
    // contacts.
    std::swap(bodies, previous);
    bodies.clear();
    int kept = 0;
    for (int i = 0; i < previous.size(); i++) {
        // Compacts in place, keeping the order; kept never passes i, so no unread entry is
        // overwritten. Doing this first means the leave reports below only get bodies that still
        // exist.
        if (triggerAlive(previous[i]))
            previous[kept++] = previous[i];
    }
    previous.resize(kept);
    const Physics *physics = engine_globals.physics;
    shape->getCollision(contacts, physics != nullptr ? physics->getIFps() : 0.0f);
    // Bodies still in touch are taken out of previous, so what remains has left. With previous {A,
    // B} and contacts on B, B and C: B moves over silently, its second contact is skipped, C is
    // reported entering, and A is reported leaving.
    for (const ShapeContact &c : contacts) {
        Body *body = c.shape1 != nullptr ? c.shape1->getBody() : nullptr;
        if (body == nullptr || !acts_on(body))
            continue;
        const int id = body->getID();
        // A body may touch at several contacts; only the first one counts, which keeps bodies free
        // of duplicates and enter reports single.
        if (triggerFind(bodies, body, id) >= 0)
            continue;
        const int before = triggerFind(previous, body, id);
        if (before < 0)
            report(body, 1);
        else
            previous.remove(before, 1);
        bodies.append({body, id});
    }
    for (const Inside &inside : previous)
        report(inside.body, 0);
    previous.clear();
}

// The object wins over the name.
void PhysicalTrigger::report(Body *body, int enter) {
    PhysicalTriggerCallbackBase *callback = enter ? enter_callback : leave_callback;
    // A set object settles the matter even when there is no physics to queue on: the report is
    // then dropped, and the name is not tried.
    if (callback != nullptr) {
        if (Physics *physics = engine_globals.physics) {
            if (enter)
                physics->queueEnterCallback(callback, this, body);
            else
                physics->queueLeaveCallback(callback, this, body);
        }
        return;
    }
    const String &name = enter ? enter_name : leave_name;
    // An empty name means no script report is wanted.
    if (!name.empty())
        PhysicsHost::get()->addWorldScriptCallback(this, name.get(), "Body,PhysicalTrigger", body,
                                                   this);
}

// Answers a copy, so a contact already fetched is unaffected by the next refresh; a bad number is
// logged and gives an empty contact.
ShapeContact PhysicalTrigger::getContact(int num) const {
    if (num >= 0 && num < contacts.size())
        return contacts[num];
    Log::error("PhysicalTrigger::getContact(): bad contact number %d\n", num);
    return ShapeContact{};
}

Body *PhysicalTrigger::getBody(int num) const {
    if (num < 0 || num >= bodies.size()) {
        Log::error("PhysicalTrigger::getBody(): bad body number %d\n", num);
        return nullptr;
    }
    // A body deleted since the last refresh still has its number in the list but answers null, so
    // callers must test the result even for a valid number.
    return triggerAlive(bodies[num]) ? bodies[num].body : nullptr;
}

/******************************************************************************\
 *
 * Drawing, cloning, element and state
 *
\******************************************************************************/

void PhysicalTrigger::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(0.33333334f), vec4(0.0f, 1.0f, 1.0f, 1.0f));
}

void PhysicalTrigger::renderVisualizer() {
    shape->renderVisualizer(vec4(0.0f, 1.0f, 1.0f, 1.0f));
}

Node *PhysicalTrigger::clone() const {
    PhysicalTrigger *trigger = new PhysicalTrigger(getShapeType(), size);
    // The masks are copied one by one because the clone has its own shape. The callback names are
    // copied too, but not the callback objects: each trigger deletes its own, and sharing them
    // would delete them twice.
    trigger->setCollisionMask(getCollisionMask());
    trigger->setExclusionMask(getExclusionMask());
    trigger->enter_name = enter_name;
    trigger->leave_name = leave_name;
    copy(trigger);
    return trigger;
}

PhysicalTrigger::Settings PhysicalTrigger::settings() const {
    return {
        getShapeType(), size, {getCollisionMask(), getExclusionMask()}, {enter_name, leave_name}};
}

// Both callers have checked the type beforehand, so setShapeType() does not refuse it; setSize()
// still clamps the size.
void PhysicalTrigger::apply(const Settings &settings) {
    setShapeType(settings.type);
    setSize(settings.size);
    setCollisionMask(settings.masks[0]);
    setExclusionMask(settings.masks[1]);
    enter_name = settings.names[0];
    leave_name = settings.names[1];
}

// Everything is read and checked before anything changes.
int PhysicalTrigger::loadWorld(const Xml *xml) {
    // Starting from the current settings makes every key optional: what the element lacks is
    // applied again unchanged.
    Settings read = settings();
    if (xml->isChild("type"))
        read.type = xml->getChild("type")->getIntData();
    if (!check_type("loadWorld", read.type) || !read_vector(xml, "size", read.size))
        return 0;
    const char *mask_keys[2] = {"collision_mask", "exclusion_mask"};
    const char *name_keys[2] = {"enter_callback", "leave_callback"};
    for (int i = 0; i < 2; i++) {
        if (xml->isChild(mask_keys[i]))
            read.masks[i] = xml->getChild(mask_keys[i])->getIntData();
        if (xml->isChild(name_keys[i]))
            read.names[i] = xml->getChild(name_keys[i])->getData();
    }
    apply(read);
    return Physical::loadWorld(xml);
}

int PhysicalTrigger::saveWorld(Xml *xml) const {
    // Type and size are written even at their defaults; the masks only when they differ from the 1
    // and 0 a first shape receives, the names only when set.
    xml->addChild("type")->setIntData(getShapeType());
    xml->addChild("size")->setFloatArrayData(&size.x, 3);
    if (getCollisionMask() != 1)
        xml->addChild("collision_mask")->setIntData(getCollisionMask());
    if (getExclusionMask() != 0)
        xml->addChild("exclusion_mask")->setIntData(getExclusionMask());
    if (!enter_name.empty())
        xml->addChild("enter_callback")->setData(enter_name.get());
    if (!leave_name.empty())
        xml->addChild("leave_callback")->setData(leave_name.get());
    return Physical::saveWorld(xml);
}

int PhysicalTrigger::saveState(Stream &stream) const {
    // restoreState() reads these fields back in exactly this order, followed by the physical part;
    // the record has no keys to tell them apart.
    StateWriter out(stream);
    out.byte(getShapeType());
    out.v3(size);
    out.i32(getCollisionMask());
    out.i32(getExclusionMask());
    out.text(enter_name.get());
    out.text(leave_name.get());
    return out.ok && Physical::saveState(stream);
}

// Read aside: a short record, a bad type or size, or a failing physical part changes nothing.
int PhysicalTrigger::restoreState(Stream &stream) {
    StateReader in(stream);
    unsigned char type = 0;
    Settings read;
    in.byte(type);
    in.v3(read.size);
    in.i32(read.masks[0]);
    in.i32(read.masks[1]);
    in.text(read.names[0]);
    in.text(read.names[1]);
    // The size is tested for finite values here because the clamping in setSize() would turn a NaN
    // into 0 and hide a bad record.
    if (!in.ok || !isFinite(&read.size.x, 3)) {
        Log::error("PhysicalTrigger::restoreState(): bad trigger\n");
        return 0;
    }
    read.type = type;
    // The type is checked first, since a successful Physical::restoreState() already changes the
    // mask and the node. After it nothing can fail, and the trigger's own settings follow.
    if (!check_type("restoreState", read.type) || !Physical::restoreState(stream))
        return 0;
    apply(read);
    return 1;
}
