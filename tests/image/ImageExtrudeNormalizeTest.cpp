// Extrude (colour spread into transparent pixels, pass by pass) and normalize (normal maps of
// three channels scaled to unit length; two-channel and compressed maps given their z).
#include "image/Image.h"

#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the four channels with EXPECT, so one wrong pixel reports each bad channel and the test
// goes on. Formats without alpha are held to a full one: 255 in 8-bit cases, 65535 in 16-bit ones.
void expectPixel(const Image &image, int x, int y, Image::Pixel expected) {
    Image::Pixel p = image.get2D(x, y);
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(p.i[c], expected.i[c]) << "(" << x << ", " << y << ") channel " << c;
}

TEST(ImageExtrude, OnePassColoursTheNeighbours) {
    Image image;
    ASSERT_TRUE(image.create2D(5, 5, Image::IMAGE_FORMAT_RGBA8, 3));
    image.set2D(2, 2, 255, 0, 0, 77);
    ASSERT_EQ(image.extrude(1), 1);
    EXPECT_EQ(image.getNumMipmaps(), 1);
    // The other pixels were never set, so this also relies on create2D handing out zeroed memory.
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++) {
            // Diagonals count as neighbours: one pass fills the 3x3 block from (1, 1) to (3, 3),
            // and alpha 77 spreads along with the colour.
            bool near = std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1;
            expectPixel(image, x, y, near ? Image::Pixel(255, 0, 0, 77) : Image::Pixel(0, 0, 0, 0));
        }
    // The second pass starts from the first one's result: corner (0, 0) is two steps from the
    // centre and can only be reached through (1, 1).
    ASSERT_EQ(image.extrude(1), 1);
    expectPixel(image, 0, 0, {255, 0, 0, 77});
}

TEST(ImageExtrude, TheMostOpaqueNeighboursAverage) {
    Image image;
    ASSERT_TRUE(image.create2D(4, 3, Image::IMAGE_FORMAT_RGBA16));
    image.set2D(0, 0, 1000, 0, 0, 500); // less opaque: ignored beside the two below
    image.set2D(2, 0, 0, 3001, 0, 900); // equal alphas average, quotient truncated
    image.set2D(2, 2, 0, 0, 4000, 900);
    image.set2D(3, 1, 8, 8, 8, 0); // transparent colour counts for nothing
    ASSERT_EQ(image.extrude(1), 1);
    // Of the neighbours with alpha 500, 900 and 900 only the last two count: green is 3001 / 2 =
    // 1500 and blue 4000 / 2 = 2000.
    expectPixel(image, 1, 1, {0, 1500, 2000, 900});
    expectPixel(image, 1, 0, {0, 3001, 0, 900});
    expectPixel(image, 0, 1, {1000, 0, 0, 500});
    // The pixel's own colour 8 is replaced, not blended, because its alpha is 0.
    expectPixel(image, 3, 1, {0, 1500, 2000, 900});
    // Its neighbours (0, 1) and (1, 1) gain colour during this same pass, so staying empty shows
    // that a pass reads only the state before it.
    expectPixel(image, 0, 2, {0, 0, 0, 0});
    // A pixel that already has alpha keeps its value.
    expectPixel(image, 0, 0, {1000, 0, 0, 500});
}

TEST(ImageExtrude, ZeroPassesOnlyDropTheMipmaps) {
    Image image;
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 3));
    image.set2D(1, 1, 9, 9, 9, 9);
    Image before = image;
    ASSERT_EQ(image.extrude(0), 1);
    EXPECT_EQ(image.getNumMipmaps(), 1);
    EXPECT_EQ(memcmp(image.getPixels(), before.getPixels(), image.getMipmapSize(0)), 0);
}

