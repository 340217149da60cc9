// The material manager's libraries: loading (refused roots, duplicate names, the loading
// summary), names matched at a '/' boundary, the finders and their reported bad numbers, and the
// edits (clone, inherit, move, remove, clear) with their refusals, which change nothing.

#include "tests/world/MaterialManagerFixture.h"

#include <functional>

namespace {

struct MaterialLoadCase {
    const char *what;
    std::string text;
    int result;
    int libraries;
    std::vector<std::string> errors;
};

TEST_F(MaterialManagerTest, LoadRefusesBadRootsAndSkipsBadMaterials) {
    const std::vector<MaterialLoadCase> cases = {
        {"no version", "<materials>" + material("a") + "</materials>", 0, 0,
         {"MaterialManager::load(): bad materials library file \"lib\"\n"}},
        {"empty version", "<materials version=\"\"/>", 0, 0,
         {"MaterialManager::load(): bad materials library file \"lib\"\n"}},
        {"other root", "<properties version=\"1.00\"/>", 0, 0,
         {"MaterialManager::load(): bad materials library file \"lib\"\n"}},
        {"unknown child", "<materials version=\"1\"><thing/>" + material("a") + "</materials>", 1,
         1, {"MaterialManager::load(): unknown node \"thing\" in \"lib\" file\n"}},
        {"parent defined later",
         "<materials version=\"1\">" + material("a", "b") + material("b") + "</materials>", 1, 1,
         {"Material::load(): can't find \"b\" parent material\n",
          "MaterialManager::load(): can't load \"a\" material from \"lib\" file\n"}},
        {"duplicate", "<materials version=\"1\">" + material("a") + material("a") + "</materials>",
         1, 1, {"MaterialManager::load(): \"a\" material is already defined\n"}},
        // A material without a name of its own could never be found again.
        {"empty name", "<materials version=\"1\">" + material("") + "</materials>", 1, 1,
         {"MaterialManager::load(): can't load \"\" material from \"lib\" file\n"}},
    };
    for (const MaterialLoadCase &c : cases) {
        SCOPED_TRACE(c.what);
        MaterialManager fresh;
        std::ofstream("lib", std::ios::binary) << c.text;
        log.clear();
        EXPECT_EQ(fresh.load("lib"), c.result);
        EXPECT_EQ(fresh.getNumLibraries(), c.libraries);
        EXPECT_EQ(log.texts("we"), c.errors);
    }
    EXPECT_EQ(manager.load("missing"), 0);
    EXPECT_TRUE(log.hasError("MaterialManager::load(): can't open \"missing\" file\n"));
}

long long summary_now = 0;

// Each reading of the clock is 6 ms after the one before.
long long steppingClock() {
    return summary_now += 6000;
}

struct SummaryCase {
    std::string materials;
    std::string summary;
};

TEST_F(MaterialManagerTest, LoadingSummaryCountsMaterialsShadersAndMilliseconds) {
    std::string shader = "<shader pass=\"ambient\" object=\"mesh\" vertex=\"a.vert\"/>";
    const SummaryCase cases[] = {
        {"", "0 materials 6ms"},
        {"<material name=\"m\">" + shader + shader + shader + "</material>",
         "1 material 3 shaders 6ms"},
        {"<material name=\"m\">" + shader + "</material>" + material("n", "m"),
         "2 materials 1 shader 6ms"},
    };
    MaterialManager::setClock(steppingClock);
    for (const SummaryCase &c : cases) {
        SCOPED_TRACE(c.summary);
        MaterialManager fresh;
        write("lib", c.materials);
        log.clear();
        ASSERT_EQ(fresh.load("lib"), 1);
        EXPECT_EQ(log.texts("m"), std::vector<std::string>{"Loading \"lib\" " + c.summary + "\n"});
    }
    MaterialManager::setClock(nullptr);
}

struct LibraryMatchCase {
    const char *loaded;
    const char *asked;
    int match;
};

// A name matches a loaded library when one ends the other at a '/' boundary; findLibrary wants
// the exact name, and a match loads nothing.
TEST_F(MaterialManagerTest, LibraryNamesMatchAtSlashBoundaries) {
    const LibraryMatchCase cases[] = {
        {"data/x.mat", "x.mat", 1}, {"x.mat", "data/x.mat", 1}, {"x.mat", "bx.mat", 0},
        {"bx.mat", "x.mat", 0},     {"data/x.mat", "a/x.mat", 0},
    };
    write("data/x.mat", material("m"));
    write("x.mat", material("m"));
    write("bx.mat", material("other"));
    std::filesystem::create_directory("a");
    write("a/x.mat", material("m"));
    for (const LibraryMatchCase &c : cases) {
        SCOPED_TRACE(std::string(c.loaded) + " / " + c.asked);
        MaterialManager fresh;
        ASSERT_EQ(fresh.load(c.loaded), 1);
        EXPECT_EQ(fresh.isLibrary(c.asked), c.match);
        EXPECT_EQ(fresh.load(c.asked), 1);
        EXPECT_EQ(fresh.getNumLibraries(), 2 - c.match);
        EXPECT_EQ(fresh.findLibrary(c.asked), c.match ? -1 : 1);
    }
}

// Scripts pass library and material numbers: a wrong one is reported and answers nothing.
TEST_F(MaterialManagerTest, BadNumbersAreReportedAndAnswerNothing) {
    write("lib", material("m"));
    ASSERT_EQ(manager.load("lib"), 1);
    log.clear();
    EXPECT_EQ(manager.getLibraryName(1), nullptr);
    EXPECT_EQ(manager.isLibraryEditable(-1), 0);
    EXPECT_EQ(manager.getNumMaterials(3), 0);
    EXPECT_EQ(manager.getMaterial(0, 1), nullptr);
    EXPECT_EQ(manager.getMaterialName(-2, 0), nullptr);
    EXPECT_EQ(manager.findMaterialIndex(4, manager.findMaterial("m")), -1);
    EXPECT_EQ(manager.getWorldLibraryName(0), nullptr);
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{
                  "MaterialManager::getLibraryName(): bad library number 1\n",
                  "MaterialManager::isLibraryEditable(): bad library number -1\n",
                  "MaterialManager::getNumMaterials(): bad library number 3\n",
                  "MaterialManager::getMaterial(): bad material number 1\n",
                  "MaterialManager::getMaterial(): bad library number -2\n",
                  "MaterialManager::findMaterialIndex(): bad library number 4\n",
                  "MaterialManager::getWorldLibraryName(): bad world library number 0\n",
              }));
    EXPECT_EQ(manager.findMaterial(nullptr), nullptr);
    EXPECT_EQ(manager.isMaterial(nullptr), 0);
    EXPECT_EQ(manager.isLibrary(nullptr), 0);
    EXPECT_EQ(manager.findLibrary(nullptr), -1);
    EXPECT_EQ(manager.findMaterialLibrary("none"), -1);
    EXPECT_EQ(manager.findLibraryMaterial(0, "m"), 0);
}

