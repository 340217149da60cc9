// The exported XML nodes: a document parsed and saved against xmllint's canonical form, subtree
// texts read by Python's xml.etree, typed arguments and data against Python's own reading of
// their texts, string arrays through Velorin::Vector, and the ownership of the handles.

#include "ClientOracle.h"

#include "Velorin/Xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Velorin::Ptr;
using Velorin::Xml;

// The tests count on this layout: the root has three children, the second of them is the light,
// and the first node holds two elements named surface. The entities in argument values and in text
// make the reader decode and the writer encode again.
const char XML_FIXTURE[] = R"(<?xml version="1.0" encoding="utf-8"?>
<world version="1.00" name="client &amp; test">
	<node type="mesh" id="7">
		<transform>1 0 0 0 0 1 0 0 0 0 1 0 2.5 -3 4 1</transform>
		<surface name="body" material="metal" enabled="1"/>
		<surface name="glass" material="glass &lt;clear&gt;"/>
	</node>
	<node type="light" id="8">
		<color>1 0.5 0.25 1</color>
		<text>a &quot;quoted&quot; text</text>
	</node>
	<empty/>
</world>
)";

// The same text enters by two routes, parse() from memory and load() from a file, and each tree is
// saved. Comparing both results with the canonical form of the input shows which route lost
// something.
TEST(ClientXml, ParsedAndSavedDocumentsMatchXmllint) {
    std::string in = clientTempPath("fixture.xml"), out = clientTempPath("saved.xml");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // load() opens it.
    std::ofstream(in, std::ios::binary) << XML_FIXTURE;
    Ptr<Xml> parsed(Xml::create_xml());
    ASSERT_EQ(parsed->parse(XML_FIXTURE), 1);
    ASSERT_EQ(parsed->save(out.c_str(), 0), 1);
    Ptr<Xml> loaded(Xml::create_xml());
    ASSERT_EQ(loaded->load(in.c_str()), 1);
    std::string saved_again = clientTempPath("saved_again.xml");
    ASSERT_EQ(loaded->save(saved_again.c_str(), 0), 1);
    std::vector<std::string> canonical =
        askOracle("c14n", {in, out, saved_again});
    EXPECT_EQ(canonical[1], canonical[0]);
    EXPECT_EQ(canonical[2], canonical[0]);
    // Three empty answers would also be equal to each other, so the canonical text must hold
    // something.
    EXPECT_FALSE(canonical[0].empty());

    // Subtree texts (the content of the node at the path, the whole node without one) as
    // Python reads them, formatted or not.
    std::vector<std::string> cases;
    // Each pair is the oracle's word for a path and the engine's argument: "-" stands for no path,
    // which the engine takes as a null pointer. Four paths in two forms make eight cases.
    const char *paths[][2] = {{"-", nullptr}, {"node", "node"}, {"transform", "node/transform"},
                              {"empty", "empty"}};
    for (const auto &path : paths) {
        // A case is one line of fields parted by spaces. Hex keeps the spaces and line breaks of
        // the XML from splitting it.
        cases.push_back(hexOf(XML_FIXTURE) + " " + path[0] + " " +
                        hexOf(parsed->getSubTree(path[1]).get()));
        cases.push_back(hexOf(XML_FIXTURE) + " " + path[0] + " " +
                        hexOf(parsed->getFormattedSubTree(path[1]).get()));
    }
    for (const std::string &answer : askOracle("subtree", cases))
        EXPECT_EQ(answer, "1");

    // Navigation and the node's own texts.
    EXPECT_STREQ(parsed->getName(), "world");
    EXPECT_STREQ(parsed->getArg("name"), "client & test");
    // Two node elements and the empty one. The whitespace between them does not count as a child.
    EXPECT_EQ(parsed->getNumChilds(), 3);
    EXPECT_EQ(parsed->isChild("empty"), 1);
    EXPECT_EQ(parsed->isChild("none"), 0);
    Xml *light = parsed->getChild(1);
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->getArgValue(0), "light");
    EXPECT_STREQ(light->getArgName(1), "id");
    // The light has two arguments, so index 2 is the first past the end and gives null instead of
    // an empty text.
    EXPECT_EQ(light->getArgName(2), nullptr);
    Xml *text = light->getChild("text");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getData(), "a \"quoted\" text");
    // Two surfaces match this path. The first in document order is expected, so the material is
    // metal and not the glass one.
    Xml *found = parsed->find("node/surface");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->getArg("material"), "metal");
    EXPECT_EQ(found->getBoolArg("enabled"), 1);
    EXPECT_EQ(parsed->getChild(3), nullptr);
    EXPECT_EQ(parsed->getChild(-1), nullptr);
    EXPECT_EQ(parsed->find("none/deeper"), nullptr);
    // getChild() and find() hand out handles that the caller releases. The null results above
    // leave nothing to release.
    Xml::release(found);
    Xml::release(text);
    Xml::release(light);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(saved_again.c_str());
}

