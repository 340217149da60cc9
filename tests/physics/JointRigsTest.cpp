// The joints in the step: a hinged pendulum's period, a hinge's motor, limit and spring, two
// welded boxes, a ball chain, a slider's spring, limits and motor, a cylindrical joint's two
// motors and a wheel on a suspension, against closed forms and against ODE's joints on the same
// bodies (dWorldStep at the same step, ERP the restitution, CFM 0, no damping).

#include "tests/physics/SceneFixture.h"

#include "physics/collision/JointBall.h"
#include "physics/collision/JointCylindrical.h"
#include "physics/collision/JointFixed.h"
#include "physics/collision/JointHinge.h"
#include "physics/collision/JointPrismatic.h"
#include "physics/collision/JointSuspension.h"

#include <gtest/gtest.h>

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const float RIG_STEP = 1.0f / 60.0f;
const float RIG_G = 9.81f;

// An ODE world of boxes and joints beside ours.
struct RigOde {
    RigOde() {
        dInitODE2(0);
        world = dWorldCreate();
        dWorldSetGravity(world, 0.0, 0.0, -RIG_G);
        dWorldSetERP(world, 0.2);
        dWorldSetCFM(world, 0.0);
        dWorldSetAutoDisableFlag(world, 0);
        group = dJointGroupCreate(0);
    }
    ~RigOde() {
        dJointGroupDestroy(group);
        dWorldDestroy(world);
        dCloseODE();
    }
    dBodyID box(const vec3 &size, float mass, const mat4 &place) {
        dBodyID body = dBodyCreate(world);
        dMass m;
        dMassSetBoxTotal(&m, mass, size.x, size.y, size.z);
        dBodySetMass(body, &m);
        const vec3 p = place.getColumn3(3);
        dBodySetPosition(body, p.x, p.y, p.z);
        const quat q(place);
        const dReal wxyz[4] = {q.w, q.x, q.y, q.z};
        dBodySetQuaternion(body, wxyz);
        return body;
    }
    void step(int num = 1) {
        for (int i = 0; i < num; i++)
            dWorldStep(world, RIG_STEP);
    }
    static vec3 position(dBodyID body) {
        const dReal *p = dBodyGetPosition(body);
        return vec3(float(p[0]), float(p[1]), float(p[2]));
    }
    static quat rotation(dBodyID body) {
        const dReal *q = dBodyGetQuaternion(body);
        quat ret;
        ret.x = float(q[1]);
        ret.y = float(q[2]);
        ret.z = float(q[3]);
        ret.w = float(q[0]);
        return ret;
    }
    // A point fixed in the body, in world space.
    static vec3 point(dBodyID body, const vec3 &local) {
        dVector3 world;
        dBodyGetRelPointPos(body, local.x, local.y, local.z, world);
        return vec3(float(world[0]), float(world[1]), float(world[2]));
    }

    dWorldID world;
    dJointGroupID group;
};

// The period from the upward zero crossings of a sampled angle, interpolated.
double rigPeriod(const std::vector<float> &angles) {
    std::vector<double> crossings;
    for (size_t i = 1; i < angles.size(); i++) {
        if (angles[i - 1] < 0.0f && angles[i] >= 0.0f)
            crossings.push_back(double(i - 1) + angles[i - 1] / double(angles[i - 1] - angles[i]));
    }
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / double(crossings.size() - 1) * RIG_STEP;
}

float rigDegrees(const quat &q) {
    vec3 axis;
    float angle;
    q.getAxisAngle(axis, angle);
    return angle;
}

class JointRigsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        physics->setLinearDamping(0.0f);
        physics->setAngularDamping(0.0f);
        physics->setGravity(vec3(0.0f, 0.0f, -RIG_G));
    }
    // A rigid box that never freezes and meets no other shape.
    BodyRigid *rigBox(const vec3 &size, const mat4 &place, float mass = 1.0f) {
        BodyRigid *body = addBox(size, place, mass);
        body->setFreezable(0);
        body->getShape(0)->setCollisionMask(0);
        return body;
    }
    // A dummy body without shapes at the origin, the fixed end of a rig.
    BodyDummy *rigGround() {
        auto object = std::make_unique<ObjectDummy>();
        auto *body = new BodyDummy(object.get());
        objects.push_back(std::move(object));
        return body;
    }
    static float separation(const Joint &joint) {
        return length(joint.getBody0()->getTransform() * joint.getAnchor0() -
                      joint.getBody1()->getTransform() * joint.getAnchor1());
    }
};

