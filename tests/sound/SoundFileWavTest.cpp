// The sound file dispatcher and the WAV reader, against files that sox makes (1, 2 and 6
// channels; 8, 16 and 24 bits; IMA ADPCM; plain and extensible headers) and files that a Python
// writer makes for the edge cases (odd chunks, data before the format, a truncated or oversized
// data chunk, short formats): which load, the message of each that does not, PCM equal to sox's
// raw output, and the seek and read positions.

#include "sound/SoundFileWav.h"
#include "corelib/String.h"
#include "sound/SoundFile.h"
#include "tests/sound/MediaFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

// The edge cases, over a stereo 22050 Hz ramp written to pcm.raw as well.
const char *const WAV_WRITER = R"(
import struct, sys
pcm = struct.pack('<400h', *[(i * 331) % 65536 - 32768 for i in range(400)])
open('pcm.raw', 'wb').write(pcm)
def chunk(id, payload, size=None):
    body = id + struct.pack('<I', len(payload) if size is None else size) + payload
    return body + b'\0' if len(payload) % 2 else body
def fmt(rate=22050, size=16, bits=16):
    body = struct.pack('<HHIIHH', 1, 2, rate, rate * 2 * bits // 8, 2 * bits // 8, bits)
    return chunk(b'fmt ', body[:size])
def riff(*chunks, head=b'RIFF', form=b'WAVE'):
    body = form + b''.join(chunks)
    return head + struct.pack('<I', len(body)) + body
files = {
    'list_odd.wav': riff(fmt(), chunk(b'LIST', b'INFOabc'), chunk(b'data', pcm)),
    'data_first.wav': riff(chunk(b'data', pcm), fmt()),
    'truncated.wav': riff(fmt(), chunk(b'data', pcm, size=len(pcm) * 2)),
    'huge.wav': riff(fmt(), chunk(b'data', pcm, size=0xffffffff)),
    'partial_frame.wav': riff(fmt(), chunk(b'data', pcm + b'\1\2\3')),
    'fmt15.wav': riff(fmt(size=15), chunk(b'data', pcm)),
    'rate0.wav': riff(fmt(rate=0), chunk(b'data', pcm)),
    'rifx.wav': riff(fmt(), chunk(b'data', pcm), head=b'RIFX'),
    'avi.wav': riff(fmt(), chunk(b'data', pcm), form=b'AVI '),
    'no_data.wav': riff(fmt(), chunk(b'LIST', b'abcd')),
    'leaves.wav': riff(fmt(), chunk(b'junk', b'ab', size=1000), chunk(b'data', pcm)),
    'empty_data.wav': riff(fmt(), chunk(b'data', b'')),
    'empty.wav': b'',
}
for name, data in files.items():
    open(name, 'wb').write(data)
)";

class SoundFileWavTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        media = new MediaFolder("sound_wav");
        struct Sox {
            const char *name;
            std::vector<std::string> options;
        };
        const Sox made[] = {
            {"mono16.wav", {"-r", "22050", "-c", "1", "-b", "16"}},
            {"stereo16.wav", {"-r", "44100", "-c", "2", "-b", "16"}},
            {"six16.wav", {"-r", "22050", "-c", "6", "-b", "16", "-t", "wavpcm"}},
            {"six16x.wav", {"-r", "22050", "-c", "6", "-b", "16"}},
            {"mono8.wav", {"-r", "22050", "-c", "1", "-b", "8"}},
            {"mono24.wav", {"-r", "22050", "-c", "1", "-b", "24", "-t", "wavpcm"}},
            {"adpcm.wav", {"-r", "22050", "-c", "1", "-e", "ima-adpcm"}},
        };
        for (const Sox &sox : made) {
            std::vector<std::string> args = {"sox", "-n"};
            args.insert(args.end(), sox.options.begin(), sox.options.end());
            args.insert(args.end(), {sox.name, "synth", "1", "sine", "300-900", "sine", "440"});
            media->run(args);
        }
        media->run({"/usr/bin/python3", "-c", WAV_WRITER});
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    static std::unique_ptr<SoundFile> load(const std::string &name) {
        return std::unique_ptr<SoundFile>(SoundFile::load(media->path(name).c_str()));
    }
    static std::string readAll(SoundFile &file, int chunk = 1000) {
        std::string bytes;
        std::string buffer(chunk, '\0');
        while (int read = file.read(buffer.data(), chunk))
            bytes.append(buffer.data(), read);
        return bytes;
    }
    // sox's 16-bit signed little-endian PCM of a file.
    static std::string soxRaw(const std::string &name) {
        return media->output({"sox", name, "-t", "raw", "-e", "signed", "-b", "16", "-"});
    }

    static MediaFolder *media;
    LogRecorder log;
};

