// The OpenAL back end in the host: under OpenAL Soft's wave-file driver (a configuration file
// the test writes, named by ALSOFT_CONF) the host renders the sound world of tests/data/sound,
// whose source the sound plugin plays, into a WAV file in which sox finds the source's tone;
// without a sound card the default device fails and "auto" falls back to the null back end with
// the reasons logged.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

// Runs with ALSOFT_CONF naming the file, or unset, and puts back what it found.
class AlsoftConf {
public:
    explicit AlsoftConf(const std::string &file) {
        if (const char *value = getenv("ALSOFT_CONF"))
            saved = value, had = true;
        if (file.empty())
            unsetenv("ALSOFT_CONF");
        else
            setenv("ALSOFT_CONF", file.c_str(), 1);
    }
    ~AlsoftConf() {
        if (had)
            setenv("ALSOFT_CONF", saved.c_str(), 1);
        else
            unsetenv("ALSOFT_CONF");
    }

private:
    std::string saved;
    bool had = false;
};

void copySoundWorld(const HostFolder &folder) {
    std::filesystem::create_directories(folder.path + "data/sound");
    for (const char *file : {"sound.world", "sound.cpp"})
        std::filesystem::copy_file(std::string(VELORIN_SOURCE_DIR) + "/tests/data/sound/" + file,
                                   folder.path + "data/sound/" + file);
    ProcessResult made = runProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                                     folder.path + "data/sound/tone.wav", "synth", "1", "sine",
                                     "440", "vol", "0.5"});
    ASSERT_EQ(made.status, 0) << made.output;
}

// The frequency of the strongest line of sox's power spectra ("stat -freq") of the left
// channel (stat reads the samples of a stereo file as one interleaved stream); 0 for none.
double strongestFrequency(const std::string &wave) {
    ProcessResult stat =
        runProgram({"sox", wave, "-n", "remix", "1", "stat", "-freq"}, {.errors_too = true});
    EXPECT_EQ(stat.status, 0) << stat.output;
    std::istringstream lines(stat.output);
    double best = 0.0, frequency = 0.0;
    for (std::string line; std::getline(lines, line);) {
        double f = 0.0, power = 0.0;
        if (line.find(':') == std::string::npos &&
            std::sscanf(line.c_str(), "%lf %lf", &f, &power) == 2 && power > best)
            best = power, frequency = f;
    }
    return frequency;
}

TEST(HostSound, TheWaveDriverRecordsTheSoundWorld) {
    HostFolder folder;
    copySoundWorld(folder);
    std::string wave = folder.path + "out.wav";
    folder.write("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile = " + wave + "\n");
    AlsoftConf conf(folder.path + "alsoft.conf");
    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "openal", "-extern_plugin", SOUND_PLUGIN,
                    "-console_command", "world_load sound/sound"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> entries = folder.logEntries();
    EXPECT_EQ(inOrder(entries, {"m OpenAL renderer: OpenAL Soft", "m Found EFX Reverb",
                                "m Maximum sources:"}),
              "");
    // No error of the back end (OpenAL's, the AL classes') or of the sound nodes.
    for (const std::string &entry : entries) {
        for (const char *start : {"e OpenAL", "e AL", "e Sound", "e Can't initialize OpenAL"})
            EXPECT_NE(entry.rfind(start, 0), 0u) << entry;
    }
    EXPECT_NEAR(strongestFrequency(wave), 440.0, 11.0) << "sox's lines are 10.8 Hz apart";
}

TEST(HostSound, WithoutASoundCardAutoFallsBackToNull) {
    HostFolder folder;
    AlsoftConf conf("");
    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "auto", "-extern_plugin", TEST_PLUGIN});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(inOrder(folder.logEntries(),
                      {"=e ALExt::init(): can't open device",
                       "=e Can't initialize OpenAL. Install driver for your sound card."}),
              "");
}

} // namespace
