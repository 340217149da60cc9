// Image pixels: integer access with its wrapping, low-bit stores and missing-channel defaults,
// bilinear, trilinear and cube sampling, the conversions to and from four floats, and the
// refusals (logged, nothing written, a zero pixel returned).
#include "image/Image.h"

#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Pixel = Image::Pixel;

// Joins the four integers into one string, so that a failed comparison prints the whole pixel
// instead of a single component.
std::string text(const Pixel &p) {
    return std::to_string(p.i[0]) + " " + std::to_string(p.i[1]) + " " + std::to_string(p.i[2]) +
           " " + std::to_string(p.i[3]);
}

void expectPixel(const Pixel &p, int r, int g, int b, int a) {
    EXPECT_EQ(text(p), text(Pixel(r, g, b, a)));
}

// Chosen by float arguments, while integer literals pick the overload above. The comparison is
// exact, so expected values must be ones the blending or conversion reproduces to the last bit.
void expectPixel(const Pixel &p, float r, float g, float b, float a) {
    EXPECT_EQ(p.f[0], r);
    EXPECT_EQ(p.f[1], g);
    EXPECT_EQ(p.f[2], b);
    EXPECT_EQ(p.f[3], a);
}

// The bits of 1.0f as an integer, which is how a missing alpha of a 32-bit float format appears in
// a table of integer pixels.
const int ONE_F = std::bit_cast<int>(1.0f);

// A write of (11, 22, 33, 44) read back: the stored leading channels, then 0 for missing colour
// channels and the format's 1.0 for a missing alpha.
TEST(ImagePixel, MissingChannelsReadAsDefaults) {
    struct Case {
        int format;
        Pixel read;
    };
    // The alpha expected for a missing channel is the format's own 1.0: 255 for 8 bits, 65535 for
    // 16 bits, 15360 = 0x3c00 for half floats and the bits of 1.0f for floats. Formats with four
    // channels return the 44 that was written.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_R8, Pixel(11, 0, 0, 255)},
        {Image::IMAGE_FORMAT_RG8, Pixel(11, 22, 0, 255)},
        {Image::IMAGE_FORMAT_RGB8, Pixel(11, 22, 33, 255)},
        {Image::IMAGE_FORMAT_RGBA8, Pixel(11, 22, 33, 44)},
        {Image::IMAGE_FORMAT_R16, Pixel(11, 0, 0, 65535)},
        {Image::IMAGE_FORMAT_RGB16, Pixel(11, 22, 33, 65535)},
        {Image::IMAGE_FORMAT_RGBA16, Pixel(11, 22, 33, 44)},
        {Image::IMAGE_FORMAT_R16F, Pixel(11, 0, 0, 15360)},
        {Image::IMAGE_FORMAT_RG16F, Pixel(11, 22, 0, 15360)},
        {Image::IMAGE_FORMAT_RGBA16F, Pixel(11, 22, 33, 44)},
        {Image::IMAGE_FORMAT_R32F, Pixel(11, 0, 0, ONE_F)},
        {Image::IMAGE_FORMAT_RGB32F, Pixel(11, 22, 33, ONE_F)},
        {Image::IMAGE_FORMAT_RGBA32F, Pixel(11, 22, 33, 44)},
    };
    for (const Case &c : cases) {
        Image image;
        // The write goes to the last texel of a 3x2 image, (2, 1), so both a column and a row
        // offset are used.
        ASSERT_TRUE(image.create2D(3, 2, c.format));
        SCOPED_TRACE(image.getFormatName());
        image.set2D(2, 1, 11, 22, 33, 44);
        expectPixel(image.get2D(2, 1), c.read.i[0], c.read.i[1], c.read.i[2], c.read.i[3]);
        // An unwritten texel is zero in its stored channels, yet a missing alpha still reads as
        // 1.0: RG8 gives 0 0 0 255. An expected alpha of 44 marks the formats that store alpha,
        // where the untouched value is 0.
        expectPixel(image.get2D(0, 0), 0, 0, 0, c.read.i[3] == 44 ? 0 : c.read.i[3]);
    }
    Image rgb32f;
    ASSERT_TRUE(rgb32f.create2D(1, 1, Image::IMAGE_FORMAT_RGB32F));
    // Float channels keep negative and huge values as they are; the alpha of 9.0 has nowhere to go
    // and reads back as 1.0.
    rgb32f.set2D(0, 0, Pixel(0.25f, -2.0f, 1e20f, 9.0f));
    expectPixel(rgb32f.get2D(0, 0), 0.25f, -2.0f, 1e20f, 1.0f);
}

