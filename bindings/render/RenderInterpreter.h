/* RenderInterpreter: the render script module of an engine interpreter.
 *
 * Every engine interpreter creates one, ninth of its twelve modules, and the module registers
 * into the owner's Interpreter, in this order: the 54 render constants (graphics APIs, GPU
 * identifiers, the quality, stereo, deferred, occlusion and HDR modes), the 326 engine.render
 * functions, the 47 engine.visualizer functions, the 23 engine.materials functions, the 44
 * material constants (blend functions, downsize modes, state, texture and parameter types) and
 * the class Material with its 89 rows. The order is the interface: saved script states and
 * compiled-script caches record it.
 *
 * The library functions call the Render, Visualizer and MaterialManager that exist when the
 * module is made; the engine creates them before its first interpreter and deletes them after
 * its last. Material has no constructor and no base: scripts only receive materials, which the
 * manager keeps owning (class_append refuses them). A material the manager deletes leaves every
 * object table at once, so a script's handle to it reads null.
 *
 * Before every script load the module defines "HAS_OPENGL", "HAS_DIRECT3D9" and
 * "HAS_DIRECT3D11", whatever back end runs: scripts ask engine.render.getAPI.
 *
 * Rules of use: main thread only; the module keeps no state of its own, so clear, the
 * callbacks and the saved state are the base's.
 */

#pragma once

#include "platform/EngineInterpreterBase.h"

class Interpreter;

class RenderInterpreter : public EngineInterpreterBase {
public:
    explicit RenderInterpreter(EngineInterpreterOwner *owner);

    void add_defines() override;

private:
    void add_externs();
};

// The registrations of the module, each in its order (RenderFunctions.cpp,
// VisualizerFunctions.cpp, MaterialsFunctions.cpp, MaterialClass.cpp).
void addRenderFunctions(Interpreter *interpreter);
void addVisualizerFunctions(Interpreter *interpreter);
void addMaterialsFunctions(Interpreter *interpreter);
void addMaterialClass(Interpreter *interpreter);
