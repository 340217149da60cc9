// Body: the factory and registry, the flags, the object link and the transform, shapes and
// joints with their limits, callbacks, segment tests, the debug drawing of joints, the snapshot
// flags and what a deleted body leaves behind.

#include "tests/physics/PhysicsFixture.h"

#include "corelib/Buffer.h"
#include "corelib/DestroyListeners.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeSphere.h"

#include <set>

namespace {

// A kind that exposes what kinds use of the base and counts its hooks.
class HookedBody : public BodyDummy {
public:
    using Body::queueContactCallback;
    void update_enabled() override { enabled_changes++; }
    void update_gravity() override { gravity_changes++; }
    void update_object() override { object_changes++; }
    void update_joints() override { joint_changes++; }
    void update_transform(int mode) override {
        Body::update_transform(mode);
        modes.push_back(mode);
    }

    int enabled_changes = 0;
    int gravity_changes = 0;
    int object_changes = 0;
    int joint_changes = 0;
    std::vector<int> modes;
};

// Keeps its bounds as given, so that a list of many shapes costs no rebuilds.
class ListBody : public BodyDummy {
public:
    void update_bounds() override {}
};

std::set<const void *> destroyed_bodies;

void hearBody(const void *object) {
    destroyed_bodies.insert(object);
}

class BodyTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        physicsEvents().clear();
    }
    std::unique_ptr<Joint> makeJoint(const char *name) {
        std::unique_ptr<Joint> joint(Joint::createJoint(RecordingJoint::TYPE));
        joint->setName(name);
        return joint;
    }

    RecordingJointKind kind;
};

/******************************************************************************\
 *
 * Factory and registry
 *
\******************************************************************************/

// Every registered kind is made by its id and by its exact name; an id outside the table, a
// kind not registered and a name in the wrong case are logged and give null.
TEST_F(BodyTest, TheFactory) {
    for (int type = 0; type < Body::NUM_BODIES; type++) {
        if (Factory<Body>::getCreator(type) == nullptr)
            continue;
        std::unique_ptr<Body> by_id(Body::createBody(type));
        std::unique_ptr<Body> by_name(Body::createBody(Body::getTypeName(type)));
        ASSERT_NE(by_id, nullptr) << type;
        ASSERT_NE(by_name, nullptr) << type;
        EXPECT_EQ(by_id->getType(), type);
        EXPECT_EQ(by_name->getType(), type);
        EXPECT_STREQ(by_id->getTypeName(), Body::getTypeName(type));
    }
    const char *const names[] = {"BodyDummy", "BodyRigid", "BodyRagDoll", "BodyFracture",
                                 "BodyRope",  "BodyCloth", "BodyWater",   "BodyRail"};
    for (int type = 0; type < Body::NUM_BODIES; type++)
        EXPECT_STREQ(Body::getTypeName(type), names[type]);
    EXPECT_EQ(Body::getTypeName(8), nullptr);
    EXPECT_EQ(log.errors, "");
    for (int type : {8, -1}) {
        log.clear();
        EXPECT_EQ(Body::createBody(type), nullptr);
        EXPECT_EQ(log.errors, "Body::createBody(): unknown body type " + std::to_string(type) +
                                  "\n");
    }
    for (const char *name : {"bodyRigid", "BodyDummy ", ""}) {
        log.clear();
        EXPECT_EQ(Body::createBody(name), nullptr) << name;
        EXPECT_EQ(log.errors,
                  std::string("Body::createBody(): unknown body type name \"") + name + "\"\n");
    }
}

