// World triggers, spacers and switchers through the real world: enter and leave records run in
// the world's update (enter queue first), once per callback object and node, callback objects
// call the world script with as many of (node, values) as a function takes, names queue
// (node, trigger) calls; a node deleted between its enter and the run is handed to nothing;
// the switchers' camera is the game player's.

#include "engine/EngineInterpreter.h"
#include "engine/World.h"
#include "math/Transform.h"
#include "players/PlayerDummy.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "tests/engine/TraceCallback.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/WorldEngine.h"
#include "world/WorldTrigger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// A node whose bounds are a cube of half size 0.5 about its origin.
class TriggerRuntimeBox : public Node {
public:
    explicit TriggerRuntimeBox(const char *name) : Node(OBJECT_DUMMY) { setName(name); }
    const BoundBox &getBoundBox() const override { return box; }
    const BoundSphere &getBoundSphere() const override { return sphere; }
    BoundBox box{vec3(-0.5f), vec3(0.5f)};
    BoundSphere sphere{vec3(0.0f), 0.87f};
};

const char *triggerRuntimeName(const Node *node) {
    return node != nullptr ? node->getName() : "null";
}

// The bound classes know no bases: a trigger has a name function of its own.
const char *triggerRuntimeTriggerName(const WorldTrigger *trigger) {
    return triggerRuntimeName(trigger);
}

const char *const TRIGGER_RUNTIME_SCRIPT =
    "string trace = \"\";\n"
    "int init() { return 1; }\n"
    "int update() { return 1; }\n"
    "void onEnter(Node n, WorldTrigger t) {\n"
    "    trace += \" enter \" + triggerRuntimeName(n) + \" \" + triggerRuntimeTriggerName(t);\n"
    "}\n"
    "void onLeave(Node n) { trace += \" leave \" + triggerRuntimeName(n); }\n"
    "void onNode(Node n) { trace += \" node \" + triggerRuntimeName(n); }\n"
    "void onValues(Node n, int a, int b) {\n"
    "    trace += \" values \" + triggerRuntimeName(n) + \" \" + a + \" \" + b;\n"
    "}\n";

class WorldTriggerRuntimeTest : public testing::Test {
protected:
    void SetUp() override {
        EngineInterpreter::addExternFunction("triggerRuntimeName",
                                             makeExternFunction(&triggerRuntimeName));
        EngineInterpreter::addExternFunction("triggerRuntimeTriggerName",
                                             makeExternFunction(&triggerRuntimeTriggerName));
        folder = testing::TempDir() + "world_trigger_runtime_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "t.cpp") << TRIGGER_RUNTIME_SCRIPT;
        std::ofstream(folder + "t.world") << "<world version=\"1.17\"/>";
        engine_globals.frame = 100;
        ASSERT_EQ(engine.world->loadWorld((folder + "t").c_str(), nullptr), 1) << log.errors;
    }
    void TearDown() override {
        nodes.clear();
        engine.world.reset();
        delete EngineInterpreter::removeExternFunction("triggerRuntimeTriggerName");
        delete EngineInterpreter::removeExternFunction("triggerRuntimeName");
        std::filesystem::remove_all(folder);
    }

    WorldTrigger *trigger(const char *name) {
        auto *t = new WorldTrigger(vec3(4.0f));
        t->setName(name);
        nodes.emplace_back(t);
        return t;
    }
    TriggerRuntimeBox *box(const char *name, float x) {
        auto *node = new TriggerRuntimeBox(name);
        node->setWorldTransform(translate(x, 0.0f, 0.0f));
        nodes.emplace_back(node);
        return node;
    }
    // The index hands the moved nodes their triggers.
    void moveTo(Node *node, float x) {
        node->setWorldTransform(translate(x, 0.0f, 0.0f));
        engine.world->updateSpatial();
    }
    void nextFrame() {
        engine_globals.frame++;
        engine.world->update();
    }
    std::string takeTrace() {
        Interpreter *interpreter = engine.world->getInterpreter()->getInterpreter();
        std::string trace = interpreter->getVariable("trace").getString().get();
        Variable empty;
        empty.setString("");
        interpreter->setVariable("trace", empty);
        return trace;
    }

    std::string folder;
    LogRecorder log;
    WorldEngine engine;
    std::vector<std::unique_ptr<Node>> nodes;
};

} // namespace

