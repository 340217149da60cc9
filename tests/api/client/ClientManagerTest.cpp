// The renderer, world and editor singletons and the controls handle from the application's
// side, over the reference scene's boxes and light (tests/data/api/scene.world) on the null back
// end: the
// world's nodes and the node queries against Python's reading of the world file and numpy's
// bounds of the boxes, the segment query against the boxes' faces, node files, the editor's
// registry through handles, render state through a buffer and the controls' states.

#include "ClientEngine.h"

#include "Velorin/Buffer.h"
#include "Velorin/Controls.h"
#include "Velorin/Editor.h"
#include "Velorin/Engine.h"
#include "Velorin/Node.h"
#include "Velorin/Object.h"
#include "Velorin/ObjectMeshDynamic.h"
#include "Velorin/Render.h"
#include "Velorin/Variable.h"
#include "Velorin/World.h"
#include "Velorin/Xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The message that popWorld throws.
std::string thrown_by_pop() {
    // Only a const char * is caught, and its text is copied into the string. Anything else thrown
    // passes through and fails the test. With nothing thrown the answer is empty, which matches no
    // expected message.
    try {
        Velorin::Engine::get()->popWorld();
    } catch (const char *message) {
        return message;
    }
    return "";
}

// The message that reading a value's Xml throws (none current: "interpreter is NULL").
std::string thrown_by_get_xml() {
    try {
        Velorin::Variable().getXml();
    } catch (const char *message) {
        return message;
    }
    return "";
}

// One engine and one folder serve the whole suite, since two engines may not run at once. Tests
// therefore see each other's changes: they put back what they alter or count from what they find.
// TearDown restores only a world that was unloaded, not nodes left behind in a loaded one.
class ClientManagers : public testing::Test {
public:
    static void SetUpTestSuite() {
        folder = new ClientEngineFolder();
        std::string source = VELORIN_SOURCE_DIR;
        std::filesystem::copy(source + "/tests/data/reference", folder->path + "data/reference",
                              std::filesystem::copy_options::recursive);
        // copy_file throws if the target exists, so the reference folder must not hold files of
        // these names. It also makes no folders, which is why the directory copy comes first.
        for (const char *name : {"scene.world", "scene.prop", "scene.cpp"})
            std::filesystem::copy_file(source + "/tests/data/api/" + name,
                                       folder->path + "data/reference/" + name);
        std::filesystem::create_directories(folder->path + "data/core_render");
        std::filesystem::copy_file(source + "/data/core_render/box.mesh",
                                   folder->path + "data/core_render/box.mesh");
        engine = folder->start();
        // A failed ASSERT returns from this function, so loadScene does not run on a null engine.
        ASSERT_NE(engine, nullptr);
        loadScene();
    }
    static void TearDownTestSuite() {
        // The engine goes first because its log lies in the folder, which the destructor deletes.
        Velorin::Engine::shutdown();
        delete folder;
        folder = nullptr;
    }

protected:
    // A test that unloads the world hands the next one the scene loaded again.
    void TearDown() override {
        if (!engine->isWorldLoaded())
            loadScene();
    }

    static void loadScene() {
        // The world need not be there when the command returns, so up to ten whole frames are run
        // until it is. The limit turns a failed load into a failed assertion instead of an endless
        // loop.
        engine->runConsole("world_load reference/scene");
        for (int i = 0; i < 10 && !engine->isWorldLoaded(); i++) {
            engine->update();
            engine->render();
            engine->swap();
        }
        ASSERT_TRUE(engine->isWorldLoaded());
    }

    static std::string worldFile() { return folder->path + "data/reference/scene.world"; }

    // The ids of the listed nodes of the type (all types for -1), sorted, in the oracle's form;
    // every handle is released.
    static std::string idsOf(Velorin::Vector<Velorin::Node *> &nodes, int type) {
        std::vector<int> ids;
        for (int i = 0; i < nodes.size(); i++) {
            if (type == -1 || nodes[i]->getType() == type)
                ids.push_back(nodes[i]->getID());
            // Handles of other types are released too. The vector is left holding dead pointers,
            // so it may be passed here once per query.
            Velorin::Node::release(nodes[i]);
        }
        // Sorting the numbers before they become text puts 9 before 10. Handles with ids 3, 1 and
        // 2 give "1 2 3", and no match gives an empty string.
        std::sort(ids.begin(), ids.end());
        std::string text;
        for (int id : ids)
            text += (text.empty() ? "" : " ") + std::to_string(id);
        return text;
    }

