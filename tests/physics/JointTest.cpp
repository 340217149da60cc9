// The joint base: the factory and registry, the setters' clamps and refusals, the rigid parts,
// the world anchor, clones, references, the element keys, the binary and scene states, the
// common drawing, and a script's handle once the joint is deleted.

#include "tests/physics/PhysicsFixture.h"

#include "corelib/Factory.h"
#include "math/Transform.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "tests/support/VisualizerScene.h"
#include "tests/world/ScriptCall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

// A NaN compares unequal even to itself, so the tests check that the value from before the call is
// still there and never compare against this one.
const float BASE_NAN = std::numeric_limits<float>::quiet_NaN();

// A kind with nothing of its own: the base's keys, states and drawing alone.
class BaseJoint : public Joint {
public:
    // The kind passes as a hinge: the factory test and the expected elements below rely on the
    // type name "JointHinge" that comes with it.
    BaseJoint() : Joint(JOINT_HINGE) {}
    void renderVisualizer(const vec4 &color) const override {
        render_anchors(color, 0.025f, vec4(1.0f, 0.0f, 0.0f, 1.0f));
    }
    // The caller owns the new joint. The base's copy() writes this joint's settings into the one
    // it is given, so a kind with fields of its own would have to add them here.
    Joint *clone() const override {
        auto *joint = new BaseJoint();
        copy(joint);
        return joint;
    }
    using Joint::arm0;
    using Joint::arm1;
    using Joint::get_body_position0;
    using Joint::get_body_position1;
    using Joint::get_body_rotation0;
    using Joint::update_anchors;
    using Joint::world_anchor0;
    using Joint::world_anchor1;
};

// The helpers are static and work through the public interface, so each test can apply them to
// joints it builds itself, on the stack or the heap.
class JointTest : public PhysicsTest {
protected:
    // The joint's element as text, under a root named "joint". The check is an EXPECT because an
    // ASSERT returns without a value and so cannot stand in a function that returns a string.
    static std::string element(const Joint &joint) {
        Xml xml("joint");
        EXPECT_EQ(joint.saveWorld(&xml), 1);
        return xml.getSubTree().get();
    }
    // Gives back loadWorld()'s own result, so a test can expect a refusal as well as a success.
    // Text that does not parse fails the test by itself and is printed with the failure.
    static int load(Joint &joint, const std::string &text) {
        Xml xml;
        EXPECT_TRUE(xml.parse(text.c_str())) << text;
        return joint.loadWorld(&xml);
    }
    // The joint with every base setting away from a new joint's.
    static void changeAll(Joint &joint) {
        // The fractions here are sums of powers of two and lie inside the setters' clamps, so they
        // survive text and binary unchanged and can be compared with EXPECT_EQ. The key and state
        // tests spell out these values and the length of the name: a change here has to be carried
        // over to them.
        joint.setEnabled(0);
        joint.setCollision(1);
        joint.setBroken(1);
        joint.setFrozen(1);
        joint.setName("hinge");
        joint.setNumIterations(4);
        joint.setMaxForce(50.0f);
        joint.setMaxTorque(25.0f);
        joint.setLinearRestitution(0.5f);
        joint.setAngularRestitution(0.75f);
        joint.setLinearSoftness(0.125f);
        joint.setAngularSoftness(0.25f);
        joint.setAnchor0(vec3(1.0f, 2.0f, 3.0f));
        joint.setAnchor1(vec3(-1.0f, 0.5f, 0.25f));
    }
    // Compares neither ids, bodies, callbacks nor arms. isEnabled() is 0 for a joint that lacks a
    // body, whatever its own flag, so the first line tells something about the flag only when both
    // joints have two bodies attached.
    static void expectSettings(const Joint &joint, const Joint &expected) {
        EXPECT_EQ(joint.isEnabled(), expected.isEnabled());
        EXPECT_EQ(joint.getCollision(), expected.getCollision());
        EXPECT_EQ(joint.isBroken(), expected.isBroken());
        EXPECT_EQ(joint.isFrozen(), expected.isFrozen());
        EXPECT_STREQ(joint.getName(), expected.getName());
        EXPECT_EQ(joint.getNumIterations(), expected.getNumIterations());
        EXPECT_EQ(joint.getMaxForce(), expected.getMaxForce());
        EXPECT_EQ(joint.getMaxTorque(), expected.getMaxTorque());
        EXPECT_EQ(joint.getLinearRestitution(), expected.getLinearRestitution());
        EXPECT_EQ(joint.getAngularRestitution(), expected.getAngularRestitution());
        EXPECT_EQ(joint.getLinearSoftness(), expected.getLinearSoftness());
        EXPECT_EQ(joint.getAngularSoftness(), expected.getAngularSoftness());
        EXPECT_EQ(joint.getAnchor0(), expected.getAnchor0());
        EXPECT_EQ(joint.getAnchor1(), expected.getAnchor1());
    }

