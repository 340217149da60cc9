/* The null back end in a test: its render manager is the engine's for the test, and a test may
 * add the null window and the null render object, which the manager makes. The render core's
 * doubles (RenderFixture) supply the engine host, the console and the visualizer.
 *
 * Rules of use:
 * - makeWindow and makeNullRender replace what an earlier call made; both go before the
 *   manager. A test that sets a quality setting for the render drops the render before the
 *   setting is put back.
 * - A test that logs into the log checks log; the fixture keeps every report there.
 */

#pragma once

#include "platform/EngineGlobals.h"
#include "render/core/NULLAppWindow.h"
#include "render/core/NULLRender.h"
#include "render/core/NULLRenderManager.h"
#include "tests/render/core/RenderDoubles.h"

#include <memory>

class NULLBackEndFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine_globals.render_manager = &manager;
    }
    void TearDown() override {
        dropNullRender();
        window.reset();
        RenderFixture::TearDown();
    }

    // The window in a video mode of the size and flags.
    NULLAppWindow &makeWindow(int width, int height, int flags = App::VIDEO_DEFAULT) {
        window.reset();
        window.reset(static_cast<NULLAppWindow *>(manager.createAppWindow()));
        window->setVideoMode(width, height, flags, 0);
        return *window;
    }
    NULLRender &makeNullRender() {
        dropNullRender();
        null_render.reset(static_cast<NULLRender *>(manager.createRender()));
        engine_globals.render = null_render.get();
        return *null_render;
    }
    // The render goes before a console variable it read is put back, as it writes its quality
    // settings back into them when it goes.
    void dropNullRender() {
        null_render.reset();
        engine_globals.render = nullptr;
    }

    NULLRenderManager manager;
    std::unique_ptr<NULLAppWindow> window;
    std::unique_ptr<NULLRender> null_render;
};
