// The OpenAL samples on OpenAL Soft's loopback device: formats and refusals, the chunk of a
// stream, and streams rendered in step with their refill against the decoded file (sox,
// oggdec) through numpy.

#include "sound/al/ALSampleStatic.h"
#include "sound/al/ALSampleStream.h"
#include "sound/al/ALWrapper.h"
#include "tests/sound/al/ALLoopback.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The sound files are made once for the suite, while each test gets its own device and log.
// Members are built in order and destroyed in reverse, so log exists before loopback opens the
// device and until it has closed it. Samples and streams are locals of the tests and so go before
// the device, except where a test closes it by hand.
class ALSampleTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        media = new MediaFolder("al_sample");
        // Each channel has its own pitch, so swapped or mixed channels can't match the reference.
        media->run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "tone.wav", "synth", "5",
                    "sine", "440", "sine", "660", "gain", "-3"});
        media->run({"oggenc", "-Q", "-o", "tone.oga", "tone.wav"});
        // Vorbis is lossy, so the reference for tone.oga is oggdec's decoding of it and not
        // tone.wav. This needs tone.oga, which needs tone.wav, so the three commands keep this
        // order.
        media->run({"oggdec", "-Q", "-R", "-o", "tone_oga.raw", "tone.oga"});
        media->run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "loop.wav", "synth",
                    "0.3", "sine", "300", "sine", "500", "gain", "-3"});
        media->run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "mono22.wav", "synth",
                    "1", "sine", "440", "gain", "-3"});
        media->run({"sox", "-n", "-r", "11025", "-c", "2", "-b", "16", "stereo11.wav", "synth",
                    "1", "sine", "440", "gain", "-3"});
        media->run({"sox", "-n", "-r", "11025", "-c", "1", "-b", "16", "mono11.wav", "synth",
                    "0.1", "sine", "440"});
        for (int channels = 1; channels <= 8; channels++) {
            std::string file = "ch" + std::to_string(channels);
            // Plain PCM headers, which the reader takes for every channel count.
            media->run({"sox", "-n", "-r", "22050", "-c", std::to_string(channels), "-b", "16",
                        "-t", "wavpcm", file + ".wav", "synth", "0.2", "sine", "300", "gain",
                        "-3"});
        }
        // Headerless samples, the form in which al_render_check gets its reference.
        for (const char *file : {"tone", "loop"})
            media->run({"sox", std::string(file) + ".wav", "-t", "raw", std::string(file) + ".raw"});
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    static std::string path(const std::string &file) { return media->path(file); }

    // A stream started on a fresh source at the listener.
    std::unique_ptr<ALSampleStream> start(const std::string &file, int loop = 0) {
        auto stream = std::make_unique<ALSampleStream>(path(file).c_str());
        stream->setTime(0.0f);
        stream->setLoop(loop);
        stream->setSource(loopback.source());
        stream->play();
        // By now the source holds two quarter-second buffers. Whatever is rendered beyond that
        // needs update(), which render calls only when it is given the stream.
        al.alSourcePlay(stream->getSource());
        return stream;
    }

    static MediaFolder *media;
    LogRecorder log;
    ALLoopback loopback;
};

MediaFolder *ALSampleTest::media = nullptr;

// The render is the file, from its first sample, without a gap, at full gain.
void expect_heard_whole(const RenderCheck &check, const char *what) {
    // Full gain relies on ALLoopback::source(), which places the source at the listener and sends
    // its channels straight to the output. These are EXPECTs, so one failure still shows the other
    // measures.
    EXPECT_EQ(check.lag, 0) << what;
    EXPECT_LT(check.silence_ms, 1.0) << what;
    EXPECT_NEAR(check.gain, 1.0, 1e-3) << what;
    EXPECT_LT(check.difference, 1e-4) << what;
}

