/* The engine's null render manager for the fuzz targets that create nodes. The engine has a
 * render manager whenever nodes exist (objects make their meshes, billboards and textures with
 * it), so the targets have one too: made once per process, shared by every target of the replay
 * program, and published in the engine's globals by each call.
 */

#pragma once

#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"

inline NULLRenderManager &fuzzRenderManager() {
    static NULLRenderManager manager;
    engine_globals.render_manager = &manager;
    return manager;
}
