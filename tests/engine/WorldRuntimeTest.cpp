// The world's frame: the update list (duplicates and deleted nodes dropped, latest nodes last,
// each hierarchy in one worker part, threaded and unthreaded updates ending in the same node
// state), the trigger callback queues, the saved state with its restore failures, and the
// world's console commands.

#include "corelib/Buffer.h"
#include "corelib/CPUExt.h"
#include "editor/Editor.h"
#include "engine/Engine.h"
#include "engine/EngineInterpreter.h"
#include "engine/EngineRenderHost.h"
#include "engine/EngineRenderSceneHost.h"
#include "engine/Game.h"
#include "engine/World.h"
#include "engine/seams/RenderSeams.h"
#include "math/MathLib.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectParticles.h"
#include "objects/WorldClutter.h"
#include "pathfind/PathFind.h"
#include "platform/AppWindow.h"
#include "render/core/NULLRender.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/Visualizer.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "sound/Sound.h"
#include "tests/engine/TraceCallback.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/SampleWorld.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeTrigger.h"
#include "world/PropertyManager.h"
#include "world/WorldSector.h"
#include "world/WorldTriggerBase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace {

std::atomic<int> runtime_sequence{0};

// A node that counts its passes, notes when and on which thread it was updated, and turns its
// local transform a little at each update.
class RuntimeNode : public Node {
public:
    explicit RuntimeNode(int type = NODE_DUMMY, float turn = 0.0f) : Node(type), turn(turn) {}

    void update(float ifps) override {
        if (need_update()) {
            updates++;
            order = runtime_sequence++;
            thread = std::this_thread::get_id();
            if (turn != 0.0f) {
                mat4 rotation, move, turned, moved;
                rotation.setRotateZ(turn);
                move.setTranslate(vec3(turn, 0.0f, 0.0f));
                mul(turned, getTransform(), rotation);
                setTransform(mul(moved, turned, move));
            }
        }
        Node::update(ifps);
    }
    void flush(float ifps) override {
        if (need_flush())
            flushes++;
        Node::flush(ifps);
    }

    float turn;
    int updates = 0;
    int flushes = 0;
    int order = -1;
    std::thread::id thread;
};

// The node the world script deletes from its "update" (through runtimeDeleteVictim).
Node *runtime_victim = nullptr;

void runtimeDeleteVictim() {
    delete runtime_victim;
    runtime_victim = nullptr;
}

// A recorded trigger callback: each run notes its argument.
struct RuntimeCallback : WorldCallback {
    explicit RuntimeCallback(std::vector<std::pair<const RuntimeCallback *, Node *>> *runs)
        : runs(runs) {}
    void run(Node *argument) override { runs->push_back({this, argument}); }
    std::vector<std::pair<const RuntimeCallback *, Node *>> *runs;
};

// The nodes the world script lists from its "update" (through runtimeListLate), when set.
Vector<Node *> *runtime_late = nullptr;

void runtimeListLate() {
    if (runtime_late != nullptr)
        engine_globals.world->addUpdateNodes(*runtime_late);
}

const char *const RUNTIME_SCRIPT =
    "int init() { return 1; }\n"
    "int update() { runtimeDeleteVictim(); runtimeListLate(); return 1; }\n";

class WorldRuntimeTest : public testing::Test {
protected:
    void SetUp() override {
        folder = testing::TempDir() + "world_runtime_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        EngineInterpreter::addExternFunction("runtimeDeleteVictim",
                                             makeExternFunction(&runtimeDeleteVictim));
        EngineInterpreter::addExternFunction("runtimeListLate",
                                             makeExternFunction(&runtimeListLate));
        engine_globals.frame = 100;
        threaded.set(1);
    }
    void TearDown() override {
        world.reset();
        threaded.set(1);
        runtime_late = nullptr;
        delete EngineInterpreter::removeExternFunction("runtimeListLate");
        delete EngineInterpreter::removeExternFunction("runtimeDeleteVictim");
        std::filesystem::remove_all(folder);
    }

    std::string writeWorld(const std::string &name, const std::string &file) {
        std::ofstream(folder + name + ".cpp") << RUNTIME_SCRIPT;
        std::ofstream(folder + name + ".world") << file;
        return folder + name;
    }
    void load() {
        ASSERT_EQ(world->loadWorld(writeWorld("w", "<world version=\"1.17\"/>").c_str(), nullptr),
                  1)
            << log.errors;
    }
    void nextFrame() {
        engine_globals.frame++;
        world->update();
    }

    ConsoleVariableBool &threaded = consoleVariable<ConsoleVariableBool>("world_threaded");
    std::string folder;
    RecordingConsole console;
    WorldEngine engine;
    std::unique_ptr<World> &world = engine.world;
    LogRecorder log;
};