// Components keep their low 8 or 16 bits, little-endian in the buffer, without clamping.
TEST(ImagePixel, StoresLowBits) {
    struct Case {
        int format;
        int value;
        int stored;
        unsigned char bytes[2];
    };
    // 300 is 256 + 44, so R8 keeps 44. 70000 - 65536 is 4464 = 0x1170, stored as 70 11. The
    // half-float case loses the bit above its low 16 and leaves 0x3c00.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_R8, 300, 44, {44, 0}},
        {Image::IMAGE_FORMAT_R8, -1, 255, {255, 0}},
        {Image::IMAGE_FORMAT_R16, 70000, 4464, {0x70, 0x11}},
        {Image::IMAGE_FORMAT_R16, -2, 65534, {0xfe, 0xff}},
        {Image::IMAGE_FORMAT_R16F, 0x13c00, 0x3c00, {0x00, 0x3c}},
    };
    for (const Case &c : cases) {
        Image image;
        ASSERT_TRUE(image.create2D(1, 1, c.format));
        image.set2D(0, 0, c.value, 0, 0, 0);
        EXPECT_EQ(image.get2D(0, 0).i[0], c.stored) << c.value;
        EXPECT_EQ(image.getPixels()[0], c.bytes[0]);
        // A 1x1 R8 image has a single byte, so the second one is looked at only for two-byte
        // pixels.
        if (image.getPixelSize() == 2) {
            EXPECT_EQ(image.getPixels()[1], c.bytes[1]);
        }
    }
}

// Coordinates are reduced as unsigned 32-bit numbers, so -1 is 4294967295.
TEST(ImagePixel, CoordinatesWrapAsUnsigned) {
    struct Case {
        int width, height;
        int x, y;
        int column, row;
    };
    // 4294967295 leaves 95 modulo 100, where a signed wrap would give 99; at width 256 both rules
    // agree on 255. INT_MIN counts as 2147483648, which leaves 2 modulo 7.
    const Case cases[] = {
        {256, 4, -1, 0, 255, 0},  {100, 4, -1, 0, 95, 0},   {100, 10, 0, -1, 0, 5},
        {100, 10, 103, 21, 3, 1}, {7, 3, INT_MIN, 5, 2, 2},
    };
    for (const Case &c : cases) {
        Image image;
        ASSERT_TRUE(image.create2D(c.width, c.height, Image::IMAGE_FORMAT_R16));
        // Writes at the reduced place and reads through the raw coordinates, then the other way
        // round below, so reading and writing are both held to the same rule.
        image.set2D(c.column, c.row, 1234, 0, 0, 0);
        EXPECT_EQ(image.get2D(c.x, c.y).i[0], 1234) << c.x << " " << c.y;
        image.set2D(c.x, c.y, 99, 0, 0, 0);
        EXPECT_EQ(image.get2D(c.column, c.row).i[0], 99);
    }
}

