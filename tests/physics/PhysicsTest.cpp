// Physics: the settings and their clamps, the fixed-step loop against a float32 model of it,
// the single or threaded update for 1, 2 and 4 processors, and the callback queues.

#include "tests/physics/PhysicsFixture.h"

#include "corelib/CPUExt.h"
#include "corelib/ConsoleVariable.h"
#include "physics/BodyDummy.h"
#include "physics/PhysicsConsoleVariables.h"
#include "world/NodeDummy.h"

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace {

const float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();
const float INF_VALUE = std::numeric_limits<float>::infinity();

struct FloatSetting {
    const char *name;
    void (Physics::*set)(float);
    float (Physics::*get)() const;
    float fallback;
    float low, high;
};

const FloatSetting FLOAT_SETTINGS[] = {
    {"ifps", &Physics::setIFps, &Physics::getIFps, 1.0f / 60.0f, 1e-6f, INF_VALUE},
    {"scale", &Physics::setScale, &Physics::getScale, 1.0f, 0.0f, 16.0f},
    {"time", &Physics::setTime, &Physics::getTime, 0.0f, 0.0f, INF_VALUE},
    {"distance", &Physics::setDistance, &Physics::getDistance, 1e9f, 0.0f, INF_VALUE},
    {"linear_damping", &Physics::setLinearDamping, &Physics::getLinearDamping, 0.01f, 0.0f,
     INF_VALUE},
    {"angular_damping", &Physics::setAngularDamping, &Physics::getAngularDamping, 0.01f, 0.0f,
     INF_VALUE},
    {"max_linear_velocity", &Physics::setMaxLinearVelocity, &Physics::getMaxLinearVelocity,
     100.0f, 0.0f, INF_VALUE},
    {"max_angular_velocity", &Physics::setMaxAngularVelocity, &Physics::getMaxAngularVelocity,
     100.0f, 0.0f, INF_VALUE},
    {"frozen_linear_velocity", &Physics::setFrozenLinearVelocity,
     &Physics::getFrozenLinearVelocity, 0.01f, 0.0f, INF_VALUE},
    {"frozen_angular_velocity", &Physics::setFrozenAngularVelocity,
     &Physics::getFrozenAngularVelocity, 0.01f, 0.0f, INF_VALUE},
    {"penetration_factor", &Physics::setPenetrationFactor, &Physics::getPenetrationFactor, 0.1f,
     0.0f, 1.0f},
    {"penetration_tolerance", &Physics::setPenetrationTolerance,
     &Physics::getPenetrationTolerance, 0.01f, 0.0f, INF_VALUE},
};

/******************************************************************************\
 *
 * Settings
 *
\******************************************************************************/

// Each float setting: its default, the clamps at both ends, and values that are not finite
// leaving it as it was.
TEST_F(PhysicsTest, FloatSettingsClampAndKeepNonFiniteValuesOut) {
    for (const FloatSetting &s : FLOAT_SETTINGS) {
        SCOPED_TRACE(s.name);
        Physics &p = *physics;
        EXPECT_EQ((p.*s.get)(), s.fallback);
        (p.*s.set)(-5.0f);
        EXPECT_EQ((p.*s.get)(), s.low);
        (p.*s.set)(20.0f);
        EXPECT_EQ((p.*s.get)(), std::min(20.0f, s.high));
        (p.*s.set)(0.5f);
        EXPECT_EQ((p.*s.get)(), std::max(0.5f, s.low));
        for (float bad : {NAN_VALUE, INF_VALUE, -INF_VALUE}) {
            (p.*s.set)(bad);
            EXPECT_EQ((p.*s.get)(), std::max(0.5f, s.low)) << bad;
        }
        p.clear();
        EXPECT_EQ((p.*s.get)(), s.fallback);
    }
}

// The cases the settings' rules single out, and the int settings and the gravity.
TEST_F(PhysicsTest, TheSingledOutSettingsAndTheRest) {
    physics->setScale(20.0f);
    EXPECT_EQ(physics->getScale(), 16.0f);
    physics->setIFps(0.0f);
    EXPECT_EQ(physics->getIFps(), 1e-6f);
    physics->setPenetrationFactor(2.0f);
    EXPECT_EQ(physics->getPenetrationFactor(), 1.0f);
    physics->setNumIterations(0);
    EXPECT_EQ(physics->getNumIterations(), 1);
    physics->setNumFrozenFrames(-3);
    EXPECT_EQ(physics->getNumFrozenFrames(), 1);
    physics->setNumFrozenFrames(7);
    EXPECT_EQ(physics->getNumFrozenFrames(), 7);
    physics->setFrame(-4);
    EXPECT_EQ(physics->getFrame(), -4);
    physics->setEnabled(0);
    EXPECT_EQ(physics->isEnabled(), 0);
    EXPECT_EQ(physics->getGravity(), vec3(0.0f, 0.0f, -9.81f));
    physics->setGravity(vec3(1.0f, 2.0f, 3.0f));
    physics->setGravity(vec3(1.0f, NAN_VALUE, 3.0f));
    EXPECT_EQ(physics->getGravity(), vec3(1.0f, 2.0f, 3.0f));
    physics->clear();
    EXPECT_EQ(physics->isEnabled(), 1);
    EXPECT_EQ(physics->getFrame(), 0);
    EXPECT_EQ(physics->getNumIterations(), 1);
    EXPECT_EQ(physics->getNumFrozenFrames(), 2);
    EXPECT_EQ(physics->getGravity(), vec3(0.0f, 0.0f, -9.81f));
    EXPECT_EQ(physics->isBusy(), 0);
    EXPECT_EQ(physics->getTotalTime(), 0.0f);
}

// The four console variables: saved, their ranges and defaults, their help texts, and defined
// in this order, each in front of the list.
TEST(PhysicsConsoleVariables, NamesRangesDefaultsAndOrder) {
    struct Case {
        const char *name;
        int value, max;
        const char *help;
    };
    const Case cases[] = {
        {"physics_show_joints", 0, 1,
         "show body joints\n0 is not to show body joints\n1 is to show body joints\n"},
        {"physics_show_contacts", 0, 1,
         "show body contacts\n0 is not to show body contacts\n1 is to show body contacts\n"},
        {"physics_show_shapes", 0, 1,
         "show body shapes\n0 is not to show body shapes\n1 is to show body shapes\n"},
        {"physics_threaded", 2, 2,
         "multiple-threaded physics simulation toggle\n"
         "0 is not to use multiple-threaded physics simulation\n"
         "1 is to use multiple-threaded physics simulation with single thread\n"
         "2 is to use multiple-threaded physics simulation with multiple threads\n"},
    };
    ConsoleVariableBase *next = physicsVariable(cases[0].name);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleVariable<int> *variable = physicsVariable(c.name);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable, next);
        next = variable->getNext();
        EXPECT_EQ(variable->getFlags(), 1);
        EXPECT_EQ(*variable->get(), c.value);
        EXPECT_EQ(variable->getMin(), 0);
        EXPECT_EQ(variable->getMax(), c.max);
        EXPECT_STREQ(variable->getHelp(), c.help);
    }
    ThreadedSetting five(5);
    EXPECT_EQ(getPhysicsThreaded(), 2);
}

