/* What the physics object and body tests share: a host whose clock, frame time, player and
 * processors the test sets and which records the hooks it runs, a fixture that makes a physics
 * object around it and publishes it in the engine's globals, a joint kind that records the
 * calls it receives (entered in the joint factory only while a test holds its creator), and
 * callbacks that record what they are run with.
 */

#pragma once

#include "corelib/Buffer.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/Factory.h"
#include "corelib/Stream.h"
#include "corelib/Xml.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "physics/PhysicsConsoleVariables.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "render/resources/StateStream.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "world/Node.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The clock stands still but for the cost of each step, which the plugins' hook (run once at
// the start of every step) adds: a step's budget reading is then exactly its number times the
// cost.
class PhysicsTestHost : public PhysicsHost {
public:
    PhysicsTestHost() { PhysicsHost::set(this); }
    ~PhysicsTestHost() override { PhysicsHost::set(nullptr); }

    int getCameraPosition(vec3 &position) const override {
        if (has_player)
            position = camera;
        return has_player;
    }
    float getFrameTime() const override { return frame_time; }
    float getGameTime() const override { return game_time; }
    long long getClock() const override { return clock; }
    int getNumCPUs() const override { return cpus; }
    int isWorldLoaded() const override { return world_loaded; }
    float getWorldDistance() const override { return world_distance; }
    int isEditorLoaded() const override { return editor_loaded; }
    void flushPlugins() override {
        clock += step_cost;
        plugin_flushes++;
        std::lock_guard<std::mutex> guard(lock);
        plugin_threads.push_back(std::this_thread::get_id());
    }
    void flushWorld() override {
        {
            std::lock_guard<std::mutex> guard(lock);
            world_threads.push_back(std::this_thread::get_id());
        }
        if (world_flush)
            world_flush();
    }
    void addWorldScriptCallback(const void *owner, const char *function, const char *types,
                                void *first, void *second) override {
        std::lock_guard<std::mutex> guard(lock);
        script_calls.push_back({owner, function, types, first, second});
    }
    void removeScriptCallbacks(const void *object) override {
        std::lock_guard<std::mutex> guard(lock);
        removed.push_back(object);
    }

    int has_player = 1;
    vec3 camera = vec3(0.0f);
    float frame_time = 0.0f;
    float game_time = 0.0f;
    std::atomic<long long> clock = 0;
    long long step_cost = 0;
    int cpus = 1;
    int world_loaded = 1;
    float world_distance = 1e9f;
    int editor_loaded = 0;
    // What the world's flush does, if the test gives it anything (its spatial index's update).
    std::function<void()> world_flush;

    std::atomic<int> plugin_flushes = 0;
    std::mutex lock;
    std::vector<std::thread::id> plugin_threads;
    std::vector<std::thread::id> world_threads;
    std::vector<const void *> removed;
    // The calls queued on the world script.
    struct ScriptCall {
        const void *owner;
        std::string function;
        std::string types;
        void *first;
        void *second;
    };
    std::vector<ScriptCall> script_calls;
};

// The console variable of that name.
inline ConsoleVariable<int> *physicsVariable(const char *name) {
    for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext()) {
        if (strcmp(v->getName(), name) == 0)
            return static_cast<ConsoleVariable<int> *>(v);
    }
    return nullptr;
}

// Sets physics_threaded for the life of the object.
struct ThreadedSetting {
    explicit ThreadedSetting(int value) : saved(getPhysicsThreaded()) {
        physicsVariable("physics_threaded")->set(value);
    }
    ~ThreadedSetting() { physicsVariable("physics_threaded")->set(saved); }
    int saved;
};

// The identifier generators of bodies, shapes, joints and nodes restarted from one state. An
// island lists its bodies, pairs and joints by identifier, so the solver's order (and with it
// every result compared against a bound) follows the identifiers drawn: seeded from the calendar
// time and advanced by every earlier test of the process, they would make a test's outcome
// depend on the second it started in and on the tests run before it.
inline void seedPhysicsIdentifiers() {
    constexpr uint64_t PHYSICS_TEST_SEED = 1;
    Instance<Body>::setInstanceSeed(PHYSICS_TEST_SEED);
    Instance<Shape>::setInstanceSeed(PHYSICS_TEST_SEED);
    Instance<Joint>::setInstanceSeed(PHYSICS_TEST_SEED);
    Instance<Node>::setInstanceSeed(PHYSICS_TEST_SEED);
}

// A physics object published as engine_globals.physics while it lives, made after the host.
// Every test draws the same identifiers, alone or after others, whenever it runs.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() : saved(engine_globals.physics) { seedPhysicsIdentifiers(); }
    ~PhysicsTest() override {
        physics.reset();
        engine_globals.physics = saved;
    }

    void makePhysics(int cpus) {
        engine_globals.physics = nullptr;
        physics.reset();
        host.cpus = cpus;
        physics = std::make_unique<Physics>();
        engine_globals.physics = physics.get();
    }
    void SetUp() override { makePhysics(1); }

    LogRecorder log;
    PhysicsTestHost host;
    Physics *saved;
    std::unique_ptr<Physics> physics;
};

// What the recording joints and callbacks saw, in order.
inline std::vector<std::string> &physicsEvents() {
    static std::vector<std::string> events;
    return events;
}

inline std::string bodyLabel(const Body *body) {
    return body != nullptr ? std::string(body->getName()) : std::string("null");
}

