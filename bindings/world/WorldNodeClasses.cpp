// The world module's six node classes: NodeDummy, NodePivot, NodeLayer, NodeSector,
// NodeTrigger and NodeReference, each with its constructors and rows in their registration
// order.

#include "bindings/world/NodeClassTable.h"
#include "bindings/world/ScriptArrays.h"
#include "bindings/world/WorldInterpreter.h"
#include "world/NodeDummy.h"
#include "world/NodeLayer.h"
#include "world/NodePivot.h"
#include "world/NodeReference.h"
#include "world/NodeSector.h"
#include "world/NodeTrigger.h"

namespace {

// The sector lets go of the cached files of its lists that none of the given sectors lists.
template <void (NodeSector::*clear)(const Vector<NodeSector *> &)>
void node_sector_clear(NodeSector *sector, int sectors) {
    // The member takes a Vector of NodeSector pointers, so the script's array is first read into
    // one here. It is gone when the wrapper returns, so the member must not hold on to it. An
    // empty array gives an empty list, and then no other sector holds a file back.
    VectorStack<NodeSector *, 128> list;
    readObjects(sectors, list);
    (sector->*clear)(list);
}

void nodeDummyRows(ExternClass<NodeDummy> *table) {
    defaultConstructorRows(table);
    // The template argument is the type the script gets back: naming NodeDummy here gives the
    // clone NodeDummy's rows and not just those of Node.
    table->addFunction("clone", &nodeCloneAs<NodeDummy>);
}

void nodePivotRows(ExternClass<NodePivot> *table) {
    defaultConstructorRows(table);
    // The third argument holds the default arguments. Here there are none, but nullptr has to be
    // written to reach the check behind it, which refuses a transform with an infinite or NaN
    // element.
    table->addFunction("setPivotTransform", &NodePivot::setPivotTransform, nullptr,
                       ExternCheck::finite());
    table->addFunction("getPivotTransform", &NodePivot::getPivotTransform);
    table->addFunction("setLocalTransform", &NodePivot::setLocalTransform, nullptr,
                       ExternCheck::finite());
    table->addFunction("getLocalTransform", &NodePivot::getLocalTransform);
    table->addFunction("clone", &nodeCloneAs<NodePivot>);
}

void nodeLayerRows(ExternClass<NodeLayer> *table) {
    nameConstructorRows(table);
    table->addFunction("setNodeName", &NodeLayer::setNodeName);
    table->addFunction("getNodeName", &NodeLayer::getNodeName);
    table->addFunction("clone", &nodeCloneAs<NodeLayer>);
}

void nodeSectorRows(ExternClass<NodeSector> *table) {
    defaultConstructorRows(table);
    table->addFunction("updateMeshes", &NodeSector::updateMeshes);
    table->addFunction("updateTextures", &NodeSector::updateTextures);
    table->addFunction("updateImages", &NodeSector::updateImages);
    table->addFunction("loadMeshes", &NodeSector::loadMeshes);
    table->addFunction("loadTextures", &NodeSector::loadTextures);
    table->addFunction("loadImages", &NodeSector::loadImages);
    // One wrapper serves the three clear rows, with the member chosen at compile time. The "[]"
    // marks the argument as a script array, which reaches the wrapper as an int.
    table->addFunction("clearMeshes", &node_sector_clear<&NodeSector::clearMeshes>, "[]");
    table->addFunction("clearTextures", &node_sector_clear<&NodeSector::clearTextures>, "[]");
    table->addFunction("clearImages", &node_sector_clear<&NodeSector::clearImages>, "[]");
    table->addFunction("clone", &nodeCloneAs<NodeSector>);
}

void nodeTriggerRows(ExternClass<NodeTrigger> *table) {
    defaultConstructorRows(table);
    table->addFunction("setEnabledCallbackName", &NodeTrigger::setEnabledCallbackName);
    table->addFunction("getEnabledCallbackName", &NodeTrigger::getEnabledCallbackName);
    table->addFunction("setPositionCallbackName", &NodeTrigger::setPositionCallbackName);
    table->addFunction("getPositionCallbackName", &NodeTrigger::getPositionCallbackName);
    // The wrapper leads to WorldInterpreter::setEnabledCallback(), which makes the callback
    // object; for a null name it makes none and hands the trigger null. The defaults cover the two
    // data values but not the name, so a call with only "f" arrives as "f", 0, 0.
    table->addFunction("setEnabledCallback",
                       &trigger_set_callback<NodeTrigger, &WorldInterpreter::setEnabledCallback>,
                       ",0,0");
    table->addFunction("setPositionCallback",
                       &trigger_set_callback<NodeTrigger, &WorldInterpreter::setPositionCallback>,
                       ",0,0");
    table->addFunction("clone", &nodeCloneAs<NodeTrigger>);
}

void nodeReferenceRows(ExternClass<NodeReference> *table) {
    nameConstructorRows(table);
    table->addFunction("getNode", &NodeReference::getNode);
    table->addFunction("setNodeName", &NodeReference::setNodeName);
    table->addFunction("getNodeName", &NodeReference::getNodeName);
    table->addFunction("clone", &nodeCloneAs<NodeReference>);
}

} // namespace

void WorldInterpreter::add_node_classes(Interpreter *interpreter, ExternClass<Node> *node) {
    // The class type is deduced from the row function alone, so the compiler can't notice a name
    // string paired with another class's rows. The Node class is passed in as the common base and
    // has to exist before this runs.
    addNodeClass(interpreter, node, "NodeDummy", &nodeDummyRows);
    addNodeClass(interpreter, node, "NodePivot", &nodePivotRows);
    addNodeClass(interpreter, node, "NodeLayer", &nodeLayerRows);
    addNodeClass(interpreter, node, "NodeSector", &nodeSectorRows);
    addNodeClass(interpreter, node, "NodeTrigger", &nodeTriggerRows);
    addNodeClass(interpreter, node, "NodeReference", &nodeReferenceRows);
}
