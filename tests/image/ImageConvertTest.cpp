// Image format conversion: raw conversions, the packed formats, the block walk of compress and
// decompress over layers, levels and edge blocks, the direct re-encodings and every refusal.
#include "image/Image.h"
#include "image/ImageFormat.h"
#include "math/Half.h"

#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a 1x1 image holding one pixel, with the channels given as the raw integers the format
// stores, so half formats take half bit patterns. The check is an EXPECT because an ASSERT can't
// be used in a function that returns a value.
Image pixel(int format, Image::Pixel p) {
    Image image;
    EXPECT_TRUE(image.create2D(1, 1, format));
    image.set2D(0, 0, p);
    return image;
}

// Copies the whole pixel store, with every layer and level, so two states of an image can be
// compared byte for byte.
std::vector<unsigned char> bytes(const Image &image) {
    return {image.getPixels(), image.getPixels() + image.getSize()};
}

// Returns a packed pixel as one number. The value starts at zero because a 16-bit format fills
// only two of its four bytes; the pixel size must not exceed 4. The expected constants assume a
// little-endian machine.
uint32_t stored(const Image &image) {
    uint32_t value = 0;
    memcpy(&value, image.getPixels(), size_t(image.getPixelSize()));
    return value;
}

TEST(ImageConvert, RawPairs) {
    const uint16_t half = float_to_half(0.5f);
    struct Case {
        int from;
        Image::Pixel in;
        int to;
        Image::Pixel out;
    };
    // Channels missing from the source become 0 and a missing alpha becomes full: 255, 65535 or
    // 15360, which is 1.0 as a half. Widening multiplies by 257, so 200 gives 51400. Narrowing
    // divides by 257 and truncates: 1000 gives 3, and 256 gives 0 where taking the high byte would
    // give 1.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_RGB8, {1, 2, 3, 0}, Image::IMAGE_FORMAT_RGBA8, {1, 2, 3, 255}},
        {Image::IMAGE_FORMAT_RGBA8, {1, 2, 3, 4}, Image::IMAGE_FORMAT_RG8, {1, 2, 0, 255}},
        {Image::IMAGE_FORMAT_R8, {200, 0, 0, 0}, Image::IMAGE_FORMAT_R16, {51400, 0, 0, 65535}},
        {Image::IMAGE_FORMAT_R16, {65535, 0, 0, 0}, Image::IMAGE_FORMAT_R8, {255, 0, 0, 255}},
        {Image::IMAGE_FORMAT_R16, {257, 0, 0, 0}, Image::IMAGE_FORMAT_R8, {1, 0, 0, 255}},
        {Image::IMAGE_FORMAT_RGBA16, {1000, 65535, 514, 256}, Image::IMAGE_FORMAT_RGBA8,
         {3, 255, 2, 0}},
        {Image::IMAGE_FORMAT_RG8, {255, 1, 0, 0}, Image::IMAGE_FORMAT_RGBA16,
         {65535, 257, 0, 65535}},
        {Image::IMAGE_FORMAT_RG16F, {half, half, 0, 0}, Image::IMAGE_FORMAT_RGBA16F,
         {half, half, 0, 15360}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Image image = pixel(c.from, c.in);
        ASSERT_TRUE(image.convertToFormat(c.to));
        EXPECT_EQ(image.getFormat(), c.to);
        // All four channels are compared even for R8 or RG8, because get2D also fills the ones the
        // format lacks: 0 for colour, full for alpha. That is why RGBA8 to RG8 expects alpha 255
        // and not the 4 that went in.
        Image::Pixel p = image.get2D(0, 0);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(p.i[i], c.out.i[i]) << "channel " << i;
    }
}

