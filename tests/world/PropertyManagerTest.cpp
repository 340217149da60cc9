// The property manager's libraries: loading (refused roots, file order, duplicate names, the
// loading message), names matched at a '/' boundary, the finders, clearing, and the edits
// (clone, inherit, move, remove) with their refusals, which change nothing.

#include "tests/world/PropertyManagerFixture.h"
#include "world/NodeDummy.h"

#include <regex>

namespace {

struct PropertyLoadCase {
    const char *what;
    std::string text;
    int result;
    int libraries;
    std::vector<std::string> errors;
};

TEST_F(PropertyManagerTest, LoadRefusesBadRootsAndSkipsBadProperties) {
    const std::vector<PropertyLoadCase> cases = {
        {"empty version", "<properties version=\"\">" + property("a") + "</properties>", 0, 0,
         {"PropertyManager::load(): bad properties library file \"lib\"\n"}},
        {"no version", "<properties>" + property("a") + "</properties>", 0, 0,
         {"PropertyManager::load(): bad properties library file \"lib\"\n"}},
        {"other root", "<materials version=\"1.00\"/>", 0, 0,
         {"PropertyManager::load(): bad properties library file \"lib\"\n"}},
        {"version 0", "<properties version=\"0\">" + property("a") + "</properties>", 1, 1, {}},
        {"unknown child", "<properties version=\"1\"><thing/>" + property("a") + "</properties>",
         1, 1, {"PropertyManager::load(): unknown node \"thing\" in \"lib\" file\n"}},
        {"parent defined later",
         "<properties version=\"1\">" + property("a", "b") + property("b") + "</properties>", 1, 1,
         {"Property::load(): can't find \"b\" parent property\n",
          "PropertyManager::load(): can't load \"a\" property from \"lib\" file\n"}},
    };
    for (const PropertyLoadCase &c : cases) {
        SCOPED_TRACE(c.what);
        PropertyManager fresh;
        std::ofstream("lib", std::ios::binary) << c.text;
        log.clear();
        EXPECT_EQ(fresh.load("lib"), c.result);
        EXPECT_EQ(fresh.getNumLibraries(), c.libraries);
        EXPECT_EQ(log.texts("we"), c.errors);
    }
    EXPECT_EQ(manager.load("missing"), 0);
    EXPECT_TRUE(log.hasError("PropertyManager::load(): can't open \"missing\" file\n"));
}

TEST_F(PropertyManagerTest, LoadingMessageGivesCountWordAndTime) {
    write("none", "");
    write("one", property("a"));
    write("two", property("b") + property("c", "b"));
    for (const char *name : {"none", "one", "two"})
        ASSERT_EQ(manager.load(name), 1);
    std::vector<std::string> messages = log.texts("m");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(std::regex_match(messages[0], std::regex("Loading \"none\" 0 properties \\d+ms\n")))
        << messages[0];
    EXPECT_TRUE(std::regex_match(messages[1], std::regex("Loading \"one\" 1 property \\d+ms\n")))
        << messages[1];
    EXPECT_TRUE(std::regex_match(messages[2], std::regex("Loading \"two\" 2 properties \\d+ms\n")))
        << messages[2];
}

// Names are unique across libraries: the second definition is reported and dropped.
TEST_F(PropertyManagerTest, LibrariesKeepFileOrderAndTheFirstDefinition) {
    write("first", property("stone", "", "<parameter name=\"n\">1</parameter>") + property("mud"),
          "version=\"1.00\" editable=\"0\"");
    write("second", property("wood") + property("stone") + property("wet", "mud"));
    ASSERT_EQ(manager.load("first"), 1);
    ASSERT_EQ(manager.load("second"), 1);
    EXPECT_TRUE(log.hasError("PropertyManager::load(): \"stone\" property is already defined\n"));
    EXPECT_EQ(names(0), (std::vector<std::string>{"stone", "mud"}));
    EXPECT_EQ(names(1), (std::vector<std::string>{"wood", "wet"}));
    EXPECT_EQ(manager.findProperty("stone")->getParameterInt(0), 1);
    EXPECT_EQ(manager.isLibraryEditable(0), 0);
    EXPECT_EQ(manager.isLibraryEditable(1), 1);
    EXPECT_EQ(manager.findProperty("wet")->getParent(), manager.findProperty("mud"));
    EXPECT_EQ(manager.findPropertyLibrary("wet"), 1);
    EXPECT_EQ(manager.findPropertyLibrary(manager.findProperty("mud")), 0);
    EXPECT_EQ(manager.findLibraryProperty(1, "wet"), 1);
    EXPECT_EQ(manager.findLibraryProperty(0, "wet"), -1);
    EXPECT_EQ(manager.getProperty(1, 0), manager.findProperty("wood"));
    // Nulls and indices outside the lists.
    EXPECT_EQ(manager.isLibrary(nullptr), 0);
    EXPECT_EQ(manager.isProperty(nullptr), 0);
    EXPECT_EQ(manager.findLibrary(nullptr), -1);
    EXPECT_EQ(manager.findProperty(nullptr), nullptr);
    EXPECT_EQ(manager.findPropertyLibrary(static_cast<const char *>(nullptr)), -1);
    EXPECT_EQ(manager.getLibraryName(2), nullptr);
    EXPECT_EQ(manager.getNumProperties(-1), 0);
    EXPECT_EQ(manager.getProperty(0, 2), nullptr);
    EXPECT_EQ(manager.getPropertyName(5, 0), nullptr);
    EXPECT_EQ(manager.findLibraryProperty(7, "wet"), -1);
}

struct PropertyLibraryMatchCase {
    const char *loaded;
    const char *asked;
    int match;
};

// A name matches a loaded library when one ends the other at a '/' boundary; findLibrary wants
// the exact name.
TEST_F(PropertyManagerTest, LibraryNamesMatchAtSlashBoundaries) {
    const PropertyLibraryMatchCase cases[] = {
        {"data/walls", "walls", 1}, {"walls", "data/walls", 1}, {"walls", "walls", 1},
        {"walls", "stonewalls", 0}, {"stonewalls", "walls", 0}, {"data/walls", "a/walls", 0},
        {"data/walls", "", 0},      {"data/walls", "data/walls2", 0},
    };
    for (const PropertyLibraryMatchCase &c : cases) {
        SCOPED_TRACE(std::string(c.loaded) + " / " + c.asked);
        PropertyManager fresh;
        std::filesystem::create_directories(std::filesystem::path(c.loaded).parent_path().empty()
                                                ? "."
                                                : std::filesystem::path(c.loaded).parent_path());
        write(c.loaded, property("p"));
        ASSERT_EQ(fresh.load(c.loaded), 1);
        EXPECT_EQ(fresh.isLibrary(c.asked), c.match);
    }
    // The second name is not read: no file "walls" exists.
    std::filesystem::create_directory("data");
    write("data/walls", property("w"));
    write("stonewalls", property("s"));
    ASSERT_EQ(manager.load("data/walls"), 1);
    EXPECT_EQ(manager.load("walls"), 1);
    EXPECT_EQ(manager.getNumLibraries(), 1);
    EXPECT_EQ(manager.findLibrary("walls"), -1);
    EXPECT_EQ(manager.findLibrary("data/walls"), 0);
    // A library whose name ends like a loaded one, but not at a '/', still loads.
    EXPECT_EQ(manager.load("stonewalls"), 1);
    EXPECT_EQ(libraryNames(), (std::vector<std::string>{"data/walls", "stonewalls"}));
}

/******************************************************************************\
*
* Clear
*
\******************************************************************************/

class PropertyManagerEditTest : public PropertyManagerTest {
protected:
    // base: root, stone (root), mud (root); mid: wet <- mud, dry <- wet; top: puddle <- wet.
    void SetUp() override {
        PropertyManagerTest::SetUp();
        write("base", property("root") + property("stone", "root") + property("mud", "root"));
        write("mid", property("wet", "mud") + property("dry", "wet"));
        write("top", property("puddle", "wet"));
        for (const char *name : {"base", "mid", "top"})
            ASSERT_EQ(manager.load(name), 1);
        log.clear();
    }

