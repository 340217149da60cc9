// Trigger callbacks from world scripts over real frames: the world records the events while its
// nodes update, the world module queues them, and the script's next update calls the functions.
// Each case is a world script that attaches its callbacks in init, the events the test makes
// between frames, and the trace the called functions leave. Then the saved blocks as Python's
// struct reads them, their restore, and the callbacks of an interpreter that dies first.

#include "bindings/world/WorldInterpreter.h"
#include "corelib/Buffer.h"
#include "engine/EngineInterpreter.h"
#include "engine/World.h"
#include "math/Transform.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeDummy.h"
#include "world/NodeTrigger.h"
#include "world/WorldTrigger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int CALLBACK_NODE_TRIGGER = 6001;
constexpr int CALLBACK_WORLD_TRIGGER = 6002;
constexpr int CALLBACK_OTHER_TRIGGER = 6003;

// A node whose bounds are a cube of half size 0.5 about its origin.
class CallbackBox : public Node {
public:
    explicit CallbackBox(const char *name) : Node(OBJECT_DUMMY) { setName(name); }
    const BoundBox &getBoundBox() const override { return box; }
    const BoundSphere &getBoundSphere() const override { return sphere; }
    BoundBox box{vec3(-0.5f), vec3(0.5f)};
    BoundSphere sphere{vec3(0.0f), 0.87f};
};

// What every case script has: the trace and the three triggers by their ids.
const char *const CALLBACK_PRELUDE = R"(
string trace = "";
NodeTrigger nt;
WorldTrigger wt;
WorldTrigger other;
int update() { return 1; }
void take() {
    nt = class_cast("NodeTrigger", engine.world.getNode(6001));
    wt = class_cast("WorldTrigger", engine.world.getNode(6002));
    other = class_cast("WorldTrigger", engine.world.getNode(6003));
}
)";

// The cases' lambdas drive the fixture, so its helpers are public.
class TriggerCallbacks : public testing::Test {
public:
    void SetUp() override {
        folder = testing::TempDir() + "trigger_callbacks_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "c.world") << "<world version=\"1.17\"/>";
        engine_globals.frame = 100;
        makeTriggers();
    }
    void TearDown() override {
        nodes.clear();
        engine.world.reset();
        std::filesystem::remove_all(folder);
    }

    // The three triggers, with nothing else.
    void makeTriggers() {
        nodes.clear();
        node_trigger = own(new NodeTrigger(), CALLBACK_NODE_TRIGGER);
        node_trigger->setName("nt");
        world_trigger = own(new WorldTrigger(vec3(4.0f)), CALLBACK_WORLD_TRIGGER);
        world_trigger->setName("wt");
        other_trigger = own(new WorldTrigger(vec3(4.0f)), CALLBACK_OTHER_TRIGGER);
        other_trigger->setName("other");
        other_trigger->setWorldTransform(translate(100.0f, 0.0f, 0.0f));
    }

    template <class T>
    T *own(T *node, int id = -1) {
        if (id != -1) {
            EXPECT_EQ(node->setID(id), 1);
        }
        nodes.emplace_back(node);
        return node;
    }
    // The world with the script: the prelude, the case's functions and its init body.
    void load(const std::string &functions, const std::string &init) {
        std::ofstream(folder + "c.cpp")
            << CALLBACK_PRELUDE << functions << "int init() { take(); " << init << " return 1; }\n";
        ASSERT_EQ(engine.world->loadWorld((folder + "c").c_str(), nullptr), 1) << log.errors;
    }
    CallbackBox *box(const char *name, float x) {
        auto *node = own(new CallbackBox(name));
        moveTo(node, x);
        return node;
    }
    void moveTo(Node *node, float x) {
        node->setWorldTransform(translate(x, 0.0f, 0.0f));
        engine.world->updateSpatial();
    }
    // The frame that records and queues the events, and the one whose update calls them.
    void frames(int count = 2) {
        for (int i = 0; i < count; i++) {
            engine_globals.frame++;
            engine.world->update();
        }
    }
    std::string takeTrace() {
        Interpreter *interpreter = engine.world->getInterpreter()->getInterpreter();
        std::string trace = interpreter->getVariable("trace").getString().get();
        Variable empty;
        empty.setString("");
        interpreter->setVariable("trace", empty);
        return trace;
    }
    // The world module of the world's interpreter.
    WorldInterpreter *module() {
        EngineInterpreter *owner = engine.world->getInterpreter();
        owner->begin();
        WorldInterpreter *found = WorldInterpreter::get();
        owner->end();
        return found;
    }

