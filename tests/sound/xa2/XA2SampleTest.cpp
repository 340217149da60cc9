// The XAudio2 samples on FAudio through SDL2's disk driver, in step with the test: wave formats
// and refusals, the buffers they submit, and streams mixed in step with their refill against
// the decoded file (sox, oggdec) through numpy. Also what the back end relies on of FAudio: a
// voice's count of samples played restarts after each buffer that ends a stream.

#include "sound/xa2/XA2SampleStatic.h"
#include "sound/xa2/XA2SampleStream.h"
#include "tests/sound/xa2/XA2Lockstep.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Fixture of the sample tests. The media files are made once for the suite, while each test gets a
// new device in lockstep and its own voices. Samples are fed to bare source voices with no
// renderer between them, so what is heard or submitted comes from the sample classes alone. A test
// moves time by calling lockstep.render and, for streams, passes update as the refill that the
// sound thread would do.
class XA2SampleTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        media = new MediaFolder("xa2_sample");
        // Two sines of different pitch, one to a channel, so swapped or merged channels would not
        // match the reference. The gain of -3 dB scales the samples to about 0.71, which leaves
        // room below full scale.
        media->run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", "tone.wav", "synth", "2",
                    "sine", "440", "sine", "660", "gain", "-3"});
        media->run({"oggenc", "-Q", "-o", "tone.oga", "tone.wav"});
        // Vorbis is lossy, so the stream is held against what oggdec makes of the same file and
        // not against tone.wav.
        media->run({"oggdec", "-Q", "-R", "-o", "tone_oga.raw", "tone.oga"});
        media->run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", "loop.wav", "synth", "0.3",
                    "sine", "300", "sine", "500", "gain", "-3"});
        media->run({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", "ten.wav", "synth", "10",
                    "sine", "440", "gain", "-3"});
        // Name, rate and channels. The last three lie outside what the samples accept and are used
        // for the refusals; the others are played or have their headers checked.
        const std::vector<std::string> formats[] = {
            {"mono22.wav", "22050", "1"}, {"ch6.wav", "22050", "6"}, {"ch8.wav", "11025", "8"},
            {"ch9.wav", "22050", "9"},    {"slow.wav", "800", "1"},  {"fast.wav", "256000", "1"}};
        // The wavpcm type makes sox write a plain PCM header even for more than two channels,
        // where its wav type would write the extensible one.
        for (const auto &f : formats)
            media->run({"sox", "-n", "-r", f[1], "-c", f[2], "-b", "16", "-t", "wavpcm", f[0],
                        "synth", "0.5", "sine", "300", "gain", "-3"});
        // Headerless 16-bit interleaved samples, the references for the renders. At 4 bytes a
        // frame the 0.3 s loop comes to 14400 * 4 = 57600 bytes.
        for (const char *file : {"tone", "loop"})
            media->run(
                {"sox", std::string(file) + ".wav", "-t", "raw", std::string(file) + ".raw"});
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    static std::string path(const std::string &file) { return media->path(file); }

    // The body runs before the members are destroyed, so the voices go while the lockstep's engine
    // still exists. The samples and streams are locals of the tests and are gone by then.
    ~XA2SampleTest() override {
        for (FAudioSourceVoice *voice : voices)
            xa2.FAudioVoice_DestroyVoice(voice);
    }

    // The fixture owns the returned voice and destroys it at the end of the test. With no send
    // list the voice plays straight into the mastering voice. The result of 0 also serves as
    // FAudio's own verdict on the format.
    FAudioSourceVoice *voiceFor(const FAudioWaveFormatEx &format) {
        FAudioSourceVoice *voice = nullptr;
        EXPECT_EQ(xa2.FAudio_CreateSourceVoice(XA2Ext::getXAudio2(), &voice, &format, 0, 1024.0f,
                                               nullptr, nullptr, nullptr),
                  0u);
        voices.push_back(voice);
        return voice;
    }
    // A stream started on a voice of its own.
    std::unique_ptr<XA2SampleStream> start(const std::string &file, int loop = 0) {
        auto stream = std::make_unique<XA2SampleStream>(path(file).c_str());
        // Position and loop are set before the first chunks are filled, since both decide what
        // those chunks hold. When start returns, two chunks are queued and the voice is running,
        // but nothing is heard until the test renders.
        stream->setTime(0.0f);
        stream->setLoop(loop);
        stream->setVoice(voiceFor(stream->getFormat()));
        stream->play();
        // A new source voice is stopped; without this call the queue would wait and every render
        // would be silent.
        xa2.FAudioSourceVoice_Start(stream->getVoice(), 0, FAUDIO_COMMIT_NOW);
        return stream;
    }
    FAudioVoiceState state(FAudioSourceVoice *voice) {
        FAudioVoiceState result;
        // Flags of 0 ask for the count of samples played as well as the queue, and the tests read
        // both.
        xa2.FAudioSourceVoice_GetState(voice, &result, 0);
        return result;
    }
    // What numpy says of a stereo render against a decoded file.
    void expectHeardWhole(const std::vector<float> &render, const std::string &reference,
                          const char *what) {
        // The script reads raw 32-bit floats, so the vector is written byte for byte, 4 bytes a
        // sample.
        media->write("render.f32",
                     std::string(reinterpret_cast<const char *>(render.data()), render.size() * 4));
        std::string out =
            media->output({"/usr/bin/python3", VELORIN_SOUND_SCRIPTS "/render_check.py",
                           media->path("render.f32"), media->path(reference), "2", "48000"});
        int lag = -1;
        // The starting values fail the checks below. If the script prints nothing that can be
        // parsed, lag stays -1 and gain stays 0, so a broken run cannot pass as a good one.
        double silence_ms = 0.0, gain = 0.0, difference = 0.0;
        sscanf(out.c_str(), "lag %d\nsilence_ms %lf\ngain %lf\ndifference %lf", &lag, &silence_ms,
               &gain, &difference);
        EXPECT_EQ(lag, 0) << what;
        // Below 1 ms, which is 48 frames at 48000 Hz. A gap of even one 480-frame quantum would
        // show.
        EXPECT_LT(silence_ms, 1.0) << what;
        EXPECT_NEAR(gain, 1.0, 1e-3) << what;
        EXPECT_LT(difference, 1e-4) << what;
    }

    static MediaFolder *media;
    LogRecorder log;
    XA2Lockstep lockstep;
    std::vector<FAudioSourceVoice *> voices;
};

