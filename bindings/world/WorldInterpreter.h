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
 * The module also keeps the queues and registries of the trigger callbacks that scripts attach
 * through it (the callbacks belong to their triggers; the module only points at them) and is
 * the current world module between its owner's begin and end (EngineInterpreterInstance).
 *
 * Rules of use:
 * - Main thread only, like every script run.
 * - clear forgets queued events and registered callbacks without destroying a callback.
 */

#pragma once

#include "corelib/Vector.h"
#include "platform/EngineInterpreterBase.h"

template <class Type>
class ExternClass;
class Interpreter;
class Node;
class NodeTriggerCallback;
class Stream;
class WorldTriggerCallback;

class WorldInterpreter : public EngineInterpreterInstance<WorldInterpreter> {
public:
    explicit WorldInterpreter(EngineInterpreterOwner *owner);

    void clear() override;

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

    // Trigger callbacks with a pending event, in arrival order, and every live callback made
    // through this module, in creation order: the pairs (enabled_callbacks, enabled_queue) ...
    Vector<NodeTriggerCallback *> enabled_queue;
    Vector<NodeTriggerCallback *> position_queue;
    Vector<WorldTriggerCallback *> enter_queue;
    Vector<WorldTriggerCallback *> leave_queue;
    Vector<NodeTriggerCallback *> enabled_callbacks;
    Vector<NodeTriggerCallback *> position_callbacks;
    Vector<WorldTriggerCallback *> enter_callbacks;
    Vector<WorldTriggerCallback *> leave_callbacks;
};