TEST(ImagePixel, SlicesFacesAndLayers) {
    Image volume;
    ASSERT_TRUE(volume.create3D(4, 3, 4, Image::IMAGE_FORMAT_R8, 2));
    // Slices wrap like columns and rows: -1 is 4294967295, which leaves 3 modulo 4.
    volume.set3D(1, 2, -1, 200, 0, 0, 0);
    EXPECT_EQ(volume.get3D(1, 2, 3).i[0], 200);
    // The slices of one level lie one after another, 4 x 3 = 12 bytes each here, so the texel is
    // at 36 + 8 + 1 = 45.
    EXPECT_EQ(volume.getPixels()[3 * 12 + 2 * 4 + 1], 200);

    // A face or layer starts after the whole mipmap chain of the ones before it.
    Image cube;
    ASSERT_TRUE(cube.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8, 4));
    cube.setCube(2, 1, 3, Pixel(1, 2, 3, 4));
    // getPixels(face, level) gives the start of a level, and inside it texel (2, 1) lies (1 * 8 +
    // 2) * 4 = 40 bytes on.
    const unsigned char *face = cube.getPixels(3, 0);
    EXPECT_EQ(memcmp(face + (1 * 8 + 2) * 4, "\1\2\3\4", 4), 0);
    expectPixel(cube.getCube(2, 1, 3), 1, 2, 3, 4);
    // The face before it stays zero, so the write did not land at a face offset that is one short.
    expectPixel(cube.getCube(2, 1, 2), 0, 0, 0, 0);

    Image array;
    ASSERT_TRUE(array.create2DArray(4, 4, 3, Image::IMAGE_FORMAT_RG16, 3));
    array.set2DArray(3, 3, 2, 500, 600, 0, 0);
    const unsigned char *layer = array.getPixels(2, 0);
    // Texel (3, 3) of a 4x4 layer is number 15, at four bytes per RG16 pixel. 500 is 0x1f4, so its
    // low byte 0xf4 comes first.
    EXPECT_EQ(layer[15 * 4], 500 & 0xff);
    expectPixel(array.get2DArray(3, 3, 2), 500, 600, 0, 65535);
}

// Random writes anywhere in the int range, in every type and format with pixel access: each
// changes one whole pixel and nothing else, inside level 0 of the slice, face or layer it
// names, where getPixels places that level; reading it back gives the stored low bits.
TEST(ImagePixel, WritesLandInTheirOwnLevelZero) {
    // A fixed seed gives the same 300 cases in each run, so a failure can be repeated.
    std::mt19937 rng(30);
    // Gives 0 to n - 1; n must be above zero.
    auto below = [&rng](int n) { return int(rng() % unsigned(n)); };
    for (int n = 0; n < 300; n++) {
        int type = below(Image::NUM_IMAGE_TYPES);
        // Relies on the formats with pixel access being numbered from 0 up to RGBA32F. A format
        // without pixel access inside that range would be refused, and the reads would return
        // zeros.
        int format = below(Image::IMAGE_FORMAT_RGBA32F + 1);
        int width = 1 + below(9), height = 1 + below(9), third = 1 + below(5);
        Image image;
        // The bit width of the longer side is the length of a full mipmap chain: 9 has four bits
        // and the levels 9, 4, 2, 1. The count drawn is between 1 and that length.
        int mipmaps = 1 + below(std::bit_width(unsigned(std::max(width, height))));
        ASSERT_TRUE(type == Image::IMAGE_3D     ? image.create3D(width, height, third, format)
                    : type == Image::IMAGE_CUBE ? image.createCube(width, height, format, mipmaps)
                    : type == Image::IMAGE_2D_ARRAY
                        ? image.create2DArray(width, height, third, format, mipmaps)
                        : image.create2D(width, height, format, mipmaps));
        SCOPED_TRACE(testing::Message() << image.getTypeName() << " " << image.getFormatName()
                                        << " " << width << "x" << height << "x" << third);
        // Coordinates use all 32 bits, negative values included, because columns, rows and slices
        // wrap.
        int x = int(rng()), y = int(rng()), z = int(rng());
        // Faces and layers do not wrap but are refused when out of range, so this index is drawn
        // from those that exist.
        int layer = below(image.getNumLayers());
        // Braces make the four random calls run from left to right; as ordinary call arguments
        // their order, and so the test data, could differ between compilers.
        Pixel p{int(rng()), int(rng()), int(rng()), int(rng())};
        std::string before(reinterpret_cast<const char *>(image.getPixels()), image.getSize());
        Pixel read;
        const unsigned char *level = image.getPixels(layer, 0);
        // For a volume this size covers all slices of level 0, which is why the branch below
        // divides it by the depth.
        size_t level_size = image.getMipmapSize(0);
        if (type == Image::IMAGE_3D) {
            image.set3D(x, y, z, p);
            read = image.get3D(x, y, z);
            level_size /= size_t(third);
            // Moves to the slice that the raw z names after wrapping: with depth 5, z = -1 is
            // 4294967295, a multiple of 5, hence slice 0.
            level += size_t(uint32_t(z) % uint32_t(third)) * level_size;
        } else if (type == Image::IMAGE_CUBE) {
            image.setCube(x, y, layer, p);
            read = image.getCube(x, y, layer);
        } else if (type == Image::IMAGE_2D_ARRAY) {
            image.set2DArray(x, y, layer, p);
            read = image.get2DArray(x, y, layer);
        } else {
            image.set2D(x, y, p);
            read = image.get2D(x, y);
        }
        // Indices are gathered in rising order, so the first and last bound all the changes.
        std::vector<size_t> changed;
        for (size_t i = 0; i < image.getSize(); i++)
            if (image.getPixels()[i] != static_cast<unsigned char>(before[i]))
                changed.push_back(i);
        size_t pixel = size_t(image.getPixelSize());
        size_t start = size_t(level - image.getPixels());
        // Nothing changes when the stored low bits are all zero, for example 256 written to R8,
        // since the image starts zeroed.
        if (!changed.empty()) {
            // Equal pixel numbers for the first and last changed byte mean that all changes lie in
            // one pixel.
            EXPECT_EQ(changed.front() / pixel, changed.back() / pixel);
            EXPECT_GE(changed.front(), start);
            EXPECT_LT(changed.back(), start + level_size);
        }
        // What is neither 8-bit nor 32-bit float has 16 bits, half floats included. RGBA16F thus
        // has 8 / 2 = 4 channels to compare.
        int bits = image.isUCharFormat() ? 8 : image.isFloatFormat() ? 32 : 16;
        int channels = image.getPixelSize() / (bits / 8);
        // Only stored channels are compared. A full 32-bit value is taken as it is, because
        // shifting 1u by 32 would be undefined.
        for (int c = 0; c < channels; c++)
            EXPECT_EQ(uint32_t(read.i[c]),
                      bits == 32 ? uint32_t(p.i[c]) : uint32_t(p.i[c]) & ((1u << bits) - 1));
    }
}

