// The null sound back end: its samples read only their file's header for the length and hold no
// memory (so the cache never evicts them), a missing file gives length 0 and its message, a
// source of such a sample stops at its next update, and the console commands count its samples.

#include "sound/NULLSound.h"
#include "sound/AmbientSource.h"
#include "sound/NULLSample.h"
#include "sound/NULLSoundManager.h"
#include "tests/sound/MediaFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class NullSoundTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        media = new MediaFolder("null_sound");
        media->run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "two.wav", "synth", "2",
                    "sine", "440"});
        media->run({"oggenc", "-Q", "-o", "two.oga", "two.wav"});
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    NullSoundTest() : saved(engine_globals) {
        engine_globals.sound_manager = &manager;
        engine_globals.sound = sound.get();
        engine_globals.frame = 0;
    }
    ~NullSoundTest() override {
        sound.reset();
        engine_globals = saved;
    }

    std::string path(const char *name) const { return media->path(name); }

    static MediaFolder *media;
    LogRecorder log;
    EngineGlobals saved;
    NULLSoundManager manager;
    std::unique_ptr<Sound> sound{manager.createSound()};
};

MediaFolder *NullSoundTest::media = nullptr;

TEST_F(NullSoundTest, TheSoundSystemStartsAndRendersNothing) {
    EXPECT_EQ(manager.init(), 1);
    EXPECT_NE(dynamic_cast<NULLSound *>(sound.get()), nullptr);
    EXPECT_EQ(log.texts("m"), (std::vector<std::string>{"---- Sound ----\n", "NULL\n", "\n"}));
    sound->renderWorld(1);
    EXPECT_EQ(sound->getRenderTime(), 0.0f);
}

TEST_F(NullSoundTest, SamplesKnowTheirLengthAndHoldNoMemory) {
    for (const char *name : {"two.wav", "two.oga"}) {
        NULLSampleStatic sample(path(name).c_str());
        NULLSampleStream stream(path(name).c_str());
        EXPECT_EQ(sample.getLength(), 2.0f) << name;
        EXPECT_EQ(stream.getLength(), 2.0f) << name;
        EXPECT_EQ(sample.getMemoryUsage(), 0u);
        EXPECT_EQ(stream.getMemoryUsage(), 0u);
        EXPECT_EQ(stream.getBufferTime(), 0.0f);
    }
    EXPECT_EQ(log.texts("we").size(), 0u);
    std::string missing = path("missing.wav");
    NULLSampleStatic sample(missing.c_str());
    NULLSampleStream stream(missing.c_str());
    EXPECT_EQ(sample.getLength(), 0.0f);
    EXPECT_EQ(stream.getLength(), 0.0f);
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{
                  "SoundFileWav::load(): can't open \"" + missing + "\" file\n",
                  "NULLSampleStatic::NULLSampleStatic(): can't load \"" + missing + "\" file\n",
                  "SoundFileWav::load(): can't open \"" + missing + "\" file\n",
                  "NULLSampleStream::NULLSampleStream(): can't load \"" + missing + "\" file\n"}));
}

// A source of an unreadable sample restarts at 0 and stops at its next update; one that loops
// stays at 0.
TEST_F(NullSoundTest, ASourceOfAMissingSampleStopsAtItsNextUpdate) {
    AmbientSource once(path("missing.wav").c_str(), 0), looped(path("missing.oga").c_str(), 1);
    looped.setLoop(1);
    for (AmbientSource *source : {&once, &looped}) {
        source->play();
        EXPECT_TRUE(source->isPlaying());
    }
    sound->updateAmbientSources(0.1f);
    EXPECT_TRUE(once.isStopped());
    EXPECT_EQ(once.getTime(), 0.0f);
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_EQ(looped.getTime(), 0.0f);
}

// Null samples count as loaded with 0 bytes, and idle ones stay however old they get.
TEST_F(NullSoundTest, TheCommandsCountSamplesOfNoMemory) {
    SoundSharedPtr<SampleStatic> two, missing, unasked;
    SoundSharedPtr<SampleStream> stream;
    manager.loadSampleStatic(two, path("two.wav").c_str());
    manager.loadSampleStatic(missing, path("missing.wav").c_str());
    manager.loadSampleStatic(unasked, path("two.oga").c_str());
    manager.loadSampleStream(stream, path("two.oga").c_str());
    ASSERT_NE(two.get(), nullptr);
    ASSERT_NE(missing.get(), nullptr);
    ASSERT_NE(stream.get(), nullptr);
    engine_globals.frame = 100000;
    manager.update();
    log.clear();
    manager.info();
    manager.list();
    EXPECT_EQ(log.texts("m"),
              (std::vector<std::string>{"SampleStatic:   3/2   0B\n", "SampleStream:   1/1   0B\n",
                                        "SampleStatic:\n", path("missing.wav") + ": 0B\n",
                                        path("two.oga") + ": 0B\n", path("two.wav") + ": 0B\n"}));
}

} // namespace
