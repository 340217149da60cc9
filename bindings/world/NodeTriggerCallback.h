/* NodeTriggerCallback: a node trigger's enabled or position callback made by a script
 * (NodeTrigger.setEnabledCallback, setPositionCallback).
 *
 * The world reports each event with the trigger; the first event since the last run queues the
 * callback with it, later ones before the run change nothing, so a trigger that changes many
 * times in a frame costs one call. The run calls the function once with as many of (trigger,
 * first value, second value) as the fewest-argument function of the name takes.
 *
 * Rules of use: those of ScriptCallback; the trigger owns it.
 */

#pragma once

#include "bindings/world/ScriptCallback.h"
#include "world/NodeWorld.h"

class NodeTrigger;

class NodeTriggerCallback : public WorldCallback, public ScriptCallback {
public:
    explicit NodeTriggerCallback(ScriptCallbackKind *kind) : ScriptCallback(kind) {}
    NodeTriggerCallback(ScriptCallbackKind *kind, NodeTrigger *trigger, const char *name,
                        const Variable &data0, const Variable &data1)
        : ScriptCallback(kind, name, data0, data1), trigger(trigger) {}

    NodeTrigger *getTrigger() const { return trigger; }
    Node *getNode() const { return node; }

    void run(Node *argument) override;

    // The kinds' restore: an empty callback, and handing one to the enabled or the position
    // slot of the node trigger that the id names (null empties the slot).
    static ScriptCallback *make(ScriptCallbackKind *kind);
    static int attachEnabled(ScriptCallback *callback, int id);
    static int attachPosition(ScriptCallback *callback, int id);

private:
    template <void (NodeTrigger::*set)(WorldCallback *)>
    static int attach(ScriptCallback *callback, int id);

    int getOwnerID() const override;
    void reset() override { node = nullptr; }
    void runQueued(Interpreter *interpreter) override;

    NodeTrigger *trigger = nullptr;
    Node *node = nullptr;
};
