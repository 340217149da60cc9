// Layers and references over the world's node files: a layer adopts its file's nodes and
// rewrites the file when the world is saved, references share one reading of a file but own
// their copies, and names from files that lead outside the data path or back into a file being
// read are refused with logged errors.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "engine/Game.h"
#include "pathfind/PathFind.h"
#include "engine/seams/RenderSeams.h"
#include "engine/World.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "editor/Editor.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/VisualizerScene.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeLayer.h"
#include "world/NodeReference.h"
#include "world/PropertyManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The temporary stream closes at the end of the statement, so the whole text is on disk before a
// loader opens the name. An existing file is replaced, binary mode keeps the bytes as given, and a
// relative path lands in the current directory. A failed write is not reported here; it shows up
// only when the test reads the file.
void layerFileWrite(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The nodes are pasted in unescaped, so callers pass finished XML elements, one after another for
// several top-level nodes.
std::string nodesFile(const std::string &nodes) {
    return "<nodes version=\"1\">" + nodes + "</nodes>";
}

} // namespace

// The world and its subsystems over a folder that is the working directory, so that the
// relative names in the files are found there.
class NodeLayerReferenceTest : public testing::Test {
protected:
    // The process id keeps test processes running side by side in separate folders, and remove_all
    // drops what an earlier process with the same id may have left. The fixture's members, the
    // engine among them, are built before this runs, so only what the tests do afterwards sees the
    // new working directory.
    void SetUp() override {
        folder = testing::TempDir() + "node_files_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Must be read before the switch below, since TearDown returns to it.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        // The world is emptied while its relative names still resolve in the folder. The old
        // working directory comes back before the folder is deleted, so the process is never left
        // in a directory that no longer exists.
        world.clear();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    std::string folder;
    std::filesystem::path previous;
    // Declared before the reference to its world, because members are initialised in declaration
    // order and the reference is bound from the engine.
    WorldEngine engine;
    World &world = *engine.world;
    LogRecorder log;
};

TEST_F(NodeLayerReferenceTest, LayerAdoptsItsFileAndRewritesItOnWorldSave) {
    layerFileWrite("layer.node", nodesFile("<node type=\"NodeDummy\" name=\"a\"/>"
                                           "<node type=\"NodeDummy\" name=\"b\"/>"));
    layerFileWrite("w.cpp", "int init() { return 1; }\nint update() { return 1; }\n");
    layerFileWrite("w.world", "<world version=\"1\"><editor><node type=\"NodeLayer\">"
                              "<layer>layer.node</layer>"
                              "<transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 3 1</transform>"
                              "</node></editor></world>");
    ASSERT_EQ(world.loadWorld("w", nullptr), 1) << testing::PrintToString(log.texts("ew"));
    // Three is the layer itself plus the nodes a and b from its file; the layer comes first, as
    // index 0.
    ASSERT_EQ(engine.editor.getNumNodes(), 3) << "the layer's nodes are the editor's too";
    auto *layer = dynamic_cast<NodeLayer *>(engine.editor.getNode(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->getNodeName(), "layer.node");
    ASSERT_EQ(layer->getNumChilds(), 2);
    EXPECT_STREQ(layer->getChild(1)->getName(), "b");
    // The last four numbers of the file's transform are the translation, so 0 0 3 1 puts 3 into
    // m23. The child has no transform of its own: its world position is the layer's 3 while its
    // local one stays 0.
    EXPECT_FLOAT_EQ(layer->getChild(0)->getWorldTransform().m23, 3.0f);
    EXPECT_FLOAT_EQ(layer->getChild(0)->getTransform().m23, 0.0f);

    // Changed in memory only, so finding the new name in layer.node below proves that saving the
    // world rewrote the layer's file too.
    layer->getChild(0)->setName("renamed");
    ASSERT_EQ(world.saveWorld(), 1);
    Xml saved;
    ASSERT_EQ(saved.load("w.world"), 1);
    const Xml *element = saved.getChild("editor")->getChild("node");
    EXPECT_FALSE(element->isChild("node")) << "the children live in the layer's file";
    EXPECT_EQ(element->getChild("layer")->getData(), "layer.node");
    Xml rewritten;
    ASSERT_EQ(rewritten.load("layer.node"), 1);
    ASSERT_EQ(rewritten.getNumChilds(), 2);
    EXPECT_EQ(rewritten.getChild(0)->getArg("name"), "renamed");
}

TEST_F(NodeLayerReferenceTest, LayerFailuresAreLogged) {
    // The errors are compared as a complete list, in order. A missing file passes the name check
    // and is reported at three levels: the XML reader, the world, then the layer. A bad name is
    // stopped before any file is opened, so only the layer's two messages appear.
    struct Case {
        const char *element;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"<node type=\"NodeLayer\"/>", {"NodeLayer::loadWorld(): can't find layer node\n"}},
        {"<node type=\"NodeLayer\"><layer>missing.node</layer></node>",
         {"Xml::load(): can't open \"missing.node\" file\n",
          "World::loadNodes(): can't open \"missing.node\" file\n",
          "NodeLayer::loadWorld(): can't load \"missing.node\" node\n"}},
        {"<node type=\"NodeLayer\"><layer>../outside.node</layer></node>",
         {"NodeLayer::loadWorld(): bad node file name \"../outside.node\"\n",
          "NodeLayer::loadWorld(): can't load \"../outside.node\" node\n"}},
        {"<node type=\"NodeLayer\"><layer>/tmp/outside.node</layer></node>",
         {"NodeLayer::loadWorld(): bad node file name \"/tmp/outside.node\"\n",
          "NodeLayer::loadWorld(): can't load \"/tmp/outside.node\" node\n"}},
    };
    for (const Case &test : cases) {
        // Without this the messages of the previous case would be compared with this one's.
        log.clear();
        Xml xml;
        ASSERT_EQ(xml.parse(test.element), 1);
        NodeLayer layer;
        EXPECT_EQ(layer.loadWorld(&xml), 0) << test.element;
        EXPECT_EQ(log.texts("e"), test.errors) << test.element;
    }
    // A layer named outside the data path writes nothing there.
    log.clear();
    NodeLayer layer("../outside.node");
    Xml xml("node");
    EXPECT_EQ(layer.saveWorld(&xml), 0);
    EXPECT_FALSE(std::filesystem::exists("../outside.node"));
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{
                  "NodeLayer::saveWorld(): bad node file name \"../outside.node\"\n",
                  "NodeLayer::saveWorld(): can't save \"../outside.node\" node\n"}));
}