TEST(ImagePixel, RefusesWhatIsNotThere) {
    Image unloaded;
    Image header;
    // The last argument of 0 makes a cube that has its size and format but counts as not loaded,
    // so pixel access must refuse it like an empty image.
    ASSERT_TRUE(header.createCube(4, 4, Image::IMAGE_FORMAT_RGBA8, 1, 1, 0));
    Image packed, compressed, cube, array, plain;
    ASSERT_TRUE(packed.create2D(4, 4, Image::IMAGE_FORMAT_R5G6B5));
    ASSERT_TRUE(compressed.create2D(4, 4, Image::IMAGE_FORMAT_DXT1));
    ASSERT_TRUE(cube.createCube(4, 4, Image::IMAGE_FORMAT_RGBA8));
    ASSERT_TRUE(array.create2DArray(4, 4, 3, Image::IMAGE_FORMAT_RGBA8));
    ASSERT_TRUE(plain.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8));
    // Each case pairs a write with a read that must fail for the same reason. The error is only
    // the part their two messages share, since each one begins with its own method's name.
    struct Case {
        Image *image;
        void (*write)(Image &);
        Pixel (*read)(const Image &);
        const char *error;
    };
    // The cube is written at face 6 and read at face -1, just past either end of 0 to 5. The plain
    // image is asked for face 1, a valid cube face but a layer it does not have, so the layer is
    // what gets reported.
    const Case cases[] = {
        {&unloaded, [](Image &i) { i.set2D(0, 0, 1, 1, 1, 1); },
         [](const Image &i) { return i.get2D(0, 0); }, "image is not loaded\n"},
        {&header, [](Image &i) { i.setCube(0, 0, 1, 1, 1, 1, 1); },
         [](const Image &i) { return i.getCube(0, 0, 1); }, "image is not loaded\n"},
        {&packed, [](Image &i) { i.set2D(0, 0, 1, 1, 1, 1); },
         [](const Image &i) { return i.get2D(0, 0); }, " R5G6B5 image\n"},
        {&compressed, [](Image &i) { i.set3D(0, 0, 0, 1, 1, 1, 1); },
         [](const Image &i) { return i.get3D(0, 0, 0); }, " DXT1 image\n"},
        {&cube, [](Image &i) { i.setCube(0, 0, 6, 1, 1, 1, 1); },
         [](const Image &i) { return i.getCube(0, 0, -1); }, "bad face"},
        {&array, [](Image &i) { i.set2DArray(0, 0, 3, 1, 1, 1, 1); },
         [](const Image &i) { return i.get2DArray(0, 0, 3); }, "bad layer 3\n"},
        {&plain, [](Image &i) { i.setCube(0, 0, 1, 1, 1, 1, 1); },
         [](const Image &i) { return i.getCube(1, 1, 1); }, "bad layer 1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        // Size 0 stands for an image that is not loaded and turns off the comparison of pixels
        // below.
        size_t size = c.image->isLoaded() ? c.image->getSize() : 0;
        std::string before(reinterpret_cast<const char *>(c.image->getPixels()),
                           c.image->isLoaded() ? size : 0);
        LogRecorder log;
        c.write(*c.image);
        EXPECT_TRUE(log.has(c.error)) << log.errors;
        // Cleared between the two calls, so that the read has to log its own error instead of
        // passing on the one from the write.
        log.clear();
        // A refused read is zero in alpha as well, unlike a valid read from a format without
        // alpha.
        expectPixel(c.read(*c.image), 0, 0, 0, 0);
        EXPECT_TRUE(log.has(c.error)) << log.errors;
        if (size) {
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(c.image->getPixels()), size),
                      before);
        }
    }
}