    std::string folder;
    LogRecorder log;
    WorldEngine engine;
    std::vector<std::unique_ptr<Node>> nodes;
    NodeTrigger *node_trigger = nullptr;
    WorldTrigger *world_trigger = nullptr;
    WorldTrigger *other_trigger = nullptr;
};

struct CallbackCase {
    const char *name;
    const char *functions;
    const char *init;
    // The events between the frames, then the trace expected after each pair of frames.
    std::function<void(TriggerCallbacks &)> events;
    const char *trace;
};

void toggleTrigger(NodeTrigger *trigger) {
    trigger->setEnabled(0);
    trigger->setEnabled(1);
}

TEST_F(TriggerCallbacks, CallbacksRunInTheNextUpdateAsTheirCasesSay) {
    const CallbackCase cases[] = {
        {"toggled twice in a frame: one call with the trigger",
         "void on(NodeTrigger t) { trace += \" on \" + t.getName(); }\n",
         "nt.setEnabledCallback(\"on\");",
         [](TriggerCallbacks &t) { toggleTrigger(t.node_trigger); }, " on nt"},
        {"three entries before the run: one call each, in their order, also without arguments",
         "void named(Node n) { trace += \" \" + n.getName(); }\n"
         "void bare() { trace += \" bare\"; }\n",
         "wt.setEnterCallback(\"named\"); other.setEnterCallback(\"bare\");",
         [](TriggerCallbacks &t) {
             for (const char *name : {"a", "b", "c"})
                 t.moveTo(t.box(name, 10.0f), 0.0f);
             for (const char *name : {"d", "e", "f"})
                 t.moveTo(t.box(name, 50.0f), 100.0f);
         },
         " a b c bare bare bare"},
        {"fewer arguments win",
         "void f() { trace += \" none\"; }\n"
         "void f(Node n, int a) { trace += \" two\"; }\n",
         "wt.setEnterCallback(\"f\");",
         [](TriggerCallbacks &t) { t.moveTo(t.box("a", 10.0f), 0.0f); }, " none"},
        {"values left out are int 0",
         "void three(NodeTrigger t, int a, int b) { trace += \" \" + a + \" \" + b; }\n",
         "nt.setEnabledCallback(\"three\");",
         [](TriggerCallbacks &t) { toggleTrigger(t.node_trigger); }, " 0 0"},
        {"values given reach the function",
         "void three(Node n, int a, string b) { trace += \" \" + n.getName() + a + b; }\n",
         "wt.setLeaveCallback(\"three\", 5, \"x\");",
         [](TriggerCallbacks &t) {
             CallbackBox *a = t.box("a", 0.0f);
             t.frames(1);
             t.moveTo(a, 10.0f);
         },
         " a5x"},
        {"the name 0 removes the callback and its pending event",
         "void on() { trace += \" on\"; }\n"
         "void drop() { nt.setPositionCallback(0); }\n"
         "void moved() { trace += \" moved\"; }\n",
         "nt.setEnabledCallback(\"drop\"); nt.setPositionCallback(\"moved\");",
         [](TriggerCallbacks &t) {
             toggleTrigger(t.node_trigger);
             t.node_trigger->setTransform(translate(1.0f, 0.0f, 0.0f));
         },
         ""},
        {"a replaced callback pending in the same run is skipped, the new one idle",
         "void first(Node n) { trace += \" first\"; other.setEnterCallback(\"third\"); }\n"
         "void second(Node n) { trace += \" second\"; }\n"
         "void third(Node n) { trace += \" third\"; }\n",
         "wt.setEnterCallback(\"first\"); other.setEnterCallback(\"second\");",
         [](TriggerCallbacks &t) {
             t.moveTo(t.box("a", 10.0f), 0.0f);
             t.moveTo(t.box("b", 50.0f), 100.0f);
         },
         " first"},
        {"a world callback that replaces itself stops its remaining nodes",
         "void once(Node n) { trace += \" \" + n.getName(); wt.setEnterCallback(\"once\"); }\n",
         "wt.setEnterCallback(\"once\");",
         [](TriggerCallbacks &t) {
             t.moveTo(t.box("a", 10.0f), 0.0f);
             t.moveTo(t.box("b", 10.0f), 0.0f);
         },
         " a"},
        {"a missing function is logged and the callback idle again", "",
         "nt.setEnabledCallback(\"missing\");",
         [](TriggerCallbacks &t) { toggleTrigger(t.node_trigger); }, ""},
    };
    for (const CallbackCase &c : cases) {
        SCOPED_TRACE(c.name);
        makeTriggers();
        load(c.functions, c.init);
        frames();
        c.events(*this);
        frames();
        EXPECT_EQ(takeTrace(), c.trace);
        std::string missing = std::string(c.name).find("missing") != std::string::npos
                                  ? "NodeTriggerCallback::run(): can't find \"missing\" "
                                    "callback function\n"
                                  : "";
        EXPECT_EQ(log.errors, missing);
        log.clear();
        frames();
        EXPECT_EQ(takeTrace(), "");
    }
}