MediaFolder *SoundFileWavTest::media = nullptr;

// Which files load, and the one error of each that does not ("%s" is the file's path).
TEST_F(SoundFileWavTest, EachFileLoadsOrSaysWhyNot) {
    struct Case {
        const char *name;
        const char *error;
    };
    const Case cases[] = {
        {"mono16.wav", nullptr},
        {"stereo16.wav", nullptr},
        {"six16.wav", nullptr},
        {"list_odd.wav", nullptr},
        {"truncated.wav", nullptr},
        {"huge.wav", nullptr},
        {"partial_frame.wav", nullptr},
        {"six16x.wav", "SoundFileWav::load(): can`t open compressed waveform data\n"},
        {"adpcm.wav", "SoundFileWav::load(): can`t open compressed waveform data\n"},
        {"mono8.wav", "SoundFileWav::load(): can't open not 16 bits per sample format\n"},
        {"mono24.wav", "SoundFileWav::load(): can't open not 16 bits per sample format\n"},
        {"data_first.wav", "SoundFileWav::load(): can't find format chunk\n"},
        {"fmt15.wav", "SoundFileWav::load(): can't find format chunk\n"},
        {"rate0.wav", "SoundFileWav::load(): can't find format chunk\n"},
        {"rifx.wav", "SoundFileWav::load(): wrong main chunk 0x58464952\n"},
        {"avi.wav", "SoundFileWav::load(): unknown file format 0x20495641\n"},
        {"empty.wav", "SoundFileWav::load(): wrong main chunk 0x0\n"},
        {"no_data.wav", "SoundFileWav::load(): can't find data chunk\n"},
        {"leaves.wav", "SoundFileWav::load(): can't find data chunk\n"},
        {"empty_data.wav", "SoundFileWav::load(): can't find data chunk\n"},
        {"missing.wav", "SoundFileWav::load(): can't open \"%s\" file\n"},
    };
    for (const Case &test : cases) {
        log.clear();
        std::unique_ptr<SoundFile> file = load(test.name);
        EXPECT_EQ(file != nullptr, test.error == nullptr) << test.name;
        std::vector<std::string> errors;
        if (test.error)
            errors.push_back(String::format(test.error, media->path(test.name).c_str()).get());
        EXPECT_EQ(log.texts("we"), errors) << test.name;
    }
}

// The type is the exact text from the name's last dot; the Vorbis names reach the Vorbis reader.
TEST_F(SoundFileWavTest, TheExtensionChoosesTheReader) {
    std::filesystem::copy_file(media->path("mono16.wav"), media->path("upper.WAV"));
    EXPECT_NE(load("upper.WAV"), nullptr);
    for (const char *name : {"mono16.Wav", "mono16.wave", "mono16", "dir.old/music", "a.ogg"}) {
        log.clear();
        EXPECT_EQ(load(name), nullptr) << name;
        EXPECT_EQ(log.texts("we"),
                  std::vector<std::string>{"SoundFile::load(): unknown type of \"" +
                                           media->path(name) + "\" file\n"});
    }
    std::filesystem::copy_file(media->path("mono16.wav"), media->path("wave.ogv"));
    log.clear();
    EXPECT_EQ(load("wave.ogv"), nullptr);
    EXPECT_TRUE(log.has("SoundFileVorbis::load(): \"" + media->path("wave.ogv") +
                        "\" is not ogg bitstream\n"));
    log.clear();
    EXPECT_EQ(SoundFile::load(nullptr), nullptr);
    EXPECT_EQ(log.reports.size(), 0u);
}