/******************************************************************************\
 *
 * Fixed-step loop
 *
\******************************************************************************/

struct LoopCase {
    const char *name;
    float ifps;
    float scale;
    int enabled;
    long long cost; // microseconds per step
    float time;     // accumulated before the first frame
    std::vector<float> frames;
};

std::string formatCase(const LoopCase &c) {
    std::string line;
    char text[64];
    snprintf(text, sizeof(text), "%.9g %.9g %d %lld %.9g", c.ifps, c.scale, c.enabled, c.cost,
             c.time);
    line += text;
    for (float frame : c.frames) {
        snprintf(text, sizeof(text), " %.9g", frame);
        line += text;
    }
    return line + "\n";
}

uint32_t floatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// Frames of every length against steps of every cost: short frames that step now and then,
// long ones that step several times, loops cut by the budget (the time then reduced modulo the
// step), a scale that slows or stops the clock, and a disabled physics that only steps away the
// time it had.
TEST_F(PhysicsTest, StepCountsAndTheTimeLeftFollowTheFloat32Model) {
    const LoopCase cases[] = {
        {"sixty hertz frames", 1.0f / 60.0f, 1.0f, 1, 0, 0.0f,
         {0.016f, 0.017f, 0.0166f, 0.0167f, 0.02f, 0.01f, 0.033f}},
        {"long frames, no cost", 1.0f / 60.0f, 1.0f, 1, 0, 0.0f, {0.1f, 0.25f, 1.0f}},
        {"long frames, cut by the budget", 1.0f / 60.0f, 1.0f, 1, 15000, 0.0f,
         {0.1f, 0.25f, 1.0f, 0.05f}},
        {"every step over the budget", 0.01f, 1.0f, 1, 50000, 0.0f, {0.035f, 0.5f, 0.015f}},
        {"budget reached exactly", 0.01f, 1.0f, 1, 20000, 0.0f, {0.1f, 0.1f}},
        {"half speed", 0.02f, 0.5f, 1, 1000, 0.0f, {0.05f, 0.05f, 0.3f}},
        {"stopped clock", 1.0f / 60.0f, 0.0f, 1, 0, 0.005f, {0.5f, 1.0f}},
        {"disabled steps its time away", 1.0f / 60.0f, 1.0f, 0, 0, 0.05f, {0.5f, 0.5f}},
        {"coarse steps", 0.1f, 1.0f, 1, 3000, 0.0f, {0.07f, 0.07f, 0.07f, 0.9f}},
    };
    std::string input;
    for (const LoopCase &c : cases)
        input += formatCase(c);
    std::istringstream expected(runPhysicsScript("physics_loop", input));
    for (const LoopCase &c : cases) {
        SCOPED_TRACE(c.name);
        physics->clear();
        physics->setIFps(c.ifps);
        physics->setScale(c.scale);
        physics->setEnabled(c.enabled);
        physics->setTime(c.time);
        host.step_cost = c.cost;
        int frame = 0;
        for (float frame_time : c.frames) {
            int steps = 0;
            std::string bits;
            ASSERT_TRUE(expected >> steps >> bits);
            host.frame_time = frame_time;
            host.plugin_flushes = 0;
            host.world_threads.clear();
            physics->update();
            frame += steps;
            EXPECT_EQ(host.plugin_flushes, steps) << frame_time;
            EXPECT_EQ(int(host.world_threads.size()), steps) << "the world flushes each step";
            EXPECT_EQ(physics->getFrame(), frame) << frame_time;
            char got[16];
            snprintf(got, sizeof(got), "%08" PRIx32, floatBits(physics->getTime()));
            EXPECT_EQ(got, bits) << frame_time << " left " << physics->getTime();
        }
    }
}

