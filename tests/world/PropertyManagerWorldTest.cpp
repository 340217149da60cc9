// The property manager's files: libraries saved (checked by xmllint, read back to the same
// properties, the old file kept as the "_" backup, nothing lost when the write fails), the world
// libraries, the "properties" sections of world and node files, and the saved state.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "tests/support/Process.h"
#include "tests/world/PropertyManagerFixture.h"
#include "world/NodeDummy.h"

namespace {

// Every kind of entry, a parent in the same file and an inherited one.
const char *const PROPERTY_MANAGER_SAMPLE = R"(
	<property name="surface">
		<options collision="0"/>
		<state name="wet">1</state>
		<state name="season" type="switch" items="spring,summer,autumn">2</state>
		<parameter name="layers" min="-4" max="16">3</parameter>
		<parameter name="friction" type="float" max="2.5">0.75</parameter>
		<parameter name="sound" type="switch" items="stone,wood">1</parameter>
		<parameter name="decal" type="string" flags="file">dust &amp; &quot;sand&quot;.png</parameter>
		<parameter name="tint" type="color" wet="1">1 0.5 0.25 0.125</parameter>
	</property>
	<property name="mud" parent="surface" hidden="1">
		<options intersection="0"/>
		<parameter name="friction">1.25</parameter>
		<parameter name="suction" type="float" wet="1">0.6</parameter>
	</property>
)";

std::string propertyManagerElement(const Property *property) {
    Xml xml("property");
    property->save(&xml);
    return xml.getSubTree().get();
}

// Each property of the library as its element text, in library order.
std::vector<std::string> propertyManagerElements(const PropertyManager &manager, int library) {
    std::vector<std::string> list;
    for (int i = 0; i < manager.getNumProperties(library); i++)
        list.push_back(propertyManagerElement(manager.getProperty(library, i)));
    return list;
}

TEST_F(PropertyManagerTest, SavedLibraryIsValidXmlAndLoadsBackTheSame) {
    write("surfaces", PROPERTY_MANAGER_SAMPLE);
    ASSERT_EQ(manager.load("surfaces"), 1);
    ASSERT_EQ(manager.getNumProperties(0), 2);
    std::vector<std::string> loaded = propertyManagerElements(manager, 0);
    log.clear();
    ASSERT_EQ(manager.save("surfaces"), 1);
    EXPECT_EQ(log.texts("m"), std::vector<std::string>{"Saving \"surfaces\"\n"});
    ProcessResult lint =
        runProgram({"xmllint", "--noout", "--nonet", root + "surfaces"}, {.errors_too = true});
    EXPECT_EQ(lint.status, 0) << lint.output;
    EXPECT_EQ(read("surfaces_"), std::string("<properties version=\"1.00\">\n") +
                                     PROPERTY_MANAGER_SAMPLE + "</properties>\n");
    std::string saved = read("surfaces");
    EXPECT_NE(saved.find("<properties version=\"1.00\">"), std::string::npos);

    PropertyManager again;
    ASSERT_EQ(again.load("surfaces"), 1);
    EXPECT_EQ(propertyManagerElements(again, 0), loaded);
    ASSERT_EQ(again.save("surfaces"), 1);
    EXPECT_EQ(read("surfaces"), saved);
    EXPECT_EQ(read("surfaces_"), saved);
}

// The old file stays whole when the new text cannot be written, and no backup replaces it.
TEST_F(PropertyManagerTest, FailedSaveKeepsTheOldFile) {
    write("surfaces", PROPERTY_MANAGER_SAMPLE);
    ASSERT_EQ(manager.load("surfaces"), 1);
    std::string before = read("surfaces");
    std::filesystem::create_directory(root + "surfaces.new");
    log.clear();
    EXPECT_EQ(manager.save("surfaces"), 0);
    EXPECT_TRUE(log.hasError("PropertyManager::save(): can't save \"surfaces\" file\n"));
    EXPECT_EQ(read("surfaces"), before);
    EXPECT_FALSE(std::filesystem::exists(root + "surfaces_"));
}

