// Body: the "body" element and the binary state, and the dummy body's factory and clone.

#include "tests/physics/PhysicsFixture.h"

#include "editor/Editor.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeSphere.h"

#include <limits>

namespace {

// An id no live body, shape or joint has.
int freeId(int seed) {
    int id = seed;
    while (Body::isBodyID(id) || Shape::isShape(id) || Joint::isInstanceID(id))
        id++;
    return id;
}

class BodyFileTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        physicsEvents().clear();
        Editor::clearBuffers();
    }
    // The packed state of physics_state.py's body: the body, its sphere and its box take free
    // ids from the first two given, and its joint's second body is other.
    static std::string packedBody(int id, int sphere_id, const Body &other) {
        const int box_id = freeId(sphere_id + 1);
        return fromHex(runPhysicsScript("physics_state", "",
                                        {"body", std::to_string(id), std::to_string(sphere_id),
                                         std::to_string(box_id), std::to_string(other.getID()),
                                         std::to_string(freeId(box_id + 1))}));
    }

    RecordingJointKind kind;
};

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

// Only what differs from a new body is written; the transform only for a body without an
// object; a shape's local transform as its argument.
TEST_F(BodyFileTest, TheElementHoldsWhatDiffers) {
    BodyDummy body;
    Xml plain("body");
    ASSERT_EQ(body.saveWorld(&plain), 1);
    EXPECT_EQ(std::string(plain.getSubTree().get()),
              "<body type=\"BodyDummy\" id=\"" + std::to_string(body.getID()) +
                  "\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform></body>");

    ObjectDummy object;
    auto *owned = new BodyDummy(&object);
    owned->setEnabled(0);
    owned->setFrozen(1);
    owned->setGravity(0);
    owned->setName("crate");
    owned->setPhysicalMask(6);
    owned->addShape(new ShapeSphere(0.5f), translate(0.0f, 0.0f, 2.0f));
    Xml full("body");
    ASSERT_EQ(owned->saveWorld(&full), 1);
    EXPECT_EQ(std::string(full.getSubTree().get()),
              "<body type=\"BodyDummy\" id=\"" + std::to_string(owned->getID()) +
                  "\" enabled=\"0\" frozen=\"1\" gravity=\"0\" name=\"crate\"><physical_mask>6"
                  "</physical_mask><shape type=\"ShapeSphere\" id=\"" +
                  std::to_string(owned->getShape(0)->getID()) +
                  "\" transform=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 2 1\"><radius>0.5</radius></shape>"
                  "</body>");
}

// Two bodies joined, saved (the joint by the second of them), taken apart and loaded again in
// the same order: the same document, the same ids, the joint between the two new bodies.
TEST_F(BodyFileTest, SaveLoadSaveIsTheSameDocument) {
    auto *a = new BodyDummy();
    auto *b = new BodyDummy();
    a->setName("a");
    a->setFrozen(1);
    a->setPhysicalMask(12);
    a->setTransform(translate(1.0f, 2.0f, 3.0f) * rotateZ(30.0f));
    a->addShape(new ShapeBox(vec3(1.0f, 2.0f, 3.0f)), translate(0.0f, 0.5f, 0.0f));
    a->addShape(new ShapeSphere(0.25f));
    b->addShape(new ShapeSphere(2.0f));
    Joint *joint = Joint::createJoint(RecordingJoint::TYPE);
    joint->setName("hinge");
    static_cast<RecordingJoint *>(joint)->value = 7.5f;
    joint->setBody0(b);
    joint->setBody1(a);
    const int ids[2] = {a->getID(), b->getID()};

    Xml first("node");
    ASSERT_EQ(a->saveWorld(first.addChild("body")), 1);
    EXPECT_EQ(first.getChild(0)->isChild("joint"), 0) << "b is not saved yet";
    ASSERT_EQ(b->saveWorld(first.addChild("body")), 1);
    ASSERT_EQ(first.getChild(1)->isChild("joint"), 1);
    std::string expected = canonicalXml(first, "body_first");
    delete a;
    delete b;
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"delete hinge"});

    Editor::clearBuffers();
    std::unique_ptr<Body> c(Body::createBody("BodyDummy"));
    std::unique_ptr<Body> d(Body::createBody("BodyDummy"));
    ASSERT_EQ(c->loadWorld(first.getChild(0)), 1);
    ASSERT_EQ(d->loadWorld(first.getChild(1)), 1);
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(c->getID(), ids[0]);
    EXPECT_EQ(d->getID(), ids[1]);
    ASSERT_EQ(c->getNumJoints(), 1);
    EXPECT_EQ(c->getJoint(0)->getBody0(), d.get());
    EXPECT_EQ(c->getJoint(0)->getBody1(), c.get());
    EXPECT_EQ(c->isFrozen(), 1);

    Editor::clearBuffers();
    Xml second("node");
    ASSERT_EQ(c->saveWorld(second.addChild("body")), 1);
    ASSERT_EQ(d->saveWorld(second.addChild("body")), 1);
    EXPECT_EQ(canonicalXml(second, "body_second"), expected);
}