// Each value is written by a setter and read back by a getter. The stored text then goes to
// Python, whose reading must have the same bytes as the getter's, so rounding in the written text
// does not matter here.
TEST(ClientXml, TypedArgumentsAndDataAgainstPython) {
    Ptr<Xml> root(Xml::create_xml("values", ""));
    // The values include the largest float, the smallest normal one and a denormal. Six digits
    // turn the largest into 3.40282e+38, which is still below the limit and so stays finite when
    // read.
    const float floats[] = {0.1f, -1.5f, 3.4028235e38f, 1.17549435e-38f, 1e-45f, 123456.789f};
    const double doubles[] = {0.1, -2.5e-300, 1.7976931348623157e308, 1e-300,
                              1.0 / 3.0};
    std::vector<std::string> cases;
    std::vector<std::string> expected;
    // The engine reads its own texts as Python reads them, and keeps six significant digits.
    auto bytesOf = [](auto value) {
        // The bytes of the value are compared, not a printed form, so a difference in the last bit
        // shows.
        return hexOf(std::string(reinterpret_cast<const char *>(&value), sizeof(value)));
    };
    for (float value : floats) {
        Xml *child = root->addChild("f", "");
        EXPECT_EQ(child->setFloatArg("v", value), 1);
        EXPECT_EQ(child->setFloatData(value), 1);
        // Six digits leave a relative error of at most 5e-6, inside the 1e-5 allowed: 123456.789
        // becomes 123457, off by about 0.21 where 1.23 is accepted. For 1e-45f the tolerance
        // itself underflows to zero, so that value must come back exactly.
        EXPECT_NEAR(child->getFloatArg("v"), value, std::fabs(value) * 1e-5f);
        cases.push_back(std::string("f ") + child->getArg("v"));
        cases.push_back(std::string("f ") + child->getData());
        // The order must follow that of cases, the argument before the data, because the answers
        // are matched by index.
        expected.push_back(bytesOf(child->getFloatArg("v")));
        expected.push_back(bytesOf(child->getFloatData()));
        Xml::release(child);
    }
    for (double value : doubles) {
        Xml *child = root->addChild("d", "");
        EXPECT_EQ(child->setDoubleArg("v", value), 1);
        EXPECT_EQ(child->setDoubleData(value), 1);
        cases.push_back(std::string("d ") + child->getArg("v"));
        cases.push_back(std::string("d ") + child->getData());
        expected.push_back(bytesOf(child->getDoubleArg("v")));
        expected.push_back(bytesOf(child->getDoubleData()));
        Xml::release(child);
    }
    EXPECT_EQ(askOracle("number", cases), expected);

    // Int arrays as Python reads them, and read back; a short destination fails.
    const int ints[] = {0, -1, 2147483647, -2147483647 - 1, 42, 7};
    Ptr<Xml> array(Xml::create_xml("array", ""));
    EXPECT_EQ(array->setIntArrayArg("v", ints, 6), 1);
    EXPECT_EQ(array->setIntArrayData(ints, 6), 1);
    std::vector<std::string> parsed = askOracle("ints", {array->getArg("v"), array->getData()});
    // The fourth number is the smallest int. The source writes it as a difference because
    // 2147483648 alone does not fit an int.
    EXPECT_EQ(parsed[0], "0 -1 2147483647 -2147483648 42 7");
    EXPECT_EQ(parsed[1], parsed[0]);
    int back[6] = {};
    EXPECT_EQ(array->getIntArrayArg("v", back, 6), 1);
    EXPECT_EQ(std::memcmp(back, ints, sizeof(ints)), 0);
    // Zeroed so that the data getter cannot pass on what the argument getter left in the buffer.
    std::memset(back, 0, sizeof(back));
    EXPECT_EQ(array->getIntArrayData(back, 6), 1);
    EXPECT_EQ(std::memcmp(back, ints, sizeof(ints)), 0);
    EXPECT_EQ(array->getIntArrayArg("v", back, 5), 0);
    float fl[2] = {}, fl_back[2] = {};
    // Both floats are exact in binary and short in decimal, so they survive the way through text
    // bit for bit and memcmp() can be used.
    fl[0] = 0.25f;
    fl[1] = -8.0f;
    double db[2] = {1e-10, 2.0}, db_back[2] = {};
    EXPECT_EQ(array->setFloatArrayArg("f", fl, 2), 1);
    EXPECT_EQ(array->getFloatArrayArg("f", fl_back, 2), 1);
    EXPECT_EQ(std::memcmp(fl, fl_back, sizeof(fl)), 0);
    EXPECT_EQ(array->setDoubleArrayArg("d", db, 2), 1);
    EXPECT_EQ(array->getDoubleArrayArg("d", db_back, 2), 1);
    EXPECT_EQ(std::memcmp(db, db_back, sizeof(db)), 0);
    Ptr<Xml> data(Xml::create_xml("data", ""));
    EXPECT_EQ(data->setFloatArrayData(fl, 2), 1);
    EXPECT_EQ(data->getFloatArrayData(fl_back, 2), 1);
    EXPECT_EQ(data->setDoubleArrayData(db, 2), 1);
    EXPECT_EQ(data->getDoubleArrayData(db_back, 2), 1);
    EXPECT_EQ(std::memcmp(db, db_back, sizeof(db)), 0);
    EXPECT_EQ(data->setBoolData(1), 1);
    EXPECT_EQ(data->getBoolData(), 1);
    EXPECT_EQ(data->setIntData(-17), 1);
    EXPECT_EQ(data->getIntData(), -17);
    EXPECT_EQ(data->setIntArg("i", 99), 1);
    EXPECT_EQ(data->getIntArg("i"), 99);
    EXPECT_EQ(data->isArg("i"), 1);
    EXPECT_EQ(data->setBoolArg("b", 0), 1);
    EXPECT_EQ(data->getBoolArg("b"), 0);
    EXPECT_EQ(data->setArg("s", "x"), 1);
    // The arguments are i, b and s. The data set above is kept apart and adds nothing to the
    // count.
    EXPECT_EQ(data->getNumArgs(), 3);
    EXPECT_EQ(data->setRawData("<raw> & data"), 1);
    EXPECT_STREQ(data->getData(), "<raw> & data");
    data->setName("renamed");
    EXPECT_STREQ(data->getName(), "renamed");
    data->printUnusedData("client");
    // Clearing takes the name as well as the arguments, and the name then reads as an empty
    // string, not null.
    data->clear();
    EXPECT_EQ(data->getNumArgs(), 0);
    EXPECT_STREQ(data->getName(), "");
}

