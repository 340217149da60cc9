// Node: the registry of live nodes, construction and destruction, flags, texts, the script value
// and the property, the frame passes, velocities and bounds.

#include "world/Node.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "math/MathConstants.h"
#include "platform/EngineGlobals.h"
#include "script/Variable.h"
#include "world/BodyBase.h"
#include "world/NodeWorld.h"
#include "world/ObjectBase.h"
#include "world/Property.h"
#include "world/SpatialItem.h"
#include "world/WorldSectorBase.h"
#include "world/WorldTriggerBase.h"

/******************************************************************************\
*
* Registry
*
\******************************************************************************/

Node::Node(int type) : type(static_cast<signed char>(type)) {
    spatial = new SpatialItem(this);
    local.setIdentity();
    world.setIdentity();
    iworld.setIdentity();
}

// The node leaves every place that still names it before its memory goes: scripts and the
// world's queues first, then the hierarchy, its sector and triggers, and the index.
Node::~Node() {
    DestroyListeners::notify(this);
    if (NodeWorld *node_world = NodeWorld::get())
        node_world->node_destroyed(this);
    if (parent != nullptr)
        parent->removeChild(this);
    for (Node *child : childs)
        child->parent = nullptr;
    childs.clear();
    leave_sector();
    for (WorldTriggerBase *trigger : world_triggers)
        trigger->removeNode(this);
    world_triggers.clear();
    delete spatial;
    delete variable;
    delete property;
}

Node *Node::getNode(int id) {
    Node *node = getInstance(id);
    if (node == nullptr)
        Log::error("Node::getNode(): can't find 0x%08x node id\n", id);
    return node;
}

int Node::isNode(const Node *node) {
    return isInstance(node);
}

int Node::isNodeID(int id) {
    return isInstanceID(id);
}

int Node::getNumNodes() {
    return getNumInstances();
}

void Node::getNodes(Vector<Node *> &nodes) {
    getInstances(nodes);
}

/******************************************************************************\
*
* Flags
*
\******************************************************************************/

void Node::set_flag(int flag, int value) {
    if (value)
        flags |= flag;
    else
        flags &= ~flag;
}

void Node::setEnabled(int enabled) {
    set_flag(FLAG_ENABLED, enabled);
    update_enabled();
    update_spatial();
}

int Node::isEnabled() const {
    for (const Node *node = this; node != nullptr; node = node->parent) {
        if (!node->get_flag(FLAG_ENABLED))
            return 0;
    }
    return 1;
}

void Node::setCollider(int collider) {
    set_flag(FLAG_COLLIDER, collider);
    update_spatial();
}

void Node::setClutter(int clutter) {
    set_flag(FLAG_CLUTTER, clutter);
    update_spatial();
}

void Node::setSpatial(int spatial) {
    set_flag(FLAG_SPATIAL, spatial);
    update_transform();
}

void Node::setVisible(int visible) {
    if (visible)
        this->visible = 2;
}

int Node::isVisible() const {
    return frame == engine_globals.frame && visible != 0;
}

void Node::setShadow(int shadow) {
    if (shadow)
        this->shadow = 2;
}

int Node::isShadow() const {
    return frame == engine_globals.frame && shadow != 0;
}

/******************************************************************************\
*
* Texts, value and property
*
\******************************************************************************/

namespace {

void setText(String &text, const char *value) {
    if (value == nullptr || *value == '\0')
        text.destroy();
    else
        text = value;
}

} // namespace

void Node::setName(const char *name) {
    setText(this->name, name);
}

void Node::setData(const char *data) {
    setText(this->data, data);
}

void Node::setVariable(const Variable &value) {
    if (variable == nullptr)
        variable = new Variable(value);
    else
        *variable = value;
}

const Variable &Node::getVariable() const {
    static const Variable none;
    return variable != nullptr ? *variable : none;
}

void Node::setProperty(const char *name) {
    delete property;
    property = nullptr;
    if (name == nullptr)
        return;
    NodeWorld *node_world = NodeWorld::get();
    Property *library = node_world != nullptr ? node_world->findProperty(name) : nullptr;
    if (library == nullptr) {
        Log::error("Node::setProperty(): can't find \"%s\" property\n", name);
        return;
    }
    property = library->inherit();
}

const char *Node::getPropertyName() const {
    return property != nullptr ? property->getName() : nullptr;
}

void Node::clearProperties(const Property *property) {
    if (property == nullptr)
        return;
    forEachInstance([property](Node *node) {
        if (node->property != nullptr &&
            (node->property == property || node->property->getParent() == property))
            node->setProperty(nullptr);
    });
}

/******************************************************************************\
*
* Frame passes
*
\******************************************************************************/

int Node::need_update() const {
    return frame != engine_globals.frame;
}

void Node::update(float) {
    if (need_update())
        frame = engine_globals.frame;
}

void Node::flush(float) {
    if (!need_flush())
        return;
    frame = engine_globals.frame;
    spatial->update();
    if (visible > 0)
        visible--;
    if (shadow > 0)
        shadow--;
}

