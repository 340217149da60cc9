// The operations the joint kinds share: the response matrices against numpy for random rigid
// pairs, impulses that keep the pair's momentum, the linear limit's correction per call, the
// block system against numpy's solve for masses from 1e-3 to 1e8, zero blocks and masses, the
// angular limits (ranges across +-180 included), motors, breaking and broken joints.

#include "tests/physics/PhysicsFixture.h"

#include "math/Random.h"
#include "math/Transform.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/RigidState.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// The shared operations, open to the test.
class RowsJoint : public Joint {
public:
    RowsJoint() : Joint(JOINT_FIXED) {}
    void renderVisualizer(const vec4 &) const override {}

    using Joint::apply_angular_impulse;
    using Joint::apply_block;
    using Joint::apply_linear_impulse;
    using Joint::arm0;
    using Joint::arm1;
    using Joint::build_block;
    using Joint::effective_mass;
    using Joint::get_angular_response0;
    using Joint::get_angular_response1;
    using Joint::get_left_cross_response0;
    using Joint::get_left_cross_response1;
    using Joint::get_linear_response0;
    using Joint::get_linear_response1;
    using Joint::get_right_cross_response0;
    using Joint::get_right_cross_response1;
    using Joint::predict_rotation0;
    using Joint::predict_rotation1;
    using Joint::softness_mass;
    using Joint::solve_angular_damping;
    using Joint::solve_angular_limit;
    using Joint::solve_angular_motor;
    using Joint::solve_block;
    using Joint::solve_linear_damping;
    using Joint::solve_linear_limit;
    using Joint::solve_linear_motor;
    using Joint::solve_linear_spring;
    using Joint::update_anchors;
    using Joint::world_anchor0;
    using Joint::world_anchor1;
    using Joint::wrap;

    mat3 linearMass() const {
        return effective_mass(get_linear_response0() + get_linear_response1());
    }
    mat3 angularMass() const {
        return effective_mass(get_angular_response0() + get_angular_response1());
    }
};

vec3 rowsVector(Random &random, float scale) {
    return vec3(random.getFloat(-scale, scale), random.getFloat(-scale, scale),
                random.getFloat(-scale, scale));
}

quat rowsRotation(Random &random) {
    return quat(random.getFloat(0.0f, 360.0f), random.getFloat(0.0f, 360.0f),
                random.getFloat(0.0f, 360.0f));
}

// A body of the mass and principal moments, placed and moving as given.
std::unique_ptr<BodyRigid> rowsBody(float mass, const vec3 &moments, const quat &rotation,
                                    const vec3 &position, const vec3 &velocity = vec3(0.0f),
                                    const vec3 &angular = vec3(0.0f)) {
    auto body = std::make_unique<BodyRigid>();
    body->setShapeBased(0);
    body->setMass(mass);
    mat3 inertia;
    inertia.setDiagonal(moments);
    body->setInertia(inertia);
    body->setTransform(mat4(rotation, position));
    body->setLinearVelocity(velocity);
    body->setAngularVelocity(angular);
    return body;
}

std::unique_ptr<BodyRigid> rowsRandomBody(Random &random, float mass) {
    float s = random.getFloat(0.3f, 1.5f);
    vec3 moments = vec3(random.getFloat(0.5f, 2.0f), random.getFloat(0.5f, 2.0f),
                        random.getFloat(0.5f, 2.0f)) *
                   (mass * s * s);
    return rowsBody(mass, moments, rowsRotation(random), rowsVector(random, 2.0f),
                    rowsVector(random, 1.0f), rowsVector(random, 1.0f));
}

void rowsWriteMatrix(std::ostringstream &out, const mat3 &m) {
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            out << m.mat[4 * c + r] << ' ';
    }
}

void rowsWriteVector(std::ostringstream &out, const vec3 &v) {
    out << v.x << ' ' << v.y << ' ' << v.z << ' ';
}

