// Stacks and rest, on one thread and spread over four: a column of ten boxes at eight solver
// iterations stands within a centimetre of Bullet's lean and falls asleep; a column that
// collapses at the default single iteration never gives a box more energy than the column has
// released by falling; a box set down on the floor stays where it was put; and a scene made
// twice in the same way, under other identifiers, steps bit for bit the same.

#include "tests/physics/BulletScene.h"
#include "tests/physics/SceneFixture.h"

#include "corelib/CPUExt.h"

#include <cstring>
#include <string>

namespace {

constexpr int COLUMN_BOXES = 10;
constexpr float BOX_MASS = 1.0f;

// Every other box of the column a little narrower, so that no two faces meet edge on edge.
vec3 columnBox(int i) {
    return i & 1 ? vec3(0.9f, 0.9f, 1.0f) : vec3(1.0f);
}

vec3 columnPlace(int i) {
    return vec3(0.0f, 0.0f, 0.5f + float(i));
}

float horizontal(const vec3 &p) {
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// Linear and angular kinetic energy, the inertia taken back from the body's inverse one.
float kineticEnergy(const BodyRigid &body) {
    const vec3 &v = body.getLinearVelocity(), &w = body.getAngularVelocity();
    mat3 inertia;
    inverse(inertia, body.getIWorldInertia());
    return 0.5f * body.getMass() * dot(v, v) + 0.5f * dot(w, inertia * w);
}

// The parameter is the physics_threaded setting: 0 steps on this thread, 2 over the workers.
class PhysicsStackTest : public SceneTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_EQ(CPUExt::init(4), 1);
        setThreaded(GetParam());
    }
    void TearDown() override {
        objects.clear();
        makePhysics(1);
        threaded.reset();
        CPUExt::shutdown();
        SceneTest::TearDown();
    }

    // A new physics object stepping on this thread (0) or over four workers (2).
    void setThreaded(int value) {
        objects.clear();
        threaded.reset();
        threaded = std::make_unique<ThreadedSetting>(value);
        makePhysics(value != 0 ? 4 : 1);
        host.frame_time = physics->getIFps();
        EXPECT_EQ(physics->is_multi_step(), value != 0);
    }

    std::vector<BodyRigid *> addColumn() {
        std::vector<BodyRigid *> boxes;
        for (int i = 0; i < COLUMN_BOXES; i++)
            boxes.push_back(addBox(columnBox(i), translate(columnPlace(i)), BOX_MASS));
        return boxes;
    }

    std::unique_ptr<ThreadedSetting> threaded;
};

// The widest a column strays from its axis in ten seconds, ours and Bullet's at the same
// iterations; ours ends asleep.
TEST_P(PhysicsStackTest, AColumnStandsAsInBulletAndSleeps) {
    const int iterations = 8;
    physics->setNumIterations(iterations);
    addFloor();
    const std::vector<BodyRigid *> ours = addColumn();
    BulletScene bullet(iterations);
    bullet.addBox(vec3(200.0f, 200.0f, 2.0f), vec3(0.0f, 0.0f, -1.0f), 0.0f);
    std::vector<btRigidBody *> theirs;
    for (int i = 0; i < COLUMN_BOXES; i++)
        theirs.push_back(bullet.addBox(columnBox(i), columnPlace(i), BOX_MASS));
    float lean_ours = 0.0f, lean_theirs = 0.0f;
    for (int s = 0; s < 600; s++) {
        frame();
        bullet.step();
        for (int i = 0; i < COLUMN_BOXES; i++) {
            lean_ours = std::max(lean_ours, horizontal(ours[i]->getWorldCenterOfMass()));
            lean_theirs = std::max(lean_theirs, horizontal(BulletScene::placeOf(theirs[i])));
        }
    }
    RecordProperty("lean", std::to_string(lean_ours));
    RecordProperty("lean_bullet", std::to_string(lean_theirs));
    EXPECT_LE(lean_ours, lean_theirs + 0.01f);
    for (int i = 0; i < COLUMN_BOXES; i++)
        EXPECT_TRUE(ours[i]->isFrozen()) << "box " << i;
}