/******************************************************************************\
*
* Update list
*
\******************************************************************************/

// Both ways of updating: a node added three times is updated and flushed once, a node deleted
// before the frame or by the script's "update" is never touched (the address sanitizer would
// see it), and the list is empty afterwards. The second round's nodes take the addresses of
// the first round's deleted ones.
TEST_F(WorldRuntimeTest, EachListedNodeIsUpdatedOnceAndDeletedNodesNever) {
    ASSERT_EQ(CPUExt::init(4), 1);
    load();
    for (int mode : {0, 1}) {
        threaded.set(mode);
        RuntimeNode kept;
        auto *deleted_before = new RuntimeNode();
        runtime_victim = new RuntimeNode();
        for (Node *node : {(Node *)&kept, (Node *)deleted_before, runtime_victim, (Node *)&kept})
            world->addUpdateNode(node);
        Vector<Node *> more;
        more.append(&kept);
        more.append(runtime_victim);
        world->addUpdateNodes(more);
        delete deleted_before;
        nextFrame();
        EXPECT_EQ(runtime_victim, nullptr) << mode;
        EXPECT_EQ(kept.updates, 1) << mode;
        EXPECT_EQ(kept.flushes, 1) << mode;
        EXPECT_EQ(world->getNumUpdateNodes(), 0) << mode;
        nextFrame();
        EXPECT_EQ(kept.updates, 1) << mode;
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    CPUExt::shutdown();
}

// What the views see is updated and flushed in the next frame, once however many views saw
// it, and what they do not see is not. A node whose update came before the world's in the
// frame, as the game's player's does, is not updated again, whether a view or the script
// listed it; a node the script lists that has had no update yet still has it. Before a world
// is loaded neither the views nor the shadow casters the renderer gathers list anything.
TEST_F(WorldRuntimeTest, SeenNodesAreUpdatedOnceInTheNextFrame) {
    ASSERT_EQ(CPUExt::init(4), 1);
    BoundFrustum frustum(perspective(90.0f, 1.0f, 0.1f, 50.0f), mat4_identity);
    mat4 modelview =
        lookAt(vec3(0.0f, 0.0f, 10.0f), vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    EngineRenderSceneHost scene_host;
    ObjectDummy caster;
    Vector<Object *> casters;
    casters.append(&caster);
    {
        RuntimeNode early_seen(Node::WORLD_TRANSFORM);
        world->updateSpatial();
        Vector<Node *> nodes;
        ASSERT_TRUE(world->getVisibleNodes(frustum, modelview, nodes));
        scene_host.addUpdateNodes(casters);
        EXPECT_EQ(world->getNumUpdateNodes(), 0);
    }
    load();
    scene_host.addUpdateNodes(casters);
    ASSERT_EQ(world->getNumUpdateNodes(), 1);
    EXPECT_EQ(world->getUpdateNode(0), &caster);
    for (int mode : {0, 1}) {
        threaded.set(mode);
        RuntimeNode seen(Node::WORLD_TRANSFORM), unseen(Node::WORLD_TRANSFORM);
        RuntimeNode player(Node::WORLD_TRANSFORM), listed_player, listed;
        unseen.setWorldTransform(translate(vec3(100.0f, 0.0f, 0.0f)));
        Vector<Node *> late;
        late.append(&listed_player);
        late.append(&listed);
        runtime_late = &late;
        world->updateSpatial();
        for (int frame = 1; frame <= 3; frame++) {
            Vector<Node *> nodes;
            for (int view = 0; view < 2; view++) {
                ASSERT_TRUE(world->getVisibleNodes(frustum, modelview, nodes));
                ASSERT_NE(std::find(nodes.begin(), nodes.end(), &player), nodes.end());
                ASSERT_EQ(std::find(nodes.begin(), nodes.end(), &unseen), nodes.end());
            }
            engine_globals.frame++;
            for (RuntimeNode *early : {&player, &listed_player})
                early->update(0.0f);
            world->update();
            for (const RuntimeNode *node : {&seen, &listed}) {
                EXPECT_EQ(node->updates, frame) << mode;
                EXPECT_EQ(node->flushes, frame) << mode;
            }
            for (const RuntimeNode *node : {&player, &listed_player})
                EXPECT_EQ(node->updates, frame) << mode;
            EXPECT_EQ(unseen.updates, 0) << mode;
        }
        runtime_late = nullptr;
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    CPUExt::shutdown();
}

// Without threads the nodes run by type, and a latest node after every other one.
TEST_F(WorldRuntimeTest, UnthreadedUpdatesRunByTypeWithLatestNodesLast) {
    threaded.set(0);
    load();
    std::vector<std::unique_ptr<RuntimeNode>> nodes;
    for (int type : {Node::NODE_REFERENCE, Node::NODE_DUMMY, Node::NODE_TRIGGER, Node::NODE_DUMMY,
                     Node::NODE_PIVOT, Node::NODE_SECTOR})
        nodes.push_back(std::make_unique<RuntimeNode>(type));
    nodes[1]->setLatest(1);
    for (auto &node : nodes)
        world->addUpdateNode(node.get());
    nextFrame();
    std::vector<std::pair<int, int>> runs; // (order, key)
    for (auto &node : nodes)
        runs.push_back({node->order, node->isLatest() ? 62 : node->getType()});
    std::sort(runs.begin(), runs.end());
    for (size_t i = 1; i < runs.size(); i++)
        EXPECT_LE(runs[i - 1].second, runs[i].second) << i;
    EXPECT_EQ(runs.back().second, 62);
}

// Listed children come before or without their parents; each hierarchy runs on one thread,
// parents first, and a node of the hierarchy that was not listed is not updated.
TEST_F(WorldRuntimeTest, ThreadedUpdatesKeepEachHierarchyInOnePartParentsFirst) {
    ASSERT_EQ(CPUExt::init(4), 1);
    load();
    struct Tree {
        RuntimeNode root, child, grandchild, unlisted;
    };
    std::vector<std::unique_ptr<Tree>> trees;
    for (int i = 0; i < 16; i++) {
        auto tree = std::make_unique<Tree>();
        tree->root.addChild(&tree->child);
        tree->child.addChild(&tree->grandchild);
        tree->root.addChild(&tree->unlisted);
        world->addUpdateNode(&tree->grandchild);
        world->addUpdateNode(&tree->child);
        world->addUpdateNode(&tree->root);
        trees.push_back(std::move(tree));
    }
    nextFrame();
    for (auto &tree : trees) {
        EXPECT_EQ(tree->root.updates, 1);
        EXPECT_EQ(tree->child.updates, 1);
        EXPECT_EQ(tree->grandchild.updates, 1);
        EXPECT_EQ(tree->unlisted.updates, 0);
        EXPECT_LT(tree->root.order, tree->child.order);
        EXPECT_LT(tree->child.order, tree->grandchild.order);
        EXPECT_EQ(tree->root.thread, tree->child.thread);
        EXPECT_EQ(tree->root.thread, tree->grandchild.thread);
    }
    CPUExt::shutdown();
}

// A world of 10000 nodes in hierarchies that turn their nodes at each update: after a few
// frames every world transform is the same whether the updates ran on the workers or not.
TEST_F(WorldRuntimeTest, ThreadedAndUnthreadedUpdatesGiveTheSameNodeState) {
    ASSERT_EQ(CPUExt::init(4), 1);
    load();
    auto run = [&](int mode) {
        threaded.set(mode);
        std::vector<std::unique_ptr<RuntimeNode>> nodes;
        for (int i = 0; i < 10000; i++) {
            nodes.push_back(std::make_unique<RuntimeNode>(i % 6, 0.001f * float(i % 97)));
            if (i % 10 != 0)
                nodes[i - 1 - (i % 3 == 0)]->addChild(nodes[i].get());
        }
        for (int frame = 0; frame < 3; frame++) {
            for (auto &node : nodes)
                world->addUpdateNode(node.get());
            nextFrame();
        }
        std::vector<mat4> state;
        for (auto &node : nodes) {
            EXPECT_EQ(node->updates, 3);
            state.push_back(node->getWorldTransform());
        }
        return state;
    };
    std::vector<mat4> threaded_state = run(1);
    std::vector<mat4> unthreaded_state = run(0);
    ASSERT_EQ(threaded_state.size(), unthreaded_state.size());
    for (size_t i = 0; i < threaded_state.size(); i++)
        ASSERT_EQ(memcmp(&threaded_state[i], &unthreaded_state[i], sizeof(mat4)), 0) << i;
    CPUExt::shutdown();
}

/******************************************************************************\
*
* Trigger callbacks
*
\******************************************************************************/

// The queues run in their order at the end of the update, each entry once; the same event
// queued again is one entry, and a trigger that goes away takes its entries with it.
TEST_F(WorldRuntimeTest, TriggerCallbacksRunOnceInQueueOrder) {
    load();
    std::vector<std::pair<const RuntimeCallback *, Node *>> runs;
    RuntimeCallback enabled(&runs), position(&runs), enter(&runs), leave(&runs), gone(&runs);
    RuntimeNode trigger, node, other, removed;
    WorldTriggerBase *world_trigger = nullptr;
    world->addLeaveCallback(&leave, world_trigger, &node);
    world->addEnterCallback(&enter, world_trigger, &node);
    world->addEnterCallback(&enter, world_trigger, &node);
    world->addEnterCallback(&enter, world_trigger, &other);
    world->addPositionCallback(&position, &trigger);
    world->addEnabledCallback(&enabled, &trigger);
    world->addEnabledCallback(&enabled, &trigger);
    world->addEnabledCallback(&gone, &removed);
    world->addPositionCallback(&gone, &removed);
    world->removeNodeTriggerCallbacks(&removed);
    nextFrame();
    std::vector<std::pair<const RuntimeCallback *, Node *>> expected = {
        {&enabled, &trigger}, {&position, &trigger}, {&enter, &node},
        {&enter, &other},     {&leave, &node},
    };
    EXPECT_EQ(runs, expected);
    runs.clear();
    nextFrame();
    EXPECT_TRUE(runs.empty());
}

const char *runtimeTriggerName(const NodeTrigger *trigger) {
    return trigger != nullptr ? trigger->getName() : "null";
}

// The world script of the node trigger test: what its callbacks heard, in order.
const char *const RUNTIME_TRIGGER_SCRIPT =
    "string trace = \"\";\n"
    "int init() { return 1; }\n"
    "int update() { return 1; }\n"
    "void onEnabled(NodeTrigger t) { trace += \" enabled \" + runtimeTriggerName(t); }\n"
    "void onMoved() { trace += \" moved\"; }\n"
    "void onValues(NodeTrigger t, int a, int b) {\n"
    "    trace += \" values \" + runtimeTriggerName(t) + \" \" + a + \" \" + b;\n"
    "}\n"
    "void onFirst(NodeTrigger t, int a) { trace += \" first \" + a; }\n";

// The node trigger tests' script function; it stays until the world that cloned it is gone.
struct RuntimeTriggerBindings {
    RuntimeTriggerBindings() {
        EngineInterpreter::addExternFunction("runtimeTriggerName",
                                             makeExternFunction(&runtimeTriggerName));
    }
    ~RuntimeTriggerBindings() {
        delete EngineInterpreter::removeExternFunction("runtimeTriggerName");
    }
};

// Node triggers through the real world: a named function runs once per update with the
// script's queued callbacks, however often the event fired; a callback object calls its
// function with as many of (trigger, values) as it takes, and one that finds no function is
// logged; a trigger deleted with queued calls takes them all with it.
TEST_F(WorldRuntimeTest, NodeTriggersCallTheWorldScript) {
    RuntimeTriggerBindings bindings;
    std::ofstream(folder + "t.cpp") << RUNTIME_TRIGGER_SCRIPT;
    std::ofstream(folder + "t.world") << "<world version=\"1.17\"/>";
    ASSERT_EQ(world->loadWorld((folder + "t").c_str(), nullptr), 1) << log.errors;
    auto trace = [&] {
        return std::string(
            world->getInterpreter()->getInterpreter()->getVariable("trace").getString().get());
    };

    auto trigger = std::make_unique<NodeTrigger>();
    trigger->setName("t");
    trigger->setEnabledCallbackName("onEnabled");
    trigger->setPositionCallbackName("onMoved");
    trigger->setEnabled(0);
    trigger->setEnabled(1);
    trigger->setTransform(translate(1.0f, 0.0f, 0.0f));
    nextFrame();
    EXPECT_EQ(trace(), " enabled t moved");

    trigger->setEnabledCallback(new TraceCallback(" values {} 5 7"));
    trigger->setPositionCallback(new TraceCallback(""));
    trigger->setEnabled(0);
    trigger->setEnabled(1);
    trigger->setTransform(translate(2.0f, 0.0f, 0.0f));
    nextFrame();
    EXPECT_EQ(trace(), " enabled t moved values t 5 7");

    trigger->setPositionCallback(new TraceCallback(" first 5"));
    trigger->setTransform(translate(3.0f, 0.0f, 0.0f));
    auto gone = std::make_unique<NodeTrigger>();
    gone->setEnabledCallbackName("onEnabled");
    gone->setPositionCallback(new TraceCallback(" moved"));
    gone->setEnabled(0);
    gone->setTransform(translate(1.0f, 0.0f, 0.0f));
    gone.reset();
    nextFrame();
    EXPECT_EQ(trace(), " enabled t moved values t 5 7 first 5");

    trigger.reset();
    world.reset();
}

// Replacing one callback object drops the calls queued with it and nothing else: the other
// event's pair and the call queued by name before the objects were set still run.
TEST_F(WorldRuntimeTest, ReplacingANodeTriggerCallbackDropsOnlyItsCalls) {
    RuntimeTriggerBindings bindings;
    std::ofstream(folder + "t.cpp") << RUNTIME_TRIGGER_SCRIPT;
    std::ofstream(folder + "t.world") << "<world version=\"1.17\"/>";
    ASSERT_EQ(world->loadWorld((folder + "t").c_str(), nullptr), 1) << log.errors;
    auto trigger = std::make_unique<NodeTrigger>();
    trigger->setName("t");
    trigger->setPositionCallbackName("onMoved");
    trigger->setTransform(translate(1.0f, 0.0f, 0.0f));
    trigger->setEnabledCallback(new TraceCallback(" values {} 5 7"));
    trigger->setPositionCallback(new TraceCallback(" first 5"));
    trigger->setEnabled(0);
    trigger->setTransform(translate(2.0f, 0.0f, 0.0f));
    trigger->setEnabledCallback(new TraceCallback(" enabled {}"));
    nextFrame();
    Interpreter *interpreter = world->getInterpreter()->getInterpreter();
    EXPECT_STREQ(interpreter->getVariable("trace").getString().get(), " moved first 5");
    trigger.reset();
    world.reset();
}

/******************************************************************************\
*
* Saved state
*
\******************************************************************************/

// With world_show_spatial set, each update draws the spatial trees as seen from the camera the
// visualizer was last given: a camera among the nodes sees their boxes within the world's
// distance, one far away sees only the roots.
TEST_F(WorldRuntimeTest, TheSpatialTreesAreDrawnFromTheVisualizersCamera) {
    load();
    Visualizer visualizer;
    visualizer.setEnabled(1);
    engine_globals.visualizer = &visualizer;
    std::vector<std::unique_ptr<WorldSector>> nodes;
    for (int i = 0; i < 40; i++) {
        nodes.push_back(std::make_unique<WorldSector>(vec3(1.0f)));
        nodes.back()->setWorldTransform(translate(vec3(float(i) * 10.0f, 0.0f, 0.0f)));
    }
    world->setDistance(5.0f);
    auto &show = consoleVariable<ConsoleVariableBool>("world_show_spatial");
    show.set(1);
    auto boxes_from = [&](const vec3 &camera) {
        visualizer.clear();
        visualizer.setModelview(translate(-camera));
        EXPECT_EQ(visualizer.getPosition(), camera);
        nextFrame();
        // Each box is its 12 edges.
        return visualizer.getNumPrimitives() / 12;
    };
    int near = boxes_from(vec3(195.0f, 0.0f, 0.0f));
    int far = boxes_from(vec3(0.0f, 1e4f, 0.0f));
    show.set(0);
    engine_globals.visualizer = nullptr;
    EXPECT_EQ(far, 1);
    EXPECT_GT(near, far);
}

// A clutter that a view saw spawns its cells in the next update, once however often the view
// looked; one deleted after the view is never reached (the address sanitizer would see it).
TEST_F(WorldRuntimeTest, ViewsSpawnTheirCluttersInTheNextUpdate) {
    load();
    auto seen = std::make_unique<WorldClutter>();
    seen->addReference("missing.node");
    auto *gone = new WorldClutter();
    gone->addReference("missing.node");
    world->updateSpatial();
    BoundFrustum frustum(perspective(90.0f, 1.0f, 0.1f, 100.0f), mat4_identity);
    mat4 modelview =
        lookAt(vec3(0.5f, 0.5f, 10.0f), vec3(0.5f, 0.5f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    Vector<Node *> nodes;
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(world->getVisibleNodes(frustum, modelview, nodes));
        ASSERT_NE(std::find(nodes.begin(), nodes.end(), seen.get()), nodes.end());
        ASSERT_NE(std::find(nodes.begin(), nodes.end(), gone), nodes.end());
    }
    delete gone;
    EXPECT_EQ(seen->getNumCells(), 0);
    nextFrame();
    EXPECT_EQ(seen->getNumCells(), 1);
    nextFrame();
    EXPECT_EQ(seen->getNumCells(), 1) << "the queue was emptied";
}

class WorldStateTest : public WorldRuntimeTest {
protected:
    // The sizes of the last records: the sound settings and the controls.
    static constexpr size_t SOUND_STATE = 277;
    static constexpr size_t CONTROLS_STATE = 20;

    void loadSample() {
        files.emplace(folder);
        ASSERT_EQ(world->loadWorld(files->name.c_str(), nullptr), 1) << log.errors;
    }
    std::set<std::pair<int, int>> editorNodes() {
        std::set<std::pair<int, int>> nodes;
        for (int i = 0; i < engine.editor.getNumNodes(); i++) {
            Node *node = engine.editor.getNode(i);
            nodes.insert({node->getID(), node->getParent() ? node->getParent()->getID() : 0});
        }
        return nodes;
    }
    std::string save() {
        Buffer buffer;
        EXPECT_EQ(world->saveState(&buffer, "state"), 1) << log.errors;
        return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
    }
    int restore(const std::string &bytes) {
        Buffer buffer;
        buffer.write(bytes.data(), 1, bytes.size());
        buffer.seekSet(0);
        return world->restoreState(&buffer, "state");
    }

    std::optional<SampleWorld> files;
};

// A render published for one test; the world forgets it before it goes.
struct WorldStateRender {
    WorldStateRender() { engine_globals.render = &render; }
    ~WorldStateRender() { engine_globals.render = nullptr; }
    NULLRender render;
};

// With a render, the world's state carries the render settings between the path-finding and
// sound records: the restore clears the world (the settings go back to their defaults) and
// brings back what was saved, and the state saves again to the same bytes. A restore that fails
// on them brings back the world as it was, its settings with it.
TEST_F(WorldStateTest, TheRenderSettingsTravelWithTheWorldState) {
    WorldStateRender published;
    loadSample();
    published.render.setHDRExposure(2.0f);
    published.render.setShadowDistance(40.0f);
    std::string state = save();
    published.render.setHDRExposure(3.0f);
    published.render.setShadowDistance(7.0f);
    ASSERT_EQ(restore(state), 1) << log.errors;
    EXPECT_EQ(published.render.getHDRExposure(), 2.0f);
    EXPECT_EQ(published.render.getShadowDistance(), 40.0f);
    EXPECT_EQ(save(), state);
    published.render.setHDRExposure(3.0f);
    log.clear();
    EXPECT_EQ(restore(state.substr(0, state.size() - CONTROLS_STATE - SOUND_STATE - 4)), 0);
    EXPECT_NE(log.errors.find("World::restoreState(): can't restore render state\n"),
              std::string::npos)
        << log.errors;
    EXPECT_TRUE(world->isLoaded());
    EXPECT_EQ(published.render.getHDRExposure(), 3.0f);
    EXPECT_EQ(published.render.getShadowDistance(), 40.0f);
}

// The editor's nodes, their links and the listed nodes come back with their ids.
TEST_F(WorldStateTest, ARestoredStateBringsBackTheWorldAndItsNodes) {
    loadSample();
    std::set<std::pair<int, int>> nodes = editorNodes();
    ASSERT_FALSE(nodes.empty());
    world->setDistance(250.0f);
    world->addUpdateNode(engine.editor.getNode(0));
    int listed = engine.editor.getNode(0)->getID();
    std::string state = save();
    ASSERT_EQ(restore(state), 1) << log.errors;
    EXPECT_TRUE(world->isLoaded());
    EXPECT_EQ(world->getName(), folder + "sample");
    EXPECT_EQ(world->getDistance(), 250.0f);
    EXPECT_EQ(editorNodes(), nodes);
    ASSERT_EQ(world->getNumUpdateNodes(), 1);
    EXPECT_EQ(world->getUpdateNode(0)->getID(), listed);
    EXPECT_EQ(save(), state);
}

// Listed nodes that outlive a restore (the test's own, as a host's camera would): one already
// updated in the restore's frame, as the game updates its player, is not updated again; one not
// yet updated has its update and flush from the restore; the frame's update repeats neither.
TEST_F(WorldStateTest, ARestoreGivesEachListedNodeOnePassInItsFrame) {
    load();
    RuntimeNode early, waiting;
    world->addUpdateNode(&early);
    world->addUpdateNode(&waiting);
    const std::string state = save();
    engine_globals.frame++;
    early.update(0.0f);
    ASSERT_EQ(restore(state), 1) << log.errors;
    for (int frame_update = 0; frame_update < 2; frame_update++) {
        EXPECT_EQ(early.updates, 1) << frame_update;
        EXPECT_EQ(waiting.updates, 1) << frame_update;
        EXPECT_EQ(waiting.flushes, 1) << frame_update;
        world->update();
    }
    EXPECT_EQ(world->getNumUpdateNodes(), 0);
}

// Smoke puffing 30 particles a second.
const char *const SMOKE_WORLD = R"(<world version="1.17"><editor>
  <node type="ObjectParticles" name="smoke">
    <spawn_rate>30</spawn_rate>
    <emitter_enabled>1</emitter_enabled>
  </node>
</editor></world>)";

// A world of one particle system; frames() gives its particles' positions after some frames.
class WorldSmokeStateTest : public WorldStateTest {
protected:
    void SetUp() override {
        WorldStateTest::SetUp();
        RenderHost::set(&host);
        ASSERT_EQ(world->loadWorld(writeWorld("smoke", SMOKE_WORLD).c_str(), nullptr), 1)
            << log.errors;
    }
    void TearDown() override {
        RenderHost::set(nullptr);
        WorldStateTest::TearDown();
    }
    // Frames of 1/30 s, each with the smoke listed as the renderer's visibility pass lists what
    // it sees, and the smoke listed again for the frame to come; the frame time is set at every
    // frame as a host sets it (a load resets it).
    std::vector<float> frames(int count) {
        for (int i = 0; i <= count; i++) {
            if (i > 0)
                nextFrame();
            engine.game.setIFps(1.0f / 30.0f);
            world->addUpdateNode(smoke());
        }
        return positions();
    }
    std::vector<float> positions() const {
        std::vector<float> bits;
        for (int i = 0; i < smoke()->getNumParticles(); i++) {
            const vec3 &p = smoke()->getParticlePosition(i);
            bits.insert(bits.end(), {p.x, p.y, p.z});
        }
        return bits;
    }
    ObjectParticles *smoke() const {
        return static_cast<ObjectParticles *>(engine.editor.getNodeByName("smoke"));
    }

    EngineRenderHost host;
};

// A state is taken between frames and restored at the start of a frame, before the world's
// update, as the state commands run: the restore itself gives the listed smoke the step it was
// saved waiting for (once, though it is listed twice), the update of that frame does not step it
// again, and it goes on exactly as it went on after the save.
TEST_F(WorldSmokeStateTest, RestoredSmokeGoesOnAsItDidAfterTheSave) {
    frames(20);
    ASSERT_GT(smoke()->getNumParticles(), 10);
    world->addUpdateNode(smoke());
    const std::string state = save();
    const std::vector<float> once = frames(1);
    const std::vector<float> later = frames(9);
    engine_globals.frame++;
    ASSERT_EQ(restore(state), 1) << log.errors;
    EXPECT_EQ(positions(), once);
    world->update();
    EXPECT_EQ(frames(0), once);
    EXPECT_EQ(frames(9), later);
}

// A mesh that nodes share is written whole by its first holder in every state, not only in the
// first state saved: a second state is the same as the first and brings the mesh back.
TEST_F(WorldStateTest, EveryStateHoldsItsSharedMeshesWhole) {
    struct Meshes {
        Meshes() { engine_globals.render_manager = &manager; }
        ~Meshes() { engine_globals.render_manager = nullptr; }
        NULLRenderManager manager;
    } meshes;
    loadSample();
    auto *mesh = new ObjectMeshDynamic();
    mesh->addTriangles(1);
    for (const vec3 &v : {vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)})
        mesh->addVertex(v);
    ASSERT_EQ(engine.editor.addNode(mesh), 1);
    const int id = mesh->getID();
    std::string first = save();
    std::string second = save();
    EXPECT_EQ(second, first);
    ASSERT_EQ(restore(second), 1) << log.errors;
    auto *restored = dynamic_cast<ObjectMeshDynamic *>(Node::getNode(id));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getNumVertex(), 3);
    EXPECT_EQ(restored->getVertex(1), vec3(1.0f, 0.0f, 0.0f));
    world->clear();
}

// The last records are the update list, physics (ending with its count of scene snapshots),
// path finding, sound and the controls (the sample script writes nothing of its own): a damaged
// one fails the restore with the part's own errors, its message and the world's line, and
// leaves the world as it was: its nodes, and a state that saves to the same bytes. Every value
// of the sound record is valid, and the controls record (the window's mouse) holds no value
// that could be wrong, so only their ends can damage them: a state cut inside them. Without a
// world before, a failed restore leaves none.
TEST_F(WorldStateTest, AFailedRestoreNamesItsPartAndKeepsTheWorld) {
    struct Case {
        size_t from_end;
        bool cut; // the state loses its last from_end bytes instead
        const char *message;
        std::vector<std::string> own;
    };
    const Case cases[] = {
        // The count of snapshots becomes 1; the path finder's bytes read as a snapshot whose
        // entry sizes do not add up to its buffer.
        {CONTROLS_STATE + SOUND_STATE + 8,
         false,
         "World::restoreState(): can't restore physics state\n",
         {"PhysicsScene::restoreState(): bad sizes of 0 scene\n",
          "Physics::restoreState(): can't restore scene\n"}},
        // The path finder's count of requests becomes 1; the sound record's first bytes read
        // as a route identifier that no route has.
        {CONTROLS_STATE + SOUND_STATE + 4,
         false,
         "World::restoreState(): can't restore pathfind state\n",
         {"PathRoute::getRoute(): can't find 0x80000001 route id\n",
          "PathFind::restoreState(): can't find 0x80000001 route id\n"}},
        {CONTROLS_STATE + 1, true, "World::restoreState(): can't restore sound state\n", {}},
        {1, true, "World::restoreState(): can't restore controls state\n", {}},
    };
    loadSample();
    std::string state = save();
    const std::set<std::pair<int, int>> nodes = editorNodes();
    std::string name = folder + "sample";
    for (const Case &test : cases) {
        std::string damaged = state;
        if (test.cut)
            damaged.resize(damaged.size() - test.from_end);
        else
            damaged[damaged.size() - test.from_end] = 1;
        log.clear();
        EXPECT_EQ(restore(damaged), 0) << test.message;
        EXPECT_TRUE(world->isLoaded());
        EXPECT_EQ(editorNodes(), nodes);
        std::vector<std::string> errors = test.own;
        errors.push_back(std::string(test.message) + "World::restoreState(): can't restore \"" +
                         name + "\" world state from \"state\" file\n");
        EXPECT_EQ(log.texts("e"), errors);
        EXPECT_EQ(save(), state);
    }
    for (size_t size : {size_t(0), size_t(3), state.size() / 2, state.size() - 1}) {
        EXPECT_EQ(restore(state.substr(0, size)), 0) << size;
        EXPECT_TRUE(world->isLoaded()) << size;
        EXPECT_EQ(save(), state) << size;
    }
    world->clear();
    EXPECT_EQ(restore(state.substr(0, state.size() - 1)), 0);
    EXPECT_FALSE(world->isLoaded());
    EXPECT_EQ(engine.editor.getNumNodes(), 0);
}

/******************************************************************************\
*
* Console commands
*
\******************************************************************************/

TEST_F(WorldRuntimeTest, CommandsHaveTheirHelpAndWarnWithoutAWorld) {
    struct Case {
        const char *name;
        const char *help;
    };
    const Case cases[] = {
        {"world_quit", "quit world"},
        {"world_load", "load world"},
        {"world_save", "save world"},
        {"world_reload", "reload world"},
        {"world_analyze", "performance analyzer of world script"},
        {"world_disassemble", "disassemble world"},
        {"world_memory_usage", "memory usage of world"},
    };
    // The world's own; the editor beside it has its own.
    size_t world_commands = 0;
    for (const auto &command : console.commands)
        world_commands += command.first.rfind("world_", 0) == 0;
    ASSERT_EQ(world_commands, std::size(cases));
    for (const Case &test : cases) {
        EXPECT_EQ(console.commands.at(test.name).help, test.help);
        if (std::string(test.name) == "world_load")
            continue;
        log.clear();
        console.run({test.name});
        EXPECT_EQ(log.texts("we"), std::vector<std::string>{"World::" + std::string(test.name) +
                                                            "(): world is not loaded\n"});
    }
}

TEST_F(WorldRuntimeTest, WorldLoadWithoutANameWarnsAndKeepsTheWorld) {
    load();
    log.clear();
    console.run({"world_load"});
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{"World::world_load(): usage: world_load name\n"});
    EXPECT_TRUE(world->isLoaded());
}

