// Node factory: the type names, nodes made from a type id or name, the base part of cloning and
// the links to nodes inside other records.

#include "world/Node.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "render/resources/StateStream.h"
#include "world/Property.h"

#include <cstring>

namespace {

// By type id: world files and saved states name types by these.
const char *const TYPE_NAMES[Node::NUM_NODES] = {
    "NodeDummy",         "NodePivot",          "NodeLayer",         "NodeSector",
    "NodeTrigger",       "NodeReference",      "WorldSector",       "WorldPortal",
    "WorldSpacer",       "WorldTrigger",       "WorldCluster",      "WorldClutter",
    "WorldSwitcher",     "WorldOccluder",      "WorldOccluderMesh", "WorldOccluderTerrain",
    "WorldTransform",    "WorldTransformBone", "WorldExpression",   "LightProb",
    "LightSpot",         "LightOmni",          "LightProj",         "LightWorld",
    "DecalOmni",         "DecalProj",          "DecalOrtho",        "ObjectDummy",
    "ObjectMesh",        "ObjectMeshCluster",  "ObjectMeshClutter", "ObjectMeshSkinned",
    "ObjectMeshDynamic", "ObjectTerrain",      "ObjectGrass",       "ObjectParticles",
    "ObjectBillboard",   "ObjectBillboards",   "ObjectVolumeBox",   "ObjectVolumeSphere",
    "ObjectVolumeOmni",  "ObjectVolumeProj",   "ObjectGui",         "ObjectGuiMesh",
    "ObjectWater",       "ObjectWaterMesh",    "ObjectSky",         "PlayerDummy",
    "PlayerSpectator",   "PlayerPersecutor",   "PlayerActor",       "PhysicalWind",
    "PhysicalForce",     "PhysicalWater",      "PhysicalTrigger",   "NavigationSector",
    "NavigationMesh",    "ObstacleBox",        "ObstacleSphere",    "ObstacleCapsule",
    "SoundSource",       "SoundReverb",
};

} // namespace

const char *Node::getTypeName(int type) {
    return static_cast<unsigned int>(type) < NUM_NODES ? TYPE_NAMES[type] : nullptr;
}

// A type whose class has not registered its creator yet is as unknown as an id out of range:
// no node can be made for it.
Node *Node::createNode(int type) {
    FactoryCreatorBase<Node> *creator = Factory<Node>::getCreator(type);
    if (creator == nullptr) {
        Log::error("Node::createNode(): unknown node type %d\n", type);
        return nullptr;
    }
    return creator->create();
}

Node *Node::createNode(const char *name) {
    for (int type = 0; name != nullptr && type < NUM_NODES; type++) {
        if (strcmp(TYPE_NAMES[type], name) == 0)
            return createNode(type);
    }
    Log::error("Node::createNode(): unknown node type name \"%s\"\n", name ? name : "(null)");
    return nullptr;
}

/******************************************************************************\
*
* Cloning
*
\******************************************************************************/

void Node::copy(Node *clone) const {
    clone->flags = flags;
    clone->folded = folded;
    clone->setName(name.get());
    clone->setData(data.get());
    if (parent != nullptr)
        parent->addChild(clone);
    // A child's clone joins this node first (it has the child's parent) and then moves to the
    // clone: the count is taken before, and the list is read by index as it changes.
    int num = childs.size();
    for (int i = 0; i < num; i++) {
        if (Node *child_clone = childs[i]->clone())
            clone->addChild(child_clone);
    }
    if (property != nullptr) {
        delete clone->property;
        clone->property = property->clone();
    }
    clone->setTransform(local);
    // The flags were copied as bits: the index learns the enabled and collider state here.
    clone->update_spatial();
}

/******************************************************************************\
*
* Links
*
\******************************************************************************/

int Node::saveNodeLink(Stream &stream, const Node *node) {
    StateWriter out(stream);
    out.byte(isNode(node));
    if (isNode(node))
        out.i32(node->id);
    return out.ok ? 1 : 0;
}

Node *Node::restoreNodeLink(Stream &stream) {
    StateReader in(stream);
    unsigned char present = 0;
    int linked = 0;
    in.byte(present);
    if (present)
        in.i32(linked);
    if (!in.ok) {
        Log::error("Node::restoreNodeLink(): unexpected end of stream\n");
        return nullptr;
    }
    return present ? getNode(linked) : nullptr;
}