TEST(ImagePixel, BilinearSampling) {
    Image image;
    ASSERT_TRUE(image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8));
    image.set2D(0, 0, 0, 10, 100, 255);
    image.set2D(1, 0, 4, 20, 100, 255);
    image.set2D(0, 1, 8, 30, 100, 255);
    image.set2D(1, 1, 16, 40, 100, 255);
    // Coordinates 0 to 1 span the centres of the first and last texel, so u is multiplied by width
    // - 1: here 1.0 is column 1 exactly.
    expectPixel(image.get2D(1.0f, 1.0f), 16, 40, 100, 255);
    expectPixel(image.get2D(0.0f, 0.0f), 0, 10, 100, 255);
    // The middle of four texels is their mean: (0 + 4 + 8 + 16) / 4 = 7 and (10 + 20 + 30 + 40) /
    // 4 = 25.
    expectPixel(image.get2D(0.5f, 0.5f), 7, 25, 100, 255);
    // Past the last texel the right and bottom neighbours wrap to column and row 0.
    expectPixel(image.get2D(1.5f, 0.0f), 2, 15, 100, 255);
    // The position -0.5 lies between column -1, which wraps to 1, and column 0, giving the same
    // mean of 4 and 0 as above.
    expectPixel(image.get2D(-0.5f, 0.0f), 2, 15, 100, 255);

    // Integer results round to nearest with ties to even: 1.5 -> 2 and 2.5 -> 2.
    Image ties;
    ASSERT_TRUE(ties.create2D(2, 1, Image::IMAGE_FORMAT_RG16));
    ties.set2D(0, 0, 1, 2, 0, 0);
    ties.set2D(1, 0, 2, 3, 0, 0);
    expectPixel(ties.get2D(0.5f, 0.0f), 2, 2, 0, 65535);

    // Half channels blend as their bit patterns; floats blend as floats.
    Image half;
    ASSERT_TRUE(half.create2D(2, 1, Image::IMAGE_FORMAT_R16F));
    half.set2D(0, 0, 0x3c00, 0, 0, 0);
    half.set2D(1, 0, 0x4000, 0, 0, 0);
    // The patterns differ by 0x400, and a quarter of that is 0x100.
    EXPECT_EQ(half.get2D(0.25f, 0.0f).i[0], 0x3c00 + 0x100);
    Image floats;
    ASSERT_TRUE(floats.create2D(2, 1, Image::IMAGE_FORMAT_RG32F));
    floats.set2D(0, 0, Pixel(1.0f, -1.0f, 0.0f, 0.0f));
    floats.set2D(1, 0, Pixel(2.0f, 3.0f, 0.0f, 0.0f));
    // A quarter of the way from 1 to 2 is 1.25, and from -1 to 3 it is 0; these values are exact
    // in binary, so equality holds.
    expectPixel(floats.get2D(0.25f, 0.0f), 1.25f, 0.0f, 0.0f, 1.0f);

    Image layered;
    ASSERT_TRUE(layered.create2DArray(2, 2, 2, Image::IMAGE_FORMAT_R8));
    layered.set2DArray(1, 1, 1, 200, 0, 0, 0);
    // One texel of 200 among four weighs a quarter and gives 50. Layer 0 stays at 0, so sampling
    // does not blend across layers.
    EXPECT_EQ(layered.get2DArray(0.5f, 0.5f, 1).i[0], 50);
    EXPECT_EQ(layered.get2DArray(0.5f, 0.5f, 0).i[0], 0);
}