// Without a player nothing accumulates and nothing steps, which the first such update while a
// body exists says once, and again only after a player has come and gone; the update nodes wait
// for an update that steps.
TEST_F(PhysicsTest, NoPlayerNoStepAndTheUpdateNodesWait) {
    const std::string warning =
        "Physics::update(): can't find player: bodies are not simulated until there is one\n";
    LogRecorder log;
    NodeDummy node;
    physics->addUpdateNode(&node);
    host.has_player = 0;
    host.frame_time = 1.0f;
    ASSERT_EQ(Body::getNumBodies(), 0);
    physics->update();
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
    BodyDummy body;
    physics->update();
    physics->update();
    EXPECT_EQ(physics->getTime(), 0.0f);
    EXPECT_EQ(physics->getFrame(), 0);
    EXPECT_EQ(host.plugin_flushes, 0);
    EXPECT_EQ(physics->getScene().getNumUpdateNodes(), 1);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{warning});

    host.has_player = 1;
    host.frame_time = 0.001f;
    physics->update();
    EXPECT_EQ(physics->getFrame(), 0);
    EXPECT_EQ(physics->getScene().getNumUpdateNodes(), 1) << "no step, the list is kept";
    host.frame_time = 0.02f;
    physics->update();
    EXPECT_EQ(physics->getFrame(), 1);
    EXPECT_EQ(physics->getScene().getNumUpdateNodes(), 0);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{warning});
    host.has_player = 0;
    physics->update();
    EXPECT_EQ(log.texts("we"), std::vector<std::string>(2, warning));
}

// The frame counter wraps as an unsigned number.
TEST_F(PhysicsTest, TheFrameCounterWraps) {
    physics->setFrame(std::numeric_limits<int>::max());
    physics->setTime(physics->getIFps());
    physics->update();
    EXPECT_EQ(physics->getFrame(), std::numeric_limits<int>::min());
}

/******************************************************************************\
 *
 * Threads
 *
\******************************************************************************/

// With fewer than two processors there is no job; with two the update may run as a job but
// each step stays on its thread; with more than two, physics_threaded 2 spreads the steps.
TEST_F(PhysicsTest, SingleOrThreadedByTheProcessorCount) {
    struct Case {
        int cpus;
        int threaded;
        const char *message;
        int worker;
        int multi_step;
    };
    const Case cases[] = {
        {1, 2, "Physics: Single-threaded\n", 0, 0}, {1, 0, "Physics: Single-threaded\n", 0, 0},
        {2, 2, "Physics: Multi-threaded\n", 1, 0},  {2, 1, "Physics: Multi-threaded\n", 1, 0},
        {4, 2, "Physics: Multi-threaded\n", 1, 1},  {4, 1, "Physics: Multi-threaded\n", 1, 0},
        {4, 0, "Physics: Multi-threaded\n", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cpus) + " processors, physics_threaded " +
                     std::to_string(c.threaded));
        ThreadedSetting threaded(c.threaded);
        log.clear();
        makePhysics(c.cpus);
        EXPECT_EQ(log.messages, std::string("---- Physics ----\n") + c.message + "\n");
        EXPECT_EQ(physics->hasWorker(), c.worker);
        EXPECT_EQ(physics->is_multi_step(), c.multi_step);
    }
}