TEST_F(ALSampleTest, StreamChunksAreAQuarterSecondOfWholeFrames) {
    // If the manager didn't start, loopback.sound stays null and source() would dereference it, so
    // each test stops here.
    ASSERT_EQ(loopback.started, 1);
    const struct {
        const char *file;
        size_t memory;
    } cases[] = {
        {"tone.wav", 88200},     // 44100 Hz stereo: 44100-byte chunks
        {"mono11.wav", 11024},   // 11025 Hz mono: 5512
        {"mono22.wav", 22048},   // 22050 Hz mono: 11025 rounded down to whole frames
        {"stereo11.wav", 22048}, // 11025 Hz stereo: 11025 rounded down to whole frames
    };
    for (const auto &c : cases) {
        ALSampleStream stream(path(c.file).c_str());
        // The memory is that of two chunks. For stereo11.wav a second is 11025 * 4 = 44100 bytes
        // and a quarter of it 11025; whole 4-byte frames make that 11024, and two chunks 22048.
        EXPECT_EQ(stream.getMemoryUsage(), c.memory) << c.file;
        // The nominal time, exact even where rounding shortens the chunk: 5512 bytes of mono11.wav
        // are 2756 frames, slightly under 0.25 s.
        EXPECT_EQ(stream.getBufferTime(), 0.25f) << c.file;
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(ALSampleTest, StaticSamplesOfEveryOpenALChannelCountAreUploaded) {
    ASSERT_EQ(loopback.started, 1);
    // OpenAL has buffer formats for these counts: mono, stereo, quad, 5.1, 6.1 and 7.1. Files of 3
    // and 5 channels belong to the test of refusals.
    for (int channels : {1, 2, 4, 6, 7, 8}) {
        std::string file = "ch" + std::to_string(channels) + ".wav";
        media->run({"sox", file, "-t", "raw", "ch.raw"});
        // The bare sample bytes: 0.2 s at 22050 Hz is 4410 frames, so six channels of 16 bits give
        // 52920. ch.raw is overwritten on each pass.
        size_t bytes = media->read("ch.raw").size();
        ALSampleStatic sample(path(file).c_str());
        ALint size = 0, stored_channels = 0;
        al.alGetBufferi(sample.getBuffer(), AL_SIZE, &size);
        al.alGetBufferi(sample.getBuffer(), AL_CHANNELS, &stored_channels);
        EXPECT_EQ(size_t(size), bytes) << file;
        EXPECT_EQ(sample.getMemoryUsage(), bytes) << file;
        EXPECT_EQ(stored_channels, channels) << file;
        EXPECT_NEAR(sample.getLength(), 0.2f, 1e-4f) << file;
        ALuint source = loopback.source();
        al.alSourcei(source, AL_BUFFER, ALint(sample.getBuffer()));
        al.alSourcePlay(source);
        // 50 ms, well inside the 0.2 s sample, so the source is still playing when the peak is
        // taken.
        std::vector<float> out = loopback.render(2205);
        float peak = 0.0f;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.1f) << file << " is heard";
        // The sample is destroyed at the end of this pass, and OpenAL refuses to delete a buffer
        // that a source still holds. So the source is stopped and its buffer detached before it
        // returns to the pool.
        al.alSourceStop(source);
        al.alSourcei(source, AL_BUFFER, 0);
        loopback.sound->freeSource(source);
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(ALSampleTest, AStaticSamplePlaysItsDecodedFile) {
    ASSERT_EQ(loopback.started, 1);
    ALSampleStatic sample(path("loop.wav").c_str());
    ALuint source = loopback.source();
    al.alSourcei(source, AL_BUFFER, ALint(sample.getBuffer()));
    al.alSourcePlay(source);
    // 13230 frames are 0.3 s, the whole of loop.wav.
    expect_heard_whole(al_render_check(*media, loopback.render(13230), "loop.raw", 2), "static");
    al.alSourceStop(source);
    al.alSourcei(source, AL_BUFFER, 0);
}

TEST_F(ALSampleTest, UnplayableFilesGiveEmptySamples) {
    ASSERT_EQ(loopback.started, 1);
    for (int channels : {3, 5}) {
        std::string file = path("ch" + std::to_string(channels) + ".wav");
        // A recorder for this pass alone, so that the exact list below holds one message from each
        // constructor, the static sample's first.
        LogRecorder one;
        ALSampleStatic sample(file.c_str());
        ALSampleStream stream(file.c_str());
        EXPECT_EQ(sample.getLength(), 0.0f);
        EXPECT_EQ(sample.getBuffer(), 0u);
        EXPECT_EQ(stream.getLength(), 0.0f);
        EXPECT_EQ(stream.fill_buffer(), 0u);
        std::string bad = " number of channels " + std::to_string(channels) + " in \"" + file +
                          "\" file\n";
        EXPECT_EQ(one.texts("e"),
                  (std::vector<std::string>{"ALSampleStatic::ALSampleStatic(): bad" + bad,
                                            "ALSampleStream::ALSampleStream(): bad" + bad}));
    }
    std::string missing = path("missing.wav");
    LogRecorder one;
    ALSampleStatic sample(missing.c_str());
    ALSampleStream stream(missing.c_str());
    EXPECT_EQ(sample.getBuffer(), 0u);
    EXPECT_EQ(stream.getTime(), 0.0f);
    EXPECT_EQ(stream.fill_buffer(), 0u);
    // Nothing is expected of the result; the call must merely be harmless on a stream without a
    // file.
    stream.setTime(1.0f);
    std::string load = "(): can't load \"" + missing + "\" file\n";
    // Each failed constructor leaves two errors, its own being the second, hence places 1 and 3.
    // The messages at 0 and 2 are not compared.
    EXPECT_EQ(one.texts("e").at(1), "ALSampleStatic::ALSampleStatic" + load);
    EXPECT_EQ(one.texts("e").at(3), "ALSampleStream::ALSampleStream" + load);
}

// The cache deletes what it still holds after the manager has closed the device and forgotten
// the library: the buffers went with the device, and nothing calls into the library.
TEST_F(ALSampleTest, SamplesThatOutliveTheDeviceLetGoQuietly) {
    ASSERT_EQ(loopback.started, 1);
    auto sample = std::make_unique<ALSampleStatic>(path("loop.wav").c_str());
    auto stream = std::make_unique<ALSampleStream>(path("loop.wav").c_str());
    // The sound goes while the device is still open, the same order as in ALLoopback's destructor,
    // which later finds this pointer empty.
    loopback.sound.reset();
    ALExt::shutdown();
    ALWrapper::shutdown();
    sample.reset();
    stream.reset();
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(ALSampleTest, StreamsPlayTheirDecodedFileWithoutAGap) {
    ASSERT_EQ(loopback.started, 1);
    const struct {
        const char *file;
        const char *raw;
    } cases[] = {{"tone.wav", "tone.raw"}, {"tone.oga", "tone_oga.raw"}};
    for (const auto &c : cases) {
        std::unique_ptr<ALSampleStream> stream = start(c.file);
        EXPECT_EQ(stream->getNumVoices(), 1);
        // Five seconds are the whole file, twenty chunks, so the two buffers are refilled many
        // times over.
        expect_heard_whole(
            al_render_check(*media, loopback.render(5 * 44100, stream.get()), c.raw, 2), c.file);
        // Another 100 ms takes the source past its last buffer; a source stops by itself once its
        // queue is played out.
        loopback.render(4410, stream.get());
        ALint state = 0;
        al.alGetSourcei(stream->getSource(), AL_SOURCE_STATE, &state);
        EXPECT_EQ(state, AL_STOPPED) << c.file << " ends after its last buffer";
        stream->stop();
        EXPECT_EQ(stream->getNumVoices(), 0);
        // Starts at -1 so that a query that writes nothing can't pass for an empty queue.
        ALint queued = -1;
        al.alGetSourcei(stream->getSource(), AL_BUFFERS_QUEUED, &queued);
        EXPECT_EQ(queued, 0);
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(ALSampleTest, ALoopingStreamWrapsWithoutAGap) {
    ASSERT_EQ(loopback.started, 1);
    std::string once = media->read("loop.raw");
    std::string tiled;
    // At four bytes a frame, 10 s are 1764000 bytes and one loop is 52920, so 34 copies are joined
    // and the reference is a little longer than the render.
    while (tiled.size() < 10 * 44100 * 4)
        tiled += once;
    media->write("tiled.raw", tiled);
    std::unique_ptr<ALSampleStream> stream = start("loop.wav", 1);
    // A chunk is 11025 frames and the loop 13230, so the wraps fall inside chunks: the first comes
    // 2205 frames into the second chunk.
    expect_heard_whole(
        al_render_check(*media, loopback.render(10 * 44100, stream.get()), "tiled.raw", 2),
        "10 s of a 0.3 s loop");
    stream->stop();
}

TEST_F(ALSampleTest, ALateRefillResumesAtTheNextSampleOfTheFile) {
    ASSERT_EQ(loopback.started, 1);
    std::unique_ptr<ALSampleStream> stream = start("tone.wav");
    std::vector<float> before = loopback.render(26460); // 0.6 s, no refill: the queue runs dry
    ALint state = 0;
    al.alGetSourcei(stream->getSource(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    // The test doesn't start the source again, so update() has to both refill the queue and
    // restart the stopped source.
    stream->update();
    std::vector<float> after = loopback.render(2 * 44100, stream.get());
    // What was heard, without the silence of the wait, is the file from its start.
    std::vector<float> heard(before.begin(), before.begin() + 22050 * 2);
    // Of the 26460 frames rendered before the refill only the first 22050, two buffers, carried
    // sound. The 4410 silent ones are left out, so any sample lost or repeated at the join would
    // show as a difference.
    heard.insert(heard.end(), after.begin(), after.end());
    expect_heard_whole(al_render_check(*media, heard, "tone.raw", 2), "a late refill");
    stream->stop();
}

TEST_F(ALSampleTest, StreamsOfOtherRatesAndChannelsSound) {
    ASSERT_EQ(loopback.started, 1);
    for (const char *file : {"mono22.wav", "stereo11.wav"}) {
        std::unique_ptr<ALSampleStream> stream = start(file);
        // These files are resampled to the device's 44100 Hz, so the test checks loudness and not
        // equality with the file. One window is 441 stereo frames, 882 floats, and holds over four
        // periods of the 440 Hz tone, so its peak can't fall on a quiet part of the wave.
        std::vector<float> out = loopback.render(44100, stream.get());
        // Every 10 ms of the second is heard.
        for (size_t at = 0; at + 882 <= out.size(); at += 882) {
            float peak = 0.0f;
            for (size_t i = at; i < at + 882; i++)
                peak = std::max(peak, std::fabs(out[i]));
            ASSERT_GT(peak, 0.1f) << file << " at frame " << at / 2;
        }
        stream->stop();
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(ALSampleTest, ARefillOfOneFinishedBufferQueuesTheNext) {
    ASSERT_EQ(loopback.started, 1);
    std::unique_ptr<ALSampleStream> stream = start("tone.wav");
    // One buffer and 10 ms more: the first is finished and the second is playing. No stream is
    // passed, so the finished buffer stays on the queue until the update() below.
    loopback.render(11025 + 441);
    ALint processed = 0, queued = 0;
    al.alGetSourcei(stream->getSource(), AL_BUFFERS_PROCESSED, &processed);
    ASSERT_EQ(processed, 1);
    stream->update();
    al.alGetSourcei(stream->getSource(), AL_BUFFERS_PROCESSED, &processed);
    al.alGetSourcei(stream->getSource(), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(queued, 2);
    // The time runs with what has been read from the file, not with what has been heard: two
    // chunks at the start and one refill make 0.75 s, though only 0.26 s were rendered.
    EXPECT_NEAR(stream->getTime(), 0.75f, 1e-3f);
    // Stopping the source marks its remaining buffers as processed; OpenAL won't unqueue buffers
    // that are still pending.
    al.alSourceStop(stream->getSource());
    stream->stop();
}

} // namespace