// A joint whose other body is never saved is not written; a body whose saved id is taken keeps
// its own, and the editor's map still finds it under the saved id for the joints that follow.
TEST_F(BodyFileTest, JointsFollowTheSavedIds) {
    BodyDummy a, b, lonely;
    Joint *joint = Joint::createJoint(RecordingJoint::TYPE);
    joint->setName("j");
    joint->setBody0(&a);
    joint->setBody1(&b);
    Joint *dangling = Joint::createJoint(RecordingJoint::TYPE);
    dangling->setBody0(&lonely);
    dangling->setBody1(&a);
    Xml xml("node");
    ASSERT_EQ(lonely.saveWorld(xml.addChild("body")), 1);
    Editor::clearBuffers();
    ASSERT_EQ(a.saveWorld(xml.addChild("body")), 1);
    ASSERT_EQ(b.saveWorld(xml.addChild("body")), 1);
    EXPECT_EQ(xml.getChild(0)->isChild("joint"), 0);
    EXPECT_EQ(xml.getChild(1)->isChild("joint"), 0) << "lonely is not in this save";
    ASSERT_EQ(xml.getChild(2)->isChild("joint"), 1);

    // a and b still live: the copies keep their own ids.
    Editor::clearBuffers();
    BodyDummy c, d;
    ASSERT_EQ(c.loadWorld(xml.getChild(1)), 1);
    ASSERT_EQ(d.loadWorld(xml.getChild(2)), 1);
    EXPECT_NE(c.getID(), a.getID());
    ASSERT_EQ(d.getNumJoints(), 1);
    EXPECT_EQ(d.getJoint(0)->getBody0(), &c);
    EXPECT_EQ(d.getJoint(0)->getBody1(), &d);
}

