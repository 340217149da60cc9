// The sound system over the engine's threads: the sound thread refills the streams that a
// renderer registered, under the engine threads' sound lock (through the engine's sound host),
// while the main thread runs the cache's eviction every frame. A stream that a voice holds
// stays loaded over its budget however long nobody asks for it; once the voice lets it go it is
// evicted. Run under ThreadSanitizer, a refill or an eviction outside the lock shows.

#include "engine/EngineSoundHost.h"
#include "engine/EngineThreads.h"
#include "sound/NULLSound.h"
#include "sound/SoundManager.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace {

// A stream of 20 MB, over the streams' budget of 16 MB, that counts its refills.
class CountedStream : public SampleStream {
public:
    void update() override { refills.fetch_add(1, std::memory_order_relaxed); }
    float getLength() const override { return 10.0f; }
    float getBufferTime() const override { return 0.25f; }
    size_t getMemoryUsage() const override { return 20000000; }

    static std::atomic<int> refills;
};

std::atomic<int> CountedStream::refills{0};

class CountedStreamManager : public SoundManager {
public:
    int init() override { return 1; }
    Sound *createSound() override { return new NULLSound(); }
    SampleStatic *createSampleStatic(const char *) override { return nullptr; }
    SampleStream *createSampleStream(const char *) override { return new CountedStream(); }
};

TEST(EngineSoundTest, AStreamThatAVoiceHoldsOutlivesItsBudgetWhileTheSoundThreadRefillsIt) {
    EngineGlobals saved = engine_globals;
    EngineThreads threads;
    EngineSoundHost host;
    SoundHost::set(&host);
    CountedStreamManager manager;
    engine_globals.sound_manager = &manager;
    engine_globals.sound = manager.createSound();
    engine_globals.frame = 0;
    threads.setSoundUpdate([] { engine_globals.sound->update(); });
    threads.runSound();
    {
        SoundSharedPtr<SampleStream> handle;
        manager.loadSampleStream(handle, "voiced");
        SampleStream *stream = handle.get();
        ASSERT_NE(stream, nullptr);
        // What a renderer does when a voice starts playing the stream.
        {
            SpinLockGuard guard(threads.sound_lock);
            stream->addVoice();
            engine_globals.sound->addStream(stream);
        }
        int refills = CountedStream::refills;
        for (int frame = 1; frame <= 10000; frame++) {
            engine_globals.frame = frame;
            manager.update();
        }
        waitUntil([&] { return CountedStream::refills >= refills + 3; });
        engine_globals.frame++;
        manager.update();
        EXPECT_EQ(manager.getMemoryUsage(), 20000000u);
        {
            SpinLockGuard guard(threads.sound_lock);
            engine_globals.sound->removeStream(stream);
            stream->removeVoice();
        }
        manager.update();
        EXPECT_EQ(manager.getMemoryUsage(), 0u) << "without its voice the idle stream goes";
    }
    threads.stopSound();
    threads.setSoundUpdate(nullptr);
    delete engine_globals.sound;
    SoundHost::set(nullptr);
    engine_globals = saved;
}

} // namespace
