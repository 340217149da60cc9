// The material manager and the files around it: saved libraries (valid XML to xmllint, read back
// the same), world libraries, the "materials" sections of world and node files, the saved state,
// and the surfaces that lose a cleared library's materials.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "tests/world/MaterialManagerFixture.h"
#include "world/NodeDummy.h"

#include <cstdio>
#include <memory>

namespace {

// A name that can't be opened gives an empty string rather than an error, because the stream
// iterator then starts at its end. A search in the result fails in that case.
std::string readFile(const std::string &name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// xmllint's verdict on a file: 0 for well-formed XML.
int xmllint(const std::string &name) {
    // The name goes into a shell command as it is, so it must hold no spaces or shell characters.
    // Without xmllint installed the shell's own result is non-zero too, and the tests then fail as
    // if the XML were bad.
    return std::system(("xmllint --noout " + name + " 2>/dev/null").c_str());
}

TEST_F(MaterialManagerTest, SavedLibrariesAreXmlAndReadBackTheSame) {
    // The root is in a library of its own because the materials of lib descend from it; both
    // managers load base before lib.
    write("base", material("root", "", " hidden=\"1\""));
    // Each material carries something the saved file could lose: a chain through two parents, an
    // editable flag of 0, a blend child, and a name with an ampersand, which XML accepts only when
    // escaped.
    write("lib", material("b", "root") + material("c", "b", " editable=\"0\"") +
                     "<material name=\"d\" parent=\"root\"><blend src=\"one\" dest=\"one\"/>"
                     "</material>\n" +
                     material("a & \"q\"", "d"));
    ASSERT_EQ(manager.load("base"), 1);
    ASSERT_EQ(manager.load("lib"), 1);
    // Loading may have logged too, so the log is emptied to leave only what save writes.
    log.clear();
    ASSERT_EQ(manager.save("lib"), 1);
    EXPECT_EQ(log.texts("m"), std::vector<std::string>{"Saving \"lib\"\n"});
    EXPECT_EQ(xmllint("lib"), 0) << readFile("lib");
    EXPECT_NE(readFile("lib").find("<materials version=\"1.10\">"), std::string::npos);
    // save has written over the file that the first manager read, so this second manager loads the
    // saved text and not the handwritten one.
    MaterialManager again;
    ASSERT_EQ(again.load("base"), 1);
    ASSERT_EQ(again.load("lib"), 1);
    EXPECT_EQ(contents(again), contents());
    EXPECT_EQ(parents(again), parents());
    // The blend function and the editable flag are read from the materials themselves, since
    // contents lists only libraries and the names in them.
    EXPECT_EQ(again.findMaterial("d")->getBlendSrcFunc(), Material::BLEND_ONE);
    EXPECT_EQ(again.findMaterial("c")->isEditable(), 0);
    EXPECT_EQ(manager.save("none"), 0);
    EXPECT_TRUE(log.hasError("MaterialManager::save(): can't find \"none\" materials library\n"));
}

TEST_F(MaterialManagerTest, AWorldLibraryThatDoesNotExistStartsEmpty) {
    // A file that does not exist is no failure here. Adding the name writes an empty library at
    // once, which is why the next lines can read it from disk without a call to save.
    ASSERT_EQ(manager.addWorldLibrary("data/new.mat"), 1);
    EXPECT_EQ(xmllint("data/new.mat"), 0);
    Xml xml;
    ASSERT_EQ(xml.load("data/new.mat"), 1);
    EXPECT_EQ(xml.getName(), "materials");
    EXPECT_EQ(xml.getArg("version"), "1.10");
    EXPECT_EQ(xml.getNumChilds(), 0);
    EXPECT_EQ(contents(), std::vector<std::string>{"data/new.mat:"});
    // Adding the same name again succeeds but makes no second entry, so the count stays at 1.
    EXPECT_EQ(manager.addWorldLibrary("data/new.mat"), 1);
    EXPECT_EQ(manager.getNumWorldLibraries(), 1);
    // The directory does not exist, so the empty library can't be written and the add fails. The
    // failed removal below shows that the name did not stay in the world's list.
    EXPECT_EQ(manager.addWorldLibrary("nodir/x.mat"), 0);
    EXPECT_TRUE(
        log.hasError("MaterialManager::addWorldLibrary(): can't save \"nodir/x.mat\" file\n"));
    EXPECT_EQ(manager.removeWorldLibrary("nodir/x.mat"), 0);
    EXPECT_TRUE(log.hasError(
        "MaterialManager::removeWorldLibrary(): can't find \"nodir/x.mat\" world library\n"));
    // Removal takes the name off the world's list but leaves the library loaded: afterwards there
    // are 0 world libraries and still 1 library.
    EXPECT_EQ(manager.removeWorldLibrary("data/new.mat"), 1);
    EXPECT_EQ(manager.getNumWorldLibraries(), 0);
    EXPECT_EQ(manager.getNumLibraries(), 1);
}

// A world section loads its libraries as world libraries (one already loaded stays the
// engine's), reports other elements and writes the world libraries back; clearing the world
// clears them alone.
TEST_F(MaterialManagerTest, WorldSectionsLoadSaveAndClearTheWorldLibraries) {
    write("engine", material("root"));
    write("w1", material("a", "root"));
    write("w2", material("b", "a"));
    // This library is loaded before the section is read, so the section's mention of it does not
    // turn it into a world library.
    ASSERT_EQ(manager.load("engine"), 1);
    Xml section("materials");
    ASSERT_TRUE(section.parse("<materials><library>w1</library><junk/><library>engine</library>"
                              "<library>missing</library><library>w2</library></materials>"));
    log.clear();
    // Neither the unknown element nor the missing file makes the load fail. Both are logged in the
    // order of the section, and w2 after them is still loaded.
    EXPECT_EQ(manager.loadWorld(&section), 1);
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{"MaterialManager::loadWorld(): unknown node \"junk\"\n",
                                        "Xml::load(): can't open \"missing\" file\n",
                                        "MaterialManager::load(): can't open \"missing\" file\n"}));
    EXPECT_EQ(contents(), (std::vector<std::string>{"engine: root", "w1: a", "w2: b"}));

