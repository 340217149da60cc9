// Bitmap characters: the six bitmap tags decoded against outside decoders (ffmpeg for the JPEG
// bodies that ffmpeg's SWF muxer writes, djpeg and Python's zlib for JPEG with alpha, numpy
// for the lossless formats), the cases of the tags that matter as a table, and declared sizes
// that would allocate far more than the tag holds.

#include "flash/Flash.h"
#include "flash/FlashCharacterBitmap.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
// Decodes generated movies with the player and compares character 1's pixels with RGBA bytes that
// another decoder produced. The fixture builds one folder of movies for the whole suite, and the
// tests load from it through a fresh RecordingMovie per file. One RMS measure serves both lossy
// and lossless tags, with a limit above zero for the former and of zero for the latter. Failing
// tags are judged by the return value of load and by the error text the recorder collected, so
// loops that compare the log per movie clear it first. The function declared here counts heap
// bytes and exists only in AddressSanitizer builds.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Fixtures: a JPEG made by ffmpeg, its djpeg decode, and lossless pixels with numpy's decode
// of them ("<name>.rgba": the expected RGBA bytes, alpha 255 for images without alpha).
const char *const BITMAPS = R"(
import subprocess, zlib
import numpy as np
from PIL import Image
subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=size=24x16',
                '-frames:v', '1', 'src.jpg'], check=True)
jpeg = open('src.jpg', 'rb').read()
subprocess.run(['djpeg', '-ppm', '-outfile', 'src.ppm', 'src.jpg'], check=True)
rgb = np.asarray(Image.open('src.ppm').convert('RGB'))
h, wd = rgb.shape[:2]
def save(name, tags, expected=None):
    open(name + '.swf', 'wb').write(w.movie(tags + [w.show_frame(), w.end()], version=6))
    if expected is not None:
        open(name + '.rgba', 'wb').write(np.ascontiguousarray(expected, np.uint8).tobytes())
def with_alpha(colour, alpha):
    return np.dstack([colour, np.broadcast_to(alpha, colour.shape[:2])])
alpha = ((np.arange(h)[:, None] * 16 + np.arange(wd)[None, :] * 9) % 256).astype(np.uint8)
alpha[0, :4] = 0
save('jpeg2', [w.define_bits_jpeg2(1, jpeg)], with_alpha(rgb, 255))
save('jpeg2_markers', [w.define_bits_jpeg2(1, b'\xff\xd9\xff\xd8' + jpeg)], with_alpha(rgb, 255))
save('jpeg3', [w.define_bits_jpeg3(1, jpeg, alpha.tobytes())], with_alpha(rgb, alpha))
save('jpeg4', [w.define_bits_jpeg4(1, jpeg, alpha.tobytes(), 0.5)], with_alpha(rgb, alpha))
save('bits_empty_tables', [w.jpeg_tables(b''), w.define_bits(1, jpeg)], with_alpha(rgb, 255))
# The tables part and the image part of one JPEG: everything before the first SOF marker.
sof = jpeg.index(b'\xff\xc0')
tables = jpeg[:sof] + b'\xff\xd9'
image = b'\xff\xd8' + jpeg[sof:]
save('bits_tables', [w.jpeg_tables(tables), w.define_bits(1, image)], with_alpha(rgb, 255))
save('bits_no_tables', [w.define_bits(1, jpeg)])
save('bits_short', [w.jpeg_tables(b''), w.tag(6, w.u16(1) + b'\xff')])
save('bits_short_tables', [w.jpeg_tables(b'\xff\xd8'), w.define_bits(1, jpeg)])
save('jpeg3_past', [w.tag(35, w.u16(1) + w.u32(100000) + jpeg)])
save('jpeg2_segment', [w.define_bits_jpeg2(1, b'\xff\xd8\xff\xe0\x7f\xff\x00')])

