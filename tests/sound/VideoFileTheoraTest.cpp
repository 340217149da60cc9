// The Theora reader against videos that ffmpeg makes (66 x 50 test pictures, coded 80 x 64, in
// 4:2:0 and in 4:4:4): on the picture region the YUV frames are ffmpeg's own decoder's planes,
// each pixel with the chroma at its place, and the RGB frames lie within 3 of ffmpeg's rgb24 and
// are the YUV frames through the conversion tables to the bit (eight pixels at a time); the
// RGB examples of the conversion tables; the messages of files that do not load (headers that a
// Python writer damages and re-checksums); and seeks against frame numbers.

#include "sound/VideoFileTheora.h"
#include "corelib/String.h"
#include "sound/VideoFile.h"
#include "tests/sound/MediaFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

constexpr int PICTURE_WIDTH = 66;
constexpr int PICTURE_HEIGHT = 50;
constexpr int FRAMES = 12;

// Rewrites Ogg pages with their checksum: a damaged setup header, an identification header that
// claims 16384 x 16384 frames, and the first pages alone.
const char *const OGG_REWRITER = R"(
import struct
def crc(data):
    value = 0
    for byte in data:
        value ^= byte << 24
        for _ in range(8):
            value = ((value << 1) ^ 0x04c11db7 if value & 0x80000000 else value << 1) & 0xffffffff
    return value
def pages(name):
    data, at, result = open(name, 'rb').read(), 0, []
    while at < len(data):
        count = data[at + 26]
        size = 27 + count + sum(data[at + 27:at + 27 + count])
        result.append(bytearray(data[at:at + size]))
        at += size
    return result
def sealed(page):
    page[22:26] = b'\0\0\0\0'
    page[22:26] = struct.pack('<I', crc(page))
    return bytes(page)
def body(page):
    return 27 + page[26]
video = pages('v420.ogv')
huge = bytearray(video[0])
huge[body(huge) + 10:body(huge) + 14] = struct.pack('>HH', 1024, 1024)
open('huge.ogv', 'wb').write(sealed(huge) + b''.join(bytes(p) for p in video[1:]))
setup = bytearray(video[1])
for i in range(body(setup) + 60, len(setup) - 40):
    setup[i] ^= 0x5a
open('setup.ogv', 'wb').write(bytes(video[0]) + sealed(setup) + b''.join(bytes(p) for p in video[2:]))
open('first_page.ogv', 'wb').write(bytes(video[0]))
)";

class VideoFileTheoraTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        media = new MediaFolder("video_theora");
        const std::vector<std::string> source = {
            "ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=66x50:rate=25"};
        auto make = [&](std::vector<std::string> args) {
            std::vector<std::string> all = source;
            all.insert(all.end(), args.begin(), args.end());
            media->run(all);
        };
        make({"-frames:v", "12", "-pix_fmt", "yuv420p", "-c:v", "libtheora", "-q:v", "7",
              "v420.ogv"});
        make({"-frames:v", "12", "-c:v", "libtheora", "-q:v", "7", "v444.ogv"});
        make({"-f", "lavfi", "-i", "sine=sample_rate=22050", "-t", "0.5", "-map", "1:a", "-map",
              "0:v", "-c:v", "libtheora", "-c:a", "libvorbis", "sound_first.ogv"});
        make({"-f", "lavfi", "-i", "sine=sample_rate=22050", "-t", "0.5", "-map", "1:a", "-c:a",
              "libvorbis", "no_video.ogv"});
        media->run({"/usr/bin/python3", "-c", OGG_REWRITER});
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    static std::unique_ptr<VideoFile> load(const std::string &name) {
        return std::unique_ptr<VideoFile>(VideoFile::load(media->path(name).c_str()));
    }
    // ffmpeg's frames of a video, decoded by its own Theora decoder.
    static std::string ffmpegFrames(const std::string &name, const char *format) {
        std::vector<std::string> args = {"ffmpeg", "-loglevel", "error",   "-i",
                                         name,     "-f",        "rawvideo"};
        if (format)
            args.insert(args.end(), {"-pix_fmt", format});
        args.push_back("-");
        return media->output(args);
    }

    static MediaFolder *media;
    LogRecorder log;
};

MediaFolder *VideoFileTheoraTest::media = nullptr;

// A reader's frame: width x height pixels of three bytes.
struct Frame {
    explicit Frame(VideoFile &video)
        : width(video.getWidth()), bytes(size_t(video.getWidth()) * video.getHeight() * 3, '\0') {}
    unsigned char *data() { return reinterpret_cast<unsigned char *>(bytes.data()); }
    int at(int x, int y, int channel) const {
        return static_cast<unsigned char>(bytes[(size_t(y) * width + x) * 3 + channel]);
    }
    int width;
    std::string bytes;
};

