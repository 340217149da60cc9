// Fuzz target of node elements, as world and node files bring them: XML text read by the
// editor's node reader, with the sample property library. A tree that loads is written back;
// once its own nodes are gone that element loads again and writes the very same text, so a
// saved file is stable from its first save on.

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    std::string text(reinterpret_cast<const char *>(data), size);
    Xml xml;
    if (!xml.parse(text.c_str()))
        return 0;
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
