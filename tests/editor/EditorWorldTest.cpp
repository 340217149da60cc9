// The editor's share of world files and saved states: a section read and written back through
// xmllint's canonical form (nested nodes, a layer with its own file, a shared dynamic mesh, an
// unknown node), the splash screen's progress with the shader pass and a closed window, states
// saved twice alike and damaged states refused whole.

#include "tests/editor/EditorWorldFixture.h"

#include "corelib/Buffer.h"
#include "render/core/Material.h"
#include "render/core/RenderConsoleVariables.h"
#include "tests/support/StateBytes.h"
#include "world/NodeDummy.h"

#include <algorithm>
#include <set>

namespace {

std::vector<std::string> editorWorldNames(const Editor &editor) {
    std::vector<std::string> names;
    for (int i = 0; i < editor.getNumNodes(); i++)
        names.push_back(editor.getNodeName(i));
    return names;
}

// The text with every line that holds one of the parts left out.
std::string withoutLines(const std::string &text, const std::vector<std::string> &parts) {
    std::stringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        bool drop = std::any_of(parts.begin(), parts.end(), [&](const std::string &part) {
            return line.find(part) != std::string::npos;
        });
        if (!drop)
            out += line + "\n";
    }
    return out;
}

} // namespace

// The section lists every node it reads, the layer's file nodes after the layer; the unknown
// node is logged and skipped with its child. Written back, the section is the file less the
// unknown node: the layer without its file's nodes, the second dynamic mesh with only the
// reference to the first one's mesh. The layer's file is written again as it was.
TEST_F(EditorWorldTest, SectionLoadsAndSavesBackTheFileLessTheUnknownNode) {
    std::filesystem::copy_file(fixture("layer.node"), "layer.node");
    Xml input;
    ASSERT_TRUE(input.load(fixture("section.world").c_str()));
    LogRecorder log;
    ASSERT_EQ(editor->loadWorld(input.getChild("editor")), 1);
    EXPECT_EQ(log.errors, "Node::createNode(): unknown node type name \"NodeBanana\"\n"
                          "Editor::load_world(): unknown node type \"NodeBanana\"\n");
    EXPECT_EQ(editorWorldNames(*editor),
              (std::vector<std::string>{"root", "a", "a1", "b", "layer", "in layer",
                                        "in layer child", "first", "second"}));
    EXPECT_EQ(editor->getNode(4)->getNumChilds(), 1);
    EXPECT_FALSE(Node::isNodeID(7109)) << "the unknown node's child is lost with it";
    EXPECT_EQ(host.states, (std::vector<int>{1, 0}));

    std::remove("layer.node");
    Xml output("world");
    ASSERT_EQ(editor->saveWorld(output.addChild("editor")), 1);
    ASSERT_TRUE(output.save("saved.world"));
    std::ofstream("expected.world")
        << withoutLines(readText(fixture("section.world")), {"NodeBanana"});
    EXPECT_EQ(canonical("saved.world"), canonical("expected.world")) << readText("saved.world");
    EXPECT_EQ(canonical("layer.node"), canonical(fixture("layer.node")));
}

// Cases of an empty registry and a registry whose roots fail to write: no section at all; the
// others written, the failing root's element gone and the result 0, so the world keeps its file.
TEST_F(EditorWorldTest, EmptyAndFailingSections) {
    Xml world("world");
    ASSERT_EQ(editor->saveWorld(world.addChild("editor")), 1);
    EXPECT_FALSE(world.isChild("editor"));

    class Unsaved : public NodeDummy {
    public:
        int saveWorld(Xml *) const override { return 0; }
    };
    NodeDummy *first = new NodeDummy(), *last = new NodeDummy();
    first->setName("first");
    last->setName("last");
    Unsaved *broken = new Unsaved();
    for (Node *node : {static_cast<Node *>(first), static_cast<Node *>(broken),
                       static_cast<Node *>(last)})
        ASSERT_EQ(editor->addNode(node), 1);
    LogRecorder log;
    ASSERT_EQ(editor->saveWorld(world.addChild("editor")), 0);
    EXPECT_EQ(log.errors, "Editor::save_world(): can't save \"NodeDummy\" node\n");
    const Xml *section = world.getChild("editor");
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->getNumChilds(), 2);
    EXPECT_STREQ(section->getChild(0)->getArg("name").get(), "first");
    EXPECT_STREQ(section->getChild(1)->getArg("name").get(), "last");
}

