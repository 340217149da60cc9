// AmbientSource: the saved state against Python's struct, failed restores, a sample bound again
// under a playing voice, the destroy listeners, and a source without a sample.

#include "corelib/DestroyListeners.h"
#include "tests/sound/SoundNodeFixture.h"
#include "tests/support/StateBytes.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using AmbientSourceTest = SoundNodeTest;

void setAmbient(AmbientSource &source) {
    source.setSourceMask(-3);
    source.setLoop(300);
    source.setTime(1.5f);
    source.setPitch(0.5f);
    source.setGain(0.75f);
    source.play();
}

TEST_F(AmbientSourceTest, TheStateIsTheRecordThatPythonPacks) {
    AmbientSource source("m:4", 1);
    setAmbient(source);
    std::string expected = structBytes("<i4sBiBfffB", "4, b'm:4\\0', 1, -3, 1, 1.5, 0.5, 0.75, 1");
    EXPECT_EQ(savedBytes([&](Stream &s) { return source.saveState(s); }), expected);
    AmbientSource restored;
    ASSERT_EQ(restored.restoreState(*bytesStream(expected)), 1) << log.errors;
    EXPECT_EQ(savedBytes([&](Stream &s) { return restored.saveState(s); }), expected);
    EXPECT_STREQ(restored.getSampleName(), "m:4");
    ASSERT_NE(restored.getSampleStream(), nullptr);
    EXPECT_EQ(restored.getLength(), 4.0f);
}

// A record cut at any byte fails with a logged error and changes nothing; numbers out of range
// come back through the setters.
TEST_F(AmbientSourceTest, AFailedRestoreChangesNothing) {
    AmbientSource source("m:4", 1);
    setAmbient(source);
    std::string record = savedBytes([&](Stream &s) { return source.saveState(s); });
    AmbientSource target("t:1", 0);
    expectCutRecordsFail(target, record);
    EXPECT_EQ(log.errors, "AmbientSource::restoreState(): unexpected end of stream\n");
    const float nan = std::numeric_limits<float>::quiet_NaN(), loud = 5.0f;
    size_t time = 4 + 4 + 1 + 4 + 1;
    memcpy(&record[time], &nan, 4);
    memcpy(&record[time + 4], &nan, 4);
    memcpy(&record[time + 8], &loud, 4);
    ASSERT_EQ(target.restoreState(*bytesStream(record)), 1);
    EXPECT_EQ(target.getTime(), 0.0f);
    EXPECT_EQ(target.getPitch(), 0.1f);
    EXPECT_EQ(target.getGain(), 1.0f);
}

// The renderer lets go of the voice before the stream it played is deleted.
TEST_F(AmbientSourceTest, ASampleBoundAgainLeavesTheVoiceFirst) {
    AmbientSource source("old:2", 1);
    source.play();
    render();
    AmbientSource other("new:2", 1);
    std::string record = savedBytes([&](Stream &s) { return other.saveState(s); });
    ASSERT_EQ(source.restoreState(*bytesStream(record)), 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"play", "forget", "delete old:2"}));
    sound.update();
    EXPECT_EQ(sound.voices->getNumVoices(), 0);
}

std::vector<const void *> ambient_destroyed;

void noteAmbientDestroyed(const void *object) {
    ambient_destroyed.push_back(object);
}

// Scripts and video sprites watch the sources they keep: the deletion reaches them.
TEST_F(AmbientSourceTest, DestroyListenersHearOfTheDeletion) {
    ASSERT_EQ(DestroyListeners::add(&noteAmbientDestroyed), 1);
    ambient_destroyed.clear();
    auto *source = new AmbientSource("a", 0);
    DestroyListeners::watch(source);
    delete source;
    DestroyListeners::unwatch(source);
    DestroyListeners::remove(&noteAmbientDestroyed);
    EXPECT_EQ(ambient_destroyed, std::vector<const void *>{source});
}

// Made for a script's state before it is restored: registered, with no sample and length 0.
TEST_F(AmbientSourceTest, WithoutASampleTheLengthIsZero) {
    AmbientSource source;
    Vector<AmbientSource *> registered;
    sound.getAmbientSources(registered);
    ASSERT_EQ(registered.size(), 1);
    EXPECT_EQ(registered[0], &source);
    EXPECT_EQ(source.getLength(), 0.0f);
    source.setTime(3.0f);
    source.setLoop(1);
    source.play();
    EXPECT_EQ(source.getTime(), 0.0f);
    sound.updateAmbientSources(0.5f);
    EXPECT_EQ(source.getTime(), 0.0f);
    EXPECT_TRUE(source.isPlaying());
    source.setLoop(0);
    sound.updateAmbientSources(0.5f);
    EXPECT_TRUE(source.isStopped());
}

} // namespace