    // Every library with its properties, as "library: a b c".
    static std::vector<std::string> snapshot(const PropertyManager &of) {
        std::vector<std::string> list;
        for (int i = 0; i < of.getNumLibraries(); i++) {
            std::string line = std::string(of.getLibraryName(i)) + ":";
            for (int num = 0; num < of.getNumProperties(i); num++)
                line += std::string(" ") + of.getPropertyName(i, num);
            list.push_back(line);
        }
        return list;
    }
    std::vector<std::string> snapshot() const { return snapshot(manager); }
};

TEST_F(PropertyManagerEditTest, ClearRefusesALibraryOthersInheritFromAndResetsUsers) {
    std::vector<std::string> before = snapshot();
    EXPECT_EQ(manager.clear("mid"), 0);
    EXPECT_TRUE(log.hasError("PropertyManager::clear(): can't clear \"mid\" properties library\n"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(manager.clear("data/top"), 0);
    EXPECT_TRUE(
        log.hasError("PropertyManager::clear(): can't find \"data/top\" properties library\n"));

    NodeDummy node;
    node.setProperty("puddle");
    ASSERT_NE(node.getProperty(), nullptr);
    SurfaceObject object({manager.findProperty("puddle"), manager.findProperty("dry")});
    EXPECT_EQ(manager.clear("top"), 1);
    EXPECT_EQ(node.getProperty(), nullptr);
    EXPECT_EQ(object.surfaces[0], nullptr);
    EXPECT_EQ(object.surfaces[1], manager.findProperty("dry"));
    EXPECT_EQ(manager.isProperty("puddle"), 0);
    EXPECT_EQ(manager.clear("mid"), 1);
    EXPECT_EQ(object.surfaces[1], nullptr);
    EXPECT_EQ(snapshot(), (std::vector<std::string>{"base: root stone mud"}));
}

/******************************************************************************\
*
* Clone and inherit
*
\******************************************************************************/

struct PropertyEditCase {
    const char *what;
    int (PropertyManager::*edit)(const char *, const char *, const char *);
    const char *name;
    const char *library;
    const char *new_name;
    std::string error;
};

// Every refusal names its reason and leaves the libraries as they were.
TEST_F(PropertyManagerEditTest, RefusedEditsChangeNothing) {
    write("locked", property("frozen", "dry"), "version=\"1\" editable=\"0\"");
    ASSERT_EQ(manager.load("locked"), 1);
    write("after", property("lid", "frozen", "") + "<property name=\"fixed\" parent=\"dry\" "
                                                   "editable=\"0\"/>");
    ASSERT_EQ(manager.load("after"), 1);
    const auto clone = &PropertyManager::cloneProperty;
    const auto inherit = &PropertyManager::inheritProperty;
    const auto move = &PropertyManager::moveProperty;
    const std::string C = "PropertyManager::cloneProperty(): ";
    const std::string I = "PropertyManager::inheritProperty(): ";
    const std::string M = "PropertyManager::moveProperty(): ";
    const std::vector<PropertyEditCase> cases = {
        {"clone unknown", clone, "nothing", nullptr, "x", C + "can't find \"nothing\" property\n"},
        {"clone onto a name", clone, "wet", nullptr, "dry",
         C + "new property name \"dry\" is already defined\n"},
        {"clone empty name", clone, "wet", nullptr, "", C + "new property name is empty\n"},
        {"clone a root", clone, "root", nullptr, "x", C + "can't clone \"root\" parent property\n"},
        {"clone to unknown library", clone, "wet", "nowhere", "x",
         C + "can't find new property library\n"},
        {"clone into locked", clone, "wet", "locked", "x",
         C + "can't clone property into the non-editable library\n"},
        {"clone before parent", clone, "puddle", "base", "x",
         C + "can't clone property into the parent library\n"},
        {"inherit unknown", inherit, "nothing", nullptr, "x",
         I + "can't find \"nothing\" property\n"},
        {"inherit onto a name", inherit, "wet", nullptr, "mud",
         I + "new property name \"mud\" is already defined\n"},
        {"inherit to unknown library", inherit, "wet", "nowhere", "x",
         I + "can't find new property library\n"},
        {"inherit into locked", inherit, "dry", "locked", "x",
         I + "can't inherit property into the non-editable library\n"},
        {"inherit before parent", inherit, "wet", "base", "x",
         I + "can't inherit property into the parent library\n"},
        {"move unknown", move, "nothing", nullptr, "x", M + "can't find \"nothing\" property\n"},
        {"move non-editable", move, "fixed", nullptr, "x",
         M + "can't move non-editable \"fixed\" property\n"},
        {"move onto a name", move, "wet", nullptr, "stone",
         M + "new property name \"stone\" is already defined\n"},
        {"move a root", move, "root", nullptr, "x", M + "can't move \"root\" parent property\n"},
        {"move out of locked", move, "frozen", "after", "frozen",
         M + "can't move property from the non-editable library\n"},
        {"move to unknown library", move, "wet", "nowhere", "wet",
         M + "can't find new property library\n"},
        {"move into locked", move, "dry", "locked", "dry",
         M + "can't move property into the non-editable library\n"},
        {"move before parent", move, "dry", "base", "dry",
         M + "can't move property into the parent library\n"},
        {"move after a child", move, "wet", "top", "wet",
         M + "can't move property into the child library\n"},
    };
    std::vector<std::string> before = snapshot();
    for (const PropertyEditCase &c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        EXPECT_EQ((manager.*c.edit)(c.name, c.library, c.new_name), 0);
        EXPECT_EQ(log.texts("we"), std::vector<std::string>{c.error});
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(PropertyManagerEditTest, CloneCopiesBesideTheOriginalAndInheritMakesAChild) {
    manager.findProperty("wet")->setIntersection(0);
    EXPECT_EQ(manager.cloneProperty("wet", nullptr, "wet2"), 1);
    EXPECT_EQ(manager.cloneProperty("wet", "top", "wet3"), 1);
    Property *copy = manager.findProperty("wet2");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), manager.findProperty("mud"));
    EXPECT_EQ(copy->getIntersection(), 0);
    EXPECT_EQ(manager.inheritProperty("root", nullptr, "child"), 1);
    EXPECT_EQ(manager.inheritProperty("wet", "top", "grandchild"), 1);
    EXPECT_EQ(manager.findProperty("child")->getParent(), manager.findProperty("root"));
    EXPECT_EQ(snapshot(), (std::vector<std::string>{"base: root stone mud child",
                                                     "mid: wet dry wet2",
                                                     "top: puddle wet3 grandchild"}));
}

/******************************************************************************\
*
* Move
*
\******************************************************************************/

TEST_F(PropertyManagerEditTest, MoveKeepsParentsBeforeChildren) {
    std::vector<std::string> before = snapshot();
    EXPECT_EQ(manager.moveProperty("wet", nullptr, "wet"), 1);
    EXPECT_EQ(snapshot(), before);
    // A child of "stone" lives in "top", so "stone" goes to the front there.
    ASSERT_EQ(manager.inheritProperty("stone", "top", "pebble"), 1);
    EXPECT_EQ(manager.moveProperty("stone", "top", "rock"), 1);
    EXPECT_EQ(snapshot(), (std::vector<std::string>{"base: root mud", "mid: wet dry",
                                                     "top: rock puddle pebble"}));
    EXPECT_EQ(manager.findProperty("stone"), nullptr);
    EXPECT_EQ(manager.findProperty("pebble")->getParent(), manager.findProperty("rock"));
    EXPECT_STREQ(manager.findProperty("rock")->getName(), "rock");
    // Without a child there, a moved property goes last.
    EXPECT_EQ(manager.moveProperty("dry", "top", "dry"), 1);
    EXPECT_EQ(names(2), (std::vector<std::string>{"rock", "puddle", "pebble", "dry"}));
}

// Moved into the library of its child puddle, wet goes to the front, so the saved library
// defines wet before puddle names it.
TEST_F(PropertyManagerEditTest, MoveIntoTheLibraryOfAChildPutsItFirst) {
    write("last", "");
    ASSERT_EQ(manager.load("last"), 1);
    ASSERT_EQ(manager.moveProperty("dry", "last", "dry"), 1);
    ASSERT_EQ(manager.moveProperty("wet", "top", "wet"), 1);
    EXPECT_EQ(names(2), (std::vector<std::string>{"wet", "puddle"}));
    // Saved and read again in the same order, every library holds the same properties.
    std::vector<std::string> edited = snapshot();
    for (const char *name : {"base", "mid", "top", "last"})
        ASSERT_EQ(manager.save(name), 1);
    PropertyManager reread;
    for (const char *name : {"base", "mid", "top", "last"})
        ASSERT_EQ(reread.load(name), 1);
    EXPECT_EQ(reread.findProperty("dry")->getParent(), reread.findProperty("wet"));
    EXPECT_EQ(snapshot(reread), edited);
}

/******************************************************************************\
*
* Remove
*
\******************************************************************************/

TEST_F(PropertyManagerEditTest, RemoveTakesTheSubtreeAndItsUsers) {
    NodeDummy node;
    node.setProperty("dry");
    NodeDummy other;
    other.setProperty("stone");
    SurfaceObject object({manager.findProperty("puddle"), manager.findProperty("mud")});
    EXPECT_EQ(manager.removeProperty("wet"), 1);
    EXPECT_EQ(snapshot(), (std::vector<std::string>{"base: root stone mud", "mid:", "top:"}));
    EXPECT_EQ(node.getProperty(), nullptr);
    ASSERT_NE(other.getProperty(), nullptr);
    EXPECT_EQ(object.surfaces[0], nullptr);
    EXPECT_EQ(object.surfaces[1], manager.findProperty("mud"));
    EXPECT_EQ(manager.findProperty("mud")->getNumChilds(), 0);
    EXPECT_EQ(manager.removeProperty("root"), 0);
    EXPECT_TRUE(
        log.hasError("PropertyManager::removeProperty(): can't remove \"root\" parent property\n"));
    EXPECT_EQ(manager.removeProperty("wet"), 0);
    EXPECT_TRUE(log.hasError("PropertyManager::removeProperty(): can't find \"wet\" property\n"));
}

// One child that cannot go keeps the whole subtree: no property is left with a deleted parent.
TEST_F(PropertyManagerEditTest, RemoveRefusesWhenAnyDescendantCannotGo) {
    write("locked", property("ice", "dry"), "version=\"1\" editable=\"0\"");
    ASSERT_EQ(manager.load("locked"), 1);
    write("fixed", "<property name=\"stuck\" parent=\"puddle\" editable=\"0\"/>");
    ASSERT_EQ(manager.load("fixed"), 1);
    std::vector<std::string> before = snapshot();
    NodeDummy node;
    node.setProperty("wet");
    EXPECT_EQ(manager.removeProperty("wet"), 0);
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{"PropertyManager::removeProperty(): can't remove property "
                                       "from the non-editable library\n"});
    EXPECT_EQ(snapshot(), before);
    EXPECT_NE(node.getProperty(), nullptr);
    ASSERT_EQ(manager.clear("locked"), 1);
    log.clear();
    EXPECT_EQ(manager.removeProperty("mud"), 0);
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{
                  "PropertyManager::removeProperty(): can't remove non-editable \"stuck\" "
                  "property\n"});
    EXPECT_EQ(manager.findProperty("puddle")->getParent(), manager.findProperty("wet"));
}

} // namespace
