/* Stand-ins of the binding modules of the script-API subsystems, until they are built.
 *
 * Every engine interpreter creates the twelve modules in a fixed order; those that belong to
 * subsystems not built yet stand here (the world module is bindings/world/WorldInterpreter).
 * They bind nothing but the GUI's screens; those whose subsystem sets preprocessor defines set
 * them already, so scripts compile against the same defines as they will then.
 *
 * Rules of use: the names are those of the real modules, which replace them.
 */

#pragma once

#include "engine/EngineInterpreter.h"

// Binds the splash and profiler libraries (engine/ScreenExterns.h) so far.
class GuiInterpreter : public EngineInterpreterInstance<GuiInterpreter> {
public:
    explicit GuiInterpreter(EngineInterpreterOwner *owner);
};

// "HAS_OPENAL".
class SoundInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
    void add_defines() override;
};

class LightInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
};

class DecalInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
};

class ObjectInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
};

// "HAS_XPAD360" and "HAS_JOYSTICK".
class ControlsInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
    void add_defines() override;
};

class PlayerInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
};

// "HAS_OPENGL", "HAS_DIRECT3D9" and "HAS_DIRECT3D11".
class RenderInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
    void add_defines() override;
};

class GameInterpreter : public EngineInterpreterBase {
public:
    using EngineInterpreterBase::EngineInterpreterBase;
};

class PhysicsInterpreter : public EngineInterpreterInstance<PhysicsInterpreter> {
public:
    using EngineInterpreterInstance::EngineInterpreterInstance;
};
