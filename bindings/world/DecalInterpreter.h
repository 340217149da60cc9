/* DecalInterpreter: the decal script module of an engine interpreter.
 *
 * Every engine interpreter creates one, fifth of its twelve modules, after the light module.
 * It registers four classes and nothing else: the abstract Decal (28 rows, no constructor, no
 * state pair) on Node, then its kinds DecalOmni, DecalProj and DecalOrtho on Decal, each with
 * its script constructor (every argument required), the state pair of script-made nodes
 * (NodeScriptState.h) and its own rows (clone typed as the kind). The order is the interface:
 * saved script states and compiled-script caches record it.
 *
 * clear, both create rows and release reach the decal's virtual operations, so the kind
 * answers. The materials that getMaterial and getMaterialInherit give stay the engine's.
 *
 * Rules of use: main thread only; the module keeps no state of its own.
 */

#pragma once

#include "platform/EngineInterpreterBase.h"

class DecalInterpreter : public EngineInterpreterBase {
public:
    explicit DecalInterpreter(EngineInterpreterOwner *owner);
};