// A world loaded from the console has the next render update the resource caches; a world
// that fails to load asks for nothing.
TEST_F(WorldRuntimeTest, WorldLoadAsksForAResourceUpdateOnlyWhenItLoads) {
    // The engine publishes itself over the fixture's globals: only it is kept.
    EngineGlobals world_globals = engine_globals;
    Engine host;
    world_globals.engine = &host;
    engine_globals = world_globals;
    AppWindow app(1);
    FixedFontGui gui;
    engine_globals.app = &app;
    engine_globals.gui = &gui;
    console.run({"world_load", writeWorld("w", "<world version=\"1.17\"/>")});
    EXPECT_TRUE(world->isLoaded()) << log.errors;
    EXPECT_EQ(host.isRestorePending(), 1);
    host.setRestorePending(0);
    console.run({"world_load", folder + "missing"});
    EXPECT_EQ(host.isRestorePending(), 0);
}

// "world_save name" writes that file, which xmllint reads and which loads to the same nodes;
// the world keeps its own name.
TEST_F(WorldStateTest, WorldSaveWithANameWritesThatFileOnly) {
    loadSample();
    std::set<std::pair<int, int>> nodes = editorNodes();
    std::string copy = folder + "copy";
    console.run({"world_save", copy});
    EXPECT_EQ(world->getName(), folder + "sample");
    ProcessResult lint = runProgram({"xmllint", "--noout", copy + ".world"});
    EXPECT_EQ(lint.status, 0) << lint.output;
    std::filesystem::copy_file(folder + "sample.cpp", copy + ".cpp");
    ASSERT_EQ(world->loadWorld(copy.c_str(), nullptr), 1) << log.errors;
    EXPECT_EQ(editorNodes().size(), nodes.size());
}

} // namespace