// At one iteration the column falls. In no step has any box more kinetic energy than the
// potential energy the whole column has given up since it was built.
TEST_P(PhysicsStackTest, AFallingColumnMakesNoEnergy) {
    ASSERT_EQ(physics->getNumIterations(), 1);
    addFloor();
    const std::vector<BodyRigid *> boxes = addColumn();
    const float g = -physics->getGravity().z;
    float fallen = 0.0f;
    for (int s = 0; s < 600; s++) {
        frame();
        float released = 0.0f;
        for (int i = 0; i < COLUMN_BOXES; i++)
            released += BOX_MASS * g * (columnPlace(i).z - boxes[i]->getWorldCenterOfMass().z);
        for (int i = 0; i < COLUMN_BOXES; i++)
            ASSERT_LE(kineticEnergy(*boxes[i]), std::max(released, 0.0f) + 1e-3f)
                << "box " << i << " in step " << s;
        fallen = std::max(fallen, horizontal(boxes.back()->getWorldCenterOfMass()));
    }
    EXPECT_GT(fallen, 1.0f) << "the column stood";
}

// A box put down on the floor without a gap, both with the default restitution, neither slides
// nor rises and falls asleep.
TEST_P(PhysicsStackTest, ABoxSetDownStaysPut) {
    auto *floor = new ShapeBox(vec3(200.0f, 200.0f, 2.0f));
    addBody<BodyDummy>(floor, translate(0.0f, 0.0f, -1.0f));
    BodyRigid *box = addBox(vec3(1.0f), translate(0.0f, 0.0f, 0.5f));
    float moved = 0.0f;
    for (int s = 0; s < 300; s++) {
        frame();
        moved = std::max(moved, length(box->getWorldCenterOfMass() - vec3(0.0f, 0.0f, 0.5f)));
    }
    EXPECT_LT(moved, physics->getPenetrationTolerance() * 0.5f);
    EXPECT_LT(horizontal(box->getWorldCenterOfMass()), 0.001f);
    EXPECT_TRUE(box->isFrozen());
}

// The same scene built twice by a new physics object, the second time under other
// identifiers, and stepped 600 times ends in the same transforms to the bit, and so does it
// stepped the other way (threaded or not); boxes and balls fall onto a column so that many
// bodies share islands and contacts.
TEST_P(PhysicsStackTest, ASceneMadeTwiceStepsTheSame) {
    auto run = [this](int threads) {
        setThreaded(threads);
        addFloor();
        std::vector<BodyRigid *> bodies = addColumn();
        for (int i = 0; i < 12; i++) {
            const vec3 at(0.3f * float(i % 3) - 0.3f, 0.3f * float(i / 3 % 2), 11.0f + float(i));
            bodies.push_back(i & 1 ? addSphere(0.3f, translate(at))
                                   : addBox(vec3(0.5f), translate(at) * rotateZ(15.0f * i)));
        }
        frames(600);
        std::string bytes;
        for (const BodyRigid *body : bodies) {
            const mat4 &t = body->getTransform();
            bytes.append(reinterpret_cast<const char *>(t.mat), sizeof(t.mat));
        }
        return std::make_pair(bodies[0]->getID(), bytes);
    };
    const auto first = run(GetParam()), second = run(GetParam());
    EXPECT_NE(first.first, second.first) << "the second scene drew the same identifiers";
    EXPECT_TRUE(first.second == second.second) << "the two scenes step differently";
    EXPECT_TRUE(run(GetParam() != 0 ? 0 : 2).second == first.second)
        << "the threaded and the single step differ";
}

INSTANTIATE_TEST_SUITE_P(Threads, PhysicsStackTest, ::testing::Values(0, 2),
                         [](const auto &info) { return info.param ? "Threaded" : "Single"; });

} // namespace