TEST(ImageNormalize, ThreeChannelVectors) {
    struct Case {
        int format;
        Image::Pixel in, out;
    };
    // Codes map to -1..1 and the result is truncated on the way back. For 255, 255, 255 each
    // component becomes 0.57735, and 1.57735 * 127.5 = 201.1 gives 201. Truncation also turns a
    // nearly unchanged 128 into 127. An existing alpha passes through untouched.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_RGB8, {128, 128, 255, 0}, {127, 127, 254, 255}},
        {Image::IMAGE_FORMAT_RGB8, {255, 128, 128, 0}, {254, 127, 127, 255}},
        {Image::IMAGE_FORMAT_RGBA8, {0, 128, 128, 33}, {0, 127, 127, 33}},
        {Image::IMAGE_FORMAT_RGBA8, {255, 255, 255, 7}, {201, 201, 201, 7}},
        {Image::IMAGE_FORMAT_RGB16, {32768, 32768, 65535, 0}, {32767, 32767, 65534, 65535}},
        {Image::IMAGE_FORMAT_RGBA16, {65535, 0, 32768, 1234}, {55937, 9597, 32767, 1234}},
    };
    for (const Case &c : cases) {
        Image image;
        ASSERT_TRUE(image.create2D(1, 1, c.format));
        image.set2D(0, 0, c.in);
        ASSERT_EQ(image.normalize(), 1);
        EXPECT_EQ(image.getFormat(), c.format);
        expectPixel(image, 0, 0, c.out);
    }
}

// Random 16-bit vectors come out of unit length, to the precision of the encoding.
TEST(ImageNormalize, EveryLevelComesOutOfUnitLength) {
    Image image;
    ASSERT_TRUE(image.createCube(8, 8, Image::IMAGE_FORMAT_RGB16, 4));
    std::mt19937 random(3);
    for (size_t i = 0; i < image.getSize(); i++)
        image.getPixels()[i] = (unsigned char)random();
    ASSERT_EQ(image.normalize(), 1);
    // An RGB16 pixel is three 16-bit values, 6 bytes, so the buffer can be walked as one run of
    // pixels whatever the face or level.
    const uint16_t *v = reinterpret_cast<const uint16_t *>(image.getPixels());
    for (size_t i = 0; i < image.getSize() / 6; i++) {
        double length = 0;
        for (int c = 0; c < 3; c++) {
            // The added 0.5 puts the value in the middle of the step that truncation cut off. What
            // remains is at most half a step, about 1.5e-5 per component, well inside the 1e-4
            // allowed.
            double x = 2.0 * (double(v[3 * i + c]) + 0.5) / 65535.0 - 1.0;
            length += x * x;
        }
        ASSERT_NEAR(std::sqrt(length), 1.0, 1e-4) << "pixel " << i;
    }
}