// A layer whose file holds the layer itself stops at the second reading.
TEST_F(NodeLayerReferenceTest, LayerInsideItsOwnFileIsRefused) {
    layerFileWrite("self.node", nodesFile("<node type=\"NodeLayer\"><layer>self.node</layer>"
                                          "</node>"));
    Vector<Node *> nodes;
    // Counted before the load, so the comparison after it shows that the refused reading also
    // deleted the nodes it had already made.
    int live = Node::getNumNodes();
    EXPECT_EQ(world.loadNodes("self.node", nodes), 0);
    EXPECT_EQ(Node::getNumNodes(), live);
    std::vector<std::string> errors = log.texts("e");
    ASSERT_FALSE(errors.empty());
    // The refusal at the inner reading is logged before the failures it causes further out, so
    // only the first entry is compared.
    EXPECT_EQ(errors[0], "NodeLayer::loadWorld(): \"self.node\" node file includes itself\n");
}

TEST_F(NodeLayerReferenceTest, ReferencesShareOneReadingAndOwnTheirCopies) {
    layerFileWrite("tree.node", nodesFile("<node type=\"NodeDummy\" name=\"root\">"
                                          "<transform>1 0 0 0 0 1 0 0 0 0 1 0 2 0 0 1</transform>"
                                          "<node type=\"NodeDummy\" name=\"leaf\"/></node>"));
    auto first = std::make_unique<NodeReference>("tree.node");
    // With the file gone, the second reference can succeed only from the reading that the first
    // one left behind.
    std::filesystem::remove("tree.node");
    auto second = std::make_unique<NodeReference>();
    // Moved before it has any node, so the checks below also show that a copy made later takes its
    // place under the reference's transform: x 2 from the file and y 10 from here.
    second->setTransform(translate(0.0f, 10.0f, 0.0f));
    ASSERT_EQ(second->setNodeName("tree.node"), 1) << "the file was read once, then kept";
    ASSERT_NE(first->getNode(), nullptr);
    ASSERT_NE(second->getNode(), nullptr);
    EXPECT_NE(first->getNode(), second->getNode());
    EXPECT_EQ(second->getNode()->getPossessor(), second.get());
    EXPECT_FLOAT_EQ(second->getNode()->getWorldTransform().m03, 2.0f);
    EXPECT_FLOAT_EQ(second->getNode()->getWorldTransform().m13, 10.0f);
    // The reference stands at x 0, so the 2 comes from the root's translation in the file. The
    // margin of 1e-6 is about eight float steps just below 2, more than the four that
    // EXPECT_FLOAT_EQ tolerates, so a minimum of exactly 2 would fail.
    EXPECT_FLOAT_EQ(second->getBoundBox().getMin().x, 2.0f - 1e-6f);

    Node *leaf = second->getNode()->getChild(0);
    int live = Node::getNumNodes();
    first.reset();
    // Three nodes go: the first reference, its root and its leaf. The leaf fetched above belongs
    // to the second reference's copy and must survive.
    EXPECT_EQ(Node::getNumNodes(), live - 3);
    EXPECT_TRUE(Node::isNode(leaf));
    EXPECT_STREQ(leaf->getName(), "leaf");

    second->setEnabled(0);
    EXPECT_FALSE(second->getNode()->isEnabled());
    // The caller owns the clone, hence the unique_ptr. The clone must hold its own copy of the
    // nodes with itself as possessor; sharing the source's tree would tie two owners to the same
    // nodes.
    std::unique_ptr<Node> clone(second->clone());
    auto *copy = dynamic_cast<NodeReference *>(clone.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getNode(), nullptr);
    EXPECT_NE(copy->getNode(), second->getNode());
    EXPECT_EQ(copy->getNode()->getPossessor(), copy);
    EXPECT_STREQ(copy->getNodeName(), "tree.node");
}

