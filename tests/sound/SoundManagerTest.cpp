// The sample cache: shared static entries and one stream entry per handle, releases that keep or
// free entries, eviction over the budgets after 128 idle frames (never of a sample a voice plays,
// never with sound_manager_load_samples), handles that resolve once per engine frame, and the
// console commands' lines.

#include "tests/sound/SoundDoubles.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A sample of 40 MB and one of 70 MB: either fills most of the static budget of 64 MB.
const char *const MEDIUM = "medium:1:40000000";
const char *const LARGE = "large:1:70000000";

class SoundManagerTest : public testing::Test {
protected:
    void resolveAt(int frame, std::vector<const SoundSharedPtr<SampleStatic> *> handles) {
        engine_globals.frame = frame;
        for (const SoundSharedPtr<SampleStatic> *handle : handles)
            ASSERT_NE(handle->get(), nullptr);
    }
    void updateAt(int frame) {
        engine_globals.frame = frame;
        manager().update();
    }
    TestSoundManager &manager() { return fixture.manager; }

    SoundFixture fixture;
    LogRecorder log;
};

TEST_F(SoundManagerTest, StaticNamesShareAnEntryAndStreamsGetTheirOwn) {
    SoundSharedPtr<SampleStatic> a, b;
    SoundSharedPtr<SampleStream> c, d;
    manager().loadSampleStatic(a, "same.wav");
    manager().loadSampleStatic(b, "same.wav");
    manager().loadSampleStream(c, "same.wav");
    manager().loadSampleStream(d, "same.wav");
    EXPECT_EQ(a.getID(), b.getID());
    EXPECT_NE(c.getID(), d.getID());
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(c.get(), d.get());
    EXPECT_EQ(manager().statics_made, 1);
    EXPECT_EQ(manager().streams_made, 2);
    EXPECT_EQ(manager().getNumStaticSlots(), 1);
    EXPECT_EQ(manager().getNumStreamSlots(), 2);
    SoundSharedPtr<SampleStatic> none;
    EXPECT_EQ(none.get(), nullptr);
}

// The last release of a static entry deletes its sample and keeps the entry for the name; that of
// a stream entry frees the slot for the next stream.
TEST_F(SoundManagerTest, LastReleasesUnloadAndStreamSlotsComeBack) {
    int static_id, stream_id;
    {
        SoundSharedPtr<SampleStatic> a;
        SoundSharedPtr<SampleStream> s;
        manager().loadSampleStatic(a, LARGE);
        manager().loadSampleStream(s, "stream:1:5");
        {
            SoundSharedPtr<SampleStatic> copy(a);
            ASSERT_NE(copy.get(), nullptr);
        }
        EXPECT_EQ(manager().getMemoryUsage(), 70000000u) << "a handle is left";
        ASSERT_NE(s.get(), nullptr);
        static_id = a.getID();
        stream_id = s.getID();
    }
    EXPECT_EQ(manager().getMemoryUsage(), 0u);
    SoundSharedPtr<SampleStatic> again;
    SoundSharedPtr<SampleStream> next;
    manager().loadSampleStatic(again, LARGE);
    manager().loadSampleStream(next, "other");
    EXPECT_EQ(again.getID(), static_id);
    EXPECT_EQ(next.getID(), stream_id);
    EXPECT_EQ(manager().getNumStreamSlots(), 1);
    EXPECT_EQ(manager().statics_made, 1) << "loaded on the first request only";
    ASSERT_NE(again.get(), nullptr);
    EXPECT_EQ(manager().statics_made, 2);
}

// Assignment moves the reference; assigning a handle to itself changes nothing.
TEST_F(SoundManagerTest, AssignmentMovesTheReference) {
    SoundSharedPtr<SampleStatic> a, b;
    manager().loadSampleStatic(a, LARGE);
    manager().loadSampleStatic(b, MEDIUM);
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    SoundSharedPtr<SampleStatic> &self = a;
    a = self;
    EXPECT_EQ(manager().getMemoryUsage(), 110000000u);
    a = b;
    EXPECT_EQ(manager().getMemoryUsage(), 40000000u) << "the large sample lost its handle";
    EXPECT_EQ(a.get(), b.get());
}

// Resolved once, a handle answers without the manager for the rest of the frame.
TEST_F(SoundManagerTest, HandlesResolveOncePerFrame) {
    SoundSharedPtr<SampleStatic> a;
    manager().loadSampleStatic(a, "a");
    engine_globals.frame = 3;
    SampleStatic *sample = a.get();
    ASSERT_NE(sample, nullptr);
    engine_globals.sound_manager = nullptr;
    EXPECT_EQ(a.get(), sample);
    engine_globals.frame = 4;
    EXPECT_EQ(a.get(), nullptr);
    engine_globals.sound_manager = &manager();
    EXPECT_EQ(a.get(), sample);
}

