/* The null back end of the render core's benchmarks: the null render manager and its render
 * object installed as the engine's, with the benchmark's scene host (and its render host, when
 * it has one), for as long as it lives. It reads as a pointer to the render.
 *
 * Rules of use: the last member of the benchmark's scene, so that the render is made after the
 * world and materials it looks at and goes before them.
 */

#pragma once

#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderSceneHost.h"

#include <memory>

class BenchNullRender {
public:
    explicit BenchNullRender(RenderSceneHost *scene, RenderHost *host = nullptr)
        : installed_host(host) {
        engine_globals.render_manager = &manager;
        if (host != nullptr)
            RenderHost::set(host);
        render.reset(manager.createRender());
        engine_globals.render = render.get();
        RenderSceneHost::set(scene);
    }
    ~BenchNullRender() {
        RenderSceneHost::set(nullptr);
        engine_globals.render = nullptr;
        render.reset();
        if (installed_host != nullptr)
            RenderHost::set(nullptr);
        engine_globals.render_manager = nullptr;
    }
    BenchNullRender(const BenchNullRender &) = delete;
    BenchNullRender &operator=(const BenchNullRender &) = delete;

    Render *get() const { return render.get(); }
    Render *operator->() const { return render.get(); }

private:
    NULLRenderManager manager;
    std::unique_ptr<Render> render;
    RenderHost *installed_host;
};