// The inputs are exactly representable as halves, 65504 being the largest finite one, so the
// comparisons need no tolerance. The alpha that RGB16F lacks must arrive as 1.0.
TEST(ImageConvert, HalfAndFloat) {
    Image image = pixel(Image::IMAGE_FORMAT_RGB16F,
                        {float_to_half(0.25f), float_to_half(-2.0f), float_to_half(65504.0f), 0});
    ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_RGBA32F));
    Image::Pixel p = image.get2D(0, 0);
    EXPECT_EQ(p.f[0], 0.25f);
    EXPECT_EQ(p.f[1], -2.0f);
    EXPECT_EQ(p.f[2], 65504.0f);
    EXPECT_EQ(p.f[3], 1.0f);
    ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_R16F));
    EXPECT_EQ(image.get2D(0, 0).i[0], float_to_half(0.25f));
}

TEST(ImageConvert, PackedFormats) {
    Image image = pixel(Image::IMAGE_FORMAT_RGB8, {255, 128, 0, 0});
    ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_R5G6B5));
    // Packing rounds to the nearest step: 128 * 63 / 255 is 31.6 and is stored as 32. Unpacking
    // truncates: 32 * 255 / 63 is 129.5 and comes back as 129, so green does not return to 128.
    EXPECT_EQ(stored(image), 31u << 11 | 32u << 5);
    ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_RGB8));
    Image::Pixel p = image.get2D(0, 0);
    EXPECT_EQ(p.i[0], 255);
    EXPECT_EQ(p.i[1], 129);
    EXPECT_EQ(p.i[2], 0);

    // The single alpha bit is set even by an alpha of 1, the smallest nonzero value; it is no
    // threshold at half.
    image = pixel(Image::IMAGE_FORMAT_RGBA8, {0, 0, 0, 1});
    ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_RGB5A1));
    EXPECT_EQ(stored(image), 0x8000u);

    image = pixel(Image::IMAGE_FORMAT_RGBA8, {17, 34, 255, 136});
    ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_RGBA4));
    // The nibbles from the top are alpha, red, green and blue: 136, 17, 34 and 255 divided by 17
    // give 8, 1, 2 and 15.
    EXPECT_EQ(stored(image), 0x812Fu);

    image = pixel(Image::IMAGE_FORMAT_RGBA16, {65535, 0, 32768, 49151});
    ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_RGB10A2));
    // Red sits in the low ten bits and alpha in the top two. Blue 32768 * 1023 / 65535 is 511.5
    // and rounds up to 512; alpha 49151 becomes 2.
    EXPECT_EQ(stored(image), 2u << 30 | 512u << 20 | 1023u);
    ASSERT_TRUE(image.decombine());
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA16);
    p = image.get2D(0, 0);
    // Unpacking truncates here too, so blue is 32799 and not the original 32768. Alpha 2 of 3
    // widens to 2 * 21845 = 43690.
    EXPECT_EQ(p.i[2], 512 * 65535 / 1023);
    EXPECT_EQ(p.i[3], 43690);
}

// The chain keeps the steps that succeeded before the refusal.
TEST(ImageConvert, PartialChain) {
    Image image = pixel(Image::IMAGE_FORMAT_RGB8, {255, 255, 255, 0});
    ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_R5G6B5));
    LogRecorder log;
    EXPECT_FALSE(image.convertToFormat(Image::IMAGE_FORMAT_RGBA16F));
    // The message names RGB8, not R5G6B5: the image was already unpacked when the next step was
    // refused, and it stays in that format. White survives the detour exactly, since full 5- and
    // 6-bit fields widen to 255.
    EXPECT_EQ(log.errors, "Image::convertToFormat(): can't convert RGB8 to RGBA16F\n");
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
    EXPECT_EQ(image.get2D(0, 0).i[1], 255);
}