// A hundred thousand bodies at once: every id is different and has bit 31 clear, and each is
// found by its id until its body goes.
TEST_F(BodyTest, IdsAreUniqueAndPositive) {
    const int before = Body::getNumBodies();
    std::vector<std::unique_ptr<BodyDummy>> bodies(100000);
    std::set<int> ids;
    for (auto &body : bodies) {
        body = std::make_unique<BodyDummy>();
        ASSERT_GE(body->getID(), 0);
        ids.insert(body->getID());
    }
    EXPECT_EQ(ids.size(), bodies.size());
    EXPECT_EQ(Body::getNumBodies(), before + 100000);
    EXPECT_EQ(Body::getBody(bodies[500]->getID()), bodies[500].get());
    int gone = bodies[7]->getID();
    bodies.clear();
    EXPECT_EQ(Body::getNumBodies(), before);
    EXPECT_EQ(Body::isBodyID(gone), 0);
    EXPECT_EQ(Body::getBody(gone), nullptr);
    char message[80];
    snprintf(message, sizeof(message), "Body::getBody(): can't find 0x%08x body id\n", gone);
    EXPECT_EQ(log.errors, message);
}

// setID keeps the own id, refuses one another body has and re-registers under a free one; a
// body reference is a live body's id, and a deleted body's reads back as null.
TEST_F(BodyTest, IdsChangeAndReferencesFollowLiveBodies) {
    BodyDummy a;
    auto *b = new BodyDummy();
    EXPECT_EQ(a.setID(a.getID()), 1);
    EXPECT_EQ(a.setID(b->getID()), 0);
    EXPECT_EQ(a.setID(-3), 0);
    int free_id = b->getID() ^ 0x1234;
    while (Body::isBodyID(free_id))
        free_id++;
    ASSERT_EQ(a.setID(free_id), 1);
    EXPECT_EQ(Body::getBody(free_id), &a);
    EXPECT_TRUE(Body::isBody(&a));
    EXPECT_FALSE(Body::isBody(nullptr));

    Buffer live, deleted, none;
    ASSERT_EQ(Body::saveBodyPointer(live, &a), 1);
    ASSERT_EQ(Body::saveBodyPointer(deleted, b), 1);
    ASSERT_EQ(Body::saveBodyPointer(none, nullptr), 1);
    EXPECT_EQ(live.getSize(), 5);
    EXPECT_EQ(deleted.getSize(), 5);
    EXPECT_EQ(none.getSize(), 1);
    delete b;
    for (Buffer *buffer : {&live, &deleted, &none})
        buffer->seekSet(0);
    EXPECT_EQ(Body::restoreBodyPointer(live), &a);
    EXPECT_EQ(Body::restoreBodyPointer(deleted), nullptr);
    EXPECT_EQ(Body::restoreBodyPointer(none), nullptr);
    Buffer cut;
    cut.writeUChar(1);
    cut.writeUChar(2);
    cut.seekSet(0);
    EXPECT_EQ(Body::restoreBodyPointer(cut), nullptr);
}

/******************************************************************************\
 *
 * Flags, object and transform
 *
\******************************************************************************/

TEST_F(BodyTest, ANewBodyAndItsFlags) {
    HookedBody body;
    EXPECT_EQ(body.isEnabled(), 1);
    EXPECT_EQ(body.isFrozen(), 0);
    EXPECT_EQ(body.isGravity(), 1);
    EXPECT_EQ(body.getPhysicalMask(), 1);
    EXPECT_STREQ(body.getName(), "");
    EXPECT_EQ(body.getObject(), nullptr);
    EXPECT_EQ(body.getParent(), nullptr);
    EXPECT_EQ(body.getStamp(), -1);
    EXPECT_EQ(body.getNumContacts(), 0);
    EXPECT_EQ(body.getContactPoint(3), vec3(0.0f));
    EXPECT_EQ(body.getTransform(), mat4_identity);
    body.setEnabled(0);
    body.setGravity(0);
    EXPECT_EQ(body.enabled_changes, 1);
    EXPECT_EQ(body.gravity_changes, 1);
    body.setName("crate");
    EXPECT_STREQ(body.getName(), "crate");
    body.setName(nullptr);
    EXPECT_STREQ(body.getName(), "");
}

