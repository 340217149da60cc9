// The XAudio2 renderer on FAudio through SDL2's disk driver, in step with the test: the render
// gate, the voices' lives, play positions and their ends, what reverb and occlusion leave alone,
// and the mixed field measured by numpy (field_check.py): the curve of the volume over distance,
// panning, gains, pitch and Doppler against f c / (c - D v), cones, the channels of a sample,
// the speakers of a 5.1 device.

#include "sound/xa2/XA2SoundRenderer.h"
#include "corelib/Xml.h"
#include "math/Transform.h"
#include "players/PlayerDummy.h"
#include "render/core/Material.h"
#include "sound/AmbientSource.h"
#include "sound/SoundHost.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"
#include "sound/xa2/XA2SampleStream.h"
#include "tests/sound/SoundRendererScene.h"
#include "tests/sound/xa2/XA2Lockstep.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MeshObject.h"
#include "world/Property.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

namespace {

// A render every 30 ms: three quanta.
constexpr int XA2_RENDER_FRAMES = 3 * XA2Lockstep::QUANTUM;
// Windows of measure: the last 0.1 s of 0.2 s of play.
constexpr int XA2_WINDOW = 4800;

// Amplitudes of the channels and the main frequency of a window.
struct XA2Tone {
    // One value for each channel of the device, in the order in which the channels are
    // interleaved.
    std::vector<double> amplitude;
    double frequency = 0.0;
};

// Fixture of the renderer tests. The scene base supplies sources and placement, the lockstep a
// device that mixes on demand, and the engine globals are pointed at its sound for the length of a
// test. A test either plays and looks at the state of nodes and voices, or captures a row of
// steady windows and has them measured together at the end. The index that capture returns finds
// its window in the result of measure.
class XA2SoundRendererTest : public testing::Test, protected SoundRendererScene {
protected:
    static void SetUpTestSuite() {
        media = new MediaFolder("xa2_renderer");
        // Name, rate, then the words for sox: the length in seconds, the wave and its frequency.
        // None is given a gain, so the tones keep nearly full amplitude.
        const std::vector<std::string> files[] = {{"tone.wav", "48000", "1", "sine", "1000"},
                                                  {"short.wav", "48000", "0.3", "sine", "1000"},
                                                  {"long.wav", "48000", "2", "sine", "1000"},
                                                  {"ten.wav", "44100", "10", "sine", "440"}};
        for (const auto &file : files) {
            std::vector<std::string> args = {"sox", "-n", "-r", file[1], "-c",
                                             "1",   "-b", "16", file[0], "synth"};
            // Skips the name and rate, which already stand in the command, and appends the rest
            // after "synth".
            args.insert(args.end(), file.begin() + 2, file.end());
            media->run(args);
        }
        // The tone in the last channel of two and of six, the others silent.
        media->run({"sox", "tone.wav", "two.wav", "remix", "0", "1"});
        media->run(
            {"sox", "tone.wav", "-t", "wavpcm", "six.wav", "remix", "0", "0", "0", "0", "0", "1"});
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    // The globals are copied in the initializer list, before the body points them at this test's
    // manager and sound, so the destructor can put the old ones back. The suite's media must exist
    // already, as the base is given the pointer.
    explicit XA2SoundRendererTest(int device_channels = 2)
        : SoundRendererScene(media), saved(engine_globals), lockstep(device_channels) {
        engine_globals.sound_manager = &lockstep.manager;
        engine_globals.sound = lockstep.sound.get();
        engine_globals.ftime = 0.0f;
        engine_globals.ifps = 1.0f / 30.0f;
    }
    // The nodes are cleared while the globals still lead to the sound and the lockstep is still
    // alive. Left to the members' own destruction, the globals would be restored first and the
    // nodes would go without their sound.
    ~XA2SoundRendererTest() override {
        sources.clear();
        ambients.clear();
        zones.clear();
        objects.clear();
        engine_globals = saved;
    }

    XA2Sound &sound() { return *lockstep.sound; }
    XA2SoundRenderer &renderer() { return *static_cast<XA2SoundRenderer *>(sound().getRenderer()); }
    // Null when the source has no voice at the moment, which the tests use as the sign that it is
    // not being rendered.
    const XA2Voice *voice(SoundSource *source) { return renderer().getVoice(source); }

    // Forced renders every 30 ms, the streams refilled after every quantum as the sound thread
    // would; each is called after its render.
    std::vector<float> play(float seconds, const std::function<void()> &each = {}) {
        std::vector<float> out;
        // Rounded and not truncated, since a quotient of floats such as 0.21f / 0.03f may fall
        // just below 7 and lose a render. So 0.21 s gives 7 renders or 10080 frames, and 0.69 s
        // gives 23.
        for (int i = 0; i < int(std::lround(seconds / 0.03f)); i++) {
            // The world is rendered before its 30 ms are mixed, so a change the test makes is
            // heard from the first quantum of the next step.
            sound().renderWorld(1);
            if (each)
                each();
            std::vector<float> part =
                lockstep.render(XA2_RENDER_FRAMES, [this] { sound().update(); });
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    // Steady windows, measured together by one run of numpy: each capture plays 0.21 s and keeps
    // its last 0.1 s; its number is returned.
    int capture() {
        // Of 10080 frames the first 5280 are thrown away, so the change from the previous setting
        // has passed before the window begins.
        std::vector<float> out = play(0.21f);
        size_t window = size_t(XA2_WINDOW * lockstep.channels);
        captured.insert(captured.end(), out.end() - long(window), out.end());
        // The window is already appended, so the first capture returns 0.
        return int(captured.size() / window) - 1;
    }
    std::vector<XA2Tone> measure() {
        int channels = lockstep.channels;
        // Windows lie one after another, 4800 frames each: 9600 floats on a stereo device, 28800
        // on one with six channels.
        int count = int(captured.size() / size_t(XA2_WINDOW * channels));
        media->write("render.f32", std::string(reinterpret_cast<const char *>(captured.data()),
                                               captured.size() * 4));
        std::vector<std::string> args = {"/usr/bin/python3",
                                         VELORIN_SOUND_SCRIPTS "/field_check.py",
                                         "--rate",
                                         "48000",
                                         "--channels",
                                         std::to_string(channels),
                                         "tones",
                                         media->path("render.f32")};
        // Start and length of each window in frames, not floats: 0:4800, 4800:4800, 9600:4800 and
        // so on.
        for (int i = 0; i < count; i++)
            args.push_back(std::to_string(XA2_WINDOW * i) + ":" + std::to_string(XA2_WINDOW));
        std::istringstream lines(media->output(args));
        std::vector<XA2Tone> result(static_cast<size_t>(count));
        // For each window the script prints the channels' amplitudes and then one frequency.
        // Output that is missing leaves zeros, which the tests' lower bounds do not accept.
        for (XA2Tone &tone : result) {
            tone.amplitude.resize(size_t(channels));
            for (double &amplitude : tone.amplitude)
                lines >> amplitude;
            lines >> tone.frequency;
        }
        // Starts the numbering at 0 again, so indices from before this call must not be used with
        // a later result.
        captured.clear();
        return result;
    }

    // Source voices that FAudio holds.
    uint32_t faudioVoices() {
        FAudioPerformanceData data = {};
        // The total includes voices that are stopped or idle, so one that the renderer dropped
        // without destroying it is still counted.
        FAudio_GetPerformanceData(XA2Ext::getXAudio2(), &data);
        return data.TotalSourceVoiceCount;
    }
    float masterVolume() {
        // No volume set in these tests is negative, so a -1 in a failed check means that the call
        // wrote nothing.
        float volume = -1.0f;
        FAudioVoice_GetVolume(XA2Ext::getMasteringVoice(), &volume);
        return volume;
    }

    static MediaFolder *media;
    LogRecorder log;
    EngineGlobals saved;
    XA2Lockstep lockstep;
    std::vector<std::unique_ptr<AmbientSource>> ambients;
    std::vector<std::unique_ptr<SoundReverb>> zones;
    std::vector<std::unique_ptr<MeshObject>> objects;
    std::vector<float> captured;
};

MediaFolder *XA2SoundRendererTest::media = nullptr;

// The mastering voice takes the volume only when the step renders.
TEST_F(XA2SoundRendererTest, RendersComeAtMostThirtyTimesASecondAndCarryTheRest) {
    ASSERT_EQ(lockstep.started, 1);
    // The scene holds the check of the render gate; this back end adds only the way to see a
    // render happen, by reading the volume back from the mastering voice.
    checkRenderGate(sound(), [this] { return masterVolume(); });
}

TEST_F(XA2SoundRendererTest, VoicesLastWhileTheirSourcesAreAudible) {
    ASSERT_EQ(lockstep.started, 1);
    for (int stream : {0, 1}) {
        for (const Silence &c : silences(sound())) {
            SoundSource *source = addSource("tone.wav", vec3(0.0f, 0.0f, -2.0f), stream);
            play(0.09f);
            ASSERT_NE(voice(source), nullptr) << c.name;
            // Taken before the source is silenced, because a silencing case may remove the source
            // itself. The cast brings the two sample classes to their common base so that one
            // expression can pick either.
            Sample *sample = stream ? static_cast<Sample *>(source->getSampleStream())
                                    : source->getSampleStatic();
            EXPECT_EQ(sample->getNumVoices(), 1) << c.name;
            // Exactly one voice also shows that the previous case left none behind, which makes
            // the reset at the end of the loop part of this check.
            EXPECT_EQ(faudioVoices(), 1u) << c.name;
            c.silence(source);
            // Changed along with the silencing, so the check of the master below proves that the
            // step still rendered and did not stop early for want of sources.
            sound().setVolume(0.75f);
            play(0.09f);
            // An empty list means that the case deleted the source. Neither the source nor its
            // sample may be touched then, and only FAudio's own count is left to ask.
            if (!sources.empty()) {
                EXPECT_EQ(voice(source), nullptr) << c.name;
                EXPECT_EQ(sample->getNumVoices(), 0) << c.name;
            }
            EXPECT_EQ(faudioVoices(), 0u) << c.name << " " << stream;
            EXPECT_EQ(masterVolume(), 0.75f) << c.name << ": the master still follows the volume";
            resetSilences(sound());
        }
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(XA2SoundRendererTest, EndsStopTheNodeUnlessItLoops) {
    ASSERT_EQ(lockstep.started, 1);
    for (int stream : {0, 1}) {
        for (int loop : {0, 1}) {
            SoundSource *source = addSource("short.wav", vec3(0.0f, 0.0f, -1.0f), stream);
            source->setLoop(loop);
            // 23 renders, more than twice the 0.3 s of the file: a source without a loop has ended
            // well before, and one with a loop is in its third pass.
            play(0.69f);
            EXPECT_EQ(source->isPlaying(), loop) << stream << loop;
            EXPECT_EQ(voice(source) != nullptr, loop == 1) << stream << loop;
            if (loop)
                EXPECT_LT(source->getTime(), 0.3f) << stream;
            else
                EXPECT_EQ(source->getTime(), source->getLength()) << stream << ": at its end";
            Sample *sample = stream ? static_cast<Sample *>(source->getSampleStream())
                                    : source->getSampleStatic();
            // A looping source keeps its one voice and an ended one has given it back, so the
            // count equals the loop flag.
            EXPECT_EQ(sample->getNumVoices(), loop) << stream << loop;
            sources.clear();
        }
    }
    // No render comes between the last clear and this line, so destroying a looping source must
    // itself destroy its voice.
    EXPECT_EQ(faudioVoices(), 0u);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// 10 s at 44100 Hz from 2.5 s: the node's time, read back from the voice's count of samples
// played, runs to the end and on from 0.
TEST_F(XA2SoundRendererTest, ALoopingStaticSampleKeepsItsNodeTimeModuloItsLength) {
    ASSERT_EQ(lockstep.started, 1);
    SoundSource *source = addSource("ten.wav", vec3(0.0f, 0.0f, -1.0f));
    source->setTime(2.5f);
    // The first render creates the voice. The start frame is 2.5 * 44100 = 110250, counted at the
    // file's rate and not the device's.
    sound().renderWorld(1);
    ASSERT_NE(voice(source), nullptr);
    EXPECT_EQ(voice(source)->start_frame, 110250);
    EXPECT_EQ(voice(source)->frames, 441000);
    EXPECT_FLOAT_EQ(source->getTime(), 2.5f);
    // 740 quanta are 355200 frames, 7.4 s, which brings the time from 2.5 to 9.9 s, just before
    // the end of the sample.
    int mixed = 740 * XA2Lockstep::QUANTUM;
    lockstep.render(mixed);
    double worst = 0.0;
    std::vector<float> times;
    // Each step adds 0.03 s: the fourth reading is at 9.99 s and the fifth at 10.02 s, which must
    // read 0.02. In samples that is 110250 + 331632 = 441882, and 882 are left after taking off
    // the 441000 of the file.
    for (int i = 0; i < 12; i++) {
        sound().renderWorld(1);
        double heard = std::fmod(2.5 + double(mixed) / 48000.0, 10.0);
        // A plain difference is enough because no reading falls on the seam; 9.99 and 0.02 lie
        // clear of it on both sides.
        worst = std::max(worst, std::fabs(source->getTime() - heard));
        times.push_back(source->getTime());
        lockstep.render(XA2_RENDER_FRAMES);
        mixed += XA2_RENDER_FRAMES;
    }
    EXPECT_LT(worst, 0.01) << "within a quantum";
    EXPECT_NEAR(times.front(), 9.9f, 1e-3f);
    EXPECT_NEAR(times[3], 9.99f, 1e-3f);
    EXPECT_NEAR(times[4], 0.02f, 1e-3f);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The voice counts its samples anew with each buffer of the stream: the node's time follows
// what was heard, across buffers and loops.
TEST_F(XA2SoundRendererTest, AStreamsNodeTimeIsTheRenderedTime) {
    ASSERT_EQ(lockstep.started, 1);
    for (const char *file : {"long.wav", "short.wav"}) {
        SoundSource *source = addSource(file, vec3(0.0f, 0.0f, -1.0f), 1);
        float length = source->getLength();
        int renders = 0;
        double worst = 0.0;
        // The callback runs after the render of the world and before its quanta are mixed, so call
        // n expects n * 0.03 s heard and the first expects 0. Over 1.5 s the short file is looped
        // several times and the long one changes its chunks without a loop.
        play(1.5f, [&] {
            double heard = std::fmod(renders++ * 0.03, double(length));
            // Measured around the loop: for a 0.3 s file a time of 0.29999 against an expected 0
            // is off by 0.00001, not by nearly the whole length.
            double off = std::fabs(source->getTime() - heard);
            worst = std::max(worst, std::min(off, length - off));
        });
        EXPECT_LT(worst, 1e-4) << file;
        sources.clear();
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(XA2SoundRendererTest, AStreamThatRanDryPlaysOn) {
    ASSERT_EQ(lockstep.started, 1);
    SoundSource *source = addSource("long.wav", vec3(0.0f, 0.0f, -1.0f), 1);
    // Without a loop an empty queue could be taken for the end of the file. The source must go on
    // playing, since only 0.5 of its 2 s have been heard.
    source->setLoop(0);
    sound().renderWorld(1);
    lockstep.render(28800); // 0.6 s without a refill: the voice runs dry
    // This render finds the voice dry and has to refill it, as no sound thread does so here. Both
    // chunks are queued again when it returns.
    sound().renderWorld(1);
    EXPECT_EQ(source->isPlaying(), 1);
    ASSERT_NE(voice(source), nullptr);
    FAudioVoiceState state;
    FAudioSourceVoice_GetState(voice(source)->voice, &state, 0);
    EXPECT_EQ(state.BuffersQueued, 2u);
    // 0.5 and not 0.6 s: the node's time stands still while the voice has nothing to play, so no
    // part of the file is skipped.
    EXPECT_NEAR(source->getTime(), 0.5f, 1e-4f) << "what was queued has been heard";
}

TEST_F(XA2SoundRendererTest, PlayPositionsAreTakenIntoTheSample) {
    ASSERT_EQ(lockstep.started, 1);
    // The sample is 1 s long. With a loop -0.25 wraps to 0.75 and 2.5 to 0.5; without one -1 is
    // clamped to 0. NAN has no place in the sample and starts it at 0.
    const struct {
        float time;
        int loop;
        float start;
    } cases[] = {
        {-0.25f, 1, 0.75f}, {2.5f, 1, 0.5f}, {-1.0f, 0, 0.0f}, {0.4f, 0, 0.4f}, {NAN, 1, 0.0f}};
    for (int stream : {0, 1}) {
        for (const auto &c : cases) {
            SoundSource *source = addSource("tone.wav", vec3(0.0f, 0.0f, -1.0f), stream);
            source->setLoop(c.loop);
            source->setTime(c.time);
            // Nothing is mixed after this render, so the time read back is the start position
            // itself.
            sound().renderWorld(1);
            ASSERT_NE(voice(source), nullptr) << c.time;
            EXPECT_NEAR(source->getTime(), c.start, 1e-4f) << c.time << " " << stream;
            if (!stream)
                EXPECT_EQ(voice(source)->start_frame, std::lround(c.start * 48000.0f));
            sources.clear();
        }
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Reverb zones, sound_reverb, sound_occlusion and a wall between the listener and the source
// leave every sample of the render as it was.
TEST_F(XA2SoundRendererTest, ReverbAndOcclusionChangeNothing) {
    ASSERT_EQ(lockstep.started, 1);
    Material material;
    Property property;
    // Makes the wall something that an intersection test can hit; without it the second pass might
    // find nothing in the way and prove little.
    property.setIntersection(1);
    Mesh mesh;
    mesh.addBoxSurface(vec3(2.0f));
    std::vector<std::vector<float>> renders;
    for (int effects : {0, 1}) {
        sound_reverb.set(effects ? 2 : 0);
        sound_occlusion.set(effects);
        // The first pass runs with both variables at 0 and an empty scene, the second with both
        // on, a zone and a wall. On the line from the origin to the source, x is 0.5 at the depth
        // of the wall's center.
        if (effects) {
            zones.push_back(std::make_unique<SoundReverb>(vec3(40.0f)));
            zones.back()->setDecayTime(3.0f);
            objects.push_back(std::make_unique<MeshObject>(&mesh, &material, &property));
            objects.back()->setWorldTransform(translate(vec3(0.0f, 0.0f, -4.0f)));
        }
        SoundSource *source = addSource("tone.wav", vec3(1.0f, 0.0f, -8.0f));
        // Set in both passes, so that the source itself is the same and just the surroundings
        // differ.
        source->setOcclusion(1);
        renders.push_back(play(0.3f));
        // Each pass begins with a new voice at the first sample of the file; a voice carried over
        // would shift the phase and no two samples would agree.
        sources.clear();
    }
    // Puts the two variables back for the tests that follow. They are not part of the globals that
    // the fixture saves.
    sound_reverb.set(2);
    sound_occlusion.set(1);
    ASSERT_EQ(renders[0].size(), renders[1].size());
    // Exact equality of floats, which is possible because the lockstep mixes the same quanta from
    // the same state each time.
    EXPECT_TRUE(renders[0] == renders[1]);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The mixed field, each case against the same source in a plain setting: the volume curve's
// two points over distance (1 up to the minimum distance), panning, the gain chain, pitch,
// Doppler, cones, the channels of a sample, and ambient voices in FAudio's own mapping.
TEST_F(XA2SoundRendererTest, TheMixedFieldFollowsTheCurveAndF3DAudio) {
    ASSERT_EQ(lockstep.started, 1);
    // Ambient sources have no position, so their window gives the tone's own amplitude on the
    // device. The rest of the test is scaled by it.
    ambients.push_back(std::make_unique<AmbientSource>(media->path("tone.wav").c_str(), 0));
    ambients.back()->setLoop(1);
    ambients.back()->play();
    int ambient = capture();
    ambients.back()->setGain(0.5f);
    int ambient_half = capture();
    // Removed before the placed source is made, as each window must hold the sound under test and
    // nothing else.
    ambients.clear();

    // Audible up to 10 with full volume up to 2, so at distance 1 this base window is at full
    // volume.
    SoundSource *source = addSource("tone.wav", vec3(0.0f, 0.0f, -1.0f), 0, 10.0f, 2.0f);
    int base = capture();
    const float distances[] = {2.0f, 4.0f, 6.0f, 8.0f, 9.5f};
    std::vector<int> far;
    for (float distance : distances) {
        place(source, translate(vec3(0.0f, 0.0f, -distance)));
        far.push_back(capture());
    }
    place(source, translate(vec3(0.0f, 0.0f, -1.0f)));
    // With the minimum at 0 the volume at distance 5 is (10 - 5) / 10 = 0.5, the factor expected
    // of the hard left and right windows. With the minimum of 2 it would be 0.625.
    source->setMinDistance(0.0f);
    place(source, translate(vec3(5.0f, 0.0f, 0.0f)));
    int right = capture();
    place(source, translate(vec3(-5.0f, 0.0f, 0.0f)));
    int left = capture();
    source->setMinDistance(2.0f);
    place(source, translate(vec3(0.0f, 0.0f, -1.0f)));

    source->setGain(0.5f);
    sound().setSourceVolume(0, 0.5f);
    // Three factors in a row: 0.5 of the source, 0.5 of its group and 0.8 of the master make 0.2.
    sound().setVolume(0.8f);
    int gains = capture();
    source->setGain(1.0f);
    // Undoes the group and master volumes, as the later windows are compared with the base, which
    // was taken without them.
    sound().resetSettings();

    source->setPitch(1.5f);
    sound().setScale(0.8f);
    int pitch = capture();
    source->setPitch(1.0f);
    sound().resetSettings();

    // The engine's speed of sound, not F3DAudio's.
    float c = 100.0f;
    sound().setVelocity(c);
    // The listener moves toward the source at a tenth of the speed of sound. Only the velocity is
    // set, so distance and volume stay as in the base window. The expected tone is 1000 * 100 /
    // 90, about 1111 Hz.
    player.setVelocity(vec3(0.0f, 0.0f, -c / 10.0f));
    int doppler = capture();
    // A factor of 2 doubles the speed in the formula: 1000 * 100 / (100 - 20) = 1250 Hz.
    sound().setDoppler(2.0f);
    int doppler2 = capture();
    // A speed of sound of 0 has to switch the effect off. The listener still moves and the factor
    // is still 2, yet the tone must stay at 1000 Hz.
    sound().setVelocity(0.0f);
    int still = capture();
    player.setVelocity(vec3(0.0f));
    sound().resetSettings();

    place(source, translate(vec3(0.0f, 0.0f, -4.0f)));
    // A reference at the same place without a cone, so the distance cancels out of the two ratios
    // below.
    int uncone = capture();
    // The inner and outer angles are equal, so there is no band of transition: 60 degrees off the
    // axis gets the full gain and 120 degrees the outer gain of 0.25.
    source->setConeOuterAngle(90.0f);
    source->setConeInnerAngle(90.0f);
    source->setConeOuterGain(0.25f);
    place(source, translate(vec3(0.0f, 0.0f, -4.0f)) * rotateY(60.0f));
    int inside = capture();
    place(source, translate(vec3(0.0f, 0.0f, -4.0f)) * rotateY(120.0f));
    int outside = capture();
    sources.clear();

    // Both files carry the tone in their last channel alone, so a renderer that placed just the
    // first channel of a sample would give silence. They start in the same render and are in
    // phase: two times 0.5 of the amplitude add up to the whole.
    for (const char *file : {"two.wav", "six.wav"})
        addSource(file, vec3(5.0f, 0.0f, 0.0f));
    int channels = capture();
    sources.clear();

    // One run of the script measures all the windows; the indices kept above pick out each result.
    std::vector<XA2Tone> tone = measure();
    // A source ahead is shared between the two speakers, so its volume is the sum of both and not
    // either one alone.
    auto sum = [&](int i) { return tone[i].amplitude[0] + tone[i].amplitude[1]; };
    double a = tone[ambient].amplitude[0];
    // An ASSERT, because the checks after it are scaled by this amplitude and would say nothing if
    // the device had been silent.
    ASSERT_GT(a, 0.9) << "the file's amplitude";
    EXPECT_NEAR(tone[ambient].amplitude[1], a, 1e-4) << "a mono ambient source on both";
    EXPECT_NEAR(tone[ambient_half].amplitude[0], 0.5 * a, 1e-3);
    EXPECT_NEAR(tone[ambient].frequency, 1000.0, 0.5);
    EXPECT_NEAR(sum(base), a, 0.01 * a) << "full volume inside the minimum distance";
    EXPECT_NEAR(tone[base].amplitude[0], tone[base].amplitude[1], 1e-4) << "ahead";
    // The volume is (10 - d) / (10 - 2): 1 at distance 2, 0.75 at 4, 0.5 at 6, 0.25 at 8 and 0.5 /
    // 8 = 0.0625 at 9.5.
    const float law[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0625f};
    for (size_t i = 0; i < far.size(); i++)
        EXPECT_NEAR(sum(far[i]) / sum(base), law[i], 0.01) << "at " << distances[i];
    EXPECT_LT(tone[right].amplitude[0], 1e-4) << "hard right";
    EXPECT_NEAR(tone[right].amplitude[1], 0.5 * a, 1e-3);
    EXPECT_NEAR(tone[left].amplitude[0], 0.5 * a, 1e-3) << "hard left";
    EXPECT_LT(tone[left].amplitude[1], 1e-4);
    EXPECT_NEAR(sum(gains) / sum(base), 0.2, 0.002) << "gain, group and master";
    EXPECT_NEAR(tone[pitch].frequency, 1000.0 * 1.2, 0.5) << "pitch times scale";
    EXPECT_NEAR(tone[doppler].frequency, 1000.0 * c / (c - c / 10.0), 0.5) << "Doppler";
    EXPECT_NEAR(tone[doppler2].frequency, 1000.0 * c / (c - 2.0 * c / 10.0), 0.5)
        << "Doppler factor 2";
    EXPECT_NEAR(tone[still].frequency, 1000.0, 0.5) << "a still medium";
    EXPECT_NEAR(sum(inside) / sum(uncone), 1.0, 0.01) << "60 degrees off a cone of 180";
    EXPECT_NEAR(sum(outside) / sum(uncone), 0.25, 0.01) << "120 degrees off it";
    EXPECT_LT(tone[channels].amplitude[0], 1e-4) << "both files' last channel, hard right";
    EXPECT_NEAR(tone[channels].amplitude[1], 2.0 * 0.5 * a, 2e-3);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Sources wander in and out of the listener's range: every voice that goes is destroyed.
TEST_F(XA2SoundRendererTest, VoicesNeverLeak) {
    ASSERT_EQ(lockstep.started, 1);
    // A fixed seed, so that a failure comes back on the next run with the same build. The order in
    // which the two coordinates of a position are drawn is left to the compiler.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
    for (int i = 0; i < 200; i++) {
        // A mix of kinds: the odd ones are static tones, the even ones take the short file, and
        // half of those are streams. One in three does not loop, so voices also go because their
        // sound has ended.
        SoundSource *source = addSource(i % 2 ? "tone.wav" : "short.wav",
                                        vec3(spread(random), 0.0f, spread(random)), i % 4 == 0);
        source->setLoop(i % 3 != 0);
    }
    for (int render = 0; render < 1000; render++) {
        // One source moves in each render, so over 1000 renders each of the 200 is moved five
        // times, into or out of range as the numbers fall.
        auto &source = sources[size_t(render) % sources.size()];
        source->setWorldTransform(translate(vec3(spread(random), 0.0f, spread(random))));
        // Sources that ended are started again, which keeps voices being made and destroyed until
        // the last render.
        if (!source->isPlaying())
            source->play();
        if (render % 50 == 0)
            index();
        sound().renderWorld(1);
        // A quantum in every tenth render, 100 in all or 1 s of sound. That is enough for the 0.3
        // s files to run out, while most renders follow each other with nothing mixed between
        // them.
        if (render % 10 == 0)
            lockstep.render(XA2Lockstep::QUANTUM, [this] { sound().update(); });
    }
    // Without a living voice here, the count of 0 at the end would prove nothing.
    EXPECT_GT(faudioVoices(), 0u);
    for (auto &source : sources)
        source->stop();
    // One render after the stop must be enough to destroy all the voices, including those of
    // streams with chunks still queued.
    sound().renderWorld(1);
    EXPECT_EQ(faudioVoices(), 0u);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Runs the same fixture on a device with six channels. GoogleTest treats it as a suite of its own
// and calls the inherited set-up and tear-down for it, so its media files are made anew.
class XA2SoundRendererSurroundTest : public XA2SoundRendererTest {
protected:
    XA2SoundRendererSurroundTest() : XA2SoundRendererTest(6) {}
};

// A 5.1 device: front left, front right, center, subwoofer, back left, back right. What is
// ahead of the listener sounds from the front, what is behind from the back.
TEST_F(XA2SoundRendererSurroundTest, SpeakersHearWhereTheSourceIs) {
    ASSERT_EQ(lockstep.started, 1);
    // An ASSERT, since the checks below index the amplitudes up to 5 and would read past the end
    // on a stereo device.
    ASSERT_EQ(lockstep.channels, 6);
    SoundSource *source = addSource("tone.wav", vec3(0.0f, 0.0f, -5.0f));
    int ahead = capture();
    place(source, translate(vec3(0.0f, 0.0f, 5.0f)));
    int behind = capture();
    place(source, translate(vec3(5.0f, 0.0f, 0.0f)));
    int right = capture();
    std::vector<XA2Tone> tone = measure();
    // The values are compared in groups of speakers, because a source's volume is shared among
    // those nearest to it; a speaker on the far side must get practically nothing.
    const std::vector<double> &front = tone[ahead].amplitude;
    EXPECT_GT(front[2], 0.4) << "the center speaker";
    EXPECT_LT(front[4] + front[5], 1e-4) << "nothing behind";
    const std::vector<double> &back = tone[behind].amplitude;
    EXPECT_GT(back[4] + back[5], 0.4);
    // Straight behind is midway between the two back speakers, so they must be equal. A difference
    // would mean a listener turned or mirrored on the way to F3DAudio.
    EXPECT_NEAR(back[4], back[5], 1e-4);
    EXPECT_LT(back[0] + back[1] + back[2], 1e-4) << "nothing ahead";
    const std::vector<double> &side = tone[right].amplitude;
    // Index 1 is the front right and 5 the back right. A source at the side falls between them, so
    // their sum is checked and not how they divide it.
    EXPECT_GT(side[1] + side[5], 0.4) << "the right speakers";
    EXPECT_LT(side[0] + side[4], 1e-4) << "nothing on the left";
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

} // namespace
