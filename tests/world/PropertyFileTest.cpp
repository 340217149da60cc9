// Property elements: every message of a library element and what is kept after it, the forms
// that save writes (options of roots and children, overrides, ranges, items, flags,
// conditions), a hand-written library saved back and compared by xmllint, and the inline
// element of nodes with its messages and round trip.

#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/world/PropertyLibrary.h"

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

// One row of the load table. The loop wraps the element in a properties root, loads it into a
// fresh library and compares the return value, the complete error text and the surviving parameter
// names. Rows that load must name their property "p", since the loop looks that name up
// afterwards.
struct LoadCase {
    const char *title;
    const char *element; // one property element, loaded after the sample library
    // What load returns for the element. A 0 also demands that the library holds no "p"
    // afterwards, a 1 that it does.
    int result;
    // Compared as one exact string, so the order and each closing newline count; "" demands a
    // silent load.
    const char *errors;     // every error, in order
    // Joined with commas in index order; "" means that none survived. Rows that inherit from
    // "base" use null, because the inherited parameters are counted and listed as well.
    const char *parameters; // names of the loaded property's parameters, or null to skip
};

// A library element: what fails the load, what is reported and skipped, what is kept.
TEST(PropertyLoad, MessagesAndWhatIsKept) {
    // Only a missing name or an unresolved parent fails the whole element; the other faults return
    // 1 and cost at most the entry they occur in. With "1 2" for a vec3, Xml reports that it got 2
    // numbers, then Property reports the parameter, and the list stays empty. A condition takes up
    // to eight values, so the nine on "n" drop it while the eight on "m" pass, commas or spaces
    // alike. An unknown flag costs only the flag: "f,s,t" all survive.
    const LoadCase cases[] = {
        {"no name", "<property parent=\"base\"/>", 0,
         "Property::load(): can't find property name\n", nullptr},
        {"unknown parent", "<property name=\"p\" parent=\"nope\"/>", 0,
         "Property::load(): can't find \"nope\" parent property\n", nullptr},
        {"state without name", "<property name=\"p\"><state>1</state></property>", 1,
         "Property::load(): can't find state name in \"p\" property\n", ""},
        {"parameter without name", "<property name=\"p\"><parameter>1</parameter></property>", 1,
         "Property::load(): can't find parameter name in \"p\" property\n", ""},
        {"unknown state type",
         "<property name=\"p\"><state name=\"s\" type=\"dial\">1</state></property>", 1,
         "Property::load(): unknown state type \"dial\" in \"p\" property\n", ""},
        {"unknown parameter type",
         "<property name=\"p\"><parameter name=\"x\" type=\"quat\">1</parameter>"
         "<parameter name=\"y\">2</parameter></property>",
         1, "Property::load(): unknown parameter type \"quat\" in \"p\" property\n", "y"},
        {"vec3 of two numbers",
         "<property name=\"p\"><parameter name=\"v\" type=\"vec3\">1 2</parameter></property>", 1,
         "Xml::getFloatArrayData(): can't read 2 array element in \"parameter\" node\n"
         "Property::load(): can't read \"v\" parameter in \"p\" property\n",
         ""},
        {"color of five numbers",
         "<property name=\"p\"><parameter name=\"c\" type=\"color\">1 2 3 4 5</parameter>"
         "</property>",
         1,
         "Xml::getFloatArrayData(): too many array elements in \"parameter\" node\n"
         "Property::load(): can't read \"c\" parameter in \"p\" property\n",
         ""},
        {"nine condition values",
         "<property name=\"p\"><parameter name=\"n\" collision=\"0 1 2 3 4 5 6 7 8\">1"
         "</parameter><parameter name=\"m\" collision=\"0,1,2,3,4,5,6,7\">1</parameter>"
         "</property>",
         1,
         "Property::load_conditions(): can't load conditions values for \"collision\" option "
         "in \"p\" property\n",
         "m"},
        {"empty condition",
         "<property name=\"p\"><parameter name=\"n\" intersection=\"\">1</parameter>"
         "</property>",
         1,
         "Property::load_conditions(): can't load conditions for \"intersection\" option in "
         "\"p\" property\n",
         ""},
        {"inherited state condition",
         "<property name=\"p\" parent=\"base\"><parameter name=\"n\" mode=\"\">1</parameter>"
         "<state name=\"s\" lit=\"1 1 1 1 1 1 1 1 1\">1</state></property>",
         1,
         "Property::load_conditions(): can't load conditions for \"mode\" state in \"p\" "
         "property\n"
         "Property::load_conditions(): can't load conditions values for \"lit\" state in \"p\" "
         "property\n",
         nullptr},
        {"flags",
         "<property name=\"p\"><parameter name=\"f\" type=\"float\" flags=\"log10,wide\">1"
         "</parameter><parameter name=\"s\" type=\"string\" flags=\"file big\">a</parameter>"
         "<parameter name=\"t\" type=\"toggle\" flags=\"file\">1</parameter></property>",
         1,
         "Property::load(): unknown slider flag \"wide\"\n"
         "Property::load(): unknown string flag \"big\"\n"
         "Property::load(): unknown flag \"file\"\n",
         "f,s,t"},
        {"unknown node", "<property name=\"p\"><material/><options/></property>", 1,
         "Property::load(): unknown node \"material\" in \"p\" property\n", ""},
        {"bad override of a vector",
         "<property name=\"p\" parent=\"base\"><parameter name=\"offset\">1 2</parameter>"
         "</property>",
         1,
         "Xml::getFloatArrayData(): can't read 2 array element in \"parameter\" node\n"
         "Property::load(): can't read \"offset\" parameter in \"p\" property\n",
         nullptr},
        {"second definition overrides the first",
         "<property name=\"p\"><parameter name=\"a\">1</parameter>"
         "<parameter name=\"a\" type=\"float\">2</parameter></property>",
         1, "", "a"},
    };
    // Each row gets its own library, so a "p" kept by one row cannot be found by the next.
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.title);
        PropertyLibrary library;
        // Created after the library, so that only messages from loading the row's element are
        // compared.
        LogRecorder log;
        std::string text = std::string("<properties>") + c.element + "</properties>";
        // The library returns one result per property element, and each row has exactly one.
        EXPECT_EQ(library.load(text.c_str()), std::vector<int>{c.result});
        EXPECT_EQ(log.errors, c.errors);
        Property *loaded = library["p"];
        EXPECT_EQ(loaded != nullptr, c.result == 1);
        // A property that is unexpectedly missing has already failed the check above; the guard
        // keeps the remaining rows running instead of dereferencing null.
        if (loaded != nullptr && c.parameters != nullptr) {
            std::string names;
            // The comma goes before every name but the first, so "f", "s" and "t" give "f,s,t" and
            // no parameters give "".
            for (int i = 0; i < loaded->getNumParameters(); i++)
                names += std::string(i ? "," : "") + loaded->getParameterName(i);
            EXPECT_EQ(names, c.parameters);
        }
    }
}

