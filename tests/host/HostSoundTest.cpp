// The OpenAL and XAudio2 back ends in the host: under OpenAL Soft's wave-file driver (a
// configuration file the test writes, named by ALSOFT_CONF), and under SDL2's disk driver for
// FAudio, the host renders the sound world of tests/data/sound, whose source the sound plugin
// plays, into a file in which sox finds the source's tone; without a sound card the default
// devices fail and the choice falls back to the null back end with the reasons logged.

#include "tests/host/HostFolder.h"
#include "tests/support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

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
// channel (stat reads the samples of a stereo file as one interleaved stream); 0 for none. A
// raw file is described by the format arguments before it.
double strongestFrequency(const std::string &file, const std::vector<std::string> &format = {}) {
    std::vector<std::string> args = {"sox"};
    args.insert(args.end(), format.begin(), format.end());
    args.insert(args.end(), {file, "-n", "remix", "1", "stat", "-freq"});
    ProcessResult stat = runProgram(args, {.errors_too = true});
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
    ScopedVariable conf("ALSOFT_CONF", folder.path + "alsoft.conf");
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

// FAudio mixes float stereo at 48000 Hz; the disk driver writes it as it comes, in real time.
TEST(HostSound, TheDiskDriverRecordsTheSoundWorldThroughXAudio2) {
    HostFolder folder;
    copySoundWorld(folder);
    std::string raw = folder.path + "out.raw";
    ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    ScopedVariable file("SDL_DISKAUDIOFILE", raw);
    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "xaudio2", "-extern_plugin", SOUND_PLUGIN,
                    "-console_command", "world_load sound/sound"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> entries = folder.logEntries();
    EXPECT_EQ(
        inOrder(entries, {"=m Loading \"libFAudio.so.0\"...", "=m XAudio2 device:   Default Device",
                          "=m XAudio2 speakers: Front left, Front right"}),
        "");
    EXPECT_FALSE(contains(entries, "=w Warning \"null\" sound app is used"));
    for (const std::string &entry : entries) {
        for (const char *start : {"e XAudio2", "e XA2", "e Sound", "e Can't initialize XAudio2"})
            EXPECT_NE(entry.rfind(start, 0), 0u) << entry;
    }
    EXPECT_NEAR(strongestFrequency(raw, {"-t", "raw", "-r", "48000", "-e", "floating-point", "-b",
                                         "32", "-c", "2"}),
                440.0, 12.0)
        << "sox's lines are 11.7 Hz apart";
}

// A driver that does not exist leaves FAudio without a device: the two messages, then OpenAL
// (without a sound card) and the null back end.
TEST(HostSound, WithoutADeviceXAudio2FallsBackToNull) {
    HostFolder folder;
    ScopedVariable conf("ALSOFT_CONF", "");
    ScopedVariable driver("SDL_AUDIODRIVER", "velorin_none");
    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "xaudio2", "-extern_plugin", TEST_PLUGIN});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(inOrder(folder.logEntries(),
                      {"=e XA2Ext::init(): can't create mastering voice 0x88960001",
                       "=e Can't initialize XAudio2. Install driver for your sound card.",
                       "=w Warning \"null\" sound app is used"}),
              "");
}

TEST(HostSound, WithoutASoundCardAutoFallsBackToNull) {
    HostFolder folder;
    ScopedVariable conf("ALSOFT_CONF", "");
    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "auto", "-extern_plugin", TEST_PLUGIN});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(inOrder(folder.logEntries(),
                      {"=e ALExt::init(): can't open device",
                       "=e Can't initialize OpenAL. Install driver for your sound card."}),
              "");
}

} // namespace