// The PCM is sox's; a data chunk that claims more than the file holds, or a part of a frame, is
// cut to the whole frames present.
TEST_F(SoundFileWavTest, DecodedBytesAreSoxsRawPCM) {
    struct Case {
        const char *name;
        int channels;
        int frequency;
    };
    const Case cases[] = {
        {"mono16.wav", 1, 22050},        {"stereo16.wav", 2, 44100},  {"six16.wav", 6, 22050},
        {"list_odd.wav", 2, 22050},      {"truncated.wav", 2, 22050}, {"huge.wav", 2, 22050},
        {"partial_frame.wav", 2, 22050},
    };
    for (const Case &test : cases) {
        std::unique_ptr<SoundFile> file = load(test.name);
        ASSERT_NE(file, nullptr) << test.name;
        std::string expected =
            test.name[0] == 'm' || test.name[0] == 's' ? soxRaw(test.name) : media->read("pcm.raw");
        EXPECT_EQ(file->getChannels(), test.channels) << test.name;
        EXPECT_EQ(file->getFrequency(), test.frequency) << test.name;
        EXPECT_EQ(file->getSize(), int(expected.size())) << test.name;
        EXPECT_TRUE(readAll(*file, 999) == expected) << test.name;
        EXPECT_EQ(log.reports.size(), 0u) << test.name;
    }
}

// Seeks land on whole frames inside the data; a time outside it (or NaN) goes to its nearer end.
TEST_F(SoundFileWavTest, SeeksLandOnWholeFramesInsideTheData) {
    struct Case {
        const char *name;
        float time;
        long long offset;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"stereo16.wav", 0.5f, 88200},  {"stereo16.wav", 0.0f, 0},
        {"stereo16.wav", -1.0f, 0},     {"stereo16.wav", nan, 0},
        {"stereo16.wav", 7.0f, 176400}, {"six16.wav", 0.123457f, 32664},
        {"six16.wav", 0.00005f, 12},
    };
    for (const Case &test : cases) {
        std::unique_ptr<SoundFile> file = load(test.name);
        ASSERT_NE(file, nullptr);
        std::string raw = soxRaw(test.name);
        EXPECT_EQ(file->seek(test.time), 1) << test.name << " " << test.time;
        int frame = 2 * file->getChannels();
        EXPECT_EQ(test.offset % frame, 0);
        double bytes_per_second = double(frame) * file->getFrequency();
        EXPECT_NEAR(file->tell(), test.offset / bytes_per_second, 1e-6) << test.time;
        std::string rest = readAll(*file);
        EXPECT_TRUE(rest == raw.substr(test.offset)) << test.name << " " << test.time;
    }
}

// A read asks at most for the rest of the data; past the end it gives nothing; a file that lost
// bytes after it was opened gives what it still has, with an error.
TEST_F(SoundFileWavTest, ReadsStopAtTheDataAndReportShortFiles) {
    std::unique_ptr<SoundFile> file = load("mono16.wav");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->seek(0.999f), 1);
    std::string buffer(1 << 20, '\0');
    int rest = file->getSize() - int(0.999 * 22050) * 2;
    EXPECT_EQ(file->read(buffer.data(), int(buffer.size())), rest);
    EXPECT_EQ(file->read(buffer.data(), int(buffer.size())), 0);
    EXPECT_EQ(file->read(buffer.data(), -5), 0);
    EXPECT_EQ(log.reports.size(), 0u);

    std::filesystem::copy_file(media->path("mono16.wav"), media->path("shrinks.wav"));
    std::unique_ptr<SoundFile> shrinking = load("shrinks.wav");
    ASSERT_NE(shrinking, nullptr);
    // The seek leaves whatever the file had buffered behind.
    std::filesystem::resize_file(media->path("shrinks.wav"), 44 + 20000);
    ASSERT_EQ(shrinking->seek(0.4f), 1);
    EXPECT_EQ(shrinking->read(buffer.data(), 4000), 20000 - 17640);
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>{"SoundFileWav::read(): can't read 4000 bytes "
                                       "from \"" +
                                       media->path("shrinks.wav") + "\" file\n"});
}

} // namespace