// Entries are addressed by index in the order they are written, states and parameters counted
// apart: "on" is state 0 and "pick" state 1, while "i" to "v" are parameters 0 to 4. The fractions
// are powers of two, so exact comparison works for float and double.
TEST(PropertyLoad, ValuesRangesItemsAndFlagsOfNewEntries) {
    PropertyLibrary library(R"(<properties>
<property name="p" hidden="1" editable="0">
	<state name="on" hidden="1">true</state>
	<state name="pick" type="switch" items="a, b	c">2</state>
	<parameter name="i" min="-3" max="7" flags="expand">5</parameter>
	<parameter name="f" type="float" min="0.25" flags="min_expand,log10">0.5</parameter>
	<parameter name="d" type="double" max="1e10" flags="max_expand">0.125</parameter>
	<parameter name="w" type="switch" items="x,y">1</parameter>
	<parameter name="v" type="vec3">1 2 3</parameter>
</property>
</properties>)");
    Property *p = library["p"];
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isHidden());
    EXPECT_FALSE(p->isEditable());
    // The state has no type attribute and is read as a toggle, for which the word "true" counts as
    // 1.
    EXPECT_EQ(p->getState(0), 1);
    EXPECT_EQ(p->isStateHidden(0), 1);
    EXPECT_EQ(p->getState(1), 2);
    // Comma, space and tab all separate items, and a comma followed by a space makes no empty
    // item: "a, b", a tab and "c" give three.
    EXPECT_EQ(p->getStateSwitchNumItems(1), 3);
    EXPECT_STREQ(p->getStateSwitchItem(1, 2), "c");
    // A parameter without a type is an integer.
    EXPECT_EQ(p->getParameterInt(0), 5);
    EXPECT_EQ(p->getParameterIntMinValue(0), -3);
    EXPECT_EQ(p->getParameterIntMaxValue(0), 7);
    // Plain "expand" sets both ends, 1 + 1 = 2, whereas "min_expand" on the next parameter must
    // leave the upper end at 0.
    EXPECT_EQ(p->getParameterSliderMinExpand(0) + p->getParameterSliderMaxExpand(0), 2);
    EXPECT_EQ(p->getParameterSliderLog10(0), 0);
    EXPECT_EQ(p->getParameterFloatMinValue(1), 0.25f);
    // The element gives no max, so the float range keeps its default upper end of 1.
    EXPECT_EQ(p->getParameterFloatMaxValue(1), 1.0f);
    EXPECT_EQ(p->getParameterSliderLog10(1), 1);
    EXPECT_EQ(p->getParameterSliderMinExpand(1), 1);
    EXPECT_EQ(p->getParameterSliderMaxExpand(1), 0);
    EXPECT_EQ(p->getParameterDouble(2), 0.125);
    EXPECT_EQ(p->getParameterDoubleMaxValue(2), 1e10);
    EXPECT_EQ(p->getParameterSliderMaxExpand(2), 1);
    EXPECT_EQ(p->getParameterSwitch(3), 1);
    EXPECT_STREQ(p->getParameterSwitchItem(3, 1), "y");
    // A vec3 read through the vec4 getter comes back with w filled in as 1.
    EXPECT_EQ(p->getParameterVec4(4).w, 1.0f);
}

