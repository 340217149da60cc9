// The OpenAL renderer next to a hand-written loop making the same OpenAL calls, in the same run:
// 10^3 looping sound sources stand around the listener on OpenAL Soft's loopback device, of
// which the 256 pooled OpenAL sources play the nearest. One forced renderWorld (scene query,
// voices, play positions, parameters, reverb sends) against the loop a program would write:
// the nearest 256 by a partial sort, then per source the state and offset queries and the
// parameter calls the renderer makes. No audio is rendered in either.

#include "sound/al/ALExt.h"
#include "sound/al/ALSound.h"
#include "sound/al/ALSoundManager.h"

#include "bench/BenchOpenAL.h"
#include "bench/BenchSoundWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SOURCES = 1000;
constexpr int VOICES = 256;

const std::string &file() {
    static const BenchSoundFile made("openal_renderer", "1", {"1", "sine", "440"});
    static const std::string path = made.path();
    return path;
}

struct LoopbackDevice {
    LoopbackDevice() { ALExt::setDeviceOpener(bench_loopback_open, bench_loopback_attributes); }
    ~LoopbackDevice() { ALExt::setDeviceOpener(nullptr, nullptr); }
};

struct Scene : BenchSoundScene<LoopbackDevice, ALSoundManager, ALSound> {
    Scene() : BenchSoundScene(file(), SOURCES, 100.0f, 0.0f) {}
};

void BM_ALSoundRenderer(benchmark::State &state) {
    Scene scene;
    scene.sound->renderWorld(1);
    for (auto _ : state)
        scene.sound->renderWorld(1);
}

// What a program placing its sources by hand does each update.
struct PeerVoice {
    SoundSource *node;
    ALuint source;
};

void peer_update(const PeerVoice &voice, const mat4 &modelview) {
    ALuint id = voice.source;
    const SoundSource &node = *voice.node;
    ALint state = 0;
    al.alGetSourcei(id, AL_SOURCE_STATE, &state);
    ALfloat offset = 0.0f;
    al.alGetSourcef(id, AL_SEC_OFFSET, &offset);
    al.alSourcei(id, AL_LOOPING, AL_TRUE);
    const mat4 &transform = node.getWorldTransform();
    vec3 position = modelview * transform.getColumn3(3);
    vec3 direction = mat3(modelview) * transform.getColumn3(2);
    al.alSourcef(id, AL_GAIN, node.getGain());
    al.alSourcef(id, AL_PITCH, node.getPitch());
    al.alSource3f(id, AL_POSITION, position.x, position.y, position.z);
    al.alSource3f(id, AL_DIRECTION, direction.x, direction.y, direction.z);
    al.alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    al.alSource3f(id, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    al.alSourcef(id, AL_REFERENCE_DISTANCE, node.getMinDistance());
    al.alSourcef(id, AL_MAX_DISTANCE, node.getMaxDistance());
    al.alSourcef(id, AL_CONE_INNER_ANGLE, 2.0f * node.getConeInnerAngle());
    al.alSourcef(id, AL_CONE_OUTER_ANGLE, 2.0f * node.getConeOuterAngle());
    al.alSourcef(id, AL_CONE_OUTER_GAIN, node.getConeOuterGain());
    al.alSourcef(id, AL_AIR_ABSORPTION_FACTOR, node.getAirAbsorption());
    al.alSourcef(id, AL_ROOM_ROLLOFF_FACTOR, node.getRoomRolloff());
    al.alSourcef(id, AL_CONE_OUTER_GAINHF, node.getConeOuterGainHF());
    al.alSource3i(id, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    al.alSource3i(id, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 1, AL_FILTER_NULL);
}

void BM_HandWrittenPlacement(benchmark::State &state) {
    Scene scene;
    // The renderer's voices stay idle; the peer plays the same sources on its own.
    scene.sound->setEnabled(0);
    scene.sound->renderWorld(1);
    std::vector<ALuint> pooled;
    for (int i = 0; i < VOICES; i++)
        pooled.push_back(scene.sound->allocSource());
    std::vector<std::pair<float, SoundSource *>> nearest(scene.world->sources.size());
    for (auto _ : state) {
        const mat4 &modelview = scene.world->player.getModelview();
        vec3 listener = scene.world->player.getIModelview().getColumn3(3);
        for (size_t i = 0; i < nearest.size(); i++) {
            SoundSource *s = scene.world->sources[i].get();
            float depth = length(s->getWorldTransform().getColumn3(3) - listener);
            nearest[i] = {depth - s->getMaxDistance(), s};
        }
        std::partial_sort(nearest.begin(), nearest.begin() + VOICES, nearest.end());
        al.alListenerf(AL_GAIN, 1.0f);
        for (int i = 0; i < VOICES; i++)
            peer_update({nearest[size_t(i)].second, pooled[size_t(i)]}, modelview);
        benchmark::DoNotOptimize(nearest.data());
    }
}

} // namespace

BENCHMARK(BM_ALSoundRenderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenPlacement)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
