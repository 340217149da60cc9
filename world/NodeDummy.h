/* NodeDummy: a node that only groups other nodes (type 0). It adds nothing to the base node;
 * its element and its saved state are the base ones.
 */

#pragma once

#include "world/Node.h"

class NodeDummy : public Node {
public:
    NodeDummy() : Node(NODE_DUMMY) {}

    Node *clone() const override;
};