# Lossless: (r, g, b) per pixel, and with alpha premultiplied ARGB as the file stores it.
rng = np.random.default_rng(7)
px = rng.integers(0, 256, (3, 5, 4)).astype(int)
px[0, 0] = (128, 0, 0, 128)
px[0, 1] = (255, 0, 0, 128)
px[0, 2] = (9, 9, 9, 0)
px[1, 0] = (255, 255, 255, 255)
def premultiplied(p):
    a = p[..., 3:4]
    out = p.copy()
    out[..., :3] = p[..., :3] * a // 255
    return out
def straight(p):
    a = p[..., 3:4]
    out = p.copy()
    out[..., :3] = np.where(a > 0, np.minimum(255, p[..., :3] * 255 // np.maximum(a, 1)), 0)
    return out
rows = lambda p: [[tuple(int(v) for v in c) for c in row] for row in p]
table = [tuple(int(v) for v in c) for c in px.reshape(-1, 4)[:6]]
index = (np.arange(15).reshape(3, 5) * 7) % 8  # 6 and 7 lie past the table
table_rgb = np.array([c[:3] for c in table] + [(0, 0, 0)] * 2)
stored = premultiplied(np.array(table + [(0, 0, 0, 0)] * 2))
save('lossless3', [w.define_bits_lossless(1, 3, 5, 3, index.tolist(),
                                          table=[c[:3] for c in table])],
     with_alpha(table_rgb[index], 255))
save('lossless2_3', [w.define_bits_lossless(1, 3, 5, 3, index.tolist(), alpha=True,
                                            table=[tuple(c) for c in stored[:6]])],
     straight(stored)[index])
five = (px[..., :3] >> 3) * 255 // 31
save('lossless4', [w.define_bits_lossless(1, 4, 5, 3, rows(px[..., :3]))], with_alpha(five, 255))
save('lossless5', [w.define_bits_lossless(1, 5, 5, 3, rows(px[..., :3]))],
     with_alpha(px[..., :3], 255))
save('lossless2_5', [w.define_bits_lossless(1, 5, 5, 3, rows(px), alpha=True)], straight(px))
save('lossless2_4', [w.define_bits_lossless(1, 4, 5, 3, rows(px[..., :3]), alpha=True)])
save('lossless_huge', [w.define_bits_lossless(1, 5, 1, 1, [[(1, 2, 3)]], declared=(65535, 65535))])
lossless = w.define_bits_lossless(1, 5, 1, 1, [[(1, 2, 3)]])
save('lossless_format', [lossless[:8] + b'\x07' + lossless[9:]])
save('jpeg3_huge_alpha', [w.tag(35, w.u16(1) + w.u32(len(jpeg)) + jpeg + zlib.compress(b'\0' * 8))])
save('atlas4', [w.define_bits_lossless(i, 5, 2, 2, [[(i, 0, 0)] * 2] * 2) for i in range(1, 5)])
save('atlas3', [w.define_bits_lossless(i, 5, 2, 2, [[(i, 0, 0)] * 2] * 2) for i in range(1, 4)])
)";

class FlashBitmapTest : public testing::Test {
protected:
    // Runs once before the first test, because the script starts ffmpeg and djpeg. The tests share
    // its output, so a test must not overwrite these files; the ffmpeg test below adds files under
    // other names.
    static void SetUpTestSuite() {
        folder = new SwfFolder("flash_bitmaps");
        folder->python(BITMAPS);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // Static because GoogleTest builds a new fixture object for each test while the folder has to
    // outlive them all. The log beside it is an ordinary member, so every test starts with its own
    // recorder.
    static SwfFolder *folder;
    LogRecorder log;
};

SwfFolder *FlashBitmapTest::folder = nullptr;

// The RMS difference (of 255) of character 1's image from the expected RGBA bytes; colour
// channels only where the expected alpha is above 0 (transparent pixels take their neighbours'
// colours), alpha everywhere.
double bitmapDifference(Flash &movie, const std::string &expected) {
    FlashCharacter *character = movie.getCharacter(1);
    // 1e9 lies far above 255, the largest RMS that bytes can give, so a missing or wrong character
    // fails the caller's limit instead of being dereferenced here.
    if (!character || character->getType() != FlashCharacter::TYPE_BITMAP)
        return 1e9;
    const Image &image = static_cast<FlashCharacterBitmap *>(character)->getImage();
    int width = image.getWidth();
    int height = image.getHeight();
    // The size check keeps the reads below inside the expected bytes: 24 x 16 pixels need exactly
    // 1536. The cast comes first so that the product is computed in size_t rather than int.
    if (!image.isLoaded() || size_t(width) * height * 4 != expected.size())
        return 1e9;
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            Image::Pixel p = image.get2D(x, y);
            // Plain char may be signed, and a byte of 200 would then read as -56. The offset is
            // four bytes per pixel, row by row: x = 2, y = 1 in a 5-wide image starts at byte 28.
            const unsigned char *e =
                reinterpret_cast<const unsigned char *>(expected.data()) + (y * width + x) * 4;
            // An image without an alpha channel counts as opaque, which matches the 255 that the
            // fixtures store for it.
            int a = image.getFormat() == Image::IMAGE_FORMAT_RGBA8 ? p.i[3] : 255;
            for (int c = 0; c < 4; c++) {
                // A skipped colour channel adds nothing to count either, so a transparent pixel
                // weighs one sample and any other pixel four.
                if (c < 3 && e[3] == 0)
                    continue;
                double d = (c < 3 ? p.i[c] : a) - e[c];
                sum += d * d;
                count++;
            }
        }
    }
    // Each pixel adds at least its alpha, so count is above zero for an image with pixels. An
    // error of 2 in all three colours with exact alpha gives sqrt(12 / 4), about 1.73, which still
    // passes a limit of 2.0.
    return std::sqrt(sum / count);
}