/******************************************************************************\
 *
 * Hinge
 *
\******************************************************************************/

// A box of 0.2 x 0.2 x 1 hung from its top edge swings at 10 degrees with the period of the
// physical pendulum, 2 pi sqrt(I / (m g d)), as ODE's hinge does.
TEST_F(JointRigsTest, AHingedPendulumKeepsItsPeriod) {
    const vec3 size(0.2f, 0.2f, 1.0f);
    const float d = 0.5f, amplitude = 10.0f;
    // Both joints are made hanging straight down (their angle 0), then the boxes are turned.
    const mat4 hanging = translate(0.0f, 0.0f, -d), place = rotateX(amplitude) * hanging;
    BodyRigid *box = rigBox(size, hanging);
    auto *hinge = new JointHinge(box, rigGround(), vec3(0.0f), vec3(1.0f, 0.0f, 0.0f));
    box->setTransform(place);
    RigOde ode;
    dBodyID peer = ode.box(size, 1.0f, hanging);
    dJointID peer_hinge = dJointCreateHinge(ode.world, ode.group);
    dJointAttach(peer_hinge, peer, nullptr);
    dJointSetHingeAnchor(peer_hinge, 0.0, 0.0, 0.0);
    dJointSetHingeAxis(peer_hinge, 1.0, 0.0, 0.0);
    const vec3 p = place.getColumn3(3);
    const quat q(place);
    const dReal wxyz[4] = {q.w, q.x, q.y, q.z};
    dBodySetPosition(peer, p.x, p.y, p.z);
    dBodySetQuaternion(peer, wxyz);

    std::vector<float> ours, theirs;
    for (int i = 0; i < 600; i++) {
        frame();
        ode.step();
        ours.push_back(hinge->getCurrentAngularAngle());
        theirs.push_back(float(dJointGetHingeAngle(peer_hinge)));
    }
    const double inertia = (0.2 * 0.2 + 1.0) / 12.0 + d * d;
    const double closed = 2.0 * M_PI * std::sqrt(inertia / (RIG_G * d));
    const double period = rigPeriod(ours), peer_period = rigPeriod(theirs);
    EXPECT_NEAR(period, closed, 0.01 * closed);
    EXPECT_NEAR(period, peer_period, 0.01 * peer_period);
    EXPECT_LT(separation(*hinge), 1e-3f);
    EXPECT_NEAR(*std::max_element(ours.begin(), ours.end()), amplitude, 0.5f);
}

