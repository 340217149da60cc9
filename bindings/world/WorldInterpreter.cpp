// The world script module: its registrations in their order, the NODE_* constants and the
// module's life with its owner.

#include "bindings/world/WorldInterpreter.h"

#include "bindings/world/NodeTriggerCallback.h"
#include "bindings/world/WorldTriggerCallback.h"

#include "script/ExternClass.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"
#include "world/Node.h"

namespace {

// In registration order: the type ids in value order, but for NODE_WORLD_TRIGGER after
// NODE_WORLD_CLUTTER.
const ExternConstantRow nodeConstants[] = {
    {"NODE_DUMMY", Node::NODE_DUMMY},
    {"NODE_PIVOT", Node::NODE_PIVOT},
    {"NODE_LAYER", Node::NODE_LAYER},
    {"NODE_SECTOR", Node::NODE_SECTOR},
    {"NODE_TRIGGER", Node::NODE_TRIGGER},
    {"NODE_REFERENCE", Node::NODE_REFERENCE},
    {"NODE_WORLD_SECTOR", Node::WORLD_SECTOR},
    {"NODE_WORLD_PORTAL", Node::WORLD_PORTAL},
    {"NODE_WORLD_SPACER", Node::WORLD_SPACER},
    {"NODE_WORLD_CLUSTER", Node::WORLD_CLUSTER},
    {"NODE_WORLD_CLUTTER", Node::WORLD_CLUTTER},
    {"NODE_WORLD_TRIGGER", Node::WORLD_TRIGGER},
    {"NODE_WORLD_SWITCHER", Node::WORLD_SWITCHER},
    {"NODE_WORLD_OCCLUDER", Node::WORLD_OCCLUDER},
    {"NODE_WORLD_OCCLUDER_MESH", Node::WORLD_OCCLUDER_MESH},
    {"NODE_WORLD_OCCLUDER_TERRAIN", Node::WORLD_OCCLUDER_TERRAIN},
    {"NODE_WORLD_TRANSFORM", Node::WORLD_TRANSFORM},
    {"NODE_WORLD_TRANSFORM_BONE", Node::WORLD_TRANSFORM_BONE},
    {"NODE_WORLD_EXPRESSION", Node::WORLD_EXPRESSION},
    {"NODE_LIGHT_PROB", Node::LIGHT_PROB},
    {"NODE_LIGHT_SPOT", Node::LIGHT_SPOT},
    {"NODE_LIGHT_OMNI", Node::LIGHT_OMNI},
    {"NODE_LIGHT_PROJ", Node::LIGHT_PROJ},
    {"NODE_LIGHT_WORLD", Node::LIGHT_WORLD},
    {"NODE_DECAL_OMNI", Node::DECAL_OMNI},
    {"NODE_DECAL_PROJ", Node::DECAL_PROJ},
    {"NODE_DECAL_ORTHO", Node::DECAL_ORTHO},
    {"NODE_OBJECT_DUMMY", Node::OBJECT_DUMMY},
    {"NODE_OBJECT_MESH", Node::OBJECT_MESH},
    {"NODE_OBJECT_MESH_CLUSTER", Node::OBJECT_MESH_CLUSTER},
    {"NODE_OBJECT_MESH_CLUTTER", Node::OBJECT_MESH_CLUTTER},
    {"NODE_OBJECT_MESH_SKINNED", Node::OBJECT_MESH_SKINNED},
    {"NODE_OBJECT_MESH_DYNAMIC", Node::OBJECT_MESH_DYNAMIC},
    {"NODE_OBJECT_TERRAIN", Node::OBJECT_TERRAIN},
    {"NODE_OBJECT_GRASS", Node::OBJECT_GRASS},
    {"NODE_OBJECT_PARTICLES", Node::OBJECT_PARTICLES},
    {"NODE_OBJECT_BILLBOARD", Node::OBJECT_BILLBOARD},
    {"NODE_OBJECT_BILLBOARDS", Node::OBJECT_BILLBOARDS},
    {"NODE_OBJECT_VOLUME_BOX", Node::OBJECT_VOLUME_BOX},
    {"NODE_OBJECT_VOLUME_SPHERE", Node::OBJECT_VOLUME_SPHERE},
    {"NODE_OBJECT_VOLUME_OMNI", Node::OBJECT_VOLUME_OMNI},
    {"NODE_OBJECT_VOLUME_PROJ", Node::OBJECT_VOLUME_PROJ},
    {"NODE_OBJECT_GUI", Node::OBJECT_GUI},
    {"NODE_OBJECT_GUI_MESH", Node::OBJECT_GUI_MESH},
    {"NODE_OBJECT_WATER", Node::OBJECT_WATER},
    {"NODE_OBJECT_WATER_MESH", Node::OBJECT_WATER_MESH},
    {"NODE_OBJECT_SKY", Node::OBJECT_SKY},
    {"NODE_PLAYER_DUMMY", Node::PLAYER_DUMMY},
    {"NODE_PLAYER_SPECTATOR", Node::PLAYER_SPECTATOR},
    {"NODE_PLAYER_PERSECUTOR", Node::PLAYER_PERSECUTOR},
    {"NODE_PLAYER_ACTOR", Node::PLAYER_ACTOR},
    {"NODE_PHYSICAL_WIND", Node::PHYSICAL_WIND},
    {"NODE_PHYSICAL_FORCE", Node::PHYSICAL_FORCE},
    {"NODE_PHYSICAL_WATER", Node::PHYSICAL_WATER},
    {"NODE_PHYSICAL_TRIGGER", Node::PHYSICAL_TRIGGER},
    {"NODE_NAVIGATION_SECTOR", Node::NAVIGATION_SECTOR},
    {"NODE_NAVIGATION_MESH", Node::NAVIGATION_MESH},
    {"NODE_OBSTACLE_BOX", Node::OBSTACLE_BOX},
    {"NODE_OBSTACLE_SPHERE", Node::OBSTACLE_SPHERE},
    {"NODE_OBSTACLE_CAPSULE", Node::OBSTACLE_CAPSULE},
    {"NODE_SOUND_SOURCE", Node::SOUND_SOURCE},
    {"NODE_SOUND_REVERB", Node::SOUND_REVERB},
};

} // namespace

