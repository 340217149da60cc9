/*
 * Turns a node's enabled and transform updates into queued calls on the plugged-in world, and
 * carries the two callback names through clones, XML and saved states. Both event overrides go
 * through one dispatcher, which only queues: no callback runs inside the node update itself.
 * Callback objects are runtime state and are never written, so a loaded or restored trigger works
 * by name until objects are set again.
 */
#include "world/NodeTrigger.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"
#include "world/NodeWorld.h"

namespace {

FactoryCreator<Node, NodeTrigger> trigger_creator(Node::NODE_TRIGGER);

// The two element children, in the order they are written.
const char *const trigger_enabled_child = "enabled_callback";
const char *const trigger_position_child = "position_callback";

} // namespace

NodeTrigger::NodeTrigger() : Node(NODE_TRIGGER) {}

// The world's queues hold the objects by pointer: they are emptied of this trigger first.
NodeTrigger::~NodeTrigger() {
    // The members are destroyed after this body, so both callback objects still exist while the
    // world drops its entries.
    if (NodeWorld *node_world = NodeWorld::get())
        node_world->removeNodeTriggerCallbacks(this);
}

void NodeTrigger::setEnabledCallback(WorldCallback *callback) {
    replace_callback(enabled_callback, callback);
}

void NodeTrigger::setPositionCallback(WorldCallback *callback) {
    replace_callback(position_callback, callback);
}

// A queued pair would outlive the object it names: the pairs of that object alone are dropped
// with it; the other event's pairs and the calls queued by name still run.
void NodeTrigger::replace_callback(std::unique_ptr<WorldCallback> &held, WorldCallback *callback) {
    // Setting the held object again must change nothing: going on would make reset delete it and
    // keep a dangling pointer.
    if (held.get() == callback)
        return;
    if (held != nullptr) {
        if (NodeWorld *node_world = NodeWorld::get())
            node_world->removeCallback(held.get());
    }
    held.reset(callback);
}

// Without a world the event is lost, not kept for later. enabled_event matters only for an object;
// a call by name carries no event, so if both names are "f", either event passes the same trigger
// and "f".
void NodeTrigger::fire(WorldCallback *callback, const String &name, int enabled_event) {
    NodeWorld *node_world = NodeWorld::get();
    if (node_world == nullptr)
        return;
    if (callback != nullptr) {
        if (enabled_event)
            node_world->addEnabledCallback(callback, this);
        else
            node_world->addPositionCallback(callback, this);
    } else if (!name.empty()) {
        node_world->addScriptCallback(this, name.get());
    }
}

void NodeTrigger::update_enabled() {
    fire(enabled_callback.get(), enabled_name, 1);
    Node::update_enabled();
}

void NodeTrigger::transform_changed() {
    fire(position_callback.get(), position_name, 0);
}

Node *NodeTrigger::clone() const {
    NodeTrigger *node = new NodeTrigger();
    node->enabled_name = enabled_name;
    node->position_name = position_name;
    copy(node);
    return node;
}

int NodeTrigger::loadWorld(const Xml *xml) {
    // A missing element leaves the name as it was.
    if (xml->isChild(trigger_enabled_child))
        enabled_name = xml->getChild(trigger_enabled_child)->getData();
    if (xml->isChild(trigger_position_child))
        position_name = xml->getChild(trigger_position_child)->getData();
    return Node::loadWorld(xml);
}

int NodeTrigger::saveWorld(Xml *xml) const {
    if (!enabled_name.empty())
        xml->addChild(trigger_enabled_child)->setData(enabled_name.get());
    if (!position_name.empty())
        xml->addChild(trigger_position_child)->setData(position_name.get());
    return Node::saveWorld(xml);
}

int NodeTrigger::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(enabled_name.get());
    out.text(position_name.get());
    // A failed name write skips the base record.
    return out.ok && Node::saveState(stream);
}

int NodeTrigger::restoreState(Stream &stream) {
    StateReader in(stream);
    // Read into locals so that a short stream leaves both names untouched.
    String enabled, position;
    in.text(enabled);
    in.text(position);
    if (!in.ok) {
        Log::error("NodeTrigger::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // The names must be in place before the base restore: it ends in transform_changed(), which
    // already fires the position callback with the restored name. If the base record fails, the
    // new names stay.
    enabled_name = enabled;
    position_name = position;
    return Node::restoreState(stream);
}