    // A member, so it is in place before each test body runs: gtest builds a new fixture object
    // for every test.
    FactoryStandIn<Joint, BaseJoint> creator{Joint::JOINT_HINGE};
};

/******************************************************************************\
 *
 * Factory, registry and settings
 *
\******************************************************************************/

TEST_F(JointTest, FactoryAndRegistry) {
    // Indexed by the type number, so the order must be that of the enum, and a new type needs its
    // name here or the loop reads past the end of the array.
    const char *names[] = {"JointFixed",     "JointBall",        "JointHinge",
                           "JointPrismatic", "JointCylindrical", "JointSuspension",
                           "JointWheel",     "JointParticles",   "JointRail"};
    for (int type = 0; type < Joint::NUM_JOINTS; type++)
        EXPECT_STREQ(Joint::getTypeName(type), names[type]);
    // 9 and -1 are the first numbers outside the table on either side. Both give null and, as the
    // whole log is compared below, without a message.
    EXPECT_EQ(Joint::getTypeName(9), nullptr);
    EXPECT_EQ(Joint::getTypeName(-1), nullptr);

    EXPECT_EQ(Joint::createJoint(9), nullptr);
    EXPECT_EQ(Joint::createJoint(-1), nullptr);
    // Names are matched with their case: this spelling is refused, while "JointHinge" further down
    // is found.
    EXPECT_EQ(Joint::createJoint("jointhinge"), nullptr);
    EXPECT_EQ(log.errors, "Joint::createJoint(): unknown joint type 9\n"
                          "Joint::createJoint(): unknown joint type -1\n"
                          "Joint::createJoint(): unknown joint type name \"jointhinge\"\n");
    // The log gathers messages until it is cleared, and the last check of this test compares all
    // of it with a single message.
    log.clear();

    // The count is taken relative to this moment, so joints alive elsewhere do not disturb the
    // test.
    const int before = Joint::getNumJoints();
    std::unique_ptr<Joint> joint(Joint::createJoint("JointHinge"));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getType(), Joint::JOINT_HINGE);
    EXPECT_STREQ(joint->getTypeName(), "JointHinge");
    EXPECT_EQ(Joint::getNumJoints(), before + 1);
    EXPECT_EQ(Joint::is_joint(joint.get()), 1);
    EXPECT_EQ(Joint::is_joint_id(joint->getID()), 1);
    EXPECT_EQ(Joint::getJoint(joint->getID()), joint.get());
    EXPECT_GE(joint->getID(), 0);
    // The id and the address are noted while the joint lives, as the registry is asked about both
    // after the reset.
    const int id = joint->getID();
    const Joint *gone = joint.get();
    joint.reset();
    EXPECT_EQ(Joint::getNumJoints(), before);
    EXPECT_EQ(Joint::is_joint(gone), 0);
    EXPECT_EQ(Joint::is_joint_id(id), 0);
    EXPECT_EQ(Joint::getJoint(id), nullptr);
    char message[80];
    // The message shows the id as eight hexadecimal digits, and %x takes an unsigned value, hence
    // the cast. Being the only text in the log, it also shows that is_joint() and is_joint_id()
    // answer 0 silently and that only getJoint() reports.
    snprintf(message, sizeof(message), "Joint::getJoint(): can't find 0x%08x joint id\n",
             unsigned(id));
    EXPECT_EQ(log.errors, message);
}

