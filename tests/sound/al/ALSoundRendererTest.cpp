// The OpenAL renderer on OpenAL Soft's loopback device: the render gate, the voices' lives, play
// positions and their ends, occlusion and the reverb zones as the renderer sets them, and the
// rendered field measured by numpy (field_check.py) against OpenAL's laws: the linear clamped
// distance law, panning, gains, pitch and Doppler, cones, occlusion filters, reverb tails.

#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "players/PlayerDummy.h"
#include "render/core/Material.h"
#include "sound/SoundHost.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"
#include "sound/al/ALSoundRenderer.h"
#include "tests/sound/SoundRendererScene.h"
#include "tests/sound/al/ALLoopback.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MeshObject.h"
#include "world/Property.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>

namespace {

// Frames in one render step of 1/30 s. At 44100 Hz that is 1470, which divides evenly by the three
// pieces play() cuts it into (490 frames each), so no frames are lost to rounding.
constexpr int RENDER_FRAMES = ALLoopback::FREQUENCY / 30;

// Amplitudes of both channels and the main frequency of a window.
struct Tone {
    // Zero defaults make a window without a line in the script's output read as silence, which the
    // tests' lower bounds then reject.
    double left = 0.0;
    double right = 0.0;
    double frequency = 0.0;
};

// Construction order matters here: the scene base comes first, then the members in the order they
// are declared, and only then does the constructor body point the engine's globals at the loopback
// device. The destructor undoes this by hand before the members go.
class ALSoundRendererTest : public testing::Test, protected SoundRendererScene {
protected:
    // Runs once per test suite, before its first fixture is built, so every constructor can hand
    // the folder to the scene. The derived fixtures inherit it and make and delete a folder of
    // their own in turn.
    static void SetUpTestSuite() {
        media = new MediaFolder("al_renderer");
        const std::vector<std::string> files[] = {{"tone440.wav", "1", "sine", "440"},
                                                  {"tone8k.wav", "1", "sine", "8000"},
                                                  {"short.wav", "0.3", "sine", "440"},
                                                  {"long.wav", "2", "sine", "440"},
                                                  {"noise.wav", "1", "whitenoise"}};
        // The first string of a row is the output file and the rest are the arguments of synth:
        // the third row becomes "sox -n -r 44100 -c 1 -b 16 short.wav synth 0.3 sine 440 vol 0.5".
        for (const auto &file : files) {
            std::vector<std::string> args = {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                                             file[0], "synth"};
            args.insert(args.end(), file.begin() + 1, file.end());
            args.insert(args.end(), {"vol", "0.5"});
            media->run(args);
        }
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    // The globals are copied into saved before the body changes them. The attributes default to
    // the two-channel float format that play() and the measurements count on; a fixture with other
    // attributes has to keep that format and rate.
    explicit ALSoundRendererTest(const ALCint *attributes = al_loopback_attributes)
        : SoundRendererScene(media), saved(engine_globals), loopback(attributes) {
        engine_globals.sound_manager = &loopback.manager;
        engine_globals.sound = loopback.sound.get();
        engine_globals.ftime = 0.0f;
        // One engine frame lasts as long as one render step of play(), so anything that advances
        // by ifps keeps pace with the rendered audio.
        engine_globals.ifps = 1.0f / 30.0f;
    }
    // Sources, zones and objects go first, while the loopback device and the globals pointing at
    // it still exist. Restoring the globals earlier, or leaving the sources to the base class,
    // would destroy them after their sound system.
    ~ALSoundRendererTest() override {
        sources.clear();
        zones.clear();
        objects.clear();
        engine_globals = saved;
    }

    ALSound &sound() { return *loopback.sound; }
    // The cast is unchecked: it relies on the loopback's sound having made an OpenAL renderer, so
    // tests assert loopback.started before using it.
    ALSoundRenderer &renderer() { return *static_cast<ALSoundRenderer *>(sound().getRenderer()); }
    // Null means that the source has no voice at the moment. The pointer should be fetched again
    // after each render, as a render may end the voice.
    const ALVoice *voice(SoundSource *source) { return renderer().getVoice(source); }

    // The zone belongs to the zones vector, and the returned pointer stays good until that is
    // cleared, even when the vector grows. The index is rebuilt after the zone is placed, so the
    // next render finds it there.
    SoundReverb *addZone(const vec3 &size, float decay_time, const vec3 &position = vec3(0.0f)) {
        zones.push_back(std::make_unique<SoundReverb>(size));
        SoundReverb *zone = zones.back().get();
        zone->setWorldTransform(translate(position));
        zone->setDecayTime(decay_time);
        index();
        return zone;
    }

    // Forced renders of 1/30 s each, the streams refilled after every 10 ms as the sound
    // thread would.
    std::vector<float> play(float seconds, const std::function<void()> &each = {}) {
        std::vector<float> out;
        // Rounding rather than truncating keeps a float product just under a whole number from
        // losing a render: 0.7 s gives 21 renders.
        for (int i = 0; i < int(std::lround(seconds * 30.0f)); i++) {
            sound().renderWorld(1);
            // The callback runs after the render and before its audio is produced, so on its first
            // call no sound has been heard yet.
            if (each)
                each();
            for (int step = 0; step < 3; step++) {
                std::vector<float> part = loopback.render(RENDER_FRAMES / 3);
                out.insert(out.end(), part.begin(), part.end());
                sound().update();
            }
        }
        return out;
    }
    // Steady windows: each capture plays 0.2 s and keeps the last 0.1 s, its number returned;
    // measure reads them all in one run of numpy.
    int capture() {
        // 0.2 s are 6 renders, or 8820 stereo frames in 17640 floats. The last 8820 floats are
        // 4410 frames, 0.1 s; the half before them is dropped so that fades from the previous
        // settings stay out of the measurement.
        std::vector<float> out = play(0.2f);
        captured.insert(captured.end(), out.end() - 8820, out.end());
        return int(captured.size() / 8820) - 1;
    }
    std::vector<Tone> measure() {
        // Windows are counted in frames while captured holds two floats a frame: capture 2 starts
        // at float 17640, which is frame 8820.
        std::vector<std::pair<int, int>> windows;
        for (int i = 0; i < int(captured.size() / 8820); i++)
            windows.push_back({4410 * i, 4410});
        std::vector<Tone> result = tones(captured, windows);
        // Emptying the buffer starts the numbering again at 0, so numbers from capture() are only
        // good for the next call of measure().
        captured.clear();
        return result;
    }
    std::vector<Tone> tones(const std::vector<float> &render,
                            const std::vector<std::pair<int, int>> &windows) {
        // Raw 32-bit floats, left and right interleaved, without a header; the factor 4 is the
        // size of a float in bytes.
        media->write("render.f32", std::string(reinterpret_cast<const char *>(render.data()),
                                               render.size() * 4));
        std::vector<std::string> args = {"/usr/bin/python3", VELORIN_SOUND_SCRIPTS "/field_check.py",
                                         "tones", media->path("render.f32")};
        for (auto &window : windows)
            args.push_back(std::to_string(window.first) + ":" + std::to_string(window.second));
        // The script's answers are read in the order of the windows, three numbers for each.
        std::istringstream lines(media->output(args));
        std::vector<Tone> result(windows.size());
        for (Tone &tone : result)
            lines >> tone.left >> tone.right >> tone.frequency;
        return result;
    }
    // The reverberation time of the tail after the source stops; 0 without a tail.
    double decayTime(SoundSource *source, float seconds) {
        // Half a second of sound fills the reverb before the stop. The next play() starts with a
        // render that lets the voice go, so what it records is the reverb's tail alone.
        play(0.5f);
        source->stop();
        std::vector<float> tail = play(seconds);
        media->write("render.f32",
                     std::string(reinterpret_cast<const char *>(tail.data()), tail.size() * 4));
        // The window leaves out the first 441 frames, 10 ms, and runs to the end. For 1.5 s the
        // tail has 66150 frames, so the length passed is 65709.
        std::string out = media->output({"/usr/bin/python3", VELORIN_SOUND_SCRIPTS "/field_check.py",
                                         "decay", media->path("render.f32"), "441",
                                         std::to_string(tail.size() / 2 - 441)});
        // Any answer other than "none" has to start with a number, otherwise std::stod throws and
        // the test fails.
        return out == "none\n" ? 0.0 : std::stod(out);
    }

    // How many pooled sources are free.
    int freeSources() {
        // Counts by draining the pool until allocSource() returns 0, then gives everything back,
        // so the pool is as full afterwards as before. A source still held by a voice is missing
        // from the count.
        std::vector<ALuint> taken;
        for (ALuint id; (id = sound().allocSource()) != 0;)
            taken.push_back(id);
        for (ALuint id : taken)
            sound().freeSource(id);
        return int(taken.size());
    }
    // The voice must not be null; callers assert that first.
    int sourceState(const ALVoice *voice) {
        ALint state = 0;
        al.alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
        return state;
    }
    float effectValue(int num, ALenum param) {
        // A decay time or gain is never negative, so -1 left in place shows that OpenAL did not
        // answer.
        ALfloat value = -1.0f;
        efx.alGetEffectf(renderer().getEffect(num), param, &value);
        return value;
    }
    // Takes the renderer as a parameter because one test compares the fixture's renderer with a
    // second one of its own.
    float slotGain(const ALSoundRenderer &from, int num) {
        ALfloat gain = -1.0f;
        efx.alGetAuxiliaryEffectSlotf(from.getEffectSlot(num), AL_EFFECTSLOT_GAIN, &gain);
        return gain;
    }

    // Shared by all tests of the running suite; set and deleted by the suite's functions, not by
    // the fixture.
    static MediaFolder *media;
    // Declared before the loopback, so it exists while the device is set up and still exists while
    // it is torn down.
    LogRecorder log;
    EngineGlobals saved;
    ALLoopback loopback;
    std::vector<std::unique_ptr<SoundReverb>> zones;
    std::vector<std::unique_ptr<MeshObject>> objects;
    // Interleaved stereo, always a whole number of 8820-float captures; capture() and measure()
    // both derive the window count from its size.
    std::vector<float> captured;
};

MediaFolder *ALSoundRendererTest::media = nullptr;

// The listener takes the volume only when the step renders.
TEST_F(ALSoundRendererTest, RendersComeAtMostThirtyTimesASecondAndCarryTheRest) {
    ASSERT_EQ(loopback.started, 1);
    checkRenderGate(sound(), [] {
        ALfloat gain = 0.0f;
        al.alGetListenerf(AL_GAIN, &gain);
        return gain;
    });
}

// While the editor has a player, it listens instead of the game's: OpenAL's listener stays at
// its origin and each source stands where the listening player sees it.
TEST_F(ALSoundRendererTest, TheEditorsPlayerListensInsteadOfTheGames) {
    ASSERT_EQ(loopback.started, 1);
    SoundSource *source = addSource("tone440.wav", vec3(0.0f, 0.0f, -2.0f));
    PlayerDummy editor;
    editor.setWorldTransform(translate(vec3(3.0f, 0.0f, -2.0f)));
    auto heard = [&] {
        play(0.1f);
        // No position expected below has a component of -1, so a missing voice cannot pass as a
        // right answer.
        vec3 at(-1.0f);
        if (const ALVoice *v = voice(source))
            al.alGetSource3f(v->source, AL_POSITION, &at.x, &at.y, &at.z);
        return at;
    };
    EXPECT_EQ(heard(), vec3(0.0f, 0.0f, -2.0f));
    host.editor = &editor;
    // The source at (0, 0, -2) seen from the editor's player at (3, 0, -2) is at (-3, 0, 0).
    EXPECT_EQ(heard(), vec3(-3.0f, 0.0f, 0.0f));
    host.editor = nullptr;
    EXPECT_EQ(heard(), vec3(0.0f, 0.0f, -2.0f));
    // Starts away from the origin, so the zeros expected below must have come from OpenAL.
    ALfloat listener[3] = {1.0f, 1.0f, 1.0f};
    al.alGetListenerfv(AL_POSITION, listener);
    EXPECT_EQ(std::vector<float>(listener, listener + 3), std::vector<float>(3, 0.0f));
}

TEST_F(ALSoundRendererTest, VoicesLastWhileTheirSourcesAreAudible) {
    ASSERT_EQ(loopback.started, 1);
    for (const Silence &c : silences(sound())) {
        SoundSource *source = addSource("tone440.wav", vec3(0.0f, 0.0f, -2.0f));
        play(0.1f);
        ASSERT_NE(voice(source), nullptr) << c.name;
        EXPECT_EQ(sourceState(voice(source)), AL_PLAYING) << c.name;
        EXPECT_EQ(source->getSampleStatic()->getNumVoices(), 1) << c.name;
        // The OpenAL name is kept because the voice is gone after the next renders, while the
        // pooled source can still be asked for its state.
        ALuint id = voice(source)->source;
        c.silence(source);
        // Changed together with the silence, to show that a render without any audible source
        // still updates the listener.
        sound().setVolume(0.75f);
        play(0.1f);
        // Some cases delete the source itself; its pointer must not be used then.
        if (!sources.empty())
            EXPECT_EQ(voice(source), nullptr) << c.name;
        ALint state = 0, buffer = -1;
        al.alGetSourcei(id, AL_SOURCE_STATE, &state);
        al.alGetSourcei(id, AL_BUFFER, &buffer);
        // A source returns to the pool stopped and without a buffer, so the next voice to take it
        // does not inherit a sample.
        EXPECT_EQ(state, AL_STOPPED) << c.name;
        EXPECT_EQ(buffer, 0) << c.name;
        EXPECT_EQ(freeSources(), 256) << c.name;
        ALfloat gain = 0.0f;
        al.alGetListenerf(AL_GAIN, &gain);
        EXPECT_EQ(gain, 0.75f) << c.name << ": the listener still follows the volume";
        resetSilences(sound());
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(ALSoundRendererTest, EndsStopTheNodeUnlessItLoops) {
    ASSERT_EQ(loopback.started, 1);
    // Four cases: static and streamed, each with and without looping. 0.7 s is more than twice the
    // 0.3 s file, so a one-shot has ended well before and a loop has wrapped twice.
    for (int stream : {0, 1}) {
        for (int loop : {0, 1}) {
            SoundSource *source = addSource("short.wav", vec3(0.0f, 0.0f, -1.0f), stream);
            source->setLoop(loop);
            play(0.7f);
            EXPECT_EQ(source->isPlaying(), loop) << stream << loop;
            EXPECT_EQ(voice(source) != nullptr, loop == 1) << stream << loop;
            if (loop)
                EXPECT_LT(source->getTime(), 0.3f) << stream;
            // The sample's own count of voices has to fall with the voice: 1 while the loop plays,
            // 0 after the one-shot has ended.
            Sample *sample = stream ? static_cast<Sample *>(source->getSampleStream())
                                    : source->getSampleStatic();
            EXPECT_EQ(sample->getNumVoices(), loop) << stream << loop;
            sources.clear();
        }
    }
    EXPECT_EQ(freeSources(), 256);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// OpenAL counts a stream's offset from the head of its queue: the node's time follows what was
// heard, across buffer boundaries and loops.
TEST_F(ALSoundRendererTest, AStreamsNodeTimeIsTheRenderedTime) {
    ASSERT_EQ(loopback.started, 1);
    // In 1.5 s the 2 s file only crosses buffer boundaries, while the 0.3 s file also wraps four
    // times.
    for (const char *file : {"long.wav", "short.wav"}) {
        SoundSource *source = addSource(file, vec3(0.0f, 0.0f, -1.0f), 1);
        float length = source->getLength();
        int renders = 0;
        double worst = 0.0;
        play(1.5f, [&] {
            // Render n comes after n/30 s of audio. For the short file render 10 is at 0.333 s,
            // which is 0.033 s into the second pass.
            double heard = std::fmod(renders++ / 30.0, double(length));
            double off = std::fabs(source->getTime() - heard);
            // The distance is taken around the loop: 0.299 against 0.001 in a 0.3 s file is 0.002
            // apart, not 0.298.
            worst = std::max(worst, std::min(off, length - off));
        });
        EXPECT_LT(worst, 0.01) << file;
        sources.clear();
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(ALSoundRendererTest, AStreamThatRanDryPlaysOn) {
    ASSERT_EQ(loopback.started, 1);
    SoundSource *source = addSource("long.wav", vec3(0.0f, 0.0f, -1.0f), 1);
    // Without looping, a queue that ran dry looks much like the end of the file; the renderer has
    // to tell them apart.
    source->setLoop(0);
    sound().renderWorld(1);
    loopback.render(ALLoopback::FREQUENCY * 6 / 10); // no refill: the queue runs dry
    sound().renderWorld(1);
    EXPECT_EQ(source->isPlaying(), 1);
    ASSERT_NE(voice(source), nullptr);
    EXPECT_EQ(sourceState(voice(source)), AL_PLAYING);
    // The queue held 0.5 s of the 0.6 s rendered. The silent 0.1 s does not count, so the stream
    // goes on where the listener lost it.
    EXPECT_NEAR(source->getTime(), 0.5f, 0.01f) << "what was queued has been heard";
}

// OpenAL refuses negative and NaN offsets and those past the end.
TEST_F(ALSoundRendererTest, PlayPositionsAreTakenIntoTheSample) {
    ASSERT_EQ(loopback.started, 1);
    // The sample is 1 s long. Looping wraps the time: -0.25 becomes 0.75 and 2.5 becomes 0.5.
    // Without looping a negative time is clamped to the start, and 0.4 is already inside and
    // stays.
    const struct {
        float time;
        int loop;
        float offset;
    } cases[] = {{-0.25f, 1, 0.75f}, {2.5f, 1, 0.5f}, {-1.0f, 0, 0.0f}, {0.4f, 0, 0.4f}};
    for (const auto &c : cases) {
        SoundSource *source = addSource("tone440.wav", vec3(0.0f, 0.0f, -1.0f));
        source->setLoop(c.loop);
        source->setTime(c.time);
        // No audio is rendered after this, so the offset read back is the one the voice started
        // with.
        sound().renderWorld(1);
        ASSERT_NE(voice(source), nullptr) << c.time;
        ALfloat offset = -1.0f;
        al.alGetSourcef(voice(source)->source, AL_SEC_OFFSET, &offset);
        EXPECT_NEAR(offset, c.offset, 1e-3f) << c.time;
        EXPECT_NEAR(source->getTime(), c.offset, 1e-3f) << c.time;
        sources.clear();
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(ALSoundRendererTest, AStillMediumTurnsDopplerOffInsteadOfAnError) {
    ASSERT_EQ(loopback.started, 1);
    addSource("tone440.wav", vec3(0.0f, 0.0f, -1.0f));
    sound().setScale(0.0f);
    sound().setDoppler(0.5f);
    // OpenAL accepts only a speed of sound above zero, so a velocity of 0 cannot be passed on. The
    // renderer is expected to set the Doppler factor to 0 instead, and the empty log at the end
    // shows that no error was raised.
    sound().setVelocity(0.0f);
    sound().renderWorld(1);
    EXPECT_EQ(al.alGetFloat(AL_DOPPLER_FACTOR), 0.0f);
    sound().setVelocity(100.0f);
    sound().renderWorld(1);
    EXPECT_EQ(al.alGetFloat(AL_DOPPLER_FACTOR), 0.5f);
    EXPECT_EQ(al.alGetFloat(AL_SPEED_OF_SOUND), 100.0f);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The back ends' switch, as the engine library holds it; the renderer finds it by name.
ConsoleVariableBool test_al_sound_skip_errors("al_sound_skip_errors", "skip OpenAL errors", 1, 0);

TEST_F(ALSoundRendererTest, ErrorsOfARenderAreLoggedUnlessSkipped) {
    ASSERT_EQ(loopback.started, 1);
    for (int skip : {0, 1}) {
        // A recorder for each pass, so the message of the first pass cannot be counted in the
        // second.
        LogRecorder one;
        test_al_sound_skip_errors.set(skip);
        ALSoundRenderer renderer(&sound());
        // A negative gain is an invalid value. OpenAL keeps the error until someone asks for it,
        // so the renderer meets it during its own render.
        al.alListenerf(AL_GAIN, -1.0f);
        renderer.renderWorld(1);
        EXPECT_EQ(one.texts("e"), skip ? std::vector<std::string>{}
                                       : std::vector<std::string>{"OpenAL error: invalid value\n"});
    }
    // The skipping pass may leave its error pending. With the switch off again, checkErrors()
    // takes it here, so it does not surface later.
    test_al_sound_skip_errors.set(0);
    ALExt::checkErrors();
}

TEST_F(ALSoundRendererTest, ConesAreWholeAnglesInOpenAL) {
    ASSERT_EQ(loopback.started, 1);
    const struct {
        // The engine's angles are measured from the axis, OpenAL's across the whole cone, hence
        // twice as large: 45 becomes 90, and 180 becomes 360, a source that sounds in all
        // directions.
        float inner, outer, al_inner, al_outer;
    } cases[] = {{180.0f, 180.0f, 360.0f, 360.0f}, {45.0f, 90.0f, 90.0f, 180.0f}};
    for (const auto &c : cases) {
        SoundSource *source = addSource("tone440.wav", vec3(0.0f, 0.0f, -1.0f));
        source->setConeOuterAngle(c.outer);
        source->setConeInnerAngle(c.inner);
        sound().renderWorld(1);
        ALfloat inner = 0.0f, outer = 0.0f;
        al.alGetSourcef(voice(source)->source, AL_CONE_INNER_ANGLE, &inner);
        al.alGetSourcef(voice(source)->source, AL_CONE_OUTER_ANGLE, &outer);
        EXPECT_EQ(inner, c.al_inner);
        EXPECT_EQ(outer, c.al_outer);
        sources.clear();
    }
}

// The rendered field against OpenAL's laws, each case against the same source unchanged: the
// linear clamped law over distance, panning, the gain chain, pitch, Doppler and cones.
TEST_F(ALSoundRendererTest, TheRenderedFieldFollowsOpenALsLaws) {
    ASSERT_EQ(loopback.started, 1);
    SoundSource *source = addSource("tone440.wav", vec3(0.0f));
    auto place = [&](const mat4 &transform) {
        source->setWorldTransform(transform);
        index();
    };
    // The source is at the listener, where the distance law gives full gain: the reference for the
    // distances below.
    int base = capture();
    // These four captures directly follow base, and the check below finds them as base + 1 to base
    // + 4; a capture added in between would shift them. With a range of 10, 2.5 leaves 0.75 of the
    // amplitude and 9 leaves 0.1.
    const float distances[] = {2.5f, 5.0f, 7.5f, 9.0f};
    for (float distance : distances) {
        place(translate(vec3(0.0f, 0.0f, -distance)));
        capture();
    }
    place(translate(vec3(5.0f, 0.0f, 0.0f)));
    int right = capture();
    place(translate(vec3(0.0f, 0.0f, -5.0f)));
    // The reference for the gain and cone cases, which are all captured at this same distance of
    // 5.
    int half = capture();

    // The three gains multiply: 0.5 * 0.5 * 0.8 = 0.2 of the reference.
    source->setGain(0.5f);
    sound().setSourceVolume(0, 0.5f);
    sound().setVolume(0.8f);
    int gains = capture();
    source->setGain(1.0f);
    sound().resetSettings();

    // 1.5 * 0.8 = 1.2, so the 440 Hz tone is expected at 528 Hz.
    source->setPitch(1.5f);
    sound().setScale(0.8f);
    int pitch = capture();
    source->setPitch(1.0f);
    sound().resetSettings();

    float c = sound().getVelocity();
    // The player moves toward the source at a tenth of the speed of sound. As OpenAL's listener
    // stays at rest, the source is the one that approaches, and the law is c / (c - v): 488.9 Hz,
    // not the 484 Hz of a moving listener.
    player.setVelocity(vec3(0.0f, 0.0f, -c / 10.0f));
    int doppler = capture();
    player.setVelocity(vec3(0.0f));

    source->setConeOuterAngle(90.0f);
    source->setConeInnerAngle(45.0f);
    source->setConeOuterGain(0.25f);
    int front = capture();
    // Same place, turned about: the listener is now 180 degrees off the cone's axis, beyond the
    // outer angle of 90, so the whole outer gain of 0.25 applies.
    place(translate(vec3(0.0f, 0.0f, -5.0f)) * rotateY(180.0f));
    int behind = capture();

    std::vector<Tone> tone = measure();
    // Stops here if the reference is near silence, as the ratios below divide by it.
    ASSERT_GT(tone[base].left, 0.1);
    EXPECT_NEAR(tone[base].left, tone[base].right, 1e-3);
    EXPECT_NEAR(tone[base].frequency, 440.0, 0.5);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(tone[base + 1 + i].left / tone[base].left, 1.0 - distances[i] / 10.0, 0.01)
            << "the linear clamped law at " << distances[i];
    EXPECT_LT(tone[right].left, 1e-4) << "hard right";
    EXPECT_GT(tone[right].right, 0.1);
    EXPECT_NEAR(tone[gains].left / tone[half].left, 0.2, 0.002) << "gain, group and master";
    EXPECT_NEAR(tone[pitch].frequency, 440.0 * 1.2, 0.5) << "pitch times scale";
    EXPECT_NEAR(tone[doppler].frequency, 440.0 * c / (c - c / 10.0), 0.5) << "Doppler";
    EXPECT_NEAR(tone[front].left / tone[half].left, 1.0, 0.01) << "in front of the cone";
    EXPECT_NEAR(tone[behind].left / tone[half].left, 0.25, 0.01) << "behind the cone";
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

class ALSoundRendererOcclusionTest : public ALSoundRendererTest {
protected:
    // Sets up a box whose surface has an occlusion of 0.5. Both time values replace those of the
    // base fixture, whose destructor restores the globals.
    ALSoundRendererOcclusionTest() {
        property.setIntersection(1);
        Xml xml("property");
        xml.parse(R"(<property name="wall"><parameter name="occlusion" type="float">0.5)"
                  R"(</parameter></property>)");
        property.load(&xml, nullptr);
        mesh.addBoxSurface(vec3(2.0f));
        sound().setAdaptation(0.01f);
        engine_globals.ifps = 0.005f;
    }
    // The wall is indexed once it is placed, so the next render's line from listener to source can
    // hit it.
    MeshObject *addWall(const vec3 &position) {
        objects.push_back(std::make_unique<MeshObject>(&mesh, &material, &property));
        objects.back()->setWorldTransform(translate(position));
        index();
        return objects.back().get();
    }
    // All walls share this one property, so the new value holds for each of them from the next
    // render on.
    void setTarget(float value) {
        property.setParameterFloat(property.findParameter("occlusion"), value);
    }

    Material material;
    Property property;
    Mesh mesh;
};

// Adaptation 0.01 and ifps 0.005: occlusion moves by 0.5 a render.
TEST_F(ALSoundRendererOcclusionTest, OcclusionStepsTowardTheSurfacesValue) {
    ASSERT_EQ(loopback.started, 1);
    setTarget(0.8f);
    SoundSource *source = addSource("tone440.wav", vec3(0.0f, 0.0f, -8.0f));
    MeshObject *wall = addWall(vec3(0.0f, 0.0f, -4.0f));
    // Occlusion climbs from 0 to 0.5, then stops at 0.8 instead of overshooting to 1.0, and holds.
    // With the wall away it falls to 0.3 and then to 0, where the filter is dropped altogether.
    const struct {
        int wall;
        float occlusion;
        int filtered;
    } steps[] = {{1, 0.5f, 1}, {1, 0.8f, 1}, {1, 0.8f, 1}, {0, 0.3f, 1}, {0, 0.0f, 0}};
    for (const auto &step : steps) {
        // At z = 40 the wall is behind the listener and off the line to the source.
        wall->setWorldTransform(translate(vec3(0.0f, 0.0f, step.wall ? -4.0f : 40.0f)));
        index();
        sound().renderWorld(1);
        ASSERT_NE(voice(source), nullptr);
        EXPECT_NEAR(voice(source)->occlusion, step.occlusion, 1e-5f);
        EXPECT_NEAR(voice(source)->direct_gain, 1.0f - step.occlusion, 1e-5f);
        EXPECT_EQ(voice(source)->direct_filter != 0, step.filtered) << step.occlusion;
    }
    // A surface's value is data: beyond full occlusion it stops at 1, below none at 0.
    wall->setWorldTransform(translate(vec3(0.0f, 0.0f, -4.0f)));
    index();
    for (float target : {3.0f, -1.0f}) {
        setTarget(target);
        // Three renders are enough to cross the whole range at 0.5 each: 0.5, 1, 1 on the way up
        // and 0.5, 0, 0 on the way down.
        for (int i = 0; i < 3; i++)
            sound().renderWorld(1);
        EXPECT_EQ(voice(source)->occlusion, target > 0.0f ? 1.0f : 0.0f) << target;
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// OpenAL's low-pass filter at half gain: half of 440 Hz, far less of 8 kHz.
TEST_F(ALSoundRendererOcclusionTest, OcclusionFiltersTheRenderedSound) {
    ASSERT_EQ(loopback.started, 1);
    const struct {
        const char *file;
        double ratio;
        double tolerance;
    } cases[] = {{"tone440.wav", 0.5, 0.01}, {"tone8k.wav", 0.149, 0.015}};
    std::vector<int> windows;
    for (const auto &c : cases) {
        addSource(c.file, vec3(0.0f, 0.0f, -8.0f));
        // Two captures a file, open first and occluded second, so case i has them at 2i and 2i +
        // 1. The occlusion settles in the part that capture() drops.
        windows.push_back(capture());
        addWall(vec3(0.0f, 0.0f, -4.0f));
        windows.push_back(capture());
        objects.clear();
        sources.clear();
    }
    std::vector<Tone> tone = measure();
    for (size_t i = 0; i < std::size(cases); i++) {
        double ratio = tone[windows[2 * i + 1]].left / tone[windows[2 * i]].left;
        EXPECT_NEAR(ratio, cases[i].ratio, cases[i].tolerance) << cases[i].file;
    }
}

// A zone around the listener leaves a tail whose decay follows the zone's decay time.
TEST_F(ALSoundRendererTest, AZoneAroundTheListenerLeavesItsTail) {
    ASSERT_EQ(loopback.started, 1);
    SoundSource *dry = addSource("noise.wav", vec3(0.0f, 0.0f, -2.0f));
    // The control case: it proves that the tails measured below come from the zone and not from
    // the source or the device.
    EXPECT_EQ(decayTime(dry, 0.5f), 0.0) << "no zone, no tail";
    sources.clear();
    for (float decay : {1.0f, 1.49f}) {
        addZone(vec3(20.0f), decay);
        SoundSource *source = addSource("noise.wav", vec3(0.0f, 0.0f, -2.0f));
        // The recording is half as long again as the decay time, so the window spans the tail
        // being measured.
        double measured = decayTime(source, decay * 1.5f);
        EXPECT_GE(measured, 0.8 * decay) << decay;
        EXPECT_LE(measured, 1.0 * decay) << decay;
        // Effect 0 carries the reverb of the listener's surroundings; the rooms start at 1.
        EXPECT_NEAR(effectValue(0, AL_EAXREVERB_DECAY_TIME), decay, 1e-5f);
        sources.clear();
        zones.clear();
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

TEST_F(ALSoundRendererTest, ZonesAroundTheListenerBlendByTheirFades) {
    ASSERT_EQ(loopback.started, 1);
    SoundReverb *inner = addZone(vec3(2.0f), 1.0f);
    // The listener is 1 from the inner zone's wall along x, and 1 / (1 / 0.6) gives a fade of 0.6.
    // The outer zone gets the remaining 0.4: 1.0 * 0.6 + 2.0 * 0.4 = 1.4 s. Both gains are 0.5, so
    // the blend is 0.5 as well.
    inner->setThreshold(vec3(1.0f / 0.6f, 0.0f, 0.0f));
    inner->setGain(0.5f);
    SoundReverb *outer = addZone(vec3(10.0f), 2.0f);
    outer->setGain(0.5f);
    SoundSource *source = addSource("noise.wav", vec3(0.0f, 0.0f, -1.0f));
    sound().renderWorld(1);
    EXPECT_NEAR(effectValue(0, AL_EAXREVERB_DECAY_TIME), 1.4f, 1e-4f) << "k = 0.4";
    EXPECT_NEAR(effectValue(0, AL_EAXREVERB_GAIN), 0.5f, 1e-5f) << "w = 1";
    EXPECT_GT(decayTime(source, 1.5f), 0.0);
    // decayTime() has stopped the source, so it has to be started again for the second
    // measurement.
    source->play();
    sound_reverb.set(0);
    EXPECT_EQ(decayTime(source, 1.0f), 0.0) << "sound_reverb 0";
    // Set back by hand, as the fixture's destructor restores only engine_globals.
    sound_reverb.set(2);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Three zones apart from the listener's hold 3, 1 and 3 sounding sources; sound_reverb 2 gives
// the two fullest their own slots, 1 none.
TEST_F(ALSoundRendererTest, TheFullestZonesGetSlotsOfTheirOwn) {
    ASSERT_EQ(loopback.started, 1);
    addZone(vec3(40.0f), 1.0f); // around the listener and everything
    const struct {
        float x;
        int sources;
        float decay;
    } rooms[] = {{-6.0f, 3, 3.0f}, {0.0f, 1, 4.0f}, {6.0f, 3, 5.0f}};
    // Remembers which room each source was put in, to be compared with the zone its voice reports.
    std::map<SoundSource *, SoundReverb *> room_of;
    for (const auto &room : rooms) {
        // The rooms reach from z = -6 to -4, so the listener at the origin is in none of them.
        SoundReverb *zone = addZone(vec3(2.0f), room.decay, vec3(room.x, 0.0f, -5.0f));
        for (int i = 0; i < room.sources; i++)
            room_of[addSource("tone440.wav", vec3(room.x + 0.1f * float(i), 0.0f, -5.0f), 0,
                              20.0f)] = zone;
    }
    sound().renderWorld(1);
    std::vector<float> decays;
    for (int i = 1; i <= 3; i++) {
        decays.push_back(effectValue(i, AL_EAXREVERB_DECAY_TIME));
        EXPECT_EQ(slotGain(renderer(), i), 1.0f) << "16 slots hold every room";
    }
    // Sorted because two rooms are equally full and the test does not settle which of them comes
    // first.
    std::sort(decays.begin(), decays.end());
    EXPECT_EQ(decays, (std::vector<float>{3.0f, 4.0f, 5.0f}));
    EXPECT_EQ(slotGain(renderer(), 4), 0.0f);

    // Only three slots free when the renderer is made: the listener's and two rooms'.
    for (int i = 13; i < 16; i++) {
        // The fixture's renderer holds all 16 effects and slots. Giving back its last three leaves
        // just those for the renderer made next.
        sound().freeEffect(renderer().getEffect(i));
        sound().freeEffectSlot(renderer().getEffectSlot(i));
    }
    ALSoundRenderer small(&sound());
    ASSERT_EQ(small.getNumEffects(), 3);
    small.renderWorld(1);
    decays.clear();
    for (int i = 1; i <= 2; i++) {
        ALfloat decay = 0.0f;
        efx.alGetEffectf(small.getEffect(i), AL_EAXREVERB_DECAY_TIME, &decay);
        decays.push_back(decay);
    }
    std::sort(decays.begin(), decays.end());
    // The room with a single source, decay 4, is the one left without a slot.
    EXPECT_EQ(decays, (std::vector<float>{3.0f, 5.0f}));
    for (auto &source : sources) {
        // A voice names its room even when that room got no slot, so this holds for the middle
        // source too.
        SoundReverb *zone = small.getVoice(source.get())->reverb_zone;
        EXPECT_EQ(zone, room_of[source.get()]);
    }

    sound_reverb.set(1);
    small.renderWorld(1);
    for (auto &source : sources) {
        EXPECT_EQ(small.getVoice(source.get())->reverb_zone, nullptr);
        EXPECT_EQ(small.getVoice(source.get())->send_filters[1], 0u);
    }
    sound_reverb.set(2);
    // The sources outlive this local renderer, so its voices are released before it is destroyed.
    for (auto &source : sources)
        small.removeSoundSource(source.get());
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Pairs of name and value closed by a 0. Format and rate are spelled out since the device takes
// them from this list; only the single send is special.
const ALCint one_send_attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                      ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                                      ALC_FREQUENCY,            44100,
                                      ALC_MAX_AUXILIARY_SENDS,  1,
                                      0};

class ALSoundRendererOneSendTest : public ALSoundRendererTest {
protected:
    ALSoundRendererOneSendTest() : ALSoundRendererTest(one_send_attributes) {}
};

TEST_F(ALSoundRendererOneSendTest, OneSendHasOnlyTheListenersReverb) {
    ASSERT_EQ(loopback.started, 1);
    // Guards the premise: with a second send granted, the checks below would say nothing.
    ASSERT_EQ(sound().getNumAuxiliarySends(), 1);
    addZone(vec3(4.0f), 1.0f);
    // The source stands in a room of its own, away from the listener, which would need the second
    // send.
    addZone(vec3(2.0f), 3.0f, vec3(0.0f, 0.0f, -6.0f));
    SoundSource *source = addSource("tone440.wav", vec3(0.0f, 0.0f, -6.0f));
    play(0.1f);
    EXPECT_EQ(voice(source)->reverb_zone, nullptr);
    EXPECT_EQ(voice(source)->send_filters[1], 0u);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Sources wander in and out of the listener's range: every voice that goes gives its pooled
// source back, and OpenAL reports no error.
TEST_F(ALSoundRendererTest, ThePoolNeverLeaks) {
    ASSERT_EQ(loopback.started, 1);
    // A fixed seed, so a failing run can be repeated exactly.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-40.0f, 40.0f);
    for (int i = 0; i < 1000; i++) {
        const char *file = i % 2 ? "tone440.wav" : "short.wav";
        // Spread over a square of 80 by 80 with a range of 10, about 49 of the 1000 sources are
        // audible at a time, far fewer than the pool holds.
        SoundSource *source = addSource(file, vec3(place(random), 0.0f, place(random)));
        source->setLoop(i % 3 != 0);
    }
    for (int render = 0; render < 10000; render++) {
        // One source moves at each render, so over 10000 renders each of them moves ten times.
        auto &source = sources[size_t(render) % sources.size()];
        source->setWorldTransform(translate(vec3(place(random), 0.0f, place(random))));
        if (!source->isPlaying())
            source->play();
        if (render % 50 == 0)
            index();
        sound().renderWorld(1);
    }
    for (auto &source : sources)
        source->stop();
    // Stopping only marks the sources; it takes this render to end their voices and fill the pool
    // again.
    sound().renderWorld(1);
    EXPECT_EQ(freeSources(), 256);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

} // namespace