    Xml world("world");
    Xml *saved = world.addChild("materials");
    EXPECT_EQ(manager.saveWorld(saved), 1);
    ASSERT_EQ(world.getNumChilds(), 1);
    std::vector<std::string> listed;
    for (int i = 0; i < saved->getNumChilds(); i++)
        listed.push_back(saved->getChild(i)->getData().get());
    // The missing library is listed although it never loaded, so saving a world does not drop a
    // name whose file was absent. The engine library is left out.
    EXPECT_EQ(listed, (std::vector<std::string>{"w1", "missing", "w2"}));

    manager.clearWorldLibraries();
    EXPECT_EQ(contents(), std::vector<std::string>{"engine: root"});
    EXPECT_EQ(manager.getNumWorldLibraries(), 0);
    Xml empty_world("world");
    EXPECT_EQ(manager.saveWorld(empty_world.addChild("materials")), 1);
    // With no world libraries left, saveWorld succeeds and takes the section it was given out of
    // its parent. A caller must not count on the section being there afterwards.
    EXPECT_EQ(empty_world.getNumChilds(), 0);
}

TEST_F(MaterialManagerTest, NodeSectionsLoadLibrariesThatStayOutOfTheWorld) {
    write("n1", material("a"));
    Xml section("materials");
    ASSERT_TRUE(section.parse("<materials><other/><library>n1</library></materials>"));
    // The unknown element is logged and skipped, and the result is still 1.
    EXPECT_EQ(manager.loadNode(&section), 1);
    EXPECT_TRUE(log.hasError("MaterialManager::loadNode(): unknown node \"other\"\n"));
    EXPECT_EQ(contents(), std::vector<std::string>{"n1: a"});
    EXPECT_EQ(manager.getNumWorldLibraries(), 0);
}