// Files that refer to each other, or to themselves, end in an empty reference, never a loop.
TEST_F(NodeLayerReferenceTest, ReferenceCyclesAndBadNamesAreRefused) {
    layerFileWrite("a.node", nodesFile("<node type=\"NodeReference\" name=\"to b\">"
                                       "<reference>b.node</reference></node>"));
    layerFileWrite("b.node", nodesFile("<node type=\"NodeReference\" name=\"to a\">"
                                       "<reference>a.node</reference></node>"));
    // The chain is a.node, then b.node, then a.node again. The first two readings each give a
    // reference node; the third is refused because a.node is still being read, so the innermost
    // reference exists but holds nothing.
    NodeReference reference("a.node");
    ASSERT_NE(reference.getNode(), nullptr);
    auto *inner = dynamic_cast<NodeReference *>(reference.getNode());
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->getNode(), nullptr);
    auto *innermost = dynamic_cast<NodeReference *>(inner->getNode());
    ASSERT_NE(innermost, nullptr);
    EXPECT_EQ(innermost->getNode(), nullptr);
    EXPECT_EQ(log.texts("e")[0],
              "NodeReference::setNodeName(): \"a.node\" node file includes itself\n");

    // One name climbs out of the folder, one is absolute and one is empty. a.node itself exists
    // here, so the refusal comes from the form of the name and not from a missing file.
    for (const char *name : {"../a.node", "/a.node", ""}) {
        log.clear();
        NodeReference bad;
        EXPECT_EQ(bad.setNodeName(name), 0);
        EXPECT_EQ(bad.getNode(), nullptr);
        EXPECT_EQ(log.texts("e"),
                  (std::vector<std::string>{
                      "NodeReference::setNodeName(): bad node file name \"" + std::string(name) +
                          "\"\n",
                      "NodeReference::setNodeName(): can't load \"" + std::string(name) +
                          "\" node\n"}));
    }
}

