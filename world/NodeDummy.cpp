/*
 * Registers NodeDummy with the node factory and clones it through the base copy.
 */
#include "world/NodeDummy.h"

#include "corelib/Factory.h"

namespace {

FactoryCreator<Node, NodeDummy> creator(Node::NODE_DUMMY);

} // namespace

Node *NodeDummy::clone() const {
    NodeDummy *node = new NodeDummy();
    copy(node);
    return node;
}
