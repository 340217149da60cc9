// Radiance HDR files: ImageMagick's run-length and flat files against numpy.ldexp of their
// RGBE bytes (decoded by a short python reader of the format); width 4 read flat; refusals and
// damaged files built by hand.
#include "image/ImageFileHDR.h"

#include "image/Image.h"
#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The RGBE bytes of a file, scanline by scanline, then R x 2^(E - 136) and so on as float32.
const char *ORACLE = R"(
import sys, numpy
data = open(sys.argv[1], 'rb').read()
at = data.index(b'\n-Y ') + 1
end = data.index(b'\n', at)
words = data[at:end].split()
height, width = int(words[1]), int(words[3])
at = end + 1
rows = []
while len(rows) < height:
    if 8 <= width <= 32767 and data[at] == 2 and data[at + 1] == 2 and data[at + 2] < 128:
        at += 4
        row = numpy.zeros((width, 4), numpy.uint8)
        for c in range(4):
            x = 0
            while x < width:
                count = data[at]
                if count > 128:
                    row[x:x + count - 128, c] = data[at + 1]
                    x += count - 128
                    at += 2
                else:
                    row[x:x + count, c] = list(data[at + 1:at + 1 + count])
                    x += count
                    at += 1 + count
        rows.append(row)
    else:
        rest = (height - len(rows)) * width * 4
        flat = numpy.frombuffer(data[at:at + rest], numpy.uint8).reshape(-1, width, 4)
        rows.extend(list(flat))
        at += rest
rgbe = numpy.array(rows).reshape(-1, 4)
rgb = numpy.ldexp(rgbe[:, :3].astype(numpy.float32), rgbe[:, 3:4].astype(numpy.int32) - 136)
sys.stdout.buffer.write(rgb.astype('<f4').tobytes())
)";

// Takes the image and the bytes alone, which is the form walkDamage calls.
int loadHdrBytes(Image &image, const Bytes &bytes) {
    return loadFileBytes(ImageFileHDR::load, "bytes.hdr", image, bytes);
}

// Adds nothing between text and data, so the header passed in must end with the newline of its
// resolution line.
Bytes hdr(const std::string &header, const Bytes &data) {
    Bytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Stops after the blank line; tests append the resolution, and further lines if they want them.
const std::string HEADER = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

TEST(ImageFileHDR, MagickFilesEqualLdexpOfTheirBytes) {
    // Width 4 is below the 8 that run-length scanlines need, and 8 is the smallest that can have
    // them. 300 needs both width bytes of the scanline marker (1 and 44) and, with at most 128
    // values to a run, at least three runs per component.
    for (const char *size : {"70x46", "4x3", "8x2", "300x2"}) {
        SCOPED_TRACE(size);
        std::string path = tempPath("magick.hdr");
        // The "!" makes convert keep the exact size instead of the picture's proportions.
        tool({"convert", "rose:", "-resize", std::string(size) + "!", path});
        LogRecorder log;
        Image image;
        // Goes through Image::load, so this also covers the choice of the HDR loader for such a
        // file.
        ASSERT_EQ(image.load(path.c_str()), 1) << log.errors;
        ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB32F);
        std::string expected = tool({"/usr/bin/python3", "-c", ORACLE, path});
        ASSERT_EQ(expected.size(), image.getSize());
        // Scaling by a power of two is exact here, so the floats must agree bit for bit with no
        // tolerance.
        EXPECT_EQ(std::memcmp(image.getPixels(), expected.data(), expected.size()), 0);
        std::remove(path.c_str());
    }
}

TEST(ImageFileHDR, ScanlinesBuiltByHand) {
    // Width 4 is flat even where the bytes look like a scanline marker.
    Image image;
    // If 2, 2, 0, 4 were taken as a marker, the pixels would go wrong. As a pixel its exponent 4
    // gives 2 x 2^(4 - 136), too small for a normal float yet not to be rounded to 0. The last
    // pixel has exponent 0 and still isn't black.
    ASSERT_EQ(loadHdrBytes(image, hdr(HEADER + "-Y 1 +X 4\n",
                                   {2, 2, 0, 4, 1, 2, 3, 137, 0, 0, 0, 0, 255, 255, 255, 0})),
              1);
    const float *p = reinterpret_cast<const float *>(image.getPixels());
    EXPECT_EQ(p[0], std::ldexp(2.0f, -132));
    EXPECT_EQ(p[3], 2.0f);
    EXPECT_EQ(p[5], 6.0f);
    EXPECT_EQ(p[9], std::ldexp(255.0f, -136));

    // Width 8: a run-length scanline (runs and literals), then one that turns flat.
    Bytes data = {2, 2, 0, 8, 0x88, 128, 2, 1, 2, 0x86, 64, 0x84, 0, 0x84, 16, 0x88, 136};
    // Eight flat pixels with red i and exponent 137, which doubles the value.
    for (int i = 0; i < 8; i++)
        data.insert(data.end(), {(unsigned char)i, 0, 0, 137});
    // The EXPOSURE line stands after the header's blank line, so the loader has to read on until
    // it finds the resolution.
    ASSERT_EQ(loadHdrBytes(image, hdr(HEADER + "EXPOSURE=1\n-Y 2 +X 8\n", data)), 1);
    // Taken again because the load may have replaced the storage the old pointer led to.
    p = reinterpret_cast<const float *>(image.getPixels());
    // Exponent 136 leaves the bytes unscaled. Red is a run of eight 128s; green is the literals 1
    // and 2, then six 64s; blue is four 0s, then four 16s. So p[4], green of pixel 1, is 2, and
    // p[14], blue of pixel 4, is 16.
    EXPECT_EQ(p[0], 128.0f);
    EXPECT_EQ(p[1], 1.0f);
    EXPECT_EQ(p[4], 2.0f);
    EXPECT_EQ(p[7], 64.0f);
    EXPECT_EQ(p[11], 0.0f);
    EXPECT_EQ(p[14], 16.0f);
    // Pixel 12 is the fifth of the second row, so its red is 4 x 2.
    EXPECT_EQ(p[12 * 3 + 0], 8.0f);
    EXPECT_EQ(p[15 * 3 + 0], 14.0f);
}

