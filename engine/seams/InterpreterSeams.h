/* Stand-ins of the binding modules of the script-API subsystems, until they are built.
 *
 * Every engine interpreter creates the twelve modules in a fixed order; those that belong to
 * subsystems not built yet stand here (the GUI, world, light, decal, object and render modules
 * are in bindings/).
 * They bind what a world script needs to make one of its nodes the
 * game's camera besides the world module's engine.world.getNode and the game module's
 * engine.game.setPlayer: the classes Player and PlayerSpectator (for class_cast); the classes
 * have no methods yet. Those whose subsystem sets preprocessor defines set them already, so scripts
 * compile against the same defines as they will then.
 *
 * Rules of use: the names are those of the real modules, which replace them.
 */

#pragma once

#include "engine/EngineInterpreter.h"

// "HAS_OPENAL".
class SoundInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
    void add_defines() override;
};

// "HAS_XPAD360" and "HAS_JOYSTICK".
class ControlsInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
    void add_defines() override;
};

// The classes Player (on Node) and PlayerSpectator (on Player).
class PlayerInterpreter : public EngineInterpreterBase {
public:
    explicit PlayerInterpreter(EngineInterpreterOwner *owner);
};

class PhysicsInterpreter : public EngineInterpreterInstance<PhysicsInterpreter> {
public:
    using EngineInterpreterInstance::EngineInterpreterInstance;
};
