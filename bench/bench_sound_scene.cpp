// The sound scene of a listener in a world of 10^4 sound sources, 200 of whose ranges hold the
// listener, in four overlapping groups limited to 32 sources each: SoundScene::update (the
// spatial index's sphere query, the fast distance estimates, the engine's key sort and the group
// limits), against a loop over every source with exact distances, std::sort and the same
// limits.

#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "sound/NULLSound.h"
#include "sound/SoundScene.h"
#include "sound/SoundSource.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

// Scene builds one fixed world in two forms, engine sources in the spatial index and plain records
// in a vector, with the same index for the same source. One benchmark times SoundScene::update on
// the first form and the other times peerUpdate on the second, both with the listener at the
// origin. After its timed loop the peer benchmark compares the two selections, order included, and
// aborts if they differ, so the timings stand for equal work.
constexpr int NUM_SOURCES = 10000;
constexpr int NUM_AROUND = 200;
constexpr int NUM_GROUPS = 4;
constexpr int LIMIT = 32;

struct PlainSource {
    vec3 position;
    float radius, gain;
    int mask;
};

struct Scene {
    Scene() {
        // The global points into this object, which stays valid because scene() never deletes its
        // instance.
        engine_globals.sound = &sound;
        for (int group = 0; group < NUM_GROUPS; group++)
            sound.setSourceLimit(group, LIMIT);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> far(-500.0f, 500.0f), near(-20.0f, 20.0f),
            small(1.0f, 20.0f), reach(1.0f, 30.0f), loud(0.1f, 1.0f);
        while (int(plain.size()) < NUM_SOURCES) {
            bool around = int(plain.size()) < NUM_AROUND;
            PlainSource s;
            if (around) {
                s.position = vec3(near(random), near(random), near(random));
                // The radius exceeds the distance to the origin by 1 to 30, so the first
                // NUM_AROUND sources all hold the listener.
                s.radius = length(s.position) + reach(random);
            } else {
                s.position = vec3(far(random), far(random), far(random));
                s.radius = small(random);
                // A far source that would reach the origin is drawn again: nothing was pushed, so
                // the loop's count stands still. That keeps the number of sources around the
                // listener at exactly 200.
                if (length(s.position) <= s.radius)
                    continue;
            }
            s.gain = loud(random);
            // Masks run from 1 to 15, so every source belongs to at least one of the four groups.
            s.mask = 1 + int(random() % 15);
            plain.push_back(s);
            auto source = std::make_unique<SoundSource>();
            source->setWorldTransform(translate(s.position));
            source->setMaxDistance(s.radius);
            source->setGain(s.gain);
            source->setSourceMask(s.mask);
            sources.push_back(std::move(source));
        }
        spatial.update();
        spatial.flush();
    }

    NULLSound sound;
    WorldSpatial spatial;
    std::vector<std::unique_ptr<SoundSource>> sources;
    std::vector<PlainSource> plain;
};

Scene &scene() {
    static Scene *instance = new Scene();
    return *instance;
}

// The peer: every source tested with its exact distance, the keys sorted by std::sort, then the
// same group limits.
void peerUpdate(const std::vector<PlainSource> &sources, const vec3 &listener, int source_mask,
                std::vector<std::pair<float, int>> &keys, std::vector<int> &kept) {
    keys.clear();
    for (int i = 0; i < int(sources.size()); i++) {
        const PlainSource &s = sources[i];
        float distance = length(s.position - listener);
        // The key is the distance to the edge of the range, lowest first: a source 10 away with
        // radius 15 gets -5 and sorts ahead of one 10 away with radius 12, at -2. Equal keys fall
        // back to the lower index.
        if (distance <= s.radius && (s.mask & source_mask) != 0 && s.gain > 1e-6f)
            keys.emplace_back(distance - s.radius, i);
    }
    std::sort(keys.begin(), keys.end());
    int counts[NUM_GROUPS] = {};
    kept.clear();
    for (const auto &[key, index] : keys) {
        bool full = false, room = false;
        for (int group = 0; group < NUM_GROUPS; group++) {
            // The count is compared before it is raised, so the 33rd source of a group finds 32
            // and sets full.
            if ((sources[index].mask & (1 << group)) == 0)
                continue;
            (counts[group]++ >= LIMIT ? full : room) = true;
        }
        // A source is dropped only if all its groups are full. With mask 3, group 0 at 32 and
        // group 1 at 10, both flags are set and it is kept, raising the counts to 33 and 11.
        if (room || !full)
            kept.push_back(index);
    }
}

void BM_SoundSceneUpdate(benchmark::State &state) {
    // Called for its effect: it creates the sources and sets the global sound before the first
    // update.
    scene();
    SoundScene sound_scene;
    for (auto _ : state) {
        sound_scene.update(vec3(0.0f), -1, 0);
        benchmark::DoNotOptimize(sound_scene.getNumSources());
    }
    state.counters["selected"] = sound_scene.getNumSources();
}
BENCHMARK(BM_SoundSceneUpdate)->Unit(benchmark::kMicrosecond);

void BM_SoundScenePeer(benchmark::State &state) {
    Scene &s = scene();
    std::vector<std::pair<float, int>> keys;
    std::vector<int> kept;
    // Keeps the growth of the key list out of the timing.
    keys.reserve(NUM_SOURCES);
    for (auto _ : state) {
        peerUpdate(s.plain, vec3(0.0f), -1, keys, kept);
        benchmark::DoNotOptimize(kept.data());
    }
    // Both sides hear the same sources in the same order.
    SoundScene sound_scene;
    sound_scene.update(vec3(0.0f), -1, 0);
    std::vector<int> heard;
    for (SoundSource *source : sound_scene.getSources()) {
        // Turns the source pointer back into its index. A pointer that is not found gives 10000,
        // which no kept index equals, so the comparison below fails.
        auto it = std::find_if(s.sources.begin(), s.sources.end(),
                               [source](const auto &made) { return made.get() == source; });
        heard.push_back(int(it - s.sources.begin()));
    }
    if (heard != kept) {
        std::fprintf(stderr, "the scene kept %d sources, the peer %d, or in another order\n",
                     int(heard.size()), int(kept.size()));
        std::abort();
    }
    state.counters["selected"] = double(kept.size());
}
BENCHMARK(BM_SoundScenePeer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
