/* NodeInterface, ObjectInterface: the hidden classes behind the node handles.
 *
 * Every node handle derives virtually from Velorin::Node, so the Node slots are implemented
 * once, here, and every object family's hidden class shares them: it derives from
 * ObjectInterface and virtually from its public class, and adds the engine object by its own
 * type. owned and internal are the handle's (owned 1: releasing the handle deletes the node);
 * ObjectInterface keeps the same node as an engine Object.
 *
 * Rules of use:
 * - A family's hidden class is made through wrapNode (never owning) or over a node it made
 *   itself (owning); every call makes a new handle object.
 * - getEngineNode unwraps a handle argument (null for null); convertNode makes a family's
 *   handle over the node of another handle when its type fits, ownNewObject one that owns a
 *   new engine object. Main thread only.
 */

#pragma once

#include "world/Node.h"

#include "Velorin/Node.h"
#include "Velorin/Object.h"

#include <new>

class Object;

namespace Velorin {

class NodeInterface : public virtual Velorin::Node {
public:
    explicit NodeInterface(::Node *node, int owned = 0) : owned(owned), internal(node) {}
    ~NodeInterface() override;

    static Velorin::Node *wrapNode(::Node *node);

    void releaseOwnership() override { owned = 0; }
    Velorin::Node *getNode() override { return wrapNode(internal); }
    Velorin::Node *getParent() override { return wrapNode(internal->getParent()); }
    Velorin::Node *getChild(int num) override;
    void *getInternal() override { return internal; }
    void grabOwnership() override { owned = 1; }
    int getID() override { return internal->getID(); }
    int getType() override { return internal->getType(); }
    const char *getTypeName() override { return internal->getTypeName(); }
    void setEnabled(int enable) override { internal->setEnabled(enable); }
    int isEnabled() override { return internal->isEnabled(); }
    void setName(const char *name) override { internal->setName(name); }
    const char *getName() override { return internal->getName(); }
    void setParent(const Ptr<Velorin::Node> &parent) override;
    void setWorldParent(const Ptr<Velorin::Node> &parent) override;
    void addChild(const Ptr<Velorin::Node> &node) override;
    void removeChild(const Ptr<Velorin::Node> &node) override;
    void addWorldChild(const Ptr<Velorin::Node> &node) override;
    void removeWorldChild(const Ptr<Velorin::Node> &node) override;
    int isChild(const Ptr<Velorin::Node> &node) override;
    int getNumChilds() override { return internal->getNumChilds(); }
    int findChild(const char *name) override { return internal->findChild(name); }
    void setProperty(const char *name) override { internal->setProperty(name); }
    const char *getPropertyName() override { return internal->getPropertyName(); }
    void setTransform(const mat4 &transform) override;
    mat4 getTransform() override;
    void setWorldTransform(const mat4 &transform) override;
    mat4 getWorldTransform() override;
    mat4 getIWorldTransform() override;
    int saveState(Ptr<Buffer> buffer) override;
    int restoreState(Ptr<Buffer> buffer) override;

    static ::Node *getEngineNode(const Velorin::Node *handle) {
        return handle ? static_cast<::Node *>(const_cast<Velorin::Node *>(handle)->getInternal())
                      : nullptr;
    }
    static ::Node *getEngineNode(const Ptr<Velorin::Node> &handle) {
        return getEngineNode(handle.get());
    }

protected:
    int owned;
    ::Node *internal;
};

class ObjectInterface : public NodeInterface, public virtual Velorin::Object {
public:
    ObjectInterface(::Object *object, int owned);

    Velorin::Object *getObject() override;
    int getNumSurfaces() override;
    int findSurface(const char *name) override;
    const char *getSurfaceName(int surface) override;
    void setEnabled(int enable, int surface) override;
    int isEnabled(int surface) override;
    void setMaterial(const char *name, int surface) override;
    const char *getMaterialName(int surface) override;
    void setProperty(const char *name, int surface) override;
    const char *getPropertyName(int surface) override;

    using NodeInterface::getPropertyName;
    using NodeInterface::isEnabled;
    using NodeInterface::setEnabled;
    using NodeInterface::setProperty;

protected:
    ::Object *object;
};

// A non-owning handle of a family over the node of a handle when the node has that type.
template <class Interface, class Engine>
Interface *convertNode(Velorin::Node *node, int type) {
    ::Node *engine = NodeInterface::getEngineNode(node);
    if (engine == nullptr || engine->getType() != type)
        return nullptr;
    return new (std::nothrow) Interface(static_cast<Engine *>(engine), 0);
}

// A new engine object in a handle that owns it; without a handle the object goes again.
template <class Interface, class Engine>
Interface *ownNewObject(Engine *object) {
    auto *handle = new (std::nothrow) Interface(object, 1);
    if (handle == nullptr)
        delete object;
    return handle;
}

} // namespace Velorin