// As a job the update runs on a worker; the world is flushed once after the wait, on the main
// thread, and only when the job stepped. Without a job, runAsync and wait do nothing.
TEST_F(PhysicsTest, TheJobStepsOnAWorkerAndTheWorldFlushesAfterTheWait) {
    ASSERT_EQ(CPUExt::init(4), 1);
    makePhysics(4);
    host.frame_time = 0.06f;
    physics->runAsync();
    physics->wait();
    EXPECT_EQ(physics->getFrame(), 3);
    ASSERT_EQ(host.plugin_threads.size(), 3u);
    for (std::thread::id id : host.plugin_threads)
        EXPECT_NE(id, std::this_thread::get_id());
    ASSERT_EQ(host.world_threads.size(), 1u);
    EXPECT_EQ(host.world_threads[0], std::this_thread::get_id());

    host.frame_time = 0.0f;
    physics->runAsync();
    physics->wait();
    EXPECT_EQ(host.world_threads.size(), 1u) << "no step, no flush";
    physics->wait();
    EXPECT_EQ(host.world_threads.size(), 1u);
    CPUExt::shutdown();

    makePhysics(1);
    host.frame_time = 0.06f;
    physics->runAsync();
    physics->wait();
    EXPECT_EQ(physics->getFrame(), 0);
}

// An update run without its swap's wait leaves its step running: the next step starts after it
// (its world flushed), and the physics deleted with a step queued waits for it.
TEST_F(PhysicsTest, AStepLeftRunningEndsBeforeTheNextAndBeforeTheJobGoes) {
    ASSERT_EQ(CPUExt::init(4), 1);
    makePhysics(4);
    host.frame_time = 0.06f;
    physics->runAsync();
    physics->runAsync();
    physics->wait();
    EXPECT_EQ(host.world_threads.size(), 2u) << "each step flushed";
    EXPECT_GE(physics->getFrame(), 6);
    EXPECT_EQ(host.plugin_threads.size(), size_t(physics->getFrame())) << "one flush a frame";
    size_t flushed = host.plugin_threads.size();
    physics->runAsync();
    makePhysics(1);
    EXPECT_GE(host.plugin_threads.size(), flushed + 3) << "the step ran before the job went";
    CPUExt::shutdown();
}

/******************************************************************************\
 *
 * Callback queues
 *
\******************************************************************************/

class PhysicsQueueTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        physicsEvents().clear();
        a.setName("a");
        b.setName("b");
    }
    std::vector<std::string> delivered() {
        physics->flush_callbacks();
        std::vector<std::string> events = physicsEvents();
        physicsEvents().clear();
        return events;
    }

    BodyDummy a, b;
};

// Equal entries are delivered once; the contact queue keeps one per contact index; the enter
// queue leaves the trigger out of the comparison; the queues run in their fixed order, each in
// the order it was filled, and are empty afterwards.
TEST_F(PhysicsQueueTest, DuplicatesDropAndTheQueuesRunInOrder) {
    RecordingFrozen frozen;
    RecordingPosition position;
    RecordingContact contact;
    RecordingBroken broken;
    RecordingTrigger enter("enter"), leave("leave");
    RecordingJointKind kind;
    std::unique_ptr<Joint> joint(Joint::createJoint(RecordingJoint::TYPE));
    joint->setName("j");
    auto *t1 = reinterpret_cast<PhysicalTrigger *>(&a);
    auto *t2 = reinterpret_cast<PhysicalTrigger *>(&b);

    physics->queueLeaveCallback(&leave, t1, &b);
    physics->queueEnterCallback(&enter, t1, &a);
    physics->queueEnterCallback(&enter, t2, &a);
    physics->queueEnterCallback(&enter, t2, &b);
    physics->queueJointCallback(&broken, joint.get());
    physics->queueJointCallback(&broken, joint.get());
    physics->queueContactCallback(&contact, &a, 2);
    physics->queueContactCallback(&contact, &a, 1);
    physics->queueContactCallback(&contact, &a, 2);
    physics->queuePositionCallback(&position, &b);
    physics->queuePositionCallback(&position, &a);
    physics->queuePositionCallback(&position, &b);
    physics->queueFrozenCallback(&frozen, &a);
    physics->queueFrozenCallback(&frozen, &a);
    physics->queueFrozenCallback(nullptr, &b);
    EXPECT_EQ(delivered(), (std::vector<std::string>{"frozen a", "position b", "position a",
                                                     "contact a 2", "contact a 1", "broken j",
                                                     "enter a", "enter b", "leave b"}));
    EXPECT_EQ(delivered(), std::vector<std::string>{});
    physics->queueFrozenCallback(&frozen, &a);
    EXPECT_EQ(delivered(), std::vector<std::string>{"frozen a"}) << "queued again after delivery";
}