    static ClientEngineFolder *folder;
    static Velorin::Engine *engine;
};

ClientEngineFolder *ClientManagers::folder = nullptr;
Velorin::Engine *ClientManagers::engine = nullptr;

TEST_F(ClientManagers, TheWorldsNodesAreThoseOfItsFile) {
    Velorin::World *world = Velorin::World::get();
    EXPECT_STREQ(world->getName(), "reference/scene");
    std::vector<std::string> expected = askOracle("world", {worldFile() + " names"});
    Velorin::Vector<Velorin::Node *> nodes;
    // The 64 slots are room only: getNodes must set the size to the nodes it found, as the loop
    // below follows each entry. The unchanged capacity shows that it filled the caller's storage
    // without growing it.
    nodes.resize(64);
    world->getNodes(nodes);
    EXPECT_EQ(nodes.getCapacity(), 64);
    std::vector<std::string> seen;
    for (int i = 0; i < nodes.size(); i++) {
        // The name is copied into the string before the handle is released.
        seen.push_back(std::to_string(nodes[i]->getID()) + ":" + nodes[i]->getName());
        Velorin::Node::release(nodes[i]);
    }
    // std::stoi stops at the colon, so the order is by id: "2:..." comes before "10:...", which a
    // comparison of the text would reverse.
    std::sort(seen.begin(), seen.end(), [](const std::string &a, const std::string &b) {
        return std::stoi(a) < std::stoi(b);
    });
    std::string text;
    for (const std::string &s : seen)
        text += (text.empty() ? "" : " ") + s;
    EXPECT_EQ(text, expected[0]);
    EXPECT_TRUE(world->isNode(2));
    EXPECT_FALSE(world->isNode(999));
    Velorin::Ptr<Velorin::Node> red(world->getNode(2));
    ASSERT_FALSE(red.isNull());
    EXPECT_STREQ(red->getName(), "red");
    EXPECT_EQ(world->getNode(999), nullptr);
}

