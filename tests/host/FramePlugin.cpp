// A plugin for the host test of the room as tools/run shows it: at its 60th frame it reports
// the colour a frame without a camera clears to ("frame: 60 background R G B A", the render's
// background colour) and leaves the run going.

#include "corelib/Log.h"
#include "Velorin/Engine.h"
#include "engine/Plugin.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"

namespace {

class FramePlugin : public Plugin {
public:
    int getVersion() override { return Velorin::Engine::VERSION; }
    int init() override { return 1; }
    int shutdown() override { return 1; }
    void destroy() override {}
    void update() override {}
    void render() override {}
    void gui() override {}
    void physics() override {}
    void swap() override {
        if (++frame != 60)
            return;
        const vec4 &color = engine_globals.render->getBackgroundColor();
        Log::message("frame: 60 background %g %g %g %g\n", color.x, color.y, color.z, color.w);
    }

private:
    int frame = 0;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new FramePlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
