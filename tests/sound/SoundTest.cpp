// The sound system: settings and groups clamped by their setters, the mean volume of a group
// mask, the sound element (only what differs from the defaults), the settings file and its
// failures, the saved state against the record Python's struct writes, the registries and what
// the renderer hears of them, the sound thread's refill and the ambient sources' step.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "sound/AmbientSource.h"
#include "tests/sound/SoundDoubles.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace {

TEST(SoundSettings, SettersClampAndGroupsOutsideTheRangeAreIgnored) {
    struct Case {
        const char *what;
        std::function<void(Sound &)> set;
        std::function<float(const Sound &)> get;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"scale 3", [](Sound &s) { s.setScale(3.0f); }, &Sound::getScale, 2.0f},
        {"scale -1", [](Sound &s) { s.setScale(-1.0f); }, &Sound::getScale, 0.0f},
        {"scale NaN", [&](Sound &s) { s.setScale(nan); }, &Sound::getScale, 0.0f},
        {"volume 1.5", [](Sound &s) { s.setVolume(1.5f); }, &Sound::getVolume, 1.0f},
        {"doppler -2", [](Sound &s) { s.setDoppler(-2.0f); }, &Sound::getDoppler, 0.0f},
        {"doppler 7", [](Sound &s) { s.setDoppler(7.0f); }, &Sound::getDoppler, 7.0f},
        {"velocity -1", [](Sound &s) { s.setVelocity(-1.0f); }, &Sound::getVelocity, 0.0f},
        {"adaptation 0", [](Sound &s) { s.setAdaptation(0.0f); }, &Sound::getAdaptation, 1e-6f},
        {"group 4 limit -5", [](Sound &s) { s.setSourceLimit(4, -5); },
         [](const Sound &s) { return float(s.getSourceLimit(4)); }, 0.0f},
        {"group 31 volume 2", [](Sound &s) { s.setSourceVolume(31, 2.0f); },
         [](const Sound &s) { return s.getSourceVolume(31); }, 1.0f},
        {"group 32 is ignored", [](Sound &s) { s.setSourceVolume(32, 0.5f); },
         [](const Sound &s) { return s.getSourceVolume(31); }, 1.0f},
        {"group -1 is ignored", [](Sound &s) { s.setSourceLimit(-1, 3); },
         [](const Sound &s) { return float(s.getSourceLimit(0)); }, 128.0f},
        {"group 32 reads 0", [](Sound &) {},
         [](const Sound &s) { return s.getSourceVolume(32) + float(s.getSourceLimit(-7)); }, 0.0f},
    };
    for (const Case &test : cases) {
        Sound sound;
        test.set(sound);
        EXPECT_EQ(test.get(sound), test.expected) << test.what;
    }
}

TEST(SoundSettings, AMaskWeighsTheVolumesOfItsGroupsEqually) {
    TestSound sound;
    sound.setSourceVolume(0, 1.0f);
    sound.setSourceVolume(1, 0.5f);
    sound.setSourceVolume(2, 0.2f);
    sound.setSourceVolume(31, 0.25f);
    const struct {
        int mask;
        float volume;
    } cases[] = {{0, 0.0f}, {5, 0.6f}, {2, 0.5f}, {7, 1.7f / 3.0f}, {int(0x80000000u), 0.25f}};
    for (const auto &test : cases)
        EXPECT_FLOAT_EQ(sound.test_renderer->getSourceVolume(test.mask), test.volume) << test.mask;
}

/******************************************************************************\
*
* The sound element and the settings file
*
\******************************************************************************/

// The element as text, or "none" when saving removed it from its document.
std::string savedElement(const Sound &sound) {
    Xml root("settings");
    sound.saveSettingsXml(root.addChild("sound"));
    if (!root.isChild("sound"))
        return "none";
    return root.getChild("sound")->getSubTree().get();
}

