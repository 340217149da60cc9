// The thirteen world classes of the world module: WorldSector ... WorldExpression, each with its
// constructors and rows in their registration order. Sizes and extents a script gives a
// constructor must be finite: they become the node's bounds.

#include "bindings/world/NodeClassTable.h"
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
    addNodeClass(interpreter, node, "WorldTrigger", &sizeConstructorRows<WorldTrigger>);
    addNodeClass(interpreter, node, "WorldCluster", &defaultConstructorRows<WorldCluster>);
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
    addNodeClass(interpreter, node, "WorldExpression", &sizeConstructorRows<WorldExpression>);
}