// Runs each operation on an input it must refuse, and requires a result of 0, exactly the expected
// error text, and an image whose format and bytes are as before.
TEST(ImageConvert, Refusals) {
    enum Operation { CONVERT, COMBINE, DECOMBINE, COMPRESS, DECOMPRESS };
    struct Case {
        int width, height, format;
        Operation operation;
        int argument;
        const char *error;
    };
    // An argument that is no known format is printed as its number, as with 34 and -1. Block
    // compression wants level 0 in multiples of 4, which 6x8 breaks; PVR4 also wants a square with
    // power-of-two sides, so 64x32 fails on the first count and 12x12 on the second.
    const Case cases[] = {
        {4, 4, Image::IMAGE_FORMAT_RGBA8, CONVERT, Image::IMAGE_FORMAT_R32F,
         "Image::convertToFormat(): can't convert RGBA8 to R32F\n"},
        {4, 4, Image::IMAGE_FORMAT_RGBA8, CONVERT, 34,
         "Image::convertToFormat(): can't convert RGBA8 to 34\n"},
        {4, 4, Image::IMAGE_FORMAT_RGBA8, CONVERT, -1,
         "Image::convertToFormat(): can't convert RGBA8 to -1\n"},
        {4, 4, Image::IMAGE_FORMAT_R8, COMBINE, -1, "Image::combine(): can't combine R8 image\n"},
        {4, 4, Image::IMAGE_FORMAT_RGBA8, DECOMBINE, 0,
         "Image::decombine(): can't decombine RGBA8 image\n"},
        {6, 8, Image::IMAGE_FORMAT_RGB8, COMPRESS, -1,
         "Image::compress(): can't compress 6x8 image\n"},
        {4, 4, Image::IMAGE_FORMAT_RGB16, COMPRESS, -1,
         "Image::compress(): can't compress RGB16 image\n"},
        {64, 32, Image::IMAGE_FORMAT_RGBA8, COMPRESS, Image::IMAGE_FORMAT_PVR4,
         "Image::compress(): can't compress 64x32 PVR4 image\n"},
        {12, 12, Image::IMAGE_FORMAT_RGBA8, COMPRESS, Image::IMAGE_FORMAT_PVR4,
         "Image::compress(): can't compress 12x12 PVR4 image\n"},
        {4, 4, Image::IMAGE_FORMAT_RGBA8, DECOMPRESS, 0,
         "Image::decompress(): can't decompress RGBA8 image\n"},
        {8, 4, Image::IMAGE_FORMAT_PVR4, DECOMPRESS, 0,
         "Image::decompress(): can't decompress 8x4 PVR4 image\n"},
        {6, 4, Image::IMAGE_FORMAT_DXT1, DECOMPRESS, 0,
         "Image::decompress(): can't decompress 6x4 image\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        Image image;
        ASSERT_TRUE(image.create2D(c.width, c.height, c.format));
        memset(image.getPixels(), 7, image.getSize());
        std::vector<unsigned char> before = bytes(image);
        LogRecorder log;
        // Starts as success, so an operation that the switch does not handle fails the check for 0
        // below.
        int result = 1;
        switch (c.operation) {
        case CONVERT:
            result = image.convertToFormat(c.argument);
            break;
        case COMBINE:
            result = image.combine(c.argument);
            break;
        case DECOMBINE:
            result = image.decombine();
            break;
        case COMPRESS:
            result = image.compress(c.argument);
            break;
        case DECOMPRESS:
            result = image.decompress();
            break;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(log.errors, c.error);
        EXPECT_EQ(image.getFormat(), c.format);
        EXPECT_EQ(bytes(image), before);
    }
}

TEST(ImageConvert, NotLoaded) {
    // A default-constructed image has no pixels. One recorder gathers the messages of all five
    // calls, so the comparison also fixes their order and that each call logs once.
    Image image;
    LogRecorder log;
    EXPECT_FALSE(image.convertToFormat(Image::IMAGE_FORMAT_R8));
    EXPECT_FALSE(image.combine());
    EXPECT_FALSE(image.decombine());
    EXPECT_FALSE(image.compress());
    EXPECT_FALSE(image.decompress());
    EXPECT_EQ(log.errors, "Image::convertToFormat(): image is not loaded\n"
                          "Image::combine(): image is not loaded\n"
                          "Image::decombine(): image is not loaded\n"
                          "Image::compress(): image is not loaded\n"
                          "Image::decompress(): image is not loaded\n");
}

// Flat 4x4 areas, a different colour in each, on every layer and level.
void fillAreas(Image &image) {
    // The pixel size serves as the channel count, which holds only for formats with one byte per
    // channel.
    int channels = image.getPixelSize();
    for (int layer = 0; layer < image.getNumLayers(); layer++) {
        for (int level = 0; level < image.getNumMipmaps(); level++) {
            int w = image.getWidth(level), h = image.getHeight(level);
            unsigned char *p = image.getPixels(layer, level);
            // Integer division by 4 keeps the value constant within an area. Sums above 255 wrap,
            // which does no harm because the whole area wraps alike: alpha in the last area of a
            // 12x12 level 0 on layer 5 is 40 + 150 + 60 + 40 + 25 = 315, stored as 59.
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    for (int c = 0; c < channels; c++)
                        p[(y * w + x) * channels + c] =
                            uint8_t(40 + 50 * c + 30 * (x / 4) + 20 * (y / 4) + 9 * level + 5 * layer);
        }
    }
}

TEST(ImageConvert, CompressTargets) {
    struct Case {
        int base, argument, target;
    };
    // With -1 the base format picks its default: ATI1, ATI2, DXT1 or DXT5 for one to four
    // channels. A request that does not suit the base, such as DXT1 for R8, or an unknown one,
    // such as 99, falls back to that default and is not refused.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_R8, -1, Image::IMAGE_FORMAT_ATI1},
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_ATI1},
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_EAC1, Image::IMAGE_FORMAT_EAC1},
        {Image::IMAGE_FORMAT_RG8, -1, Image::IMAGE_FORMAT_ATI2},
        {Image::IMAGE_FORMAT_RG8, Image::IMAGE_FORMAT_EAC2, Image::IMAGE_FORMAT_EAC2},
        {Image::IMAGE_FORMAT_RGB8, -1, Image::IMAGE_FORMAT_DXT1},
        {Image::IMAGE_FORMAT_RGB8, 99, Image::IMAGE_FORMAT_DXT1},
        {Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_ETC1, Image::IMAGE_FORMAT_ETC1},
        {Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_ETC2, Image::IMAGE_FORMAT_ETC2},
        {Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_ATC1, Image::IMAGE_FORMAT_ATC1},
        {Image::IMAGE_FORMAT_RGBA8, -1, Image::IMAGE_FORMAT_DXT5},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_DXT3, Image::IMAGE_FORMAT_DXT3},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_ETC5, Image::IMAGE_FORMAT_ETC5},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_ATC3, Image::IMAGE_FORMAT_ATC3},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_ATC5, Image::IMAGE_FORMAT_ATC5},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_PVR4, Image::IMAGE_FORMAT_PVR4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " (" << c.argument << ")");
        Image image;
        // 8x8 suits every target here, including PVR4 with its need for a square power-of-two
        // side.
        ASSERT_TRUE(image.create2D(8, 8, c.base));
        ASSERT_TRUE(image.compress(c.argument));
        EXPECT_EQ(image.getFormat(), c.target);
    }
}