// A parent that would close the chain into a loop is not found.
TEST(PropertyLoad, ParentInsideItsOwnSubtreeIsRefused) {
    // Answers every name with the property set in found, so the test decides which parent load is
    // offered whatever the element says.
    struct SelfFinder : PropertyFinder {
        Property *found = nullptr;
        Property *findProperty(const char *) override { return found; }
    } finder;
    Property property;
    // The caller owns what inherit returns; it is deleted at the end of the test, while its parent
    // still exists.
    Property *child = property.inherit();
    Xml xml = parsed("<property name=\"p\" parent=\"p\"/>");
    LogRecorder log;
    // The property itself would make a loop of one, its child a loop of two. Both must be refused
    // with the same message as an unknown name.
    for (Property *found : {&property, child}) {
        finder.found = found;
        EXPECT_EQ(property.load(&xml, &finder), 0);
    }
    EXPECT_EQ(log.errors, "Property::load(): can't find \"p\" parent property\n"
                          "Property::load(): can't find \"p\" parent property\n");
    // Without a finder a named parent cannot be resolved, so the load fails too. The log was
    // compared before this call, so the test fixes only the result here.
    EXPECT_EQ(property.load(&xml, nullptr), 0);
    delete child;
}

// Overrides in a library child: the value goes through the setter (equal values stay
// inherited), a true hidden marks the entry, and text-less elements change no value.
TEST(PropertyLoad, OverridesInALibraryChild) {
    // The default library supplies "base"; the next call adds "p" to it, so the parent is already
    // there when its name is looked up.
    PropertyLibrary library;
    library.load(R"(<properties>
<property name="p" parent="base">
	<state name="mode">2</state>
	<state name="lit" hidden="1"/>
	<parameter name="count">3</parameter>
	<parameter name="mass">4.5</parameter>
	<parameter name="offset">7 8 9</parameter>
	<parameter name="extra" lit="0" mode="1 2">6</parameter>
	<options collision="0"/>
</property>
</properties>)");
    Property *p = library["p"];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getState(MODE), 2);
    // The element for "lit" has no text, so the value is still the inherited one.
    EXPECT_EQ(p->getState(LIT), 1);
    EXPECT_EQ(p->getParameterDouble(MASS), 4.5);
    EXPECT_EQ(p->getParameterVec3(OFFSET).y, 8.0f);
    EXPECT_EQ(p->getCollision(), 0);
    // The eleven inherited parameters come first, at 0 to 10, so the one new parameter is number
    // 11 and the total is 12.
    EXPECT_EQ(p->getNumParameters(), 12);
    EXPECT_STREQ(p->getParameterName(11), "extra");
    // Only what the child itself defines is written. "count" was given as 3, the value it
    // inherits, so it is absent. The options come first although the source element had them last,
    // followed by the states and then the parameters.
    EXPECT_EQ(elementText(p),
              "<property name=\"p\" parent=\"base\"><options collision=\"0\"/>"
              "<state name=\"mode\">2</state>"
              "<parameter name=\"mass\">4.5</parameter>"
              "<parameter name=\"offset\">7 8 9</parameter>"
              "<parameter name=\"extra\" lit=\"0\" mode=\"1 2\">6</parameter></property>");
}