TEST_F(ClientManagers, QueriesFindTheBoxesNumpyFinds) {
    Velorin::World *world = Velorin::World::get();
    Velorin::Ptr<Velorin::Node> red(world->getNode(2));
    int mesh_type = red->getType();
    // A sphere is a centre and a radius, a box its low and high corners. The first sphere lies
    // inside the red box, which spans -2.5 to -1.5 in x, and the last box lies clear of the scene
    // and must find nothing.
    const std::vector<std::string> queries = {
        "sphere -2 0 0.5 0.3", "sphere 2 1 0.75 0.2",  "sphere 0 0 3 1.2",
        "sphere 0 0 0.5 2.2",  "box -3 -1 0.2 -1.2 1 0.8", "box 1.8 0.8 0.5 6 6 6",
        "box -9 -9 -9 9 9 9",  "box 20 20 20 21 21 21"};
    std::vector<std::string> lines;
    for (const std::string &q : queries)
        lines.push_back(worldFile() + " " + q);
    std::vector<std::string> expected = askOracle("world", lines);
    for (size_t i = 0; i < queries.size(); i++) {
        std::vector<float> v;
        size_t at = queries[i].find(' ');
        std::string rest = queries[i].substr(at + 1);
        for (size_t p = 0; p < rest.size();) {
            // At the last number next is npos; substr then cuts the huge length to the end of the
            // text, and p is set to the size to stop the loop. "2 1 0.75 0.2" gives four floats.
            size_t next = rest.find(' ', p);
            v.push_back(std::stof(rest.substr(p, next - p)));
            p = next == std::string::npos ? rest.size() : next + 1;
        }
        Velorin::Vector<Velorin::Node *> typed, all;
        int found;
        if (queries[i][0] == 's') {
            // Each query runs twice, once with the engine filtering by type and once unfiltered,
            // with idsOf filtering afterwards. Both must give the oracle's ids.
            found = world->getIntersection(Velorin::vec3(v[0], v[1], v[2]), v[3], mesh_type, typed);
            world->getIntersection(Velorin::vec3(v[0], v[1], v[2]), v[3], all);
        } else {
            found = world->getIntersection(Velorin::vec3(v[0], v[1], v[2]),
                                           Velorin::vec3(v[3], v[4], v[5]), mesh_type, typed);
            world->getIntersection(Velorin::vec3(v[0], v[1], v[2]),
                                   Velorin::vec3(v[3], v[4], v[5]), all);
        }
        EXPECT_EQ(found != 0, !expected[i].empty()) << queries[i];
        EXPECT_EQ(idsOf(typed, -1), expected[i]) << queries[i];
        EXPECT_EQ(idsOf(all, mesh_type), expected[i]) << queries[i];
    }
    // A frustum from the scene's camera sees every box; one looking away sees none.
    float projection[16] = {};
    // The matrices are listed column by column. This is the usual OpenGL projection with a 90
    // degree view, near plane 0.1 and far plane 100: 100.1 / 99.9 is about 1.002 and 20 / 99.9
    // about 0.2002.
    projection[0] = projection[5] = 1.0f;
    projection[10] = -1.002f;
    projection[11] = -1.0f;
    projection[14] = -0.2002f;
    // The view puts the camera at y -10, looking along +y: the origin lands at depth -10, in front
    // of it. The other matrix turns it round, so the origin lands at +10, behind it.
    float toward[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -10, 1};
    float away[16] = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 10, 1};
    Velorin::Vector<Velorin::Node *> seen;
    EXPECT_NE(world->getIntersection(Velorin::mat4(projection), Velorin::mat4(toward), mesh_type,
                                     seen),
              0);
    EXPECT_EQ(idsOf(seen, -1), "1 2 3 4");
    // seen still holds the handles idsOf has released, so this query has to replace them before
    // the vector is read again.
    world->getIntersection(Velorin::mat4(projection), Velorin::mat4(away), seen);
    EXPECT_EQ(idsOf(seen, mesh_type), "");
}

TEST_F(ClientManagers, SegmentsHitTheFacesOfTheBoxes) {
    Velorin::World *world = Velorin::World::get();
    Velorin::vec3 point(7, 7, 7), normal(7, 7, 7);
    Velorin::vec4 texcoord;
    // Starting values that no expected result has, so a stale output cannot pass for a written
    // one.
    int surface = -5;
    // Straight down onto the red box (-2 0 0.5, unit): its top face at z 1.
    Velorin::Object *hit = world->getIntersection(Velorin::vec3(-2, 0, 5), Velorin::vec3(-2, 0, -5),
                                                  ~0, point, normal, texcoord, &surface);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->getID(), 2);
    EXPECT_NEAR(point.z, 1.0f, 1e-5f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
    EXPECT_EQ(surface, 0);
    Velorin::Object::release(hit);
    // Sideways into the blue box (2 1 0.75, side 1.5): its -x face at 1.25.
    hit = world->getIntersection(Velorin::vec3(1.0f, 1, 0.75f), Velorin::vec3(9, 1, 0.75f), ~0,
                                 point, normal, &surface);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->getID(), 3);
    EXPECT_NEAR(point.x, 1.25f, 1e-5f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
    // This frees the handle, not the object, which stays in the world.
    Velorin::Object::release(hit);
    // A miss writes -1 to the surface and leaves the other outputs.
    point = Velorin::vec3(7, 7, 7);
    EXPECT_EQ(world->getIntersection(Velorin::vec3(20, 20, 5), Velorin::vec3(20, 20, -5), ~0,
                                     point, normal, &surface),
              nullptr);
    EXPECT_EQ(point.x, 7.0f);
    // Set afresh so that the -1 below can come only from the shorter overload.
    surface = 3;
    EXPECT_EQ(world->getIntersection(Velorin::vec3(20, 20, 5), Velorin::vec3(20, 20, -5), ~0,
                                     &surface),
              nullptr);
    EXPECT_EQ(surface, -1);
    hit = world->getIntersection(Velorin::vec3(-2, 0, 5), Velorin::vec3(-2, 0, -5), ~0, &surface);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(surface, 0);
    Velorin::Object::release(hit);
}