// Three nodes and a library of three materials: 3 + 3 x 14 steps of work. The progress rises to
// 100 one step at a time and every pass of every material has asked for its shaders; a window
// closed after the tenth frame stops the pass with 0 and the splash hidden, the nodes listed.
TEST_F(EditorWorldTest, ShaderCreationShowsProgressAndStopsWhenTheWindowCloses) {
    const char *text = R"(<editor><node type="NodeDummy" name="a"><node type="NodeDummy" name="b"/>
        </node><node type="NodeDummy" name="c"/></editor>)";
    Xml xml;
    ASSERT_TRUE(xml.parse(text));
    render_manager_create_shaders.set(1);
    ASSERT_EQ(editor->loadWorld(&xml), 1);
    std::vector<int> expected = {0};
    for (int step = 1; step <= 3 + 3 * 14; step++)
        expected.push_back(step * 100 / 45);
    EXPECT_EQ(host.progress, expected);
    EXPECT_EQ(host.states, (std::vector<int>{1, 0}));
    EXPECT_EQ(materials.findMaterial("lit")->getNumShaderObjects(), 5);
    for (const char *name : {"deferred", "refractive"})
        EXPECT_EQ(materials.findMaterial(name)->getNumShaderObjects(), 1) << name;

    editor->clearWorld();
    host.progress.clear();
    host.states.clear();
    host.closed_after = 10;
    EXPECT_EQ(editor->loadWorld(&xml), 0);
    render_manager_create_shaders.set(0);
    EXPECT_EQ(host.progress.size(), 11u);
    EXPECT_EQ(host.states, (std::vector<int>{1, 0}));
    EXPECT_EQ(editor->getNumNodes(), 3);
}

class EditorStateTest : public EditorWorldTest {
protected:
    EditorStateTest() {
        for (const char *name : {"one", "two", "three"}) {
            NodeDummy *node = new NodeDummy();
            node->setName(name);
            editor->addNode(node);
        }
        editor->getNode(0)->addChild(editor->getNode(1));
    }

    std::string state() {
        return savedBytes([&](Buffer &buffer) { return editor->saveState(buffer); });
    }
};

// A state is the same bytes saved twice; restored after a clear it lists the same nodes and
// saves the same bytes again; each restore shows progress up to 100.
TEST_F(EditorStateTest, StatesRoundTrip) {
    std::string bytes = state();
    EXPECT_EQ(state(), bytes);
    EXPECT_EQ(bytes.substr(0, 4), structBytes("<i", "3"));
    editor->clearWorld();
    host.states.clear();
    ASSERT_EQ(editor->restoreState(*bytesStream(bytes)), 1);
    EXPECT_EQ(editorWorldNames(*editor), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(host.progress, (std::vector<int>{0, 33, 66, 100}));
    EXPECT_EQ(host.states, (std::vector<int>{1, 0}));
    Node *one = editor->getNode(0);
    editor->getNode(1)->setParent(one);
    EXPECT_EQ(state(), bytes);
}

// Damaged states: every prefix of a state, the second node's type byte 200, a trailing index
// that does not match, a negative count. Each is refused with its message and leaves no node
// listed, the splash hidden.
TEST_F(EditorStateTest, DamagedStatesLeaveAnEmptyRegistry) {
    std::string bytes = state();
    std::string first_node = savedBytes([&](Buffer &buffer) {
        return editor->getNode(0)->saveState(buffer);
    });
    size_t second = 4 + 1 + first_node.size() + 4;
    struct Case {
        std::string name;
        std::string bytes;
        std::string error;
    };
    std::vector<Case> cases = {
        {"type 200", bytes.substr(0, second) + '\xc8' + bytes.substr(second + 1),
         "Editor::restoreState(): unknown node type 200\n"},
        {"index", bytes.substr(0, second - 4) + structBytes("<i", "7") + bytes.substr(second),
         "Editor::restoreState(): can't restore \"NodeDummy\" node\n"},
        {"count", structBytes("<i", "-1") + bytes.substr(4),
         "Editor::restoreState(): bad number of nodes\n"},
    };
    for (size_t length = 0; length < bytes.size(); length++)
        cases.push_back({"prefix " + std::to_string(length), bytes.substr(0, length), ""});
    editor->clearWorld();
    int nodes = Node::getNumNodes();
    for (const Case &c : cases) {
        host.states.clear();
        LogRecorder log;
        EXPECT_EQ(editor->restoreState(*bytesStream(c.bytes)), 0) << c.name;
        EXPECT_EQ(editor->getNumNodes(), 0) << c.name;
        EXPECT_EQ(Node::getNumNodes(), nodes) << c.name;
        EXPECT_EQ(host.states, (std::vector<int>{1, 0})) << c.name;
        if (!c.error.empty())
            EXPECT_NE(log.errors.find(c.error), std::string::npos) << c.name << log.errors;
        else
            EXPECT_NE(log.errors.find("Editor::restoreState(): "), std::string::npos) << c.name;
    }
}
