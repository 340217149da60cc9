// SoundSource: defaults and the factory, clamps (NaN included), the ordered cone angles, the
// bounds of the max distance, the frame update's time rules, play, the node element (canonical
// through xmllint) and the saved state against Python's struct, failed loads and restores,
// clones, the registration with the Sound, and a sample bound again under a playing voice.

#include "corelib/Xml.h"
#include "math/Transform.h"
#include "tests/sound/SoundNodeFixture.h"
#include "tests/support/NodeElement.h"
#include "tests/support/StateBytes.h"
#include "world/SpatialItem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <thread>

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

using SoundSourceTest = SoundNodeTest;

std::vector<std::string> childNames(const Xml &xml) {
    std::vector<std::string> names;
    for (int i = 0; i < xml.getNumChilds(); i++)
        names.push_back(xml.getChild(i)->getName().get());
    return names;
}

TEST_F(SoundSourceTest, ANewSourceAndTheFactorys) {
    std::unique_ptr<Node> made(Node::createNode("SoundSource"));
    auto *source = dynamic_cast<SoundSource *>(made.get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getType(), Node::SOUND_SOURCE);
    EXPECT_STREQ(source->getSampleName(), "");
    for (int value : {source->getSourceMask(), source->getReverbMask(), source->getOcclusion()})
        EXPECT_EQ(value, 1);
    EXPECT_EQ(source->getLoop(), 0);
    const float floats[] = {
        source->getTime(),          source->getPitch(),          source->getGain(),
        source->getRoomRolloff(),   source->getAirAbsorption(),  source->getMinDistance(),
        source->getMaxDistance(),   source->getConeInnerAngle(), source->getConeOuterAngle(),
        source->getConeOuterGain(), source->getConeOuterGainHF()};
    const float defaults[] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 180.0f, 180.0f, 0.0f, 1.0f};
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(floats[i], defaults[i]) << i;
    EXPECT_TRUE(source->isStopped());
    EXPECT_EQ(source->getBoundBox().getMax(), vec3(1.0f));
    EXPECT_EQ(source->getBoundSphere().getRadius(), 1.0f);
    // No sample: nothing to resolve, length 0.
    EXPECT_EQ(source->getSampleStatic(), nullptr);
    EXPECT_EQ(source->getSampleStream(), nullptr);
    EXPECT_EQ(source->getLength(), 0.0f);

    std::unique_ptr<Node> by_id(Node::createNode(Node::SOUND_SOURCE));
    EXPECT_NE(dynamic_cast<SoundSource *>(by_id.get()), nullptr);
    // A named source resolves the sample of its kind only.
    SoundSource streamed("a:2", 1);
    EXPECT_EQ(streamed.getSampleStatic(), nullptr);
    ASSERT_NE(streamed.getSampleStream(), nullptr);
    EXPECT_EQ(streamed.getLength(), 2.0f);
}

TEST_F(SoundSourceTest, SettersClampAndNaNTakesTheLowEnd) {
    struct Case {
        void (SoundSource::*set)(float);
        float (SoundSource::*get)() const;
        float value, expected;
    };
    const Case cases[] = {
        {&SoundSource::setPitch, &SoundSource::getPitch, 0.0f, 0.1f},
        {&SoundSource::setPitch, &SoundSource::getPitch, 11.0f, 10.0f},
        {&SoundSource::setPitch, &SoundSource::getPitch, NaN, 0.1f},
        {&SoundSource::setGain, &SoundSource::getGain, 1.5f, 1.0f},
        {&SoundSource::setGain, &SoundSource::getGain, NaN, 0.0f},
        {&SoundSource::setRoomRolloff, &SoundSource::getRoomRolloff, 12.0f, 10.0f},
        {&SoundSource::setAirAbsorption, &SoundSource::getAirAbsorption, -1.0f, 0.0f},
        {&SoundSource::setMinDistance, &SoundSource::getMinDistance, -1.0f, 0.0f},
        {&SoundSource::setMinDistance, &SoundSource::getMinDistance, NaN, 0.0f},
        {&SoundSource::setMaxDistance, &SoundSource::getMaxDistance, NaN, 0.0f},
        {&SoundSource::setMaxDistance, &SoundSource::getMaxDistance, 1e6f, 1e6f},
        {&SoundSource::setConeOuterGain, &SoundSource::getConeOuterGain, 2.0f, 1.0f},
        {&SoundSource::setConeOuterGainHF, &SoundSource::getConeOuterGainHF, NaN, 0.0f},
        // The time is not clamped, but what is not finite becomes 0.
        {&SoundSource::setTime, &SoundSource::getTime, -3.0f, -3.0f},
        {&SoundSource::setTime, &SoundSource::getTime, NaN, 0.0f},
        {&SoundSource::setTime, &SoundSource::getTime, INF, 0.0f},
    };
    for (const Case &c : cases) {
        SoundSource source;
        (source.*c.set)(c.value);
        EXPECT_EQ((source.*c.get)(), c.expected) << c.value;
    }
}