TEST(ImagePixel, TrilinearSampling) {
    Image volume;
    // With three slices the third coordinate is multiplied by 2, so 0.5 would be slice 1 and 1.0
    // is slice 2.
    ASSERT_TRUE(volume.create3D(2, 1, 3, Image::IMAGE_FORMAT_R8));
    volume.set3D(0, 0, 0, 10, 0, 0, 0);
    volume.set3D(1, 0, 0, 11, 0, 0, 0);
    volume.set3D(0, 0, 1, 20, 0, 0, 0);
    volume.set3D(1, 0, 1, 20, 0, 0, 0);
    volume.set3D(0, 0, 2, 40, 0, 0, 0);
    volume.set3D(1, 0, 2, 40, 0, 0, 0);
    EXPECT_EQ(volume.get3D(0.0f, 0.0f, 0.0f).i[0], 10);
    EXPECT_EQ(volume.get3D(0.0f, 0.0f, 1.0f).i[0], 40);
    // 0.75 * 2 = 1.5, halfway between the slices holding 20 and 40.
    EXPECT_EQ(volume.get3D(0.0f, 0.0f, 0.75f).i[0], 30);
    // Slice 0 at u = 0.5 gives 10.5, rounded to 10 before the slices blend a quarter of the
    // way: 12.5, rounded to 12, where blending the unrounded sample would give 13.
    EXPECT_EQ(volume.get3D(0.5f, 0.0f, 0.125f).i[0], 12);
    // Past the last slice the next one wraps to slice 0.
    EXPECT_EQ(volume.get3D(0.0f, 0.0f, 1.25f).i[0], 25);
}