TEST_F(PropertyManagerTest, SaveRefusesUnknownAndNonEditableLibraries) {
    write("locked", PROPERTY_MANAGER_SAMPLE, "version=\"1\" editable=\"0\"");
    ASSERT_EQ(manager.load("locked"), 1);
    std::string before = read("locked");
    EXPECT_EQ(manager.save("locked"), 0);
    EXPECT_EQ(manager.save("data/locked"), 0);
    EXPECT_EQ(log.texts("we"),
              (std::vector<std::string>{
                  "PropertyManager::save(): can't save non-editable \"locked\" properties library\n",
                  "PropertyManager::save(): can't find \"data/locked\" properties library\n"}));
    EXPECT_EQ(read("locked"), before);
}

/******************************************************************************\
*
* World libraries
*
\******************************************************************************/

TEST_F(PropertyManagerTest, AddingAMissingWorldLibraryCreatesAnEmptyOne) {
    EXPECT_EQ(manager.addWorldLibrary("fresh"), 1);
    EXPECT_EQ(manager.addWorldLibrary("fresh"), 1);
    EXPECT_EQ(worldLibraries(), std::vector<std::string>{"fresh"});
    EXPECT_EQ(libraryNames(), std::vector<std::string>{"fresh"});
    std::vector<std::string> messages = log.texts("m");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Loading \"fresh\" 0 properties ", 0), 0u) << messages[0];
    Xml xml;
    ASSERT_EQ(xml.load("fresh"), 1);
    EXPECT_EQ(xml.getName(), "properties");
    EXPECT_EQ(xml.getArg("version"), "1.00");
    EXPECT_EQ(xml.getNumChilds(), 0);

    EXPECT_EQ(manager.removeWorldLibrary("fresh"), 1);
    EXPECT_EQ(manager.removeWorldLibrary("fresh"), 0);
    EXPECT_TRUE(log.hasError(
        "PropertyManager::removeWorldLibrary(): can't find \"fresh\" world library\n"));
    EXPECT_EQ(libraryNames(), std::vector<std::string>{"fresh"});
    EXPECT_EQ(manager.addWorldLibrary("nofolder/fresh"), 0);
    EXPECT_TRUE(log.hasError(
        "PropertyManager::addWorldLibrary(): can't save \"nofolder/fresh\" file\n"));
}

// Libraries loaded before the world stay when the world goes; its own libraries go with it.
TEST_F(PropertyManagerTest, WorldSectionLoadsSavesAndClearsTheWorldsLibraries) {
    write("global", property("stone"));
    write("world_a", property("wet", "stone"));
    write("world_b", property("puddle", "wet"));
    ASSERT_EQ(manager.load("global"), 1);
    Xml world("world");
    Xml *section = world.addChild("properties");
    for (const char *name : {"global", "world_a", "world_b"})
        section->addChild("library")->setData(name);
    section->addChild("material");
    EXPECT_EQ(manager.loadWorld(section), 1);
    EXPECT_TRUE(log.hasError("PropertyManager::loadWorld(): unknown node \"material\"\n"));
    EXPECT_EQ(worldLibraries(), (std::vector<std::string>{"world_a", "world_b"}));
    EXPECT_EQ(libraryNames(), (std::vector<std::string>{"global", "world_a", "world_b"}));

    Xml saved("world");
    log.clear();
    EXPECT_EQ(manager.saveWorld(saved.addChild("properties")), 1);
    EXPECT_EQ(std::string(saved.getSubTree().get()),
              "<world><properties><library>world_a</library><library>world_b</library>"
              "</properties></world>");
    EXPECT_EQ(log.texts("m"),
              (std::vector<std::string>{"Saving \"world_a\"\n", "Saving \"world_b\"\n"}));
    EXPECT_TRUE(std::filesystem::exists(root + "world_b_"));

    manager.clearWorld();
    EXPECT_EQ(worldLibraries(), std::vector<std::string>{});
    EXPECT_EQ(libraryNames(), std::vector<std::string>{"global"});
    Xml empty("world");
    EXPECT_EQ(manager.saveWorld(empty.addChild("properties")), 1);
    EXPECT_EQ(empty.getNumChilds(), 0);
}

