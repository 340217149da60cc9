#include "bindings/world/WorldTriggerCallback.h"

#include "corelib/DestroyListeners.h"
#include "corelib/SpinLock.h"
#include "world/WorldTrigger.h"

namespace {

// The callbacks with waiting nodes, in which a destroyed node is looked for. Each event takes
// the lock twice (queued, then handed to the script), for a few pointer updates each time.
struct Waiting {
    SpinLock lock;
    Vector<WorldTriggerCallback *> callbacks;
};

Waiting &waiting_callbacks() {
    static Waiting waiting;
    return waiting;
}

} // namespace

WorldTriggerCallback::WorldTriggerCallback(ScriptCallbackKind *kind) : ScriptCallback(kind) {
    listen();
}

WorldTriggerCallback::WorldTriggerCallback(ScriptCallbackKind *kind, WorldTrigger *trigger,
                                           const char *name, const Variable &data0,
                                           const Variable &data1)
    : ScriptCallback(kind, name, data0, data1), trigger(trigger) {
    listen();
}

WorldTriggerCallback::~WorldTriggerCallback() {
    reset();
}

void WorldTriggerCallback::listen() {
    static const int listening = DestroyListeners::add(&node_destroyed);
    (void)listening;
}

void WorldTriggerCallback::node_destroyed(const void *object) {
    Waiting &waiting = waiting_callbacks();
    SpinLockGuard guard(waiting.lock);
    for (WorldTriggerCallback *callback : waiting.callbacks) {
        for (Node *&node : callback->nodes) {
            if (node == object) {
                node = nullptr;
                DestroyListeners::unwatch(object);
            }
        }
    }
}

Vector<Node *> WorldTriggerCallback::getNodes() const {
    SpinLockGuard guard(waiting_callbacks().lock);
    return nodes;
}

Node *WorldTriggerCallback::waiting(int num, int &end) const {
    SpinLockGuard guard(waiting_callbacks().lock);
    end = num >= nodes.size();
    return end ? nullptr : nodes[num];
}

void WorldTriggerCallback::run(Node *argument) {
    if (argument == nullptr || (nodes.size() == 0 && !enqueue()))
        return;
    Waiting &waiting = waiting_callbacks();
    SpinLockGuard guard(waiting.lock);
    if (nodes.size() == 0)
        waiting.callbacks.append(this);
    nodes.append(argument);
    DestroyListeners::watch(argument);
}

void WorldTriggerCallback::reset() {
    Waiting &waiting = waiting_callbacks();
    SpinLockGuard guard(waiting.lock);
    if (nodes.size() == 0)
        return;
    for (Node *node : nodes) {
        if (node != nullptr)
            DestroyListeners::unwatch(node);
    }
    nodes.clear();
    WorldTriggerCallback **it = waiting.callbacks.find(this);
    waiting.callbacks.remove(int(it - waiting.callbacks.begin()), 1);
}

// A call may destroy this callback: after each one only the kind, taken before, is asked.
void WorldTriggerCallback::runQueued(Interpreter *interpreter) {
    Function function = probe(interpreter, 3, "Node", "WorldTriggerCallback");
    if (function.num_args < 0)
        return;
    ScriptCallbackKind *live = kind;
    for (int i = 0, end = 0;; i++) {
        Node *node = waiting(i, end);
        if (end)
            return;
        if (node == nullptr)
            continue;
        call(interpreter, function, node);
        if (!isQueuedIn(live, this))
            return;
    }
}

int WorldTriggerCallback::getOwnerID() const {
    return trigger != nullptr ? trigger->getID() : -1;
}

ScriptCallback *WorldTriggerCallback::make(ScriptCallbackKind *kind) {
    return new WorldTriggerCallback(kind);
}

// Only a world trigger takes the callback; the one it held before goes.
template <void (WorldTrigger::*set)(WorldCallback *)>
int WorldTriggerCallback::attach(ScriptCallback *callback, int id) {
    Node *node = Node::getNode(id);
    if (node == nullptr)
        return 0;
    WorldTrigger *trigger = WorldTrigger::cast(node);
    if (trigger == nullptr)
        return 0;
    auto *own = static_cast<WorldTriggerCallback *>(callback);
    if (own != nullptr)
        own->trigger = trigger;
    (trigger->*set)(own);
    return 1;
}

int WorldTriggerCallback::attachEnter(ScriptCallback *callback, int id) {
    return attach<&WorldTrigger::setEnterCallback>(callback, id);
}

int WorldTriggerCallback::attachLeave(ScriptCallback *callback, int id) {
    return attach<&WorldTrigger::setLeaveCallback>(callback, id);
}
