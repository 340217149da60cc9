/*
 * Connects a node trigger's events to a script function: run stores the reported node and queues
 * the callback, and runQueued later passes that node as the first argument. The static functions
 * serve a restore, which makes an empty callback and attaches it by node id.
 */
#include "bindings/world/NodeTriggerCallback.h"

#include "world/NodeTrigger.h"

void NodeTriggerCallback::run(Node *argument) {
    if (node != nullptr || argument == nullptr)
        return;
    // The node is stored only once queued, so a detached callback keeps it null.
    if (enqueue())
        node = argument;
}

void NodeTriggerCallback::runQueued(Interpreter *interpreter) {
    Function function = probe(interpreter, 3, "NodeTrigger", "NodeTriggerCallback");
    if (function.num_args >= 0)
        call(interpreter, function, node);
}

int NodeTriggerCallback::getOwnerID() const {
    return trigger != nullptr ? trigger->getID() : -1;
}

ScriptCallback *NodeTriggerCallback::make(ScriptCallbackKind *kind) {
    return new NodeTriggerCallback(kind);
}

// Only a node trigger takes the callback; the one it held before goes.
template <void (NodeTrigger::*set)(WorldCallback *)>
int NodeTriggerCallback::attach(ScriptCallback *callback, int id) {
    // A node of another class gives null; the 0 then leaves the callback with the caller.
    auto *trigger = dynamic_cast<NodeTrigger *>(Node::getNode(id));
    if (trigger == nullptr)
        return 0;
    auto *own = static_cast<NodeTriggerCallback *>(callback);
    if (own != nullptr)
        own->trigger = trigger;
    (trigger->*set)(own);
    return 1;
}

int NodeTriggerCallback::attachEnabled(ScriptCallback *callback, int id) {
    return attach<&NodeTrigger::setEnabledCallback>(callback, id);
}

int NodeTriggerCallback::attachPosition(ScriptCallback *callback, int id) {
    return attach<&NodeTrigger::setPositionCallback>(callback, id);
}
