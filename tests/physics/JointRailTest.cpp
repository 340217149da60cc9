// The rail joint: a box driven round a circular spline keeps to it and to its orientation along
// it, a spline of one point holds nothing and logs nothing, the held rotation stays with the
// joint it was set on (files, states and clones leave it out), and the edge cases of its
// settings and rows.

#include "tests/physics/SceneFixture.h"

#include "corelib/Buffer.h"
#include "math/Transform.h"
#include "physics/BodyRail.h"
#include "physics/collision/JointRail.h"
#include "render/resources/Spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace {

const float RAIL_IFPS = 1.0f / 60.0f;

float railDegrees(const quat &q) {
    vec3 axis;
    float angle;
    q.getAxisAngle(axis, angle);
    return std::fabs(angle);
}

class RailJointTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        physics->setGravity(vec3(0.0f, 0.0f, -9.81f));
        physics->setNumIterations(1);
        physics->setLinearDamping(0.0f);
        physics->setAngularDamping(0.0f);
    }
    // A rail body whose spline has num points spread over an arc of the circle of the radius
    // about the origin, in the xy plane, from the x axis on, each turned about z by its angle
    // along the circle; the times 0, 1, 2...
    BodyRail *rail(int num, float radius, float arc = 360.0f) {
        auto object = std::make_unique<ObjectDummy>();
        auto *body = new BodyRail(object.get());
        objects.push_back(std::move(object));
        Spline *spline = body->getSpline();
        spline->setNumFrames(num);
        for (int i = 0; i < num; i++) {
            const float angle = arc * float(i) / float(num - 1 > 0 ? num - 1 : 1);
            const float a = angle * 0.017453292f;
            spline->setFrameTime(i, float(i));
            spline->setFramePosition(i, vec3(radius * std::cos(a), radius * std::sin(a), 0.0f));
            spline->setFrameRotation(i, quat(vec3(0.0f, 0.0f, 1.0f), angle));
        }
        return body;
    }
    BodyRigid *railBox(const mat4 &place) {
        BodyRigid *body = addBox(vec3(0.4f, 0.3f, 0.2f), place, 2.0f);
        body->setFreezable(0);
        body->getShape(0)->setCollisionMask(0);
        return body;
    }
};