TEST(SoundSettings, TheElementHoldsOnlyWhatDiffersFromTheDefaults) {
    struct Case {
        std::function<void(Sound &)> set;
        const char *element;
    };
    const Case cases[] = {
        {[](Sound &) {}, "none"},
        {[](Sound &s) { s.setVelocity(343.3000005f); }, "none"},
        {[](Sound &s) { s.setVelocity(343.31f); }, "<sound><velocity>343.31</velocity></sound>"},
        {[](Sound &s) { s.setEnabled(0); }, "<sound><enabled>0</enabled></sound>"},
        {[](Sound &s) {
             s.setScale(0.5f);
             s.setAdaptation(0.2f);
         },
         "<sound><scale>0.5</scale><adaptation>0.2</adaptation></sound>"},
        {[](Sound &s) {
             s.setSourceVolume(4, 0.5f);
             s.setSourceLimit(9, 3);
         },
         "<sound><source source=\"4\" volume=\"0.5\"/><source source=\"9\" limit=\"3\"/></sound>"},
    };
    for (const Case &test : cases) {
        Sound sound;
        test.set(sound);
        std::string element = savedElement(sound);
        element.erase(std::remove(element.begin(), element.end(), '\n'), element.end());
        EXPECT_EQ(element, test.element);
    }
}

// Items go through the setters; groups need their attribute and a number in range; a number that
// is not finite is refused; other children are left alone.
TEST(SoundSettings, TheElementLoadsThroughTheSetters) {
    Xml xml;
    ASSERT_EQ(xml.parse("<sound><enabled>0</enabled><scale>3</scale><doppler>1e999</doppler>"
                        "<velocity>100</velocity><source volume=\"0.5\"/>"
                        "<source source=\"40\" limit=\"2\"/><source source=\"2\" volume=\"0.3\" "
                        "limit=\"-4\"/><other>1</other></sound>"),
              1);
    Sound sound;
    EXPECT_EQ(sound.loadSettingsXml(&xml), 1);
    EXPECT_EQ(sound.isEnabled(), 0);
    EXPECT_EQ(sound.getScale(), 2.0f);
    EXPECT_EQ(sound.getDoppler(), 1.0f);
    EXPECT_EQ(sound.getVelocity(), 100.0f);
    EXPECT_EQ(sound.getSourceVolume(0), 1.0f) << "a source without its group is ignored";
    EXPECT_EQ(sound.getSourceVolume(2), 0.3f);
    EXPECT_EQ(sound.getSourceLimit(2), 0);
    for (int group = 0; group < Sound::NUM_SOURCES; group++) {
        if (group != 2) {
            EXPECT_EQ(sound.getSourceLimit(group), 128) << group;
        }
    }
}

class SoundSettingsFile : public testing::Test {
protected:
    void SetUp() override {
        folder = testing::TempDir() + "sound_settings_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string write(const char *name, const char *text) {
        std::ofstream(folder + name) << text;
        return folder + name;
    }

    std::string folder;
    TestSoundHost host;
    LogRecorder log;
};