// The objects' records run in the next update, the enter queue before the leave queue: an
// enter and a leave in one frame both run, a second enter with the same object and node is
// queued once. A function that takes fewer values gets fewer; a missing one is logged.
TEST_F(WorldTriggerRuntimeTest, CallbackObjectsRunInTheWorldUpdate) {
    WorldTrigger *t = trigger("t");
    t->setEnterCallback(new TraceCallback(" values {} 5 7"));
    t->setLeaveCallback(new TraceCallback(" leave {}"));
    TriggerRuntimeBox *a = box("a", 10.0f);
    engine.world->updateSpatial();
    moveTo(a, 0.0f);
    moveTo(a, 10.0f);
    moveTo(a, 0.0f);
    EXPECT_EQ(t->getNumNodes(), 1);
    nextFrame();
    EXPECT_EQ(takeTrace(), " values a 5 7 leave a");
    nextFrame();
    EXPECT_EQ(takeTrace(), "");

    t->setLeaveCallback(new TraceCallback(""));
    moveTo(a, 10.0f);
    nextFrame();
    EXPECT_EQ(takeTrace(), "");
}

// Replacing the leave object drops its records alone: the enter records queued with the other
// object still run.
TEST_F(WorldTriggerRuntimeTest, ReplacingOneCallbackKeepsTheOthersRecords) {
    WorldTrigger *t = trigger("t");
    t->setEnterCallback(new TraceCallback(" node {}"));
    t->setLeaveCallback(new TraceCallback(" leave {}"));
    TriggerRuntimeBox *a = box("a", 10.0f);
    engine.world->updateSpatial();
    moveTo(a, 0.0f);
    moveTo(a, 10.0f);
    t->setLeaveCallback(new TraceCallback(" leave {}"));
    nextFrame();
    EXPECT_EQ(takeTrace(), " node a");
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// By name the script function hears (node, trigger), or as many of them as it takes.
TEST_F(WorldTriggerRuntimeTest, NamesQueueScriptCalls) {
    WorldTrigger *t = trigger("t");
    t->setEnterCallbackName("onEnter");
    t->setLeaveCallbackName("onLeave");
    TriggerRuntimeBox *a = box("a", 10.0f);
    engine.world->updateSpatial();
    moveTo(a, 0.0f);
    nextFrame();
    EXPECT_EQ(takeTrace(), " enter a t");
    moveTo(a, 10.0f);
    nextFrame();
    EXPECT_EQ(takeTrace(), " leave a");
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// A node deleted after it entered (by object and by name) and before the world ran the records
// is handed to no callback; the trigger holds it no more, and the next frames run clean.
TEST_F(WorldTriggerRuntimeTest, ANodeDeletedBeforeTheRunReachesNoCallback) {
    WorldTrigger *by_object = trigger("object");
    by_object->setEnterCallback(new TraceCallback(" node {}"));
    by_object->setLeaveCallback(new TraceCallback(" leave {}"));
    WorldTrigger *by_name = trigger("name");
    by_name->setEnterCallbackName("onEnter");
    by_name->setLeaveCallbackName("onLeave");
    TriggerRuntimeBox *a = box("a", 10.0f);
    TriggerRuntimeBox *b = box("b", 10.0f);
    engine.world->updateSpatial();
    moveTo(a, 0.0f);
    moveTo(b, 0.0f);
    moveTo(b, 10.0f);
    moveTo(b, 0.0f);
    for (auto &node : nodes) {
        if (node.get() == a)
            node.reset();
    }
    EXPECT_EQ(by_object->getNumNodes(), 1);
    EXPECT_EQ(by_name->getNumNodes(), 1);
    nextFrame();
    std::string trace = takeTrace();
    EXPECT_EQ(trace.find(" a"), std::string::npos) << trace;
    EXPECT_EQ(trace, " enter b name leave b node b leave b");
    nextFrame();
    EXPECT_EQ(takeTrace(), "");
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The camera is the game player's: the translation of its inverse modelview.
TEST_F(WorldTriggerRuntimeTest, TheCameraIsTheGamePlayers) {
    vec3 camera(-1.0f);
    EXPECT_EQ(engine.world->getCameraPosition(camera), 0);
    EXPECT_EQ(camera.x, -1.0f);
    PlayerDummy player;
    mat4 view;
    mul(view, rotateY(30.0f), translate(-3.0f, -4.0f, -5.0f));
    player.setModelview(view);
    engine.game.setPlayer(&player);
    ASSERT_EQ(engine.world->getCameraPosition(camera), 1);
    EXPECT_NEAR(camera.x, 3.0f, 1e-5f);
    EXPECT_NEAR(camera.y, 4.0f, 1e-5f);
    EXPECT_NEAR(camera.z, 5.0f, 1e-5f);
    engine.game.setPlayer(nullptr);
}