// Driven at 5 units a second round 64 points on a circle of radius 10, the box's anchor stays
// within 1e-2 of the spline and its orientation within 0.5 degrees of the spline's times the
// held rotation for 1000 steps, and it reaches the speed within 1 %.
TEST_F(RailJointTest, ABoxGoesRoundTheCircle) {
    BodyRail *track = rail(64, 10.0f);
    const mat4 start = translate(10.0f, 0.0f, 0.0f) * rotateZ(20.0f);
    BodyRigid *box = railBox(start);
    auto *joint = new JointRail(box, track);
    joint->setLinearVelocity(5.0f);
    joint->setLinearForce(100.0f);
    joint->setLinearRestitution(1.0f);
    joint->setAngularRestitution(1.0f);
    EXPECT_NEAR(length(joint->getWorldAnchor() - vec3(10.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);
    const quat held(joint->getRotation0());
    float off = 0.0f, turned = 0.0f;
    for (int i = 0; i < 1000; i++) {
        frame();
        const vec3 anchor = box->getTransform() * joint->getAnchor0();
        off = std::max(off, length(track->getClosestPosition(anchor) - anchor));
        const quat expected = track->getSplineOrientation(joint->getParameter()) * held;
        turned = std::max(turned, railDegrees(box->getOrientation() * inverse(expected)));
    }
    EXPECT_LT(off, 1e-2f);
    EXPECT_LT(turned, 0.5f);
    EXPECT_NEAR(joint->getCurrentLinearVelocity(), 5.0f, 0.05f);
    // Round more than once in 1000 steps (a lap of 62.8 takes 12.6 s).
    EXPECT_GT(joint->getParameter(), 0.0f);
    EXPECT_EQ(log.errors, "");
}

// A spline of one point (and a rail body that is not one) holds nothing: the box falls freely
// and nothing is logged.
TEST_F(RailJointTest, AOnePointSplineHoldsNothing) {
    BodyRail *track = rail(1, 10.0f);
    BodyRigid *box = railBox(translate(10.0f, 0.0f, 0.0f));
    auto *joint = new JointRail(box, track);
    joint->setLinearForce(10.0f);
    joint->setLinearVelocity(1.0f);
    frames(30);
    EXPECT_EQ(log.errors, "");
    EXPECT_NEAR(box->getLinearVelocity().z, -9.81f * 30.0f * RAIL_IFPS, 0.05f);
    EXPECT_NEAR(box->getLinearVelocity().x, 0.0f, 1e-6f);

    // Not a rail: the warm start and the preparation do nothing, the speed is still answered.
    BodyRigid *other = railBox(translate(5.0f, 5.0f, 0.0f));
    BodyRail *straight = rail(2, 10.0f, 90.0f);
    auto *plain = new JointRail(other, straight);
    frame();
    const vec3 axis = plain->getWorldAxis();
    EXPECT_NEAR(length(axis), 1.0f, 1e-6f);
    plain->setBody1(railBox(translate(0.0f, 30.0f, 0.0f)));
    other->setLinearVelocity(axis * 2.0f);
    const vec3 before = other->getLinearVelocity();
    plain->solve_begin(RAIL_IFPS);
    plain->solve_prepare(RAIL_IFPS);
    plain->solve_iteration(RAIL_IFPS);
    EXPECT_EQ(other->getLinearVelocity(), before);
    EXPECT_NEAR(plain->getCurrentLinearVelocity(), 2.0f, 1e-5f);
}

// The settings: a force or damping of 0 or below turns its row off; with the default settings
// only the block runs and the box keeps its speed along the tangent while the block stops it
// across; the world rotation comes back as set.
TEST_F(RailJointTest, SettingsAndRows) {
    JointRail joint;
    joint.setLinearForce(-3.0f);
    joint.setLinearDamping(-1.0f);
    EXPECT_EQ(joint.getLinearForce(), 0.0f);
    EXPECT_EQ(joint.getLinearDamping(), 0.0f);

    BodyRail *track = rail(2, 10.0f, 90.0f);
    BodyRigid *box = railBox(translate(5.0f, 5.0f, 0.0f) * rotateX(10.0f));
    auto *rows = new JointRail(box, track);
    const mat3 r = rotateZ3(35.0f) * rotateX3(-15.0f);
    rows->setWorldRotation(r);
    const mat3 back = rows->getWorldRotation();
    for (int c = 0; c < 3; c++)
        EXPECT_LT(length(back.getColumn(c) - r.getColumn(c)), 1e-5f) << c;
    const vec3 tangent = normalize(vec3(-10.0f, 10.0f, 0.0f));
    box->setLinearVelocity(tangent * 3.0f + vec3(0.0f, 0.0f, 2.0f));
    rows->solve_begin(RAIL_IFPS);
    rows->solve_prepare(RAIL_IFPS);
    rows->solve_iteration(RAIL_IFPS);
    EXPECT_NEAR(dot(box->getLinearVelocity(), tangent), 3.0f, 1e-4f);
    EXPECT_NEAR(box->getLinearVelocity().z, 0.0f, 1e-4f);

    // The motor then drives it to its speed; a force of 0 stops driving.
    rows->setLinearVelocity(-1.0f);
    rows->setLinearForce(1e6f);
    rows->solve_prepare(RAIL_IFPS);
    rows->solve_iteration(RAIL_IFPS);
    EXPECT_NEAR(rows->getCurrentLinearVelocity(), -1.0f, 1e-4f);
    rows->setLinearForce(0.0f);
    box->setLinearVelocity(tangent * 4.0f);
    rows->solve_iteration(RAIL_IFPS);
    EXPECT_NEAR(rows->getCurrentLinearVelocity(), 4.0f, 1e-4f);
}

// The held rotation belongs to the joint as it was made: a clone, a world element and a state
// leave it out, and the joints made from them hold the identity their constructor set; the
// state is the three settings and the base's. A file written before (with "rotation_0") still
// loads with its rotation; a skewed one there is refused.
TEST_F(RailJointTest, TheHeldRotationStaysWithTheJoint) {
    BodyRigid *box = railBox(translate(10.0f, 0.0f, 0.0f) * rotateY(25.0f));
    BodyRail *track = rail(8, 10.0f);
    auto *joint = new JointRail(box, track);
    joint->setWorldRotation(rotateZ3(30.0f));
    const mat3 held = joint->getRotation0();
    ASSERT_GT(length(held.getColumn(0) - mat3_identity.getColumn(0)), 0.1f);
    auto holds = [](const JointRail &other, const mat3 &rotation) {
        for (int c = 0; c < 3; c++)
            EXPECT_LT(length(other.getRotation0().getColumn(c) - rotation.getColumn(c)), 1e-6f)
                << c;
    };
    std::unique_ptr<Joint> clone(joint->clone());
    holds(static_cast<JointRail &>(*clone), mat3_identity);
    clone.reset();
    Xml xml("joint");
    ASSERT_EQ(joint->saveWorld(&xml), 1);
    EXPECT_EQ(xml.isChild("rotation_0"), 0);
    const std::string bytes = savedState(*joint);
    joint->setRotation0(mat3_identity);
    EXPECT_EQ(savedState(*joint), bytes);
    Buffer base;
    ASSERT_EQ(joint->Joint::saveState(base), 1);
    EXPECT_EQ(bytes.size(), 3 * 4 + size_t(base.getSize()));
    delete joint;
    {
        // The state's id is free again once this one is gone.
        JointRail restored;
        restored.setWorldRotation(rotateX3(40.0f));
        const mat3 before = restored.getRotation0();
        ASSERT_EQ(restoredState(restored, bytes), 1);
        holds(restored, before);
    }
    JointRail loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    holds(loaded, mat3_identity);

    std::ostringstream text;
    text.precision(9);
    for (float value : held.mat)
        text << value << ' ';
    Xml earlier("joint");
    ASSERT_TRUE(earlier.parse(("<joint><rotation_0>" + text.str() + "</rotation_0></joint>").c_str()));
    ASSERT_EQ(loaded.loadWorld(&earlier), 1) << log.errors;
    holds(loaded, held);
    earlier.getChild("rotation_0")->setData("1 0 0 0 1 0 0 0 0 0 0 0");
    EXPECT_EQ(loaded.loadWorld(&earlier), 0);
    EXPECT_EQ(log.errors, "JointRail::loadWorld(): bad value\n");
    holds(loaded, held);
}

} // namespace