TEST_F(FlashBitmapTest, TagsDecodeAsOutsideDecodersDo) {
    struct Case {
        const char *name;
        double rms; // at most, in steps of 1/255
        int format;
    };
    // JPEG decoders may round differently, so those rows get a tolerance, while a lossless row
    // must match in every compared channel.
    const Case cases[] = {
        {"jpeg2", 2.0, Image::IMAGE_FORMAT_RGB8},
        {"jpeg2_markers", 2.0, Image::IMAGE_FORMAT_RGB8},
        {"jpeg3", 2.0, Image::IMAGE_FORMAT_RGBA8},
        {"jpeg4", 2.0, Image::IMAGE_FORMAT_RGBA8},
        {"bits_empty_tables", 2.0, Image::IMAGE_FORMAT_RGB8},
        {"bits_tables", 2.0, Image::IMAGE_FORMAT_RGB8},
        {"lossless3", 0.0, Image::IMAGE_FORMAT_RGB8},
        {"lossless4", 0.0, Image::IMAGE_FORMAT_RGB8},
        {"lossless5", 0.0, Image::IMAGE_FORMAT_RGB8},
        {"lossless2_3", 0.0, Image::IMAGE_FORMAT_RGBA8},
        {"lossless2_5", 0.0, Image::IMAGE_FORMAT_RGBA8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        RecordingMovie movie;
        // The assertion leaves the test on failure, so no character is looked up in a movie that
        // did not load.
        ASSERT_TRUE(movie.load(folder->path(std::string(c.name) + ".swf").c_str()));
        EXPECT_LE(bitmapDifference(movie, folder->read(std::string(c.name) + ".rgba")), c.rms);
        auto *bitmap = static_cast<FlashCharacterBitmap *>(movie.getCharacter(1));
        // The difference alone can't tell RGB8 from RGBA8 with alpha 255 everywhere, so the format
        // is checked separately.
        EXPECT_EQ(bitmap->getImage().getFormat(), c.format);
        EXPECT_EQ(log.errors + log.warnings, "");
    }
    // The values that the tags' descriptions name: a 5-wide table image pads its rows to 8,
    // 0x7FFF is white, and A = 128 over R = 255 (premultiplied) is red at half alpha.
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("lossless2_5.swf").c_str()));
    const Image &image = static_cast<FlashCharacterBitmap *>(movie.getCharacter(1))->getImage();
    Image::Pixel red = image.get2D(1, 0);
    // The stored red is larger than its alpha: 255 * 255 / 128 is 508, which has to be limited to
    // 255 rather than wrap around in a byte.
    EXPECT_EQ(red.i[0], 255);
    EXPECT_EQ(red.i[1], 0);
    EXPECT_EQ(red.i[2], 0);
    EXPECT_EQ(red.i[3], 128);
    // Stored premultiplied (128, 0, 0) at alpha 128 is straight (255, 0, 0).
    EXPECT_EQ(image.get2D(0, 0).i[0], 255);
    // A transparent pixel keeps alpha 0 and takes its neighbours' colour, not black.
    Image::Pixel clear = image.get2D(2, 0);
    EXPECT_EQ(clear.i[3], 0);
    // bitmapDifference skips colours under alpha 0, so this is what checks them. The pixel to the
    // left is pure red, so a colour taken from the neighbours has a sum above zero.
    EXPECT_GT(clear.i[0] + clear.i[1] + clear.i[2], 0);
}

