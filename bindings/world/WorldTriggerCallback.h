/* WorldTriggerCallback: a world trigger's enter or leave callback made by a script
 * (WorldTrigger.setEnterCallback, setLeaveCallback).
 *
 * The world reports each node that entered (or left) the trigger; the callback queues itself at
 * the first and keeps every node in event order. The run calls the function once per node with
 * as many of (node, first value, second value) as the fewest-argument function of the name
 * takes, and stops when a call destroys the callback.
 *
 * A node that is destroyed while it waits is dropped from every waiting list before its memory
 * goes (DestroyListeners), so no call is ever handed a freed node.
 *
 * Rules of use: those of ScriptCallback; the trigger owns it. Nodes may be destroyed on any
 * thread: the waiting lists take a lock for that.
 */

#pragma once

#include "bindings/world/ScriptCallback.h"
#include "world/NodeWorld.h"

class WorldTrigger;

class WorldTriggerCallback : public WorldCallback, public ScriptCallback {
public:
    explicit WorldTriggerCallback(ScriptCallbackKind *kind);
    WorldTriggerCallback(ScriptCallbackKind *kind, WorldTrigger *trigger, const char *name,
                         const Variable &data0, const Variable &data1);
    ~WorldTriggerCallback() override;

    WorldTrigger *getTrigger() const { return trigger; }
    // The nodes waiting for the next run (a destroyed one reads null).
    Vector<Node *> getNodes() const;

    void run(Node *argument) override;

    // The kinds' restore: an empty callback, and handing one to the enter or the leave slot of
    // a world trigger that the id names (null empties the slot).
    static ScriptCallback *make(ScriptCallbackKind *kind);
    static int attachEnter(ScriptCallback *callback, int id);
    static int attachLeave(ScriptCallback *callback, int id);

private:
    template <void (WorldTrigger::*set)(WorldCallback *)>
    static int attach(ScriptCallback *callback, int id);
    static void listen();
    static void node_destroyed(const void *object);

    int getOwnerID() const override;
    void reset() override;
    void runQueued(Interpreter *interpreter) override;
    // The waiting node of that place, or null past the end (a destroyed node is null too).
    Node *waiting(int num, int &end) const;

    WorldTrigger *trigger = nullptr;
    Vector<Node *> nodes;
};