MediaFolder *XA2SampleTest::media = nullptr;

// Any channel count that FAudio maps onto speakers (1 to 8) is taken, with plain PCM headers.
TEST_F(XA2SampleTest, WaveFormatsArePlainPCMOfTheFile) {
    ASSERT_EQ(lockstep.started, 1);
    const struct {
        const char *file;
        int channels;
        int rate;
    } cases[] = {{"tone.wav", 2, 48000},
                 {"mono22.wav", 1, 22050},
                 {"ch6.wav", 6, 22050},
                 {"ch8.wav", 8, 11025},
                 {"tone.oga", 2, 48000}};
    for (const auto &c : cases) {
        XA2SampleStatic sample(path(c.file).c_str());
        XA2SampleStream stream(path(c.file).c_str());
        // The static sample and the stream must describe a file alike. For the 6-channel file at
        // 22050 Hz a frame takes 12 bytes and a second 264600.
        for (const FAudioWaveFormatEx *format : {&sample.getFormat(), &stream.getFormat()}) {
            EXPECT_EQ(format->wFormatTag, 1) << c.file;
            EXPECT_EQ(format->nChannels, c.channels) << c.file;
            EXPECT_EQ(format->nSamplesPerSec, uint32_t(c.rate)) << c.file;
            EXPECT_EQ(format->nAvgBytesPerSec, uint32_t(c.rate * c.channels * 2)) << c.file;
            EXPECT_EQ(format->nBlockAlign, c.channels * 2) << c.file;
            EXPECT_EQ(format->wBitsPerSample, 16) << c.file;
            EXPECT_EQ(format->cbSize, 0) << c.file << ": no bytes follow a PCM format";
        }
        // Creating a voice shows that FAudio takes the header, which the field checks alone do not
        // prove.
        voiceFor(sample.getFormat());
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(XA2SampleTest, FilesFAudioCannotPlayGiveEmptySamples) {
    ASSERT_EQ(lockstep.started, 1);
    const struct {
        const char *file;
        const char *reason;
    } cases[] = {{"ch9.wav", "bad number of channels 9"},
                 {"slow.wav", "bad frequency 800"},
                 {"fast.wav", "bad frequency 256000"}};
    for (const auto &c : cases) {
        std::string file = path(c.file);
        // A recorder for each case, so its list holds the errors of these two constructors and of
        // no earlier file.
        LogRecorder one;
        XA2SampleStatic sample(file.c_str());
        XA2SampleStream stream(file.c_str());
        EXPECT_EQ(sample.getLength(), 0.0f) << c.file;
        EXPECT_EQ(sample.getFrames(), 0) << c.file;
        EXPECT_EQ(stream.getLength(), 0.0f) << c.file;
        EXPECT_EQ(stream.fill_buffer(), 0) << c.file;
        std::string tail = std::string(" ") + c.reason + " in \"" + file + "\" file\n";
        // Both classes give the same reason and the same tail; only the constructor's name
        // differs. The order follows the order in which the two were made.
        EXPECT_EQ(one.texts("e"),
                  (std::vector<std::string>{"XA2SampleStatic::XA2SampleStatic():" + tail,
                                            "XA2SampleStream::XA2SampleStream():" + tail}));
    }
    std::string missing = path("missing.wav");
    LogRecorder one;
    SubmittedBuffers submitted;
    XA2SampleStatic sample(missing.c_str());
    XA2SampleStream stream(missing.c_str());
    // An empty sample has no usable format to make a voice from, so a good file lends its own. It
    // loads without errors, which keeps the indices below valid.
    XA2SampleStatic tone(path("tone.wav").c_str());
    EXPECT_EQ(sample.queueBuffer(voiceFor(tone.getFormat()), 0.0f, 1), 0);
    EXPECT_EQ(submitted.list.size(), 0u) << "an empty sample submits nothing";
    EXPECT_EQ(stream.getTime(), 0.0f);
    stream.setTime(1.0f);
    EXPECT_EQ(stream.getQueuedTime(2), 0.0f);
    std::string load = "(): can't load \"" + missing + "\" file\n";
    // Each failed constructor leaves two errors, and the sample class's own is the second. That
    // puts the static sample's at index 1 and the stream's at index 3.
    EXPECT_EQ(one.texts("e").at(1), "XA2SampleStatic::XA2SampleStatic" + load);
    EXPECT_EQ(one.texts("e").at(3), "XA2SampleStream::XA2SampleStream" + load);
}

// A 10 s sample at 44100 Hz: 441000 frames.
TEST_F(XA2SampleTest, AStaticBufferBeginsAtItsTimeAndLoopsTheWholeSample) {
    ASSERT_EQ(lockstep.started, 1);
    XA2SampleStatic sample(path("ten.wav").c_str());
    ASSERT_EQ(sample.getFrames(), 441000);
    EXPECT_NEAR(sample.getLength(), 10.0f, 1e-6f);
    // With a loop the time wraps over the 10 s: -2.5 becomes 7.5 s, frame 330750, and 12.5 becomes
    // 2.5 s, frame 110250. Without one it is clamped, and 20 s gives 440999, the last frame, so
    // one frame is left to play. A PlayLength of 0 would mean the whole buffer to XAudio2. NAN
    // becomes 0.
    const struct {
        float time;
        int loop;
        uint32_t begin;
    } cases[] = {{2.5f, 1, 110250}, {2.5f, 0, 110250}, {-2.5f, 1, 330750}, {12.5f, 1, 110250},
                 {NAN, 1, 0},       {-1.0f, 0, 0},     {20.0f, 0, 440999}, {0.0f, 1, 0}};
    FAudioSourceVoice *voice = voiceFor(sample.getFormat());
    for (const auto &c : cases) {
        SubmittedBuffers submitted;
        EXPECT_EQ(sample.queueBuffer(voice, c.time, c.loop), 441000) << c.time;
        // Drops the buffer again, so one voice can serve all the cases. The recorder copied the
        // structure, so its fields can still be read.
        xa2.FAudioSourceVoice_FlushSourceBuffers(voice);
        ASSERT_EQ(submitted.list.size(), 1u);
        const FAudioBuffer &buffer = submitted.list[0].buffer;
        EXPECT_EQ(buffer.Flags, uint32_t(FAUDIO_END_OF_STREAM));
        EXPECT_EQ(buffer.AudioBytes, 882000u);
        EXPECT_EQ(buffer.PlayBegin, c.begin) << c.time;
        EXPECT_EQ(buffer.PlayLength, 441000u - c.begin) << c.time;
        // Begin and length of 0 loop the buffer from its first frame to its last, wherever play
        // began: a start at 2.5 s still returns to 0 and not to 2.5 s.
        EXPECT_EQ(buffer.LoopBegin, 0u);
        EXPECT_EQ(buffer.LoopLength, 0u);
        // 255 is XAudio2's count for a loop without end.
        EXPECT_EQ(buffer.LoopCount, c.loop ? 255u : 0u) << c.time;
        EXPECT_EQ(buffer.pContext, nullptr);
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(XA2SampleTest, AStaticSamplePlaysItsDecodedFile) {
    ASSERT_EQ(lockstep.started, 1);
    XA2SampleStatic sample(path("loop.wav").c_str());
    EXPECT_EQ(sample.getMemoryUsage(), media->read("loop.raw").size());
    FAudioSourceVoice *voice = voiceFor(sample.getFormat());
    sample.queueBuffer(voice, 0.0f, 0);
    xa2.FAudioSourceVoice_Start(voice, 0, FAUDIO_COMMIT_NOW);
    // 14400 frames are 30 quanta, exactly the 0.3 s of the file, so the render has no silent tail
    // to upset the comparison.
    expectHeardWhole(lockstep.render(14400), "loop.raw", "static");
    // The finished buffer leaves the queue in the quantum after its last sample, so one more has
    // to be mixed before the queue is read.
    lockstep.render(XA2Lockstep::QUANTUM);
    EXPECT_EQ(state(voice).BuffersQueued, 0u) << "its end empties the queue";
}

// 22050 Hz mono: a quarter second is 11025 bytes, 11024 in whole frames.
TEST_F(XA2SampleTest, StreamChunksAreAQuarterSecondOfWholeFrames) {
    ASSERT_EQ(lockstep.started, 1);
    // The tone has 48000 * 4 / 4 = 48000 bytes to a quarter second. Six channels at 22050 Hz give
    // 66150 bytes, or 5512.5 frames of 12 bytes, which is cut to 5512 frames and 66144 bytes.
    const struct {
        const char *file;
        uint32_t chunk;
    } cases[] = {{"mono22.wav", 11024}, {"tone.wav", 48000}, {"ch6.wav", 66144}};
    for (const auto &c : cases) {
        SubmittedBuffers submitted;
        std::unique_ptr<XA2SampleStream> stream = start(c.file);
        EXPECT_EQ(stream->getMemoryUsage(), 2u * c.chunk) << c.file;
        EXPECT_EQ(stream->getBufferTime(), 0.25f);
        ASSERT_EQ(submitted.list.size(), 2u) << c.file;
        for (const auto &submission : submitted.list) {
            EXPECT_EQ(submission.buffer.AudioBytes, c.chunk) << c.file;
            // PlayLength counts frames, so it is multiplied by the bytes of a frame before it is
            // compared.
            EXPECT_EQ(submission.buffer.PlayLength * stream->getFormat().nBlockAlign, c.chunk);
            EXPECT_EQ(submission.buffer.Flags, uint32_t(FAUDIO_END_OF_STREAM));
        }
        // The two chunks need memory of their own: one is being played while the other is filled.
        EXPECT_NE(submitted.list[0].buffer.pAudioData, submitted.list[1].buffer.pAudioData);
        // The stream ends with this turn of the loop but its voice lives until the fixture's
        // destructor, so the voice is stopped and its queue dropped first.
        xa2.FAudioSourceVoice_Stop(stream->getVoice(), 0, FAUDIO_COMMIT_NOW);
        stream->flush();
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(XA2SampleTest, StreamsPlayTheirDecodedFileWithoutAGap) {
    ASSERT_EQ(lockstep.started, 1);
    const struct {
        const char *file;
        const char *raw;
    } cases[] = {{"tone.wav", "tone.raw"}, {"tone.oga", "tone_oga.raw"}};
    for (const auto &c : cases) {
        std::unique_ptr<XA2SampleStream> stream = start(c.file);
        XA2SampleStream *playing = stream.get();
        // 200 quanta with a refill after each. The stream queues only half a second at a time, so
        // the 2 s come out whole only if the refills keep up and join without a seam.
        expectHeardWhole(lockstep.render(2 * 48000, [&] { playing->update(); }), c.raw, c.file);
        lockstep.render(4800, [&] { playing->update(); });
        EXPECT_EQ(state(stream->getVoice()).BuffersQueued, 0u) << c.file << " has ended";
        // Recording starts once the stream has ended, so an empty list means that a later update
        // does not begin the file again.
        SubmittedBuffers submitted;
        stream->update();
        EXPECT_EQ(submitted.list.size(), 0u) << c.file << ": nothing after the end";
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(XA2SampleTest, ALoopingStreamWrapsWithoutAGap) {
    ASSERT_EQ(lockstep.started, 1);
    std::string once = media->read("loop.raw");
    std::string tiled;
    // 3 s of stereo are 576000 bytes, ten copies of the 57600-byte loop.
    while (tiled.size() < 3 * 48000 * 4)
        tiled += once;
    media->write("tiled.raw", tiled);
    SubmittedBuffers submitted;
    std::unique_ptr<XA2SampleStream> stream = start("loop.wav", 1);
    XA2SampleStream *playing = stream.get();
    expectHeardWhole(lockstep.render(3 * 48000, [&] { playing->update(); }), "tiled.raw",
                     "3 s of a 0.3 s loop");
    // The 0.3 s file gives a whole chunk and one of 0.05 s; then its first chunk comes again.
    ASSERT_GE(submitted.list.size(), 3u);
    EXPECT_EQ(submitted.list[0].buffer.AudioBytes, 12000u * 4u);
    EXPECT_EQ(submitted.list[1].buffer.AudioBytes, 2400u * 4u) << "the rest of the file";
    EXPECT_EQ(submitted.list[2].buffer.AudioBytes, 12000u * 4u) << "its first chunk again";
}

TEST_F(XA2SampleTest, ALateRefillResumesAtTheNextSampleOfTheFile) {
    ASSERT_EQ(lockstep.started, 1);
    std::unique_ptr<XA2SampleStream> stream = start("tone.wav");
    // The two chunks hold 24000 frames, 0.5 s; the remaining 4800 frames of this render are
    // silence.
    std::vector<float> before = lockstep.render(28800); // 0.6 s, no refill: the voice runs dry
    EXPECT_EQ(state(stream->getVoice()).BuffersQueued, 0u);
    stream->update();
    EXPECT_EQ(state(stream->getVoice()).BuffersQueued, 2u) << "both blocks again";
    XA2SampleStream *playing = stream.get();
    std::vector<float> after = lockstep.render(48000, [&] { playing->update(); });
    // What was heard, without the silence of the wait, is the file from its start.
    std::vector<float> heard(before.begin(), before.begin() + 24000 * 2);
    // The cut keeps 48000 floats, the 24000 stereo frames that held sound. With the second render
    // this makes 72000 frames, the first 1.5 s of the 2 s file. A refill that skipped ahead by the
    // time lost, or repeated a chunk, would not fit.
    heard.insert(heard.end(), after.begin(), after.end());
    expectHeardWhole(heard, "tone.raw", "a late refill");
}

// The stream's time relies on this: every buffer it submits ends a stream, and FAudio counts
// the samples played anew after each such buffer, once the quantum after its last sample has
// taken it off the queue (a flush alone keeps the count; it too acts at the next quantum).
TEST_F(XA2SampleTest, FAudioCountsSamplesPlayedAnewAfterEachEndOfStreamBuffer) {
    ASSERT_EQ(lockstep.started, 1);
    std::unique_ptr<XA2SampleStream> stream = start("tone.wav"); // two chunks of 12000 frames
    // Running totals against chunks of 12000 frames: after 14400 the first chunk is gone and 2400
    // of the second are played. After 24000 the second is played out but still queued with its
    // full count. One more quantum removes it and the count is 0.
    const struct {
        int frames;
        uint32_t queued;
        uint64_t played;
    } steps[] = {{4800, 2, 4800}, {9600, 1, 2400}, {9600, 1, 12000}, {480, 0, 0}};
    for (const auto &step : steps) {
        // No refill is passed, so the queue holds just the two chunks that start submitted.
        lockstep.render(step.frames);
        FAudioVoiceState now = state(stream->getVoice());
        EXPECT_EQ(now.BuffersQueued, step.queued) << step.frames;
        EXPECT_EQ(now.SamplesPlayed, step.played) << step.frames;
    }
    stream->update();
    lockstep.render(4800);
    xa2.FAudioSourceVoice_Stop(stream->getVoice(), 0, FAUDIO_COMMIT_NOW);
    stream->flush();
    // Both chunks are still counted right after the flush, because it takes effect when the next
    // quantum is mixed. Code that reads the queue straight after a flush sees the old number.
    EXPECT_EQ(state(stream->getVoice()).BuffersQueued, 2u);
    lockstep.render(XA2Lockstep::QUANTUM);
    FAudioVoiceState flushed = state(stream->getVoice());
    EXPECT_EQ(flushed.BuffersQueued, 0u);
    // The voice is stopped, so the quantum that empties the queue adds nothing to the 4800 frames
    // played before.
    EXPECT_EQ(flushed.SamplesPlayed, 4800u) << "a flush keeps the count";
}

} // namespace