TEST(ImageFileHDR, RefusalsLeaveTheImageCleared) {
    struct Case {
        const char *what;
        Bytes bytes;
        const char *error; // before " in \"...\" file"
    };
    const Bytes zeros(64, 0);
    // A count above 128 is a run: 0x89 repeats nine times in a row of 8, and a plain 9 asks for
    // nine literals. After 0x84 has filled four, a count of 0 ends the component too early. The
    // flat 2x2 file needs 16 bytes and gets 15, and 30000 x 30000 pixels would be 10.8 billion
    // bytes of floats.
    const Case cases[] = {
        {"magic", hdr("#?RADIANC", zeros), "wrong header"},
        {"no format", hdr("#?RADIANCE\n-Y 1 +X 1\n", zeros), "wrong format"},
        {"format after", hdr("#?RADIANCE\n-Y 1 +X 1\nFORMAT=32-bit_rle_rgbe\n", zeros),
         "wrong format"},
        {"no resolution", hdr(HEADER + "-Y one +X 1\n", zeros), "wrong format"},
        {"scanline width", hdr(HEADER + "-Y 1 +X 8\n", {2, 2, 0, 9, 0x89, 0, 0, 0, 0, 0, 0, 0}),
         "wrong scanline width"},
        {"run past", hdr(HEADER + "-Y 1 +X 8\n", {2, 2, 0, 8, 0x89, 0, 0, 0, 0, 0, 0, 0}),
         "run passing the end of its scanline"},
        {"literal past", hdr(HEADER + "-Y 1 +X 8\n", {2, 2, 0, 8, 9, 0, 0, 0, 0, 0, 0, 0}),
         "run passing the end of its scanline"},
        {"empty run", hdr(HEADER + "-Y 1 +X 8\n", {2, 2, 0, 8, 0x84, 0, 0, 0, 0, 0, 0, 0}),
         "component ending before its scanline"},
        {"short flat", hdr(HEADER + "-Y 2 +X 2\n", Bytes(15, 1)), "unexpected end of"},
        {"short scanlines", hdr(HEADER + "-Y 1 +X 8\n", {2, 2, 0, 8, 0x88, 0, 0x88, 0, 0x88}),
         "unexpected end of"},
        {"huge", hdr(HEADER + "-Y 30000 +X 30000\n", zeros), "unexpected end of"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        Image image;
        // Starts with a loaded picture; otherwise the isLoaded() check at the end would pass even
        // if the loader never cleared anything.
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(loadHdrBytes(image, c.bytes), 0);
        EXPECT_TRUE(log.has(std::string("ImageFileHDR::load(): ") + c.error)) << log.errors;
        EXPECT_FALSE(image.isLoaded());
    }
}

TEST(ImageFileHDR, DamagedFilesFailWithAnError) {
    const Bytes scanline = {2, 2, 0, 8, 0x88, 128, 2, 1, 2, 0x86, 64, 0x84, 0, 0x84, 16, 0x88, 136};
    Bytes scanlines = scanline;
    scanlines.insert(scanlines.end(), scanline.begin(), scanline.end());
    // One sample for each way of storing pixels: two run-length rows, and a 2x2 flat picture.
    for (const Bytes &sample :
         {hdr(HEADER + "-Y 2 +X 8\n", scanlines), hdr(HEADER + "-Y 2 +X 2\n", Bytes(16, 130))}) {
        Image image;
        // The undamaged sample has to load first, or failures in the walk would say nothing about
        // the damage.
        ASSERT_EQ(loadHdrBytes(image, sample), 1);
        walkDamage(sample, loadHdrBytes);
    }
}

} // namespace