TEST_F(ClientManagers, NodeFilesGiveCopiesTheHandleDoesNotOwn) {
    Velorin::World *world = Velorin::World::get();
    Velorin::Ptr<Velorin::Node> red(world->getNode(2));
    ASSERT_TRUE(world->saveNode("reference/red.node", red));
    Velorin::Node *copy = world->loadNode("reference/red.node");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "red");
    int id = copy->getID();
    // A new id lets the copy live beside the node it was saved from.
    EXPECT_NE(id, 2);
    Velorin::Node::release(copy);
    EXPECT_TRUE(world->isNode(id));
    // The application owns the copy: a handle that grabs it deletes it.
    Velorin::Node *owner = world->getNode(id);
    owner->grabOwnership();
    Velorin::Node::release(owner);
    EXPECT_FALSE(world->isNode(id));
    EXPECT_TRUE(world->clearNode("reference/red.node"));
}

TEST_F(ClientManagers, TheEditorKeepsWhatTheApplicationHandsOver) {
    Velorin::Editor *editor = Velorin::Editor::get();
    // The scene's own nodes are registered already, so the later checks count from this number.
    int count = editor->getNumNodes();
    EXPECT_GE(count, 5);
    int red = editor->findNode("red");
    ASSERT_GE(red, 0);
    Velorin::Ptr<Velorin::Node> by_index = editor->getNodePtr(red);
    Velorin::Ptr<Velorin::Node> by_name = editor->getNodeByNamePtr("red");
    EXPECT_TRUE(*by_index == *by_name);
    EXPECT_TRUE(editor->isNode(by_name));
    EXPECT_EQ(editor->findNode("nothing"), -1);
    EXPECT_TRUE(editor->getNodeByNamePtr("nothing").isNull());

    Velorin::ObjectMeshDynamic *made = Velorin::ObjectMeshDynamic::create_object(0);
    made->setName("made");
    int id = made->getID();
    Velorin::Ptr<Velorin::Node> handle(made->getNode());
    // Ownership is given up before the handle is released, or the release would delete the node.
    // The second handle, taken just before, still reaches it.
    made->releaseOwnership();
    Velorin::ObjectMeshDynamic::release(made);
    EXPECT_TRUE(Velorin::World::get()->isNode(id));
    EXPECT_TRUE(editor->addNode(handle));
    EXPECT_EQ(editor->getNumNodes(), count + 1);
    // New nodes go to the end: with count nodes at 0 to count - 1, the next index is count.
    EXPECT_EQ(editor->findNode("made"), count);
    EXPECT_TRUE(editor->releaseNode(handle));
    EXPECT_FALSE(editor->isNode(handle));
    EXPECT_TRUE(Velorin::World::get()->isNode(id));
    EXPECT_TRUE(editor->addNode(handle));
    // Unlike releaseNode, which only takes the node off the list, removeNode deletes it as well.
    // The handle outlives its node here and must not be used to reach it.
    EXPECT_TRUE(editor->removeNode(handle));
    EXPECT_FALSE(Velorin::World::get()->isNode(id));
    EXPECT_EQ(editor->getNumNodes(), count);
}