// One row of the options table: change edits a fresh library, then the named property is saved and
// its options element compared.
struct OptionsCase {
    const char *title;
    const char *property;
    std::function<void(PropertyLibrary &)> change;
    const char *options; // the options element save writes, "" for none
};

// A root writes an option only when it differs from 1. A child writes each option it defines,
// whatever the value, because leaving it out would turn it into an inherited one when read back.
TEST(PropertySave, OptionsOfRootsAndChildren) {
    const OptionsCase cases[] = {
        {"root with both 1", "base", [](PropertyLibrary &) {}, ""},
        {"root with intersection 0", "base",
         [](PropertyLibrary &l) { l["base"]->setIntersection(0); },
         "<options intersection=\"0\"/>"},
        {"child defining an option", "wall", [](PropertyLibrary &) {},
         "<options intersection=\"0\"/>"},
        // The parent now agrees, yet the child still defines the option.
        {"child defining the parent's value", "wall",
         [](PropertyLibrary &l) { l["base"]->setIntersection(0); },
         "<options intersection=\"0\"/>"},
        {"child defining nothing", "plain", [](PropertyLibrary &) {}, ""},
        {"child defining both", "plain",
         [](PropertyLibrary &l) {
             // Setting 1 still makes the child define the option, so it is written, though a root
             // would leave a 1 out.
             l["plain"]->setIntersection(1);
             l["plain"]->setCollision(0);
         },
         "<options intersection=\"1\" collision=\"0\"/>"},
    };
    for (const OptionsCase &c : cases) {
        SCOPED_TRACE(c.title);
        PropertyLibrary library;
        c.change(library);
        std::string text = elementText(library[c.property]);
        // Cuts the options element out of the saved text, from its opening to the first "/>" after
        // it, plus 2 for those two characters. For intersection="0" alone that is 25 + 2 = 27
        // characters. When the element is absent the result is "", which is what such rows expect.
        size_t begin = text.find("<options");
        std::string options = begin == std::string::npos
                                  ? ""
                                  : text.substr(begin, text.find("/>", begin) + 2 - begin);
        EXPECT_EQ(options, c.options);
    }
}

// Read as a file on disk, the way xmllint sees it.
void writeFile(const std::string &name, const std::string &text) {
    // The unnamed stream closes at the end of the statement, so the text is on disk before
    // anything reads the file. Binary mode keeps the newlines as they are, which the byte
    // comparison needs.
    std::ofstream(name, std::ios::binary) << text;
}

// Builds the path of a scratch file; an unset and an empty TEST_TMPDIR both fall back to /tmp/.
std::string temporary(const char *name) {
    const char *dir = getenv("TEST_TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp/") + name;
}

