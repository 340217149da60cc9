/* Stand-ins of the binding modules of the script-API subsystems, until they are built.
 *
 * Every engine interpreter creates the twelve modules in a fixed order; those that belong to
 * subsystems not built yet stand here (the GUI, world, sound, light, decal, object, controls,
 * player and render modules are in bindings/).
 * They bind what a world script needs to make one of its nodes the game's camera besides the
 * world module's engine.world.getNode (engine.game.setPlayer and getPlayer), and the physics
 * class that the players' contact rows give (Shape, without methods yet, enough for its values
 * and class_cast).
 *
 * Rules of use: the names are those of the real modules, which replace them.
 */

#pragma once

#include "engine/EngineInterpreter.h"

// engine.game.setPlayer and engine.game.getPlayer.
class GameInterpreter : public EngineInterpreterBase {
public:
    explicit GameInterpreter(EngineInterpreterOwner *owner);
};

// The class Shape.
class PhysicsInterpreter : public EngineInterpreterInstance<PhysicsInterpreter> {
public:
    explicit PhysicsInterpreter(EngineInterpreterOwner *owner);
};