// Each case resolves its samples at frame 0, then updates the cache at a later frame: the
// memory left says which samples stayed. Eviction runs in slot order and stops when the pool is
// back under its budget.
TEST_F(SoundManagerTest, IdleSamplesOverTheBudgetAreEvicted) {
    struct Case {
        const char *what;
        std::vector<const char *> names;
        int frame;
        int voiced;
        size_t left;
    };
    const Case cases[] = {
        {"128 idle frames are recent", {LARGE}, 128, -1, 70000000},
        {"129 idle frames over the budget", {LARGE}, 129, -1, 0},
        {"under the budget samples stay", {MEDIUM}, 1000000, -1, 40000000},
        {"the first idle one goes until it fits", {MEDIUM, "second:1:40000000"}, 500, -1, 40000000},
        {"a sample with a voice stays", {LARGE}, 500, 0, 70000000},
        {"a counter that wrapped counts as recent", {LARGE}, -0x3fffff00, -1, 70000000},
    };
    for (const Case &test : cases) {
        SoundFixture local;
        std::vector<SoundSharedPtr<SampleStatic>> handles(test.names.size());
        for (size_t i = 0; i < handles.size(); i++)
            local.manager.loadSampleStatic(handles[i], test.names[i]);
        // The engine's counter lives in 0..0x3fffffff: a negative case is a counter at 0x3fffff00
        // when the samples are resolved and at 0 when the cache updates.
        engine_globals.frame = test.frame < 0 ? -test.frame : 0;
        std::vector<SampleStatic *> samples;
        for (SoundSharedPtr<SampleStatic> &handle : handles)
            samples.push_back(handle.get());
        if (test.voiced >= 0)
            samples[test.voiced]->addVoice();
        engine_globals.frame = test.frame < 0 ? 0 : test.frame;
        local.manager.update();
        EXPECT_EQ(local.manager.getMemoryUsage(), test.left) << test.what;
        if (test.voiced >= 0) {
            samples[test.voiced]->removeVoice();
            local.manager.update();
            EXPECT_EQ(local.manager.getMemoryUsage(), 0u) << test.what << ", voice gone";
        }
    }
}

TEST_F(SoundManagerTest, StreamsHaveABudgetOfTheirOwn) {
    SoundSharedPtr<SampleStream> small, large;
    manager().loadSampleStream(small, "small:1:10000000");
    ASSERT_NE(small.get(), nullptr);
    updateAt(1000);
    EXPECT_EQ(manager().getMemoryUsage(), 10000000u);
    manager().loadSampleStream(large, "large:1:17000000");
    ASSERT_NE(large.get(), nullptr);
    manager().update();
    EXPECT_EQ(manager().getMemoryUsage(), 17000000u) << "the idle one went, the new one stays";
    EXPECT_NE(small.get(), nullptr) << "and the next request loads it again";
    EXPECT_EQ(manager().streams_made, 3);
}

TEST_F(SoundManagerTest, SamplesLoadWithTheirEntryWhenAskedAndAreNeverEvicted) {
    sound_manager_load_samples.set(1);
    SoundSharedPtr<SampleStatic> a;
    SoundSharedPtr<SampleStream> s;
    manager().loadSampleStatic(a, LARGE);
    manager().loadSampleStream(s, "stream:1:20000000");
    EXPECT_EQ(manager().statics_made, 1);
    EXPECT_EQ(manager().streams_made, 1);
    updateAt(100000);
    sound_manager_load_samples.set(0);
    EXPECT_EQ(manager().getMemoryUsage(), 90000000u);
}

TEST_F(SoundManagerTest, InfoAndListDescribeTheCache) {
    manager().info();
    manager().list();
    EXPECT_EQ(log.texts("m"), (std::vector<std::string>{"SampleStatic:   0/0   0B\n",
                                                        "SampleStream:   0/0   0B\n"}));
    SoundSharedPtr<SampleStatic> b, a, idle;
    SoundSharedPtr<SampleStream> s;
    manager().loadSampleStatic(b, "b.wav:1:2048");
    manager().loadSampleStatic(a, "a.wav:1:100");
    manager().loadSampleStatic(idle, "c.wav:1:5");
    manager().loadSampleStream(s, "s.oga:1:3145728");
    resolveAt(1, {&b, &a});
    ASSERT_NE(s.get(), nullptr);
    log.clear();
    manager().info();
    manager().list();
    EXPECT_EQ(log.texts("m"), (std::vector<std::string>{
                                  "SampleStatic:   3/2   2.1KB\n", "SampleStream:   1/1   3.0MB\n",
                                  "SampleStatic:\n", "a.wav:1:100: 100B\n", "b.wav:1:2048: 2.0KB\n",
                                  "c.wav:1:5: 0B\n"}));
}

} // namespace