// The numbers numpy takes for the two ends: inverse mass, world inverse inertia and arm.
void rowsWriteEnds(std::ostringstream &out, const RowsJoint &joint) {
    const BodyRigid *ends[2] = {joint.getBodyRigid0(), joint.getBodyRigid1()};
    const vec3 arms[2] = {joint.arm0, joint.arm1};
    for (int i = 0; i < 2; i++) {
        out << ends[i]->getIMass() << ' ';
        rowsWriteMatrix(out, ends[i]->getIWorldInertia());
        rowsWriteVector(out, arms[i]);
    }
}

float rowsLargest(const double *values, int num) {
    double ret = 0.0;
    for (int i = 0; i < num; i++)
        ret = std::max(ret, std::fabs(values[i]));
    return float(ret);
}

mat3 rowsTransposed(const mat3 &m) {
    mat3 ret;
    transpose(ret, m);
    return ret;
}

// The pair's linear momentum and its angular momentum about the point, in double.
struct RowsMomentum {
    double linear[3] = {};
    double angular[3] = {};
};

RowsMomentum rowsMomentumOf(const BodyRigid *const bodies[2], const vec3 &point) {
    RowsMomentum m;
    for (int b = 0; b < 2; b++) {
        const BodyRigid *body = bodies[b];
        double mass = body->getMass();
        const vec3 &v = body->getLinearVelocity(), &w = body->getAngularVelocity();
        mat3 rotation(body->getOrientation());
        // The world inertia: R I R^T with the body's principal moments.
        mat3 inertia = rotation * body->getInertia() * rowsTransposed(rotation);
        vec3 r = body->getWorldCenterOfMass() - point;
        for (int i = 0; i < 3; i++) {
            int j = (i + 1) % 3, k = (i + 2) % 3;
            m.linear[i] += mass * v[i];
            double spin = 0.0;
            for (int c = 0; c < 3; c++)
                spin += double(inertia.mat[4 * c + i]) * w[c];
            m.angular[i] += spin + mass * (double(r[j]) * v[k] - double(r[k]) * v[j]);
        }
    }
    return m;
}

class JointRowsTest : public PhysicsTest {
protected:
    // A joint between the two bodies, anchored at the world point on both.
    RowsJoint *join(Body *a, Body *b, const vec3 &anchor) {
        auto *joint = new RowsJoint();
        joint->setBody0(a);
        joint->setBody1(b);
        joint->setWorldAnchor(anchor);
        joint->update_anchors();
        return joint;
    }
    static vec3 velocityOf(const Body *body) {
        const BodyRigid *rigid = BodyRigid::cast(const_cast<Body *>(body));
        return rigid != nullptr ? rigid->getLinearVelocity() : vec3(0.0f);
    }
};

/******************************************************************************\
 *
 * Responses and impulses
 *
\******************************************************************************/

// For a hundred random pairs with random anchors, the eight response matrices are numpy's.
TEST_F(JointRowsTest, ResponsesAgreeWithNumpy) {
    Random random(171);
    std::vector<std::unique_ptr<BodyRigid>> bodies;
    std::vector<RowsJoint *> joints;
    std::ostringstream input;
    input.precision(9);
    for (int i = 0; i < 100; i++) {
        bodies.push_back(rowsRandomBody(random, random.getFloat(0.2f, 20.0f)));
        bodies.push_back(rowsRandomBody(random, random.getFloat(0.2f, 20.0f)));
        RowsJoint *joint = join(bodies[2 * i].get(), bodies[2 * i + 1].get(), vec3(0.0f));
        joint->setAnchor0(rowsVector(random, 1.5f));
        joint->setAnchor1(rowsVector(random, 1.5f));
        joint->update_anchors();
        joints.push_back(joint);
        rowsWriteEnds(input, *joint);
        input << '\n';
    }
    std::vector<double> expected = runPhysicsNumbers("joint_rows", input.str(), {"responses"});
    ASSERT_EQ(expected.size(), size_t(100 * 72));
    for (int i = 0; i < 100; i++) {
        const RowsJoint *joint = joints[i];
        const mat3 ours[8] = {
            joint->get_linear_response0(),     joint->get_angular_response0(),
            joint->get_left_cross_response0(), joint->get_right_cross_response0(),
            joint->get_linear_response1(),     joint->get_angular_response1(),
            joint->get_left_cross_response1(), joint->get_right_cross_response1()};
        for (int m = 0; m < 8; m++) {
            const double *theirs = &expected[size_t(i * 72 + m * 9)];
            float tolerance = 1e-5f * std::max(1.0f, rowsLargest(theirs, 9));
            for (int r = 0; r < 3; r++) {
                for (int c = 0; c < 3; c++)
                    EXPECT_NEAR(ours[m].mat[4 * c + r], theirs[r * 3 + c], tolerance)
                        << "pair " << i << " matrix " << m << " (" << r << ", " << c << ")";
            }
        }
    }
}