TEST_F(FlashBitmapTest, BadTagsFailWithTheirErrors) {
    // Load adds this line after the tag's own errors; the path is filled in for each case below.
    const std::string unparsed = "Flash::load(): can't parse \"%s\" file\n";
    struct Case {
        const char *name;
        std::string errors;
    };
    // Rows with two lines list the inner failure first, then the caller's. In jpeg2_segment a
    // marker declares 0x7FFF bytes and one follows; in jpeg3_huge_alpha the alpha unpacks to 8
    // bytes where 24 x 16 pixels need 384.
    const Case cases[] = {
        {"bits_no_tables", "FlashCharacterBitmap::parseBits(): JPEG tables are not defined\n"},
        {"bits_short", "FlashCharacterBitmap::parseBits(): can't read jpeg data\n"},
        {"bits_short_tables", "FlashCharacterBitmap::parseBits(): can't read jpeg data\n"},
        {"jpeg3_past", "FlashCharacterBitmap::parse_bits_jpeg(): can't read jpeg data\n"},
        {"jpeg2_segment", "FlashCharacterBitmap::parse_jpeg_data(): can't parse jpeg data\n"
                          "FlashCharacterBitmap::parseBitsJPEG2(): can't parse jpeg data\n"},
        {"lossless2_4", "FlashCharacterBitmap::parseBitsLossless2(): can't read zdata\n"},
        {"lossless_format", "FlashCharacterBitmap::parseBitsLossless(): can't read zdata\n"},
        {"lossless_huge", "FlashCharacterBitmap::parseBitsLossless(): can't read zdata\n"},
        {"jpeg3_huge_alpha", "FlashParser::readZData(): can't decompress data\n"
                             "FlashCharacterBitmap::parse_bits_jpeg(): can't read zdata\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        RecordingMovie movie;
        // The same string goes to load and into the expected text, since the message repeats the
        // path as it was given.
        std::string path = folder->path(std::string(c.name) + ".swf");
        EXPECT_FALSE(movie.load(path.c_str()));
        std::string expected = c.errors + unparsed;
        // The errors of the cases contain no "%s", so the search finds the one in the load
        // message; 2 is the length of the placeholder.
        expected.replace(expected.find("%s"), 2, path);
        // Comparing the whole text also fails on an extra, missing or reordered error.
        EXPECT_EQ(log.errors, expected);
    }
}

// A tag of a few bytes that declares 65535 x 65535 pixels fails before allocating them.
TEST_F(FlashBitmapTest, DeclaredSizesAllocateNothing) {
    std::string path = folder->path("lossless_huge.swf");
    // Shows that the input itself is tiny: at four bytes a pixel the declared size would take
    // about 17 GB.
    EXPECT_LT(folder->read("lossless_huge.swf").size(), 80u);
    RecordingMovie movie;
#if defined(__SANITIZE_ADDRESS__)
    // Taken after the path and the movie exist, so that they are not counted. The limit of 1 MiB
    // leaves room for small allocations such as the logged errors.
    size_t before = __sanitizer_get_current_allocated_bytes();
    EXPECT_FALSE(movie.load(path.c_str()));
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + (1u << 20));
#else
    // Without the sanitizer there is no byte counter, so only the failure is checked.
    EXPECT_FALSE(movie.load(path.c_str()));
#endif
}

