/* The node and object handles over the engine's world nodes: NodeInterface (the Node slots, one
 * implementation for every family), ObjectInterface and ObjectMeshInterface, and their creation
 * and conversion statics. Conversions check the engine node's type; handles made over a node the
 * engine already has never own it.
 */

#include "api/MathTypes.h"
#include "api/NodeInterface.h"
#include "api/ObjectGeometry.h"
#include "api/StreamInterface.h"
#include "objects/Object.h"
#include "objects/ObjectMesh.h"

#include "Velorin/ObjectMesh.h"

#include <new>

namespace Velorin {

namespace {

// The node types of objects.
bool isObjectType(int type) {
    return type >= ::Node::OBJECT_DUMMY && type <= ::Node::OBJECT_SKY;
}

::Stream *nodeStateStream(const Ptr<Buffer> &buffer) {
    return StreamInterface::get(buffer.get());
}

} // namespace

/* Node.
 */

NodeInterface::~NodeInterface() {
    if (owned && internal)
        delete internal;
}

Velorin::Node *NodeInterface::wrapNode(::Node *node) {
    return node ? new (std::nothrow) NodeInterface(node) : nullptr;
}

Velorin::Node *NodeInterface::getChild(int num) {
    return num >= 0 && num < internal->getNumChilds() ? wrapNode(internal->getChild(num))
                                                      : nullptr;
}

void NodeInterface::setParent(const Ptr<Velorin::Node> &parent) {
    internal->setParent(getEngineNode(parent));
}

void NodeInterface::setWorldParent(const Ptr<Velorin::Node> &parent) {
    internal->setWorldParent(getEngineNode(parent));
}

void NodeInterface::addChild(const Ptr<Velorin::Node> &node) {
    internal->addChild(getEngineNode(node));
}

void NodeInterface::removeChild(const Ptr<Velorin::Node> &node) {
    internal->removeChild(getEngineNode(node));
}

void NodeInterface::addWorldChild(const Ptr<Velorin::Node> &node) {
    internal->addWorldChild(getEngineNode(node));
}

void NodeInterface::removeWorldChild(const Ptr<Velorin::Node> &node) {
    internal->removeWorldChild(getEngineNode(node));
}

int NodeInterface::isChild(const Ptr<Velorin::Node> &node) {
    return internal->isChild(getEngineNode(node));
}

void NodeInterface::setTransform(const mat4 &transform) {
    internal->setTransform(engineOf(transform));
}

mat4 NodeInterface::getTransform() {
    return exportedOf(internal->getTransform());
}

void NodeInterface::setWorldTransform(const mat4 &transform) {
    internal->setWorldTransform(engineOf(transform));
}

mat4 NodeInterface::getWorldTransform() {
    return exportedOf(internal->getWorldTransform());
}

mat4 NodeInterface::getIWorldTransform() {
    return exportedOf(internal->getIWorldTransform());
}

int NodeInterface::saveState(Ptr<Buffer> buffer) {
    ::Stream *stream = nodeStateStream(buffer);
    return stream ? internal->saveState(*stream) : 0;
}

int NodeInterface::restoreState(Ptr<Buffer> buffer) {
    ::Stream *stream = nodeStateStream(buffer);
    return stream ? internal->restoreState(*stream) : 0;
}

Node::~Node() = default;

void Node::release(Node *node) {
    delete node;
}

int operator==(const Node &n0, const Node &n1) {
    return NodeInterface::getEngineNode(&n0) == NodeInterface::getEngineNode(&n1);
}

int operator!=(const Node &n0, const Node &n1) {
    return !(n0 == n1);
}

/* Object.
 */

ObjectInterface::ObjectInterface(::Object *object, int owned)
    : NodeInterface(object, owned), object(object) {}

Velorin::Object *ObjectInterface::getObject() {
    return new (std::nothrow) ObjectInterface(object, 0);
}

int ObjectInterface::getNumSurfaces() {
    return object->getNumSurfaces();
}

int ObjectInterface::findSurface(const char *name) {
    return object->findSurface(name);
}

const char *ObjectInterface::getSurfaceName(int surface) {
    return object->getSurfaceName(surface);
}

void ObjectInterface::setEnabled(int enable, int surface) {
    object->setEnabled(enable, surface);
}

int ObjectInterface::isEnabled(int surface) {
    return object->isEnabled(surface);
}

void ObjectInterface::setMaterial(const char *name, int surface) {
    object->setMaterial(name, surface);
}

const char *ObjectInterface::getMaterialName(int surface) {
    return object->getMaterialName(surface);
}

void ObjectInterface::setProperty(const char *name, int surface) {
    object->setProperty(name, surface);
}

const char *ObjectInterface::getPropertyName(int surface) {
    return object->getPropertyName(surface);
}

Object::~Object() = default;

Object *Object::create_object(Node *node) {
    ::Node *engine = NodeInterface::getEngineNode(node);
    if (engine == nullptr || !isObjectType(engine->getType()))
        return nullptr;
    return new (std::nothrow) ObjectInterface(static_cast<::Object *>(engine), 0);
}

void Object::release(Object *object) {
    delete object;
}

/* ObjectMesh.
 */

// Every slot of its own is a geometry slot.
class ObjectMeshInterface
    : public ObjectGeometryInterface<Velorin::ObjectMesh, ::ObjectMesh, ::Node::OBJECT_MESH> {
public:
    using ObjectGeometryInterface::ObjectGeometryInterface;
};

ObjectMesh::~ObjectMesh() = default;

ObjectMesh *ObjectMesh::create_object(Node *node) {
    return convertNode<ObjectMeshInterface, ::ObjectMesh>(node, ::Node::OBJECT_MESH);
}

ObjectMesh *ObjectMesh::create_object(const char *name) {
    return ownNewObject<ObjectMeshInterface>(new ::ObjectMesh(name));
}

void ObjectMesh::release(ObjectMesh *mesh) {
    delete mesh;
}

} // namespace Velorin
