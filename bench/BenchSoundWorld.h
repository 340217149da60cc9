/* The world that the sound renderers' benchmarks hear: a dummy player made the game's listener
 * through a sound host, the spatial index the listener's scene asks, and looping sources of one
 * file at random places on the ground around the listener (seed 1, x and z in [-30, 30]).
 * BenchSoundScene adds the back end: its device set up (Device: a class that prepares the
 * device when made and puts things back when it goes), its manager and sound published in
 * engine_globals as the engine would, and then the world.
 *
 * Rules of use: make a BenchSoundWorld only once the back end's sound is published, and delete
 * it before the sound.
 */

#pragma once

#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "players/PlayerDummy.h"
#include "sound/SoundHost.h"
#include "sound/SoundSource.h"
#include "world/WorldSpatial.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

class BenchSoundWorld {
public:
    BenchSoundWorld(const std::string &file, int count, float max_distance, float min_distance) {
        host.player = &player;
        SoundHost::set(&host);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> place(-30.0f, 30.0f);
        for (int i = 0; i < count; i++) {
            sources.push_back(std::make_unique<SoundSource>(file.c_str(), 0));
            SoundSource &source = *sources.back();
            source.setWorldTransform(translate(vec3(place(random), 0.0f, place(random))));
            source.setMaxDistance(max_distance);
            source.setMinDistance(min_distance);
            source.setLoop(1);
            source.play();
        }
        spatial.update();
        spatial.flush();
    }
    ~BenchSoundWorld() {
        sources.clear();
        SoundHost::set(nullptr);
    }
    BenchSoundWorld(const BenchSoundWorld &) = delete;
    BenchSoundWorld &operator=(const BenchSoundWorld &) = delete;

    class Host : public SoundHost {
    public:
        Player *getGamePlayer() const override { return player; }
        Player *player = nullptr;
    };

    Host host;
    WorldSpatial spatial;
    PlayerDummy player;
    std::vector<std::unique_ptr<SoundSource>> sources;
};

template <class Device, class Manager, class BackEndSound>
struct BenchSoundScene {
    BenchSoundScene(const std::string &file, int sources, float max_distance, float min_distance)
        : saved(engine_globals) {
        manager.init();
        sound.reset(static_cast<BackEndSound *>(manager.createSound()));
        engine_globals.sound_manager = &manager;
        engine_globals.sound = sound.get();
        world = std::make_unique<BenchSoundWorld>(file, sources, max_distance, min_distance);
    }
    ~BenchSoundScene() {
        world.reset();
        sound.reset();
        engine_globals = saved;
    }

    EngineGlobals saved;
    Device device;
    Manager manager;
    std::unique_ptr<BackEndSound> sound;
    std::unique_ptr<BenchSoundWorld> world;
};