// A joint kind whose solver calls are recorded with its name; its element and state carry one
// number of its own, which a negative value in a file refuses.
class RecordingJoint : public Joint {
public:
    RecordingJoint() : Joint(TYPE) {}
    ~RecordingJoint() override { physicsEvents().push_back("delete " + std::string(getName())); }

    static constexpr int TYPE = JOINT_RAIL;

    void reset() override { record("reset"); }
    void solve_begin(float) override { record("solve_begin"); }
    void solve_prepare(float) override { record("solve_prepare"); }
    void solve_iteration(float) override { record("solve_iteration"); }
    void solve_end(float) override { record("solve_end"); }
    void renderVisualizer(const vec4 &) const override {
        physicsEvents().push_back("render " + std::string(getName()));
    }
    Joint *clone() const override {
        RecordingJoint *joint = new RecordingJoint();
        joint->value = value;
        joint->setName(getName());
        return joint;
    }
    int loadWorld(const Xml *xml) override {
        if (xml->isChild("value"))
            value = xml->getChild("value")->getFloatData();
        return value >= 0.0f && Joint::loadWorld(xml);
    }
    int saveWorld(Xml *xml) const override {
        xml->addChild("value")->setFloatData(value);
        return Joint::saveWorld(xml);
    }
    int saveState(Stream &stream) const override {
        StateWriter out(stream);
        out.f32(value);
        return out.ok && Joint::saveState(stream);
    }
    int restoreState(Stream &stream) override {
        StateReader in(stream);
        float read = 0.0f;
        in.f32(read);
        if (!in.ok || read < 0.0f)
            return 0;
        value = read;
        return Joint::restoreState(stream);
    }
    void setError(float error) { order_key = error; }

    float value = 1.0f;

private:
    void record(const char *call) {
        physicsEvents().push_back(std::string(call) + " " + getName());
    }
};

// The recording joint takes the place of its type's kind in the factory while one of these
// lives.
struct RecordingJointKind {
    FactoryStandIn<Joint, RecordingJoint> creator{RecordingJoint::TYPE};
};

struct RecordingFrozen : BodyFrozenCallbackBase {
    explicit RecordingFrozen(std::string tag = "frozen") : tag(std::move(tag)) {}
    ~RecordingFrozen() override { physicsEvents().push_back("delete " + tag); }
    void queue(Body *body) override { physicsEvents().push_back(tag + " " + bodyLabel(body)); }
    std::string tag;
};

struct RecordingPosition : BodyPositionCallbackBase {
    void queue(Body *body) override { physicsEvents().push_back("position " + bodyLabel(body)); }
};

struct RecordingContact : BodyContactCallbackBase {
    explicit RecordingContact(std::string tag = "contact") : tag(std::move(tag)) {}
    void queue(Body *body, int contact) override {
        physicsEvents().push_back(tag + " " + bodyLabel(body) + " " + std::to_string(contact));
    }
    std::string tag;
};

struct RecordingBroken : JointBrokenCallbackBase {
    void queue(Joint *joint) override {
        physicsEvents().push_back("broken " + std::string(joint->getName()));
    }
};

struct RecordingTrigger : PhysicalTriggerCallbackBase {
    explicit RecordingTrigger(std::string tag) : tag(std::move(tag)) {}
    void queue(Body *body) override { physicsEvents().push_back(tag + " " + bodyLabel(body)); }
    std::string tag;
};

// Runs tests/physics/scripts/NAME.py with /usr/bin/python3 on the input and gives its output.
inline std::string runPhysicsScript(const char *name, const std::string &input,
                                    const std::vector<std::string> &args = {}) {
    ProcessOptions options;
    options.input = input;
    std::vector<std::string> command = {"/usr/bin/python3", std::string(VELORIN_SOURCE_DIR) +
                                                                "/tests/physics/scripts/" + name +
                                                                ".py"};
    command.insert(command.end(), args.begin(), args.end());
    ProcessResult python = runProgram(command, options);
    EXPECT_EQ(python.status, 0) << python.output;
    return python.output;
}

// The numbers the script prints, in order.
inline std::vector<double> runPhysicsNumbers(const char *name, const std::string &input,
                                             const std::vector<std::string> &args = {}) {
    std::istringstream lines(runPhysicsScript(name, input, args));
    std::vector<double> numbers;
    for (double value; lines >> value;)
        numbers.push_back(value);
    return numbers;
}

// An element as xmllint --c14n writes it.
inline std::string canonicalXml(const Xml &xml, const std::string &name) {
    std::string path = testing::TempDir() + name + "_" + std::to_string(getpid()) + ".xml";
    EXPECT_EQ(xml.save(path.c_str()), 1);
    ProcessResult result = runProgram({"xmllint", "--c14n", "--nonet", path}, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
    std::remove(path.c_str());
    return result.output;
}

// The bytes an object's saveState writes, and its restoreState over given bytes.
template <class Type>
std::string savedState(const Type &object) {
    Buffer buffer;
    EXPECT_EQ(object.saveState(buffer), 1);
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

template <class Type>
int restoredState(Type &object, const std::string &bytes) {
    Buffer buffer;
    buffer.write(bytes.data(), 1, bytes.size());
    buffer.seekSet(0);
    return object.restoreState(buffer);
}

inline std::string fromHex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}