// Each block of a 12x12 image with 4 levels (12, 6, 3 and 1 pixels), on every face of a cube,
// equals the codec's own encoding of those pixels, the small levels as clipped blocks; the
// round trip returns the flat areas.
TEST(ImageConvert, BlockWalk) {
    Image source;
    ASSERT_TRUE(source.createCube(12, 12, Image::IMAGE_FORMAT_RGBA8, 4));
    fillAreas(source);
    Image image = source;
    ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_DXT3));
    // The sides 12, 6, 3 and 1 round up to 3, 2, 1 and 1 blocks, hence 9 + 4 + 1 + 1 blocks of 16
    // bytes per face, 1440 bytes in all. Levels 1 to 3 are not multiples of 4, yet only the base
    // level has to be.
    EXPECT_EQ(image.getSize(), size_t(6 * (9 + 4 + 1 + 1) * 16));
    for (int layer = 0; layer < 6; layer++) {
        for (int level = 0; level < 4; level++) {
            int w = source.getWidth(level), h = source.getHeight(level);
            const unsigned char *pixels = source.getPixels(layer, level);
            const unsigned char *blocks = image.getPixels(layer, level);
            for (int y = 0; y < h; y += 4) {
                for (int x = 0; x < w; x += 4) {
                    const unsigned char *src = pixels + (y * w + x) * 4;
                    // A block at the edge covers just the pixels that exist: on the 6-pixel level
                    // the block at x = 4 is 2 wide. The row stride passed to the encoders stays
                    // that of the full level.
                    int bw = std::min(4, w - x), bh = std::min(4, h - y);
                    unsigned char expected[16];
                    // A DXT3 block is 8 bytes of 4-bit alpha followed by 8 bytes of colour. The
                    // alpha encoder reads from the fourth byte of each pixel, hence src + 3 with a
                    // pixel step of 4.
                    ImageFormat::encode_alpha4(expected, src + 3, bw, bh, 4, size_t(w) * 4);
                    ImageFormat::encode_dxt(expected + 8, src, bw, bh, 4, size_t(w) * 4,
                                            ImageFormat::WEIGHTS);
                    EXPECT_EQ(memcmp(blocks, expected, 16), 0)
                        << "layer " << layer << " level " << level << " at " << x << "," << y;
                    // Blocks lie row by row with no gaps, so the pointer advances in the same
                    // order as the loops; changing the loop order would compare the wrong blocks.
                    blocks += 16;
                }
            }
        }
    }
    ASSERT_TRUE(image.decompress());
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    std::vector<unsigned char> out = bytes(image), in = bytes(source);
    // Alpha in 4 bits has levels 17 apart, so the nearest one is at most 8 away.
    for (size_t i = 0; i < in.size(); i++)
        ASSERT_NEAR(out[i], in[i], 8) << "byte " << i;
}