// Small bitmaps share one atlas once there are more than three of them.
TEST_F(FlashBitmapTest, FourSmallBitmapsShareAnAtlas) {
    // The two files hold three and four 2 x 2 bitmaps, one on each side of the threshold.
    for (const char *name : {"atlas3", "atlas4"}) {
        RecordingMovie movie;
        ASSERT_TRUE(movie.load(folder->path(std::string(name) + ".swf").c_str()));
        // The name becomes a std::string because == on two char pointers would compare addresses,
        // not text.
        EXPECT_EQ(movie.hasAtlas(), std::string(name) == "atlas4") << name;
    }
}

// The JPEG bodies of a movie that ffmpeg writes (each beginning FF D8 FF D9 FF D8), moved into
// movies of their own under id 1, decode as ffmpeg decodes the original frames.
TEST_F(FlashBitmapTest, FfmpegsJpegBodiesDecodeAsFfmpegDoes) {
    // 0.3 seconds at 10 frames a second gives about three frames, each stored as a JPEG.
    folder->run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=10",
                 "-t", "0.3", "-c:v", "mjpeg", "-f", "swf", "ffmpeg.swf"});
    // Passthrough keeps ffmpeg from repeating or dropping frames to fit a rate, so raw frame i
    // belongs to JPEG body i. Decoding the SWF rather than the test source puts the same JPEG loss
    // on both sides.
    folder->run({"ffmpeg", "-v", "error", "-y", "-i", "ffmpeg.swf", "-fps_mode", "passthrough",
                 "-f", "rawvideo", "-pix_fmt", "rgba", "frames.rgba"});
    // Walks the tags by hand: the code is in the upper ten bits of a 16-bit word and the length in
    // the lower six, where 0x3f means that a 32-bit length follows. A rectangle of 15-bit fields
    // takes 65 bits, or 9 bytes, so the first tag would start at 8 + 9 + 4 = 21. The first two
    // bytes of a body are its character id, dropped because each new movie writes its own.
    std::string count = folder->python(R"(
data = open('ffmpeg.swf', 'rb').read()
bodies = []
at = 8 + (5 + 4 * (data[8] >> 3) + 7) // 8 + 4  # the header, frame rectangle, rate and count
while at < len(data):
    code_length = data[at] | data[at + 1] << 8
    code, length, head = code_length >> 6, code_length & 0x3f, 2
    if length == 0x3f:
        length, head = int.from_bytes(data[at + 2:at + 6], 'little'), 6
    body = data[at + head:at + head + length]
    if code == 21:
        bodies.append(body[2:])
    at += head + length
assert all(b.startswith(b'\xff\xd8\xff\xd9\xff\xd8') for b in bodies)
for i, body in enumerate(bodies):
    open('frame%d.swf' % i, 'wb').write(w.movie([w.define_bits_jpeg2(1, body), w.show_frame(),
                                                 w.end()], version=6))
print(len(bodies))
)");
    int frames = std::stoi(count);
    // Rules out a scan that found no bodies, for which the loop below would pass without comparing
    // anything.
    ASSERT_GT(frames, 1);
    std::string all = folder->read("frames.rgba");
    size_t frame_size = 32 * 24 * 4;
    // One raw frame is 3072 bytes. An exact total shows that there are as many frames as bodies
    // and that each substr below gets a full frame.
    ASSERT_EQ(all.size(), frame_size * frames);
    for (int i = 0; i < frames; i++) {
        RecordingMovie movie;
        ASSERT_TRUE(movie.load(folder->path("frame" + std::to_string(i) + ".swf").c_str()));
        EXPECT_LE(bitmapDifference(movie, all.substr(i * frame_size, frame_size)), 2.0) << i;
    }
    // The log is not cleared between frames, so one check covers the errors and warnings of them
    // all.
    EXPECT_EQ(log.errors + log.warnings, "");
}

} // namespace
