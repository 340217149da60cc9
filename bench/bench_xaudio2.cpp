// The XAudio2 renderer next to a hand-written loop making the same FAudio and F3DAudio calls, in
// the same run: 128 looping sound sources stand around the listener, each heard, so the
// renderer holds 128 voices. One forced renderWorld (scene selection, the voices' states and
// play positions, F3DAudio per voice, volume, frequency ratio and output matrix) against the
// loop a program would write: a range test per source, then per voice the state query, the
// F3DAudio calculation and the three parameter calls the renderer makes. FAudio's audio
// thread mixes nothing meanwhile: its engine procedure hands out silence and sleeps a quantum.

#include "math/MathLib.h"
#include "sound/SoundSource.h"
#include "sound/xa2/XA2Ext.h"
#include "sound/xa2/XA2SampleStatic.h"
#include "sound/xa2/XA2Sound.h"
#include "sound/xa2/XA2SoundManager.h"

#include "bench/BenchSoundFile.h"
#include "bench/BenchSoundWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int VOICES = 128;

const std::string &file() {
    static const BenchSoundFile made("xaudio2", "1", {"1", "sine", "440"});
    static const std::string path = made.path();
    return path;
}

// Silence, a quantum at a time, without mixing.
void idle_engine(FAudioEngineCallEXT, FAudio *audio, float *output, void *) {
    uint32_t numerator = 0, denominator = 1;
    FAudio_GetProcessingQuantum(audio, &numerator, &denominator);
    memset(output, 0, size_t(numerator) * XA2Ext::getMasteringVoiceDetails().InputChannels * 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// SDL2's disk driver into nothing, and a mixer that mixes nothing.
struct IdleDevice {
    IdleDevice() {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        XA2Ext::setEngineProcedure(idle_engine, nullptr);
    }
    ~IdleDevice() { XA2Ext::setEngineProcedure(nullptr, nullptr); }
};

struct Scene : BenchSoundScene<IdleDevice, XA2SoundManager, XA2Sound> {
    Scene() : BenchSoundScene(file(), VOICES, 100.0f, 1.0f) {}
};

void BM_XA2SoundRenderer(benchmark::State &state) {
    Scene scene;
    scene.sound->renderWorld(1);
    for (auto _ : state)
        scene.sound->renderWorld(1);
}

// What a program placing its voices by hand does each update.
struct PeerVoice {
    SoundSource *node;
    FAudioSourceVoice *voice;
    int frames;
};

void peer_update(const PeerVoice &peer, const mat4 &modelview, int speakers) {
    const SoundSource &node = *peer.node;
    FAudioVoiceState voice_state;
    FAudioSourceVoice_GetState(peer.voice, &voice_state, 0);
    float time = float(voice_state.SamplesPlayed % uint64_t(peer.frames)) / 44100.0f;
    benchmark::DoNotOptimize(time);
    const mat4 &transform = node.getWorldTransform();
    mat3 rotation(modelview);
    vec3 position = modelview * transform.getColumn3(3);
    vec3 front = normalize(rotation * transform.getColumn3(2));
    vec3 top = normalize(rotation * transform.getColumn3(1));
    F3DAUDIO_LISTENER listener = {};
    listener.OrientFront = {0.0f, 0.0f, 1.0f};
    listener.OrientTop = {0.0f, 1.0f, 0.0f};
    F3DAUDIO_CONE cone = {2.0f * node.getConeInnerAngle() * MATH_DEG2RAD,
                          2.0f * node.getConeOuterAngle() * MATH_DEG2RAD,
                          1.0f,
                          node.getConeOuterGain(),
                          1.0f,
                          node.getConeOuterGain(),
                          1.0f,
                          node.getConeOuterGain()};
    F3DAUDIO_DISTANCE_CURVE_POINT points[3] = {
        {0.0f, 1.0f}, {node.getMinDistance() / node.getMaxDistance(), 1.0f}, {1.0f, 0.0f}};
    F3DAUDIO_DISTANCE_CURVE curve = {points, 3};
    F3DAUDIO_EMITTER emitter = {};
    emitter.pCone = &cone;
    emitter.OrientFront = {front.x, front.y, -front.z};
    emitter.OrientTop = {top.x, top.y, -top.z};
    emitter.Position = {position.x, position.y, -position.z};
    emitter.InnerRadius = 2.0f;
    emitter.InnerRadiusAngle = 1.5707964f;
    emitter.ChannelCount = 1;
    emitter.pVolumeCurve = &curve;
    emitter.CurveDistanceScaler = node.getMaxDistance();
    emitter.DopplerScaler = 1.0f;
    float gains[FAUDIO_MAX_AUDIO_CHANNELS] = {};
    F3DAUDIO_DSP_SETTINGS settings = {};
    settings.pMatrixCoefficients = gains;
    settings.SrcChannelCount = 1;
    settings.DstChannelCount = uint32_t(speakers);
    F3DAudioCalculate(XA2Ext::getX3DAudio(), &listener, &emitter,
                      F3DAUDIO_CALCULATE_MATRIX | F3DAUDIO_CALCULATE_DOPPLER, &settings);
    FAudioVoice_SetVolume(peer.voice, node.getGain(), FAUDIO_COMMIT_NOW);
    FAudioSourceVoice_SetFrequencyRatio(peer.voice, node.getPitch() * settings.DopplerFactor,
                                        FAUDIO_COMMIT_NOW);
    FAudioVoice_SetOutputMatrix(peer.voice, XA2Ext::getMasteringVoice(), 1, uint32_t(speakers),
                                gains, FAUDIO_COMMIT_NOW);
}

void BM_HandWrittenPlacement(benchmark::State &state) {
    Scene scene;
    // The renderer's voices stay silent; the peer plays the same sources on its own.
    scene.sound->setEnabled(0);
    scene.sound->renderWorld(1);
    auto *sample = static_cast<XA2SampleStatic *>(scene.world->sources[0]->getSampleStatic());
    std::vector<PeerVoice> peers;
    for (auto &source : scene.world->sources) {
        FAudioSourceVoice *voice = nullptr;
        FAudio_CreateSourceVoice(XA2Ext::getXAudio2(), &voice, &sample->getFormat(), 0, 1024.0f,
                                 nullptr, nullptr, nullptr);
        sample->queueBuffer(voice, 0.0f, 1);
        FAudioSourceVoice_Start(voice, 0, FAUDIO_COMMIT_NOW);
        peers.push_back({source.get(), voice, sample->getFrames()});
    }
    int speakers = int(XA2Ext::getMasteringVoiceDetails().InputChannels);
    for (auto _ : state) {
        const mat4 &modelview = scene.world->player.getModelview();
        vec3 listener = scene.world->player.getIModelview().getColumn3(3);
        FAudioVoice_SetVolume(XA2Ext::getMasteringVoice(), 1.0f, FAUDIO_COMMIT_NOW);
        for (const PeerVoice &peer : peers) {
            float distance = length(peer.node->getWorldTransform().getColumn3(3) - listener);
            if (distance < peer.node->getMaxDistance())
                peer_update(peer, modelview, speakers);
        }
    }
    for (const PeerVoice &peer : peers)
        FAudioVoice_DestroyVoice(peer.voice);
}

} // namespace

BENCHMARK(BM_XA2SoundRenderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenPlacement)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
