/* Stand-ins of the binding modules of the script-API subsystems, until they are built.
 *
 * Every engine interpreter creates the twelve modules in a fixed order; those that belong to
 * subsystems not built yet stand here (the GUI, world, sound, light, decal, object, controls,
 * player and render modules are in bindings/, the game module beside the engine's own in
 * engine/). What stands here are the physics classes that the players' rows give (Shape and
 * ShapeCapsule from the contact rows and the actor's capsule, Body from the actor) and the
 * trigger that its calls by name offer (PhysicalTrigger, on Node), without methods yet: enough
 * for their values and class_cast.
 *
 * Rules of use: the names are those of the real modules, which replace them.
 */

#pragma once

#include "engine/EngineInterpreter.h"

// The classes Shape, ShapeCapsule (on Shape), Body and PhysicalTrigger (on Node).
class PhysicsInterpreter : public EngineInterpreterInstance<PhysicsInterpreter> {
public:
    explicit PhysicsInterpreter(EngineInterpreterOwner *owner);
};