TEST_F(SoundSettingsFile, FilesAreReadAndWrittenOnlyWithAWorld) {
    Sound sound;
    host.world_loaded = 0;
    std::string path = folder + "sound.settings";
    EXPECT_EQ(sound.saveSettings(path.c_str()), 0);
    EXPECT_EQ(sound.loadSettings(path.c_str()), 0);
    EXPECT_EQ(log.texts("we"),
              (std::vector<std::string>{"Sound::saveSettings(): world is not loaded\n",
                                        "Sound::loadSettings(): world is not loaded\n"}));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A file saved with every default has no sound element, which a load refuses; one with settings
// brings them back.
TEST_F(SoundSettingsFile, SavedSettingsLoadBackButDefaultsDoNot) {
    Sound sound;
    std::string path = folder + "sound.settings";
    ASSERT_EQ(sound.saveSettings(path.c_str()), 1);
    Xml saved;
    ASSERT_EQ(saved.load(path.c_str()), 1);
    EXPECT_EQ(saved.getName(), "settings");
    EXPECT_EQ(saved.getArg("version"), "1.00");
    EXPECT_EQ(saved.getNumChilds(), 0);
    EXPECT_EQ(sound.loadSettings(path.c_str()), 0);
    EXPECT_TRUE(log.hasError("Sound::loadSettings(): can't load sound settings from \"" + path +
                             "\" file\n"));
    sound.setVolume(0.25f);
    sound.setSourceLimit(30, 5);
    ASSERT_EQ(sound.saveSettings(path.c_str()), 1);
    Sound loaded;
    ASSERT_EQ(loaded.loadSettings(path.c_str()), 1);
    EXPECT_EQ(loaded.getVolume(), 0.25f);
    EXPECT_EQ(loaded.getSourceLimit(30), 5);
}

TEST_F(SoundSettingsFile, BadFilesChangeNothingAndSayWhy) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {nullptr, "Sound::loadSettings(): can't open \"%s\" file\n"},
        {"<settings", "Sound::loadSettings(): can't open \"%s\" file\n"},
        {"<world version=\"1.00\"><sound><volume>0.5</volume></sound></world>",
         "Sound::loadSettings(): bad settings file \"%s\"\n"},
        {"<settings><sound><volume>0.5</volume></sound></settings>",
         "Sound::loadSettings(): bad settings file \"%s\"\n"},
        {"<settings version=\"\"><sound><volume>0.5</volume></sound></settings>",
         "Sound::loadSettings(): bad settings file \"%s\"\n"},
        {"<settings version=\"2\"><render/></settings>",
         "Sound::loadSettings(): can't load sound settings from \"%s\" file\n"},
    };
    for (const Case &test : cases) {
        std::string path = test.text ? write("bad.settings", test.text) : folder + "missing";
        Sound sound;
        log.clear();
        EXPECT_EQ(sound.loadSettings(path.c_str()), 0) << path;
        EXPECT_TRUE(log.hasError(String::format(test.message, path.c_str()).get())) << log.errors;
        EXPECT_EQ(sound.getVolume(), 1.0f);
    }
    Sound sound;
    EXPECT_EQ(sound.saveSettings((folder + "no/such/folder.settings").c_str()), 0);
    EXPECT_TRUE(log.has("Sound::saveSettings(): can't save \"" + folder +
                        "no/such/folder.settings\" file\n"));
}

/******************************************************************************\
*
* The saved state
*
\******************************************************************************/

// Python packs the record: enabled byte, five floats, then a float and an int32 per group.
const char *const STATE_WRITER = R"(
import struct, sys
groups = b''.join(struct.pack('<fi', 1.0 - g / 64.0, g * 3) for g in range(32))
sys.stdout.buffer.write(struct.pack('<B5f', 0, 1.5, 0.75, 2.0, 300.0, 0.5) + groups)
)";

void setStateSettings(Sound &sound) {
    sound.setEnabled(0);
    sound.setScale(1.5f);
    sound.setVolume(0.75f);
    sound.setDoppler(2.0f);
    sound.setVelocity(300.0f);
    sound.setAdaptation(0.5f);
    for (int g = 0; g < Sound::NUM_SOURCES; g++) {
        sound.setSourceVolume(g, 1.0f - float(g) / 64.0f);
        sound.setSourceLimit(g, g * 3);
    }
}