// Raising the inner angle raises the outer one; lowering the outer one lowers the inner.
TEST_F(SoundSourceTest, TheConeAnglesStayOrdered) {
    SoundSource source;
    source.setConeOuterAngle(90.0f);
    EXPECT_EQ(source.getConeInnerAngle(), 90.0f);
    source.setConeInnerAngle(200.0f);
    EXPECT_EQ(source.getConeInnerAngle(), 180.0f);
    EXPECT_EQ(source.getConeOuterAngle(), 180.0f);
    source.setConeOuterAngle(30.0f);
    EXPECT_EQ(source.getConeOuterAngle(), 30.0f);
    EXPECT_EQ(source.getConeInnerAngle(), 30.0f);
    source.setConeInnerAngle(NaN);
    EXPECT_EQ(source.getConeInnerAngle(), 0.0f);
    EXPECT_EQ(source.getConeOuterAngle(), 30.0f);
}

// The index finds the source within its range; a NaN distance gives bounds of 0, never NaN.
TEST_F(SoundSourceTest, TheMaxDistanceIsTheBounds) {
    WorldSpatial spatial;
    SoundSource source;
    source.setWorldTransform(translate(vec3(5.0f, 0.0f, 0.0f)));
    source.setMaxDistance(10.0f);
    spatial.update();
    EXPECT_EQ(source.getBoundBox().getMin(), vec3(-10.0f));
    EXPECT_EQ(source.getBoundBox().getMax(), vec3(10.0f));
    EXPECT_EQ(source.getWorldBoundSphere().getCenter(), vec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(source.getWorldBoundSphere().getRadius(), 10.0f);
    source.setMaxDistance(NaN);
    EXPECT_EQ(source.getWorldBoundBox().getMax(), vec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(source.getWorldBoundSphere().getRadius(), 0.0f);
}

// Sample "a:2" lasts 2 s. One update per engine frame advances by scale x pitch x frame time.
TEST_F(SoundSourceTest, TheUpdateAdvancesWrapsAndStops) {
    struct Case {
        const char *sample;
        int loop;
        float time, pitch, scale, ifps;
        float expected;
        int playing;
    };
    const Case cases[] = {
        {"a:2", 1, 1.9f, 1.0f, 1.0f, 0.25f, 0.15f, 1},
        {"a:2", 0, 1.9f, 1.0f, 1.0f, 0.25f, 2.0f, 0},
        {"a:2", 1, 1.0f, 2.0f, 0.5f, 0.25f, 1.25f, 1},
        {"a:2", 1, 1.9f, 10.0f, 2.0f, 0.25f, 0.9f, 1},
        // No sample, or one of length 0: a looping source stays at 0, another stops there.
        {nullptr, 1, 0.0f, 1.0f, 1.0f, 0.25f, 0.0f, 1},
        {nullptr, 0, 0.0f, 1.0f, 1.0f, 0.25f, 0.0f, 0},
        {"empty:0", 1, 0.0f, 1.0f, 1.0f, 0.25f, 0.0f, 1},
    };
    for (const Case &c : cases) {
        std::unique_ptr<SoundSource> made(c.sample ? new SoundSource(c.sample, 0)
                                                   : new SoundSource());
        SoundSource &source = *made;
        source.setLoop(c.loop);
        source.play();
        source.setTime(c.time);
        source.setPitch(c.pitch);
        sound.setScale(c.scale);
        nextFrame();
        source.update(c.ifps);
        source.update(c.ifps);
        EXPECT_NEAR(source.getTime(), c.expected, 1e-6f) << source.getSampleName() << c.time;
        EXPECT_EQ(source.isPlaying(), c.playing) << source.getSampleName() << c.time;
    }
    // A stopped source keeps its time; a disabled Sound does not stop sound sources.
    SoundSource stopped("a:2", 0);
    stopped.setTime(0.5f);
    sound.setScale(2.0f);
    sound.setEnabled(0);
    nextFrame();
    stopped.update(0.25f);
    EXPECT_EQ(stopped.getTime(), 0.5f);
    stopped.play();
    nextFrame();
    stopped.update(0.25f);
    EXPECT_NEAR(stopped.getTime(), 0.5f + 0.25f * 2.0f, 1e-6f);
}

// play restarts a source that stands at its end (a stream one buffer of 0.25 s earlier).
TEST_F(SoundSourceTest, PlayRestartsOnlyAtTheEnd) {
    struct Case {
        int stream;
        float time, expected;
    };
    const Case cases[] = {
        {0, 2.0f, 0.0f}, {0, 1.0f, 1.0f}, {0, 1.9999f, 1.9999f}, {1, 1.8f, 0.0f}, {1, 1.7f, 1.7f},
    };
    for (const Case &c : cases) {
        SoundSource source("a:2", c.stream);
        source.setTime(c.time);
        source.play();
        EXPECT_TRUE(source.isPlaying());
        EXPECT_EQ(source.getTime(), c.expected) << c.stream << " " << c.time;
        // Playing already: play changes nothing.
        source.setTime(2.0f);
        source.play();
        EXPECT_EQ(source.getTime(), 2.0f);
        source.stop();
        EXPECT_TRUE(source.isStopped());
        EXPECT_EQ(source.getTime(), 2.0f);
    }
}

/******************************************************************************\
*
* Node element
*
\******************************************************************************/

void setEverything(SoundSource &source) {
    source.setSourceMask(6);
    source.setReverbMask(-1);
    source.setLoop(1);
    source.setOcclusion(0);
    source.setTime(0.5f);
    source.setPitch(2.0f);
    source.setGain(0.25f);
    source.setRoomRolloff(3.0f);
    source.setAirAbsorption(4.5f);
    source.setMinDistance(2.0f);
    source.setMaxDistance(20.0f);
    source.setConeOuterAngle(90.0f);
    source.setConeInnerAngle(45.0f);
    source.setConeOuterGain(0.5f);
    source.setConeOuterGainHF(0.75f);
    source.play();
    source.setName("speaker");
    source.setTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
}

TEST_F(SoundSourceTest, TheElementHoldsOnlyWhatDiffers) {
    SoundSource source("a.wav", 0);
    Xml xml("node");
    ASSERT_EQ(source.saveWorld(&xml), 1);
    EXPECT_EQ(childNames(xml), (std::vector<std::string>{"sample", "stream", "transform"}));
    EXPECT_STREQ(xml.getChild("sample")->getData().get(), "a.wav");
    EXPECT_STREQ(xml.getChild("stream")->getData().get(), "0");
    source.setConeOuterAngle(90.0f);
    // A loop flag of any non-zero value is written as 1, an occlusion flag only when cleared.
    source.setLoop(7);
    source.setOcclusion(3);
    Xml cone("node");
    ASSERT_EQ(source.saveWorld(&cone), 1);
    EXPECT_EQ(childNames(cone),
              (std::vector<std::string>{"sample", "stream", "loop", "cone_inner_angle",
                                        "cone_outer_angle", "transform"}));
    EXPECT_STREQ(cone.getChild("cone_outer_angle")->getData().get(), "90");
    EXPECT_STREQ(cone.getChild("loop")->getData().get(), "1");
}

// Saved, loaded into a new source (once the first is gone, so that the id is free) and saved
// again: the same canonical text; the sample is bound at once, of the kind the element names.
TEST_F(SoundSourceTest, AnElementLoadsBackAsItWasSaved) {
    SoundSource loaded;
    std::string saved = loadSavedElement(
        [] {
            auto *source = new SoundSource("b:3", 1);
            setEverything(*source);
            return source;
        },
        loaded);
    EXPECT_EQ(canonicalNodeElement(loaded), saved);
    EXPECT_STREQ(loaded.getSampleName(), "b:3");
    ASSERT_NE(loaded.getSampleStream(), nullptr);
    EXPECT_EQ(loaded.getLength(), 3.0f);
    EXPECT_EQ(loaded.getConeInnerAngle(), 45.0f);
    EXPECT_TRUE(loaded.isPlaying());
    EXPECT_STREQ(loaded.getName(), "speaker");
}

// Values come back through the setters; a missing sample fails and keeps the one bound.
TEST_F(SoundSourceTest, LoadingClampsAndNeedsASample) {
    Xml xml;
    ASSERT_TRUE(xml.parse("<node type=\"SoundSource\"><sample>c:1</sample><pitch>20</pitch>"
                          "<time>nan</time><cone_inner_angle>120</cone_inner_angle>"
                          "<cone_outer_angle>60</cone_outer_angle><max_distance>-4</max_distance>"
                          "<source_mask>-2</source_mask><playing>1</playing></node>"));
    SoundSource source;
    ASSERT_EQ(source.loadWorld(&xml), 1) << log.errors;
    EXPECT_EQ(source.getPitch(), 10.0f);
    EXPECT_EQ(source.getTime(), 0.0f);
    EXPECT_EQ(source.getConeInnerAngle(), 60.0f);
    EXPECT_EQ(source.getConeOuterAngle(), 60.0f);
    EXPECT_EQ(source.getMaxDistance(), 0.0f);
    EXPECT_EQ(source.getSourceMask(), -2);
    EXPECT_TRUE(source.isPlaying());
    ASSERT_NE(source.getSampleStatic(), nullptr);

    Xml without;
    ASSERT_TRUE(without.parse("<node type=\"SoundSource\"><stream>1</stream></node>"));
    log.clear();
    EXPECT_EQ(source.loadWorld(&without), 0);
    EXPECT_EQ(log.errors, "SoundSource::loadWorld(): can't find sample node\n");
    EXPECT_STREQ(source.getSampleName(), "c:1");
    EXPECT_NE(source.getSampleStatic(), nullptr);
}

/******************************************************************************\
*
* State and clone
*
\******************************************************************************/

// A state names its node by id: a record restores once the node it was saved from is gone.
TEST_F(SoundSourceTest, TheStateIsTheRecordThatPythonPacks) {
    std::string expected;
    {
        SoundSource source("b:3", 1);
        setEverything(source);
        source.setLoop(256);
        std::string node = savedBytes([&](Stream &s) { return source.Node::saveState(s); });
        expected = structBytes("<i4sBiiBB11fB", "4, b'b:3\\0', 1, 6, -1, 1, 0, 0.5, 2, 0.25, 3, "
                                                "4.5, 2, 20, 45, 90, 0.5, 0.75, 1") +
                   node;
        EXPECT_EQ(savedBytes([&](Stream &s) { return source.saveState(s); }), expected);
    }
    SoundSource restored;
    ASSERT_EQ(restored.restoreState(*bytesStream(expected)), 1) << log.errors;
    EXPECT_EQ(savedBytes([&](Stream &s) { return restored.saveState(s); }), expected);
    EXPECT_EQ(restored.getLength(), 3.0f);
    EXPECT_NE(restored.getSampleStream(), nullptr);
    EXPECT_EQ(restored.getWorldBoundSphere().getRadius(), 20.0f);
}

// A record cut at any byte fails with a logged error and leaves the source as it was; values
// out of range come back clamped.
TEST_F(SoundSourceTest, AFailedRestoreChangesNothing) {
    // While the source lives, a record cut inside the node's part is refused at its id, before
    // the node changes.
    SoundSource source("b:3", 1);
    setEverything(source);
    std::string record = savedBytes([&](Stream &s) { return source.saveState(s); });
    SoundSource target("t:1", 0);
    expectCutRecordsFail(target, record);
    std::string clamped = record;
    float pitch = NaN, time = INF;
    size_t floats = 4 + 4 + 1 + 4 + 4 + 1 + 1;
    memcpy(&clamped[floats], &time, 4);
    memcpy(&clamped[floats + 4], &pitch, 4);
    ASSERT_EQ(source.restoreState(*bytesStream(clamped)), 1) << log.errors;
    EXPECT_EQ(source.getTime(), 0.0f);
    EXPECT_EQ(source.getPitch(), 0.1f);
}

TEST_F(SoundSourceTest, AClonePlaysTheSameSampleWithTheSameSettings) {
    Node parent(Node::NODE_DUMMY);
    SoundSource source("b:3", 0);
    setEverything(source);
    parent.addChild(&source);
    std::unique_ptr<SoundSource> clone(source.clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getParent(), &parent);
    EXPECT_NE(clone->getID(), source.getID());
    EXPECT_EQ(canonicalNodeElement(*clone),
              std::regex_replace(canonicalNodeElement(source),
                                 std::regex("id=\"" + std::to_string(source.getID()) + "\""),
                                 "id=\"" + std::to_string(clone->getID()) + "\""));
    // Two static sources of one file share its sample.
    EXPECT_EQ(clone->getSampleStatic(), source.getSampleStatic());
}

/******************************************************************************\
*
* The Sound and the renderer
*
\******************************************************************************/

TEST_F(SoundSourceTest, SourcesLiveInTheSoundsRegistry) {
    Vector<SoundSource *> registered;
    {
        SoundSource a, b("x", 1);
        sound.getSoundSources(registered);
        EXPECT_EQ(registered.size(), 2);
        b.play();
        render();
        EXPECT_EQ(sound.voices->getNumVoices(), 1);
    }
    sound.getSoundSources(registered);
    EXPECT_EQ(registered.size(), 0);
    EXPECT_EQ(sound.voices->getNumVoices(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"play", "forget", "delete x"}));
}

// A source bound to another sample while a voice plays its stream: the renderer lets go of the
// voice (and the sound thread of the stream) before the old stream is deleted; the sound
// thread's next step refills only what is still registered.
TEST_F(SoundSourceTest, ASampleBoundAgainLeavesTheVoiceFirst) {
    SoundSource source("old:2", 1);
    source.play();
    render();
    TestSampleStream *old_stream = static_cast<TestSampleStream *>(source.getSampleStream());
    sound.update();
    EXPECT_EQ(old_stream->refills, 1);
    Xml xml;
    ASSERT_TRUE(xml.parse("<node><sample>new:2</sample><stream>1</stream></node>"));
    ASSERT_EQ(source.loadWorld(&xml), 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"play", "forget", "delete old:2"}));
    sound.update();
    render();
    sound.update();
    EXPECT_EQ(static_cast<TestSampleStream *>(source.getSampleStream())->refills, 1);

    // The same through a saved state, from a stream to a static sample.
    std::string record;
    {
        SoundSource other("static:2", 0);
        record = savedBytes([&](Stream &s) { return other.saveState(s); });
    }
    events().clear();
    ASSERT_EQ(source.restoreState(*bytesStream(record)), 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"forget", "delete new:2"}));
    EXPECT_EQ(source.getSampleStream(), nullptr);
    EXPECT_NE(source.getSampleStatic(), nullptr);
}

