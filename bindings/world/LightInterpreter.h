/* LightInterpreter: the light script module of an engine interpreter.
 *
 * Every engine interpreter creates one, fourth of its twelve modules, after the world module
 * whose Node it finds by name. It registers six classes and nothing else: the abstract Light
 * (47 rows, no constructor, no state pair) on Node, then its kinds LightProb, LightSpot,
 * LightOmni, LightProj and LightWorld on Light, each with its script constructor, the state
 * pair of script-made nodes (NodeScriptState.h) and its own rows (clone typed as the kind).
 * The order is the interface: saved script states and compiled-script caches record it.
 *
 * A light probe's nine spherical-harmonic coefficients travel as script arrays of nine vec3
 * (ScriptArrays.h): every size test and conversion comes before the probe changes.
 *
 * Rules of use: main thread only; the module keeps no state of its own.
 */

#pragma once

#include "platform/EngineInterpreterBase.h"

class LightInterpreter : public EngineInterpreterBase {
public:
    explicit LightInterpreter(EngineInterpreterOwner *owner);
};