// A hand-written library with every kind of entry, in the writer's own layout.
const char *const HAND_WRITTEN = R"(<?xml version="1.0" encoding="utf-8"?>
<properties version="1.00">
	<property name="surface">
		<options collision="0"/>
		<state name="wet">1</state>
		<state name="season" type="switch" hidden="1" items="spring,summer,autumn,winter">2</state>
		<parameter name="layers" min="-4" max="16" flags="log10,expand">3</parameter>
		<parameter name="friction" type="float" min="0.1" max="2.5" flags="min_expand">0.75</parameter>
		<parameter name="density" type="double" max="1000.5" flags="max_expand">0.3333333333333333</parameter>
		<parameter name="solid" type="toggle">0</parameter>
		<parameter name="sound" type="switch" items="stone,wood,metal">1</parameter>
		<parameter name="decal" type="string" flags="file">decals/dust &amp; &quot;sand&quot;.png</parameter>
		<parameter name="label" type="string">wet &lt;stone&gt;</parameter>
		<parameter name="tint" type="color" collision="0 1" wet="1">1 0.5 0.25 0.125</parameter>
		<parameter name="wind" type="vec3" season="0 1 2 3 4 5 6 7">0 -1.5 2e-05</parameter>
		<parameter name="plane" type="vec4" hidden="1" intersection="1">0 0 1 -3</parameter>
	</property>
	<property hidden="1" editable="0" name="mud" parent="surface">
		<options intersection="0" collision="1"/>
		<state name="wet" hidden="1">0</state>
		<state name="depth" type="switch" wet="0" items="shallow,deep">1</state>
		<parameter name="friction">1.25</parameter>
		<parameter name="tint" hidden="1">0.5 0.25 0 1</parameter>
		<parameter name="suction" type="float" wet="1" season="2">0.6</parameter>
	</property>
</properties>
)";

// Returns the canonical form of an XML file, in which attribute order, quoting style and the short
// form of empty elements no longer matter, so that two files can be compared by content.
std::string canonical(const std::string &name) {
    ProcessResult result = runProgram({"xmllint", "--c14n", "--nonet", name}, {.errors_too = true});
    // EXPECT rather than ASSERT, since an ASSERT returns without a value and cannot be used in a
    // function that returns a string. The output is shown to explain a failure.
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

// Compares at three levels: the saved file parses, its canonical form equals the input's, and its
// bytes do too. The looser checks come first, so a failure tells whether content or only layout
// changed.
TEST(PropertySave, HandWrittenLibrarySavesBackTheSame) {
    std::string input = temporary("property_input.prop");
    std::string output = temporary("property_output.prop");
    writeFile(input, HAND_WRITTEN);

    LogRecorder log;
    Xml xml;
    ASSERT_TRUE(xml.load(input.c_str()));
    // Starts from an empty root, so that save writes just the two properties of the input.
    PropertyLibrary library("<properties/>");
    // One result each for "surface" and "mud"; "mud" names "surface" as its parent, which
    // therefore comes first in the text.
    EXPECT_EQ(library.load(xml), (std::vector<int>{1, 1}));
    // The version attribute is set here, on the root that the library then fills with its
    // properties.
    Xml saved("properties", "version=\"1.00\"");
    library.save(saved);
    EXPECT_EQ(log.errors, "");
    // ASSERT, because everything below reads this file.
    ASSERT_TRUE(saved.save(output.c_str()));

    ProcessResult valid =
        runProgram({"xmllint", "--noout", "--nonet", output}, {.errors_too = true});
    EXPECT_EQ(valid.status, 0) << valid.output;
    // Canonical form leaves the text inside elements alone, so numbers must come back digit for
    // digit: 0.3333333333333333 and 2e-05 may not be rounded or respelled.
    EXPECT_EQ(canonical(output), canonical(input));
    // The writer's layout is the file's own, so even the bytes agree.
    std::ifstream written(output, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), HAND_WRITTEN);
}

// One row of the inline table: the element is loaded into an instance of "wall", then the errors
// and the text the instance writes are compared.
struct WorldCase {
    const char *title;
    const char *element;
    const char *errors;
    const char *world; // what the instance writes afterwards
};

