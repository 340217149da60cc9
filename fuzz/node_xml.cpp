// Fuzz target of node elements, as world and node files bring them: XML text read by the
// editor's node reader, with the sample property library. A tree that loads is written back;
// once its own nodes are gone that element loads again and writes the very same text, so a
// saved file is stable from its first save on. The same text is also read as a world's editor
// section into the registry: written back, cleared, read and written again, it gives the same
// section, and clearing leaves no node of it behind.

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "world/Node.h"

#include <string>

namespace {

void deleteTree(Node *root) {
    Vector<Node *> nodes;
    root->getHierarchy(nodes);
    for (Node *node : nodes)
        delete node;
}

// Writes the tree, deletes it and gives the written text; the element is kept in saved.
std::string saveAndDelete(Node *root, Xml &saved) {
    saved.setName("node");
    Editor::saveNode(&saved, root);
    deleteTree(root);
    return saved.getSubTree().get();
}

void sectionRoundTrip(const Xml &xml) {
    int before = Node::getNumNodes();
    Editor editor;
    Xml first("editor"), second("editor");
    editor.loadWorld(&xml);
    editor.saveWorld(&first);
    editor.clearWorld();
    FUZZ_CHECK(Node::getNumNodes() == before);
    editor.loadWorld(&first);
    editor.saveWorld(&second);
    editor.clearWorld();
    FUZZ_CHECK(std::string(first.getSubTree().get()) == second.getSubTree().get());
    FUZZ_CHECK(Node::getNumNodes() == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    std::string text(reinterpret_cast<const char *>(data), size);
    Xml xml;
    if (!xml.parse(text.c_str()))
        return 0;
    sectionRoundTrip(xml);
    int before = Node::getNumNodes();
    Node *root = Editor::loadNode(&xml);
    if (root == nullptr) {
        FUZZ_CHECK(Node::getNumNodes() == before);
        return 0;
    }
    Xml first, second;
    std::string first_text = saveAndDelete(root, first);
    Node *again = Editor::loadNode(&first);
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(saveAndDelete(again, second) == first_text);
    FUZZ_CHECK(Node::getNumNodes() == before);
    return 0;
}
