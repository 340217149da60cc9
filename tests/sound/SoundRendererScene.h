/* What the renderer tests of the audio back ends share: a world to hear, made in the test's own
 * process, and the cases every renderer must pass alike.
 *
 * The world: a sound host that names a dummy player as the game's (the listener at the origin,
 * looking down -z), the spatial index the listener's scene asks, and sources of the suite's
 * media files, each playing and looping, heard up to its maximum distance.
 *
 * The cases: the render gate's frame times, checked against what the back end takes from the
 * Sound only when it renders (checkRenderGate), and the ways a playing source stops being
 * audible (silences), after which resetSilences puts the world and the settings back.
 *
 * Rules of use: make the scene after the back end's sound is published in engine_globals, with
 * the suite's media folder; delete the sources before the sound.
 */

#pragma once

#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "players/PlayerDummy.h"
#include "sound/Sound.h"
#include "sound/SoundHost.h"
#include "sound/SoundSource.h"
#include "tests/sound/MediaFixtures.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class SoundRendererHost : public SoundHost {
public:
    SoundRendererHost() { SoundHost::set(this); }
    ~SoundRendererHost() override { SoundHost::set(nullptr); }
    Player *getEditorPlayer() const override { return editor; }
    Player *getGamePlayer() const override { return game; }

    Player *editor = nullptr;
    Player *game = nullptr;
};

class SoundRendererScene {
public:
    explicit SoundRendererScene(const MediaFolder *media) : media(media) {
        host.game = &player;
        index();
    }

    void index() {
        spatial.update();
        spatial.flush();
    }
    // A playing, looping source of the file at the position, heard from its minimum to its
    // maximum distance.
    SoundSource *addSource(const char *file, const vec3 &position, int stream = 0,
                           float max_distance = 10.0f, float min_distance = 0.0f) {
        sources.push_back(std::make_unique<SoundSource>(media->path(file).c_str(), stream));
        SoundSource *source = sources.back().get();
        source->setWorldTransform(translate(position));
        source->setMaxDistance(max_distance);
        source->setMinDistance(min_distance);
        source->setLoop(1);
        source->play();
        index();
        return source;
    }
    void place(SoundSource *source, const mat4 &transform) {
        source->setWorldTransform(transform);
        index();
    }

    // Each step of frame time sets a new volume, which the back end shows (volume) only when
    // the step renders; a forced render always renders.
    static void checkRenderGate(Sound &sound, const std::function<float()> &volume) {
        const struct {
            float ftime;
            int renders;
        } steps[] = {{0.05f, 1}, {0.0166f, 0}, {0.0001f, 1}, {0.02f, 0},  {0.02f, 1},
                     {0.02f, 0}, {0.01f, 1},   {0.025f, 0},  {0.004f, 0}, {0.001f, 1}};
        float set = 0.5f;
        for (const auto &step : steps) {
            set += 0.01f;
            sound.setVolume(set);
            engine_globals.ftime = step.ftime;
            sound.renderWorld(0);
            EXPECT_EQ(volume() == set, step.renders == 1) << step.ftime;
        }
        sound.setVolume(0.25f);
        sound.renderWorld(1);
        EXPECT_EQ(volume(), 0.25f) << "a forced render always renders";
        EXPECT_GE(sound.getRenderTime(), 0.0f);
    }

    struct Silence {
        const char *name;
        std::function<void(SoundSource *)> silence;
    };
    std::vector<Silence> silences(Sound &sound) {
        return {
            {"sound disabled", [&sound](SoundSource *) { sound.setEnabled(0); }},
            {"no player", [this](SoundSource *) { host.game = nullptr; }},
            {"gain", [](SoundSource *s) { s->setGain(1e-7f); }},
            {"group volume", [&sound](SoundSource *) { sound.setSourceVolume(0, 1e-7f); }},
            {"other group", [this](SoundSource *) { player.setSourceMask(2); }},
            {"stopped", [](SoundSource *s) { s->stop(); }},
            {"out of range",
             [this](SoundSource *s) { place(s, translate(vec3(50.0f, 0.0f, 0.0f))); }},
            {"deleted", [this](SoundSource *) { sources.clear(); }},
        };
    }
    void resetSilences(Sound &sound) {
        sources.clear();
        sound.resetSettings();
        host.game = &player;
        player.setSourceMask(-1);
    }

    SoundRendererHost host;
    WorldSpatial spatial;
    PlayerDummy player;
    std::vector<std::unique_ptr<SoundSource>> sources;

private:
    const MediaFolder *media;
};