// The inline element never fails; names must exist in the chain.
TEST(PropertyWorld, MessagesAndWhatIsKept) {
    // An instance writes only what differs from its chain, in the chain's order. In the first row
    // intersection 0 is dropped because "wall" already has it, "lit" comes before "mode" although
    // it was read after it, and "false" returns as 0. The mass of 1e-300 would become 0 in a
    // float, so it proves the value stays a double. After a bad entry the reading goes on: the
    // offset "4 5" is reported, yet the count of 8 is kept.
    const WorldCase cases[] = {
        {"values of every kind",
         "<property><options collision=\"0\" intersection=\"0\"/><state name=\"mode\">2</state>"
         "<state name=\"lit\">false</state><parameter name=\"count\">-7</parameter>"
         "<parameter name=\"friction\">0.25</parameter><parameter name=\"mass\">1e-300</parameter>"
         "<parameter name=\"visible\">0</parameter><parameter name=\"shape\">0</parameter>"
         "<parameter name=\"texture\">sand &amp; clay.png</parameter>"
         "<parameter name=\"tint\">0 0 0 0</parameter><parameter name=\"offset\">4 5 6</parameter>"
         "<parameter name=\"plane\">1 0 0 5</parameter></property>",
         "",
         "<property><options collision=\"0\"/><state name=\"lit\">0</state>"
         "<state name=\"mode\">2</state><parameter name=\"count\">-7</parameter>"
         "<parameter name=\"friction\">0.25</parameter>"
         "<parameter name=\"mass\">1e-300</parameter><parameter name=\"visible\">0</parameter>"
         "<parameter name=\"shape\">0</parameter>"
         "<parameter name=\"texture\">sand &amp; clay.png</parameter>"
         "<parameter name=\"tint\">0 0 0 0</parameter>"
         "<parameter name=\"offset\">4 5 6</parameter>"
         "<parameter name=\"plane\">1 0 0 5</parameter></property>"},
        {"state without name", "<property><state>1</state></property>",
         "Property::loadWorld(): can't find state name in \"wall\" property\n", "<property/>"},
        {"unknown state", "<property><state name=\"dark\">1</state></property>",
         "Property::loadWorld(): can't find \"dark\" state in \"wall\" property\n", "<property/>"},
        {"parameter without name", "<property><parameter>1</parameter></property>",
         "Property::loadWorld(): can't find parameter name in \"wall\" property\n", "<property/>"},
        {"unknown parameter", "<property><parameter name=\"grip\">1</parameter></property>",
         "Property::loadWorld(): can't find \"grip\" parameter in \"wall\" property\n",
         "<property/>"},
        {"unreadable vector keeps its value",
         "<property><parameter name=\"offset\">4 5</parameter>"
         "<parameter name=\"count\">8</parameter></property>",
         "Xml::getFloatArrayData(): can't read 2 array element in \"parameter\" node\n"
         "Property::loadWorld(): can't read \"offset\" parameter in \"wall\" property\n",
         "<property><parameter name=\"count\">8</parameter></property>"},
        {"unknown node", "<property><surface/></property>",
         "Property::loadWorld(): unknown node \"surface\" in \"wall\" property\n", "<property/>"},
    };
    for (const WorldCase &c : cases) {
        SCOPED_TRACE(c.title);
        PropertyLibrary library;
        // The instance has no name of its own in these elements, so the expected messages speak of
        // "wall".
        OwnedProperty instance(library["wall"]);
        Xml xml = parsed(c.element);
        LogRecorder log;
        // The result is 1 even in the rows that log errors; only the log tells that something was
        // skipped.
        EXPECT_EQ(instance->loadWorld(&xml), 1);
        EXPECT_EQ(log.errors, c.errors);
        std::string written = worldText(instance.get());
        EXPECT_EQ(written, c.world);

        // What one instance writes, a fresh one reads back to the same.
        OwnedProperty again(library["wall"]);
        Xml back = parsed(written.c_str());
        EXPECT_EQ(again->loadWorld(&back), 1);
        // Saving what was just read must give the same text, so repeated saves and loads do not
        // drift.
        EXPECT_EQ(worldText(again.get()), written);
        // Also compares a value that the text may leave out. After the unreadable "4 5" no offset
        // is written, so the fresh instance has the inherited one; the two agree only if the
        // failed read left y alone.
        EXPECT_EQ(again->getParameterVec3(OFFSET).y, instance->getParameterVec3(OFFSET).y);
    }
}

} // namespace
