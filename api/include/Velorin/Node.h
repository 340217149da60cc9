/* Velorin::Node: the handle of a world node, and the base of every object handle.
 *
 * A handle carries the node's identity, hierarchy, name, property and transforms, forwarding to
 * the engine node. Handles that navigation gives (getNode, getParent, getChild) are new handles
 * that never own their node: release each with release. A handle that owns its node (from an
 * object family's create_object with a file name, or after grabOwnership) deletes the node when
 * it is released. Null results stand for no node (the parent of a root, a child beyond the
 * range). Transforms cross as column-major mat4: getIWorldTransform is the inverse of the world
 * transform. saveState and restoreState write and read the node's own binary state in a buffer.
 *
 * The object handles (Object, ObjectMesh, ...) derive virtually from Node, so one handle object
 * is a Node as well; a Node pointer to such a handle converts with dynamic_cast.
 *
 * Rules of use:
 * - The library does not track deletions: a handle of a node that the world or the editor
 *   deletes (clearing the world, loading node files, releasing editor nodes) must not be used
 *   any more, nor may two owning handles hold one node.
 * - == compares the nodes behind two handles (two handles over no node are equal).
 * - Main thread only.
 */

#pragma once

#include "Velorin/Buffer.h"
#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"

namespace Velorin {

class VELORIN_API Node {
public:
    static void release(Node *node);

    virtual ~Node();

    virtual void releaseOwnership() = 0;
    virtual Node *getNode() = 0;
    virtual Node *getParent() = 0;
    virtual Node *getChild(int num) = 0;
    // The engine node: the library unwraps handle arguments with it.
    virtual void *getInternal() = 0;
    virtual void grabOwnership() = 0;
    virtual int getID() = 0;
    virtual int getType() = 0;
    virtual const char *getTypeName() = 0;
    virtual void setEnabled(int enable) = 0;
    virtual int isEnabled() = 0;
    virtual void setName(const char *name) = 0;
    virtual const char *getName() = 0;
    virtual void setParent(const Ptr<Node> &parent) = 0;
    virtual void setWorldParent(const Ptr<Node> &parent) = 0;
    virtual void addChild(const Ptr<Node> &node) = 0;
    virtual void removeChild(const Ptr<Node> &node) = 0;
    virtual void addWorldChild(const Ptr<Node> &node) = 0;
    virtual void removeWorldChild(const Ptr<Node> &node) = 0;
    virtual int isChild(const Ptr<Node> &node) = 0;
    virtual int getNumChilds() = 0;
    virtual int findChild(const char *name) = 0;
    virtual void setProperty(const char *name) = 0;
    virtual const char *getPropertyName() = 0;
    virtual void setTransform(const mat4 &transform) = 0;
    virtual mat4 getTransform() = 0;
    virtual void setWorldTransform(const mat4 &transform) = 0;
    virtual mat4 getWorldTransform() = 0;
    virtual mat4 getIWorldTransform() = 0;
    virtual int saveState(Ptr<Buffer> buffer) = 0;
    virtual int restoreState(Ptr<Buffer> buffer) = 0;

protected:
    Node() = default;
};

VELORIN_API int operator==(const Node &n0, const Node &n1);
VELORIN_API int operator!=(const Node &n0, const Node &n1);

} // namespace Velorin