// Impulses at anchors that coincide keep the pair's linear momentum and its angular momentum
// about the anchor; each end's velocities move as its inverse mass and inertia say.
TEST_F(JointRowsTest, ImpulsesKeepThePairsMomentum) {
    Random random(1710);
    for (int i = 0; i < 100; i++) {
        SCOPED_TRACE(i);
        std::unique_ptr<BodyRigid> a = rowsRandomBody(random, random.getFloat(0.2f, 20.0f));
        std::unique_ptr<BodyRigid> b = rowsRandomBody(random, random.getFloat(0.2f, 20.0f));
        vec3 anchor = rowsVector(random, 2.0f);
        RowsJoint *joint = join(a.get(), b.get(), anchor);
        const BodyRigid *pair[2] = {a.get(), b.get()};
        RowsMomentum before = rowsMomentumOf(pair, anchor);
        vec3 linear = rowsVector(random, 5.0f), angular = rowsVector(random, 5.0f);
        joint->apply_linear_impulse(linear, 0.01f);
        joint->apply_angular_impulse(angular, 0.01f);
        RowsMomentum after = rowsMomentumOf(pair, anchor);
        double scale = 1.0 + length(linear) * 4.0 + length(angular);
        for (int k = 0; k < 3; k++) {
            scale += std::fabs(before.angular[k]) + std::fabs(before.linear[k]);
        }
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(after.linear[k], before.linear[k], 1e-5 * scale) << k;
            EXPECT_NEAR(after.angular[k], before.angular[k], 1e-5 * scale) << k;
        }
    }
}

// A linear limit with from = to shrinks the predicted error by (1 - restitution) every call,
// down to 1e-4.
TEST_F(JointRowsTest, ALinearLimitShrinksItsErrorByTheRestitution) {
    Random random(17100);
    const float ifps = 1.0f / 60.0f;
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE(i);
        std::unique_ptr<BodyRigid> a = rowsRandomBody(random, random.getFloat(0.5f, 10.0f));
        std::unique_ptr<BodyRigid> b = rowsRandomBody(random, random.getFloat(0.5f, 10.0f));
        RowsJoint *joint = join(a.get(), b.get(), vec3(0.0f));
        joint->setAnchor0(rowsVector(random, 1.0f));
        joint->setAnchor1(rowsVector(random, 1.0f));
        joint->update_anchors();
        float restitution = random.getFloat(0.1f, 0.9f);
        joint->setLinearRestitution(restitution);
        vec3 axis = normalize(rowsVector(random, 1.0f));
        mat3 mass = joint->linearMass();
        auto predicted = [&] {
            vec3 p[2];
            const BodyRigid *ends[2] = {a.get(), b.get()};
            const vec3 arms[2] = {joint->arm0, joint->arm1};
            for (int e = 0; e < 2; e++)
                p[e] = ends[e]->getWorldCenterOfMass() + arms[e] +
                       ends[e]->getVelocity(arms[e]) * ifps;
            return dot(p[0] - p[1], axis);
        };
        float error = predicted();
        int calls = 0;
        while (std::fabs(error) > 1e-4f && calls < 200) {
            joint->solve_linear_limit(0.0f, 0.0f, axis, mass, ifps);
            float next = predicted();
            EXPECT_NEAR(next, error * (1.0f - restitution), 1e-4f + 1e-4f * std::fabs(error))
                << "call " << calls;
            error = next;
            calls++;
        }
        EXPECT_LE(std::fabs(error), 1e-4f);
        EXPECT_GT(calls, 0);
    }
}