// A body is enabled only while its object and its parent body (up the parents) are.
TEST_F(BodyTest, EnabledFollowsTheObjectAndTheParents) {
    BodyDummy root, middle;
    auto *object = new ObjectDummy();
    auto *leaf = new BodyDummy(object);
    middle.setParent(&root);
    leaf->setParent(&middle);
    EXPECT_EQ(leaf->isEnabled(), 1);
    root.setEnabled(0);
    EXPECT_EQ(middle.isEnabled(), 0);
    EXPECT_EQ(leaf->isEnabled(), 0) << "a disabled grandparent";
    root.setEnabled(1);
    object->setEnabled(0);
    EXPECT_EQ(leaf->isEnabled(), 0);
    object->setEnabled(1);
    EXPECT_EQ(leaf->isEnabled(), 1);
    delete object;
}

// Each change of the frozen flag queues the frozen callback first; setting the value it has
// queues nothing.
TEST_F(BodyTest, FrozenChangesQueueTheCallback) {
    BodyDummy body;
    body.setName("b");
    body.setFrozenCallback(new RecordingFrozen());
    body.setFrozen(0);
    physics->flush_callbacks();
    EXPECT_TRUE(physicsEvents().empty());
    body.setFrozen(1);
    physics->flush_callbacks();
    body.setFrozen(1);
    physics->flush_callbacks();
    body.setFrozen(0);
    physics->flush_callbacks();
    EXPECT_EQ(physicsEvents(), (std::vector<std::string>{"frozen b", "frozen b"}));
}

