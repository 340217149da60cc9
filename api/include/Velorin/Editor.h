/* Velorin::Editor: the editor's registry of nodes, as the application reaches it.
 *
 * The registry holds the nodes of the world's editor section and those added since; getNode
 * (index 0 .. getNumNodes () - 1) and getNodeByName look nodes up (new handles the caller
 * releases; getNodePtr and getNodeByNamePtr hand them in a Ptr), findNode gives a name's index
 * or -1. addNode registers a node with its children and takes it over: give up the handle's
 * ownership (releaseOwnership) before the handle goes. removeNode deletes a registered node,
 * releaseNode hands it back unregistered.
 *
 * Rules of use:
 * - Valid between Velorin::Engine::init and Velorin::Engine::shutdown; never delete the object.
 * - Main thread only.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"

namespace Velorin {

class Node;

class VELORIN_API Editor {
public:
    static Editor *get();

    virtual ~Editor();

    virtual Node *getNode(int num) = 0;
    virtual Node *getNodeByName(const char *name) = 0;
    virtual int getNumNodes() = 0;
    virtual int findNode(const char *name) = 0;
    virtual Ptr<Node> getNodePtr(int num);
    virtual Ptr<Node> getNodeByNamePtr(const char *name);
    virtual int isNode(const Ptr<Node> &node) = 0;
    virtual int addNode(const Ptr<Node> &node) = 0;
    virtual int removeNode(const Ptr<Node> &node) = 0;
    virtual int releaseNode(const Ptr<Node> &node) = 0;

protected:
    Editor() = default;
};

} // namespace Velorin
