// The physics step through Physics::update: a bounce, a box on slopes and a resting column
// against the closed forms of numpy; a wall of boxes and a heap of spheres standing in ours and
// in Bullet; the threaded step equal to the single one byte for byte with its callbacks in the
// same order; snapshots that replay a run; impulses to other islands waiting for the end pass.

#include "tests/physics/BulletScene.h"
#include "tests/physics/SceneFixture.h"
#include "tests/physics/ShapeFixture.h"

#include "corelib/Buffer.h"
#include "corelib/CPUExt.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

// The numbers physics_scenes.py prints for the evaluation, in order.
std::vector<double> sceneOracle(const char *evaluation, const std::string &input) {
    return runPhysicsNumbers("physics_scenes", input, {evaluation});
}

// The rest counter a body's snapshot part holds after its motion, placement and at_rest byte.
int restCounter(const BodyRigid &body) {
    Buffer bytes;
    EXPECT_EQ(body.save_flags(bytes), 1);
    const unsigned char *data = bytes.getData();
    int at = 1 + (data[0] ? 24 : 0);
    at += 1 + (data[at] ? 24 : 0);
    at += 12 + 16 + 1;
    int counter = 0;
    std::memcpy(&counter, data + at, 4);
    return counter;
}

// The deepest contact a body holds.
float deepestContact(const Body &body) {
    float deepest = 0.0f;
    for (int k = 0; k < body.getNumContacts(); k++)
        deepest = std::max(deepest, body.getContactDepth(k));
    return deepest;
}

// A rigid body that gives another one an impulse at a world point at the end of each step. It
// reads nothing of the other body, which another island may be moving at the same time.
class PushingBody : public BodyRigid {
public:
    using BodyRigid::BodyRigid;
    void solve_end(float ifps) override {
        BodyRigid::solve_end(ifps);
        if (target != nullptr)
            engine_globals.physics->addWorldImpulse(this, target, point, impulse);
    }
    BodyRigid *target = nullptr;
    vec3 point;
    vec3 impulse;
};

using PhysicsStepTest = SceneTest;

/******************************************************************************\
 *
 * Closed forms
 *
\******************************************************************************/

// A ball dropped on a floor with the pair's restitution 0.5 stops in the step of the impact and
// leaves one step later at 0.5 v - 0.5 g ifps, v its speed coming in.
TEST_F(PhysicsStepTest, ABounceLeavesAtHalfTheSpeed) {
    addFloor(mat4_identity, 0.5f, 1.0f);
    BodyRigid *ball = addSphere(0.5f, translate(0.0f, 0.0f, 1.5f));
    ball->getShape(0)->setRestitution(0.5f);
    float coming = 0.0f;
    int impact = -1;
    for (int s = 0; s < 120 && impact == -1; s++) {
        float before = ball->getLinearVelocity().z;
        frame();
        if (ball->getNumContacts() > 0 && std::fabs(ball->getLinearVelocity().z) < 1e-3f) {
            impact = s;
            coming = -before;
        }
    }
    ASSERT_NE(impact, -1);
    frame();
    std::ostringstream input;
    input << coming << ' ' << -physics->getGravity().z << ' ' << physics->getIFps() << " 0.5\n";
    std::vector<double> expected = sceneOracle("bounce", input.str());
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_NEAR(ball->getLinearVelocity().z, expected[0], 0.01 * expected[0]);
}

// A box on a slope slides once tan(angle) passes the product of the two frictions, at
// g (sin - mu cos) along the slope; below it, it stays (the solver lets it creep by millimetres
// at most, with no acceleration).
TEST_F(PhysicsStepTest, ABoxOnASlope) {
    struct Case {
        float angle, box_friction, slope_friction;
    };
    const Case cases[] = {
        {15.0f, 0.5f, 1.0f}, {20.0f, 0.5f, 1.0f}, {30.0f, 0.5f, 1.0f},
        {40.0f, 0.5f, 1.0f}, {5.0f, 0.3f, 0.5f},  {15.0f, 0.3f, 0.5f},
    };
    std::ostringstream input;
    for (const Case &c : cases)
        input << c.angle << ' ' << c.box_friction * c.slope_friction << ' '
              << -physics->getGravity().z << '\n';
    std::vector<double> expected = sceneOracle("slope", input.str());
    ASSERT_EQ(expected.size(), std::size(cases) * 2);
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        objects.clear();
        mat4 tilt = rotateY(c.angle);
        addFloor(tilt, c.slope_friction);
        BodyRigid *box = addBox(vec3(1.0f), tilt * translate(0.0f, 0.0f, 0.5f));
        box->getShape(0)->setFriction(c.box_friction);
        const vec3 down_slope = mat3(tilt) * UNIT_X;
        frames(20);
        const float v0 = dot(box->getLinearVelocity(), down_slope);
        const vec3 p0 = box->getWorldCenterOfMass();
        frames(60);
        const float v1 = dot(box->getLinearVelocity(), down_slope);
        const float acceleration = (v1 - v0) / (60.0f * physics->getIFps());
        std::string what = "angle " + std::to_string(c.angle);
        if (expected[i * 2] == 0.0) {
            EXPECT_LT(length(box->getWorldCenterOfMass() - p0), 0.02f) << what;
            EXPECT_LT(std::fabs(acceleration), 0.1f) << what;
            continue;
        }
        EXPECT_NEAR(acceleration, expected[i * 2 + 1], 0.02 * expected[i * 2 + 1]) << what;
    }
}