// The object link: given with notify the object takes the body and the body the object's
// transform; the old object is left without a body. The three setters place every shape
// through update_transform in their mode and queue the position callback; without a world
// loaded they do nothing.
TEST_F(BodyTest, TheObjectLinkAndTheTransformSetters) {
    ObjectDummy first, second;
    first.setWorldTransform(translate(1.0f, 2.0f, 3.0f));
    auto *body = new HookedBody();
    body->setName("b");
    body->setPositionCallback(new RecordingPosition());
    auto *sphere = new ShapeSphere(1.0f);
    body->addShape(sphere, translate(0.0f, 0.0f, 1.0f));
    body->setObject(&first);
    EXPECT_EQ(first.getBody(), body);
    EXPECT_EQ(body->object_changes, 1);
    EXPECT_EQ(body->getTransform(), translate(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(sphere->getTransform(), translate(1.0f, 2.0f, 4.0f));
    body->setObject(&second, 1);
    EXPECT_EQ(first.getBody(), nullptr);
    EXPECT_EQ(second.getBody(), body);

    body->setPreserveTransform(translate(0.0f, 5.0f, 0.0f));
    body->setVelocityTransform(translate(0.0f, 6.0f, 0.0f));
    EXPECT_EQ(body->modes, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(sphere->getTransform(), translate(0.0f, 6.0f, 1.0f));
    physics->flush_callbacks();
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"position b"});

    host.world_loaded = 0;
    body->setTransform(translate(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(body->getTransform(), translate(0.0f, 6.0f, 0.0f));
    host.world_loaded = 1;
    mat4 bad = translate(0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN());
    body->setTransform(bad);
    EXPECT_EQ(body->getTransform(), translate(0.0f, 6.0f, 0.0f));

    // Without notify only the link is stored.
    body->setObject(&first, 0);
    EXPECT_EQ(body->getObject(), &first);
    EXPECT_EQ(first.getBody(), nullptr);
    body->setObject(&second, 0);
}

/******************************************************************************\
 *
 * Shapes
 *
\******************************************************************************/

// A shape is listed once (a second add keeps the first local transform); removal keeps the
// order of the others and does not delete; names are found first match first; the bounds hold
// every shape, disabled ones too.
TEST_F(BodyTest, TheShapeList) {
    BodyDummy body;
    auto *a = new ShapeSphere(1.0f);
    auto *b = new ShapeBox(vec3(2.0f));
    auto *c = new ShapeSphere(0.5f);
    a->setName("same");
    c->setName("same");
    body.addShape(a, translate(5.0f, 0.0f, 0.0f));
    body.addShape(b);
    body.addShape(c, translate(0.0f, 0.0f, -4.0f));
    body.addShape(a, translate(-5.0f, 0.0f, 0.0f));
    ASSERT_EQ(body.getNumShapes(), 3);
    EXPECT_EQ(body.getShapeTransform(0), translate(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(body.findShape("same"), 0);
    EXPECT_EQ(body.findShape(nullptr), -1);
    EXPECT_EQ(body.findShape("other"), -1);
    b->setEnabled(0);
    EXPECT_EQ(body.getWorldBoundBox().getMin(), vec3(-1.0f, -1.0f, -4.5f));
    EXPECT_EQ(body.getWorldBoundBox().getMax(), vec3(6.0f, 1.0f, 1.0f));

    body.setShapeTransform(2, translate(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(c->getTransform(), translate(0.0f, 3.0f, 0.0f));
    body.removeShape(a);
    EXPECT_EQ(a->getBody(), nullptr);
    ASSERT_EQ(body.getNumShapes(), 2);
    EXPECT_EQ(body.getShape(0), b);
    EXPECT_EQ(body.getShape(1), c);
    EXPECT_EQ(body.isShape(a), 0);
    delete a;
    // Deleting a shape takes it off the list.
    delete c;
    EXPECT_EQ(body.getNumShapes(), 1);
    EXPECT_EQ(body.getWorldBoundBox().getMax(), vec3(1.0f));
}

// The shape and joint lists hold 65535 entries; the next is refused with a logged error and
// stays off the body.
TEST_F(BodyTest, TheListsStopAt65535Entries) {
    ListBody body;
    for (int i = 0; i < Body::MAX_SHAPES; i++)
        body.addShape(new ShapeSphere(1.0f));
    ASSERT_EQ(body.getNumShapes(), 65535);
    std::unique_ptr<ShapeSphere> refused(new ShapeSphere(1.0f));
    body.addShape(refused.get());
    EXPECT_EQ(body.getNumShapes(), 65535);
    EXPECT_EQ(refused->getBody(), nullptr);
    refused->setBody(&body);
    EXPECT_EQ(refused->getBody(), nullptr);
    EXPECT_EQ(log.errors, "Body::addShape(): too many shapes\nBody::addShape(): too many shapes\n");

    log.clear();
    ListBody hub;
    BodyDummy other;
    for (int i = 0; i < Body::MAX_JOINTS; i++)
        hub.addJoint(Joint::createJoint(RecordingJoint::TYPE));
    ASSERT_EQ(hub.getNumJoints(), 65535);
    std::unique_ptr<Joint> extra(Joint::createJoint(RecordingJoint::TYPE));
    extra->setBody1(&other);
    extra->setBody0(&hub);
    EXPECT_EQ(extra->getBody0(), nullptr);
    EXPECT_EQ(extra->getBody1(), &other);
    EXPECT_EQ(log.errors, "Body::addJoint(): too many joints\n");
}

/******************************************************************************\
 *
 * Joints
 *
\******************************************************************************/

// Both sides stay in step: a body takes a joint at its first free end, an end already held by
// one body cannot take it again, null detaches, a third body replaces an end, and a deleted
// body deletes its joints, which leave their other bodies.
TEST_F(BodyTest, JointsAndBodiesKeepBothSides) {
    auto *a = new HookedBody();
    HookedBody b, c;
    std::unique_ptr<Joint> joint = makeJoint("j");
    a->addJoint(joint.get());
    b.addJoint(joint.get());
    EXPECT_EQ(joint->getBody0(), a);
    EXPECT_EQ(joint->getBody1(), &b);
    EXPECT_EQ(a->joint_changes, 1);
    EXPECT_EQ(joint->isEnabled(), 1);
    joint->setBody0(&b);
    EXPECT_EQ(joint->getBody0(), a) << "the body already holds the other end";

    joint->setBody0(&c);
    EXPECT_EQ(joint->getBody0(), &c);
    EXPECT_EQ(a->getNumJoints(), 0);
    EXPECT_EQ(c.findJoint("j"), 0);
    EXPECT_EQ(c.findJoint(nullptr), -1);
    joint->setBody0(nullptr);
    EXPECT_EQ(c.getNumJoints(), 0);
    EXPECT_EQ(joint->isEnabled(), 0);
    b.removeJoint(joint.get());
    EXPECT_EQ(joint->getBody1(), nullptr);
    EXPECT_EQ(b.getNumJoints(), 0);

    joint->setBody0(a);
    joint->setBody1(&b);
    b.setEnabled(0);
    EXPECT_EQ(joint->isEnabled(), 0);
    b.setEnabled(1);
    Joint *released = joint.release();
    delete a;
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"delete j"});
    EXPECT_EQ(b.getNumJoints(), 0);
    EXPECT_EQ(Joint::is_joint(released), 0);
}

// Breaking and mending queue the broken callback once per change; deleting the joint takes its
// entry out of the queue.
TEST_F(BodyTest, BrokenJointsQueueTheirCallback) {
    std::unique_ptr<Joint> joint = makeJoint("j");
    joint->setBrokenCallback(new RecordingBroken());
    joint->setBroken(1);
    joint->setBroken(1);
    physics->flush_callbacks();
    joint->setBroken(0);
    physics->flush_callbacks();
    EXPECT_EQ(physicsEvents(), (std::vector<std::string>{"broken j", "broken j"}));
    physicsEvents().clear();
    joint->setBroken(1);
    joint.reset();
    physics->flush_callbacks();
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"delete j"});
}

// Only enabled joints draw, and a frozen body draws none.
TEST_F(BodyTest, JointsDrawWhileEnabled) {
    BodyDummy a, b;
    std::unique_ptr<Joint> first = makeJoint("first");
    std::unique_ptr<Joint> second = makeJoint("second");
    for (Joint *joint : {first.get(), second.get()}) {
        joint->setBody0(&a);
        joint->setBody1(&b);
    }
    second->setEnabled(0);
    a.renderJoints();
    a.setFrozen(1);
    a.renderVisualizer();
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"render first"});
}

/******************************************************************************\
 *
 * Callbacks and deletion
 *
\******************************************************************************/

// A recorded contact queues the body's callback and those of its ancestors, each with the body
// that touched; callbacks belong to the body.
TEST_F(BodyTest, ContactCallbacksReachTheAncestors) {
    BodyDummy root, middle;
    HookedBody leaf;
    root.setName("root");
    middle.setName("middle");
    leaf.setName("leaf");
    middle.setParent(&root);
    leaf.setParent(&middle);
    root.setContactCallback(new RecordingContact("root saw"));
    leaf.setContactCallback(new RecordingContact("leaf saw"));
    leaf.queueContactCallback(4);
    physics->flush_callbacks();
    EXPECT_EQ(physicsEvents(), (std::vector<std::string>{"leaf saw leaf 4", "root saw leaf 4"}));

    physicsEvents().clear();
    root.setFrozenCallback(new RecordingFrozen("first"));
    root.setFrozenCallback(new RecordingFrozen("second"));
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"delete first"});
}