// The picture region of ffmpeg's planar frames: luma and the two chroma planes, each either
// full size (4:4:4) or halved both ways (4:2:0).
struct Planes {
    Planes(const std::string &frames, int index, int shift) : shift(shift) {
        chroma_width = (PICTURE_WIDTH + shift) >> shift;
        chroma_height = (PICTURE_HEIGHT + shift) >> shift;
        size_t luma = PICTURE_WIDTH * PICTURE_HEIGHT;
        size_t chroma = size_t(chroma_width) * chroma_height;
        base = reinterpret_cast<const unsigned char *>(frames.data()) + index * (luma + 2 * chroma);
        planes[0] = base;
        planes[1] = base + luma;
        planes[2] = base + luma + chroma;
    }
    int at(int x, int y, int plane) const {
        if (plane == 0)
            return planes[0][y * PICTURE_WIDTH + x];
        return planes[plane][(y >> shift) * chroma_width + (x >> shift)];
    }
    int shift;
    int chroma_width;
    int chroma_height;
    const unsigned char *base;
    const unsigned char *planes[3];
};

TEST_F(VideoFileTheoraTest, FramesAreFfmpegsPlanesAtTheirPlaces) {
    struct Case {
        const char *name;
        int shift;
    };
    for (const Case &test : {Case{"v420.ogv", 1}, Case{"v444.ogv", 0}}) {
        std::unique_ptr<VideoFile> yuv = load(test.name), rgb = load(test.name);
        ASSERT_NE(yuv, nullptr) << test.name;
        EXPECT_EQ(yuv->getWidth(), 80);
        EXPECT_EQ(yuv->getHeight(), 64);
        EXPECT_FLOAT_EQ(yuv->getFrameRate(), 25.0f);
        EXPECT_FLOAT_EQ(yuv->getFrameTime(), 0.04f);
        std::string planar = ffmpegFrames(test.name, nullptr);
        std::string packed = ffmpegFrames(test.name, "rgb24");
        ASSERT_EQ(packed.size(), size_t(FRAMES * PICTURE_WIDTH * PICTURE_HEIGHT * 3));
        Frame ours(*yuv), ours_rgb(*rgb);
        for (int index = 0; index < FRAMES; index++) {
            ASSERT_EQ(yuv->readFrameYUV(ours.data()), 1) << index;
            ASSERT_EQ(rgb->readFrameRGB(ours_rgb.data()), 1) << index;
            EXPECT_FLOAT_EQ(yuv->getTime(), 0.04f * (index + 1));
            Planes theirs(planar, index, test.shift);
            int yuv_differences = 0, rgb_largest = 0;
            for (int y = 0; y < PICTURE_HEIGHT; y++) {
                for (int x = 0; x < PICTURE_WIDTH; x++) {
                    for (int c = 0; c < 3; c++) {
                        yuv_differences += ours.at(x, y, c) != theirs.at(x, y, c);
                        int expected = static_cast<unsigned char>(
                            packed[((size_t(index) * PICTURE_HEIGHT + y) * PICTURE_WIDTH + x) * 3 +
                                   c]);
                        rgb_largest =
                            std::max(rgb_largest, std::abs(ours_rgb.at(x, y, c) - expected));
                    }
                }
            }
            EXPECT_EQ(yuv_differences, 0) << test.name << " frame " << index;
            EXPECT_LE(rgb_largest, 3) << test.name << " frame " << index;
            // The whole coded frame's RGB is its YUV through the tables, pixel by pixel.
            int table_differences = 0;
            for (int y = 0; y < yuv->getHeight(); y++) {
                for (int x = 0; x < yuv->getWidth(); x++) {
                    unsigned char expected[3];
                    VideoFileTheora::convertRGB(ours.at(x, y, 0), ours.at(x, y, 1),
                                                ours.at(x, y, 2), expected);
                    for (int c = 0; c < 3; c++)
                        table_differences += ours_rgb.at(x, y, c) != expected[c];
                }
            }
            EXPECT_EQ(table_differences, 0) << test.name << " frame " << index;
        }
        EXPECT_EQ(yuv->readFrameYUV(ours.data()), 0) << "the end";
        EXPECT_EQ(yuv->skipFrame(), 0);
    }
    EXPECT_EQ(log.reports.size(), 0u);
}

// The conversion's tables in single precision, truncated toward zero, as numpy computes them;
// it prints R, G, B for every Y, Cb, Cr on a grid of step 17 (0 to 255).
const char *const RGB_TABLES = R"(
import numpy as np
i = np.arange(256, dtype=np.float32)
f = np.float32
ty = np.trunc(i * f(297.984)).astype(int)
tvr = np.trunc(i * f(408.576) + f(8388.608)).astype(int)
tvg = np.trunc(f(100532.23) - i * f(208.128)).astype(int)
tug = np.trunc(i * f(-100.352)).astype(int)
tub = np.trunc(i * f(516.352) - f(5439.488)).astype(int)
channel = lambda s: min(max((s >> 8) - 256, 0), 255)
for y in range(0, 256, 17):
    for cb in range(0, 256, 17):
        for cr in range(0, 256, 17):
            print(channel(tvr[cr] + ty[y]), channel(tvg[cr] + tug[cb] + ty[y]),
                  channel(tub[cb] + ty[y]))
)";