// A column of ten boxes (every other one a little narrower, so that no two faces meet edge on
// edge) comes to rest. Kept awake, the floor carries the weight of all ten: the steps' normal
// impulses swing by some percent as the column settles, their mean is the weight. Left to
// freeze, each box freezes in the step its rest counter passes the limit, and all end frozen.
TEST_F(PhysicsStepTest, AColumnRestsAndFreezes) {
    physics->setNumIterations(4);
    auto column = [this] {
        objects.clear();
        addFloor();
        std::vector<BodyRigid *> boxes;
        for (int i = 0; i < 10; i++)
            boxes.push_back(addBox(i & 1 ? vec3(0.9f, 0.9f, 1.0f) : vec3(1.0f),
                                   translate(0.0f, 0.0f, 0.5f + float(i)), 2.0f, 100 + i));
        return boxes;
    };
    std::vector<BodyRigid *> boxes = column();
    for (BodyRigid *box : boxes)
        box->setFreezable(0);
    double total = 0.0;
    const int first = 60, last = 600;
    for (int s = 0; s < last; s++) {
        frame();
        // The floor's records: the only ones without a second rigid body.
        for (int i = 0; i < scene().getNumIslands() && s >= first; i++) {
            SolverContact **list = scene().getIslandContacts(i);
            for (int k = 0; k < scene().getNumIslandContacts(i); k++)
                total += list[k]->state1 == nullptr ? list[k]->normal_impulse : 0.0f;
        }
    }
    std::ostringstream input;
    input << 10 << ' ' << 2.0f << ' ' << -physics->getGravity().z << ' ' << physics->getIFps()
          << '\n';
    std::vector<double> expected = sceneOracle("column", input.str());
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_NEAR(total / (last - first), expected[0], 0.01 * expected[0]);

    boxes = column();
    const int limit = physics->getNumFrozenFrames();
    std::vector<int> frozen_at(boxes.size(), -1);
    for (int s = 0; s < 600; s++) {
        std::vector<int> counters;
        for (BodyRigid *box : boxes)
            counters.push_back(restCounter(*box));
        frame();
        for (size_t b = 0; b < boxes.size(); b++) {
            if (frozen_at[b] != -1 || !boxes[b]->isFrozen())
                continue;
            frozen_at[b] = s;
            EXPECT_EQ(counters[b], limit) << "box " << b;
            EXPECT_EQ(restCounter(*boxes[b]), limit) << "box " << b;
        }
    }
    for (size_t b = 0; b < boxes.size(); b++) {
        EXPECT_NE(frozen_at[b], -1) << b;
        EXPECT_TRUE(boxes[b]->isFrozen()) << b;
    }
}

/******************************************************************************\
 *
 * Standing scenes against Bullet
 *
\******************************************************************************/

