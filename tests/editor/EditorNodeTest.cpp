// The editor's node readers and writers: element failures with their messages and no node left
// behind, nested nodes (failing ones skipped, layers keep their children out), node lists, a
// saved tree that xmllint accepts and that saves back to the same file, the save buffers and
// the editor script variable.

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "math/Transform.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "world/NodeDummy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// An unset TEST_TMPDIR and an empty one are treated alike: both give "/tmp/" in front of the name.
std::string temporary(const char *name) {
    const char *dir = getenv("TEST_TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp/") + name;
}

// Binary mode keeps line endings as they are on disk, which a byte for byte comparison needs. A
// file that can't be opened reads as an empty string, so assert that the save succeeded before
// comparing contents.
std::string readFile(const std::string &name) {
    std::ifstream file(name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The whole list is taken before the first delete, so the walk never follows a pointer into a node
// already freed. Every node of the tree must be on the heap.
void deleteTree(Node *root) {
    Vector<Node *> nodes;
    root->getHierarchy(nodes);
    for (Node *node : nodes)
        delete node;
}

// The Xml dies on return while the node goes to the caller, who must delete it. A parse failure is
// recorded but doesn't stop the load.
Node *loadText(const char *text) {
    Xml xml;
    EXPECT_TRUE(xml.parse(text)) << text;
    return Editor::load_node(&xml);
}

TEST(EditorNodes, BadElementsGiveNullAndLeaveNoNode) {
    struct Case {
        const char *element;
        const char *error;
    };
    // Each error is searched for as one substring, so other log lines may surround it. For
    // "Banana" the two messages must follow each other directly, the one from createNode() first.
    // The last element has a nested node ahead of its bad transform, so the node count covers a
    // child as well as its parent.
    const Case cases[] = {
        {"<nodes type=\"NodeDummy\"/>", "Editor::load_node(): bad node name \"nodes\"\n"},
        {"<node name=\"a\"/>", "Editor::load_node(): can't find node type\n"},
        {"<node type=\"Banana\"/>", "Node::createNode(): unknown node type name \"Banana\"\n"
                                    "Editor::load_node(): unknown node type \"Banana\"\n"},
        {"<node type=\"NodeDummy\"><node type=\"NodeDummy\"/><transform>1 2</transform></node>",
         "Node::loadWorld(): bad transform in \"NodeDummy\" node\n"
         "Editor::load_node(): can't load \"NodeDummy\" node\n"},
    };
    for (const Case &c : cases) {
        // Counted anew for each case, so nodes alive elsewhere, or left by an earlier case, don't
        // disturb the comparison.
        int before = Node::getNumNodes();
        LogRecorder log;
        EXPECT_EQ(loadText(c.element), nullptr) << c.element;
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << log.errors;
        EXPECT_EQ(Node::getNumNodes(), before) << c.element;
    }
}

TEST(EditorNodes, NestedNodesThatFailAreSkipped) {
    LogRecorder log;
    // Of the four elements inside the root only "a" and "b" become children, at 0 and 1. "other"
    // has a valid type, but its element name isn't "node".
    Node *root = loadText(R"(<node type="NodeDummy" name="root" enabled="0">
        <node type="NodeDummy" name="a"><node type="NodeDummy" name="a1"/></node>
        <node type="Banana" name="lost"/>
        <other type="NodeDummy"/>
        <node type="NodeDummy" name="b"/>
    </node>)");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumChilds(), 2);
    EXPECT_STREQ(root->getChild(0)->getName(), "a");
    EXPECT_STREQ(root->getChild(1)->getName(), "b");
    ASSERT_EQ(root->getChild(0)->getNumChilds(), 1);
    // "a1" has no enabled attribute of its own; it reads as disabled because the root two levels
    // up is.
    EXPECT_FALSE(root->getChild(0)->getChild(0)->isEnabled());
    EXPECT_NE(log.errors.find("Editor::load_node(): unknown node type \"Banana\"\n"),
              std::string::npos);
    deleteTree(root);
}

// A node that cannot write its element.
class Unsaved : public NodeDummy {
public:
    // Zero is the failure result. The type name is still the inherited one, which is why the
    // expected error speaks of a "NodeDummy" node.
    int saveWorld(Xml *) const override { return 0; }
};

TEST(EditorNodes, ChildThatFailsLosesItsElement) {
    NodeDummy root, a, b;
    Unsaved broken;
    root.addChild(&a);
    // Placed between the two good children to show that a failure doesn't stop the siblings after
    // it, even though the whole save then returns 0.
    root.addChild(&broken);
    root.addChild(&b);
    a.setName("a");
    b.setName("b");
    Xml xml("node");
    LogRecorder log;
    EXPECT_EQ(Editor::save_node(&xml, &root), 0);
    EXPECT_EQ(log.errors, "Editor::save_node(): can't save \"NodeDummy\" node\n");
    std::vector<std::string> nested;
    for (int i = 0; i < xml.getNumChilds(); i++) {
        // Only nested node elements are collected, as a node's element may hold other children
        // too.
        if (strcmp(xml.getChild(i)->getName().get(), "node") == 0)
            nested.push_back(xml.getChild(i)->getArg("name").get());
    }
    EXPECT_EQ(nested, (std::vector<std::string>{"a", "b"}));
    // The nodes live on the stack, so they are unlinked before their destructors run.
    root.removeChild(&a);
    root.removeChild(&broken);
    root.removeChild(&b);
}

TEST(EditorNodes, LayerKeepsItsChildrenOutOfTheElement) {
    Node layer(Node::NODE_LAYER);
    NodeDummy child;
    layer.addChild(&child);
    Xml xml("node");
    // Leaving the child out counts as success, unlike a child that fails to save.
    EXPECT_EQ(Editor::save_node(&xml, &layer), 1);
    EXPECT_EQ(xml.getChild("node"), nullptr);
    EXPECT_STREQ(xml.getArg("type").get(), "NodeLayer");
    layer.removeChild(&child);
}

// Saved, checked by xmllint, loaded once the nodes are gone (so the ids are free again) and
// saved again: the second file is the first, byte for byte.
TEST(EditorNodes, SavedTreeIsWellFormedAndSavesBackTheSame) {
    NodeDummy *root = new NodeDummy(), *a = new NodeDummy(), *b = new NodeDummy();
    NodeDummy *leaf = new NodeDummy();
    root->addChild(a);
    root->addChild(b);
    b->addChild(leaf);
    // The names and the data carry characters that XML must escape: ampersand, quotes and angle
    // brackets.
    root->setName("root & \"friends\"");
    a->setData("<mood level=\"2\"><a>calm &amp; bold</a><b/></mood>");
    a->setImmovable(1);
    b->setEnabled(0);
    b->setTransform(translate(1.5f, -2.0f, 1e-3f));
    leaf->setName("<leaf>");
    leaf->setQuery(1);

    std::string first = temporary("editor_first.node");
    std::string second = temporary("editor_second.node");
    Xml saved("node");
    ASSERT_EQ(Editor::saveNode(&saved, root), 1);
    ASSERT_TRUE(saved.save(first.c_str()));
    deleteTree(root);

    // With --noout xmllint doesn't print the parsed document, so the output holds just its
    // complaints; --nonet keeps it from fetching anything over the network.
    ProcessResult lint = runProgram({"xmllint", "--noout", "--nonet", first}, {.errors_too = true});
    EXPECT_EQ(lint.status, 0) << lint.output << readFile(first);

    Xml loaded;
    ASSERT_TRUE(loaded.load(first.c_str()));
    Node *again = Editor::loadNode(&loaded);
    ASSERT_NE(again, nullptr);
    Xml resaved("node");
    ASSERT_EQ(Editor::saveNode(&resaved, again), 1);
    ASSERT_TRUE(resaved.save(second.c_str()));
    EXPECT_EQ(readFile(second), readFile(first));
    // The data's outer element comes back as "data" in place of "mood", with its attribute and
    // contents kept.
    EXPECT_STREQ(again->getChild(0)->getData(),
                 "<data level=\"2\"><a>calm &amp; bold</a><b/></data>");
    deleteTree(again);
}

TEST(EditorNodes, NodeListsStopAtTheFirstFailure) {
    Xml xml;
    ASSERT_TRUE(xml.parse(R"(<nodes>
        <node type="NodeDummy" name="one"/>
        <comment/>
        <node type="NodeDummy" name="two"/>
    </nodes>)"));
    Vector<Node *> nodes;
    // The "comment" element is passed over without an error, so "two" lands at index 1 and saving
    // the list writes two elements.
    ASSERT_EQ(Editor::loadNodes(&xml, nodes), 1);
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_STREQ(nodes[1]->getName(), "two");

    Xml out("nodes");
    ASSERT_EQ(Editor::saveNodes(&out, nodes), 1);
    ASSERT_EQ(out.getNumChilds(), 2);
    EXPECT_STREQ(out.getChild(1)->getArg("name").get(), "two");
    for (Node *node : nodes)
        delete node;

    Xml broken;
    ASSERT_TRUE(broken.parse(R"(<nodes>
        <node type="NodeDummy" name="one"/>
        <node type="Banana"/>
        <node type="NodeDummy" name="three"/>
    </nodes>)"));
    Vector<Node *> partial;
    LogRecorder log;
    // Unlike nested nodes, a list ends at the bad element: "one" stays in the vector for the
    // caller to delete and "three" is never loaded.
    EXPECT_EQ(Editor::loadNodes(&broken, partial), 0);
    ASSERT_EQ(partial.size(), 1);
    delete partial[0];
}

TEST(EditorNodes, SaveBuffersAreEmptiedByEachFile) {
    int mesh = 0, image = 0;
    // The buffers are static and shared by the whole process, so the test starts by clearing them.
    // The two ints serve only as distinct addresses; their values are never read.
    Editor::clearBuffers();
    EXPECT_FALSE(Editor::isBuffer(&mesh));
    EXPECT_EQ(Editor::getBufferID(&mesh), -1);
    Editor::addBuffer(&mesh);
    Editor::setBufferID(&mesh, 42);
    EXPECT_TRUE(Editor::isBuffer(&mesh));
    EXPECT_FALSE(Editor::isBuffer(&image));
    EXPECT_EQ(Editor::getBufferID(&mesh), 42);

    NodeDummy node;
    Xml xml("node");
    // One saveNode() call drops both the buffer and its ID, so the lookup gives -1 again, as for
    // an unknown pointer.
    Editor::saveNode(&xml, &node);
    EXPECT_FALSE(Editor::isBuffer(&mesh));
    EXPECT_EQ(Editor::getBufferID(&mesh), -1);
}

TEST(EditorNodes, EditorScriptVariable) {
    ConsoleVariableString &script = consoleVariable<ConsoleVariableString>("editor_script");
    // This expects the default value, so nothing run earlier in the same process may change the
    // variable.
    EXPECT_STREQ(script.get()->get(), "core/editor/editor.cpp");
    EXPECT_STREQ(script.getHelp(), "editor script file name");
    EXPECT_EQ(script.getFlags(), 1);
}

} // namespace