// Every compressed format decodes flat areas back to near their colour, through the chain of
// convertToFormat from RGBA8 and back.
TEST(ImageConvert, RoundTrips) {
    // Relies on the enum listing the compressed formats from DXT1 on, with PVR4 after the ones
    // tested here. PVR4 has its own test below.
    for (int format = Image::IMAGE_FORMAT_DXT1; format < Image::IMAGE_FORMAT_PVR4; format++) {
        Image image;
        ASSERT_TRUE(image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8, 2));
        fillAreas(image);
        // Opaque alpha lets one expectation serve formats with and without alpha, as the latter
        // decode to 255. The loop runs over both levels, and the copy below must come after it.
        for (unsigned char *p = image.getPixels(); p < image.getPixels() + image.getSize(); p += 4)
            p[3] = 255;
        Image source = image;
        ASSERT_TRUE(image.convertToFormat(format));
        EXPECT_EQ(image.getFormat(), format);
        ASSERT_TRUE(image.convertToFormat(Image::IMAGE_FORMAT_RGBA8));
        std::vector<unsigned char> out = bytes(image), in = bytes(source);
        // Counts the channels that survive the format. One- and two-channel formats lose the rest,
        // which come back as 0 for colour and 255 for alpha.
        int channels = format == Image::IMAGE_FORMAT_ATI1 || format == Image::IMAGE_FORMAT_EAC1 ? 1
                       : format == Image::IMAGE_FORMAT_ATI2 || format == Image::IMAGE_FORMAT_EAC2
                           ? 2
                           : 4;
        for (size_t i = 0; i < in.size(); i++) {
            int c = int(i % 4);
            int expected = c < channels ? in[i] : c == 3 ? 255 : 0;
            ASSERT_NEAR(out[i], expected, 12) << "format " << format << " byte " << i;
        }
    }
}

TEST(ImageConvert, Pvr4Slices) {
    Image image;
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8));
    memset(image.getPixels(), 200, image.getSize());
    ASSERT_TRUE(image.compress(Image::IMAGE_FORMAT_PVR4));
    // At 4 bits per pixel 4x4 would need only 8 bytes, but PVRTC stores at least 2x2 blocks of 8
    // bytes, as for an 8x8 image.
    EXPECT_EQ(image.getSize(), 32u);
    ASSERT_TRUE(image.decompress());
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    // PVRTC stores its colours in 4 and 5 bits.
    for (unsigned char v : bytes(image))
        EXPECT_NEAR(v, 200, 12);
}