// A body, joint or trigger that goes takes its entries with it: before the delivery, and during
// it, when a callback deletes a body whose entries are still waiting (the others keep their
// order).
TEST_F(PhysicsQueueTest, WhatIsRemovedLeavesTheQueues) {
    RecordingContact contact;
    RecordingTrigger enter("enter"), leave("leave");
    RecordingBroken broken;
    RecordingJointKind kind;
    std::unique_ptr<Joint> joint(Joint::createJoint(RecordingJoint::TYPE));
    joint->setName("j");
    auto *trigger = reinterpret_cast<PhysicalTrigger *>(&contact);
    auto *other = reinterpret_cast<PhysicalTrigger *>(&enter);
    physics->queueContactCallback(&contact, &a, 0);
    physics->queueContactCallback(&contact, &b, 0);
    physics->queueEnterCallback(&enter, trigger, &b);
    physics->queueLeaveCallback(&leave, other, &b);
    physics->queueLeaveCallback(&leave, trigger, &a);
    physics->queueJointCallback(&broken, joint.get());
    physics->removeBodyCallbacks(&a);
    physics->removeTriggerCallbacks(trigger);
    physics->removeJointCallbacks(joint.get());
    EXPECT_EQ(delivered(), (std::vector<std::string>{"contact b 0", "leave b"}));

    // The first entry's callback deletes the bodies named by the second and fourth entries.
    auto *doomed = new BodyDummy();
    auto *also = new BodyDummy();
    doomed->setName("doomed");
    also->setName("also");
    struct Deleting : BodyContactCallbackBase {
        std::vector<Body *> victims;
        void queue(Body *body, int) override {
            physicsEvents().push_back("deleting " + bodyLabel(body));
            for (Body *victim : victims)
                delete victim;
            victims.clear();
        }
    } deleting;
    deleting.victims = {doomed, also};
    physics->queueContactCallback(&deleting, &a, 0);
    physics->queueContactCallback(&contact, doomed, 0);
    physics->queueContactCallback(&contact, &b, 1);
    physics->queueContactCallback(&contact, also, 2);
    physics->queueContactCallback(&contact, &a, 3);
    EXPECT_EQ(delivered(),
              (std::vector<std::string>{"deleting a", "contact b 1", "contact a 3"}));

    // A callback that goes takes its own waiting entries with it: an event raised between steps
    // (a joint broken by a script), then the callback replaced before the next step.
    auto *replaced = new RecordingBroken();
    auto *frozen = new RecordingFrozen("replaced");
    physics->queueJointCallback(replaced, joint.get());
    physics->queueFrozenCallback(frozen, &a);
    physics->queueLeaveCallback(&leave, other, &b);
    delete replaced;
    delete frozen;
    EXPECT_EQ(delivered(), (std::vector<std::string>{"delete replaced", "leave b"}));
}

// Eight threads queue ten thousand entries each, and the odd ones of the next thread's too:
// every distinct entry is delivered exactly once.
TEST_F(PhysicsQueueTest, ConcurrentQueuesDeliverEachDistinctEntryOnce) {
    constexpr int THREADS = 8;
    constexpr int ENTRIES = 10000;
    struct Counting : BodyContactCallbackBase {
        std::vector<int> runs = std::vector<int>(THREADS * ENTRIES, 0);
        void queue(Body *, int contact) override { runs[contact]++; }
    } counting;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([this, t, &counting] {
            for (int i = 0; i < ENTRIES; i++) {
                physics->queueContactCallback(&counting, &a, t * ENTRIES + i);
                if (i % 2 == 1)
                    physics->queueContactCallback(&counting, &a, (t + 1) % THREADS * ENTRIES + i);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    physics->flush_callbacks();
    for (int i = 0; i < THREADS * ENTRIES; i++)
        ASSERT_EQ(counting.runs[i], 1) << i;
}

} // namespace
