// World files and node files: the checks of a file's root and version, sections in file order
// with unknown ones reported, the script's "init" and "update", merged worlds, saving with a
// backup (and without losing the old file when the write fails), the node-file cache that reads
// a file once and hands out independent copies, and a hand-written world that saves back to
// the same document (compared by xmllint's canonical form) and reloads to the same nodes.

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "engine/Game.h"
#include "engine/World.h"
#include "pathfind/PathFind.h"
#include "engine/seams/RenderSeams.h"
#include "render/core/NULLRender.h"
#include "sound/Sound.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/SampleWorld.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeDummy.h"
#include "world/PropertyManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace {

std::string worldFileRead(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void worldFileWrite(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

const char *const WORLD_SCRIPT = "int init() { return 1; }\nint update() { return 1; }\n";

// Every subsystem a world file reaches, as the engine holds them, over a folder of files.
class WorldFileTest : public testing::Test {
protected:
    void SetUp() override {
        folder = testing::TempDir() + "world_file_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        engine_globals.render = &render;
    }
    void TearDown() override {
        world.clear();
        std::filesystem::remove_all(folder);
    }

    // Writes NAME.cpp and NAME.world and gives the world's name.
    std::string writeWorld(const std::string &name, const std::string &file,
                           const std::string &script = WORLD_SCRIPT) {
        worldFileWrite(folder + name + ".cpp", script);
        worldFileWrite(folder + name + ".world", file);
        return folder + name;
    }

    int load(const std::string &file, const std::string &script = WORLD_SCRIPT) {
        return world.loadWorld(writeWorld("w", file, script).c_str(), nullptr);
    }

    std::set<std::tuple<int, std::string, int>> editorNodes() {
        std::set<std::tuple<int, std::string, int>> nodes;
        for (int i = 0; i < engine.editor.getNumNodes(); i++) {
            Node *node = engine.editor.getNode(i);
            nodes.insert({node->getID(), node->getName(),
                          node->getParent() ? node->getParent()->getID() : 0});
        }
        return nodes;
    }

    std::string folder;
    NULLRender render;
    WorldEngine engine;
    World &world = *engine.world;
    LogRecorder log;
};

// The root must be "world" with a version that is present and not empty; any other text is
// accepted.
TEST_F(WorldFileTest, RootAndVersionDecideWhetherAFileIsAWorld) {
    struct Case {
        const char *file;
        int loaded;
    };
    const Case cases[] = {
        {"<world version=\"1.17\"/>", 1},
        {"<world version=\"0\"/>", 1},
        {"<world version=\"anything\"/>", 1},
        {"<world version=\"\"/>", 0},
        {"<world/>", 0},
        {"<nodes version=\"1.17\"/>", 0},
    };
    for (const Case &test : cases) {
        log.clear();
        EXPECT_EQ(load(test.file), test.loaded) << test.file;
        EXPECT_EQ(world.isLoaded(), test.loaded) << test.file;
        if (!test.loaded) {
            EXPECT_EQ(log.texts("e"),
                      std::vector<std::string>{"World::loadWorld(): bad world file \"" + folder +
                                               "w.world\"\n"})
                << test.file;
        }
    }
    log.clear();
    worldFileWrite(folder + "script.cpp", WORLD_SCRIPT);
    EXPECT_EQ(world.loadWorld((folder + "script").c_str(), nullptr), 0);
    EXPECT_FALSE(world.isLoaded());
    EXPECT_TRUE(
        log.hasError("World::loadWorld(): can't open \"" + folder + "script.world\" file\n"));
}

// The line of xmllint's first report on a file: the oracle of the line the loader names.
int xmllintErrorLine(const std::string &path) {
    ProcessResult result = runProgram({"xmllint", "--noout", "--nonet", path}, {.errors_too = true});
    std::string prefix = path + ":";
    if (result.output.rfind(prefix, 0) != 0)
        return 0;
    return std::atoi(result.output.c_str() + prefix.size());
}

// A world whose XML is broken keeps the parser's and the loader's messages and names the file
// and the line of the fault; a control byte of the file stands written out.
TEST_F(WorldFileTest, AMalformedWorldNamesTheLineOfItsFault) {
    struct Case {
        const char *file;
        const char *fault;
    };
    const Case cases[] = {
        {"<world version=\"1.17\">\n<nodes>\n</node>\n</world>\n",
         "Xml::do_parse(): bad xml close tag \"</node>\" must be \"</nodes>\"\n"},
        {"<world version=\"1.17\">\n\n<nodes/>\n",
         "Xml::do_parse(): can't find close tag \"</world>\"\n"},
        {"<world version=\"1.17\">\n<nodes>\n\t<node>\n\t</no\x01" "de>\n</nodes>\n</world>\n",
         "Xml::do_parse(): bad xml close tag \"</no\\x01de>\" must be \"</node>\"\n"},
    };
    for (const Case &test : cases) {
        log.clear();
        EXPECT_EQ(load(test.file), 0) << test.file;
        std::string file = folder + "w.world";
        int line = xmllintErrorLine(file);
        ASSERT_GT(line, 0) << test.file;
        EXPECT_EQ(log.texts("we"),
                  (std::vector<std::string>{
                      std::string(test.fault) + "Xml::load(): error at line " +
                          std::to_string(line) + " of \"" + file + "\" file\n" +
                          "Xml::load(): can't load \"" + file + "\" file\n",
                      "World::loadWorld(): can't open \"" + file + "\" file\n"}))
            << test.file;
    }
}

// The compiled script goes to a cache only when the load names one.
TEST_F(WorldFileTest, TheScriptCacheIsUsedOnlyWhenNamed) {
    std::string name = writeWorld("cached", "<world version=\"1\"/>");
    ASSERT_EQ(world.loadWorld(name.c_str(), nullptr), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2);
    ASSERT_EQ(world.loadWorld(name.c_str(), (folder + "scripts").c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(folder + "scripts.cache"));
}

// Children are taken in file order; an unknown child is reported and skipped, and so is a node
// of the editor section that cannot be read: the rest of the world loads.
TEST_F(WorldFileTest, SectionsAreReadInFileOrderAndUnknownOnesReported) {
    const std::string bad_editor = "<editor><node type=\"NoSuchNode\"/>"
                                   "<node type=\"NodeDummy\" name=\"kept\"/></editor>";
    const std::string unknown = "Node::createNode(): unknown node type name \"NoSuchNode\"\n";
    const std::string skipped = "Editor::load_world(): unknown node type \"NoSuchNode\"\n";
    struct Case {
        std::string body;
        std::vector<std::string> errors;
        int nodes;
    };
    const Case cases[] = {
        {"<mystery/>", {"World::loadWorld(): unknown node \"mystery\"\n"}, 0},
        {bad_editor + "<mystery/>",
         {unknown, skipped, "World::loadWorld(): unknown node \"mystery\"\n"},
         1},
        {"<mystery/>" + bad_editor,
         {"World::loadWorld(): unknown node \"mystery\"\n", unknown, skipped},
         1},
        {"<editor><node type=\"NodeDummy\" name=\"a\"/></editor><game><scale>3</scale></game>"
         "<materials><library>m.mat</library></materials><distance>250</distance>",
         {"Xml::load(): can't open \"m.mat\" file\n",
          "MaterialManager::load(): can't open \"m.mat\" file\n"},
         1},
    };
    for (const Case &test : cases) {
        log.clear();
        EXPECT_EQ(load("<world version=\"1\">" + test.body + "</world>"), 1) << test.body;
        EXPECT_EQ(log.texts("e"), test.errors) << test.body;
        EXPECT_EQ(engine.editor.getNumNodes(), test.nodes) << test.body;
    }
    EXPECT_EQ(engine.game.getScale(), 3.0f);
    EXPECT_EQ(world.getDistance(), 250.0f);
    ASSERT_EQ(engine.editor.getNumNodes(), 1);
    EXPECT_STREQ(engine.editor.getNode(0)->getName(), "a");
    EXPECT_EQ(log.texts("w"), std::vector<std::string>{}) << "sections report no unused data";
}

// A missing "init" counts as success; an "init" or "update" that gives 0 leaves no world, and
// a world that got as far as its sections runs "shutdown" on the way out.
TEST_F(WorldFileTest, InitAndUpdateResultsDecideTheLoad) {
    struct Case {
        const char *script;
        int loaded;
        const char *error;
    };
    const Case cases[] = {
        {"int update() { return 1; }\n", 1, nullptr},
        {"int init() { return 0; }\n", 0,
         "World::loadWorld(): world init function return 0 in \"%sw.cpp\" file\n"},
        {"int init() { return 1; }\nint update() { return 0; }\n", 0,
         "World::loadWorld(): world update function return 0 in \"%sw\" file\n"},
    };
    for (const Case &test : cases) {
        log.clear();
        EXPECT_EQ(load("<world version=\"1\"><editor><node type=\"NodeDummy\"/></editor></world>",
                       test.script),
                  test.loaded)
            << test.script;
        EXPECT_EQ(world.isLoaded(), test.loaded);
        EXPECT_EQ(engine.editor.getNumNodes(), test.loaded) << "a failed load keeps no node";
        if (test.error) {
            EXPECT_TRUE(log.hasError(String::format(test.error, folder.c_str()).get()))
                << log.errors;
        }
    }
}

TEST_F(WorldFileTest, AddedWorldsJoinTheirNodesAndAFailureClearsTheWorld) {
    EXPECT_EQ(world.addWorld((folder + "other.world").c_str()), 0);
    EXPECT_EQ(log.texts("w"), std::vector<std::string>{"World::addWorld(): world is not loaded\n"});
    ASSERT_EQ(load("<world version=\"1\"><distance>7</distance>"
                   "<editor><node type=\"NodeDummy\" name=\"first\"/></editor></world>"),
              1);
    worldFileWrite(folder + "other.world",
                   "<world version=\"1\"><distance>9</distance><mystery/>"
                   "<editor><node type=\"NodeDummy\" name=\"second\"/></editor></world>");
    log.clear();
    ASSERT_EQ(world.addWorld((folder + "other.world").c_str()), 1);
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{}) << "other sections are ignored";
    EXPECT_EQ(world.getDistance(), 7.0f);
    ASSERT_EQ(engine.editor.getNumNodes(), 2);
    EXPECT_STREQ(engine.editor.getNode(1)->getName(), "second");

    worldFileWrite(folder + "skipped.world",
                   "<world version=\"1\"><editor><node type=\"NoSuchNode\"/></editor></world>");
    EXPECT_EQ(world.addWorld((folder + "skipped.world").c_str()), 1);
    EXPECT_TRUE(log.hasError("Editor::load_world(): unknown node type \"NoSuchNode\"\n"));
    EXPECT_EQ(engine.editor.getNumNodes(), 2);

    worldFileWrite(folder + "bad.world", "<nodes version=\"1\"/>");
    EXPECT_EQ(world.addWorld((folder + "bad.world").c_str()), 0);
    EXPECT_TRUE(log.hasError("World::addWorld(): bad world file \"" + folder + "bad.world\"\n"));
    EXPECT_FALSE(world.isLoaded());
    EXPECT_EQ(engine.editor.getNumNodes(), 0);
}

// Saving over a world file keeps the previous one beside it with "_" appended; a write that
// fails leaves the file as it was and makes no backup.
TEST_F(WorldFileTest, SavingKeepsTheOldFileAsBackupAndAFailedWriteLosesNothing) {
    const std::string original = "<world version=\"0\"><distance>3</distance></world>";
    ASSERT_EQ(load(original), 1);
    world.setDistance(4.0f);
    log.clear();
    ASSERT_EQ(world.saveWorld(), 1);
    EXPECT_EQ(log.texts("m"), std::vector<std::string>{"Saving \"" + folder + "w.world\"\n"});
    EXPECT_EQ(worldFileRead(folder + "w.world_"), original);
    Xml saved;
    ASSERT_EQ(saved.load((folder + "w.world").c_str()), 1);
    EXPECT_EQ(saved.getArg("version"), "1.17");
    EXPECT_EQ(saved.getChild("distance")->getFloatData(), 4.0f);
    EXPECT_FALSE(std::filesystem::exists(folder + "w.world.tmp"));

    // The temporary name is taken by a folder: nothing can be written.
    std::string before = worldFileRead(folder + "w.world");
    std::filesystem::remove(folder + "w.world_");
    std::filesystem::create_directories(folder + "w.world.tmp");
    world.setDistance(5.0f);
    log.clear();
    EXPECT_EQ(world.saveWorld(), 0);
    EXPECT_TRUE(log.hasError("World::saveWorld(): can't save \"" + folder + "w.world\" file\n"));
    EXPECT_EQ(worldFileRead(folder + "w.world"), before);
    EXPECT_FALSE(std::filesystem::exists(folder + "w.world_"));
}

TEST_F(WorldFileTest, UnloadedAndNonEditableWorldsRefuseNamesAndSaves) {
    world.setName("x");
    EXPECT_EQ(world.saveWorld(), 0);
    ASSERT_EQ(load("<world version=\"1\" editable=\"0\"/>"), 1);
    EXPECT_FALSE(world.isEditable());
    world.setName("x");
    EXPECT_EQ(world.saveWorld(), 0);
    EXPECT_STREQ(world.getName(), (folder + "w").c_str());
    EXPECT_EQ(log.texts("w"),
              (std::vector<std::string>{"World::setName(): world is not loaded\n",
                                        "World::saveWorld(): world is not loaded\n",
                                        "World::setName(): world is non-editable\n",
                                        "World::saveWorld(): world is non-editable\n"}));
    EXPECT_FALSE(std::filesystem::exists(folder + "w.world_"));
}

// The world's property libraries come and go with the world, and a saved world names them again.
TEST_F(WorldFileTest, PropertyLibrariesFollowTheWorld) {
    std::string library = folder + "stones.prop";
    worldFileWrite(library, "<properties version=\"1.00\"><property name=\"stone\"/></properties>");
    ASSERT_EQ(load("<world version=\"1\"><properties><library>" + library +
                   "</library></properties></world>"),
              1);
    EXPECT_NE(engine.properties.findProperty("stone"), nullptr);
    // Nodes find the world's library properties by name.
    NodeDummy node;
    node.setProperty("stone");
    ASSERT_NE(node.getProperty(), nullptr);
    EXPECT_STREQ(node.getPropertyName(), "stone");
    node.setProperty(nullptr);
    ASSERT_EQ(world.saveWorld(), 1);
    Xml saved;
    ASSERT_EQ(saved.load((folder + "w.world").c_str()), 1);
    ASSERT_TRUE(saved.isChild("properties"));
    EXPECT_EQ(saved.getChild("properties")->getChild("library")->getData(), library.c_str());
    world.clear();
    EXPECT_EQ(engine.properties.findProperty("stone"), nullptr);
    EXPECT_EQ(engine.properties.getNumLibraries(), 0);
}

// The distance is written only when one is set, and reads back either way.
TEST_F(WorldFileTest, TheUnsetDistanceIsNotWritten) {
    for (float distance : {1e9f, 125.5f}) {
        ASSERT_EQ(load("<world version=\"1\"/>"), 1);
        world.setDistance(distance);
        ASSERT_EQ(world.saveWorld(), 1);
        Xml saved;
        ASSERT_EQ(saved.load((folder + "w.world").c_str()), 1);
        EXPECT_EQ(saved.isChild("distance"), distance != 1e9f);
        ASSERT_EQ(world.loadWorld((folder + "w").c_str(), nullptr), 1);
        EXPECT_EQ(world.getDistance(), distance);
    }
}

// The world's render element is the render's: a world starts from the default settings, applies
// its element, and writes only what differs; clearing the world resets them.
TEST_F(WorldFileTest, TheRenderElementCarriesTheRenderSettings) {
    render.setShadowDistance(5.0f);
    ASSERT_EQ(load("<world version=\"1\"><render><hdr_exposure>2</hdr_exposure></render></world>"),
              1);
    EXPECT_EQ(render.getShadowDistance(), 100.0f);
    EXPECT_EQ(render.getHDRExposure(), 2.0f);
    ASSERT_EQ(world.saveWorld(), 1);
    Xml saved;
    ASSERT_EQ(saved.load((folder + "w.world").c_str()), 1);
    ASSERT_TRUE(saved.isChild("render"));
    EXPECT_EQ(saved.getChild("render")->getNumChilds(), 1);
    world.clear();
    EXPECT_EQ(render.getHDRExposure(), 0.15f);
    ASSERT_EQ(load("<world version=\"1\"/>"), 1);
    ASSERT_EQ(world.saveWorld(), 1);
    ASSERT_EQ(saved.load((folder + "w.world").c_str()), 1);
    EXPECT_FALSE(saved.isChild("render"));
}

// The physics element is the physics object's: a world starts from the default settings, applies
// its element, and writes only what differs; with every setting at its default the world file
// has no physics element.
TEST_F(WorldFileTest, ThePhysicsElementCarriesThePhysicsSettings) {
    engine.physics.setScale(5.0f);
    ASSERT_EQ(load("<world version=\"1\"><physics><num_iterations>4</num_iterations>"
                   "<gravity>0 0 -1</gravity></physics></world>"),
              1);
    EXPECT_EQ(engine.physics.getScale(), 1.0f);
    EXPECT_EQ(engine.physics.getNumIterations(), 4);
    ASSERT_EQ(world.saveWorld(), 1);
    Xml saved;
    ASSERT_EQ(saved.load((folder + "w.world").c_str()), 1);
    ASSERT_TRUE(saved.isChild("physics"));
    EXPECT_EQ(std::string(saved.getChild("physics")->getSubTree().get()),
              "<physics><num_iterations>4</num_iterations><gravity>0 0 -1</gravity></physics>");
    world.clear();
    EXPECT_EQ(engine.physics.getNumIterations(), 1);
    ASSERT_EQ(load("<world version=\"1\"><physics/></world>"), 1);
    ASSERT_EQ(world.saveWorld(), 1);
    ASSERT_EQ(saved.load((folder + "w.world").c_str()), 1);
    EXPECT_FALSE(saved.isChild("physics"));
}

// The world's sound element is the sound system's: its settings apply, the world saves what
// differs from the defaults (no element when nothing does), and clearing the world resets them.
TEST_F(WorldFileTest, TheSoundElementCarriesTheSoundSettings) {
    ASSERT_EQ(load("<world version=\"1\"><sound><volume>0.5</volume>"
                   "<source source=\"3\" limit=\"7\"/></sound></world>"),
              1);
    EXPECT_EQ(engine.sound.getVolume(), 0.5f);
    EXPECT_EQ(engine.sound.getSourceLimit(3), 7);
    ASSERT_EQ(world.saveWorld(), 1);
    Xml saved;
    ASSERT_EQ(saved.load((folder + "w.world").c_str()), 1);
    ASSERT_TRUE(saved.isChild("sound"));
    EXPECT_EQ(saved.getChild("sound")->getNumChilds(), 2);
    world.clear();
    EXPECT_EQ(engine.sound.getVolume(), 1.0f);
    EXPECT_EQ(engine.sound.getSourceLimit(3), 128);
    ASSERT_EQ(load("<world version=\"1\"/>"), 1);
    ASSERT_EQ(world.saveWorld(), 1);
    ASSERT_EQ(saved.load((folder + "w.world").c_str()), 1);
    EXPECT_FALSE(saved.isChild("sound"));
}

// A single-node file is read once: later loads clone the kept tree, whatever happens to the
// file, until saveNode to that path (or clearNode) drops it.
TEST_F(WorldFileTest, NodeFilesAreReadOnceAndGiveIndependentCopies) {
    std::string path = folder + "tree.node";
    worldFileWrite(path, "<nodes version=\"1\"><node type=\"NodeDummy\" name=\"root\">"
                         "<node type=\"NodeDummy\" name=\"child\"/></node></nodes>");
    int live = Node::getNumNodes();
    Node *first = world.loadNode(path.c_str());
    ASSERT_NE(first, nullptr);
    std::filesystem::remove(path);
    Node *second = world.loadNode(path.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(world.loadNode(("./" + path).c_str()), nullptr) << "another spelling is another file";
    EXPECT_NE(first->getID(), second->getID());
    EXPECT_STREQ(second->getName(), "root");
    ASSERT_EQ(second->getNumChilds(), 1);
    EXPECT_NE(first->getChild(0), second->getChild(0));
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());
    first->setName("renamed");
    EXPECT_STREQ(second->getName(), "root");
    EXPECT_EQ(Node::getNumNodes(), live + 6) << "two copies and the kept tree";

    ASSERT_EQ(world.saveNode(path.c_str(), first), 1);
    EXPECT_EQ(Node::getNumNodes(), live + 4);
    Node *third = world.loadNode(path.c_str());
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(third->getName(), "renamed");
    EXPECT_EQ(world.clearNode(path.c_str()), 1);
    EXPECT_EQ(world.clearNode(path.c_str()), 0);
    for (Node *root : {first, second, third}) {
        delete root->getChild(0);
        delete root;
    }
    EXPECT_EQ(Node::getNumNodes(), live);
}

TEST_F(WorldFileTest, NodeFilesReportEveryFailure) {
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"<nodes version=\"\"/>", "World::loadNode(): bad node file \"%s\"\n"},
        {"<world version=\"1\"/>", "World::loadNode(): bad node file \"%s\"\n"},
        {"<nodes version=\"1\"><other/></nodes>",
         "World::loadNode(): can't load node from \"%s\" file\n"},
        {"<nodes version=\"1\"><node/></nodes>", "World::loadNode(): can't load node\n"},
    };
    std::string path = folder + "bad.node";
    for (const Case &test : cases) {
        worldFileWrite(path, test.text);
        log.clear();
        EXPECT_EQ(world.loadNode(path.c_str()), nullptr) << test.text;
        EXPECT_TRUE(log.hasError(String::format(test.error, path.c_str()).get())) << log.errors;
    }
    EXPECT_EQ(world.saveNode(path.c_str(), nullptr), 0);
    Vector<Node *> nodes;
    EXPECT_EQ(world.loadNodes((folder + "none.node").c_str(), nodes), 0);
    EXPECT_TRUE(log.hasError("World::loadNodes(): can't open \"" + folder + "none.node\" file\n"));
}

