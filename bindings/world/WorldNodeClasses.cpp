// The world module's Node table and its six node classes: NodeDummy, NodePivot, NodeLayer,
// NodeSector, NodeTrigger and NodeReference, each with its constructors and rows in their
// registration order.

#include "bindings/world/NodeClassTable.h"
#include "bindings/world/WorldInterpreter.h"
#include "world/NodeDummy.h"
#include "world/NodeLayer.h"
#include "world/NodePivot.h"
#include "world/NodeReference.h"
#include "world/NodeSector.h"
#include "world/NodeTrigger.h"

namespace {

// Node's reference pair: the nodes scripts only refer to are written as a byte 1 and the node
// id (a byte 0 for a node that is gone) and found again by id.
void node_save_reference(Stream *stream, Node *node) {
    Node::saveNodeLink(*stream, node);
}

Node *node_restore_reference(Stream *stream) {
    return Node::restoreNodeLink(*stream);
}

// The roots that references, clusters and clutters keep are theirs to delete.
int isPossessed(const Node *node) {
    return node->getPossessor() != nullptr;
}

} // namespace

ExternClass<Node> *WorldInterpreter::add_node_class(Interpreter *interpreter) {
    auto *node =
        new ExternClass<Node>(nullptr, nullptr, &node_save_reference, &node_restore_reference);
    node->setKeep(&isPossessed);
    interpreter->addExternClass("Node", node);
    return node;
}

void WorldInterpreter::add_node_classes(Interpreter *interpreter, ExternClass<Node> *node) {
    addNodeClass(interpreter, node, "NodeDummy", &defaultConstructorRows<NodeDummy>);
    addNodeClass(interpreter, node, "NodePivot", &defaultConstructorRows<NodePivot>);
    addNodeClass(interpreter, node, "NodeLayer", &nameConstructorRows<NodeLayer>);
    addNodeClass(interpreter, node, "NodeSector", &defaultConstructorRows<NodeSector>);
    addNodeClass(interpreter, node, "NodeTrigger", &defaultConstructorRows<NodeTrigger>);
    addNodeClass(interpreter, node, "NodeReference", &nameConstructorRows<NodeReference>);
}