std::string soundStateBytes(const Sound &sound) {
    Buffer buffer;
    EXPECT_EQ(sound.saveState(buffer), 1);
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

int restoreSoundState(Sound &sound, const std::string &bytes) {
    Buffer buffer;
    buffer.write(bytes.data(), 1, bytes.size());
    buffer.seekSet(0);
    return sound.restoreState(buffer);
}

TEST(SoundState, TheStateIsTheRecordThatPythonPacks) {
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", STATE_WRITER});
    ASSERT_EQ(python.status, 0) << python.output;
    ASSERT_EQ(python.output.size(), 277u);
    Sound sound;
    setStateSettings(sound);
    EXPECT_EQ(soundStateBytes(sound), python.output);
    Sound restored;
    ASSERT_EQ(restoreSoundState(restored, python.output), 1);
    EXPECT_EQ(soundStateBytes(restored), python.output);
    EXPECT_EQ(restored.getAdaptation(), 0.5f);
    EXPECT_EQ(restored.getSourceLimit(31), 93);
}

// Values come back through the setters; a record cut anywhere restores nothing.
TEST(SoundState, RestoresClampAndShortRecordsChangeNothing) {
    Sound sound;
    setStateSettings(sound);
    std::string state = soundStateBytes(sound);
    float scale = 9.0f;
    memcpy(&state[1], &scale, 4);
    Sound clamped;
    ASSERT_EQ(restoreSoundState(clamped, state), 1);
    EXPECT_EQ(clamped.getScale(), 2.0f);
    for (size_t size = 0; size < state.size(); size++) {
        Sound cut;
        EXPECT_EQ(restoreSoundState(cut, state.substr(0, size)), 0) << size;
        EXPECT_EQ(cut.isEnabled(), 1) << size;
        EXPECT_EQ(cut.getSourceLimit(0), 128) << size;
    }
}

/******************************************************************************\
*
* Registries and frame steps
*
\******************************************************************************/

// Sources are only registered by address here; the renderer hears of each removal first.
TEST(SoundRegistries, RemovalsReachTheRendererAndGettersFollowPointerOrder) {
    TestSound sound;
    char places[3];
    auto *a = reinterpret_cast<SoundSource *>(&places[2]);
    auto *b = reinterpret_cast<SoundSource *>(&places[0]);
    auto *c = reinterpret_cast<SoundSource *>(&places[1]);
    for (SoundSource *source : {a, b, c})
        sound.addSoundSource(source);
    Vector<SoundSource *> sources;
    sound.getSoundSources(sources);
    ASSERT_EQ(sources.size(), 3);
    EXPECT_EQ(sources[0], b);
    EXPECT_EQ(sources[1], c);
    EXPECT_EQ(sources[2], a);
    sound.removeSoundSource(c);
    sound.test_renderer->getSoundSources(sources);
    EXPECT_EQ(sources.size(), 2);
    auto *ambient = reinterpret_cast<AmbientSource *>(&places[0]);
    sound.addAmbientSource(ambient);
    sound.removeAmbientSource(ambient);
    Vector<AmbientSource *> ambients;
    sound.getAmbientSources(ambients);
    EXPECT_EQ(ambients.size(), 0);
    EXPECT_EQ(sound.test_renderer->calls,
              (std::vector<std::string>{"removeSoundSource", "removeAmbientSource"}));
    sound.renderWorld(1);
    EXPECT_EQ(sound.test_renderer->calls.back(), "renderWorld 1");
    EXPECT_EQ(sound.getRenderTime(), 0.004f);
}

TEST(SoundRegistries, TheSoundThreadsStepRefillsTheRegisteredStreams) {
    SoundFixture fixture;
    TestSampleStream played("played"), idle("idle");
    fixture.renderer().addStream(&played);
    fixture.sound->addStream(&idle);
    fixture.sound->update();
    fixture.renderer().removeStream(&idle);
    fixture.sound->update();
    EXPECT_EQ(played.refills, 2);
    EXPECT_EQ(idle.refills, 1);
}

// Sample "a:2" lasts 2 seconds. The step passes the frame time scaled by the sound's scale; a
// disabled sound keeps every ambient source's time.
TEST(SoundAmbient, TheStepAdvancesPlayingSourcesByTheScaledFrameTime) {
    SoundFixture fixture;
    AmbientSource looped("a:2", 0), once("b:2", 1), stopped("c:2", 0);
    looped.setLoop(1);
    for (AmbientSource *source : {&looped, &once}) {
        source->play();
        source->setTime(1.9f);
    }
    Vector<AmbientSource *> registered;
    fixture.sound->getAmbientSources(registered);
    EXPECT_EQ(registered.size(), 3);
    fixture.sound->setScale(0.5f);
    fixture.sound->updateAmbientSources(0.5f);
    EXPECT_NEAR(looped.getTime(), 0.15f, 1e-6f);
    EXPECT_EQ(once.getTime(), 2.0f);
    EXPECT_TRUE(once.isStopped());
    EXPECT_EQ(stopped.getTime(), 0.0f);
    fixture.sound->setEnabled(0);
    fixture.sound->updateAmbientSources(0.5f);
    EXPECT_NEAR(looped.getTime(), 0.15f, 1e-6f);
    // The sample of the source that never played was never asked for.
    EXPECT_EQ(fixture.manager.streams_made, 1);
    EXPECT_EQ(fixture.manager.statics_made, 1);
}

} // namespace