TEST(ImagePixel, CubeFaceFromDirection) {
    // Texel (x, y) of face f holds 40 f + 5 y + x; every direction below lands on a texel.
    Image cube;
    // Five texels a side put direction components of -1, -0.5, 0, 0.5 and 1 on columns 0 to 4, so
    // no blending enters the result. The largest value, 5 * 40 + 24 = 224, still fits in R8.
    ASSERT_TRUE(cube.createCube(5, 5, Image::IMAGE_FORMAT_R8, 2));
    for (int face = 0; face < 6; face++)
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 5; x++)
                cube.setCube(x, y, face, face * 40 + y * 5 + x, 0, 0, 0);
    struct Case {
        vec3 direction;
        int value;
    };
    // The direction need not have unit length: it is divided by its largest component. For (1,
    // 0.5, -0.5) the face is +X, u = 0.5 is column 3 and v = -0.5 is row 1, so the value is 0 * 40
    // + 1 * 5 + 3 = 8.
    const Case cases[] = {
        {vec3(1.0f, 0.0f, 0.0f), 12},    {vec3(-2.0f, 0.0f, 0.0f), 52},
        {vec3(0.0f, 0.5f, 0.0f), 92},    {vec3(0.0f, -1.0f, 0.0f), 132},
        {vec3(0.0f, 0.0f, 3.0f), 172},   {vec3(0.0f, 0.0f, -1.0f), 212},
        {vec3(1.0f, 1.0f, 0.0f), 94},    // x and y tie: the y face
        {vec3(1.0f, 0.0f, 1.0f), 174},   // a tie with z: the z face
        {vec3(1.0f, -1.0f, -1.0f), 220}, // all three tie: -Z, its bottom-left texel
        {vec3(1.0f, 0.5f, -0.5f), 8},    // +X: u from -z, v from -y
        {vec3(-1.0f, 0.5f, 0.5f), 48},   // -X: u from z
        {vec3(0.5f, 1.0f, 0.5f), 98},    // +Y: u from x, v from z
        {vec3(0.5f, -1.0f, 0.5f), 128},  // -Y: v from -z
        {vec3(0.5f, -0.5f, 1.0f), 178},  // +Z: u from x, v from -y
        {vec3(-0.5f, 0.5f, -1.0f), 208}, // -Z: u from -x
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.direction.x << " " << c.direction.y << " " << c.direction.z);
        EXPECT_EQ(cube.getCube(c.direction).i[0], c.value);
    }
    LogRecorder log;
    // A zero direction points at no face; it gives the zero pixel quietly, without an error.
    expectPixel(cube.getCube(vec3(0.0f, 0.0f, 0.0f)), 0, 0, 0, 0);
    EXPECT_EQ(log.errors, "");

    Image flat;
    ASSERT_TRUE(flat.create2D(2, 2, Image::IMAGE_FORMAT_R8));
    // The direction selects face 2 before the image is looked at, and a flat image has only layer
    // 0, so the refusal names layer 2.
    expectPixel(flat.getCube(vec3(0.0f, 1.0f, 0.0f)), 0, 0, 0, 0);
    EXPECT_EQ(log.errors, "Image::getCube(): bad layer 2\n");
}

TEST(ImagePixel, SamplingRefusesCoordinatesThatAreNotFinite) {
    Image image, volume, cube;
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8));
    ASSERT_TRUE(volume.create3D(4, 4, 4, Image::IMAGE_FORMAT_RGBA8));
    ASSERT_TRUE(cube.createCube(4, 4, Image::IMAGE_FORMAT_RGBA8));
    // Filled with 9 so that a zero pixel can only come from a refusal, not from sampling an empty
    // image.
    memset(image.getPixels(), 9, image.getSize());
    memset(volume.getPixels(), 9, volume.getSize());
    memset(cube.getPixels(), 9, cube.getSize());
    struct Case {
        const char *error;
        Pixel sample;
    };
    // The recorder must exist before the table, because the samples are taken while the table is
    // being built.
    LogRecorder log;
    // 3e38 is itself a finite float, but times width - 1 = 3 it overflows to infinity, so it is
    // refused like the others.
    const Case cases[] = {
        {"Image::get2D(): bad coordinates\n", image.get2D(NAN, 0.5f)},
        {"Image::get2D(): bad coordinates\n", image.get2D(0.5f, INFINITY)},
        {"Image::get2D(): bad coordinates\n", image.get2D(3e38f, 0.5f)},
        {"Image::get3D(): bad coordinates\n", volume.get3D(0.5f, 0.5f, -INFINITY)},
        {"Image::getCube(): bad coordinates\n", cube.getCube(NAN, 0.0f, 0)},
        {"Image::getCube(): bad coordinates\n", cube.getCube(vec3(1.0f, NAN, 0.0f))},
        {"Image::getCube(): bad coordinates\n", cube.getCube(vec3(INFINITY, 0.0f, 0.0f))},
    };
    // The initialisers run in the order written, so the errors must come in table order, one for
    // each case.
    std::string expected;
    for (const Case &c : cases) {
        expectPixel(c.sample, 0, 0, 0, 0);
        expected += c.error;
    }
    EXPECT_EQ(log.errors, expected);

    // Far but finite coordinates still wrap onto the image.
    log.clear();
    // Which texels such coordinates reach does not matter, as all of them hold 9; what counts is
    // that they are accepted.
    expectPixel(image.get2D(1e30f, -1e30f), 9, 9, 9, 9);
    EXPECT_EQ(log.errors, "");
}