// A node file names the editable libraries of its objects' material chains: ascending within
// one object, in order of first use across the tree.
TEST_F(MaterialManagerTest, NodeFilesNameTheEditableLibrariesTheirSurfacesUse) {
    write("engine", material("root"), "version=\"1.10\" editable=\"0\"");
    write("l1", material("a", "root"));
    write("l2", material("b", "a"));
    write("l3", material("c", "root"));
    for (const char *name : {"engine", "l1", "l2", "l3"})
        ASSERT_EQ(manager.load(name), 1);
    // A node leaves its children to their owner.
    NodeDummy top;
    // The chain of c runs through l3 and then engine, which is not editable and so is not named.
    // The null surface adds nothing.
    MaterialSurfaces first({manager.findMaterial("c"), nullptr});
    // The inherited child has b and a above it, in l2 and l1. Sorted within this object they give
    // l1, l2, after the l3 of the first child.
    MaterialSurfaces second({manager.findMaterial("b")->inherit()}, {true});
    top.addChild(&first);
    top.addChild(&second);
    Xml file("nodes");
    Xml *section = file.addChild("materials");
    EXPECT_EQ(manager.saveNode(section, &top), 1);
    std::vector<std::string> listed;
    for (int i = 0; i < section->getNumChilds(); i++)
        listed.push_back(section->getChild(i)->getData().get());
    EXPECT_EQ(listed, (std::vector<std::string>{"l3", "l1", "l2"}));

    Xml bare("nodes");
    // Without a node there is nothing to name, so the section is removed from its parent, as with
    // an empty world.
    EXPECT_EQ(manager.saveNode(bare.addChild("materials"), nullptr), 1);
    EXPECT_EQ(bare.getNumChilds(), 0);
}

TEST_F(MaterialManagerTest, SavedStateReloadsTheWorldLibraries) {
    write("w1", material("a"));
    write("data/w2", material("b"));
    ASSERT_EQ(manager.addWorldLibrary("w1"), 1);
    ASSERT_EQ(manager.addWorldLibrary("data/w2"), 1);
    Buffer blob;
    ASSERT_EQ(manager.saveState(blob), 1);
    MaterialManager restored;
    // One of the two saved libraries is already loaded here. The restore does not load it twice,
    // so it keeps its first place in contents, yet it joins the world's list in the saved order,
    // at index 1.
    ASSERT_EQ(restored.load("data/w2"), 1);
    // Writing leaves the position at the end of the buffer, so it must be rewound before reading.
    blob.seekSet(0);
    ASSERT_EQ(restored.restoreState(blob), 1);
    EXPECT_EQ(contents(restored), (std::vector<std::string>{"data/w2: b", "w1: a"}));
    EXPECT_EQ(restored.getNumWorldLibraries(), 2);
    EXPECT_STREQ(restored.getWorldLibraryName(1), "data/w2");

    // A name cut short fails the restore, so that the world does not read on from there.
    Buffer cut;
    // The record is a count followed by the names. This one promises two names, holds w1 whole,
    // and then gives a length of 100 with no characters after it.
    cut.writeInt(2);
    cut.writeString("w1");
    cut.writeInt(100);
    cut.seekSet(0);
    MaterialManager damaged;
    EXPECT_EQ(damaged.restoreState(cut), 0);
    EXPECT_TRUE(
        log.hasError("MaterialManager::restoreState(): can't restore world library name\n"));
    // The failed restore is not rolled back: the name read before the break stays loaded.
    EXPECT_EQ(contents(damaged), std::vector<std::string>{"w1: a"});
}

// Surfaces using a deleted material, or a private child of it, are left with none.
TEST_F(MaterialManagerTest, SurfacesLoseTheMaterialsOfAClearedLibrary) {
    write("base", material("root"));
    write("lib", material("a", "root") + material("b", "a"));
    ASSERT_EQ(manager.load("base"), 1);
    ASSERT_EQ(manager.load("lib"), 1);
    Material *root = manager.findMaterial("root");
    MaterialSurfaces object({root, manager.findMaterial("a"), manager.findMaterial("b")->inherit()},
                            {false, false, true});
    // The third surface holds a child of b and not b itself, yet removing b must clear it, or it
    // would point at a deleted material. The first two surfaces are untouched.
    ASSERT_EQ(manager.removeMaterial("b"), 1);
    EXPECT_EQ(object.surfaces, (std::vector<Material *>{root, manager.findMaterial("a"), nullptr}));
    ASSERT_EQ(manager.clear("lib"), 1);
    EXPECT_EQ(object.surfaces, (std::vector<Material *>{root, nullptr, nullptr}));
    // The root belongs to another library and outlives the clear, so the deleted a must also have
    // left its list of children.
    EXPECT_EQ(root->getNumChilds(), 0);
}

} // namespace