// A node destroyed between its event and the run is never handed to the script; the other
// nodes of the same callback still are.
TEST_F(TriggerCallbacks, ANodeDestroyedWhileWaitingIsNeverPassed) {
    load("void named(Node n) { trace += \" \" + n.getName(); }\n",
         "wt.setEnterCallback(\"named\");");
    frames();
    CallbackBox *a = box("a", 10.0f);
    box("b", 10.0f);
    moveTo(a, 0.0f);
    moveTo(nodes.back().get(), 0.0f);
    frames(1);
    for (auto &node : nodes) {
        if (node.get() == a)
            node.reset();
    }
    frames(1);
    EXPECT_EQ(takeTrace(), " b");
    EXPECT_EQ(log.errors, "");
}

// A clear while a callback waits drops its events: the callback queues again at its next
// event and is called once for it.
TEST_F(TriggerCallbacks, AnEventAfterAClearWhilePendingCallsOnce) {
    load("void named(Node n) { trace += \" \" + n.getName(); }\n",
         "if (wt.getData() == \"\") { wt.setData(\"set\"); wt.setEnterCallback(\"named\"); }");
    frames();
    CallbackBox *a = box("a", 10.0f);
    moveTo(a, 0.0f);
    frames(1);
    ASSERT_EQ(module()->getCallbackKind(2).getQueue().size(), 1);
    module()->clear();
    EXPECT_EQ(module()->getCallbackKind(2).getQueue().size(), 0);
    frames();
    EXPECT_EQ(takeTrace(), "");
    moveTo(a, 10.0f);
    moveTo(a, 0.0f);
    frames();
    EXPECT_EQ(takeTrace(), " a");
    EXPECT_EQ(log.errors, "");
}

// Callbacks attached through an interpreter that dies before their triggers queue and call
// nothing; their triggers still destroy them.
TEST_F(TriggerCallbacks, CallbacksOfADeadInterpreterCallNothing) {
    load("void named(Node n) { trace += \" \" + n.getName(); }\n", "");
    std::ofstream(folder + "second.cpp")
        << CALLBACK_PRELUDE
        << "int attach() { take(); nt.setEnabledCallback(\"x\"); wt.setEnterCallback(\"x\");\n"
           "wt.setLeaveCallback(\"x\", 1, 2); return 1; }\n";
    {
        EngineInterpreter second;
        ASSERT_EQ(second.load((folder + "second.cpp").c_str(), nullptr), 1) << log.errors;
        second.runFunction("attach", 0);
        ASSERT_NE(world_trigger->getEnterCallback(), nullptr);
    }
    CallbackBox *a = box("a", 10.0f);
    moveTo(a, 0.0f);
    toggleTrigger(node_trigger);
    frames();
    moveTo(a, 10.0f);
    frames();
    EXPECT_EQ(takeTrace(), "");
    EXPECT_EQ(log.errors, "");
    nodes.clear();
}