// Problems with shapes and joints are logged and skipped; the body still loads.
TEST_F(BodyFileTest, BadShapesAndJointsAreSkipped) {
    struct Case {
        const char *child;
        std::vector<std::string> errors;
    };
    const int missing = freeId(0x2468ace);
    char missing_hex[16];
    snprintf(missing_hex, sizeof(missing_hex), "0x%08x", missing);
    const Case cases[] = {
        {"<shape/>", {"Body::loadWorld(): can't find shape type\n"}},
        {"<shape type=\"ShapeCone\"/>",
         {"Shape::createShape(): unknown shape type name \"ShapeCone\"\n",
          "Body::loadWorld(): unknown shape type \"ShapeCone\"\n"}},
        {"<shape type=\"ShapeSphere\"><radius>1e40</radius></shape>",
         {"ShapeSphere::loadWorld(): bad \"radius\" value\n",
          "Body::loadWorld(): can't load \"ShapeSphere\" shape\n"}},
        {"<shape type=\"ShapeSphere\" transform=\"1 2 3\"/>",
         {"Body::loadWorld(): can't load \"ShapeSphere\" shape\n"}},
        {"<joint/>", {"Body::loadWorld(): can't find joint type\n"}},
        {"<joint type=\"JointGlue\"/>",
         {"Joint::createJoint(): unknown joint type name \"JointGlue\"\n",
          "Body::loadWorld(): unknown joint type \"JointGlue\"\n"}},
        {"<joint type=\"JointRail\"><value>-1</value></joint>",
         {"Body::loadWorld(): can't load \"JointRail\" joint\n"}},
        {nullptr, {}},
    };
    for (const Case &c : cases) {
        if (c.child == nullptr)
            break;
        SCOPED_TRACE(c.child);
        Xml xml;
        ASSERT_TRUE(xml.parse((std::string("<body type=\"BodyDummy\">") + c.child +
                               "<shape type=\"ShapeSphere\"/></body>")
                                  .c_str()));
        log.clear();
        BodyDummy body;
        EXPECT_EQ(body.loadWorld(&xml), 1);
        std::vector<std::string> errors = log.texts("e");
        if (!errors.empty() && errors[0].rfind("Xml::", 0) == 0)
            errors.erase(errors.begin());
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(body.getNumShapes(), 1) << "the good shape after it";
        EXPECT_EQ(body.getNumJoints(), 0);
    }
    Xml xml;
    ASSERT_TRUE(xml.parse((std::string("<body type=\"BodyDummy\"><joint type=\"JointRail\">"
                                       "<body_0>") +
                           std::to_string(missing) + "</body_0></joint></body>")
                              .c_str()));
    log.clear();
    const int joints = Joint::getNumInstances();
    BodyDummy body;
    EXPECT_EQ(body.loadWorld(&xml), 1);
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{std::string("Body::getBody(): can't find ") + missing_hex +
                                            " body id\n",
                                        std::string("Body::loadWorld(): can't find ") +
                                            missing_hex + " body id\n"}));
    EXPECT_EQ(Joint::getNumInstances(), joints) << "the joint is not kept";
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