/******************************************************************************\
*
* Edits
*
\******************************************************************************/

// ro (not editable): base, fixed<base. e: empty. a: wall<base. b: brick<wall, stuck<brick (not
// editable). c: wet<brick, drip<wet.
class MaterialEditTest : public MaterialManagerTest {
protected:
    void SetUp() override {
        MaterialManagerTest::SetUp();
        write("ro", material("base") + material("fixed", "base"),
              "version=\"1.10\" editable=\"0\"");
        write("e", "");
        write("a", material("wall", "base"));
        write("b", material("brick", "wall") + material("stuck", "brick", " editable=\"0\""));
        write("c", material("wet", "brick") + material("drip", "wet"));
        for (const char *name : {"ro", "e", "a", "b", "c"})
            ASSERT_EQ(manager.load(name), 1);
    }
};

struct EditCase {
    const char *what;
    std::function<int(MaterialManager &)> edit;
    std::string error;
    std::vector<std::string> contents;
};

const std::vector<std::string> UNCHANGED = {"ro: base fixed", "e:", "a: wall", "b: brick stuck",
                                            "c: wet drip"};

TEST_F(MaterialEditTest, EditsFollowTheLibraryOrderAndRefuseWithoutChange) {
    using M = MaterialManager;
    const std::vector<EditCase> cases = {
        {"clone a root", [](M &m) { return m.cloneMaterial("base", "e", "n"); },
         "MaterialManager::cloneMaterial(): can't clone \"base\" parent material\n", UNCHANGED},
        {"inherit a root", [](M &m) { return m.inheritMaterial("base", "e", "n"); }, "",
         {"ro: base fixed", "e: n", "a: wall", "b: brick stuck", "c: wet drip"}},
        {"clone into the parent library",
         [](M &m) { return m.cloneMaterial("wet", "a", "n"); },
         "MaterialManager::cloneMaterial(): can't clone material into the parent library\n",
         UNCHANGED},
        {"clone beside the parent", [](M &m) { return m.cloneMaterial("wet", "b", "n"); }, "",
         {"ro: base fixed", "e:", "a: wall", "b: brick stuck n", "c: wet drip"}},
        {"clone into no library", [](M &m) { return m.cloneMaterial("wet", "zz", "n"); },
         "MaterialManager::cloneMaterial(): can't find new material library\n", UNCHANGED},
        {"clone to a taken name", [](M &m) { return m.cloneMaterial("wet", nullptr, "wall"); },
         "MaterialManager::cloneMaterial(): new material name \"wall\" is already defined\n",
         UNCHANGED},
        {"clone into read-only", [](M &m) { return m.cloneMaterial("fixed", nullptr, "n"); },
         "MaterialManager::cloneMaterial(): can't clone material into the non-editable "
         "library\n",
         UNCHANGED},
        {"inherit into the parent library",
         [](M &m) { return m.inheritMaterial("brick", "a", "n"); },
         "MaterialManager::inheritMaterial(): can't inherit material into the parent library\n",
         UNCHANGED},
        {"inherit into read-only", [](M &m) { return m.inheritMaterial("base", nullptr, "n"); },
         "MaterialManager::inheritMaterial(): can't inherit material into the non-editable "
         "library\n",
         UNCHANGED},
        {"inherit unknown", [](M &m) { return m.inheritMaterial("none", nullptr, "n"); },
         "MaterialManager::inheritMaterial(): can't find \"none\" material\n", UNCHANGED},
        {"move into the child library", [](M &m) { return m.moveMaterial("wall", "c", "wall"); },
         "MaterialManager::moveMaterial(): can't move material into the child library\n",
         UNCHANGED},
        {"move beside its child", [](M &m) { return m.moveMaterial("wall", "b", "wall"); }, "",
         {"ro: base fixed", "e:", "a:", "b: wall brick stuck", "c: wet drip"}},
        {"move to its own name", [](M &m) { return m.moveMaterial("brick", nullptr, "brick"); },
         "", UNCHANGED},
        {"move and rename", [](M &m) { return m.moveMaterial("wet", nullptr, "dry"); }, "",
         {"ro: base fixed", "e:", "a: wall", "b: brick stuck", "c: dry drip"}},
        {"move to a taken name", [](M &m) { return m.moveMaterial("wet", nullptr, "brick"); },
         "MaterialManager::moveMaterial(): new material name \"brick\" is already defined\n",
         UNCHANGED},
        {"move a root", [](M &m) { return m.moveMaterial("base", "e", "base"); },
         "MaterialManager::moveMaterial(): can't move \"base\" parent material\n", UNCHANGED},
        {"move out of read-only", [](M &m) { return m.moveMaterial("fixed", "e", "fixed"); },
         "MaterialManager::moveMaterial(): can't move material from the non-editable library\n",
         UNCHANGED},
        {"move into read-only", [](M &m) { return m.moveMaterial("wet", "ro", "wet"); },
         "MaterialManager::moveMaterial(): can't move material into the non-editable library\n",
         UNCHANGED},
        {"move a read-only material", [](M &m) { return m.moveMaterial("stuck", "c", "s"); },
         "MaterialManager::moveMaterial(): can't move non-editable \"stuck\" material\n",
         UNCHANGED},
        {"move before the parent", [](M &m) { return m.moveMaterial("wet", "a", "wet"); },
         "MaterialManager::moveMaterial(): can't move material into the parent library\n",
         UNCHANGED},
        {"remove a root", [](M &m) { return m.removeMaterial("base"); },
         "MaterialManager::removeMaterial(): can't remove \"base\" parent material\n", UNCHANGED},
        {"remove from read-only", [](M &m) { return m.removeMaterial("fixed"); },
         "MaterialManager::removeMaterial(): can't remove material from the non-editable "
         "library\n",
         UNCHANGED},
        {"remove with children", [](M &m) { return m.removeMaterial("wet"); }, "",
         {"ro: base fixed", "e:", "a: wall", "b: brick stuck", "c:"}},
        // A descendant that cannot go keeps the whole subtree where it is.
        {"remove above a read-only child", [](M &m) { return m.removeMaterial("wall"); },
         "MaterialManager::removeMaterial(): can't remove non-editable \"stuck\" material\n",
         UNCHANGED},
        {"clear a library others need", [](M &m) { return m.clear("a"); },
         "MaterialManager::clear(): can't clear \"a\" materials library\n", UNCHANGED},
        {"clear the last library", [](M &m) { return m.clear("c"); }, "",
         {"ro: base fixed", "e:", "a: wall", "b: brick stuck"}},
        {"clear by a bare name", [](M &m) { return m.clear("data/c"); },
         "MaterialManager::clear(): can't find \"data/c\" materials library\n", UNCHANGED},
        {"save read-only", [](M &m) { return m.save("ro"); },
         "MaterialManager::save(): can't save non-editable \"ro\" materials library\n",
         UNCHANGED},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.what);
        MaterialManager fresh;
        for (const char *name : {"ro", "e", "a", "b", "c"})
            ASSERT_EQ(fresh.load(name), 1);
        std::vector<std::string> before = parents(fresh);
        log.clear();
        EXPECT_EQ(c.edit(fresh), c.error.empty() ? 1 : 0);
        EXPECT_EQ(log.texts("e"),
                  c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        EXPECT_EQ(contents(fresh), c.contents);
        if (!c.error.empty()) {
            EXPECT_EQ(parents(fresh), before);
        }
    }
}

// Every material a library lists is found there by name, with its parent still alive.
TEST_F(MaterialEditTest, FindersAgreeWithTheListsAfterEdits) {
    ASSERT_EQ(manager.inheritMaterial("wet", "c", "moss"), 1);
    ASSERT_EQ(manager.moveMaterial("moss", "e", "moss"), 0);
    ASSERT_EQ(manager.cloneMaterial("moss", nullptr, "lichen"), 1);
    ASSERT_EQ(manager.removeMaterial("wet"), 1);
    EXPECT_EQ(contents(), (std::vector<std::string>{"ro: base fixed", "e:", "a: wall",
                                                    "b: brick stuck", "c:"}));
    EXPECT_EQ(manager.findMaterial("lichen"), nullptr);
    EXPECT_EQ(manager.findMaterialLibrary("stuck"), 3);
    EXPECT_EQ(manager.findMaterial("brick")->getNumChilds(), 1);
}

} // namespace
