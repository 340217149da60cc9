/* WorldInterpreter: the world script module of an engine interpreter.
 *
 * Every engine interpreter (system, world, editor, each set of script expressions) creates one,
 * second of its twelve modules, and the module registers into the owner's Interpreter, in this
 * order: the engine.world and engine.editor functions, the 62 NODE_* constants (the node type
 * ids, NODE_WORLD_TRIGGER after NODE_WORLD_CLUTTER), and the twenty node classes: Node first,
 * then NodeDummy ... NodeReference and the thirteen world classes WorldSector ...
 * WorldExpression, each with Node as its only base. The order is the interface: saved script
 * states and compiled-script caches record it, and the light, decal and object modules find
 * Node by name, so it must exist before them.
 *
 * The class tables (one ExternClass<T> per class and interpreter):
 * - Node has no constructor and no state pair; it has the reference pair (a byte 1 and the node
 *   id for a live node, a byte 0 otherwise), through which every node class writes the nodes
 *   scripts only refer to, and finds them again by id on restore (a vanished id is logged and
 *   restores null).
 * - Each of the nineteen others has its script constructors and the state pair over the node's
 *   own saveState and restoreState, so the nodes scripts made come back whole.
 * - Possessed nodes (the roots that references, clusters and clutters keep) stay the engine's:
 *   class_append refuses them. Any other node a script holds may be appended; its destructor
 *   takes it out of every table and list, so its owner may still delete it.
 *
 * The module also keeps the registries and queues of the trigger callbacks that scripts attach
 * through it (NodeTriggerCallback, WorldTriggerCallback: the callbacks belong to their triggers)
 * and is the current world module between its owner's begin and end (EngineInterpreterInstance).
 * Its run_callbacks calls the queued functions: enabled, position, enter, then leave callbacks.
 * Its saved state holds four blocks of callback records in that order (ScriptCallback.h);
 * pending events are not saved, and restored callbacks have none.
 *
 * Rules of use:
 * - Main thread only, like every script run.
 * - clear forgets the registries and the queues and drops the waiting events, without
 *   destroying a callback; the module's destruction detaches every callback it made.
 */

#pragma once

#include "bindings/world/ScriptCallback.h"
#include "platform/EngineInterpreterBase.h"

template <class Type>
class ExternClass;
class Interpreter;
class Node;
class NodeTrigger;
class Stream;
class Variable;
class WorldTrigger;

class WorldInterpreter : public EngineInterpreterInstance<WorldInterpreter> {
public:
    explicit WorldInterpreter(EngineInterpreterOwner *owner);

    void clear() override;
    int run_callbacks() override;
    int saveState(Stream *stream) override;
    int restoreState(Stream *stream) override;

    // A callback of the function with the two values for the trigger, which drops the one it
    // held; a null name leaves the trigger without one.
    void setEnabledCallback(NodeTrigger *trigger, const char *name, const Variable &data0,
                            const Variable &data1);
    void setPositionCallback(NodeTrigger *trigger, const char *name, const Variable &data0,
                             const Variable &data1);
    void setEnterCallback(WorldTrigger *trigger, const char *name, const Variable &data0,
                          const Variable &data1);
    void setLeaveCallback(WorldTrigger *trigger, const char *name, const Variable &data0,
                          const Variable &data1);

    // The four kinds: enabled, position, enter, leave.
    static constexpr int NUM_KINDS = 4;
    const ScriptCallbackKind &getCallbackKind(int num) const { return *kinds[num]; }

private:
    void add_externs();
    // The 27 engine.world and the 23 engine.editor functions (WorldFunctions.cpp).
    void add_world_functions(Interpreter *interpreter);
    void add_editor_functions(Interpreter *interpreter);
    void add_constants(Interpreter *interpreter);
    // The Node table, then the six node classes and the thirteen world classes on it.
    ExternClass<Node> *add_node_class(Interpreter *interpreter);
    void add_node_classes(Interpreter *interpreter, ExternClass<Node> *node);
    void add_world_classes(Interpreter *interpreter, ExternClass<Node> *node);

    ScriptCallbackKind enabled_callbacks;
    ScriptCallbackKind position_callbacks;
    ScriptCallbackKind enter_callbacks;
    ScriptCallbackKind leave_callbacks;
    ScriptCallbackKind *const kinds[NUM_KINDS] = {&enabled_callbacks, &position_callbacks,
                                                  &enter_callbacks, &leave_callbacks};
};

// The script rows of the four setters: the callback goes through the world module of the
// interpreter whose script makes the call.
template <class Trigger, void (WorldInterpreter::*set)(Trigger *, const char *, const Variable &,
                                                       const Variable &)>
void trigger_set_callback(Trigger *trigger, const char *name, const Variable &data0,
                          const Variable &data1) {
    if (WorldInterpreter *module = WorldInterpreter::current())
        (module->*set)(trigger, name, data0, data1);
}