// A body with two shapes (one placed by a local transform) and a joint to another body, packed
// by Python's struct from the layout, restores to those values and saves back byte for byte.
TEST_F(BodyFileTest, TheStateFollowsItsLayout) {
    const int id = freeId(0x1357);
    const int sphere_id = freeId(id + 1);
    BodyDummy other;
    std::string bytes = packedBody(id, sphere_id, other);
    BodyDummy body;
    ASSERT_EQ(restoredState(body, bytes), 1) << log.errors;
    EXPECT_EQ(body.getID(), id);
    EXPECT_EQ(body.isEnabled(), 0);
    EXPECT_EQ(body.isFrozen(), 1);
    EXPECT_EQ(body.isGravity(), 0);
    EXPECT_STREQ(body.getName(), "crate");
    EXPECT_EQ(body.getPhysicalMask(), 6);
    EXPECT_EQ(body.getTransform(), translate(5.0f, -6.0f, 7.0f));
    ASSERT_EQ(body.getNumShapes(), 2);
    EXPECT_EQ(body.getShape(0)->getID(), sphere_id);
    EXPECT_EQ(static_cast<ShapeSphere *>(body.getShape(0))->getRadius(), 0.5f);
    EXPECT_EQ(body.getShapeTransform(0), mat4_identity);
    EXPECT_STREQ(body.getShape(1)->getName(), "lid");
    EXPECT_EQ(body.getShape(1)->getCollisionMask(), 3);
    EXPECT_EQ(body.getShape(1)->getMass(), 4.0f);
    EXPECT_EQ(body.getShapeTransform(1), translate(0.5f, 0.0f, 0.0f) * rotateZ(90.0f));
    EXPECT_EQ(body.getShape(1)->getTransform(),
              translate(5.5f, -6.0f, 7.0f) * rotateZ(90.0f));
    ASSERT_EQ(body.getNumJoints(), 1);
    auto *joint = static_cast<RecordingJoint *>(body.getJoint(0));
    EXPECT_EQ(joint->value, 2.5f);
    EXPECT_EQ(joint->getBody0(), &body);
    EXPECT_EQ(joint->getBody1(), &other);
    EXPECT_EQ(joint->getCollision(), 1);
    EXPECT_STREQ(joint->getName(), "hinge");
    EXPECT_EQ(joint->getNumIterations(), 3);
    EXPECT_EQ(joint->getMaxForce(), 40.0f);
    EXPECT_EQ(joint->getLinearRestitution(), 0.5f);
    EXPECT_EQ(joint->getLinearSoftness(), 0.25f);
    EXPECT_EQ(joint->getAnchor0(), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(joint->getAnchor1(), vec3(0.0f, 0.0f, -1.0f));

    Editor::clearBuffers();
    Editor::addBuffer(&other);
    EXPECT_EQ(savedState(body), bytes);
    Editor::clearBuffers();
    std::string alone = savedState(body);
    EXPECT_EQ(alone.size(), bytes.size() - 109) << "the joint only as a byte 0";
}

// A state cut at any byte, with a count beyond the list's limit, a transform that is not finite
// or an id another body holds is refused whole: the body, the shape and joint registries are
// as they were.
TEST_F(BodyFileTest, DamagedStatesChangeNothing) {
    const int id = freeId(0x2222);
    BodyDummy other;
    std::string bytes = packedBody(id, freeId(id + 1), other);
    BodyDummy body;
    body.setName("kept");
    body.addShape(new ShapeSphere(3.0f));
    const int shapes = Shape::getNumInstances();
    const int joints = Joint::getNumInstances();
    const int own_id = body.getID();
    Editor::clearBuffers();
    const std::string before = savedState(body);
    auto unchanged = [&](const std::string &why) {
        Editor::clearBuffers();
        EXPECT_EQ(savedState(body), before) << why;
        EXPECT_EQ(body.getID(), own_id) << why;
        EXPECT_EQ(Shape::getNumInstances(), shapes) << why;
        EXPECT_EQ(Joint::getNumInstances(), joints) << why;
        EXPECT_EQ(other.getNumJoints(), 0) << why;
    };
    for (size_t size = 0; size < bytes.size(); size++) {
        EXPECT_EQ(restoredState(body, bytes.substr(0, size)), 0) << size;
        unchanged("cut at " + std::to_string(size));
    }
    // Offsets: flags 4, name 7, mask 17, transform 21, shape count 85, first shape's type 89,
    // joint count 252, the joint's type 257.
    struct Patch {
        const char *why;
        size_t offset;
        std::string bytes;
        const char *error;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int huge = 1000000000, negative = -1;
    std::string nan_bytes(reinterpret_cast<const char *>(&nan), 4);
    const Patch patches[] = {
        {"a billion shapes", 85, std::string(reinterpret_cast<const char *>(&huge), 4),
         "Body::restoreState(): bad number of shapes\n"},
        {"a negative joint count", 252, std::string(reinterpret_cast<const char *>(&negative), 4),
         "Body::restoreState(): bad number of joints\n"},
        {"a transform that is not finite", 37, nan_bytes, "Body::restoreState(): bad transform\n"},
        {"an unknown shape type", 89, std::string(1, '\x09'),
         "Body::restoreState(): unknown shape type 9\n"},
        {"an unknown joint type", 257, std::string(1, '\x09'),
         "Body::restoreState(): unknown joint type 9\n"},
    };
    for (const Patch &patch : patches) {
        std::string damaged = bytes;
        damaged.replace(patch.offset, patch.bytes.size(), patch.bytes);
        log.clear();
        EXPECT_EQ(restoredState(body, damaged), 0) << patch.why;
        EXPECT_TRUE(log.hasError(patch.error)) << patch.why << "\n" << log.errors;
        unchanged(patch.why);
    }
    BodyDummy holder;
    std::string taken = bytes;
    const int holder_id = holder.getID();
    memcpy(&taken[0], &holder_id, 4);
    log.clear();
    EXPECT_EQ(restoredState(body, taken), 0);
    EXPECT_EQ(log.errors, "Body::restoreState(): can't restore body identifier\n");
    unchanged("the id is taken");
}

/******************************************************************************\
 *
 * Dummy body
 *
\******************************************************************************/

TEST_F(BodyFileTest, ADummyFromTheFactory) {
    for (Body *made : {Body::createBody(0), Body::createBody("BodyDummy")}) {
        std::unique_ptr<Body> body(made);
        ASSERT_NE(dynamic_cast<BodyDummy *>(body.get()), nullptr);
        EXPECT_EQ(body->getType(), Body::BODY_DUMMY);
        EXPECT_EQ(body->getNumShapes(), 0);
        EXPECT_EQ(body->isEnabled(), 1);
        EXPECT_EQ(body->isFrozen(), 0);
        EXPECT_EQ(body->isGravity(), 1);
        EXPECT_EQ(body->getPhysicalMask(), 1);
        EXPECT_EQ(body->getObject(), nullptr);
    }
    ObjectDummy object;
    object.setWorldTransform(translate(4.0f, 0.0f, 0.0f));
    auto *body = new BodyDummy(&object);
    EXPECT_EQ(object.getBody(), body);
    EXPECT_EQ(body->getTransform(), translate(4.0f, 0.0f, 0.0f));
}

// A clone copies the shapes with their local transforms, the enabled flag, the name, the mask
// and the transform, not the frozen and gravity flags; its object is the one given, which is not
// told. Two joined bodies cloned one after the other give a joined pair.
TEST_F(BodyFileTest, ADummysClone) {
    BodyDummy a, b;
    a.setEnabled(0);
    a.setFrozen(1);
    a.setGravity(0);
    a.setName("a");
    a.setPhysicalMask(5);
    a.setTransform(translate(1.0f, 1.0f, 1.0f));
    a.addShape(new ShapeSphere(1.0f), translate(0.0f, 0.0f, 2.0f));
    Joint *joint = Joint::createJoint(RecordingJoint::TYPE);
    joint->setName("j");
    joint->setBody0(&b);
    joint->setBody1(&a);

    ObjectDummy object;
    std::unique_ptr<Body> copy_a(a.clone(&object));
    ASSERT_NE(dynamic_cast<BodyDummy *>(copy_a.get()), nullptr);
    EXPECT_EQ(copy_a->getObject(), &object);
    EXPECT_EQ(object.getBody(), nullptr);
    EXPECT_EQ(copy_a->isEnabled(), 0);
    EXPECT_EQ(copy_a->isFrozen(), 0);
    EXPECT_EQ(copy_a->isGravity(), 1);
    EXPECT_STREQ(copy_a->getName(), "a");
    EXPECT_EQ(copy_a->getPhysicalMask(), 5);
    EXPECT_EQ(copy_a->getTransform(), translate(1.0f, 1.0f, 1.0f));
    ASSERT_EQ(copy_a->getNumShapes(), 1);
    EXPECT_NE(copy_a->getShape(0), a.getShape(0));
    EXPECT_EQ(copy_a->getShapeTransform(0), translate(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(copy_a->getNumJoints(), 0) << "the joint waits for b's copy";

    std::unique_ptr<Body> copy_b(b.clone(nullptr));
    ASSERT_EQ(copy_b->getNumJoints(), 1);
    Joint *copied = copy_b->getJoint(0);
    EXPECT_NE(copied, joint);
    EXPECT_STREQ(copied->getName(), "j");
    EXPECT_EQ(copied->getBody0(), copy_b.get());
    EXPECT_EQ(copied->getBody1(), copy_a.get());
    copy_a->setObject(nullptr, 0);
}

} // namespace