// The examples of the tables, whose biases are not quite those of the usual studio-range formula,
// and a grid of the whole range against numpy.
TEST_F(VideoFileTheoraTest, TheRGBTablesGiveTheirExamples) {
    struct Case {
        int y, cb, cr;
        int r, g, b;
    };
    const Case cases[] = {
        {16, 128, 128, 0, 1, 0}, {235, 128, 128, 254, 255, 254}, {81, 90, 240, 254, 0, 0}};
    for (const Case &test : cases) {
        unsigned char rgb[3];
        VideoFileTheora::convertRGB(test.y, test.cb, test.cr, rgb);
        EXPECT_EQ(rgb[0], test.r) << test.y << " " << test.cb << " " << test.cr;
        EXPECT_EQ(rgb[1], test.g) << test.y << " " << test.cb << " " << test.cr;
        EXPECT_EQ(rgb[2], test.b) << test.y << " " << test.cb << " " << test.cr;
    }
    std::istringstream numpy(media->output({"/usr/bin/python3", "-c", RGB_TABLES}));
    int mismatches = 0, count = 0;
    for (int y = 0; y < 256; y += 17) {
        for (int cb = 0; cb < 256; cb += 17) {
            for (int cr = 0; cr < 256; cr += 17) {
                int r, g, b;
                numpy >> r >> g >> b;
                unsigned char rgb[3];
                VideoFileTheora::convertRGB(y, cb, cr, rgb);
                mismatches += rgb[0] != r || rgb[1] != g || rgb[2] != b;
                count++;
            }
        }
    }
    EXPECT_TRUE(numpy.good());
    EXPECT_EQ(count, 4096);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(VideoFileTheoraTest, FilesThatDoNotLoadSayWhy) {
    media->write("text.ogv", "not a video");
    media->write("empty.ogv", "");
    struct Case {
        const char *name;
        const char *error;
    };
    const Case cases[] = {
        {"sound_first.ogv", nullptr},
        {"video.OGV", "VideoFileTheora::load(): can't open \"%s\" file\n"},
        {"v420.ogg", "VideoFile::load(): unknown type of \"%s\" file\n"},
        {"v420.Ogv", "VideoFile::load(): unknown type of \"%s\" file\n"},
        {"no_video.ogv", "VideoFileTheora::init_theora(): can't find theora stream\n"},
        {"text.ogv", "VideoFileTheora::init_theora(): can't read stream\n"},
        {"empty.ogv", "VideoFileTheora::init_theora(): can't read stream\n"},
        {"first_page.ogv", "VideoFileTheora::init_theora(): can't read stream\n"},
        {"setup.ogv", "VideoFileTheora::init_theora(): error decoding theora stream headers\n"},
        {"huge.ogv", "VideoFileTheora::init_theora(): error decoding theora stream headers\n"},
    };
    for (const Case &test : cases) {
        log.clear();
        std::unique_ptr<VideoFile> video = load(test.name);
        EXPECT_EQ(video != nullptr, test.error == nullptr) << test.name;
        std::vector<std::string> errors;
        if (test.error)
            errors.push_back(String::format(test.error, media->path(test.name).c_str()).get());
        EXPECT_EQ(log.texts("we"), errors) << test.name;
    }
    EXPECT_EQ(VideoFile::load(nullptr), nullptr);
}

// The frame that the next read gives, by its number in ffmpeg's frames.
int nextFrame(VideoFile &video, const std::string &planar) {
    Frame frame(video);
    if (!video.readFrameYUV(frame.data()))
        return -1;
    for (int index = 0; index < FRAMES; index++) {
        Planes theirs(planar, index, 1);
        bool same = true;
        for (int y = 0; y < PICTURE_HEIGHT && same; y++) {
            for (int x = 0; x < PICTURE_WIDTH && same; x++)
                same = frame.at(x, y, 0) == theirs.at(x, y, 0);
        }
        if (same)
            return index;
    }
    return -2;
}

// Within two frame times of the current frame a seek does nothing; further away, forward or
// back, decoding restarts and skips to the first frame whose time reaches the target. After
// frame n the time is (n + 1) frame times.
TEST_F(VideoFileTheoraTest, SeeksWithinTwoFramesStayAndOthersRestart) {
    std::string planar = ffmpegFrames("v420.ogv", nullptr);
    std::unique_ptr<VideoFile> video = load("v420.ogv");
    ASSERT_NE(video, nullptr);
    for (int index = 0; index < 6; index++)
        ASSERT_EQ(nextFrame(*video, planar), index);
    struct Step {
        float time;
        int result;
        int next;
    };
    const Step steps[] = {
        {0.24f + 0.07f, 1, 6}, {0.28f - 0.07f, 1, 7}, {0.10f, 1, 3},
        {0.40f, 1, 10},        {0.30f, 1, 8},         {5.0f, 0, -1},
    };
    for (const Step &step : steps) {
        EXPECT_EQ(video->seek(step.time), step.result) << step.time;
        EXPECT_EQ(nextFrame(*video, planar), step.next) << step.time;
    }
    EXPECT_EQ(log.reports.size(), 0u);
}

} // namespace