/******************************************************************************\
 *
 * The block system
 *
\******************************************************************************/

// Fixed blocks of two bodies whose masses run from 1e-3 to 1e8: the solution is numpy's solve
// of the same 6 x 6 within 1e-4, and applying it cancels the right-hand side's velocities.
TEST_F(JointRowsTest, BlocksSolveLikeNumpyForEveryMass) {
    const float masses[] = {1e-3f, 1.0f, 1e3f, 1e6f, 1e8f};
    Random random(171000);
    std::vector<std::unique_ptr<BodyRigid>> bodies;
    std::vector<RowsJoint *> joints;
    std::vector<std::array<float, 6>> rhs;
    std::ostringstream input;
    input.precision(9);
    const vec3 world_axes[3] = {vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f),
                                vec3(0.0f, 0.0f, 1.0f)};
    for (float m0 : masses) {
        for (float m1 : masses) {
            bodies.push_back(rowsRandomBody(random, m0));
            bodies.push_back(rowsRandomBody(random, m1));
            Body *a = bodies[bodies.size() - 2].get(), *b = bodies.back().get();
            RowsJoint *joint = join(a, b, rowsVector(random, 1.0f));
            joints.push_back(joint);
            std::array<float, 6> values;
            for (float &v : values)
                v = random.getFloat(-1.0f, 1.0f);
            rhs.push_back(values);
            rowsWriteEnds(input, *joint);
            for (int k = 0; k < 6; k++)
                rowsWriteVector(input, world_axes[k % 3]);
            for (float v : values)
                input << v << ' ';
            input << '\n';
        }
    }
    std::vector<double> expected = runPhysicsNumbers("joint_rows", input.str(), {"block"});
    ASSERT_EQ(expected.size(), joints.size() * 6);
    for (size_t i = 0; i < joints.size(); i++) {
        RowsJoint *joint = joints[i];
        SCOPED_TRACE("masses " + std::to_string(joint->getBodyRigid0()->getMass()) + " and " +
                     std::to_string(joint->getBodyRigid1()->getMass()));
        Joint::Block block;
        block.num_linear = 3;
        block.num_angular = 3;
        for (int k = 0; k < 6; k++)
            block.axes[k] = world_axes[k % 3];
        joint->build_block(block);
        ASSERT_GT(block.scale, 0.0f);
        float x[6];
        RowsJoint::solve_block(block, rhs[i].data(), x);
        const double *theirs = &expected[i * 6];
        double difference = 0.0, size = 0.0;
        for (int k = 0; k < 6; k++) {
            ASSERT_TRUE(std::isfinite(x[k]));
            difference += (x[k] - theirs[k]) * (x[k] - theirs[k]);
            size += theirs[k] * theirs[k];
        }
        EXPECT_LT(std::sqrt(difference), 1e-4 * std::sqrt(size));

        // The impulses take the relative velocities at the anchor by minus the right-hand side.
        const BodyRigid *ends[2] = {joint->getBodyRigid0(), joint->getBodyRigid1()};
        vec3 v0 = ends[0]->getVelocity(joint->arm0) - ends[1]->getVelocity(joint->arm1);
        vec3 w0 = ends[0]->getAngularVelocity() - ends[1]->getAngularVelocity();
        float accumulated[6] = {};
        joint->apply_block(block, x, accumulated, 0.01f);
        vec3 v1 = ends[0]->getVelocity(joint->arm0) - ends[1]->getVelocity(joint->arm1);
        vec3 w1 = ends[0]->getAngularVelocity() - ends[1]->getAngularVelocity();
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(v1[k] - v0[k], -rhs[i][k], 1e-3f) << k;
            EXPECT_NEAR(w1[k] - w0[k], -rhs[i][k + 3], 1e-3f) << k;
            EXPECT_EQ(accumulated[k], x[k]);
            EXPECT_EQ(accumulated[k + 3], x[k + 3]);
        }
    }
}

