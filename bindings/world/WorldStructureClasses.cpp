// The thirteen world classes of the world module: WorldSector ... WorldExpression, each with its
// constructors and rows in their registration order. Sizes and extents a script gives a
// constructor must be finite: they become the node's bounds. The rows bound through wrappers
// take node arrays (trigger sets, cluster instances) or run expression functions.

#include "bindings/world/NodeClassTable.h"
#include "bindings/world/ScriptArrays.h"
#include "bindings/world/WorldExpressionCall.h"
#include "bindings/world/WorldInterpreter.h"
#include "objects/WorldClutter.h"
#include "world/WorldCluster.h"
#include "world/WorldExpression.h"
#include "world/WorldOccluder.h"
#include "world/WorldOccluderMesh.h"
#include "world/WorldOccluderTerrain.h"
#include "world/WorldPortal.h"
#include "world/WorldSector.h"
#include "world/WorldSpacer.h"
#include "world/WorldSwitcher.h"
#include "world/WorldTransform.h"
#include "world/WorldTransformBone.h"
#include "world/WorldTrigger.h"

namespace {

// The trigger's target or exclude set becomes the nodes of the array, each once.
template <void (WorldTrigger::*set)(const Vector<Node *> &)>
void world_trigger_set_nodes(WorldTrigger *trigger, int nodes) {
    NodeList list;
    readObjects(nodes, list);
    (trigger->*set)(list);
}

// The array becomes the trigger's target or exclude set, in the set's order.
template <const Vector<Node *> &(WorldTrigger::*get)() const>
void world_trigger_get_nodes(WorldTrigger *trigger, int nodes) {
    fillObjects<Node>(nodes, (trigger->*get)());
}

// The cluster's instances become those of the enabled references of the array.
void world_cluster_create_nodes(WorldCluster *cluster, int nodes) {
    NodeList list;
    readObjects(nodes, list);
    cluster->createNodes(list);
}

void worldTriggerRows(ExternClass<WorldTrigger> *table) {
    sizeConstructorRows(table);
    table->addFunction("setTargetNodes", &world_trigger_set_nodes<&WorldTrigger::setTargetNodes>,
                       "[]");
    table->addFunction("getTargetNodes", &world_trigger_get_nodes<&WorldTrigger::getTargetNodes>,
                       "[]");
    table->addFunction("setExcludeNodes", &world_trigger_set_nodes<&WorldTrigger::setExcludeNodes>,
                       "[]");
    table->addFunction("getExcludeNodes", &world_trigger_get_nodes<&WorldTrigger::getExcludeNodes>,
                       "[]");
}

void worldClusterRows(ExternClass<WorldCluster> *table) {
    defaultConstructorRows(table);
    table->addFunction("createNodes", &world_cluster_create_nodes, "[]");
}

void worldExpressionRows(ExternClass<WorldExpression> *table) {
    sizeConstructorRows(table);
    table->addFunction("call", &world_expression_call<>);
    table->addFunction("call", &world_expression_call<Variable>);
    table->addFunction("call", &world_expression_call<Variable, Variable>);
    table->addFunction("call", &world_expression_call<Variable, Variable, Variable>);
    table->addFunction("call", &world_expression_call<Variable, Variable, Variable, Variable>);
}

void worldPortalRows(ExternClass<WorldPortal> *table) {
    table->addConstructor<float, float>(nullptr, ExternCheck::finite());
}

// The bone name may be left out: it is then null.
void worldTransformBoneRows(ExternClass<WorldTransformBone> *table) {
    table->addConstructor<const char *>("0");
}

} // namespace

void WorldInterpreter::add_world_classes(Interpreter *interpreter, ExternClass<Node> *node) {
    addNodeClass(interpreter, node, "WorldSector", &sizeConstructorRows<WorldSector>);
    addNodeClass(interpreter, node, "WorldPortal", &worldPortalRows);
    addNodeClass(interpreter, node, "WorldSpacer", &sizeConstructorRows<WorldSpacer>);
    addNodeClass(interpreter, node, "WorldTrigger", &worldTriggerRows);
    addNodeClass(interpreter, node, "WorldCluster", &worldClusterRows);
    addNodeClass(interpreter, node, "WorldClutter", &defaultConstructorRows<WorldClutter>);
    addNodeClass(interpreter, node, "WorldSwitcher", &sizeConstructorRows<WorldSwitcher>);
    addNodeClass(interpreter, node, "WorldOccluder", &sizeConstructorRows<WorldOccluder>);
    addNodeClass(interpreter, node, "WorldOccluderMesh",
                 &defaultAndNameConstructorRows<WorldOccluderMesh>);
    addNodeClass(interpreter, node, "WorldOccluderTerrain",
                 &sizeConstructorRows<WorldOccluderTerrain>);
    addNodeClass(interpreter, node, "WorldTransform",
                 &defaultAndNameConstructorRows<WorldTransform>);
    addNodeClass(interpreter, node, "WorldTransformBone", &worldTransformBoneRows);
    addNodeClass(interpreter, node, "WorldExpression", &worldExpressionRows);
}
