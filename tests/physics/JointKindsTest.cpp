// The joint kinds alone: their settings and edge cases, one solver call at a time on free rigid
// bodies, the hinge's angle against numpy's swing-twist decomposition, and their keys and
// states.

#include "tests/physics/PhysicsFixture.h"

#include "math/Random.h"
#include "math/Transform.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/JointCylindrical.h"
#include "physics/collision/JointFixed.h"
#include "physics/collision/JointHinge.h"
#include "physics/collision/JointPrismatic.h"
#include "physics/collision/JointSuspension.h"
#include "physics/collision/JointWheel.h"
#include "tests/support/VisualizerScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

namespace {

// The single time step given to solve_prepare(), solve_begin() and solve_iteration() throughout
// these tests. The row tests mostly check only the sign of a velocity against a margin of 1e-3,
// but that margin is tuned to this step, as the size of a correction depends on it.
const float KINDS_IFPS = 1.0f / 60.0f;
// NaN fails every ordered comparison, so a setter that only clamped with < and > could let it
// through. The tests hand it to setters, to a matrix and to a saved state, and expect the earlier
// value to stay.
const float KINDS_NAN = std::numeric_limits<float>::quiet_NaN();

// A free rigid body of unit-ish mass, placed and moving as given.
std::unique_ptr<BodyRigid> kindsBody(const mat4 &place, const vec3 &velocity = vec3(0.0f),
                                     const vec3 &spin = vec3(0.0f), float mass = 1.0f) {
    // The body gets no shapes, so shape-based mass is switched off first and the mass and inertia
    // are given by hand below.
    auto body = std::make_unique<BodyRigid>();
    body->setShapeBased(0);
    body->setMass(mass);
    mat3 inertia;
    // Three different moments, so that a mix-up of axes changes the result. They scale with the
    // mass: a mass of 2 gives (0.8, 1.0, 1.2), and a mass of 0 gives no inertia either, which the
    // massless body in SliderEdgeCases relies on.
    inertia.setDiagonal(vec3(0.4f, 0.5f, 0.6f) * mass);
    body->setInertia(inertia);
    body->setTransform(place);
    body->setLinearVelocity(velocity);
    body->setAngularVelocity(spin);
    return body;
}

// The order in which the three arguments are drawn is left to the compiler, so one seed may give
// different rotations on different compilers. The caller can live with that, because it works out
// both of the angles it compares from the same rotations.
quat kindsRotation(Random &random) {
    return quat(random.getFloat(0.0f, 360.0f), random.getFloat(0.0f, 360.0f),
                random.getFloat(0.0f, 360.0f));
}

// The relative spin of body 0 against body 1.
vec3 kindsSpin(const BodyRigid &a, const BodyRigid &b) {
    // The sign convention for the whole file: a positive part along an axis means that body 0
    // turns the positive way as seen from body 1. HingeRows checks that the joint's own
    // getCurrentAngularVelocity() has the same sign.
    return a.getAngularVelocity() - b.getAngularVelocity();
}

// The helpers take a plain Joint, so that one loop can run all the kinds through saving and
// loading. Those that return a value use EXPECT rather than ASSERT inside, because GoogleTest's
// ASSERT macros return from the function without a value and so compile only in void functions.
class JointKindsTest : public PhysicsTest {
protected:
    // Saves the joint under a root element and gives the tree back as text. The text is copied
    // into the returned string before the local tree is destroyed, so callers may compare it after
    // the joint is gone.
    static std::string element(const Joint &joint) {
        Xml xml("joint");
        EXPECT_EQ(joint.saveWorld(&xml), 1);
        return xml.getSubTree().get();
    }
    // A text that doesn't parse fails the test here, while a text that parses but holds a bad
    // value shows up as a returned 0. Callers can therefore test for a refusal without confusing
    // it with a typing mistake in the XML.
    static int load(Joint &joint, const std::string &text) {
        Xml xml;
        EXPECT_TRUE(xml.parse(text.c_str())) << text;
        return joint.loadWorld(&xml);
    }
    // Gives either the full state or, with scene set, the smaller hook's output from save_scene(),
    // as raw bytes. The length is passed explicitly because the bytes may include zeros, at which
    // a C string would end. Comparing two such strings compares the states bit for bit.
    static std::string state(const Joint &joint, int scene = 0) {
        Buffer buffer;
        EXPECT_EQ(scene ? joint.save_scene(buffer) : joint.saveState(buffer), 1);
        return std::string(reinterpret_cast<const char *>(buffer.getData()),
                           size_t(buffer.getSize()));
    }
    static int restore(Joint &joint, const std::string &bytes, int scene = 0) {
        Buffer buffer;
        buffer.write(bytes.data(), 1, bytes.size());
        // Writing leaves the buffer's position at its end, so without this rewind the joint would
        // find nothing to read and refuse even a good state.
        buffer.seekSet(0);
        return scene ? joint.restore_scene(buffer) : joint.restoreState(buffer);
    }
    // One step of the solver's calls on a joint between free bodies, without integration.
    static void solveOnce(Joint &joint, int iterations = 1) {
        // Preparation has to come first: it fills the bases and masses that the iterations work
        // with. solve_begin() is not called here, so there is no warm start and the change in
        // velocity comes from the iterations. Positions stay put, since nothing integrates them.
        joint.solve_prepare(KINDS_IFPS);
        for (int i = 0; i < iterations; i++)
            joint.solve_iteration(KINDS_IFPS);
    }
};

/******************************************************************************\
 *
 * Fixed joint
 *
\******************************************************************************/

TEST_F(JointKindsTest, FixedEdgeCases) {
    // Welded at rest with the same velocity: nothing to correct, nothing applied.
    {
        // Body a is turned and b is not, so this also shows that the constructor takes the pose it
        // finds as the rest pose. If it aimed for equal orientations instead, the joint would spin
        // the bodies and the checks on angular velocity would fail.
        auto a = kindsBody(mat4(quat(10.0f, 20.0f, 30.0f), vec3(0.0f)), vec3(1.0f, 2.0f, 0.0f));
        auto b = kindsBody(translate(1.0f, 0.5f, 0.0f), vec3(1.0f, 2.0f, 0.0f));
        auto *joint = new JointFixed(a.get(), b.get());
        solveOnce(*joint);
        EXPECT_NEAR(joint->getOrderKey(), 0.0f, 1e-10f);
        EXPECT_NEAR(length(a->getLinearVelocity() - vec3(1.0f, 2.0f, 0.0f)), 0.0f, 1e-5f);
        EXPECT_NEAR(length(a->getAngularVelocity()), 0.0f, 1e-5f);
        EXPECT_NEAR(length(joint->getLinearImpulse()), 0.0f, 1e-5f);
    }
    // With relative motion, one iteration cancels it (anchor velocity and spin) and keeps the
    // pair's momentum.
    {
        auto a = kindsBody(translate(-0.5f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f),
                           vec3(0.0f, 0.0f, 2.0f));
        auto b = kindsBody(translate(0.5f, 0.0f, 0.0f), vec3(0.0f, -1.0f, 0.5f), vec3(1.0f, 0, 0),
                           2.0f);
        // (0, 1, 0) * 1 + (0, -1, 0.5) * 2 = (0, -1, 1). The joint pushes the two bodies with
        // equal and opposite impulses, so this sum must survive the solving. The factor 2 is the
        // mass given to b above and has to change with it.
        const vec3 momentum = a->getLinearVelocity() + b->getLinearVelocity() * 2.0f;
        auto *joint = new JointFixed(a.get(), b.get());
        joint->setLinearRestitution(0.0f);
        joint->setAngularRestitution(0.0f);
        solveOnce(*joint);
        vec3 anchor = joint->getWorldAnchor();
        // The velocities are compared at the shared anchor, as offsets from each centre of mass,
        // because spin adds to the motion there. Two turning bodies may be properly welded and
        // still have different linear velocities at their centres.
        vec3 v0 = a->getVelocity(anchor - a->getWorldCenterOfMass());
        vec3 v1 = b->getVelocity(anchor - b->getWorldCenterOfMass());
        EXPECT_NEAR(length(v0 - v1), 0.0f, 1e-4f);
        EXPECT_NEAR(length(kindsSpin(*a, *b)), 0.0f, 1e-4f);
        EXPECT_NEAR(length(a->getLinearVelocity() + b->getLinearVelocity() * 2.0f - momentum),
                    0.0f, 1e-4f);
    }
    // The warm start takes the breaking test: a large accumulated impulse breaks the joint in
    // solve_begin, before any iteration, and moves nothing.
    {
        auto a = kindsBody(translate(-0.5f, 0.0f, 0.0f));
        auto b = kindsBody(translate(0.5f, 0.0f, 0.0f));
        auto *joint = new JointFixed(a.get(), b.get());
        // An impulse of 5 within a step of 1/60 is a force of 5 * 60 = 300, well over this limit.
        // The bare number 5 is below 10, so the joint breaks only if the impulse is weighed
        // against the step.
        joint->setMaxForce(10.0f);
        Buffer impulses;
        StateWriter out(impulses);
        // A fixed joint's scene state is its two accumulated impulses, written as two vectors.
        // Writing them by hand gives the joint a large stored impulse without running the solver,
        // which could already have broken it or moved the bodies.
        out.v3(vec3(5.0f, 0.0f, 0.0f));
        out.v3(vec3(0.0f));
        impulses.seekSet(0);
        ASSERT_EQ(joint->restore_scene(impulses), 1);
        joint->solve_begin(KINDS_IFPS);
        EXPECT_EQ(joint->isBroken(), 1);
        // Compared exactly, without a tolerance: the bodies start at rest, and a joint that breaks
        // in the warm start must not have applied even a part of the stored impulse.
        EXPECT_EQ(a->getLinearVelocity(), vec3(0.0f));
        EXPECT_EQ(b->getLinearVelocity(), vec3(0.0f));
    }
    // The world rotation comes back as set; a skewed matrix is stored orthonormalised with its
    // first column's direction.
    {
        auto a = kindsBody(mat4(quat(30.0f, 0.0f, 45.0f), vec3(0.0f)));
        auto b = kindsBody(mat4(quat(-20.0f, 60.0f, 10.0f), vec3(1.0f, 0.0f, 0.0f)));
        JointFixed joint(a.get(), b.get());
        // Both bodies are turned, so the world rotation has to be carried into their frames and
        // back again. With bodies at rest in the identity pose a missing conversion would go
        // unnoticed.
        const mat3 r = mat3(quat(15.0f, -40.0f, 70.0f));
        joint.setWorldRotation(r);
        const mat3 back = joint.getWorldRotation();
        // A mat3 holds 12 floats, three groups of three values padded to four, as the identity in
        // the XML, 1 0 0 0 0 1 0 0 0 0 1 0, shows. The loops over 12 therefore compare the padding
        // too.
        for (int i = 0; i < 12; i++)
            EXPECT_NEAR(back.mat[i], r.mat[i], 1e-5f) << i;
        // Column 0 has length sqrt(5) and must come back as about (0.894, 0.447, 0). Column 1 is
        // not square to it: their product is 0.6 + 1 = 1.6. Multiplying the stored matrix by its
        // transpose shows it is orthonormal, and the determinant of +1 rules out a mirrored frame,
        // which would pass that check as well.
        mat3 skewed = mat3_identity;
        skewed.setColumn(0, vec3(2.0f, 1.0f, 0.0f));
        skewed.setColumn(1, vec3(0.3f, 1.0f, 0.2f));
        joint.setRotation0(skewed);
        const mat3 &m = joint.getRotation0();
        EXPECT_NEAR(length(m.getColumn(0) - normalize(vec3(2.0f, 1.0f, 0.0f))), 0.0f, 1e-6f);
        const mat3 identity = transpose(m) * m;
        for (int i = 0; i < 12; i++)
            EXPECT_NEAR(identity.mat[i], mat3_identity.mat[i], 1e-6f) << i;
        EXPECT_NEAR(determinant(m), 1.0f, 1e-6f);
        const mat3 kept = joint.getRotation0();
        // Columns (1, 1, 0) and (2, 2, 0) have a zero cross product, so no frame can be built from
        // them. Such a matrix must be refused like the NaN one, and the stored rotation is
        // compared exactly because a refusal must leave it untouched.
        mat3 parallel;
        parallel.setColumn(0, vec3(1.0f, 1.0f, 0.0f));
        parallel.setColumn(1, vec3(2.0f, 2.0f, 0.0f));
        for (const mat3 &refused : {mat3(KINDS_NAN), mat3(), parallel}) {
            joint.setRotation0(refused);
            for (int i = 0; i < 12; i++)
                EXPECT_EQ(joint.getRotation0().mat[i], kept.mat[i]) << "refused matrix " << i;
        }
        EXPECT_EQ(load(joint, "<joint><rotation_0>0 0 0 0 0 0 0 0 0 0 0 0</rotation_0></joint>"), 0);
        // The log is compared as a whole, so this also shows that the setRotation0() calls refused
        // above logged no error of their own; only loading reports one.
        EXPECT_EQ(log.errors, "JointFixed::loadWorld(): bad value\n");
        log.clear();
    }
    // A joint with a missing body is off, and reset clears both impulses.
    {
        auto a = kindsBody(mat4_identity);
        auto *joint = new JointFixed(a.get(), nullptr);
        EXPECT_EQ(joint->isEnabled(), 0);
        Buffer impulses;
        StateWriter out(impulses);
        // Six different non-zero numbers, so that a component which reset() left alone would show.
        // The joint is disabled at this point, so restoring and resetting must work without a
        // second body.
        out.v3(vec3(1.0f, 2.0f, 3.0f));
        out.v3(vec3(4.0f, 5.0f, 6.0f));
        impulses.seekSet(0);
        ASSERT_EQ(joint->restore_scene(impulses), 1);
        joint->reset();
        EXPECT_EQ(joint->getLinearImpulse(), vec3(0.0f));
        EXPECT_EQ(joint->getAngularImpulse(), vec3(0.0f));
    }
}

/******************************************************************************\
 *
 * Ball joint
 *
\******************************************************************************/

TEST_F(JointKindsTest, BallSettingsAndEdgeCases) {
    // The checks share one joint and build on each other: a value expected after a refused NaN is
    // the one left by an earlier line. Moving or removing a setter changes what later lines should
    // expect.
    JointBall ball;
    EXPECT_EQ(ball.getAxis0(), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(ball.getAngularLimitFrom(), -180.0f);
    EXPECT_EQ(ball.getAngularLimitTo(), 180.0f);
    // The limits keep from <= to by moving the other end. Starting from [-180, 180], setting to =
    // 30 and then from = 50 gives [50, 50]; setting to = -200 is first cut to -180 and then drags
    // from down as well, giving [-180, -180].
    ball.setAngularLimitTo(30.0f);
    ball.setAngularLimitFrom(50.0f);
    EXPECT_EQ(ball.getAngularLimitTo(), 50.0f) << "from above to raises to";
    ball.setAngularLimitTo(-200.0f);
    EXPECT_EQ(ball.getAngularLimitTo(), -180.0f);
    EXPECT_EQ(ball.getAngularLimitFrom(), -180.0f) << "to below from lowers from";
    ball.setAngularLimitAngle(200.0f);
    EXPECT_EQ(ball.getAngularLimitAngle(), 180.0f);
    ball.setAngularLimitAngle(-3.0f);
    EXPECT_EQ(ball.getAngularLimitAngle(), 0.0f);
    ball.setAngularDamping(-1.0f);
    EXPECT_EQ(ball.getAngularDamping(), 0.0f);
    ball.setAngularDamping(KINDS_NAN);
    ball.setAngularLimitAngle(KINDS_NAN);
    ball.setAngularLimitFrom(KINDS_NAN);
    ball.setAxis0(vec3(KINDS_NAN));
    EXPECT_EQ(ball.getAngularDamping(), 0.0f);
    EXPECT_EQ(ball.getAngularLimitAngle(), 0.0f);
    EXPECT_EQ(ball.getAngularLimitFrom(), -180.0f);
    EXPECT_EQ(ball.getAxis0(), vec3(0.0f, 0.0f, 1.0f));
    ball.setAxis0(vec3(0.0f));
    EXPECT_EQ(ball.getAxis0(), vec3(0.0f)) << "a zero axis stays zero";
    // The square of 1e-30 is 1e-60, which is below the smallest float, so the length comes out as
    // 0 and no direction can be worked out. For 1e-8 further down the square is 1e-16, which a
    // float still holds, so that axis is stretched to unit length.
    ball.setAxis0(vec3(0.0f, 0.0f, -1e-30f));
    EXPECT_EQ(ball.getAxis0(), vec3(0.0f)) << "too short to have a direction";
    ball.setAxis0(vec3(0.0f, 0.0f, -1e-8f));
    EXPECT_EQ(ball.getAxis0(), vec3(0.0f, 0.0f, -1.0f));
    ball.setAxis1(vec3(0.0f, 3.0f, 4.0f));
    EXPECT_NEAR(length(ball.getAxis1() - vec3(0.0f, 0.6f, 0.8f)), 0.0f, 1e-6f);

    // The offset is the twist between the bodies about the world axis when the axes are set.
    auto a = kindsBody(mat4(quat(vec3(0.0f, 0.0f, 1.0f), 40.0f), vec3(0.0f)));
    auto b = kindsBody(translate(0.0f, 0.0f, 1.0f));
    // Without an anchor or axis the joint takes the midpoint between the bodies and the line
    // through them, here z. Body a is already turned by 40 degrees about that line, and this
    // becomes the offset, so that the joint starts at a twist of 0.
    JointBall twisted(a.get(), b.get());
    EXPECT_NEAR(twisted.getAngularOffset(), 40.0f, 1e-3f);
    EXPECT_NEAR(length(twisted.getWorldAxis() - vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-6f);
    EXPECT_NEAR(length(twisted.getWorldAnchor() - vec3(0.0f, 0.0f, 0.5f)), 0.0f, 1e-6f);
}

// The limit rows one call at a time: which ones act, and which way they push.
TEST_F(JointKindsTest, BallLimitRows) {
    // The cone allows the axes to part by 180 minus the limit angle. A limit of 150 allows 30
    // degrees, so 20 is free and 40 is pushed back; a limit of 30 allows 150, so 170 is pushed
    // back.
    struct Case {
        const char *title;
        float bend;  // degrees between the two world axes
        float twist; // degrees of body 0 about the axis
        std::function<void(JointBall &)> set;
        int cone_acts;
        int twist_acts;
    };
    const Case cases[] = {
        {"no limits", 170.0f, 60.0f, [](JointBall &) {}, 0, 0},
        {"axes together are free up to 180", 0.0f, 0.0f,
         [](JointBall &j) { j.setAngularLimitAngle(180.0f); }, 0, 0},
        {"170 degrees apart with a limit of 30", 170.0f, 0.0f,
         [](JointBall &j) { j.setAngularLimitAngle(30.0f); }, 1, 0},
        {"20 degrees apart with a limit of 150", 20.0f, 0.0f,
         [](JointBall &j) { j.setAngularLimitAngle(150.0f); }, 0, 0},
        {"40 degrees apart with a limit of 150", 40.0f, 0.0f,
         [](JointBall &j) { j.setAngularLimitAngle(150.0f); }, 1, 0},
        {"one end of the twist range is off", 0.0f, 60.0f,
         [](JointBall &j) { j.setAngularLimitTo(30.0f); }, 0, 0},
        {"both ends of the twist range", 0.0f, 60.0f,
         [](JointBall &j) {
             // The ball's twist row works only when both ends have been moved from their defaults,
             // which is why the case before this one, with the upper end alone, stays free at 60
             // degrees. The hinge differs: there a single end is enough.
             j.setAngularLimitFrom(-30.0f);
             j.setAngularLimitTo(30.0f);
         },
         0, 1},
        {"a twist within the range", 0.0f, 20.0f,
         [](JointBall &j) {
             j.setAngularLimitFrom(-30.0f);
             j.setAngularLimitTo(30.0f);
         },
         0, 0},
    };
    const vec3 z(0.0f, 0.0f, 1.0f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        auto a = kindsBody(mat4_identity);
        auto b = kindsBody(translate(0.0f, 0.0f, 1.0f));
        // Made at rest with both axes along z, then body 0 bent about x and twisted about z.
        auto *joint = new JointBall(a.get(), b.get(), vec3(0.0f, 0.0f, 0.5f), z);
        // The point row then only keeps the anchors' velocities together (they are at rest).
        joint->setLinearRestitution(0.0f);
        // The limits and the new pose come after the joint is made. The constructor measures its
        // offset in the pose it finds, so a body turned beforehand would count as being at rest
        // and no limit would be exceeded.
        c.set(*joint);
        // The product turns body 0 about z first and then tilts it about x. In this order the axis
        // leans by exactly c.bend whatever the twist is, and the two numbers of a case stay
        // independent.
        a->setTransform(mat4(quat(vec3(1.0f, 0.0f, 0.0f), c.bend) * quat(z, c.twist), vec3(0.0f)));
        joint->solve_prepare(KINDS_IFPS);
        // The bodies enter the iteration with no linear velocity, and they were made without spin.
        // Whatever spin is found afterwards must come from the limit rows.
        a->setLinearVelocity(vec3(0.0f));
        b->setLinearVelocity(vec3(0.0f));
        const vec3 a0 = a->getOrientation() * joint->getAxis0();
        const vec3 a1 = b->getOrientation() * joint->getAxis1();
        joint->solve_iteration(KINDS_IFPS);
        const vec3 spin = kindsSpin(*a, *b);
        // Turning about a0 x a1 takes a0 to a1 by the shorter way. That product vanishes for
        // parallel axes, so it is used only for the cone cases, which are bent by 170 or 40
        // degrees. The twist case has no bend, so there a0 + a1 simply points along z.
        if (c.cone_acts) {
            // Body 0 turns its axis towards body 1's: about +(a0 x a1).
            EXPECT_GT(dot(spin, normalize(cross(a0, a1))), 1e-3f);
        } else if (c.twist_acts) {
            // The twist of 60 is pushed back towards 30.
            EXPECT_LT(dot(spin, normalize(a0 + a1)), -1e-3f);
        } else {
            EXPECT_NEAR(length(spin), 0.0f, 1e-6f);
        }
    }
}

/******************************************************************************\
 *
 * Hinge joint
 *
\******************************************************************************/

TEST_F(JointKindsTest, HingeSettingsAndBasis) {
    JointHinge hinge;
    // Set here so that the NaN further down has a value to leave alone: 5 is neither the zero of a
    // new joint nor something a clamp would produce.
    hinge.setAngularVelocity(5.0f);
    hinge.setAngularTorque(-2.0f);
    EXPECT_EQ(hinge.getAngularTorque(), 0.0f);
    hinge.setAngularSpring(-1.0f);
    EXPECT_EQ(hinge.getAngularSpring(), 0.0f);
    // An angle of 270 is cut to the end of the range, not wrapped round to the equal turn of -90.
    hinge.setAngularAngle(270.0f);
    EXPECT_EQ(hinge.getAngularAngle(), 180.0f);
    hinge.setAngularLimitFrom(-180.0f);
    hinge.setAngularLimitTo(180.0f);
    hinge.setAngularVelocity(KINDS_NAN);
    EXPECT_EQ(hinge.getAngularVelocity(), 5.0f);
    EXPECT_EQ(hinge.getCurrentAngularAngle(), 0.0f) << "no bodies";
    EXPECT_EQ(hinge.getCurrentAngularVelocity(), 0.0f) << "no bodies";

    // The basis across the axis: unit, perpendicular, and the fixed pair for a zero axis.
    struct Basis {
        vec3 axis;
        vec3 t1, t2; // expected, or zero: only checked to be perpendicular
    };
    const Basis bases[] = {
        {vec3(0.0f, 0.0f, 1.0f), vec3(0.0f, -1.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f)},
        {vec3(0.0f), vec3(0.0f, -1.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f)},
        {vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)},
        {normalize(vec3(0.3f, -0.5f, 0.8f)), vec3(0.0f), vec3(0.0f)},
        {normalize(vec3(-0.7f, 0.6f, 0.2f)), vec3(0.0f), vec3(0.0f)},
    };
    for (const Basis &c : bases) {
        SCOPED_TRACE(testing::Message() << c.axis.x << " " << c.axis.y << " " << c.axis.z);
        auto a = kindsBody(mat4_identity);
        auto b = kindsBody(translate(1.0f, 0.0f, 0.0f));
        auto *joint = new JointHinge(a.get(), b.get(), vec3(0.5f, 0.0f, 0.0f), c.axis);
        // The basis is worked out by solve_prepare(), so reading it before this call would not
        // give the directions for the axis under test.
        joint->solve_prepare(KINDS_IFPS);
        const mat3 &m = joint->getBasis();
        const vec3 t1(m.m00, m.m01, m.m02), t2(m.m10, m.m11, m.m12);
        // The first two rows are the directions about which the hinge stops relative rotation. The
        // third row is zero because rotation about the axis itself is left free.
        EXPECT_EQ(vec3(m.m20, m.m21, m.m22), vec3(0.0f));
        // A zero t1 marks an axis with no fixed expectation. For those only the properties matter:
        // both directions are of unit length and square to the axis and to each other.
        if (length2(c.t1) > 0.0f) {
            EXPECT_NEAR(length(t1 - c.t1), 0.0f, 1e-6f);
            EXPECT_NEAR(length(t2 - c.t2), 0.0f, 1e-6f);
        } else {
            EXPECT_NEAR(dot(t1, c.axis), 0.0f, 1e-6f);
            EXPECT_NEAR(dot(t2, c.axis), 0.0f, 1e-6f);
            EXPECT_NEAR(dot(t1, t2), 0.0f, 1e-6f);
            EXPECT_NEAR(length(t1), 1.0f, 1e-6f);
            EXPECT_NEAR(length(t2), 1.0f, 1e-6f);
        }
    }

    // Made between two bodies, the axis is across the line between them.
    auto a = kindsBody(translate(0.0f, 0.0f, 0.0f));
    auto b = kindsBody(translate(2.0f, 0.0f, 0.0f));
    // A hinge made without an axis turns about a direction square to the line between the bodies,
    // unlike the ball joint, whose axis lies along that line. The two lines tried here, x and z,
    // give opposite directions of y.
    JointHinge across(a.get(), b.get());
    EXPECT_NEAR(length(across.getWorldAxis() - vec3(0.0f, -1.0f, 0.0f)), 0.0f, 1e-6f);
    auto c = kindsBody(translate(0.0f, 0.0f, 2.0f));
    JointHinge along_z(a.get(), c.get());
    EXPECT_NEAR(length(along_z.getWorldAxis() - vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-6f);
    EXPECT_EQ(along_z.getCurrentAngularAngle(), 0.0f);
}

// Which rows act in one call: the motor needs a torque, the limit either end.
TEST_F(JointKindsTest, HingeRows) {
    struct Case {
        const char *title;
        float angle; // of body 0 about the axis, degrees
        std::function<void(JointHinge &)> set;
        float sign; // of the relative spin about the axis after the call, 0: none
    };
    const Case cases[] = {
        {"nothing on", 60.0f, [](JointHinge &) {}, 0.0f},
        {"a velocity without torque", 0.0f, [](JointHinge &j) { j.setAngularVelocity(5.0f); },
         0.0f},
        {"a motor", 0.0f,
         [](JointHinge &j) {
             j.setAngularVelocity(5.0f);
             j.setAngularTorque(100.0f);
         },
         1.0f},
        {"the whole range is no limit", 60.0f,
         [](JointHinge &j) {
             // Both ends are set explicitly, yet a body at 60 degrees is left alone: limits at
             // -180 and 180 count as switched off, and no row may act on them.
             j.setAngularLimitFrom(-180.0f);
             j.setAngularLimitTo(180.0f);
         },
         0.0f},
        {"the upper end alone", 60.0f, [](JointHinge &j) { j.setAngularLimitTo(30.0f); }, -1.0f},
        {"the lower end alone", -60.0f, [](JointHinge &j) { j.setAngularLimitFrom(-30.0f); },
         1.0f},
        {"a spring", 40.0f, [](JointHinge &j) { j.setAngularSpring(10.0f); }, -1.0f},
    };
    const vec3 z(0.0f, 0.0f, 1.0f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        auto a = kindsBody(mat4_identity);
        auto b = kindsBody(translate(1.0f, 0.0f, 0.0f));
        auto *joint = new JointHinge(a.get(), b.get(), vec3(0.5f, 0.0f, 0.0f), z);
        // An offset of 0 confirms that the joint was made in the rest pose. The turn applied next
        // is then exactly the angle that the joint reports and the limits see: at 60 degrees with
        // an upper limit of 30, the excess of 30 must be pushed back, hence a negative spin.
        EXPECT_EQ(joint->getAngularOffset(), 0.0f);
        c.set(*joint);
        a->setTransform(mat4(quat(z, c.angle), vec3(0.0f)));
        EXPECT_NEAR(joint->getCurrentAngularAngle(), c.angle, 1e-3f);
        joint->solve_prepare(KINDS_IFPS);
        joint->solve_iteration(KINDS_IFPS);
        const float spin = dot(kindsSpin(*a, *b), z);
        EXPECT_NEAR(joint->getCurrentAngularVelocity(), spin, 1e-6f);
        if (c.sign == 0.0f)
            EXPECT_NEAR(spin, 0.0f, 1e-6f);
        else
            EXPECT_GT(spin * c.sign, 1e-3f);
    }
}

// The hinge's angle of 200 random relative rotations is numpy's swing-twist decomposition.
TEST_F(JointKindsTest, HingeAngleIsTheTwistAboutItsAxis) {
    // BodyDummy is enough, since the angle depends only on the two transforms and no solver call
    // is made. The fixed seed repeats the run on a given compiler, so a failing index can be
    // looked at again.
    Random random(172);
    BodyDummy a, b;
    auto *joint = new JointHinge(&a, &b, vec3(0.0f), normalize(vec3(0.2f, -0.4f, 1.0f)));
    EXPECT_EQ(joint->getAngularOffset(), 0.0f);
    std::ostringstream input;
    // Nine significant digits are enough for a float to survive the trip through text unchanged,
    // so the other side starts from the very same numbers.
    input.precision(9);
    std::vector<float> ours;
    for (int i = 0; i < 200; i++) {
        const quat base = kindsRotation(random), relative = kindsRotation(random);
        // With a = base * relative and b = base, a * inverse(b) is base * relative *
        // inverse(base): the same turn expressed in world space, which is the frame of the axis
        // sent along with it.
        a.setTransform(mat4(base * relative, vec3(0.0f)));
        b.setTransform(mat4(base, vec3(0.0f)));
        // The relative rotation in world space, body 0 against body 1.
        const quat q = normalize(quat(a.getTransform()) * inverse(quat(b.getTransform())));
        const vec3 axis = joint->getWorldAxis();
        input << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w << ' ' << axis.x << ' ' << axis.y
              << ' ' << axis.z << '\n';
        ours.push_back(joint->getCurrentAngularAngle());
    }
    std::vector<double> theirs = runPhysicsNumbers("joint_twist", input.str());
    ASSERT_EQ(theirs.size(), ours.size());
    int checked = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        // A twist of 180 and one of -180 are the same turn, and rounding decides which sign comes
        // out. Near that point the two results may differ by 360 degrees while both are right, so
        // such samples are passed over.
        if (std::fabs(std::fabs(theirs[i]) - 180.0) < 1e-2)
            continue;
        EXPECT_NEAR(ours[i], theirs[i], 1e-3) << i;
        checked++;
    }
    // Keeps the skipping honest: at least 191 of the 200 samples must really have been compared.
    EXPECT_GT(checked, 190);
    delete joint;
}

/******************************************************************************\
 *
 * Prismatic, cylindrical and suspension joints
 *
\******************************************************************************/

// Which rows act in one call of a slider along x between two bodies made at rest and then moved
// apart (body 0 by along on the axis, across on y, turned by twist about it), and which way the
// relative motion of body 0 against body 1 goes after it: along the axis, across it and about
// it (the sign, 0 for none).
TEST_F(JointKindsTest, SliderRows) {
    // A row gives the displacement first (along, across, twist) and then the three expected signs
    // (slide, pull, spin). The factory is stored rather than a joint, because the loop needs a new
    // joint between fresh bodies for each row.
    struct Case {
        const char *title;
        std::function<Joint *(Body *, Body *)> make;
        float along, across, twist;
        float slide, pull, spin;
    };
    const vec3 anchor(0.5f, 0.0f, 0.0f), x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
    auto prismatic = [&](std::function<void(JointPrismatic &)> set) {
        // The inner function is kept in the table and runs long after prismatic() has returned, so
        // it has to copy the parameter set; a reference to it would dangle. Its settings, and the
        // expectations inside them, run when the loop calls make.
        return [=](Body *a, Body *b) -> Joint * {
            auto *j = new JointPrismatic(a, b, anchor, x);
            set(*j);
            return j;
        };
    };
    auto cylindrical = [&](std::function<void(JointCylindrical &)> set) {
        return [=](Body *a, Body *b) -> Joint * {
            auto *j = new JointCylindrical(a, b, anchor, x);
            set(*j);
            return j;
        };
    };
    auto suspension = [&](std::function<void(JointSuspension &)> set) {
        return [=](Body *a, Body *b) -> Joint * {
            auto *j = new JointSuspension(a, b, anchor, x, y);
            set(*j);
            return j;
        };
    };
    const Case cases[] = {
        {"a slider apart along its axis is free", prismatic([](JointPrismatic &) {}), 1.0f, 0.0f,
         0.0f, 0.0f, 0.0f, 0.0f},
        {"a slider apart across its axis is pulled together", prismatic([](JointPrismatic &) {}),
         0.0f, 0.1f, 0.0f, 0.0f, -1.0f, 0.0f},
        {"a slider turned about its axis is turned back", prismatic([](JointPrismatic &) {}),
         0.0f, 0.0f, 20.0f, 0.0f, 0.0f, -1.0f},
        {"the upper end alone", prismatic([](JointPrismatic &j) { j.setLinearLimitTo(0.5f); }),
         1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f},
        {"the whole line is no limit",
         prismatic([](JointPrismatic &j) {
             j.setLinearLimitFrom(-1e9f);
             j.setLinearLimitTo(1e9f);
         }),
         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"to 2 below from 5 gives [2, 2]",
         prismatic([](JointPrismatic &j) {
             // Setting from = 5 and then to = 2 lowers from to 2. Body 0 stands at 1, below the
             // single allowed position of 2, so it must be pushed in the positive direction.
             j.setLinearLimitFrom(5.0f);
             j.setLinearLimitTo(2.0f);
             EXPECT_EQ(j.getLinearLimitFrom(), 2.0f);
         }),
         1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {"a velocity without force",
         prismatic([](JointPrismatic &j) {
             j.setLinearVelocity(5.0f);
             j.setLinearForce(0.0f);
         }),
         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"a motor",
         prismatic([](JointPrismatic &j) {
             j.setLinearVelocity(5.0f);
             j.setLinearForce(100.0f);
         }),
         0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {"a spring of -1 is none",
         prismatic([](JointPrismatic &j) {
             j.setLinearSpring(-1.0f);
             EXPECT_EQ(j.getLinearSpring(), 0.0f);
         }),
         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"a spring pulls to its distance",
         prismatic([](JointPrismatic &j) {
             // The spring aims for its distance and not for 0 alone: body 0 stands at 1, the
             // target is 0.25, so the push is negative.
             j.setLinearSpring(10.0f);
             j.setLinearDistance(0.25f);
         }),
         1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f},
        {"a cylindrical joint's defaults leave both motions free",
         cylindrical([](JointCylindrical &) {}), 1.0f, 0.0f, 60.0f, 0.0f, 0.0f, 0.0f},
        {"a cylindrical joint apart across its axis",
         cylindrical([](JointCylindrical &) {}), 0.0f, -0.1f, 0.0f, 0.0f, 1.0f, 0.0f},
        {"a cylindrical joint's lower linear end alone",
         cylindrical([](JointCylindrical &j) { j.setLinearLimitFrom(2.0f); }), 1.0f, 0.0f, 0.0f,
         1.0f, 0.0f, 0.0f},
        {"a cylindrical joint's upper angular end alone",
         cylindrical([](JointCylindrical &j) { j.setAngularLimitTo(30.0f); }), 0.0f, 0.0f, 60.0f,
         0.0f, 0.0f, -1.0f},
        {"a cylindrical joint's angular spring",
         cylindrical([](JointCylindrical &j) { j.setAngularSpring(10.0f); }), 1.0f, 0.0f, 40.0f,
         0.0f, 0.0f, -1.0f},
        {"a cylindrical joint's two motors",
         cylindrical([](JointCylindrical &j) {
             // The two motors are given opposite signs, so a joint that used one velocity for both
             // motions would fail on one of them.
             j.setLinearVelocity(-2.0f);
             j.setLinearForce(100.0f);
             j.setAngularVelocity(3.0f);
             j.setAngularTorque(100.0f);
         }),
         0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f},
        {"a new suspension's spring pulls to 0", suspension([](JointSuspension &) {}), 1.0f, 0.0f,
         0.0f, -1.0f, 0.0f, 0.0f},
        {"a suspension without spring is free along its axis and about its axle",
         suspension([](JointSuspension &j) { j.setLinearSpring(0.0f); }), 1.0f, 0.0f, 0.0f, 0.0f,
         0.0f, 0.0f},
        {"a suspension's limit to -2 leaves from open",
         suspension([](JointSuspension &j) {
             // The lower end is still open at -1e9, which is already below -2, so it needn't move.
             // Body 0 at 1 is above the upper end and is pushed back. The negative spring counts
             // as 0, so that push comes from the limit.
             j.setLinearSpring(-3.0f);
             j.setLinearLimitTo(-2.0f);
             EXPECT_EQ(j.getLinearLimitFrom(), -1e9f);
             EXPECT_EQ(j.getLinearSpring(), 0.0f);
         }),
         1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f},
        {"a suspension's limit to -2 moves from 0 with it",
         suspension([](JointSuspension &j) {
             // Here from = 0 lies above the new end of -2 and is dragged down to it. Both ends are
             // then opened again to -1e9 and 1e9, and with the spring off nothing should act along
             // the axis.
             j.setLinearSpring(0.0f);
             j.setLinearLimitFrom(0.0f);
             j.setLinearLimitTo(-2.0f);
             EXPECT_EQ(j.getLinearLimitFrom(), -2.0f);
             j.setLinearLimitFrom(-1e9f);
             j.setLinearLimitTo(1e9f);
         }),
         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        auto a = kindsBody(mat4_identity);
        auto b = kindsBody(translate(1.0f, 0.0f, 0.0f));
        // The joint is made while the bodies stand one unit apart and only then is body 0 moved,
        // so the displacement is measured from 0. Being declared after the bodies, the joint is
        // destroyed before them.
        std::unique_ptr<Joint> joint(c.make(a.get(), b.get()));
        a->setTransform(mat4(quat(x, c.twist), vec3(c.along, c.across, 0.0f)));
        joint->solve_prepare(KINDS_IFPS);
        joint->solve_iteration(KINDS_IFPS);
        const vec3 v = a->getLinearVelocity() - b->getLinearVelocity();
        const float slide = dot(v, x), pull = dot(v, y), spin = dot(kindsSpin(*a, *b), x);
        const float got[3] = {slide, pull, spin}, signs[3] = {c.slide, c.pull, c.spin};
        for (int i = 0; i < 3; i++) {
            // A sign of 0 demands that the motion stays free, so it is checked as strictly as the
            // others: a row that acts when it should be off fails the test just like one that
            // stays silent.
            if (signs[i] == 0.0f)
                EXPECT_NEAR(got[i], 0.0f, 1e-5f) << i;
            else
                EXPECT_GT(got[i] * signs[i], 1e-3f) << i;
        }
    }
}

TEST_F(JointKindsTest, SliderEdgeCases) {
    // Made between two bodies: the slider's axis is across the line between them; the
    // suspension's anchor is the wheel's place, its axes z and x.
    auto a = kindsBody(mat4_identity);
    auto b = kindsBody(translate(2.0f, 0.0f, 1.0f));
    JointPrismatic slider(a.get(), b.get());
    EXPECT_NEAR(length(slider.getWorldAxis() - vec3(0.0f, -1.0f, 0.0f)), 0.0f, 1e-6f);
    EXPECT_NEAR(length(slider.getWorldAnchor() - vec3(1.0f, 0.0f, 0.5f)), 0.0f, 1e-6f);
    // Body 1 is the wheel, so the anchor is its position (2, 0, 1), not the midpoint (1, 0, 0.5)
    // that the slider takes between the same bodies.
    JointSuspension wheel(a.get(), b.get());
    EXPECT_NEAR(length(wheel.getWorldAnchor() - vec3(2.0f, 0.0f, 1.0f)), 0.0f, 1e-6f);
    EXPECT_EQ(wheel.getWorldAxis0(), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(wheel.getWorldAxis1(), vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(wheel.getLinearSpring(), 1.0f) << "a new suspension's spring is on";

    // The current values need both bodies.
    b->setLinearVelocity(vec3(0.0f, 0.0f, 3.0f));
    // Body 0 is still and body 1 spins at 2 about x, the axle. The joint reports body 0 against
    // body 1, so 0 - 2 = -2.
    b->setAngularVelocity(vec3(2.0f, 0.0f, 0.0f));
    EXPECT_NEAR(wheel.getCurrentAngularVelocity(), -2.0f, 1e-6f);
    EXPECT_NEAR(wheel.getCurrentLinearDistance(), 0.0f, 1e-6f);
    std::unique_ptr<Joint> halves[] = {
        std::make_unique<JointPrismatic>(nullptr, b.get()),
        std::make_unique<JointCylindrical>(a.get(), nullptr),
        std::make_unique<JointSuspension>(nullptr, b.get()),
    };
    EXPECT_EQ(static_cast<JointPrismatic &>(*halves[0]).getCurrentLinearVelocity(), 0.0f);
    EXPECT_EQ(static_cast<JointPrismatic &>(*halves[0]).getCurrentLinearDistance(), 0.0f);
    EXPECT_EQ(static_cast<JointCylindrical &>(*halves[1]).getCurrentAngularAngle(), 0.0f);
    EXPECT_EQ(static_cast<JointCylindrical &>(*halves[1]).getCurrentAngularVelocity(), 0.0f);
    EXPECT_EQ(static_cast<JointSuspension &>(*halves[2]).getCurrentLinearDistance(), 0.0f);
    EXPECT_EQ(static_cast<JointSuspension &>(*halves[2]).getCurrentAngularVelocity(), 0.0f);

    // A zero axle falls back to the pair (0, 1, 0), (0, 0, 1) across it, a zero suspension axis
    // to (0, -1, 0), (1, 0, 0).
    JointSuspension zero(a.get(), b.get());
    zero.setAxis00(vec3(0.0f));
    zero.setAxis10(vec3(0.0f));
    // A new suspension has its spring on, which would make solve_prepare() work out the linear
    // mass. Switching it off leaves no row along the axis, as the mass checks below require.
    zero.setLinearSpring(0.0f);
    zero.solve_prepare(KINDS_IFPS);
    // These are references into the joint, filled by the solve_prepare() call above. Both fallback
    // pairs match what the default axes give in the hinge's table: z for the travel and x for the
    // axle.
    const mat3 &linear = zero.getLinearBasis(), &angular = zero.getAngularBasis();
    EXPECT_EQ(vec3(linear.m00, linear.m01, linear.m02), vec3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(vec3(linear.m10, linear.m11, linear.m12), vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(vec3(angular.m00, angular.m01, angular.m02), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(vec3(angular.m10, angular.m11, angular.m12), vec3(0.0f, 0.0f, 1.0f));
    // With every row off the masses are not computed; the spring computes the linear one.
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(zero.getLinearMass().mat[i], mat3_identity.mat[i]) << i;
        EXPECT_EQ(zero.getAngularMass().mat[i], mat3_identity.mat[i]) << i;
    }
    // Turning on one linear row must bring in the linear mass alone. The angular mass keeps its
    // identity, since there is still no motor about the axle.
    zero.setLinearSpring(2.0f);
    zero.solve_prepare(KINDS_IFPS);
    EXPECT_NE(zero.getLinearMass().m00, 1.0f);
    EXPECT_EQ(zero.getAngularMass().m00, 1.0f);

    // Setting an axis of a cylindrical joint whose bodies have turned makes the angle 0 again.
    JointCylindrical turned(a.get(), b.get(), vec3(1.0f, 0.0f, 0.5f), vec3(0.0f, 0.0f, 1.0f));
    a->setTransform(mat4(quat(vec3(0.0f, 0.0f, 1.0f), 35.0f), vec3(0.0f)));
    EXPECT_NEAR(turned.getCurrentAngularAngle(), 35.0f, 1e-3f);
    // Setting even the same axis again takes the present twist as the new offset, so the angle
    // becomes 35 - 35 = 0. Code that sets an axis on turned bodies therefore loses the earlier
    // zero point, and an offset to be kept has to be set afterwards.
    turned.setAxis0(turned.getAxis0());
    EXPECT_NEAR(turned.getAngularOffset(), 35.0f, 1e-3f);
    EXPECT_NEAR(turned.getCurrentAngularAngle(), 0.0f, 1e-4f);

    // The softness term is left out when no rigid part has mass: the velocities stay finite.
    auto massless = kindsBody(mat4_identity, vec3(1.0f, 2.0f, 3.0f), vec3(0.5f), 0.0f);
    BodyDummy ground;
    // The massless body is body 0 for two of the kinds and body 1 for the suspension, so both
    // places are tried. All three joints exist before the first is solved, and each is deleted
    // while both bodies are still alive.
    for (Joint *joint : std::initializer_list<Joint *>{
             new JointPrismatic(massless.get(), &ground), new JointCylindrical(massless.get(), &ground),
             new JointSuspension(&ground, massless.get())}) {
        joint->setLinearSoftness(0.5f);
        joint->setAngularSoftness(0.5f);
        solveOnce(*joint, 2);
        EXPECT_TRUE(std::isfinite(length(massless->getLinearVelocity())));
        EXPECT_TRUE(std::isfinite(length(massless->getAngularVelocity())));
        delete joint;
    }
}

/******************************************************************************\
 *
 * Drawing
 *
\******************************************************************************/

// What each kind draws: the anchors (two triangles a point), the axes, the ball's cone and the
// hinge's sector with the marks at the second anchor, the sliders' axes, and nothing while
// disabled.
TEST_F(JointKindsTest, TheKindsDrawing) {
    VisualizerScene scene;
    BodyDummy a, b;
    a.setTransform(translate(-1.0f, 0.0f, 0.0f));
    b.setTransform(translate(1.0f, 0.0f, 0.0f));
    struct Case {
        const char *title;
        std::function<Joint *()> make;
        size_t lines, points;
    };
    const vec3 anchor(0.0f), axis(0.0f, 1.0f, 0.0f);
    const Case cases[] = {
        {"fixed", [&] { return new JointFixed(&a, &b, anchor); }, 3, 2},
        {"ball", [&] { return new JointBall(&a, &b, anchor, axis); }, 5, 4},
        // The cone of 30 degrees: two half rings, the rim and four spokes; two marks.
        {"ball with a cone",
         [&] {
             // A limit of 150 opens the cone by 180 - 150 = 30 degrees. The expected 5 + 64 + 32 +
             // 4 + 2 lines are those of the plain ball joint, the two half rings together, the
             // rim, the spokes and the marks.
             auto *j = new JointBall(&a, &b, anchor, axis);
             j->setAngularLimitAngle(150.0f);
             return j;
         },
         5 + 64 + 32 + 4 + 2, 6},
        {"hinge", [&] { return new JointHinge(&a, &b, anchor, axis); }, 5, 4},
        // The sector: its arc and two radii; two marks.
        {"hinge with a limit",
         [&] {
             // From -30 to 30 the sector adds 34 lines, 32 for the arc and 2 for the radii. The
             // two marks add 2 more lines and 2 points to the plain hinge's 5 and 4.
             auto *j = new JointHinge(&a, &b, anchor, axis);
             j->setAngularLimitFrom(-30.0f);
             j->setAngularLimitTo(30.0f);
             return j;
         },
         5 + 34 + 2, 6},
        // The slide: each anchor's axis point; the suspension's both axes.
        {"prismatic", [&] { return new JointPrismatic(&a, &b, anchor, axis); }, 5, 4},
        {"cylindrical", [&] { return new JointCylindrical(&a, &b, anchor, axis); }, 5, 4},
        {"suspension", [&] { return new JointSuspension(&a, &b); }, 7, 6},
        {"wheel", [&] { return new JointWheel(&a, &b); }, 6, 6},
        {"disabled", [&] { return new JointHinge(); }, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The joint is destroyed at the end of each round, before the next one is made between the
        // same two bodies.
        std::unique_ptr<Joint> joint(c.make());
        joint->renderVisualizer(vec4(0.0f, 1.0f, 0.0f, 1.0f));
        VisualizerScene::Drawn drawn = scene.draw();
        // The scene lists vertices: two for a line and six for a point, which is drawn as two
        // triangles. A plain hinge with 5 lines and 4 points gives 10 and 24.
        EXPECT_EQ(drawn.lines.size(), 2 * c.lines);
        EXPECT_EQ(drawn.triangles.size(), 6 * c.points);
    }
}

/******************************************************************************\
 *
 * Keys and states
 *
\******************************************************************************/

struct KindsCase {
    const char *title;
    std::function<Joint *()> make;
    std::function<void(Joint &)> change;
    const char *defaults; // a new joint's own keys, before the base's
    // The key must be one that the changed joint writes, because the test looks for it in that
    // joint's text. 1e39 reads as a number but lies above the largest float, about 3.4e38.
    const char *spoiled;  // a key that takes a value too large for a float, and the value
    const char *huge;
};

// A new joint writes few keys, so a setting takes part in the text round trip only if change moves
// it off its default. A new setting of a kind should get a line here with a value that its setter
// neither clamps nor refuses.
const KindsCase KINDS_CASES[] = {
    {"fixed", [] { return new JointFixed(); },
     [](Joint &j) {
         auto &f = static_cast<JointFixed &>(j);
         f.setRotation0(mat3(quat(10.0f, 20.0f, 30.0f)));
         f.setRotation1(mat3(quat(-40.0f, 0.0f, 5.0f)));
     },
     "<rotation_0>1 0 0 0 0 1 0 0 0 0 1 0</rotation_0><rotation_1>1 0 0 0 0 1 0 0 0 0 1 0"
     "</rotation_1>",
     "<rotation_1>", "1e39 0 0 0 0 1 0 0 0 0 1 0"},
    {"ball", [] { return new JointBall(); },
     [](Joint &j) {
         auto &b = static_cast<JointBall &>(j);
         b.setAxis0(vec3(1.0f, 2.0f, 3.0f));
         b.setAxis1(vec3(0.0f, -1.0f, 0.0f));
         b.setAngularDamping(2.5f);
         b.setAngularLimitAngle(120.0f);
         b.setAngularLimitFrom(-45.0f);
         b.setAngularLimitTo(60.0f);
     },
     "<axis_0>0 0 1</axis_0><axis_1>0 0 1</axis_1>", "<axis_1>", "1e39 0 0"},
    {"hinge", [] { return new JointHinge(); },
     [](Joint &j) {
         auto &h = static_cast<JointHinge &>(j);
         h.setAxis0(vec3(0.0f, 1.0f, 0.0f));
         h.setAxis1(vec3(1.0f, 1.0f, 0.0f));
         h.setAngularDamping(0.5f);
         h.setAngularLimitFrom(-30.0f);
         h.setAngularLimitTo(45.0f);
         h.setAngularVelocity(-2.0f);
         h.setAngularTorque(7.0f);
         h.setAngularAngle(12.5f);
         h.setAngularSpring(3.0f);
     },
     "<axis_0>0 0 1</axis_0><axis_1>0 0 1</axis_1>", "<axis_1>", "1e39 0 0"},
    {"prismatic", [] { return new JointPrismatic(); },
     [](Joint &j) {
         auto &p = static_cast<JointPrismatic &>(j);
         p.setAxis0(vec3(0.0f, 3.0f, 4.0f));
         p.setRotation0(mat3(quat(10.0f, 20.0f, 30.0f)));
         p.setRotation1(mat3(quat(-40.0f, 0.0f, 5.0f)));
         p.setLinearDamping(0.5f);
         p.setLinearLimitFrom(-0.25f);
         p.setLinearLimitTo(1.5f);
         p.setLinearVelocity(-2.0f);
         p.setLinearForce(7.0f);
         p.setLinearDistance(0.75f);
         p.setLinearSpring(3.0f);
     },
     "<axis_0>0 0 1</axis_0><rotation_0>1 0 0 0 0 1 0 0 0 0 1 0</rotation_0>"
     "<rotation_1>1 0 0 0 0 1 0 0 0 0 1 0</rotation_1>",
     "<linear_force>", "1e39"},
    {"cylindrical", [] { return new JointCylindrical(); },
     [](Joint &j) {
         auto &c = static_cast<JointCylindrical &>(j);
         c.setAxis0(vec3(0.0f, 1.0f, 0.0f));
         c.setAxis1(vec3(1.0f, 1.0f, 0.0f));
         c.setLinearDamping(0.5f);
         c.setLinearLimitTo(-3.0f);
         c.setLinearVelocity(1.0f);
         c.setLinearForce(2.0f);
         c.setLinearDistance(-0.5f);
         c.setLinearSpring(4.0f);
         c.setAngularDamping(1.5f);
         c.setAngularLimitFrom(-30.0f);
         c.setAngularVelocity(-2.0f);
         c.setAngularTorque(7.0f);
         c.setAngularAngle(12.5f);
         c.setAngularSpring(3.0f);
     },
     "<axis_0>0 0 1</axis_0><axis_1>0 0 1</axis_1>", "<axis_1>", "1e39 0 0"},
    {"suspension", [] { return new JointSuspension(); },
     [](Joint &j) {
         auto &s = static_cast<JointSuspension &>(j);
         s.setAxis00(vec3(0.0f, 0.0f, -1.0f));
         s.setAxis10(vec3(0.0f, 2.0f, 0.0f));
         s.setAxis11(vec3(1.0f, 1.0f, 1.0f));
         s.setLinearDamping(0.5f);
         s.setLinearLimitFrom(-0.25f);
         s.setLinearLimitTo(0.5f);
         s.setLinearDistance(0.1f);
         s.setLinearSpring(40.0f);
         s.setAngularDamping(1.5f);
         s.setAngularVelocity(-2.0f);
         s.setAngularTorque(7.0f);
     },
     "<axis_00>0 0 1</axis_00><axis_10>1 0 0</axis_10><axis_11>1 0 0</axis_11>"
     "<linear_spring>1</linear_spring>",
     "<axis_11>", "1e39 0 0"},
    {"wheel", [] { return new JointWheel(); },
     [](Joint &j) {
         auto &w = static_cast<JointWheel &>(j);
         w.setIntersectionMask(6);
         w.setAxis00(vec3(0.0f, 0.0f, 2.0f));
         w.setAxis10(vec3(0.0f, 1.0f, 0.0f));
         w.setAxis11(vec3(1.0f, 1.0f, 0.0f));
         // Sixteen values, handed to the setters below by index. One inserted in the middle shifts
         // the meaning of all that follow it.
         const float values[] = {0.5f, -0.25f, 0.5f, 0.3f, 40.0f, 1.5f, -2.0f, 7.0f,
                                 2.0f, 0.8f,   3.0f, 0.9f, 0.1f,  20.0f, 0.35f, 0.25f};
         w.setLinearDamping(values[0]);
         w.setLinearLimitFrom(values[1]);
         w.setLinearLimitTo(values[2]);
         w.setLinearDistance(values[3]);
         w.setLinearSpring(values[4]);
         w.setAngularDamping(values[5]);
         w.setAngularVelocity(values[6]);
         w.setAngularTorque(values[7]);
         w.setTangentAngle(values[8]);
         w.setTangentFriction(values[9]);
         w.setBinormalAngle(values[10]);
         w.setBinormalFriction(values[11]);
         w.setWheelThreshold(values[12]);
         w.setWheelMass(values[13]);
         w.setWheelRadius(values[14]);
         w.setWheelWidth(values[15]);
         w.setCurrentLinearDistance(0.125f);
         w.setCurrentAngularVelocity(-3.5f);
     },
     "<axis_00>0 0 1</axis_00><axis_10>1 0 0</axis_10><axis_11>1 0 0</axis_11>"
     "<linear_spring>1</linear_spring>",
     "<wheel_width>", "1e39"},
};

// A new joint writes only its axes or rotations; a changed one's element, state and scene
// state come back the same, bit for bit, in a new joint.
TEST_F(JointKindsTest, KeysAndStatesRoundTrip) {
    for (const KindsCase &c : KINDS_CASES) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<Joint> fresh(c.make());
        const std::string base_keys = "<anchor_0>0 0 0</anchor_0><anchor_1>0 0 0</anchor_1>";
        const std::string text = element(*fresh);
        // The kind's keys must directly follow a closing bracket and run straight into the
        // anchors. A setting written although it has its default value would come between them and
        // break the match.
        EXPECT_NE(text.find(std::string(">") + c.defaults + base_keys), std::string::npos)
            << text;

        std::unique_ptr<Joint> joint(c.make());
        c.change(*joint);
        // The base class's settings are changed too, so the round trip covers what Joint writes as
        // well as what the kind adds.
        joint->setNumIterations(3);
        joint->setAnchor0(vec3(0.25f, 0.5f, -1.0f));
        const std::string changed = element(*joint);
        // Each key is written once (the cylindrical joint's angular damping among them).
        for (size_t at = changed.find("<angular_damping>"), seen = 0; at != std::string::npos;
             at = changed.find("<angular_damping>", at + 1))
            EXPECT_EQ(++seen, 1u) << changed;
        const std::string bytes = state(*joint);
        const std::string scene = state(*joint, 1);
        // This is the unique_ptr's reset(), which deletes the joint, not Joint::reset(), which
        // clears the impulses. From here on only the copied text and bytes remain to build the
        // next joints from.
        joint.reset();

        std::unique_ptr<Joint> loaded(c.make());
        ASSERT_EQ(load(*loaded, changed), 1);
        EXPECT_EQ(element(*loaded), changed);
        loaded.reset();

        std::unique_ptr<Joint> restored(c.make());
        ASSERT_EQ(restore(*restored, bytes), 1);
        EXPECT_EQ(state(*restored), bytes);
        // A joint restored from the bytes must write the same text as the original, so the binary
        // state has to carry everything that the XML does.
        EXPECT_EQ(element(*restored), changed);
        ASSERT_EQ(restore(*restored, scene, 1), 1);
        EXPECT_EQ(state(*restored, 1), scene);

        // Cut short or holding NaN: refused, and the joint is as it was.
        EXPECT_EQ(restore(*restored, bytes.substr(0, bytes.size() - 1)), 0);
        EXPECT_EQ(restore(*restored, scene.substr(0, scene.size() - 1), 1), 0);
        std::string bad = bytes;
        const float nan = KINDS_NAN;
        // The bits of a NaN are put straight into bytes 4 to 7 of a copy, past all setters, so
        // restoreState() has to find the bad value itself.
        memcpy(&bad[4], &nan, 4);
        EXPECT_EQ(restore(*restored, bad), 0);
        // After the refusals the state is still the same bit for bit. A restore that stored values
        // as it read them would leave the joint half changed here.
        EXPECT_EQ(state(*restored), bytes);
        std::string spoiled = changed;
        const size_t open = spoiled.find(c.spoiled);
        ASSERT_NE(open, std::string::npos) << c.spoiled;
        const size_t value = spoiled.find('>', open) + 1;
        // Replaces the text between the key's '>' and the next '<'. For the prismatic joint the 7
        // in its linear_force becomes 1e39, while the keys around it stay valid, so the load must
        // undo or hold back what it has read from them.
        spoiled.replace(value, spoiled.find('<', value) - value, c.huge);
        EXPECT_EQ(load(*restored, spoiled), 0) << spoiled;
        EXPECT_EQ(state(*restored), bytes);
        log.clear();
    }
}

// The offset key replaces the one the axes give; without it the axes decide (0 for a joint
// loaded before its bodies are attached).
TEST_F(JointKindsTest, TheOffsetKeyDecides) {
    JointHinge hinge;
    ASSERT_EQ(load(hinge, "<joint><angular_offset>25</angular_offset></joint>"), 1);
    EXPECT_EQ(hinge.getAngularOffset(), 25.0f);
    // The 25 from the load before does not linger: a load without the offset key derives it again
    // from the axes, and without bodies the twist between them is 0.
    ASSERT_EQ(load(hinge, "<joint><axis_0>1 0 0</axis_0></joint>"), 1);
    EXPECT_EQ(hinge.getAngularOffset(), 0.0f);
    JointBall ball;
    ASSERT_EQ(load(ball, "<joint><angular_offset>-15</angular_offset></joint>"), 1);
    EXPECT_EQ(ball.getAngularOffset(), -15.0f);
    // The damping overflows a float, so the whole load is refused. The text has no offset key
    // either, and a load that reset the offset before finding the bad value would lose the -15.
    EXPECT_EQ(load(ball, "<joint><angular_damping>1e39</angular_damping></joint>"), 0);
    EXPECT_EQ(log.errors, "JointBall::loadWorld(): bad value\n");
    EXPECT_EQ(ball.getAngularOffset(), -15.0f);
}

} // namespace
