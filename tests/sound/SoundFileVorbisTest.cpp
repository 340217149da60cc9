// The Vorbis reader against files that oggenc and ffmpeg make: PCM byte-equal to oggdec's (the
// same library: this checks the reader's callbacks and loop, also across a lost page) and within
// one step of ffmpeg's own Vorbis decoder, the sound track of a Theora video, chained files, and
// seek and tell on a table of times (sample-exact against oggdec's PCM).

#include "sound/SoundFile.h"
#include "tests/sound/MediaFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Drops the sixth page of noise.oga into hole.oga; joins files into chains.
const char *const OGG_EDITOR = R"(
def pages(name):
    data, at, result = open(name, 'rb').read(), 0, []
    while at < len(data):
        count = data[at + 26]
        size = 27 + count + sum(data[at + 27:at + 27 + count])
        result.append(data[at:at + size])
        at += size
    return result
noise = pages('noise.oga')
assert len(noise) > 8
open('hole.oga', 'wb').write(b''.join(noise[:5] + noise[6:]))
open('chain_same.oga', 'wb').write(open('mono.oga', 'rb').read() + open('mono2.oga', 'rb').read())
open('chain_mixed.oga', 'wb').write(open('mono.oga', 'rb').read() + open('stereo.oga', 'rb').read())
)";

class SoundFileVorbisTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        media = new MediaFolder("sound_vorbis");
        media->run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "mono.wav", "synth", "1",
                    "sine", "500"});
        media->run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "mono2.wav", "synth", "0.5",
                    "sine", "700"});
        media->run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "stereo.wav", "synth", "1.5",
                    "sine", "300-900", "sine", "440"});
        media->run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "noise.wav", "synth", "8",
                    "whitenoise", "vol", "0.5"});
        for (const char *name : {"mono", "mono2", "stereo", "noise"})
            media->run(
                {"oggenc", "-Q", "-o", std::string(name) + ".oga", std::string(name) + ".wav"});
        media->run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                    "testsrc=size=66x50:rate=25", "-f", "lavfi", "-i",
                    "sine=frequency=500:sample_rate=22050", "-t", "1", "-c:v", "libtheora", "-c:a",
                    "libvorbis", "video.ogv"});
        media->run({"/usr/bin/python3", "-c", OGG_EDITOR});
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    static std::unique_ptr<SoundFile> load(const std::string &name) {
        return std::unique_ptr<SoundFile>(SoundFile::load(media->path(name).c_str()));
    }
    // Everything the reader decodes, in reads of an odd size by default.
    static std::string readAll(SoundFile &file, int size = 3001) {
        std::string bytes, buffer(size, '\0');
        while (int read = file.read(buffer.data(), int(buffer.size())))
            bytes.append(buffer.data(), read);
        return bytes;
    }
    static std::string oggdec(const std::string &name) {
        return media->output({"oggdec", "-Q", "-R", "-o", "-", name});
    }
    static std::string ffmpegVorbis(const std::string &name) {
        return media->output({"ffmpeg", "-loglevel", "error", "-c:a", "vorbis", "-i", name, "-map",
                              "0:a", "-f", "s16le", "-"});
    }

    static MediaFolder *media;
    LogRecorder log;
};

MediaFolder *SoundFileVorbisTest::media = nullptr;

int largestStep(const std::string &a, const std::string &b) {
    int largest = 0;
    for (size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
        int16_t x, y;
        memcpy(&x, &a[i], 2);
        memcpy(&y, &b[i], 2);
        largest = std::max(largest, std::abs(int(x) - int(y)));
    }
    return largest;
}

// ffmpeg's Ogg reader may end a stream up to one Vorbis block (2048 samples a channel) early;
// what both decode must agree.
void expectNearFfmpeg(const std::string &decoded, const std::string &ffmpeg, int channels,
                      const char *name) {
    EXPECT_LE(ffmpeg.size(), decoded.size()) << name;
    EXPECT_GE(ffmpeg.size() + 2048 * 2 * channels, decoded.size()) << name;
    EXPECT_LE(largestStep(decoded, ffmpeg), 1) << name;
}