// Sources made, played, bound again and deleted on the main thread while the sound thread
// refills the streams it finds registered: each stream leaves the registry, under the sound
// lock, before it is deleted (run under ThreadSanitizer by the tsan build).
TEST_F(SoundSourceTest, SourcesComeAndGoWhileTheSoundThreadRefills) {
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread sound_thread([&] {
        while (!stop.load()) {
            SpinLockGuard guard(SoundHost::get()->getSoundLock());
            sound.update();
            rounds++;
        }
    });
    Xml again;
    ASSERT_TRUE(again.parse("<node><sample>b:1</sample><stream>1</stream></node>"));
    constexpr int NUM = 10000;
    for (int i = 0; i < NUM; i++) {
        auto source = std::make_unique<SoundSource>("a:1", 1);
        source->play();
        render();
        if (i % 4 == 0) {
            AmbientSource ambient("c:1", 1);
            ambient.play();
            render();
        }
        source->loadWorld(&again);
        render();
        source.reset();
        nextFrame();
    }
    stop = true;
    sound_thread.join();
    EXPECT_GT(rounds.load(), 0);
    EXPECT_EQ(sound.voices->getNumVoices(), 0);
    EXPECT_EQ(std::count(events().begin(), events().end(), "play"), NUM * 2 + NUM / 4);
    EXPECT_EQ(std::count(events().begin(), events().end(), "forget"), NUM * 2 + NUM / 4);
}

} // namespace