// The format that decompress gives for DXT1 depends on the block contents: RGB8 when no texel is
// transparent, RGBA8 when one is.
TEST(ImageConvert, Dxt1Alpha) {
    Image image;
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8));
    memset(image.getPixels(), 255, image.getSize());
    Image opaque = image;
    ASSERT_TRUE(opaque.convertToFormat(Image::IMAGE_FORMAT_DXT1));
    ASSERT_TRUE(opaque.decompress());
    EXPECT_EQ(opaque.getFormat(), Image::IMAGE_FORMAT_RGB8);

    // A DXT1 block with c0 <= c1 and index 3, transparent black, in the first texel.
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_DXT1));
    // The endpoints are little-endian, so c0 is 0 and c1 is 0xffff. The index byte 3 gives the
    // first texel index 3 and the others index 0, which is opaque black; hence alpha 0 at (0, 0)
    // and 255 at (1, 0).
    const unsigned char block[8] = {0, 0, 0xff, 0xff, 3, 0, 0, 0};
    memcpy(image.getPixels(), block, 8);
    ASSERT_TRUE(image.decompress());
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(image.get2D(0, 0).i[3], 0);
    EXPECT_EQ(image.get2D(1, 0).i[3], 255);

    // White must also survive the change from 8-byte to 16-byte blocks, a pair not among the
    // direct recodings below.
    ASSERT_TRUE(opaque.convertToFormat(Image::IMAGE_FORMAT_DXT1));
    ASSERT_TRUE(opaque.convertToFormat(Image::IMAGE_FORMAT_DXT5));
    ASSERT_TRUE(opaque.decompress());
    EXPECT_EQ(opaque.get2D(2, 2).i[0], 255);
}

// The eight pairs that share a block layout transcode in place without decoding.
TEST(ImageConvert, DirectRecodings) {
    using Transcode = void (*)(unsigned char *);
    struct Case {
        int from, to;
        // Rewrites one 8-byte half or whole block in place.
        Transcode transcode;
    };
    const Case cases[] = {
        {Image::IMAGE_FORMAT_ATI1, Image::IMAGE_FORMAT_DXT1, ImageFormat::alpha8_to_dxt},
        {Image::IMAGE_FORMAT_ATI2, Image::IMAGE_FORMAT_DXT5, ImageFormat::alpha8_to_dxt},
        {Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_ATI1, ImageFormat::dxt_to_alpha8},
        {Image::IMAGE_FORMAT_DXT5, Image::IMAGE_FORMAT_ATI2, ImageFormat::dxt_to_alpha8},
        {Image::IMAGE_FORMAT_ATI1, Image::IMAGE_FORMAT_ATC1, ImageFormat::alpha8_to_atc},
        {Image::IMAGE_FORMAT_ATI2, Image::IMAGE_FORMAT_ATC5, ImageFormat::alpha8_to_atc},
        {Image::IMAGE_FORMAT_ATC1, Image::IMAGE_FORMAT_ATI1, ImageFormat::atc_to_alpha8},
        {Image::IMAGE_FORMAT_ATC5, Image::IMAGE_FORMAT_ATI2, ImageFormat::atc_to_alpha8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Image image;
        // Two blocks, so that the step from one block to the next is tested as well.
        ASSERT_TRUE(image.create2D(8, 4, c.from));
        unsigned char *p = image.getPixels();
        for (size_t i = 0; i < image.getSize(); i++)
            p[i] = uint8_t(i * 37 + 11);
        std::vector<unsigned char> expected = bytes(image);
        int block = image.getBlockSize();
        // Only the last 8 bytes of each block are recoded. For 8-byte blocks the offsets are 0 and
        // 8; for 16-byte blocks they are 8 and 24, and the first half of each block must come
        // through unchanged.
        for (size_t offset = size_t(block) - 8; offset < expected.size(); offset += size_t(block))
            c.transcode(expected.data() + offset);
        ASSERT_TRUE(image.convertToFormat(c.to));
        EXPECT_EQ(image.getFormat(), c.to);
        EXPECT_EQ(bytes(image), expected);
    }
}

} // namespace
