/* The null render and the engine's scene host, installed for a test and removed after it, with
 * the engine's globals as they were.
 */

#pragma once

#include "engine/EngineRenderSceneHost.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/Render.h"

#include <memory>

struct NullRenderScope {
    NullRenderScope() {
        engine_globals.render_manager = &manager;
        render.reset(manager.createRender());
        engine_globals.render = render.get();
        RenderSceneHost::set(&host);
    }
    ~NullRenderScope() {
        RenderSceneHost::set(nullptr);
        engine_globals.render = nullptr;
        render.reset();
        engine_globals = saved;
    }
    NullRenderScope(const NullRenderScope &) = delete;
    NullRenderScope &operator=(const NullRenderScope &) = delete;

    EngineGlobals saved = engine_globals;
    NULLRenderManager manager;
    std::unique_ptr<Render> render;
    EngineRenderSceneHost host;
};