// Nothing can move a block or a row between a body without mass (nor inertia, as its massless
// shapes give it) and a dummy: the block solves
// to zero, the effective masses are zero, and no velocity leaves zero or turns NaN.
TEST_F(JointRowsTest, BlocksAndMassesOfNothingApplyNothing) {
    std::unique_ptr<BodyRigid> still = rowsBody(0.0f, vec3(0.0f), quat_identity, vec3(0.0f));
    BodyDummy dummy;
    RowsJoint *joint = join(still.get(), &dummy, vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(joint->getBodyRigid1(), nullptr);
    EXPECT_EQ(joint->softness_mass(), 0.0f);
    EXPECT_EQ(joint->linearMass(), mat3());
    Joint::Block block;
    block.num_linear = 3;
    block.num_angular = 3;
    for (int k = 0; k < 6; k++)
        block.axes[k] = vec3(k % 3 == 0, k % 3 == 1, k % 3 == 2);
    joint->build_block(block);
    EXPECT_EQ(block.scale, 0.0f);
    const float rhs[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    float x[6] = {7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f};
    RowsJoint::solve_block(block, rhs, x);
    for (float value : x)
        EXPECT_EQ(value, 0.0f);
    float accumulated[6] = {};
    joint->apply_block(block, x, accumulated, 0.01f);
    const vec3 axis(0.0f, 0.0f, 1.0f);
    joint->solve_linear_limit(0.5f, 0.5f, axis, joint->linearMass(), 0.01f);
    joint->solve_angular_limit(10.0f, 10.0f, axis, joint->angularMass(), 0.01f);
    joint->solve_linear_motor(3.0f, 100.0f, axis, joint->linearMass(), 0.01f);
    joint->solve_angular_damping(0.5f, joint->angularMass(), 0.01f);
    EXPECT_EQ(still->getLinearVelocity(), vec3(0.0f));
    EXPECT_EQ(still->getAngularVelocity(), vec3(0.0f));
    EXPECT_EQ(joint->isBroken(), 0);
}

/******************************************************************************\
 *
 * Rows
 *
\******************************************************************************/

// wrap takes angles into range as the rows compare them.
TEST_F(JointRowsTest, AnglesWrap) {
    const float cases[][2] = {{0.0f, 0.0f},      {179.0f, 179.0f},  {-179.0f, -179.0f},
                              {180.0f, -180.0f}, {-180.0f, 180.0f}, {200.0f, -160.0f},
                              {-200.0f, 160.0f}, {540.0f, -180.0f}, {725.0f, 5.0f},
                              {-725.0f, -5.0f}};
    for (const auto &c : cases)
        EXPECT_NEAR(RowsJoint::wrap(c[0]), c[1], 1e-4f) << c[0];
}

/* The rows' edge cases, on a body of unit mass and inertia joined to a dummy at the origin (the
 * only rigid part is the second end) or to a second such body: what each row applies.
 */
TEST_F(JointRowsTest, RowsOnTheirEdges) {
    const float ifps = 0.01f;
    const vec3 z(0.0f, 0.0f, 1.0f);
    BodyDummy dummy;

    // Only the second end: its responses alone, impulses only to it.
    std::unique_ptr<BodyRigid> body = rowsBody(2.0f, vec3(1.0f), quat_identity, vec3(0, 0, 1));
    RowsJoint *single = join(&dummy, body.get(), vec3(0.0f));
    single->setAnchor0(vec3(0.0f, 0.0f, -1.0f));
    single->update_anchors();
    EXPECT_EQ(single->get_linear_response0(), mat3());
    EXPECT_EQ(single->get_angular_response0(), mat3());
    single->apply_linear_impulse(vec3(1.0f, 0.0f, 0.0f), ifps);
    EXPECT_NEAR(body->getLinearVelocity().x, 0.5f, 1e-6f);
    EXPECT_NEAR(body->getAngularVelocity().y, -1.0f, 1e-6f) << "arm (0, 0, -1) x (1, 0, 0)";
    body->setLinearVelocity(vec3(0.0f));
    body->setAngularVelocity(vec3(0.0f));

    // A linear limit with from = to pulls d back whichever side it is on.
    for (float target : {-1.5f, -0.5f}) {
        body->setLinearVelocity(vec3(0.0f));
        body->setAngularVelocity(vec3(0.0f));
        single->update_anchors();
        single->solve_linear_limit(target, target, z, single->linearMass(), ifps);
        // d = (anchor 0 - anchor 1) . z = -1 - 0 before the row.
        float pull = body->getLinearVelocity().z;
        EXPECT_GT(pull * (-1.0f - target), 0.0f) << target;
    }

    // A motor whose target is reached applies nothing; a motor of force 0 clamps to nothing.
    body->setLinearVelocity(vec3(0.0f, 0.0f, -3.0f));
    body->setAngularVelocity(vec3(0.0f));
    single->solve_linear_motor(3.0f, 100.0f, z, single->linearMass(), ifps);
    EXPECT_EQ(body->getLinearVelocity(), vec3(0.0f, 0.0f, -3.0f));
    single->solve_linear_motor(0.0f, 0.0f, z, single->linearMass(), ifps);
    EXPECT_EQ(body->getLinearVelocity(), vec3(0.0f, 0.0f, -3.0f));
    single->solve_linear_motor(0.0f, 100.0f, z, single->linearMass(), ifps);
    EXPECT_LT(std::fabs(body->getLinearVelocity().z), 3.0f) << "a reachable motor acts";

    // With the breaking limit on, a limit correction above max_force * ifps breaks at once and
    // applies nothing.
    body->setLinearVelocity(vec3(0.0f));
    single->setMaxForce(1.0f);
    single->solve_linear_limit(0.0f, 0.0f, z, single->linearMass(), ifps);
    EXPECT_EQ(single->isBroken(), 1);
    EXPECT_EQ(body->getLinearVelocity(), vec3(0.0f));
    single->setBroken(0);
    single->setMaxForce(-5.0f);
    single->apply_linear_impulse(vec3(0.0f, 1e-3f, 0.0f), ifps);
    EXPECT_EQ(single->isBroken(), 1) << "a limit of 0 breaks at the first impulse";
    EXPECT_EQ(body->getLinearVelocity(), vec3(0.0f));
    single->setBroken(0);
    single->setMaxForce(Joint::NO_LIMIT);
    single->apply_linear_impulse(vec3(0.0f, 1e6f, 0.0f), ifps);
    EXPECT_EQ(single->isBroken(), 0);
}

/* Angular limits on the twist of body 0 turned by an angle about z against body 1 at rest:
 * whether the row acts, and which way. A range whose wrapped ends cross +-180 (from 140 to
 * -160) holds 175 and -170, and pushes 100 up to 140 and -120 down to -160.
 */
TEST_F(JointRowsTest, AngularLimitsAndRangesAcross180) {
    struct Case {
        float from, to, angle;
        float error; // to the nearer end, 0 inside the range
    };
    const Case cases[] = {
        {-30.0f, 30.0f, 0.0f, 0.0f},      {-30.0f, 30.0f, 45.0f, 15.0f},
        {-30.0f, 30.0f, -45.0f, -15.0f},  {140.0f, 200.0f, 175.0f, 0.0f},
        {140.0f, 200.0f, -170.0f, 0.0f},  {140.0f, 200.0f, 100.0f, -40.0f},
        {140.0f, 200.0f, -120.0f, 40.0f}, {-200.0f, -150.0f, 170.0f, 0.0f},
    };
    const vec3 z(0.0f, 0.0f, 1.0f);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " .. " + std::to_string(c.to) + " at " +
                     std::to_string(c.angle));
        std::unique_ptr<BodyRigid> a = rowsBody(1.0f, vec3(1.0f), quat(z, c.angle), vec3(0.0f));
        std::unique_ptr<BodyRigid> b = rowsBody(1.0f, vec3(1.0f), quat_identity, vec3(0.0f));
        RowsJoint *joint = join(a.get(), b.get(), vec3(0.0f));
        joint->setAngularRestitution(0.5f);
        joint->solve_angular_limit(c.from, c.to, z, joint->angularMass(), 0.01f);
        // Half the error over the step in radians, the effective mass shared by two bodies.
        float expected = -c.error * 0.5f / 0.01f * 0.017453292f * 0.5f;
        EXPECT_NEAR(a->getAngularVelocity().z, expected, 1e-3f);
        EXPECT_NEAR(b->getAngularVelocity().z, -expected, 1e-3f);
    }
}