// A deleted body leaves the queues, the script calls queued for it and its object; scripts that
// watch it hear of it; its shapes and callbacks go with it.
TEST_F(BodyTest, ADeletedBodyLeavesNothingBehind) {
    ObjectDummy object;
    auto *body = new BodyDummy(&object);
    body->setName("gone");
    body->setFrozenCallback(new RecordingFrozen());
    Shape *shape = new ShapeSphere(1.0f);
    body->addShape(shape);
    const int shape_id = shape->getID();
    BodyDummy other;
    other.setName("other");
    RecordingContact contact;
    physics->queueContactCallback(&contact, body, 0);
    physics->queueContactCallback(&contact, &other, 1);
    body->setFrozen(1);
    ASSERT_TRUE(DestroyListeners::add(hearBody));
    DestroyListeners::watch(body);
    const void *address = body;
    delete body;
    DestroyListeners::unwatch(address);
    DestroyListeners::remove(hearBody);
    EXPECT_EQ(destroyed_bodies.count(address), 1u);
    EXPECT_EQ(host.removed, std::vector<const void *>{address});
    EXPECT_EQ(object.getBody(), nullptr);
    EXPECT_EQ(Shape::isShape(shape_id), 0);
    physics->flush_callbacks();
    EXPECT_EQ(physicsEvents(), (std::vector<std::string>{"delete frozen", "contact other 1"}));
}

