/* SoundInterpreter: the sound script module of an engine interpreter.
 *
 * Every engine interpreter creates one, third of its twelve modules, after the world module
 * whose Node it finds by name. It defines HAS_OPENAL before each load (whichever back end runs)
 * and registers, in this order: the four SOUND_* constants, the engine.sound library (19 rows
 * over the engine's Sound as it was when the module was made), and the classes AmbientSource
 * (no base; constructor (name, stream = 0)), SoundSource (on Node; constructor (name,
 * stream = 0)) and SoundReverb (on Node; constructor (size)). Objects that scripts construct are
 * saved with the script's state: an ambient source by its own state, the nodes by the state
 * pair of script-made nodes (bindings/world/NodeScriptState.h). The order is the interface:
 * saved script states and compiled-script caches record it.
 *
 * Rules of use: main thread only; the module keeps no state of its own.
 */

#pragma once

#include "platform/EngineInterpreterBase.h"

class SoundInterpreter : public EngineInterpreterBase {
public:
    explicit SoundInterpreter(EngineInterpreterOwner *owner);

    void add_defines() override;
};
