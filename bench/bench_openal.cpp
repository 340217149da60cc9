// The OpenAL streams next to a hand-written OpenAL streaming loop, in the same run: 64 streams of
// a 10-second stereo WAV play on OpenAL Soft's loopback device, which renders 10 s of audio in
// 10 ms calls; after each call every stream is refilled, through ALSampleStream::update, or
// through the loop a program would write over the same reader (SoundFile), the same two
// quarter-second buffers per stream and the same OpenAL calls. The render itself is in both.
// The file is made by sox at the first use and removed at exit.

#include "sound/SoundFile.h"
#include "sound/al/ALExt.h"
#include "sound/al/ALSampleStream.h"
#include "sound/al/ALSound.h"
#include "sound/al/ALSoundManager.h"

#include "bench/BenchOpenAL.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int STREAMS = 64;
constexpr int STEP = 441;
constexpr int STEPS = 1000;
constexpr int CHUNK = 44100;

const std::string &file() {
    static const BenchSoundFile made("openal", "2", {"10", "sine", "440", "sine", "660"});
    static const std::string path = made.path();
    return path;
}

// The back end on the loopback device, and its renderer of one step.
struct Loopback {
    Loopback() {
        ALExt::setDeviceOpener(bench_loopback_open, bench_loopback_attributes);
        manager.init();
        sound.reset(static_cast<ALSound *>(manager.createSound()));
        render_samples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            al.alcGetProcAddress(ALExt::getDevice(), "alcRenderSamplesSOFT"));
    }
    ~Loopback() {
        sound.reset();
        ALExt::setDeviceOpener(nullptr, nullptr);
    }
    void render() { render_samples(ALExt::getDevice(), out.data(), STEP); }

    ALSoundManager manager;
    std::unique_ptr<ALSound> sound;
    LPALCRENDERSAMPLESSOFT render_samples = nullptr;
    std::vector<float> out = std::vector<float>(STEP * 2);
};

void BM_ALSampleStream(benchmark::State &state) {
    Loopback loopback;
    for (auto _ : state) {
        std::vector<std::unique_ptr<ALSampleStream>> streams;
        for (int i = 0; i < STREAMS; i++) {
            streams.push_back(std::make_unique<ALSampleStream>(file().c_str()));
            streams.back()->setSource(loopback.sound->allocSource());
            streams.back()->play();
            al.alSourcePlay(streams.back()->getSource());
        }
        for (int step = 0; step < STEPS; step++) {
            loopback.render();
            for (auto &stream : streams)
                stream->update();
        }
        for (auto &stream : streams) {
            al.alSourceStop(stream->getSource());
            stream->stop();
            loopback.sound->freeSource(stream->getSource());
        }
    }
}

// What a program streaming with OpenAL by hand does.
struct PeerStream {
    std::unique_ptr<SoundFile> reader;
    ALuint source = 0;
    ALuint buffers[2] = {};
    std::vector<char> data = std::vector<char>(CHUNK);

    // The buffer refilled and queued; 0 at the end of the file.
    ALuint queue(ALuint buffer) {
        int got = reader->read(data.data(), CHUNK);
        if (got <= 0)
            return 0;
        al.alBufferData(buffer, AL_FORMAT_STEREO16, data.data(), got, 44100);
        al.alSourceQueueBuffers(source, 1, &buffer);
        return buffer;
    }
    void refill() {
        ALint processed = 0;
        al.alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint done = 0;
            al.alSourceUnqueueBuffers(source, 1, &done);
            queue(done);
        }
    }
};

void BM_HandWrittenStream(benchmark::State &state) {
    Loopback loopback;
    for (auto _ : state) {
        std::vector<PeerStream> streams(STREAMS);
        for (PeerStream &stream : streams) {
            stream.reader.reset(SoundFile::load(file().c_str()));
            stream.source = loopback.sound->allocSource();
            al.alGenBuffers(2, stream.buffers);
            stream.queue(stream.buffers[0]);
            stream.queue(stream.buffers[1]);
            al.alSourcePlay(stream.source);
        }
        for (int step = 0; step < STEPS; step++) {
            loopback.render();
            for (PeerStream &stream : streams)
                stream.refill();
        }
        for (PeerStream &stream : streams) {
            al.alSourceStop(stream.source);
            al.alSourcei(stream.source, AL_BUFFER, 0);
            al.alDeleteBuffers(2, stream.buffers);
            loopback.sound->freeSource(stream.source);
        }
    }
}

BENCHMARK(BM_ALSampleStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenStream)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
