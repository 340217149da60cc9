// The node element: attributes written only where a node differs from a new one, the id taken
// only when free, the data child (dropped when not well-formed), the property attribute and
// child, the transform, and the failures of a damaged element.

#include "corelib/Xml.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"
#include "world/NodeDummy.h"
#include "world/Property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

// The element's attributes by name, and its children's names in order.
std::map<std::string, std::string> attributes(const Xml &xml) {
    // A map makes the comparison independent of the order in which attributes were written.
    std::map<std::string, std::string> args;
    for (int i = 0; i < xml.getNumArgs(); i++)
        args[xml.getArgName(i).get()] = xml.getArgValue(i).get();
    return args;
}

// Children go into a vector instead, because their order and any repeats are part of what the
// tests check.
std::vector<std::string> children(const Xml &xml) {
    std::vector<std::string> names;
    for (int i = 0; i < xml.getNumChilds(); i++)
        names.push_back(xml.getChild(i)->getName().get());
    return names;
}

// What a node writes beyond its type and id, after a change of a new node.
TEST(NodeFile, FlagsAreWrittenOnlyWhereTheyDifferFromANewNode) {
    struct Case {
        const char *what;
        // The change is applied to a fresh node, and written lists the attributes it should add
        // besides type and id. An empty map means that nothing more is written.
        std::function<void(Node &)> change;
        std::map<std::string, std::string> written;
    };
    const Case cases[] = {
        {"new node", [](Node &) {}, {}},
        {"disabled and immovable",
         [](Node &n) {
             n.setEnabled(0);
             n.setImmovable(1);
         },
         {{"enabled", "0"}, {"immovable", "1"}}},
        {"not handled", [](Node &n) { n.setHandled(0); }, {{"handled", "0"}}},
        {"no collider", [](Node &n) { n.setCollider(0); }, {{"collider", "0"}}},
        {"clutter", [](Node &n) { n.setClutter(1); }, {{"clutter", "1"}}},
        {"not spatial", [](Node &n) { n.setSpatial(0); }, {{"spatial", "0"}}},
        {"query", [](Node &n) { n.setQuery(1); }, {{"query", "1"}}},
        {"latest", [](Node &n) { n.setLatest(1); }, {{"latest", "1"}}},
        {"folded", [](Node &n) { n.setFolded(1); }, {{"folded", "1"}}},
        {"named", [](Node &n) { n.setName("door <1>"); }, {{"name", "door <1>"}}},
    };
    for (const Case &c : cases) {
        NodeDummy node;
        c.change(node);
        Xml xml("node");
        ASSERT_TRUE(node.saveWorld(&xml)) << c.what;
        std::map<std::string, std::string> written = attributes(xml);
        // Indexing the map adds an empty entry when the attribute is absent, so a missing type or
        // id fails the comparison with its value. Both are then erased, as they are present for
        // every node.
        EXPECT_EQ(written["type"], "NodeDummy") << c.what;
        EXPECT_EQ(written["id"], std::to_string(node.getID())) << c.what;
        written.erase("type");
        written.erase("id");
        EXPECT_EQ(written, c.written) << c.what;
        // The transform is written even for an unchanged node, unlike the flags.
        EXPECT_EQ(children(xml), std::vector<std::string>{"transform"}) << c.what;

        // Read into a new node, the element gives the same node back.
        NodeDummy loaded;
        ASSERT_TRUE(loaded.loadWorld(&xml)) << c.what;
        Xml again("node");
        loaded.saveWorld(&again);
        std::map<std::string, std::string> reread = attributes(again);
        // The first node is still alive and holds the id in the element, so the loaded node keeps
        // its own id. The two ids differ, and id is left out of the comparison.
        reread.erase("id");
        reread.erase("type");
        EXPECT_EQ(reread, c.written) << c.what;
    }
}