namespace {

// A pass may delete nodes: each one is looked up again before it runs.
template <class Pass>
void runPass(Pass pass) {
    Vector<Node *> nodes;
    Node::getNodes(nodes);
    for (Node *node : nodes) {
        if (Node::isNode(node))
            pass(node);
    }
}

} // namespace

void Node::updateNodes(float ifps) {
    runPass([ifps](Node *node) {
        node->frame = engine_globals.frame + 1;
        node->update(ifps);
    });
}

void Node::flushNodes(float ifps) {
    runPass([ifps](Node *node) {
        node->frame = engine_globals.frame + 1;
        node->flush(ifps);
    });
}

/******************************************************************************\
*
* Bodies and velocities
*
\******************************************************************************/

namespace {

// The first body that the accessor gives, from the node up through its ancestors.
template <class Body>
Body *findObjectBody(const Node *node, Body *(ObjectBase::*accessor)() const) {
    for (; node != nullptr; node = node->getParent()) {
        const ObjectBase *object = ObjectBase::cast(node);
        Body *body = object != nullptr ? (object->*accessor)() : nullptr;
        if (body != nullptr)
            return body;
    }
    return nullptr;
}

} // namespace

BodyBase *Node::getObjectBody() const {
    return findObjectBody(this, &ObjectBase::getBody);
}

BodyRigidBase *Node::getObjectBodyRigid() const {
    return findObjectBody(this, &ObjectBase::getBodyRigid);
}

const vec3 &Node::getLinearVelocity() const {
    BodyRigidBase *body = getObjectBodyRigid();
    return body != nullptr ? body->getLinearVelocity() : vec3_zero;
}

const vec3 &Node::getAngularVelocity() const {
    BodyRigidBase *body = getObjectBodyRigid();
    return body != nullptr ? body->getAngularVelocity() : vec3_zero;
}

vec3 Node::getWorldVelocity(const vec3 &point) const {
    BodyRigidBase *body = getObjectBodyRigid();
    return body != nullptr ? body->getWorldVelocity(point) : vec3_zero;
}

// Children follow their own enabled bits again, which the parent's state now masks or not.
void Node::update_enabled() {
    for (Node *child : childs)
        child->setEnabled(child->get_flag(FLAG_ENABLED));
    if (BodyBase *body = ObjectBase::bodyOf(this))
        body->update_enabled();
}

/******************************************************************************\
*
* Bounds
*
\******************************************************************************/

// The bounds kept at this node's refresh in a move pass hold for the rest of that refresh and
// for its parent's refresh in the same pass: every node below has been placed by then, and a
// move from outside the pass lets them go (Node::move).
int Node::pass_bounds_current() const {
    if (bounds_pass == 0)
        return 0;
    if (refreshing)
        return bounds_pass == move_pass;
    return parent != nullptr && parent->refreshing && bounds_pass == parent->move_pass;
}

namespace {

// The bounds of a node that holds no others.
const BoundBox node_point_bounds(vec3(-1e-6f), vec3(1e-6f));

// Its sphere, made once rather than for every refresh of every leaf; made on first use, so that
// it is ready whatever the order of static initialisation.
const BoundSphere &nodePointSphere() {
    static const BoundSphere sphere(node_point_bounds);
    return sphere;
}

} // namespace

// The storage is the node's own during its refresh, else per thread: node updates run on the
// worker threads, one hierarchy each.
const BoundBox &Node::getBoundBox() const {
    if (childs.size() == 0)
        return node_point_bounds;
    if (pass_bounds_current())
        return pass_bounds;
    BoundBox bb;
    for (const Node *child : childs) {
        mat4 transform;
        mul(transform, iworld, child->world);
        bb.expand(BoundBox(child->getBoundBox(), transform));
    }
    if (!bb.isValid())
        bb = node_point_bounds;
    if (refreshing) {
        pass_bounds = bb;
        bounds_pass = move_pass;
        return pass_bounds;
    }
    thread_local BoundBox bound_box;
    bound_box = bb;
    return bound_box;
}

const BoundSphere &Node::getBoundSphere() const {
    if (childs.size() == 0)
        return nodePointSphere();
    if (refreshing) {
        pass_sphere.set(getBoundBox());
        return pass_sphere;
    }
    thread_local BoundSphere bound_sphere;
    bound_sphere.set(getBoundBox());
    return bound_sphere;
}

BoundBox Node::calcWorldBoundBox() const {
    return BoundBox(getBoundBox(), world);
}

BoundSphere Node::calcWorldBoundSphere() const {
    return BoundSphere(getBoundSphere(), world);
}

const BoundBox &Node::getWorldBoundBox() const {
    return spatial->getBoundBox();
}

const BoundSphere &Node::getWorldBoundSphere() const {
    return spatial->getBoundSphere();
}

void Node::update_spatial() {
    spatial->update();
}
