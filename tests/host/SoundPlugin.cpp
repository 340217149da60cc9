// A plugin for the host test of the OpenAL back end: it plays every sound source of the loaded
// world (no script module starts one yet) and quits the engine a second and a half after the
// first of them started, so that a recording holds that much of them.

#include "Velorin/Engine.h"
#include "engine/Plugin.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "sound/Sound.h"
#include "sound/SoundSource.h"

#include <chrono>

namespace {

class SoundPlugin : public Plugin {
public:
    int getVersion() override { return Velorin::Engine::VERSION; }
    int init() override { return 1; }
    int shutdown() override { return 1; }
    void destroy() override {}
    void update() override {
        Vector<SoundSource *> sources;
        engine_globals.sound->getSoundSources(sources);
        for (SoundSource *source : sources) {
            if (!source->isPlaying())
                source->play();
        }
        auto now = std::chrono::steady_clock::now();
        if (sources.size() > 0 && !started)
            started = 1, start = now;
        if (started && now - start > std::chrono::milliseconds(1500))
            App::get()->quit();
    }
    void render() override {}
    void gui() override {}
    void physics() override {}
    void swap() override {}

private:
    int started = 0;
    std::chrono::steady_clock::time_point start;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new SoundPlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