// Two enabled callbacks, no position callback, one enter and no leave callback: the blocks read
// 2, two records, 0, 1, one record, 0. Saved, restored into a fresh world and saved again, the
// bytes agree.
TEST_F(TriggerCallbacks, SavedBlocksReadAsTheirLayoutAndRestoreWhole) {
    NodeTrigger *second = own(new NodeTrigger(), 6004);
    load("", "nt.setEnabledCallback(\"one\", 5, \"five\");\n"
             "NodeTrigger s = class_cast(\"NodeTrigger\", engine.world.getNode(6004));\n"
             "s.setEnabledCallback(\"two\");\n"
             "wt.setEnterCallback(\"three\", 1.5f);");
    Buffer saved;
    ASSERT_EQ(module()->saveState(&saved), 1);
    const char *const layout = R"(
for block in range(4):
    count, = take('i')
    print(count)
    for record in range(count):
        trigger, = take('i')
        name = text()
        types = []
        for value in range(2):
            kind, = take('B')
            types.append(str(kind))
            if kind == 0:
                types.append(str(take('i')[0]))
            elif kind == 2:
                types.append(str(take('f')[0]))
            else:
                types.append(text())
        print(trigger, name, ' '.join(types))
assert at == len(data), 'trailing bytes'
)";
    std::string bytes(reinterpret_cast<const char *>(saved.getData()), size_t(saved.getSize()));
    ProcessResult read =
        runProgram({"/usr/bin/python3", "-c", recordReader(layout)}, {.input = bytes});
    ASSERT_EQ(read.status, 0) << read.output;
    std::string string_type = std::to_string(Variable::STRING);
    EXPECT_EQ(read.output, "2\n6001 one 0 5 " + string_type + " five\n6004 two 0 0 0 0\n0\n1\n" +
                               "6002 three 2 1.5 0 0\n0\n");

    node_trigger->setEnabledCallback(nullptr);
    second->setEnabledCallback(nullptr);
    world_trigger->setEnterCallback(nullptr);
    saved.seekSet(0);
    ASSERT_EQ(module()->restoreState(&saved), 1) << log.errors;
    ASSERT_NE(second->getEnabledCallback(), nullptr);
    Buffer again;
    ASSERT_EQ(module()->saveState(&again), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(again.getData()), size_t(again.getSize())),
              bytes);
}

// A record whose id names no node, or a node that is not a trigger of its kind, is read whole
// and destroyed: the trigger keeps its callback, the registry keeps none, the logged messages
// say which block failed.
TEST_F(TriggerCallbacks, ARestoreOfABadIdHandsNothingAndKeepsNothing) {
    own(new NodeDummy(), 6005);
    load("", "nt.setEnabledCallback(\"kept\"); wt.setEnterCallback(\"kept\");");
    struct Bad {
        int block;
        int id;
        std::vector<std::string> errors;
    };
    const Bad cases[] = {
        {0,
         0x7777,
         {"Node::getNode(): can't find 0x00007777 node id\n",
          "WorldInterpreter::restoreState(): can't restore node trigger enable "
          "callback state\n"}},
        {0,
         6005,
         {"WorldInterpreter::restoreState(): can't restore node trigger enable "
          "callback state\n"}},
        {1,
         CALLBACK_WORLD_TRIGGER,
         {"WorldInterpreter::restoreState(): can't restore node trigger "
          "position callback state\n"}},
        {2,
         CALLBACK_NODE_TRIGGER,
         {"WorldInterpreter::restoreState(): can't restore world trigger "
          "enter callback state\n"}},
        {3,
         6005,
         {"WorldInterpreter::restoreState(): can't restore world trigger leave "
          "callback state\n"}},
    };
    WorldCallback *enabled = node_trigger->getEnabledCallback();
    WorldCallback *enter = world_trigger->getEnterCallback();
    for (const Bad &bad : cases) {
        Buffer stream;
        for (int block = 0; block < bad.block; block++)
            stream.writeInt(0);
        stream.writeInt(1);
        stream.writeInt(bad.id);
        stream.writeString("lost");
        Variable().saveState(&stream);
        Variable().saveState(&stream);
        stream.seekSet(0);
        log.clear();
        int sizes[WorldInterpreter::NUM_KINDS];
        for (int kind = 0; kind < WorldInterpreter::NUM_KINDS; kind++)
            sizes[kind] = module()->getCallbackKind(kind).getCallbacks().size();
        EXPECT_EQ(module()->restoreState(&stream), 0) << bad.id;
        EXPECT_EQ(log.texts("e"), bad.errors) << bad.id;
        EXPECT_EQ(stream.tell(), stream.getSize()) << bad.id;
        for (int kind = 0; kind < WorldInterpreter::NUM_KINDS; kind++)
            EXPECT_EQ(module()->getCallbackKind(kind).getCallbacks().size(), sizes[kind]);
        EXPECT_EQ(node_trigger->getEnabledCallback(), enabled);
        EXPECT_EQ(world_trigger->getEnterCallback(), enter);
    }
}

} // namespace
