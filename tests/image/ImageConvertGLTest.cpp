// The packed formats against Mesa's desktop OpenGL unpacking: every 16-bit value (and 65536
// random RGB10A2 values) uploaded as packed pixels and read back as 8 or 16 bits must equal
// decombine; what combine packs must unpack in Mesa to the original within a quantisation step.
#include "image/Image.h"

#include "tests/support/MesaContext.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int PACKED_SIDE = 256;

struct Packing {
    int format;
    GLenum gl_format;
    GLenum gl_type;
    GLenum read_type; // 8 or 16 bits, as decombine widens
    int tolerance;    // Mesa rounds where decombine truncates 5-, 6- and 10-bit fields
};

const Packing PACKINGS[] = {
    {Image::IMAGE_FORMAT_R5G6B5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_UNSIGNED_BYTE, 1},
    {Image::IMAGE_FORMAT_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_UNSIGNED_BYTE, 0},
    {Image::IMAGE_FORMAT_RGB5A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_UNSIGNED_BYTE, 1},
    {Image::IMAGE_FORMAT_RGB10A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_UNSIGNED_SHORT, 1},
};

class ImageConvertGL : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(context.error(), ""); }

    // Mesa's RGBA unpacking of a square image of packed pixels (PACKED_SIDE), 8 or 16 bits a
    // channel.
    std::vector<unsigned> unpack(const Packing &packing, const unsigned char *pixels) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        GLenum internal = packing.read_type == GL_UNSIGNED_SHORT ? GL_RGBA16 : GL_RGBA8;
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), PACKED_SIDE, PACKED_SIDE, 0, packing.gl_format,
                     packing.gl_type, pixels);
        size_t count = size_t(PACKED_SIDE) * PACKED_SIDE * 4;
        std::vector<unsigned> out(count);
        if (packing.read_type == GL_UNSIGNED_SHORT) {
            std::vector<uint16_t> read(count);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT, read.data());
            std::copy(read.begin(), read.end(), out.begin());
        } else {
            std::vector<uint8_t> read(count);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
            std::copy(read.begin(), read.end(), out.begin());
        }
        glDeleteTextures(1, &texture);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return out;
    }

    MesaContext context{MesaContext::OPENGL};
};

// The channels of an image's level 0 as unsigned values, four per pixel (alpha 255 or 65535
// where the format has none).
std::vector<unsigned> channels(const Image &image) {
    std::vector<unsigned> out;
    for (int y = 0; y < image.getHeight(); y++)
        for (int x = 0; x < image.getWidth(); x++) {
            Image::Pixel p = image.get2D(x, y);
            out.insert(out.end(), {unsigned(p.i[0]), unsigned(p.i[1]), unsigned(p.i[2]),
                                   unsigned(p.i[3])});
        }
    return out;
}

TEST_F(ImageConvertGL, DecombineEqualsMesaUnpacking) {
    std::mt19937 random(7);
    for (const Packing &packing : PACKINGS) {
        SCOPED_TRACE(packing.format);
        Image image;
        ASSERT_TRUE(image.create2D(PACKED_SIDE, PACKED_SIDE, packing.format));
        unsigned char *p = image.getPixels();
        if (image.getPixelSize() == 2) {
            for (unsigned v = 0; v < PACKED_SIDE * PACKED_SIDE; v++) {
                p[2 * v] = uint8_t(v);
                p[2 * v + 1] = uint8_t(v >> 8);
            }
        } else {
            for (size_t i = 0; i < image.getSize(); i++)
                p[i] = uint8_t(random());
        }
        std::vector<unsigned> mesa = unpack(packing, image.getPixels());
        ASSERT_TRUE(image.decombine());
        std::vector<unsigned> ours = channels(image);
        int worst = 0;
        for (size_t i = 0; i < ours.size(); i++)
            worst = std::max(worst, std::abs(int(ours[i]) - int(mesa[i])));
        EXPECT_LE(worst, packing.tolerance);
    }
}

// The example where Mesa's rounding shows: 565 (31, 32, 0) is (255, 130, 0) in Mesa and
// (255, 129, 0) here.
TEST_F(ImageConvertGL, Mesa565Rounds) {
    std::vector<uint16_t> pixels(PACKED_SIDE * PACKED_SIDE, uint16_t(31 << 11 | 32 << 5));
    std::vector<unsigned> mesa =
        unpack(PACKINGS[0], reinterpret_cast<const unsigned char *>(pixels.data()));
    EXPECT_EQ(mesa[0], 255u);
    EXPECT_EQ(mesa[1], 130u);
    EXPECT_EQ(mesa[2], 0u);
}

TEST_F(ImageConvertGL, CombinedPixelsUnpackToTheOriginal) {
    std::mt19937 random(9);
    for (const Packing &packing : PACKINGS) {
        SCOPED_TRACE(packing.format);
        int base = packing.format == Image::IMAGE_FORMAT_R5G6B5    ? Image::IMAGE_FORMAT_RGB8
                   : packing.format == Image::IMAGE_FORMAT_RGB10A2 ? Image::IMAGE_FORMAT_RGBA16
                                                                   : Image::IMAGE_FORMAT_RGBA8;
        Image image;
        ASSERT_TRUE(image.create2D(PACKED_SIDE, PACKED_SIDE, base));
        unsigned char *p = image.getPixels();
        for (size_t i = 0; i < image.getSize(); i++)
            p[i] = uint8_t(random());
        std::vector<unsigned> original = channels(image);
        ASSERT_TRUE(image.convertToFormat(packing.format));
        std::vector<unsigned> mesa = unpack(packing, image.getPixels());
        for (size_t i = 0; i < original.size(); i++) {
            int c = int(i % 4);
            int bits = packing.format == Image::IMAGE_FORMAT_R5G6B5    ? (c == 1 ? 6 : 5)
                       : packing.format == Image::IMAGE_FORMAT_RGBA4   ? 4
                       : packing.format == Image::IMAGE_FORMAT_RGB5A1  ? (c == 3 ? 1 : 5)
                       : packing.format == Image::IMAGE_FORMAT_RGB10A2 ? (c == 3 ? 2 : 10)
                                                                       : 8;
            int maximum = base == Image::IMAGE_FORMAT_RGBA16 ? 65535 : 255;
            int step = maximum / ((1 << bits) - 1);
            int expected = int(original[i]);
            if (bits == 1)
                expected = expected ? 255 : 0;
            // Nearest rounding is half a step away; the 2-bit alpha is truncated, a whole step.
            int limit = bits == 1 ? 0 : bits == 2 ? step : step / 2 + 1;
            ASSERT_LE(std::abs(int(mesa[i]) - expected), limit) << "value " << i;
        }
    }
}

} // namespace