TEST(NodeFile, IdIsTakenOnlyWhenFree) {
    NodeDummy holder;
    // Flipping some bits of the holder's id gives a candidate that is surely different from it.
    // The loop then steps past ids that other live nodes hold.
    int free_id = holder.getID() ^ 0x10203;
    while (Node::isNodeID(free_id))
        free_id++;
    struct Case {
        const char *element;
        int takes;
    };
    // The cases keep only pointers into this string and the next, so both need to be named
    // variables that outlive the table.
    const std::string with_free =
        "<node type=\"NodeDummy\" id=\"" + std::to_string(free_id) + "\"/>";
    const std::string with_taken =
        "<node type=\"NodeDummy\" id=\"" + std::to_string(holder.getID()) + "\"/>";
    const Case cases[] = {
        {"<node type=\"NodeDummy\"/>", 0},
        {with_taken.c_str(), 0},
        {with_free.c_str(), 1},
    };
    for (const Case &c : cases) {
        Xml xml;
        ASSERT_TRUE(xml.parse(c.element));
        NodeDummy node;
        // A node has an id from its construction. This one must survive the load when the element
        // has no id or one that is taken.
        int random_id = node.getID();
        LogRecorder log;
        ASSERT_TRUE(node.loadWorld(&xml)) << c.element;
        EXPECT_EQ(node.getID(), c.takes ? free_id : random_id) << c.element;
        // Meeting a taken id is not an error: the load succeeds and logs nothing.
        EXPECT_EQ(log.errors, "") << c.element;
    }
    // The holder is still found under its id, so the element that named it has not displaced it.
    EXPECT_EQ(Node::getNode(holder.getID()), &holder);
}

TEST(NodeFile, DataIsWrittenAsAnElementNamedData) {
    NodeDummy node;
    // The outer element's name is lost on the way: x is saved as data, and the loaded node gets
    // its text back with data as the outer element. The content is kept, but the string is not the
    // one that was set.
    node.setData("<x>1</x>");
    Xml xml("node");
    ASSERT_TRUE(node.saveWorld(&xml));
    EXPECT_EQ(children(xml), (std::vector<std::string>{"data", "transform"}));
    EXPECT_STREQ(xml.getChild("data")->getData().get(), "1");

    NodeDummy loaded;
    ASSERT_TRUE(loaded.loadWorld(&xml));
    EXPECT_STREQ(loaded.getData(), "<data>1</data>");
}

TEST(NodeFile, DataThatIsNotWellFormedIsDropped) {
    // The three inputs break in different ways: no element at all, a closing tag that does not
    // match, and a tag cut off.
    for (const char *data : {"plain text", "<x>1</y>", "<x"}) {
        NodeDummy node;
        node.setData(data);
        Xml xml("node");
        LogRecorder log;
        // Bad data does not fail the save. The node is written without its data child, and the
        // reason goes to the log.
        EXPECT_TRUE(node.saveWorld(&xml)) << data;
        EXPECT_EQ(children(xml), std::vector<std::string>{"transform"}) << data;
        EXPECT_NE(log.errors, "") << "the parser says why: " << data;
    }
}

TEST(NodeFile, PropertyChildOnlyForOwnValues) {
    // Properties are looked up by name through the world, so it has to exist before the nodes set
    // theirs. Being declared first, it is also destroyed after them.
    FakeWorld world;
    NodeDummy inherited, own;
    inherited.setProperty("wall");
    own.setProperty("wall");
    // Only this node gets a value of its own; the other just refers to wall. That difference
    // decides whether a property child is written.
    own.getProperty()->setParameterFloat(FRICTION, 0.25f);

    Xml plain("node"), defining("node");
    ASSERT_TRUE(inherited.saveWorld(&plain));
    ASSERT_TRUE(own.saveWorld(&defining));
    EXPECT_EQ(attributes(plain)["property"], "wall");
    EXPECT_EQ(children(plain), std::vector<std::string>{"transform"});
    EXPECT_EQ(attributes(defining)["property"], "wall");
    // The property child comes before the transform, and the comparison holds the order fixed.
    EXPECT_EQ(children(defining), (std::vector<std::string>{"property", "transform"}));

    NodeDummy loaded;
    ASSERT_TRUE(loaded.loadWorld(&defining));
    ASSERT_NE(loaded.getProperty(), nullptr);
    EXPECT_STREQ(loaded.getPropertyName(), "wall");
    // A property that is its own defining property carries values of its own, so the load has
    // rebuilt the node's private property and not merely pointed it at wall.
    EXPECT_EQ(loaded.getProperty()->getDefiningProperty(), loaded.getProperty());
    EXPECT_FLOAT_EQ(loaded.getProperty()->getParameterFloat(FRICTION), 0.25f);

    // Without the attribute, the element leaves a property set before alone.
    NodeDummy kept;
    kept.setProperty("base");
    Xml bare("node");
    // A temporary node fills the element and is gone at the end of the statement. It had no
    // property set, so no such attribute is written.
    NodeDummy().saveWorld(&bare);
    ASSERT_TRUE(kept.loadWorld(&bare));
    EXPECT_STREQ(kept.getPropertyName(), "base");
}