TEST(ClientXml, StringArraysThroughTheVector) {
    Velorin::Vector<Velorin::String> words;
    ASSERT_EQ(words.resize(200), 1);
    EXPECT_EQ(words.getCapacity(), 200);
    for (int i = 0; i < 200; i++)
        words[i] = Velorin::String::format("word%d", i * 7);
    Ptr<Xml> node(Xml::create_xml("strings", ""));
    EXPECT_EQ(node->setStringArrayArg("v", words), 1);
    EXPECT_EQ(node->setStringArrayData(words), 1);
    for (int form = 0; form < 2; form++) {
        SCOPED_TRACE(form);
        Velorin::Vector<Velorin::String> back;
        // The destination starts with three elements, one of them filled. The getter must replace
        // them: appending would give 203 elements and leave "old" in front.
        back.resize(3);
        back[0] = "old";
        int ok = form ? node->getStringArrayData(back) : node->getStringArrayArg("v", back);
        EXPECT_EQ(ok, 1);
        ASSERT_EQ(back.size(), 200);
        for (int i = 0; i < 200; i++)
            EXPECT_STREQ(back[i].get(), words[i].get()) << i;
    }
    // Growth: exactly the count, keeping the elements; a shorter count keeps the storage.
    Velorin::Vector<Velorin::String> grow;
    grow.resize(2);
    grow[1] = "kept";
    grow.resize(5);
    EXPECT_EQ(grow.getCapacity(), 5);
    EXPECT_STREQ(grow[1].get(), "kept");
    grow.resize(1);
    EXPECT_EQ(grow.getCapacity(), 5);
    EXPECT_EQ(grow.size(), 1);
    Velorin::Vector<Velorin::String> copy(grow);
    EXPECT_EQ(copy.size(), 1);

    // A count whose byte size cannot be allocated leaves the vector as it was.
    Velorin::Vector<Velorin::String> huge;
    huge.resize(1);
    huge[0] = "first";
    EXPECT_EQ(huge.resize(0x7fffffff), 0);
    // A failed resize() returns 0 and leaves size and elements alone, so the caller can go on
    // using the vector.
    EXPECT_EQ(huge.size(), 1);
    EXPECT_STREQ(huge[0].get(), "first");
}