// A list file holds any number of trees; one that cannot be read ends the list, keeping those
// before it.
TEST_F(WorldFileTest, NodeListsSaveAndLoadInOrder) {
    Vector<Node *> nodes;
    for (const char *name : {"a", "b"}) {
        Node *node = new NodeDummy();
        node->setName(name);
        nodes.append(node);
    }
    nodes[0]->addChild(new NodeDummy());
    std::string path = folder + "list.node";
    ASSERT_EQ(world.saveNodes(path.c_str(), nodes), 1);
    Vector<Node *> loaded;
    ASSERT_EQ(world.loadNodes(path.c_str(), loaded), 1);
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_STREQ(loaded[1]->getName(), "b");
    EXPECT_EQ(loaded[0]->getNumChilds(), 1);

    worldFileWrite(path, "<nodes version=\"1\"><node type=\"NodeDummy\" name=\"c\"/>"
                         "<node type=\"NoSuchNode\"/><node type=\"NodeDummy\"/></nodes>");
    log.clear();
    EXPECT_EQ(world.loadNodes(path.c_str(), loaded), 0);
    EXPECT_TRUE(log.hasError("World::loadNodes(): can't load nodes\n"));
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_STREQ(loaded[2]->getName(), "c");
    for (Vector<Node *> *list : {&nodes, &loaded}) {
        for (Node *node : *list) {
            Vector<Node *> tree;
            node->getHierarchy(tree);
            for (Node *each : tree)
                delete each;
        }
    }
}

std::string canonical(const std::string &path) {
    ProcessResult result = runProgram({"xmllint", "--c14n", path});
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

// The sample world uses every section; loaded and saved it is the same document, and the saved
// file loads back to the same nodes.
TEST_F(WorldFileTest, TheSampleWorldSavesBackToTheSameDocument) {
    SampleWorld files(folder);
    std::string sample = std::string(VELORIN_SOURCE_DIR) + "/tests/data/world/sample";
    const std::string &name = files.name;
    ASSERT_EQ(world.loadWorld(name.c_str(), nullptr), 1) << log.errors;
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    std::set<std::tuple<int, std::string, int>> nodes = editorNodes();
    EXPECT_EQ(nodes.size(), 4u);
    ASSERT_EQ(world.saveWorld(), 1) << log.errors;
    EXPECT_EQ(canonical(name + ".world"), canonical(sample + ".world"));
    ASSERT_EQ(world.loadWorld(name.c_str(), nullptr), 1);
    EXPECT_EQ(editorNodes(), nodes);
}

} // namespace