// The element keeps six significant digits of each value: a transform comes back that close,
// and from then on it saves and loads unchanged.
TEST(NodeFile, TransformRoundTrips) {
    NodeDummy parent, node;
    parent.setTransform(translate(0.0f, 0.0f, 10.0f));
    mat4 m = rotateZ(33.3f) * scale(0.1f, 2.0f, 3.0f);
    // The translation column mixes a fraction with no short decimal form, a tiny negative number
    // and a very large one, so fixed-point output with a few decimals would not pass.
    m.setColumn3(3, vec3(1.0f / 3.0f, -2.5e-7f, 1e9f));
    node.setTransform(m);
    Xml xml("node");
    ASSERT_TRUE(node.saveWorld(&xml));

    NodeDummy loaded;
    // The node gets its parent before the load, so loading the local transform must also bring the
    // world transform up to date.
    parent.addChild(&loaded);
    ASSERT_TRUE(loaded.loadWorld(&xml));
    // Rounding to six significant digits changes a value by at most 5 parts in a million, within
    // the allowed 1e-5 of its size. For a zero element the tolerance is zero, so it must come back
    // exactly.
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(loaded.getTransform().mat[i], m.mat[i], std::fabs(m.mat[i]) * 1e-5f) << i;
    mat4 world;
    // The expected world transform is the parent's times the local one as loaded, not as first
    // set, so the bytes can match exactly.
    mul4(world, parent.getWorldTransform(), loaded.getTransform());
    EXPECT_EQ(memcmp(loaded.getWorldTransform().mat, world.mat, 64), 0);

    Xml again("node");
    ASSERT_TRUE(loaded.saveWorld(&again));
    NodeDummy reloaded;
    ASSERT_TRUE(reloaded.loadWorld(&again));
    // The loaded values have already been rounded to six digits, and a float holds that many, so a
    // second save and load must reproduce every bit.
    EXPECT_EQ(memcmp(reloaded.getTransform().mat, loaded.getTransform().mat, 64), 0);
    parent.removeChild(&loaded);
}

TEST(NodeFile, DamagedElementsFailWithALoggedError) {
    FakeWorld world;
    struct Case {
        const char *element;
        // The expected result separates errors that stop the load, with 0, from those that are
        // only logged, with 1.
        int result;
        const char *error;
    };
    // The first transform has 15 numbers where 16 are needed. The second has 16, but 1e39 is
    // beyond the largest float, about 3.4e38. Both fail the load. An unknown parameter or property
    // is logged, and the node still loads.
    const Case cases[] = {
        {"<node type=\"NodeDummy\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0</transform></node>", 0,
         "Node::loadWorld(): bad transform in \"NodeDummy\" node\n"},
        {"<node type=\"NodeDummy\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 1e39 0 0 "
         "1</transform></node>",
         0, "Node::loadWorld(): bad transform in \"NodeDummy\" node\n"},
        {"<node type=\"NodeDummy\" property=\"wall\"><property><parameter "
         "name=\"nothing\">1</parameter></property></node>",
         1, "Property::loadWorld(): can't find \"nothing\" parameter in \"wall\" property\n"},
        {"<node type=\"NodeDummy\" property=\"ghost\"/>", 1,
         "Node::setProperty(): can't find \"ghost\" property\n"},
    };
    for (const Case &c : cases) {
        Xml xml;
        ASSERT_TRUE(xml.parse(c.element));
        NodeDummy node;
        LogRecorder log;
        EXPECT_EQ(node.loadWorld(&xml), c.result) << c.element;
        // The message is searched for within the log, so other lines logged along the way do not
        // fail the case.
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << log.errors;
    }
}

} // namespace