// A lost page leaves a hole that is passed over, as oggdec does; the length still counts it.
TEST_F(SoundFileVorbisTest, DecodesAsOggdecAndWithinOneStepOfFfmpeg) {
    struct Case {
        const char *name;
        int channels;
        int frequency;
        int size;
    };
    const Case cases[] = {
        {"mono.oga", 1, 22050, 44100},       {"stereo.oga", 2, 44100, 264600},
        {"noise.oga", 1, 22050, 352800},     {"hole.oga", 1, 22050, 352800},
        {"chain_same.oga", 1, 22050, 66150}, {"video.ogv", 1, 22050, 44100},
    };
    for (const Case &test : cases) {
        std::unique_ptr<SoundFile> file = load(test.name);
        ASSERT_NE(file, nullptr) << test.name;
        EXPECT_EQ(file->getChannels(), test.channels) << test.name;
        EXPECT_EQ(file->getFrequency(), test.frequency) << test.name;
        EXPECT_EQ(file->getSize(), test.size) << test.name;
        // Reads of one sample each: one of them starts at the hole.
        std::string decoded = readAll(*file, test.name[0] == 'h' ? 2 : 3001);
        std::string reference = test.name[0] == 'v' ? ffmpegVorbis(test.name) : oggdec(test.name);
        if (test.name[0] == 'v') {
            expectNearFfmpeg(decoded, reference, test.channels, test.name);
        } else {
            EXPECT_TRUE(decoded == reference) << test.name << ": " << decoded.size() << " bytes";
        }
        EXPECT_EQ(log.reports.size(), 0u) << test.name;
    }
    EXPECT_LT(oggdec("hole.oga").size(), oggdec("noise.oga").size()) << "the page is lost";
    for (const char *name : {"mono.oga", "stereo.oga", "noise.oga"}) {
        std::unique_ptr<SoundFile> file = load(name);
        std::string decoded = readAll(*file);
        expectNearFfmpeg(decoded, ffmpegVorbis(name), file->getChannels(), name);
    }
}

// Links of another layout, bytes that are not Ogg, and missing files are refused.
TEST_F(SoundFileVorbisTest, FilesThatCannotPlayAsOneStreamAreRefused) {
    media->write("text.oga", "this is not an ogg stream at all");
    media->write("empty.oga", "");
    media->write("cut.oga", media->read("mono.oga").substr(0, 3000));
    const char *const refused[] = {"chain_mixed.oga", "text.oga", "empty.oga", "cut.oga"};
    for (const char *name : refused) {
        log.clear();
        EXPECT_EQ(load(name), nullptr) << name;
        EXPECT_EQ(log.texts("we"),
                  std::vector<std::string>{"SoundFileVorbis::load(): \"" + media->path(name) +
                                           "\" is not ogg bitstream\n"})
            << name;
    }
    log.clear();
    EXPECT_EQ(load("missing.oga"), nullptr);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{"SoundFileVorbis::load(): can't open \"" +
                                                        media->path("missing.oga") + "\" file\n"});
}

// A file whose setup header vorbisfile accepts but whose decoder cannot start (a damaged Huffman
// table): the first read fails and ends the file; later seeks and reads do not restart the
// decoder on what the failed start left (libvorbis 1.3.7 would divide by zero there).
TEST_F(SoundFileVorbisTest, ALinkThatCannotBeDecodedEndsTheFile) {
    std::string path = VELORIN_SOURCE_DIR "/tests/data/sound/broken_setup.oga";
    for (int seek_first : {0, 1}) {
        log.clear();
        std::unique_ptr<SoundFile> file(SoundFile::load(path.c_str()));
        ASSERT_NE(file, nullptr);
        std::string buffer(4096, '\0');
        if (seek_first)
            EXPECT_EQ(file->seek(0.05f), 0);
        else
            EXPECT_EQ(file->read(buffer.data(), int(buffer.size())), 0);
        EXPECT_EQ(file->seek(0.02f), 0);
        EXPECT_EQ(file->read(buffer.data(), int(buffer.size())), 0);
        EXPECT_EQ(log.texts("e"),
                  std::vector<std::string>{"SoundFileVorbis::read(): can't decode \"" + path +
                                           "\" file\n"});
    }
}

// A seek lands on the sample of its time, where oggdec's PCM goes on; tell gives it back.
TEST_F(SoundFileVorbisTest, SeekAndTellAreSampleExact) {
    struct Case {
        float time;
        int result;
    };
    const Case cases[] = {{0.0f, 1},    {0.25f, 1}, {0.1234f, 1}, {1.0f, 1},
                          {1.4999f, 1}, {-0.5f, 0}, {1.6f, 0}};
    std::string reference = oggdec("stereo.oga");
    for (const Case &test : cases) {
        std::unique_ptr<SoundFile> file = load("stereo.oga");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->seek(test.time), test.result) << test.time;
        if (!test.result)
            continue;
        long long sample = static_cast<long long>(std::floor(double(test.time) * 44100.0));
        EXPECT_NEAR(file->tell(), sample / 44100.0, 1e-6) << test.time;
        std::string rest = readAll(*file);
        EXPECT_TRUE(rest == reference.substr(sample * 4)) << test.time;
    }
}

} // namespace