TEST_F(ClientManagers, RenderStateAndControlsGoThroughTheirHandles) {
    Velorin::Render *render = Velorin::Render::get();
    EXPECT_TRUE(render->isEnabled());
    Velorin::Ptr<Velorin::Buffer> first(Velorin::Buffer::create_buffer());
    Velorin::Ptr<Velorin::Buffer> second(Velorin::Buffer::create_buffer());
    ASSERT_TRUE(render->saveState(first));
    render->setEnabled(0);
    EXPECT_FALSE(render->isEnabled());
    // Saving leaves the position at the end of the data, so the buffer is rewound before it is
    // read.
    first->seekSet(0);
    ASSERT_TRUE(render->restoreState(first));
    EXPECT_TRUE(render->isEnabled());
    // A second save after the restore must match the first byte for byte, which covers the whole
    // saved state and not just the enabled flag.
    ASSERT_TRUE(render->saveState(second));
    ASSERT_EQ(first->getSize(), second->getSize());
    EXPECT_EQ(std::string(reinterpret_cast<char *>(first->getData()), first->getSize()),
              std::string(reinterpret_cast<char *>(second->getData()), second->getSize()));

    Velorin::Ptr<Velorin::Controls> controls(Velorin::Controls::create_controls());
    Velorin::Ptr<Velorin::Controls> other(Velorin::Controls::create_controls());
    EXPECT_TRUE(*controls == *controls);
    EXPECT_TRUE(*controls != *other);
    controls->setMouseDX(2.5f);
    controls->setMouseDY(-1.0f);
    EXPECT_EQ(controls->getMouseDX(), 2.5f);
    EXPECT_EQ(controls->getMouseDY(), -1.0f);
    controls->setState(4, 1);
    EXPECT_EQ(controls->getState(4), 1);
    EXPECT_EQ(other->getState(4), 0);
    // Clearing returns the value the state had, 1, and leaves 0 behind.
    EXPECT_EQ(controls->clearState(4), 1);
    EXPECT_EQ(controls->getState(4), 0);
}

// A value of the world's interpreter outlives the world: its reference is dropped with a warning,
// and the system interpreter's objects keep their counts.
TEST_F(ClientManagers, AValueOfAnUnloadedWorldLetsGoWithAWarning) {
    Velorin::ObjectMeshDynamic *made = Velorin::ObjectMeshDynamic::create_object(0);
    int id = made->getID();
    Velorin::Ptr<Velorin::Node> made_node(made->getNode());
    made->releaseOwnership();
    Velorin::ObjectMeshDynamic::release(made);
    // A value belongs to the interpreter that is current when it is set, so held is tied to the
    // system one, which outlives the world.
    engine->pushSystem();
    Velorin::Variable *held = new Velorin::Variable();
    held->setNode(made_node, 1, 1);
    engine->popSystem();
    // With this handle gone, the test reaches the node through held alone.
    made_node.clear();

    engine->pushWorld();
    Velorin::Variable *world_value = new Velorin::Variable();
    world_value->setNode(Velorin::Ptr<Velorin::Node>(Velorin::World::get()->getNode(2)));
    Velorin::Variable copy(*world_value);
    EXPECT_TRUE(copy.isNode());
    engine->popWorld();
    // Pushed while it goes: the world is left, and nothing deleted stays current.
    engine->pushWorld();
    engine->runConsole("world_quit");
    for (int i = 0; i < 10 && engine->isWorldLoaded(); i++) {
        engine->update();
        engine->render();
        engine->swap();
    }
    ASSERT_FALSE(engine->isWorldLoaded());
    // The two values let go in different ways, one by deletion and one by being overwritten, both
    // after their interpreter is gone.
    delete world_value;
    copy.setInt(0);
    EXPECT_TRUE(Velorin::World::get()->isNode(id));
    // The world was pushed when it quit, yet there is nothing left to pop, and no interpreter is
    // current for the getXml call after it.
    EXPECT_EQ(thrown_by_pop(), "Velorin::Interpreter::check_world(): world is not loaded\n");
    EXPECT_EQ(thrown_by_get_xml(), "Velorin::Variable::getXml(): interpreter is NULL\n");

    engine->pushSystem();
    Velorin::Ptr<Velorin::Node> back = held->getNode();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back->getID(), id);
    // The handle is dropped before the value, so it does not outlast the node that goes with held.
    back.clear();
    delete held;
    engine->popSystem();
    // The script owned the node: its last reference deleted it.
    EXPECT_FALSE(Velorin::World::get()->isNode(id));
    // The engine is still running, so the warning has to be in the file already and not just after
    // shutdown.
    std::vector<std::string> entries = engineLogEntries(folder->path + "log.html");
    EXPECT_TRUE(hasLogEntry(entries, "w OwnedValue::clear(): the interpreter of a held extern "
                                     "class is gone, its reference is dropped"));
}

} // namespace