// The world reads a file that refers to itself once: the reading inside it (whose own reference
// is refused) is the tree it keeps and gives out, and clearing the file leaves nothing behind.
TEST_F(NodeLayerReferenceTest, NodeFileReferringToItselfIsReadOnce) {
    layerFileWrite("self.node", nodesFile("<node type=\"NodeReference\" name=\"self\">"
                                          "<reference>self.node</reference></node>"));
    int live = Node::getNumNodes();
    for (int load = 0; load < 2; load++) {
        // The caller owns the loaded node, and it is deleted at the end of each turn, so both
        // loads hand out a separate tree.
        std::unique_ptr<Node> node(world.loadNode("self.node"));
        auto *reference = dynamic_cast<NodeReference *>(node.get());
        ASSERT_NE(reference, nullptr) << "load " << load;
        EXPECT_EQ(reference->getNode(), nullptr) << "load " << load;
    }
    EXPECT_EQ(log.texts("e")[0],
              "NodeReference::setNodeName(): \"self.node\" node file includes itself\n");
    EXPECT_EQ(world.clearNode("self.node"), 1);
    // The loaded nodes are already gone by now, so a count above the starting one would mean that
    // the tree kept for the file outlived clearNode.
    EXPECT_EQ(Node::getNumNodes(), live);
}

// The saved state carries the referenced nodes themselves: a restore reads no file.
TEST_F(NodeLayerReferenceTest, ReferenceStateHoldsItsNodes) {
    layerFileWrite("tree.node", nodesFile("<node type=\"NodeDummy\" name=\"root\">"
                                          "<node type=\"NodeDummy\" name=\"leaf\"/></node>"));
    Buffer buffer;
    {
        // The scope destroys the original before the restore, so the nodes checked later cannot be
        // its own.
        NodeReference reference("tree.node");
        ASSERT_EQ(reference.saveState(buffer), 1);
    }
    // Both steps are needed: the world could otherwise supply the tree from its kept reading, or
    // read the file again.
    world.clearNode("tree.node");
    std::filesystem::remove("tree.node");
    // Saving left the position at the end of the buffer, and restoring reads from the current
    // position.
    buffer.seekSet(0);
    NodeReference restored;
    ASSERT_EQ(restored.restoreState(buffer), 1) << testing::PrintToString(log.texts("e"));
    ASSERT_NE(restored.getNode(), nullptr);
    EXPECT_STREQ(restored.getNode()->getName(), "root");
    EXPECT_STREQ(restored.getNodeName(), "tree.node");
    EXPECT_TRUE(log.texts("w").empty());
}

TEST_F(NodeLayerReferenceTest, ReferenceHandlerIsASmallWhiteBoxAtTheReference) {
    VisualizerScene scene;
    NodeReference reference;
    reference.setWorldTransform(translate(3.0f, 0.0f, 0.0f));
    // The reference names no file and holds no nodes, so the handler must not depend on either. It
    // has to be submitted before draw(), whose result the checks below use.
    reference.renderHandler();
    VisualizerScene::Drawn drawn = scene.draw();
    ASSERT_EQ(scene.visualizer.getNumHandlers(), 1);
    vec4 half;
    EXPECT_EQ(scene.visualizer.getHandler(0, half), &reference);
    EXPECT_TRUE(VisualizerScene::near(scene.handlerSize(0, vec3(3.0f, 0.0f, 0.0f)),
                                      vec3(1.0f / 3.0f), 1e-5f));
    // Its faces that look at the camera (+z and -x) span the box around the reference.
    ASSERT_EQ(drawn.triangles.size(), 12u);
    // Twelve points are two faces of two triangles with three corners each. The +z face covers the
    // full width in x and y and the -x face the full depth in z, so together they reach both ends
    // of the box on each axis.
    EXPECT_TRUE(VisualizerScene::near(VisualizerScene::center(drawn.triangles),
                                      vec3(3.0f, 0.0f, 0.0f), 1e-5f));
    // Equal red, green and blue with alpha 255 accepts an opaque grey of whatever brightness, so
    // the check does not depend on how strongly a face is shaded.
    for (const VisualizerScene::Point &point : drawn.triangles) {
        EXPECT_EQ(point.color[0], point.color[1]);
        EXPECT_EQ(point.color[1], point.color[2]);
        EXPECT_EQ(point.color[3], 255);
    }
}