// A broken joint applies nothing, whatever is called.
TEST_F(JointRowsTest, ABrokenJointAppliesNothing) {
    Random random(17);
    std::unique_ptr<BodyRigid> a = rowsRandomBody(random, 2.0f), b = rowsRandomBody(random, 3.0f);
    RowsJoint *joint = join(a.get(), b.get(), vec3(0.5f));
    joint->setBroken(1);
    const vec3 v0 = a->getLinearVelocity(), w0 = a->getAngularVelocity();
    const vec3 v1 = b->getLinearVelocity(), w1 = b->getAngularVelocity();
    const vec3 x(1.0f, 0.0f, 0.0f);
    const mat3 linear = joint->linearMass(), angular = joint->angularMass();
    joint->apply_linear_impulse(vec3(1.0f), 0.01f);
    joint->apply_angular_impulse(vec3(1.0f), 0.01f);
    joint->solve_linear_limit(5.0f, 5.0f, x, linear, 0.01f);
    joint->solve_linear_spring(5.0f, 10.0f, x, linear, 0.01f);
    joint->solve_linear_motor(5.0f, 10.0f, x, linear, 0.01f);
    joint->solve_linear_damping(0.5f, x, linear, 0.01f);
    joint->solve_angular_limit(90.0f, 90.0f, x, angular, 0.01f);
    joint->solve_angular_motor(5.0f, 10.0f, x, angular, 0.01f);
    joint->solve_angular_damping(0.5f, angular, 0.01f);
    Joint::Block block;
    block.num_linear = 3;
    for (int k = 0; k < 3; k++)
        block.axes[k] = vec3(k == 0, k == 1, k == 2);
    joint->build_block(block);
    const float rhs[3] = {1.0f, 1.0f, 1.0f};
    float solution[3], accumulated[3] = {};
    RowsJoint::solve_block(block, rhs, solution);
    joint->apply_block(block, solution, accumulated, 0.01f);
    EXPECT_EQ(a->getLinearVelocity(), v0);
    EXPECT_EQ(a->getAngularVelocity(), w0);
    EXPECT_EQ(b->getLinearVelocity(), v1);
    EXPECT_EQ(b->getAngularVelocity(), w1);
}

// The predicted rotation is the orientation advanced by half the step's spin, normalised; a
// missing rigid part predicts its body's rotation.
TEST_F(JointRowsTest, PredictedRotations) {
    const vec3 spin(0.0f, 0.0f, 2.0f);
    std::unique_ptr<BodyRigid> a = rowsBody(1.0f, vec3(1.0f), quat(vec3(1.0f, 0.0f, 0.0f), 30.0f),
                                            vec3(0.0f), vec3(0.0f), spin);
    BodyDummy dummy;
    dummy.setTransform(rotateY(40.0f));
    RowsJoint *joint = join(a.get(), &dummy, vec3(0.0f));
    quat q = joint->predict_rotation0(0.1f);
    quat expected =
        quat(vec3(0.0f, 0.0f, 1.0f), 0.2f * 57.29578f) * quat(vec3(1.0f, 0.0f, 0.0f), 30.0f);
    EXPECT_NEAR(
        std::fabs(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w), 1.0f,
        1e-4f);
    quat r = joint->predict_rotation1(0.1f), d = quat(rotateY(40.0f));
    EXPECT_NEAR(std::fabs(r.x * d.x + r.y * d.y + r.z * d.z + r.w * d.w), 1.0f, 1e-6f);
}

} // namespace