TEST(ImagePixel, FloatConversions) {
    Image rgba8, rgba16, half, floats, packed, compressed;
    ASSERT_TRUE(rgba8.create2D(1, 1, Image::IMAGE_FORMAT_RGBA8));
    ASSERT_TRUE(rgba16.create2D(1, 1, Image::IMAGE_FORMAT_RG16));
    ASSERT_TRUE(half.create2D(1, 1, Image::IMAGE_FORMAT_RGBA16F));
    ASSERT_TRUE(floats.create2D(1, 1, Image::IMAGE_FORMAT_R32F));
    ASSERT_TRUE(packed.create2D(1, 1, Image::IMAGE_FORMAT_R5G6B5));
    ASSERT_TRUE(compressed.create2D(4, 4, Image::IMAGE_FORMAT_DXT1));

    // Values are clamped to 0 to 1, scaled and truncated: 0.999 * 255 = 254.745 gives 254. NaN
    // becomes 0.
    expectPixel(rgba8.vec4_to_pixel(vec4(1.5f, -0.2f, 0.999f, NAN)), 255, 0, 254, 0);
    // The image is RG16, yet all four components are converted, not just the two it stores. 0.5 *
    // 65535 = 32767.5 is cut to 32767.
    expectPixel(rgba16.vec4_to_pixel(vec4(0.5f, 1.0f, 2.0f, -1.0f)), 32767, 65535, 65535, 0);
    // 0x7bff is 65504, the largest finite half, and 1e9 stops there instead of becoming infinity.
    // Negative values are kept.
    expectPixel(half.vec4_to_pixel(vec4(1.0f, 65504.0f, -2.0f, 1e9f)), 0x3c00, 0x7bff, 0xc000,
                0x7bff);
    expectPixel(floats.vec4_to_pixel(vec4(0.1f, -7.0f, 1e30f, 0.0f)), 0.1f, -7.0f, 1e30f, 0.0f);

    vec4 colour = rgba8.pixel_to_vec4(Pixel(255, 0, 51, 128));
    EXPECT_EQ(colour.x, 1.0f);
    EXPECT_EQ(colour.y, 0.0f);
    // Written as a product with the reciprocal because the comparison is exact and a division
    // could round differently in the last bit.
    EXPECT_EQ(colour.z, 51.0f * (1.0f / 255.0f));
    EXPECT_EQ(rgba16.pixel_to_vec4(Pixel(65535, 0, 0, 0)).x, 1.0f);
    colour = half.pixel_to_vec4(Pixel(0x3c00, 1, 0x7bff, 0xc000));
    EXPECT_EQ(colour.x, 1.0f);
    // The bit pattern 1 is the smallest half above zero, 2 to the power -24, so halves too small
    // for a normal exponent must not be flushed to zero.
    EXPECT_EQ(colour.y, std::ldexp(1.0f, -24));
    EXPECT_EQ(colour.z, 65504.0f);
    EXPECT_EQ(colour.w, -2.0f);
    EXPECT_EQ(floats.pixel_to_vec4(Pixel(0.25f, 1.0f, 2.0f, 3.0f)).x, 0.25f);

    // The two conversions throw a C string for formats they don't handle, instead of logging. The
    // handler catches that type only; another type would leave the lambda and fail the test.
    auto thrown = [](auto &&call) -> std::string {
        try {
            call();
        } catch (const char *message) {
            return message;
        }
        return "nothing thrown";
    };
    EXPECT_EQ(thrown([&] { compressed.vec4_to_pixel(vec4(1.0f)); }),
              "Image::vec4_to_pixel(): unknown image format \"DXT1\"\n");
    EXPECT_EQ(thrown([&] { packed.pixel_to_vec4(Pixel()); }),
              "Image::pixel_to_vec4(): unknown image format \"R5G6B5\"\n");
}

} // namespace