TEST(ClientXml, HandlesCopiesAndRemovedChildren) {
    Xml *item = Xml::create_xml("item", "name=\"a\" type=\"int\"");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getNumArgs(), 2);
    EXPECT_STREQ(item->getArg("type"), "int");
    Xml::release(item);

    // The tree is root with the children child and other; child holds grandchild, which holds
    // leaf.
    Ptr<Xml> root(Xml::create_xml("root", ""));
    Xml *child = root->addChild("child", "n=\"1\"");
    Xml *grandchild = child->addChild("grandchild", "");
    Xml *other = root->addChild("other", "");
    // Only the handle is released; the leaf stays in the tree and is counted below through its
    // parent.
    Xml::release(grandchild->addChild("leaf", ""));

    // Each call makes a new handle, so the pointers differ, while the operators compare the nodes
    // behind them.
    Xml *first = root->getChild(0), *again = root->getChild(0);
    EXPECT_NE(first, again);
    EXPECT_TRUE(*first == *again);
    EXPECT_TRUE(*first != *other);
    Xml::release(first);
    Xml::release(again);

    // A copy is independent of its source tree.
    Xml *copy = Xml::create_xml(root);
    ASSERT_NE(copy, nullptr);
    // Equality means the same node, not equal content, so even an unchanged copy differs from its
    // source.
    EXPECT_TRUE(*copy != *root);
    Xml *copied_child = copy->getChild("child");
    copied_child->setArg("n", "2");
    Xml::release(copied_child->addChild("more", ""));
    EXPECT_STREQ(child->getArg("n"), "1");
    EXPECT_EQ(child->getNumChilds(), 1);
    // The edits touched only the copied child's argument and its list of children, so the
    // grandchild's subtree still reads the same in both trees.
    EXPECT_STREQ(copy->getSubTree("child/grandchild").get(),
                 root->getSubTree("child/grandchild").get());
    Xml::release(copied_child);
    Xml::release(copy);

    // The grandchild leaves its parent; its handle owns it and its leaf, nothing else.
    Xml *removed = root->removeChild(grandchild);
    ASSERT_NE(removed, nullptr);
    EXPECT_TRUE(*removed == *grandchild);
    EXPECT_EQ(child->getNumChilds(), 0);
    EXPECT_EQ(root->getNumChilds(), 2);
    EXPECT_EQ(removed->getNumChilds(), 1);
    // Two handles refer to the removed node and both are released. The former parent and its
    // sibling must still be readable afterwards.
    Xml::release(removed);
    Xml::release(grandchild);
    EXPECT_STREQ(child->getName(), "child");
    EXPECT_STREQ(other->getName(), "other");

    // Nothing found: a handle over no node, released without harm.
    Xml *stranger = Xml::create_xml("stranger", "");
    Xml *none = root->removeChild(stranger);
    // Unlike getChild() and find(), removeChild() reports a miss with a handle that is not null
    // and has to be released too.
    ASSERT_NE(none, nullptr);
    Xml::release(none);
    Xml::release(stranger);
    Xml::release(child);
    Xml::release(other);
    Xml::release(nullptr);
    // Copying from an empty pointer still gives a handle that can be asked, and it has no
    // children.
    Ptr<Xml> empty(Xml::create_xml(Ptr<Xml>()));
    EXPECT_EQ(empty->getNumChilds(), 0);
}

} // namespace