// A new joint's values, the clamps of the setters, and values that are not finite kept out.
TEST_F(JointTest, SettersClampAndKeepValuesThatAreNotFinite) {
    BaseJoint joint;
    EXPECT_EQ(joint.getNumIterations(), 1);
    EXPECT_EQ(joint.getMaxForce(), 1e9f);
    EXPECT_EQ(joint.getMaxTorque(), 1e9f);
    EXPECT_EQ(joint.getLinearRestitution(), 0.2f);
    EXPECT_EQ(joint.getAngularRestitution(), 0.2f);
    EXPECT_EQ(joint.getLinearSoftness(), 0.0f);
    EXPECT_EQ(joint.getAngularSoftness(), 0.0f);
    EXPECT_EQ(joint.getCollision(), 0);
    EXPECT_EQ(joint.isBroken(), 0);
    EXPECT_EQ(joint.isFrozen(), 0);
    EXPECT_EQ(joint.getOrderKey(), 0.0f);
    EXPECT_EQ(joint.getStamp(), -1);
    EXPECT_STREQ(joint.getName(), "");
    // The joint's own flag starts on: in the next test a new joint reads 1 as soon as it has two
    // bodies, with no call of setEnabled().
    EXPECT_EQ(joint.isEnabled(), 0) << "no bodies";

    // One row is a call and the value read back after it. The getters return float, so the
    // iteration count is converted to fit the same table.
    struct Case {
        const char *title;
        std::function<void(Joint &)> set;
        std::function<float(const Joint &)> get;
        float expected;
    };
    auto force = [](const Joint &j) { return j.getMaxForce(); };
    auto torque = [](const Joint &j) { return j.getMaxTorque(); };
    auto linear = [](const Joint &j) { return j.getLinearRestitution(); };
    auto angular = [](const Joint &j) { return j.getAngularRestitution(); };
    auto soft = [](const Joint &j) { return j.getLinearSoftness(); };
    auto angular_soft = [](const Joint &j) { return j.getAngularSoftness(); };
    auto iterations = [](const Joint &j) { return float(j.getNumIterations()); };
    // The rows run in order on one joint, and a refused value is expected to leave what an earlier
    // row set: "force NaN" and "force inf" read 40 because "force 40" ran before them. Minus
    // infinity leaves the softness at 0.5 instead of clamping it to 0, so the finite test comes
    // before the clamp. Moving a row changes what the rows after it must expect.
    const Case cases[] = {
        {"iterations 0", [](Joint &j) { j.setNumIterations(0); }, iterations, 1.0f},
        {"iterations -3", [](Joint &j) { j.setNumIterations(-3); }, iterations, 1.0f},
        {"iterations 6", [](Joint &j) { j.setNumIterations(6); }, iterations, 6.0f},
        {"force -5", [](Joint &j) { j.setMaxForce(-5.0f); }, force, 0.0f},
        {"force 40", [](Joint &j) { j.setMaxForce(40.0f); }, force, 40.0f},
        {"force NaN", [](Joint &j) { j.setMaxForce(BASE_NAN); }, force, 40.0f},
        {"force inf", [](Joint &j) { j.setMaxForce(INFINITY); }, force, 40.0f},
        {"torque -1", [](Joint &j) { j.setMaxTorque(-1.0f); }, torque, 0.0f},
        {"torque NaN", [](Joint &j) { j.setMaxTorque(BASE_NAN); }, torque, 0.0f},
        {"restitution 2", [](Joint &j) { j.setLinearRestitution(2.0f); }, linear, 1.0f},
        {"restitution NaN", [](Joint &j) { j.setLinearRestitution(BASE_NAN); }, linear, 1.0f},
        {"angular restitution -1", [](Joint &j) { j.setAngularRestitution(-1.0f); }, angular, 0.0f},
        {"angular restitution NaN", [](Joint &j) { j.setAngularRestitution(BASE_NAN); }, angular,
         0.0f},
        {"softness 0.5", [](Joint &j) { j.setLinearSoftness(0.5f); }, soft, 0.5f},
        {"softness inf", [](Joint &j) { j.setLinearSoftness(-INFINITY); }, soft, 0.5f},
        {"angular softness -1", [](Joint &j) { j.setAngularSoftness(-1.0f); }, angular_soft, 0.0f},
        {"angular softness 3", [](Joint &j) { j.setAngularSoftness(3.0f); }, angular_soft, 1.0f},
    };
    for (const Case &c : cases) {
        c.set(joint);
        EXPECT_EQ(c.get(joint), c.expected) << c.title;
    }
    // The large default can be set again, so the setter has no upper clamp below it.
    joint.setMaxForce(1e9f);
    EXPECT_EQ(joint.getMaxForce(), 1e9f);

    // A valid anchor goes in first, so that a refusal can be told from a reset to zero. One bad
    // component refuses the whole vector, and a refused world anchor leaves both stored anchors
    // alone.
    joint.setAnchor0(vec3(1.0f, 2.0f, 3.0f));
    joint.setAnchor0(vec3(BASE_NAN, 0.0f, 0.0f));
    joint.setAnchor1(vec3(0.0f, INFINITY, 0.0f));
    joint.setWorldAnchor(vec3(0.0f, 0.0f, BASE_NAN));
    EXPECT_EQ(joint.getAnchor0(), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(joint.getAnchor1(), vec3(0.0f));

    joint.setName("knee");
    EXPECT_STREQ(joint.getName(), "knee");
    joint.setName("");
    EXPECT_STREQ(joint.getName(), "");
    // The name is set again so that the null pointer has something to clear; getName() then gives
    // an empty string, not null.
    joint.setName("knee");
    joint.setName(nullptr);
    EXPECT_STREQ(joint.getName(), "");
}

// The rigid parts: a rigid body is its own, a dummy has none; isEnabled wants both bodies on.
TEST_F(JointTest, RigidPartsAndTheEnabledFlag) {
    BodyRigid rigid;
    BodyDummy dummy;
    BaseJoint joint;
    joint.setBody0(&rigid);
    joint.setBody1(&dummy);
    EXPECT_EQ(joint.getBodyRigid0(), &rigid);
    EXPECT_EQ(joint.getBodyRigid1(), nullptr);
    // A dummy counts as a body here although it has no rigid part.
    EXPECT_EQ(joint.isEnabled(), 1);
    rigid.setEnabled(0);
    EXPECT_EQ(joint.isEnabled(), 0);
    rigid.setEnabled(1);
    joint.setEnabled(0);
    EXPECT_EQ(joint.isEnabled(), 0);
    // The joint's flag is turned on again first, so the 0 read below can only come from the
    // missing body.
    joint.setEnabled(1);
    joint.setBody0(nullptr);
    EXPECT_EQ(joint.getBodyRigid0(), nullptr);
    EXPECT_EQ(joint.isEnabled(), 0);
    joint.setBody1(nullptr);
}

// Without bodies the world anchor is the midpoint of the stored anchors; with both, setting a
// world point gives it back; a missing body keeps its anchor in world space.
TEST_F(JointTest, TheWorldAnchor) {
    BaseJoint joint;
    joint.setAnchor0(vec3(1.0f, 2.0f, 3.0f));
    joint.setAnchor1(vec3(3.0f, 0.0f, -1.0f));
    // Component by component: (1 + 3) / 2 = 2, (2 + 0) / 2 = 1, (3 - 1) / 2 = 1.
    vec3 middle = joint.getWorldAnchor();
    EXPECT_EQ(middle, vec3(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(middle.pad, 0.0f);

    BodyDummy a, b;
    a.setTransform(translate(1.0f, 0.0f, 0.0f) * rotateZ(90.0f));
    b.setTransform(translate(0.0f, -2.0f, 1.0f) * rotateX(30.0f));
    joint.setBody0(&a);
    joint.setBody1(&b);
    joint.setWorldAnchor(vec3(0.5f, 0.25f, -1.0f));
    vec3 anchor = joint.getWorldAnchor();
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(anchor[i], vec3(0.5f, 0.25f, -1.0f)[i], 1e-5f) << i;
    EXPECT_EQ(anchor.pad, 0.0f);
    // Taking away the first body's translation leaves (-0.5, 0.25, -1), and undoing its 90 degrees
    // about z turns that into (0.25, 0.5, -1).
    EXPECT_NEAR(joint.getAnchor0().x, 0.25f, 1e-5f) << "turned into the first body's frame";
    EXPECT_NEAR(joint.getAnchor0().y, 0.5f, 1e-5f);

    // Only the second body goes, so its anchor takes the world point as it is, with no arithmetic,
    // and can be compared exactly.
    joint.setBody1(nullptr);
    joint.setWorldAnchor(vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(joint.getAnchor1(), vec3(4.0f, 5.0f, 6.0f));
    // The bodies were declared after the joint and are destroyed before it, so both are detached
    // by now.
    joint.setBody0(nullptr);
}

// The frames the kinds read: a rigid body's centre of mass and orientation, a dummy's transform,
// nothing's identity; the arms from the world anchors to the centres of mass.
TEST_F(JointTest, BodyFramesAndArms) {
    BodyRigid rigid;
    rigid.setShapeBased(0);
    rigid.setMass(2.0f);
    rigid.setCenterOfMass(vec3(0.0f, 0.0f, 1.0f));
    rigid.setTransform(translate(1.0f, 2.0f, 3.0f) * rotateX(90.0f));
    BodyDummy dummy;
    dummy.setTransform(translate(-1.0f, 0.0f, 0.0f) * rotateZ(45.0f));
    BaseJoint joint;
    EXPECT_EQ(joint.get_body_position0(), vec3(0.0f));
    quat none = joint.get_body_rotation0();
    EXPECT_EQ(none.w, 1.0f);
    joint.setBody0(&rigid);
    joint.setBody1(&dummy);
    // The local centre (0, 0, 1) turned by 90 degrees about x becomes (0, -1, 0); with the
    // translation (1, 2, 3) added it lies at (1, 1, 3).
    vec3 centre = joint.get_body_position0();
    EXPECT_NEAR(centre.y, 1.0f, 1e-5f) << "the centre of mass turned by 90 degrees about x";
    EXPECT_NEAR(centre.z, 3.0f, 1e-5f);
    EXPECT_EQ(joint.get_body_position1(), vec3(-1.0f, 0.0f, 0.0f));
    joint.setWorldAnchor(vec3(1.0f, 0.0f, 3.0f));
    // The world anchors and the arms are read only after this call, which works them out from the
    // stored anchors and the bodies. The first arm is the anchor (1, 0, 3) less the centre (1, 1,
    // 3), so its y is -1. The second stays zero although its anchor is away from the dummy.
    joint.update_anchors();
    EXPECT_NEAR(joint.world_anchor0.y, 0.0f, 1e-5f);
    EXPECT_NEAR(joint.arm0.y, -1.0f, 1e-5f);
    EXPECT_EQ(joint.arm1, vec3(0.0f)) << "no rigid part, no arm";
    joint.setBody0(nullptr);
    joint.setBody1(nullptr);
}

// A clone has the settings and anchors, not the bodies, the id or the callback.
TEST_F(JointTest, ClonesCopyTheSettings) {
    BodyDummy a, b;
    BaseJoint joint;
    joint.setBody0(&a);
    joint.setBody1(&b);
    changeAll(joint);
    joint.setBrokenCallback(new RecordingBroken());
    std::unique_ptr<Joint> clone(joint.clone());
    EXPECT_EQ(clone->getBody0(), nullptr);
    EXPECT_EQ(clone->getBody1(), nullptr);
    EXPECT_NE(clone->getID(), joint.getID());
    EXPECT_EQ(clone->getBrokenCallback(), nullptr);
    // With bodies attached, a clone whose own flag had stayed on would read as enabled, so the
    // comparison now shows that the flag was copied too.
    clone->setBody0(&a);
    clone->setBody1(&b);
    expectSettings(*clone, joint);
    clone.reset();
    joint.setBody0(nullptr);
    joint.setBody1(nullptr);
}

// A reference names a live joint of two live bodies by id; anything else as a byte 0.
TEST_F(JointTest, References) {
    BodyDummy a, b;
    // On the heap, so that it can be deleted while its saved reference is still in the buffer.
    auto *joint = new BaseJoint();
    joint->setBody0(&a);
    Buffer buffer;
    EXPECT_EQ(Joint::save_joint_reference(buffer, joint), 1) << "one body only";
    joint->setBody1(&b);
    EXPECT_EQ(Joint::save_joint_reference(buffer, joint), 1);
    EXPECT_EQ(Joint::save_joint_reference(buffer, nullptr), 1);
    // One zero byte for the joint with a single body, then a byte and a four byte id for the
    // complete one, then one zero byte for null.
    EXPECT_EQ(buffer.getSize(), 1 + 5 + 1);
    buffer.seekSet(0);
    EXPECT_EQ(Joint::restore_joint_reference(buffer), nullptr);
    EXPECT_EQ(Joint::restore_joint_reference(buffer), joint);
    EXPECT_EQ(Joint::restore_joint_reference(buffer), nullptr);
    EXPECT_EQ(Joint::restore_joint_reference(buffer), nullptr) << "the record is over";
    // Position 1 is the start of the second record, the one that holds an id. With the joint gone
    // that id finds nothing, which gives null and a message.
    buffer.seekSet(1);
    delete joint;
    EXPECT_EQ(Joint::restore_joint_reference(buffer), nullptr);
    EXPECT_NE(log.errors.find("can't find"), std::string::npos);
}

/******************************************************************************\
 *
 * Keys and states
 *
\******************************************************************************/

// A new joint writes the type, the id and the two anchors only; every changed value comes
// back through the keys, which a second save writes again the same.
TEST_F(JointTest, KeysHoldWhatDiffersAndRoundTrip) {
    BaseJoint plain;
    // Settings equal to a new joint's are left out, while the anchors are written even when they
    // are zero.
    EXPECT_EQ(element(plain), "<joint type=\"JointHinge\" id=\"" + std::to_string(plain.getID()) +
                                  "\"><anchor_0>0 0 0</anchor_0><anchor_1>0 0 0</anchor_1>"
                                  "</joint>");
    BaseJoint joint;
    changeAll(joint);
    std::string text = element(joint);
    EXPECT_EQ(text, "<joint type=\"JointHinge\" id=\"" + std::to_string(joint.getID()) +
                        "\" enabled=\"0\" collision=\"1\" broken=\"1\" frozen=\"1\" "
                        "name=\"hinge\"><num_iterations>4</num_iterations><max_force>50"
                        "</max_force><max_torque>25</max_torque><linear_restitution>0.5"
                        "</linear_restitution><angular_restitution>0.75</angular_restitution>"
                        "<linear_softness>0.125</linear_softness><angular_softness>0.25"
                        "</angular_softness><anchor_0>1 2 3</anchor_0><anchor_1>-1 0.5 0.25"
                        "</anchor_1></joint>");
    // The id is taken by the live joint: the copy keeps its own and reads the rest.
    BaseJoint copy;
    const int own = copy.getID();
    EXPECT_EQ(load(copy, text), 1);
    EXPECT_EQ(copy.getID(), own);
    expectSettings(copy, joint);
    std::string again = element(copy);
    // The two texts differ in the id, so they are compared from the first attribute after it.
    EXPECT_EQ(again.substr(again.find("\" enabled")), text.substr(text.find("\" enabled")));

    // A free id is taken; missing keys leave the values.
    const int free_id = own ^ 0x5a5a5a;
    ASSERT_EQ(Joint::is_joint_id(free_id), 0);
    EXPECT_EQ(load(copy, "<joint id=\"" + std::to_string(free_id) + "\"/>"), 1);
    EXPECT_EQ(copy.getID(), free_id);
    expectSettings(copy, joint);
    // The keys go through the same limits as the setters: 0 iterations become 1 and a restitution
    // of 3 becomes 1.
    EXPECT_EQ(load(copy, "<joint enabled=\"1\" broken=\"0\"><num_iterations>0</num_iterations>"
                         "<linear_restitution>3</linear_restitution></joint>"),
              1);
    EXPECT_EQ(copy.isBroken(), 0);
    EXPECT_EQ(copy.getNumIterations(), 1) << "clamped";
    EXPECT_EQ(copy.getLinearRestitution(), 1.0f);
}

// A key that is not finite (beyond the float range) refuses the element, which changes nothing.
TEST_F(JointTest, KeysThatAreNotFiniteAreRefused) {
    // 1e39 lies above the largest float, about 3.4e38. Each element also carries a valid name, so
    // a loader that stored values as it read them would leave "x" behind and fail the comparison.
    const char *elements[] = {
        "<joint name=\"x\"><max_force>1e39</max_force></joint>",
        "<joint name=\"x\"><angular_softness>-1e39</angular_softness></joint>",
        "<joint name=\"x\"><anchor_0>0 1e39 0</anchor_0></joint>",
        "<joint name=\"x\"><anchor_1>0 0 -1e39</anchor_1></joint>",
    };
    for (const char *text : elements) {
        BaseJoint joint;
        changeAll(joint);
        // A second joint changed in the same way serves as the record of what the first must still
        // hold.
        BaseJoint expected;
        changeAll(expected);
        const int id = joint.getID();
        log.clear();
        EXPECT_EQ(load(joint, text), 0) << text;
        EXPECT_EQ(log.errors, "Joint::loadWorld(): bad value\n") << text;
        EXPECT_EQ(joint.getID(), id);
        expectSettings(joint, expected);
    }
}

// The state round trips into a joint once the id is free; a state whose id another live joint
// holds is refused with its message, a cut or non-finite one changes nothing.
TEST_F(JointTest, StatesRoundTripAndDamagedOnesChangeNothing) {
    // On the heap, because its deletion is what frees the id for the target.
    auto *source = new BaseJoint();
    changeAll(*source);
    source->arm0 = vec3(0.5f, 0.0f, 0.0f);
    source->arm1 = vec3(0.0f, -0.5f, 0.0f);
    const int id = source->getID();
    std::string bytes = savedState(*source);
    // 94 bytes. The 6 belong to the name "hinge", the 24 to the six float settings, and the 48 to
    // two anchors and two arms of three floats each.
    EXPECT_EQ(bytes.size(), size_t(4 + 4 + 4 + 6 + 4 + 24 + 48));

    BaseJoint target;
    const int own = target.getID();
    // The source is still alive and holds the id in the state, so the target has to refuse it and
    // keep its own.
    EXPECT_EQ(restoredState(target, bytes), 0);
    EXPECT_EQ(log.errors, "Joint::restoreState(): can't restore joint identifier\n");
    EXPECT_EQ(target.getID(), own);

    // Built while the source lives, so it cannot be given the id that the deletion below sets
    // free.
    BaseJoint expected;
    changeAll(expected);
    delete source;
    // Each shorter length from 0 to 93 bytes is tried on the same target. The state holds 4
    // iterations, so a count still at 1 shows that nothing was stored before the end was found
    // missing.
    for (size_t cut = 0; cut < bytes.size(); cut++) {
        EXPECT_EQ(restoredState(target, bytes.substr(0, cut)), 0) << cut;
        EXPECT_EQ(target.getID(), own) << cut;
        EXPECT_EQ(target.getNumIterations(), 1) << cut;
    }
    // The offsets fall on floats: 26 among the settings that start at 22, 50 and 74 among the
    // vectors that start at 46. They move if the name in changeAll() changes its length.
    for (size_t at : {size_t(26), size_t(50), size_t(74)}) {
        std::string bad = bytes;
        const float nan = BASE_NAN;
        // These offsets are not multiples of four, so the float is copied in as bytes and not
        // written through a pointer.
        memcpy(&bad[at], &nan, 4);
        log.clear();
        EXPECT_EQ(restoredState(target, bad), 0) << at;
        EXPECT_EQ(log.errors, "Joint::restoreState(): bad value\n") << at;
    }
    EXPECT_EQ(restoredState(target, bytes), 1);
    EXPECT_EQ(target.getID(), id);
    // Both joints get bodies so that the comparison of isEnabled() depends on their own flags.
    BodyDummy a, b;
    target.setBody0(&a);
    target.setBody1(&b);
    expected.setBody0(&a);
    expected.setBody1(&b);
    expectSettings(target, expected);
    EXPECT_EQ(target.arm0, vec3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(target.arm1, vec3(0.0f, -0.5f, 0.0f));
    // Saved again with bodies attached, the bytes are the same, so the state holds nothing about
    // the bodies.
    EXPECT_EQ(savedState(target), bytes);
    target.setBody0(nullptr);
    target.setBody1(nullptr);
    expected.setBody0(nullptr);
    expected.setBody1(nullptr);
}

// The scene state carries the enabled, broken and frozen flags and the arms; breaking through
// it queues the broken callback.
TEST_F(JointTest, TheSceneStateCarriesFlagsAndArms) {
    BaseJoint joint;
    joint.setName("j");
    joint.arm0 = vec3(1.0f, 2.0f, 3.0f);
    joint.arm1 = vec3(-1.0f, -2.0f, -3.0f);
    joint.setFrozen(1);
    joint.setBrokenCallback(new RecordingBroken());
    Buffer buffer;
    EXPECT_EQ(joint.save_scene(buffer), 1);
    EXPECT_EQ(buffer.getSize(), 1 + 24);
    // Bit 1 is the enabled flag and bit 4 the frozen one. The first is set although the joint has
    // no bodies, so the joint's own flag is saved and not the answer of isEnabled().
    EXPECT_EQ(buffer.getData()[0], 1 | 4);
    // The saved values are now all changed, so that each one read back must come from the buffer.
    // Flushing and clearing the events here leaves only what the restore itself queues.
    joint.setBroken(1);
    physics->flush_callbacks();
    joint.setFrozen(0);
    joint.setEnabled(0);
    joint.arm0 = vec3(0.0f);
    joint.arm1 = vec3(0.0f);
    physicsEvents().clear();
    buffer.seekSet(0);
    EXPECT_EQ(joint.restore_scene(buffer), 1);
    // The broken callback runs at the flush, not inside restore_scene(). Going from broken back to
    // whole calls it as well.
    physics->flush_callbacks();
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"broken j"}) << "mended";
    EXPECT_EQ(joint.isBroken(), 0);
    EXPECT_EQ(joint.isFrozen(), 1);
    EXPECT_EQ(joint.arm0, vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(joint.arm1, vec3(-1.0f, -2.0f, -3.0f));
    Buffer cut;
    // 10 of the 25 bytes: the flags and part of the first arm.
    cut.write(buffer.getData(), 1, 10);
    cut.seekSet(0);
    EXPECT_EQ(joint.restore_scene(cut), 0);
}

/******************************************************************************\
 *
 * Drawing and scripts
 *
\******************************************************************************/

// The common drawing: a point at each anchor, a line from each body to its anchor in the
// colour, and the link between the anchors unless the joint is broken.
TEST_F(JointTest, TheCommonDrawing) {
    VisualizerScene scene;
    BodyDummy a, b;
    a.setTransform(translate(-2.0f, 0.0f, 0.0f));
    b.setTransform(translate(2.0f, 0.0f, 0.0f));
    BaseJoint joint;
    joint.setBody0(&a);
    joint.setBody1(&b);
    // In world space the anchors come to (-2 + 1, 0, 0) = (-1, 0, 0) and (2 - 1, 1, 0) = (1, 1,
    // 0), the points looked for below.
    joint.setAnchor0(vec3(1.0f, 0.0f, 0.0f));
    joint.setAnchor1(vec3(-1.0f, 1.0f, 0.0f));
    const vec4 color(0.0f, 1.0f, 0.0f, 1.0f);
    for (int broken = 0; broken < 2; broken++) {
        joint.setBroken(broken);
        joint.renderVisualizer(color);
        VisualizerScene::Drawn drawn = scene.draw();
        int body_lines = 0, links = 0;
        // Two points in a row make one line.
        for (size_t i = 0; i + 1 < drawn.lines.size(); i += 2) {
            const VisualizerScene::Point &p = drawn.lines[i], &q = drawn.lines[i + 1];
            // The colour tells the two sorts apart: lines from the bodies have the colour passed
            // in, the link has another. A body line is known by its first point, which must lie at
            // a body; a link must match at both ends.
            if (VisualizerScene::colorOf(p) == VisualizerScene::bytes(color))
                body_lines += VisualizerScene::near(p.position, vec3(-2.0f, 0.0f, 0.0f), 1e-3f) ||
                              VisualizerScene::near(p.position, vec3(2.0f, 0.0f, 0.0f), 1e-3f);
            else
                links += VisualizerScene::near(p.position, vec3(-1.0f, 0.0f, 0.0f), 1e-3f) &&
                         VisualizerScene::near(q.position, vec3(1.0f, 1.0f, 0.0f), 1e-3f);
        }
        EXPECT_EQ(body_lines, 2) << broken;
        EXPECT_EQ(links, broken ? 0 : 1) << broken;
        // Each anchor is a square of two triangles around it, in the order of their depths.
        ASSERT_EQ(drawn.triangles.size(), size_t(12)) << broken;
        vec3 first =
            VisualizerScene::center({drawn.triangles.begin(), drawn.triangles.begin() + 6});
        vec3 second = VisualizerScene::center({drawn.triangles.begin() + 6, drawn.triangles.end()});
        // The order by depth is not what is tested, so the two squares are sorted by x before they
        // are compared.
        if (first.x > second.x)
            std::swap(first, second);
        EXPECT_TRUE(VisualizerScene::near(first, vec3(-1.0f, 0.0f, 0.0f), 1e-3f));
        EXPECT_TRUE(VisualizerScene::near(second, vec3(1.0f, 1.0f, 0.0f), 1e-3f));
    }
    joint.setBody0(nullptr);
    joint.setBody1(nullptr);
}

// At namespace scope because the function given to the interpreter is a lambda turned into a plain
// function pointer by the unary plus, and such a lambda cannot capture.
Joint *held_joint = nullptr;

// A script that holds a joint reads it as null once the joint is deleted.
TEST_F(JointTest, AScriptHandleReadsNullAfterDelete) {
    held_joint = new BaseJoint();
    held_joint->setName("knee");
    Interpreter interpreter;
    auto *binding = new ExternClass<Joint>();
    binding->addFunction("getName", &Joint::getName);
    interpreter.addExternClass("Joint", binding);
    interpreter.addExternFunction("held", makeExternFunction(+[]() { return held_joint; }));
    ASSERT_EQ(interpreter.compile("Joint j;\n"
                                  "int hold() { j = held(); return 1; }\n"
                                  "string name() { return j.getName(); }\n",
                                  "joint.cpp"),
              1)
        << log.errors;
    // hold() has to run first: it stores the joint in the script's own variable j, which name()
    // then reads.
    EXPECT_EQ(callScript(interpreter, log, "hold"), "int: 1");
    EXPECT_EQ(callScript(interpreter, log, "name"), "string: \"knee\"");
    // The script's variable is not assigned again between the two calls of name(), so the error
    // below comes from the deletion alone.
    delete held_joint;
    EXPECT_EQ(callScript(interpreter, log, "name"),
              std::string("error: ExternClass::run_function(): object is NULL in \"") +
                  typeName<Joint *>() + "\" class\n");
}

} // namespace