// Each callback kind is built from a function that makes a callback and one that attaches it to
// its trigger. Enabled and position share the maker of NodeTriggerCallback, enter and leave that
// of WorldTriggerCallback, so only the attach function tells the two kinds of a pair apart.
// Swapping them would still compile, but would hang callbacks on the wrong event.
WorldInterpreter::WorldInterpreter(EngineInterpreterOwner *owner)
    : EngineInterpreterInstance(owner),
      enabled_callbacks(&NodeTriggerCallback::make, &NodeTriggerCallback::attachEnabled),
      position_callbacks(&NodeTriggerCallback::make, &NodeTriggerCallback::attachPosition),
      enter_callbacks(&WorldTriggerCallback::make, &WorldTriggerCallback::attachEnter),
      leave_callbacks(&WorldTriggerCallback::make, &WorldTriggerCallback::attachLeave) {
    // Runs in the body, after the base has been given the owner and the four kinds have been
    // built. The owner must already have its interpreter at this point, because registration
    // writes into it straight away.
    add_externs();
}

// Runs the whole registration in one fixed sequence, and all steps write into the same
// interpreter. A new step placed between existing ones shifts everything registered after it,
// which matters to saved states and compiled scripts that rely on the order.
void WorldInterpreter::add_externs() {
    Interpreter *interpreter = owner->getInterpreter();
    add_world_functions(interpreter);
    add_editor_functions(interpreter);
    add_constants(interpreter);
    // The Node table has to be made before the two calls below, since both take its pointer as the
    // base for the classes they add. Functions and constants come earlier and do not need the
    // pointer.
    ExternClass<Node> *node = add_node_class(interpreter);
    add_node_classes(interpreter, node);
    add_world_classes(interpreter, node);
}

// No count is passed and nodeConstants has no closing row, so the length comes from the array's
// type. The table therefore has to remain a true array; turned into a pointer, it would lose its
// length. A row added to it is registered without a change here, at the place it has in the table.
void WorldInterpreter::add_constants(Interpreter *interpreter) {
    addExternConstants(interpreter, nodeConstants);
}