TEST(ImageNormalize, TwoChannelMapsGetTheirZ) {
    Image rg;
    ASSERT_TRUE(rg.create2D(2, 1, Image::IMAGE_FORMAT_RG8));
    rg.set2D(0, 0, 128, 128, 0, 0);
    rg.set2D(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(rg.normalize(), 1);
    EXPECT_EQ(rg.getFormat(), Image::IMAGE_FORMAT_RGB8);
    // x and y are kept as they are, 128 and not 127, since only z is computed: 1 - x² - y² is just
    // under 1, which truncates to 254.
    expectPixel(rg, 0, 0, {128, 128, 254, 255});
    // Here x = y = -1 leaves 1 - 2 = -1 under the root, so z is taken as 0 and encodes as 127.5,
    // truncated to 127.
    expectPixel(rg, 1, 0, {0, 0, 127, 255});

    Image rg16;
    ASSERT_TRUE(rg16.create2D(1, 1, Image::IMAGE_FORMAT_RG16));
    rg16.set2D(0, 0, 65535, 32768, 0, 0);
    ASSERT_EQ(rg16.normalize(), 1);
    EXPECT_EQ(rg16.getFormat(), Image::IMAGE_FORMAT_RGB16);
    expectPixel(rg16, 0, 0, {65535, 32768, 32767, 65535});

    // Compressed maps: x and y as the codec decodes them (ATI2 red and green, DXT5 green
    // and alpha), z from them in single precision as the 8-bit kernel computes it.
    struct Compressed {
        int format;
        int x_channel, y_channel;
    };
    for (const Compressed &c :
         {Compressed{Image::IMAGE_FORMAT_ATI2, 0, 1}, Compressed{Image::IMAGE_FORMAT_DXT5, 1, 3}}) {
        Image image;
        // Both sides are multiples of 4, as the 4x4 blocks need.
        ASSERT_TRUE(image.create2D(8, 4, Image::IMAGE_FORMAT_RGBA8));
        std::mt19937 random(uint32_t(c.format));
        for (size_t i = 0; i < image.getSize(); i++)
            image.getPixels()[i] = (unsigned char)random();
        ASSERT_TRUE(image.convertToFormat(c.format));
        // The reference is decoded from a copy before normalize, which replaces the blocks with
        // RGB8 pixels.
        Image decoded = image;
        ASSERT_TRUE(decoded.convertToFormat(Image::IMAGE_FORMAT_RGBA8));
        ASSERT_EQ(image.normalize(), 1);
        EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++) {
                Image::Pixel d = decoded.get2D(x, y);
                int r = d.i[c.x_channel], g = d.i[c.y_channel];
                float vx = 2.0f * float(r) / 255.0f - 1.0f, vy = 2.0f * float(g) / 255.0f - 1.0f;
                float left = 1.0f - vx * vx - vy * vy;
                // Random x and y often lie outside the unit circle; without this branch the root
                // of a negative number would be NaN.
                float z = left > 0.000001f ? std::sqrt(left) : 0.0f;
                expectPixel(image, x, y, {r, g, int((z + 1.0f) * 0.5f * 255.0f), 255});
            }
    }
}

TEST(ImageExtrudeNormalize, Refusals) {
    Image unloaded, cube, rgb8, half, ati1, odd_ati2;
    ASSERT_TRUE(cube.createCube(2, 2, Image::IMAGE_FORMAT_RGB8));
    ASSERT_TRUE(rgb8.create2D(2, 2, Image::IMAGE_FORMAT_RGB8));
    ASSERT_TRUE(half.create2D(2, 2, Image::IMAGE_FORMAT_RGB16F));
    ASSERT_TRUE(ati1.create2D(4, 4, Image::IMAGE_FORMAT_ATI1));
    ASSERT_TRUE(odd_ati2.create2D(6, 4, Image::IMAGE_FORMAT_ATI2));
    struct Case {
        // A pointer, so that the format check after the call looks at the very image that was
        // refused.
        Image *image;
        std::function<int(Image &)> call;
        std::vector<std::string> messages;
    };
    auto extrude = [](Image &i) { return i.extrude(1); };
    auto normalize = [](Image &i) { return i.normalize(); };
    // The cube is RGB8 too, yet the message names the cube, so that check comes before the one on
    // the format. The 6x4 ATI2 image logs two errors in order: decompress refuses a width that is
    // no multiple of 4, then normalize reports its own failure.
    const Case cases[] = {
        {&unloaded, extrude, {"Image::extrude(): image is not loaded\n"}},
        {&cube, extrude, {"Image::extrude(): can't extrude Cube image\n"}},
        {&rgb8, extrude, {"Image::extrude(): can't extrude RGB8 image\n"}},
        {&unloaded, normalize, {"Image::normalize(): image is not loaded\n"}},
        {&half, normalize, {"Image::normalize(): can't normalize RGB16F image\n"}},
        {&ati1, normalize, {"Image::normalize(): can't normalize ATI1 image\n"}},
        {&odd_ati2,
         normalize,
         {"Image::decompress(): can't decompress 6x4 image\n",
          "Image::normalize(): can't normalize ATI2 image\n"}},
    };
    for (const Case &c : cases) {
        // A new recorder for each case keeps the messages of earlier cases out of the comparison.
        LogRecorder log;
        int format = c.image->getFormat();
        EXPECT_EQ(c.call(*c.image), 0);
        EXPECT_EQ(log.texts("e"), c.messages);
        EXPECT_EQ(c.image->getFormat(), format);
    }
}

} // namespace