/******************************************************************************\
 *
 * Segment tests and snapshot flags
 *
\******************************************************************************/

// The nearest form takes the nearest enabled shape whose mask matches; the first-hit form the
// first such shape in the list; a disabled body hits nothing.
TEST_F(BodyTest, SegmentTests) {
    BodyDummy body;
    auto *near = new ShapeSphere(1.0f);
    auto *far = new ShapeSphere(1.0f);
    auto *masked = new ShapeSphere(1.0f);
    body.addShape(far, translate(0.0f, 0.0f, 10.0f));
    body.addShape(near, translate(0.0f, 0.0f, 5.0f));
    body.addShape(masked, translate(0.0f, 0.0f, 2.0f));
    masked->setIntersectionMask(2);
    vec3 p0(0.0f), p1(0.0f, 0.0f, 20.0f), point, normal;
    EXPECT_EQ(body.getIntersection(p0, p1, 1, &point, &normal), near);
    EXPECT_NEAR(point.z, 4.0f, 1e-5f);
    EXPECT_NEAR(normal.z, -1.0f, 1e-5f);
    EXPECT_EQ(body.getIntersection(p0, p1, 1), far);
    EXPECT_EQ(body.getIntersection(p0, p1, 3), far);
    EXPECT_EQ(body.getIntersection(p0, p1, 2, &point, &normal), masked);
    near->setEnabled(0);
    EXPECT_EQ(body.getIntersection(p0, p1, 1, &point, &normal), far);
    body.setEnabled(0);
    EXPECT_EQ(body.getIntersection(p0, p1, 1, &point, &normal), nullptr);
    EXPECT_EQ(point, p1);
    EXPECT_EQ(normal, vec3(0.0f));
    EXPECT_EQ(body.getIntersection(p0, p1, 1), nullptr);
}

// One byte: enabled, frozen, gravity and the object's enabled state as bits 0 to 3.
TEST_F(BodyTest, SnapshotFlags) {
    ObjectDummy object;
    auto *body = new BodyDummy(&object);
    struct Case {
        int enabled, frozen, gravity, object;
        unsigned char byte;
    };
    for (Case c : {Case{1, 0, 1, 1, 13}, Case{0, 1, 0, 0, 2}, Case{1, 1, 1, 0, 7}}) {
        body->setEnabled(c.enabled);
        body->setFrozen(c.frozen);
        body->setGravity(c.gravity);
        object.setEnabled(c.object);
        Buffer buffer;
        ASSERT_EQ(body->save_flags(buffer), 1);
        ASSERT_EQ(buffer.getSize(), 1);
        EXPECT_EQ(buffer.getData()[0], c.byte);
        body->setEnabled(!c.enabled);
        body->setFrozen(!c.frozen);
        body->setGravity(!c.gravity);
        object.setEnabled(!c.object);
        buffer.seekSet(0);
        ASSERT_EQ(body->restore_flags(buffer), 1);
        EXPECT_EQ(body->isEnabled(), c.enabled && c.object);
        EXPECT_EQ(body->isFrozen(), c.frozen);
        EXPECT_EQ(body->isGravity(), c.gravity);
        EXPECT_EQ(object.isEnabled(), c.object);
    }
    Buffer empty;
    EXPECT_EQ(body->restore_flags(empty), 0);
}

} // namespace