// A wall ten boxes wide and ten high (every other row a little narrower) and a thousand balls
// poured into a box stand ten seconds in ours with eight iterations and in Bullet with sixteen:
// no box leaves its settled place by a quarter metre, no ball leaves the box, and the deepest
// contact stays within a centimetre of the penetration tolerance.
TEST_F(PhysicsStepTest, AWallAndAHeapStandAsInBullet) {
    physics->setNumIterations(8);
    auto brick = [](int row) { return row & 1 ? vec3(0.96f, 0.96f, 1.0f) : vec3(1.0f); };
    auto place = [](int column, int row) {
        return vec3(float(column) * 1.01f - 4.5f, 0.0f, 0.5f + float(row));
    };
    BulletScene bullet_wall(16);
    bullet_wall.addBox(vec3(200.0f, 200.0f, 2.0f), vec3(0.0f, 0.0f, -1.0f), 0.0f);
    addFloor();
    std::vector<BodyRigid *> ours;
    std::vector<btRigidBody *> theirs;
    for (int row = 0; row < 10; row++) {
        for (int column = 0; column < 10; column++) {
            ours.push_back(addBox(brick(row), translate(place(column, row))));
            theirs.push_back(bullet_wall.addBox(brick(row), place(column, row), 1.0f));
        }
    }
    std::vector<vec3> settled_ours, settled_theirs;
    float ours_worst = 0.0f, theirs_worst = 0.0f, deepest = 0.0f;
    for (int s = 0; s < 600; s++) {
        frame();
        bullet_wall.step();
        if (s == 59) {
            for (size_t i = 0; i < ours.size(); i++) {
                settled_ours.push_back(ours[i]->getTransform().getColumn3(3));
                settled_theirs.push_back(BulletScene::placeOf(theirs[i]));
            }
        }
        if (s < 60)
            continue;
        for (size_t i = 0; i < ours.size(); i++) {
            ours_worst = std::max(ours_worst,
                                  length(ours[i]->getTransform().getColumn3(3) - settled_ours[i]));
            theirs_worst =
                std::max(theirs_worst, length(BulletScene::placeOf(theirs[i]) - settled_theirs[i]));
            deepest = std::max(deepest, deepestContact(*ours[i]));
        }
    }
    RecordProperty("wall_drift_ours", std::to_string(ours_worst));
    RecordProperty("wall_drift_bullet", std::to_string(theirs_worst));
    EXPECT_LT(ours_worst, 0.25f);
    EXPECT_LT(theirs_worst, 0.25f);
    RecordProperty("wall_deepest", std::to_string(deepest));
    EXPECT_LT(deepest, physics->getPenetrationTolerance() + 0.01f);

    objects.clear();
    BulletScene bullet_heap(16);
    bullet_heap.addBox(vec3(200.0f, 200.0f, 2.0f), vec3(0.0f, 0.0f, -1.0f), 0.0f);
    addFloor();
    for (int k = 0; k < 4; k++) {
        mat4 wall = rotateZ(90.0f * float(k)) * translate(5.5f, 0.0f, 5.0f);
        addBody<BodyDummy>(new ShapeBox(vec3(1.0f, 12.0f, 10.0f)), wall);
        vec3 at = wall.getColumn3(3);
        bullet_heap.addBox(k & 1 ? vec3(12.0f, 1.0f, 10.0f) : vec3(1.0f, 12.0f, 10.0f), at, 0.0f);
    }
    std::vector<BodyRigid *> balls;
    std::vector<btRigidBody *> bullet_balls;
    for (int i = 0; i < 1000; i++) {
        int x = i % 10, y = i / 10 % 10, z = i / 100;
        vec3 p(-4.5f + float(x), -4.5f + float(y), 1.0f + float(z) + 0.1f * float(x % 3));
        balls.push_back(addSphere(0.45f, translate(p)));
        bullet_balls.push_back(bullet_heap.addSphere(0.45f, p, 1.0f));
    }
    for (int s = 0; s < 600; s++) {
        frame();
        bullet_heap.step();
    }
    auto inside = [](const vec3 &p) {
        return std::fabs(p.x) < 5.0f && std::fabs(p.y) < 5.0f && p.z > 0.0f && p.z < 10.0f;
    };
    int ours_out = 0, theirs_out = 0;
    float heap_deepest = 0.0f;
    for (size_t i = 0; i < balls.size(); i++) {
        ours_out += !inside(balls[i]->getTransform().getColumn3(3));
        theirs_out += !inside(BulletScene::placeOf(bullet_balls[i]));
        heap_deepest = std::max(heap_deepest, deepestContact(*balls[i]));
    }
    EXPECT_EQ(ours_out, 0);
    EXPECT_EQ(theirs_out, 0);
    EXPECT_LT(heap_deepest, physics->getPenetrationTolerance() + 0.01f);
}

/******************************************************************************\
 *
 * Threads, snapshots and impulses between islands
 *
\******************************************************************************/

class PhysicsRunTest : public PhysicsStepTest {
protected:
    void TearDown() override {
        objects.clear();
        PhysicsStepTest::TearDown();
    }