// A world library that another library inherits from cannot clear: it stays loaded, but no
// longer belongs to the world.
TEST_F(PropertyManagerTest, ClearWorldDropsLibrariesThatRefuseToClear) {
    write("world_a", property("wet"));
    write("later", property("puddle", "wet"));
    ASSERT_EQ(manager.addWorldLibrary("world_a"), 1);
    ASSERT_EQ(manager.load("later"), 1);
    manager.clearWorld();
    EXPECT_TRUE(
        log.hasError("PropertyManager::clear(): can't clear \"world_a\" properties library\n"));
    EXPECT_EQ(worldLibraries(), std::vector<std::string>{});
    EXPECT_EQ(libraryNames(), (std::vector<std::string>{"world_a", "later"}));
}

/******************************************************************************\
*
* Node files
*
\******************************************************************************/

// The libraries of the node's chain in ascending order, then those its surfaces add, then
// those of its children; each once.
TEST_F(PropertyManagerTest, NodeSectionNamesTheLibrariesOfTheTree) {
    write("a", property("base"));
    write("b", property("mid", "base"));
    write("c", property("other", "base"));
    write("d", property("deep", "mid"));
    for (const char *name : {"a", "b", "c", "d"})
        ASSERT_EQ(manager.load(name), 1);
    SurfaceObject object({nullptr, manager.findProperty("mid")});
    object.setProperty("other");
    NodeDummy child;
    child.setProperty("deep");
    child.setParent(&object);
    NodeDummy bare;
    bare.setParent(&child);

    Xml file("nodes");
    EXPECT_EQ(manager.saveNode(file.addChild("properties"), &object), 1);
    EXPECT_EQ(std::string(file.getSubTree().get()),
              "<nodes><properties><library>a</library><library>c</library><library>b</library>"
              "<library>d</library></properties></nodes>");
    Xml none("nodes");
    EXPECT_EQ(manager.saveNode(none.addChild("properties"), &bare), 1);
    EXPECT_EQ(none.getNumChilds(), 0);

    // Loading the section loads each library, none of them a world library.
    PropertyManager reader;
    file.getChild(0)->addChild("node");
    EXPECT_EQ(reader.loadNode(file.getChild(0)), 1);
    EXPECT_TRUE(log.hasError("PropertyManager::loadNode(): unknown node \"node\"\n"));
    EXPECT_EQ(reader.getNumLibraries(), 4);
    EXPECT_EQ(reader.getNumWorldLibraries(), 0);
    EXPECT_EQ(reader.findPropertyLibrary("deep"), 3);
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

TEST_F(PropertyManagerTest, StateRestoresTheWorldLibraries) {
    write("world_a", property("wet"));
    write("world_b", property("puddle", "wet"));
    ASSERT_EQ(manager.addWorldLibrary("world_a"), 1);
    ASSERT_EQ(manager.addWorldLibrary("world_b"), 1);
    Buffer buffer;
    ASSERT_EQ(manager.saveState(buffer), 1);
    // Int count, then each name with its terminator counted.
    std::vector<unsigned char> bytes(buffer.getData(), buffer.getData() + buffer.getSize());
    EXPECT_EQ(bytes.size(), 4u + 2 * (4 + 8));
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[4], 8);

    PropertyManager restored;
    buffer.seekSet(0);
    EXPECT_EQ(restored.restoreState(buffer), 1);
    EXPECT_EQ(restored.getNumWorldLibraries(), 2);
    EXPECT_STREQ(restored.getWorldLibraryName(1), "world_b");
    EXPECT_EQ(restored.findPropertyLibrary("puddle"), 1);

    // A count that is negative, and names the stream does not hold whole.
    for (size_t cut : {size_t(2), size_t(10), bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        Buffer input;
        input.write(bytes.data(), 1, cut);
        input.seekSet(0);
        PropertyManager cut_short;
        EXPECT_EQ(cut_short.restoreState(input), 0);
    }
    Buffer negative;
    negative.writeInt(-1);
    negative.seekSet(0);
    EXPECT_EQ(restored.restoreState(negative), 0);
    EXPECT_TRUE(log.hasError("PropertyManager::restoreState(): bad world libraries count\n"));
}

} // namespace