// A motor of torque tau spins a box to its target in no fewer steps than I w / (k tau ifps),
// k the row calls per step, and holds it there within 1 %.
TEST_F(JointRigsTest, AHingeMotorReachesItsVelocity) {
    const vec3 size(1.0f, 0.5f, 0.2f);
    BodyRigid *box = rigBox(size, mat4_identity, 2.0f);
    auto *hinge = new JointHinge(box, rigGround(), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
    const float target = 3.0f, torque = 0.5f;
    hinge->setAngularVelocity(target);
    hinge->setAngularTorque(torque);
    const float inertia = 2.0f * (1.0f + 0.25f) / 12.0f;
    const int calls = 2 * physics->getNumIterations() * hinge->getNumIterations();
    const float fewest = inertia * target / (float(calls) * torque * RIG_STEP);
    int reached = -1;
    for (int i = 0; i < 300; i++) {
        frame();
        const float spin = hinge->getCurrentAngularVelocity();
        if (reached < 0 && spin >= target * 0.99f)
            reached = i + 1;
    }
    ASSERT_GT(reached, 0);
    EXPECT_GE(float(reached), fewest - 1.0f);
    EXPECT_NEAR(hinge->getCurrentAngularVelocity(), target, 0.01f * target);
    EXPECT_LT(separation(*hinge), 1e-3f);
}

// A pendulum kicked past a limit of [-30, 30] stops within a degree of it, as ODE's stops do;
// a spring with the rest angle 0 holds a horizontal arm at its pose.
TEST_F(JointRigsTest, AHingeLimitAndSpring) {
    const vec3 size(0.2f, 0.2f, 1.0f);
    const mat4 place = translate(0.0f, 0.0f, -0.5f);
    BodyRigid *box = rigBox(size, place);
    auto *hinge = new JointHinge(box, rigGround(), vec3(0.0f), vec3(1.0f, 0.0f, 0.0f));
    hinge->setAngularLimitFrom(-30.0f);
    hinge->setAngularLimitTo(30.0f);
    // The limit row corrects the whole predicted error over four rounds: a soft stop of 0.2
    // lets the kick run well past it.
    hinge->setAngularRestitution(1.0f);
    hinge->setNumIterations(4);
    // A spin of 6 about the pivot: the centre moves along y.
    box->setAngularVelocity(vec3(6.0f, 0.0f, 0.0f));
    box->setLinearVelocity(vec3(0.0f, 3.0f, 0.0f));
    RigOde ode;
    dBodyID peer = ode.box(size, 1.0f, place);
    dBodySetAngularVel(peer, 6.0, 0.0, 0.0);
    dBodySetLinearVel(peer, 0.0, 3.0, 0.0);
    dJointID peer_hinge = dJointCreateHinge(ode.world, ode.group);
    dJointAttach(peer_hinge, peer, nullptr);
    dJointSetHingeAnchor(peer_hinge, 0.0, 0.0, 0.0);
    dJointSetHingeAxis(peer_hinge, 1.0, 0.0, 0.0);
    dJointSetHingeParam(peer_hinge, dParamLoStop, -M_PI / 6.0);
    dJointSetHingeParam(peer_hinge, dParamHiStop, M_PI / 6.0);
    float widest = 0.0f, peer_widest = 0.0f;
    for (int i = 0; i < 300; i++) {
        frame();
        ode.step();
        widest = std::max(widest, std::fabs(hinge->getCurrentAngularAngle()));
        peer_widest =
            std::max(peer_widest, float(std::fabs(dJointGetHingeAngle(peer_hinge)) * 180.0 / M_PI));
    }
    EXPECT_GT(widest, 29.0f) << "it reached the stop";
    EXPECT_LE(widest, 31.0f) << "ODE's widest " << peer_widest;
    EXPECT_GT(peer_widest, 29.0f);

    // An arm hinged at one end about the vertical, kicked: the spring brings it back to the
    // pose it was made in and holds it there.
    BodyRigid *arm = rigBox(vec3(0.2f, 1.0f, 0.2f), translate(0.0f, 0.5f, 2.0f));
    auto *spring = new JointHinge(arm, rigGround(), vec3(0.0f, 0.0f, 2.0f),
                                  vec3(0.0f, 0.0f, 1.0f));
    spring->setAngularSpring(50.0f);
    spring->setAngularDamping(5.0f);
    arm->setAngularVelocity(vec3(0.0f, 0.0f, 2.0f));
    arm->setLinearVelocity(vec3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(spring->getCurrentAngularAngle(), 0.0f);
    float farthest = 0.0f;
    for (int i = 0; i < 300; i++) {
        frame();
        if (i >= 180)
            farthest = std::max(farthest, std::fabs(spring->getCurrentAngularAngle()));
    }
    EXPECT_LT(farthest, 0.5f);
}

/******************************************************************************\
 *
 * Fixed and ball
 *
\******************************************************************************/

// Two welded boxes, falling and spinning, keep their relative pose, as ODE's fixed joint does.
TEST_F(JointRigsTest, WeldedBoxesKeepTheirPose) {
    const vec3 size(0.5f, 0.3f, 0.2f);
    const mat4 place0 = translate(-0.25f, 0.0f, 0.0f);
    const mat4 place1 = mat4(quat(0.0f, 0.0f, 30.0f), vec3(0.25f, 0.1f, 0.0f));
    BodyRigid *a = rigBox(size, place0, 1.0f);
    BodyRigid *b = rigBox(size, place1, 3.0f);
    new JointFixed(a, b);
    const vec3 spin(0.8f, -0.4f, 1.2f);
    a->setAngularVelocity(spin);
    b->setAngularVelocity(spin);
    // The velocities of one rigid motion about the pair's middle.
    a->setLinearVelocity(cross(spin, a->getWorldCenterOfMass()));
    b->setLinearVelocity(cross(spin, b->getWorldCenterOfMass()));
    const mat4 relative = inverse4(b->getTransform()) * a->getTransform();

    RigOde ode;
    dBodyID pa = ode.box(size, 1.0f, place0), pb = ode.box(size, 3.0f, place1);
    for (dBodyID body : {pa, pb}) {
        const vec3 v = cross(spin, RigOde::position(body));
        dBodySetLinearVel(body, v.x, v.y, v.z);
        dBodySetAngularVel(body, spin.x, spin.y, spin.z);
    }
    dJointID peer = dJointCreateFixed(ode.world, ode.group);
    dJointAttach(peer, pa, pb);
    dJointSetFixed(peer);
    const vec3 peer_offset = RigOde::position(pa) - RigOde::position(pb);
    const quat peer_relative = inverse(RigOde::rotation(pb)) * RigOde::rotation(pa);

    float drift = 0.0f, turn = 0.0f, peer_drift = 0.0f, peer_turn = 0.0f;
    for (int i = 0; i < 600; i++) {
        frame();
        ode.step();
        const mat4 now = inverse4(b->getTransform()) * a->getTransform();
        drift = std::max(drift, length(now.getColumn3(3) - relative.getColumn3(3)));
        turn = std::max(turn, std::fabs(rigDegrees(quat(now) * inverse(quat(relative)))));
        const quat rb = RigOde::rotation(pb), ra = RigOde::rotation(pa);
        const vec3 offset = inverse(rb) * (RigOde::position(pa) - RigOde::position(pb));
        peer_drift =
            std::max(peer_drift, length(offset - inverse(quat(place1)) * peer_offset));
        peer_turn =
            std::max(peer_turn, std::fabs(rigDegrees((inverse(rb) * ra) * inverse(peer_relative))));
    }
    EXPECT_LT(drift, 1e-3f) << "ODE's " << peer_drift;
    EXPECT_LT(turn, 0.1f) << "ODE's " << peer_turn;
    EXPECT_LT(peer_drift, 1e-2f);
}

// A chain of ten links released level, with four solver iterations: the anchors part no more
// than ODE's, the energy grows by less than a tenth, and a cone limit of 150 bends the links
// less than the free chain does.
TEST_F(JointRigsTest, ABallChainHoldsTogether) {
    physics->setNumIterations(4);
    float free_bend = 0.0f;
    for (int cone = 0; cone < 2; cone++) {
        SCOPED_TRACE(cone ? "cone limit 150" : "free");
        const float len = 0.4f;
        const vec3 size(len, 0.25f * len, 0.25f * len);
        const int num = 10;
        std::vector<BodyRigid *> links;
        std::vector<JointBall *> joints;
        Body *previous = rigGround();
        RigOde ode;
        std::vector<dBodyID> peers;
        dBodyID peer_previous = nullptr;
        for (int i = 0; i < num; i++) {
            const mat4 place = translate(len * (float(i) + 0.5f), 0.0f, 0.0f);
            BodyRigid *link = rigBox(size, place, 0.5f);
            auto *joint = new JointBall(previous, link, vec3(len * float(i), 0.0f, 0.0f),
                                        vec3(1.0f, 0.0f, 0.0f));
            if (cone)
                joint->setAngularLimitAngle(150.0f);
            links.push_back(link);
            joints.push_back(joint);
            previous = link;
            dBodyID peer = ode.box(size, 0.5f, place);
            dJointID ball = dJointCreateBall(ode.world, ode.group);
            dJointAttach(ball, peer, peer_previous);
            dJointSetBallAnchor(ball, len * i, 0.0, 0.0);
            peers.push_back(peer);
            peer_previous = peer;
        }
        // Potential energy from the lowest the chain can hang, so that all of it is positive.
        auto energy = [&] {
            double e = 0.0;
            for (BodyRigid *link : links) {
                const vec3 v = link->getLinearVelocity(), w = link->getAngularVelocity();
                const vec3 iw = inverse(link->getIWorldInertia()) * w;
                e += 0.5 * 0.5 * dot(v, v) + 0.5 * dot(w, iw) +
                     0.5 * RIG_G * (link->getWorldCenterOfMass().z + 10.0 * len);
            }
            return e;
        };
        const double start = energy();
        double most = start;
        float apart = 0.0f, peer_apart = 0.0f, bend = 0.0f;
        for (int step = 0; step < 600; step++) {
            frame();
            ode.step();
            most = std::max(most, energy());
            for (int i = 0; i < num; i++) {
                apart = std::max(apart, separation(*joints[i]));
                const vec3 end = RigOde::point(peers[i], vec3(-0.5f * len, 0.0f, 0.0f));
                const vec3 other = i > 0 ? RigOde::point(peers[i - 1], vec3(0.5f * len, 0.0f, 0.0f))
                                         : vec3(0.0f);
                peer_apart = std::max(peer_apart, length(end - other));
                if (i > 0) {
                    const vec3 a0 = mat3(links[i - 1]->getTransform()) * vec3(1.0f, 0.0f, 0.0f);
                    const vec3 a1 = mat3(links[i]->getTransform()) * vec3(1.0f, 0.0f, 0.0f);
                    bend = std::max(bend, std::acos(std::clamp(dot(a0, a1), -1.0f, 1.0f)) *
                                              57.29578f);
                }
            }
        }
        // The chain whips: at its tip the anchors part by centimetres in both engines (ODE's
        // chain has no cone).
        EXPECT_LT(apart, (cone ? 2.0f : 1.5f) * peer_apart) << "ODE's " << peer_apart;
        EXPECT_LE(most, start * 1.1) << "energy from " << start;
        free_bend = cone ? free_bend : bend;
        if (cone)
            EXPECT_LT(bend, 0.75f * free_bend);
    }
}

/******************************************************************************\
 *
 * Prismatic, cylindrical and suspension
 *
\******************************************************************************/

// The joints' rows are called twice a step with one iteration of the scene and of the joint.
const int RIG_CALLS = 2;

std::string rigNumber(double value) {
    char text[32];
    snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

// The angle between two directions, in degrees.
float rigAngle(const vec3 &a, const vec3 &b) {
    return std::acos(std::clamp(dot(normalize(a), normalize(b)), -1.0f, 1.0f)) * 57.29578f;
}

class SliderRigsTest : public JointRigsTest {
protected:
    void SetUp() override {
        JointRigsTest::SetUp();
        physics->setNumIterations(1);
    }
    // A box on a slider along x at the origin, made there and then moved to x.
    JointPrismatic *slider(BodyRigid *&box, float x = 0.0f) {
        box = rigBox(vec3(0.4f), mat4_identity);
        auto *joint = new JointPrismatic(box, rigGround(), vec3(0.0f), vec3(1.0f, 0.0f, 0.0f));
        box->setTransform(translate(x, 0.0f, 0.0f));
        return joint;
    }
    // How far the box's anchor is from the axis, and how far the box has turned, in degrees.
    static float across(const BodyRigid &box) {
        const vec3 p = box.getTransform().getColumn3(3);
        return std::sqrt(p.y * p.y + p.z * p.z);
    }
    static float turned(const quat &q) { return std::fabs(rigDegrees(q)); }
};

// A box of mass 1 on a slider with a spring of 20, released 0.3 from its rest distance under a
// gravity across the axis, oscillates with the period 2 pi / sqrt(2 spring) of the two spring
// calls a step (and of numpy's model of the step), and stays on its axis and unturned, as on
// ODE's slider pushed by the same spring force.
TEST_F(SliderRigsTest, ASliderSpringOscillates) {
    const float spring = 20.0f, start = 0.3f;
    BodyRigid *box = nullptr;
    JointPrismatic *joint = slider(box, start);
    joint->setLinearSpring(spring);
    box->setAngularVelocity(vec3(0.2f, -0.1f, 0.3f));
    RigOde ode;
    dBodyID peer = ode.box(vec3(0.4f), 1.0f, mat4_identity);
    dJointID peer_slider = dJointCreateSlider(ode.world, ode.group);
    dJointAttach(peer_slider, peer, nullptr);
    dJointSetSliderAxis(peer_slider, 1.0, 0.0, 0.0);
    dBodySetPosition(peer, start, 0.0, 0.0);
    dBodySetAngularVel(peer, 0.2, -0.1, 0.3);
    std::vector<float> ours, theirs;
    float off = 0.0f, turn = 0.0f, peer_off = 0.0f, peer_turn = 0.0f;
    for (int i = 0; i < 360; i++) {
        const vec3 p = RigOde::position(peer);
        dBodyAddForce(peer, -RIG_CALLS * spring * p.x, 0.0, 0.0);
        frame();
        ode.step();
        ours.push_back(joint->getCurrentLinearDistance());
        theirs.push_back(float(dJointGetSliderPosition(peer_slider)));
        off = std::max(off, across(*box));
        turn = std::max(turn, turned(box->getOrientation()));
        const vec3 q = RigOde::position(peer);
        peer_off = std::max(peer_off, std::sqrt(q.y * q.y + q.z * q.z));
        peer_turn = std::max(peer_turn, turned(RigOde::rotation(peer)));
    }
    const std::vector<double> periods = runPhysicsNumbers(
        "joint_rigs", "", {"period", rigNumber(spring), rigNumber(RIG_STEP), "2"});
    ASSERT_EQ(periods.size(), 2u);
    const double closed = 2.0 * M_PI / std::sqrt(RIG_CALLS * spring);
    EXPECT_NEAR(periods[1], closed, 1e-6);
    const double period = rigPeriod(ours), peer_period = rigPeriod(theirs);
    EXPECT_NEAR(period, closed, 0.02 * closed);
    EXPECT_NEAR(period, periods[0], 0.01 * periods[0]);
    EXPECT_NEAR(peer_period, closed, 0.02 * closed);
    EXPECT_NEAR(*std::max_element(ours.begin(), ours.end()), start, 0.02f);
    EXPECT_LT(off, 1e-3f) << "ODE's " << peer_off;
    EXPECT_LT(turn, 0.1f) << "ODE's " << peer_turn;
    EXPECT_LT(peer_off, 1e-3f);
}

// A box pushed by 10 N against limits of [-0.5, 0.5] comes to rest within 0.02 of the end, as
// on ODE's slider with the same stops; a motor of force F reaches its velocity within 1 %, no sooner
// than m v / (2 F); limits of [2, 2] hold the distance at 2.
TEST_F(SliderRigsTest, ASliderStopsAndDrives) {
    {
        SCOPED_TRACE("pushed against the stop");
        BodyRigid *box = nullptr;
        JointPrismatic *joint = slider(box);
        joint->setLinearLimitFrom(-0.5f);
        joint->setLinearLimitTo(0.5f);
        RigOde ode;
        dBodyID peer = ode.box(vec3(0.4f), 1.0f, mat4_identity);
        dJointID peer_slider = dJointCreateSlider(ode.world, ode.group);
        dJointAttach(peer_slider, peer, nullptr);
        dJointSetSliderAxis(peer_slider, 1.0, 0.0, 0.0);
        dJointSetSliderParam(peer_slider, dParamLoStop, -0.5);
        dJointSetSliderParam(peer_slider, dParamHiStop, 0.5);
        float farthest = 0.0f, peer_farthest = 0.0f;
        for (int i = 0; i < 180; i++) {
            box->addForce(vec3(10.0f, 0.0f, 0.0f));
            dBodyAddForce(peer, 10.0, 0.0, 0.0);
            frame();
            ode.step();
            farthest = std::max(farthest, joint->getCurrentLinearDistance());
            peer_farthest = std::max(peer_farthest, float(dJointGetSliderPosition(peer_slider)));
        }
        EXPECT_NEAR(joint->getCurrentLinearDistance(), 0.5f, 0.02f);
        // Both run past the stop as they reach it, ours by at most twice ODE's overshoot.
        EXPECT_LT(farthest - 0.5f, 2.0f * (peer_farthest - 0.5f)) << "ODE's " << peer_farthest;
        EXPECT_NEAR(float(dJointGetSliderPosition(peer_slider)), 0.5f, 0.02f);
        EXPECT_LT(across(*box), 1e-3f);
    }
    {
        SCOPED_TRACE("a motor");
        BodyRigid *box = nullptr;
        JointPrismatic *joint = slider(box);
        const float target = 1.5f, force = 2.0f;
        joint->setLinearVelocity(target);
        joint->setLinearForce(force);
        const float fewest = target / (float(RIG_CALLS) * force * RIG_STEP);
        int reached = -1;
        for (int i = 0; i < 120; i++) {
            frame();
            if (reached < 0 && joint->getCurrentLinearVelocity() >= target * 0.99f)
                reached = i + 1;
        }
        ASSERT_GT(reached, 0);
        EXPECT_GE(float(reached), fewest - 1.0f);
        EXPECT_NEAR(joint->getCurrentLinearVelocity(), target, 0.01f * target);
        EXPECT_LT(across(*box), 1e-3f);
    }
    {
        SCOPED_TRACE("limits [2, 2]");
        BodyRigid *box = nullptr;
        JointPrismatic *joint = slider(box);
        joint->setLinearLimitFrom(5.0f);
        joint->setLinearLimitTo(2.0f);
        EXPECT_EQ(joint->getLinearLimitFrom(), 2.0f);
        float worst = 0.0f;
        for (int i = 0; i < 240; i++) {
            frame();
            if (i >= 180)
                worst = std::max(worst, std::fabs(joint->getCurrentLinearDistance() - 2.0f));
        }
        EXPECT_LT(worst, 1e-2f);
    }
}

// A box on a cylindrical joint spun by its angular motor while its linear motor slides it
// keeps its axis on the joint's within 0.1 degrees and reaches both targets, as on ODE's piston
// with the same motors.
TEST_F(SliderRigsTest, ACylindricalJointSpinsAndSlides) {
    BodyRigid *box = rigBox(vec3(0.6f, 0.3f, 0.2f), mat4_identity);
    const vec3 x(1.0f, 0.0f, 0.0f);
    auto *joint = new JointCylindrical(box, rigGround(), vec3(0.0f), x);
    const float speed = 0.8f, spin = 4.0f;
    joint->setLinearVelocity(speed);
    joint->setLinearForce(3.0f);
    joint->setAngularVelocity(spin);
    joint->setAngularTorque(0.5f);
    RigOde ode;
    dBodyID peer = ode.box(vec3(0.6f, 0.3f, 0.2f), 1.0f, mat4_identity);
    dJointID piston = dJointCreatePiston(ode.world, ode.group);
    dJointAttach(piston, peer, nullptr);
    dJointSetPistonAnchor(piston, 0.0, 0.0, 0.0);
    dJointSetPistonAxis(piston, 1.0, 0.0, 0.0);
    dJointSetPistonParam(piston, dParamVel, speed);
    dJointSetPistonParam(piston, dParamFMax, 3.0);
    dJointSetPistonParam(piston, dParamVel2, spin);
    dJointSetPistonParam(piston, dParamFMax2, 0.5);
    float apart = 0.0f, peer_apart = 0.0f;
    for (int i = 0; i < 240; i++) {
        frame();
        ode.step();
        apart = std::max(apart, rigAngle(mat3(box->getTransform()) * joint->getAxis0(), x));
        const quat q = RigOde::rotation(peer);
        peer_apart = std::max(peer_apart, rigAngle(q * x, x));
    }
    EXPECT_LT(apart, 0.1f) << "ODE's " << peer_apart;
    EXPECT_LT(peer_apart, 0.1f);
    EXPECT_NEAR(joint->getCurrentLinearVelocity(), speed, 0.01f * speed);
    EXPECT_NEAR(joint->getCurrentAngularVelocity(), spin, 0.01f * spin);
    EXPECT_NEAR(float(dJointGetPistonPositionRate(piston)), speed, 0.01f * speed);
    EXPECT_NEAR(std::fabs(float(dJointGetPistonAngleRate(piston))), spin, 0.01f * spin);
    const vec3 p = box->getTransform().getColumn3(3);
    EXPECT_LT(std::sqrt(p.y * p.y + p.z * p.z), 1e-3f);
}

// A wheel hung from a static chassis by a suspension with a spring and damping settles at the
// distance numpy's model of the spring and damping rows gives; the axle motor drives its spin
// to the target, and with the axle damping a spin of 10 decays as exp(-2 damping t).
TEST_F(SliderRigsTest, AWheelOnASuspension) {
    const float spring = 50.0f, damping = 5.0f;
    BodyRigid *wheel = rigBox(vec3(0.2f, 0.6f, 0.6f), translate(0.0f, 0.0f, -1.0f), 2.0f);
    auto *joint = new JointSuspension(rigGround(), wheel);
    EXPECT_NEAR(length(joint->getWorldAnchor() - vec3(0.0f, 0.0f, -1.0f)), 0.0f, 1e-6f);
    joint->setLinearSpring(spring);
    joint->setLinearDamping(damping);
    joint->setAngularVelocity(5.0f);
    joint->setAngularTorque(1.0f);
    const std::vector<double> settle =
        runPhysicsNumbers("joint_rigs", "",
                          {"settle", rigNumber(spring), rigNumber(RIG_STEP), "2",
                           rigNumber(RIG_G), rigNumber(damping)});
    ASSERT_EQ(settle.size(), 1u);
    // ODE's hinge-2 on a kinematic chassis, its suspension the spring and damper of our two
    // calls a step (stiffness 2 m spring, damper 2 m damping): it rests at m g / stiffness.
    RigOde ode;
    dBodyID chassis = ode.box(vec3(1.0f), 1.0f, mat4_identity);
    dBodySetKinematic(chassis);
    dBodyID peer = ode.box(vec3(0.2f, 0.6f, 0.6f), 2.0f, translate(0.0f, 0.0f, -1.0f));
    dJointID hinge2 = dJointCreateHinge2(ode.world, ode.group);
    dJointAttach(hinge2, chassis, peer);
    dJointSetHinge2Anchor(hinge2, 0.0, 0.0, -1.0);
    const dReal steer[3] = {0.0, 0.0, 1.0}, axle_axis[3] = {1.0, 0.0, 0.0};
    dJointSetHinge2Axes(hinge2, steer, axle_axis);
    const double kp = RIG_CALLS * 2.0 * spring, kd = RIG_CALLS * 2.0 * damping;
    dJointSetHinge2Param(hinge2, dParamSuspensionERP, RIG_STEP * kp / (RIG_STEP * kp + kd));
    dJointSetHinge2Param(hinge2, dParamSuspensionCFM, 1.0 / (RIG_STEP * kp + kd));
    dJointSetHinge2Param(hinge2, dParamLoStop, 0.0);
    dJointSetHinge2Param(hinge2, dParamHiStop, 0.0);
    dJointSetHinge2Param(hinge2, dParamVel2, 5.0);
    dJointSetHinge2Param(hinge2, dParamFMax2, 1.0);
    float widest = 0.0f;
    for (int i = 0; i < 240; i++) {
        frame();
        ode.step();
        widest = std::max(widest, joint->getCurrentLinearDistance());
    }
    const float peer_rest = -1.0f - RigOde::position(peer).z;
    EXPECT_NEAR(peer_rest, 2.0f * RIG_G / kp, 0.02f * 2.0f * RIG_G / kp);
    EXPECT_NEAR(std::fabs(float(dJointGetHinge2Angle2Rate(hinge2))), 5.0f, 0.05f);
    // Ours rests a few percent higher than a continuous spring: the damping call after each
    // spring call takes part of the spring's push (numpy's model has it).
    EXPECT_NEAR(joint->getCurrentLinearDistance(), settle[0], 0.02 * settle[0])
        << "ODE's " << peer_rest;
    EXPECT_GT(widest, 1.05f * settle[0]) << "it fell past its rest and came back";
    EXPECT_NEAR(joint->getCurrentAngularVelocity(), 5.0f, 0.05f);
    const vec3 p = wheel->getTransform().getColumn3(3);
    EXPECT_LT(std::sqrt(p.x * p.x + p.y * p.y), 1e-3f);

    // The motor off, the axle damping on: the spin decays at twice the damping a second.
    joint->setAngularTorque(0.0f);
    const float axle = 1.5f;
    joint->setAngularDamping(axle);
    wheel->setAngularVelocity(vec3(10.0f, 0.0f, 0.0f));
    for (int i = 1; i <= 60; i++) {
        frame();
        if (i % 20 == 0) {
            const float t = float(i) * RIG_STEP, expected = 10.0f * std::exp(-2.0f * axle * t);
            EXPECT_NEAR(std::fabs(joint->getCurrentAngularVelocity()), expected, 0.02f * expected)
                << t;
        }
    }
}

} // namespace