    /* Sixty-four islands on a shared floor, with fixed ids: in each a box and a ball above it
     * with recording callbacks, every eighth ball pushed each step by the box of the next
     * island.
     */
    void buildIslands() {
        int next = 1;
        auto fix = [&](BodyRigid *body) {
            EXPECT_EQ(body->getObject()->setID(100000 + next), 1);
            EXPECT_EQ(body->getShape(0)->setID(200000 + next), 1);
            next++;
            return body;
        };
        BodyDummy *floor = addFloor();
        EXPECT_EQ(floor->setID(99999), 1);
        EXPECT_EQ(floor->getObject()->setID(99999), 1);
        EXPECT_EQ(floor->getShape(0)->setID(99999), 1);
        std::vector<PushingBody *> pushers;
        std::vector<BodyRigid *> balls;
        for (int i = 0; i < 64; i++) {
            vec3 at(float(i % 8) * 4.0f, float(i / 8) * 4.0f, 0.0f);
            auto *shape = new ShapeBox(vec3(1.0f, 1.0f, 0.5f));
            PushingBody *box =
                addBody<PushingBody>(shape, translate(at + vec3(0.0f, 0.0f, 0.3f)), 1000 + i);
            fix(box);
            BodyRigid *ball =
                addSphere(0.4f, translate(at + vec3(0.1f, 0.0f, 1.2f + 0.01f * i)), 1.0f, 2000 + i);
            fix(ball);
            for (BodyRigid *body : {static_cast<BodyRigid *>(box), ball}) {
                body->setName(
                    (std::string(body == ball ? "ball" : "box") + std::to_string(i)).c_str());
                body->setContactCallback(new RecordingContact());
                body->setFrozenCallback(new RecordingFrozen());
                body->setPositionCallback(new RecordingPosition());
            }
            pushers.push_back(box);
            balls.push_back(ball);
        }
        for (int i = 0; i < 64; i += 8) {
            PushingBody *pusher = pushers[(i + 1) % 64];
            pusher->target = balls[i];
            pusher->point = balls[i]->getWorldCenterOfMass() + vec3(0.0f, 0.1f, 0.0f);
            pusher->impulse = vec3(0.05f, 0.0f, 0.02f);
        }
    }
    // The saved states of every body of the scene, in the order of the objects.
    std::string states() const {
        std::string all;
        for (const auto &object : objects)
            all += savedState(*static_cast<Body *>(object->getBody()));
        return all;
    }
};

// Sixty-four islands stepped 600 times on one thread and spread over four processors give the
// same bytes of every body and the same callbacks in the same order.
TEST_F(PhysicsRunTest, TheThreadedStepEqualsTheSingleOne) {
    ASSERT_EQ(CPUExt::init(4), 1);
    std::string runs[2], events[2];
    for (int threaded : {0, 2}) {
        objects.clear();
        ThreadedSetting setting(threaded);
        makePhysics(4);
        EXPECT_EQ(physics->is_multi_step(), threaded == 2);
        host.frame_time = physics->getIFps();
        physicsEvents().clear();
        buildIslands();
        std::string &run = runs[threaded / 2];
        for (int s = 0; s < 600; s++) {
            frame();
            if (s % 100 == 99)
                run += states();
        }
        EXPECT_GE(scene().getNumIslands(), 64);
        for (const std::string &e : physicsEvents())
            events[threaded / 2] += e + "\n";
    }
    objects.clear();
    CPUExt::shutdown();
    EXPECT_GT(events[0].size(), 10000u);
    EXPECT_TRUE(runs[0] == runs[1]) << "the bodies' states differ";
    EXPECT_TRUE(events[0] == events[1]) << "the callbacks differ";
}

// A snapshot taken at step 100 and restored at step 200 replays steps 100 to 200 exactly.
TEST_F(PhysicsRunTest, ASnapshotReplaysTheRun) {
    buildIslands();
    frames(100);
    const int id = physics->saveScene();
    ASSERT_EQ(id, 0);
    frames(100);
    const std::string first = states();
    const int frame200 = physics->getFrame();
    ASSERT_EQ(physics->restoreScene(id), 1);
    EXPECT_EQ(physics->getFrame(), frame200 - 100);
    frames(100);
    EXPECT_TRUE(states() == first) << "the replay differs";
}

// An impulse to a body of another island arrives after every island has ended the step: the
// body's velocity has it, its place does not yet; to a body of the same island it acts at once.
TEST_F(PhysicsRunTest, ImpulsesToOtherIslandsWaitForTheEndOfTheStep) {
    physics->setGravity(vec3(0.0f));
    physics->setLinearDamping(0.0f);
    auto *pusher = addBody<PushingBody>(new ShapeSphere(0.5f), mat4_identity, 10);
    BodyRigid *far = addSphere(0.5f, translate(10.0f, 0.0f, 0.0f), 2.0f, 5);
    pusher->target = far;
    pusher->point = far->getWorldCenterOfMass();
    pusher->impulse = vec3(1.0f, 0.0f, 0.0f);
    frame();
    ASSERT_EQ(scene().getNumIslands(), 2);
    EXPECT_EQ(far->getLinearVelocity(), vec3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(far->getTransform().getColumn3(3), vec3(10.0f, 0.0f, 0.0f));

    RecordingJointKind kind;
    BodyRigid *near = addSphere(0.5f, translate(0.0f, 5.0f, 0.0f), 2.0f, 20);
    Joint *joint = Joint::createJoint(RecordingJoint::TYPE);
    joint->setBody0(pusher);
    joint->setBody1(near);
    pusher->target = near;
    pusher->point = near->getWorldCenterOfMass();
    frame();
    EXPECT_EQ(near->getLinearVelocity(), vec3(0.5f, 0.0f, 0.0f));
    EXPECT_GT(near->getTransform().getColumn3(3).x, 0.0f) << "moved in the same step";
}

} // namespace
