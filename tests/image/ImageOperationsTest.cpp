// Image operations on channels over the whole buffer: set, swap, the channel copy and expand,
// over every level and layer, with every refusal leaving the image as it was.
#include "image/Image.h"
#include "math/Half.h"

#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the whole buffer, getSize() bytes, into a vector, so two images compare byte for byte in
// one EXPECT_EQ and a snapshot outlives later changes to the image.
Bytes pixelBytes(const Image &image) {
    return Bytes(image.getPixels(), image.getPixels() + image.getSize());
}

// The fixed seed makes each run produce the same bytes, so a failure can be repeated. Each draw is
// cut to its low byte, and the loop runs over getSize(), not just the first level.
void fillRandom(Image &image, uint32_t seed) {
    std::mt19937 random(seed);
    for (size_t i = 0; i < image.getSize(); i++)
        image.getPixels()[i] = (unsigned char)random();
}

// Component c of pixel i of the whole buffer, as an unsigned number.
uint32_t component(const Image &image, size_t i, int c, int size) {
    // The zero start matters: memcpy fills only size bytes, and the rest must read as zero for 1-
    // and 2-byte components. This relies on a little-endian host. For RGB16, pixel 1 and component
    // 2 give offset 1 * 6 + 2 * 2 = 10.
    uint32_t value = 0;
    memcpy(&value, image.getPixels() + i * size_t(image.getPixelSize()) + size_t(c * size),
           size_t(size));
    return value;
}

// A refused call logs exactly the message and changes nothing.
void expectRefused(Image &image, const std::function<int(Image &)> &call, const char *message) {
    // Many refusals come through this one helper, so the trace names the failing one by its
    // message.
    SCOPED_TRACE(message);
    // An image that isn't loaded has no pixels to snapshot; for it only the return value and the
    // log are checked.
    Bytes before = image.isLoaded() ? pixelBytes(image) : Bytes();
    LogRecorder log;
    EXPECT_EQ(call(image), 0);
    // Comparing with a one-element vector also fails when the message is logged twice or a second
    // error follows it.
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{message});
    if (image.isLoaded()) {
        EXPECT_EQ(pixelBytes(image), before);
    }
}

TEST(ImageOperations, SetWritesTheChannelOfEveryLevelAndLayer) {
    struct Case {
        int format;
        int channel;
        int value;
        // What must be read back once the value is cut to the component's width: 0x1ff in an 8-bit
        // channel gives 0xff, 0x12345 in a 16-bit one gives 0x2345. For float formats the value
        // passed is the bit pattern, not a number to be converted.
        uint32_t stored;
        int size;
    };
    const Case cases[] = {
        {Image::IMAGE_FORMAT_RGBA8, 3, 128, 128, 1},
        {Image::IMAGE_FORMAT_RG8, 0, 0x1ff, 0xff, 1},
        {Image::IMAGE_FORMAT_RGB16, 2, 0x12345, 0x2345, 2},
        {Image::IMAGE_FORMAT_RGBA16F, 1, float_to_half(0.5f), float_to_half(0.5f), 2},
        {Image::IMAGE_FORMAT_RG32F, 1, std::bit_cast<int>(-2.5f), std::bit_cast<uint32_t>(-2.5f),
         4},
    };
    for (const Case &c : cases) {
        Image image;
        ASSERT_TRUE(image.create2DArray(16, 8, 2, c.format, 5));
        fillRandom(image, 3);
        // The test needs this copy to keep the old bytes while image changes, because the
        // untouched channels are checked against it.
        Image before = image;
        ASSERT_EQ(image.set(c.channel, c.value), 1);
        // The channel count follows from the sizes: RGB16 has 6-byte pixels and 2-byte components,
        // hence 3.
        int channels = image.getPixelSize() / c.size;
        size_t count = image.getSize() / size_t(image.getPixelSize());
        for (size_t i = 0; i < count; i++)
            for (int ch = 0; ch < channels; ch++)
                ASSERT_EQ(component(image, i, ch, c.size),
                          ch == c.channel ? c.stored : component(before, i, ch, c.size))
                    << "format " << c.format << " pixel " << i << " channel " << ch;
    }
}

TEST(ImageOperations, SwapExchangesChannels) {
    Image rgb;
    ASSERT_TRUE(rgb.createCube(4, 4, Image::IMAGE_FORMAT_RGB8, 3));
    fillRandom(rgb, 1);
    Image before = rgb;
    ASSERT_EQ(rgb.swap(0, 2), 1);
    size_t count = rgb.getSize() / 3;
    for (size_t i = 0; i < count; i++) {
        ASSERT_EQ(component(rgb, i, 0, 1), component(before, i, 2, 1));
        ASSERT_EQ(component(rgb, i, 1, 1), component(before, i, 1, 1));
        ASSERT_EQ(component(rgb, i, 2, 1), component(before, i, 0, 1));
    }
    // Swapping a channel with itself succeeds and changes nothing. The swap after it undoes
    // swap(0, 2) with the arguments reversed, so the buffer must return to its first state.
    ASSERT_EQ(rgb.swap(1, 1), 1);
    ASSERT_EQ(rgb.swap(2, 0), 1);
    EXPECT_EQ(pixelBytes(rgb), pixelBytes(before));

    Image wide;
    ASSERT_TRUE(wide.create3D(4, 4, 4, Image::IMAGE_FORMAT_RGBA32F, 3));
    fillRandom(wide, 2);
    Image wide_before = wide;
    ASSERT_EQ(wide.swap(3, 1), 1);
    // A pixel here is four 4-byte floats, 16 bytes. Random bytes can form NaNs, which never equal
    // themselves, so the components are compared as integers.
    for (size_t i = 0; i < wide.getSize() / 16; i++) {
        ASSERT_EQ(component(wide, i, 1, 4), component(wide_before, i, 3, 4));
        ASSERT_EQ(component(wide, i, 3, 4), component(wide_before, i, 1, 4));
    }
}

TEST(ImageOperations, SwapOfPackedAndCompressedFormats) {
    Image packed;
    ASSERT_TRUE(packed.create2D(2, 1, Image::IMAGE_FORMAT_R5G6B5));
    const unsigned char pixels[] = {0x12, 0x34, 0xab, 0xcd};
    memcpy(packed.getPixels(), pixels, 4);
    // For this format the swap exchanges the two bytes of each 16-bit pixel, not the 5- and 6-bit
    // fields: 0x12 0x34 becomes 0x34 0x12.
    ASSERT_EQ(packed.swap(0, 1), 1);
    EXPECT_EQ(pixelBytes(packed), (Bytes{0x34, 0x12, 0xcd, 0xab}));

    Image ati2;
    ASSERT_TRUE(ati2.create2D(8, 4, Image::IMAGE_FORMAT_ATI2));
    fillRandom(ati2, 5);
    Image before = ati2;
    // An 8x4 image is two 4x4 blocks of 16 bytes, each made of two 8-byte halves, one per channel.
    // Swapping exchanges the halves within a block, so b ^ 8 finds the old place of a byte: 3
    // comes from 11, and 11 from 3.
    ASSERT_EQ(ati2.swap(1, 0), 1);
    for (size_t block = 0; block < 2; block++)
        for (size_t b = 0; b < 16; b++)
            EXPECT_EQ(ati2.getPixels()[block * 16 + b], before.getPixels()[block * 16 + (b ^ 8)]);

    // RGB10A2 exchanges whole 10-bit fields; the 2-bit alpha stays.
    Image ten;
    ASSERT_TRUE(ten.create2D(1, 1, Image::IMAGE_FORMAT_RGB10A2));
    // Channel 0 sits in the lowest ten bits, channel 1 from bit 10, channel 2 from bit 20 and
    // alpha in the top two. The three colour fields differ, so exchanging the wrong pair would
    // show.
    uint32_t v = 0x3ffu | 0x155u << 10 | 0x0aau << 20 | 2u << 30;
    memcpy(ten.getPixels(), &v, 4);
    ASSERT_EQ(ten.swap(0, 2), 1);
    uint32_t swapped;
    memcpy(&swapped, ten.getPixels(), 4);
    EXPECT_EQ(swapped, 0x0aau | 0x155u << 10 | 0x3ffu << 20 | 2u << 30);
    // This starts from the result of the previous swap: the low two fields 0x0aa and 0x155 change
    // places while 0x3ff stays on top.
    ASSERT_EQ(ten.swap(1, 0), 1);
    memcpy(&swapped, ten.getPixels(), 4);
    EXPECT_EQ(swapped, 0x155u | 0x0aau << 10 | 0x3ffu << 20 | 2u << 30);
}

TEST(ImageOperations, ChannelCopy) {
    // The alpha plane of an RGBA8 image into an R8 image, every level and layer.
    Image rgba, r;
    ASSERT_TRUE(rgba.create2DArray(8, 4, 3, Image::IMAGE_FORMAT_RGBA8, 4));
    ASSERT_TRUE(r.create2DArray(8, 4, 3, Image::IMAGE_FORMAT_R8, 4));
    fillRandom(rgba, 7);
    // The destination channel comes first, then the source channel. Both images have the same
    // dimensions and levels, so one index walks both buffers: byte 5 of r must equal byte 4 * 5 +
    // 3 = 23 of rgba.
    ASSERT_EQ(r.copy(rgba, 0, 3), 1);
    for (size_t i = 0; i < r.getSize(); i++)
        ASSERT_EQ(r.getPixels()[i], rgba.getPixels()[4 * i + 3]) << i;

    // From itself: green into red.
    Image self = rgba;
    // Source and destination are the same object here, so the untouched rgba serves as the
    // reference.
    ASSERT_EQ(self.copy(self, 0, 1), 1);
    for (size_t i = 0; i < self.getSize() / 4; i++) {
        ASSERT_EQ(self.getPixels()[4 * i], rgba.getPixels()[4 * i + 1]);
        ASSERT_EQ(self.getPixels()[4 * i + 2], rgba.getPixels()[4 * i + 2]);
    }

    // A source with more levels: every layer of this image meets the same layer of the source.
    Image deep, shallow;
    ASSERT_TRUE(deep.create2DArray(8, 8, 2, Image::IMAGE_FORMAT_RG16, 4));
    ASSERT_TRUE(shallow.create2DArray(8, 8, 2, Image::IMAGE_FORMAT_R16, 2));
    fillRandom(deep, 9);
    ASSERT_EQ(shallow.copy(deep, 0, 1), 1);
    for (int layer = 0; layer < 2; layer++)
        for (int level = 0; level < 2; level++) {
            // The level counts differ, so a flat index can't pair the two buffers; each layer and
            // level is looked up in both images.
            const unsigned char *s = deep.getPixels(layer, level);
            const unsigned char *d = shallow.getPixels(layer, level);
            // An R16 pixel takes 2 bytes and an RG16 pixel 4, with green in the upper two. For i =
            // 3, bytes 6 and 7 of d must match bytes 14 and 15 of s.
            size_t count = shallow.getMipmapSize(level) / 2;
            for (size_t i = 0; i < count; i++)
                ASSERT_EQ(memcmp(d + 2 * i, s + 4 * i + 2, 2), 0) << layer << " " << level;
        }
}

TEST(ImageOperations, Expand) {
    Image r8;
    ASSERT_TRUE(r8.create2D(3, 1, Image::IMAGE_FORMAT_R8));
    memcpy(r8.getPixels(), "\x00\x80\xff", 3);
    ASSERT_EQ(r8.expand(), 1);
    // Expanding subtracts 128 modulo 256: 0x00 wraps to 128, 0x80 becomes 0 and 0xff becomes 127.
    EXPECT_EQ(pixelBytes(r8), (Bytes{128, 0, 127}));
    EXPECT_EQ(r8.getFormat(), Image::IMAGE_FORMAT_R8);

    Image r16;
    ASSERT_TRUE(r16.create2D(2, 1, Image::IMAGE_FORMAT_R16));
    memcpy(r16.getPixels(), "\x00\x00\xff\x7f", 4);
    ASSERT_EQ(r16.expand(), 1);
    // The 16-bit form subtracts 0x8000, with the low byte stored first: 0x0000 becomes 0x8000 and
    // 0x7fff wraps to 0xffff.
    EXPECT_EQ(pixelBytes(r16), (Bytes{0x00, 0x80, 0xff, 0xff}));

    struct Block {
        int format;
        // Byte offsets of the two endpoint values in each 8-byte half. The other six bytes hold
        // texel indices and must stay as they are.
        std::vector<size_t> endpoints;
    };
    for (const Block &b :
         {Block{Image::IMAGE_FORMAT_ATI1, {0, 1}}, Block{Image::IMAGE_FORMAT_ATI2, {0, 1, 8, 9}}}) {
        Image image;
        ASSERT_TRUE(image.create2D(4, 4, b.format));
        fillRandom(image, 11);
        Image before = image;
        ASSERT_EQ(image.expand(), 1);
        for (size_t i = 0; i < image.getSize(); i++) {
            bool endpoint =
                std::find(b.endpoints.begin(), b.endpoints.end(), i) != b.endpoints.end();
            // The subtraction is done in int and may go negative, so the cast brings it back into
            // a byte: 5 - 128 = -123 becomes 133.
            EXPECT_EQ(image.getPixels()[i],
                      (unsigned char)(before.getPixels()[i] - (endpoint ? 128 : 0)))
                << b.format << " byte " << i;
        }
    }
}

TEST(ImageOperations, Refusals) {
    // The cases share these images, which works because a refused call must leave its image
    // unchanged.
    Image unloaded, r8, rgba8, r16, dxt1, packed, ten, half, small, fewer;
    ASSERT_TRUE(r8.create2D(4, 4, Image::IMAGE_FORMAT_R8, 3));
    ASSERT_TRUE(rgba8.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 3));
    ASSERT_TRUE(r16.create2D(4, 4, Image::IMAGE_FORMAT_R16, 3));
    ASSERT_TRUE(dxt1.create2D(4, 4, Image::IMAGE_FORMAT_DXT1));
    ASSERT_TRUE(packed.create2D(4, 4, Image::IMAGE_FORMAT_RGBA4));
    ASSERT_TRUE(ten.create2D(4, 4, Image::IMAGE_FORMAT_RGB10A2));
    ASSERT_TRUE(half.create2D(4, 4, Image::IMAGE_FORMAT_RGB16F));
    ASSERT_TRUE(small.create2D(4, 2, Image::IMAGE_FORMAT_RGBA8));
    // Two levels against the three of rgba8: a source with fewer levels is refused, while
    // ChannelCopy shows that one with more is accepted.
    ASSERT_TRUE(fewer.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8, 2));
    struct Case {
        Image *image;
        // Receives the image under test. The copy cases capture their source by reference, and
        // only the destination's bytes are compared afterwards.
        std::function<int(Image &)> call;
        const char *message;
    };
    const Case cases[] = {
        {&unloaded, [](Image &i) { return i.set(0, 1); }, "Image::set(): image is not loaded\n"},
        {&packed, [](Image &i) { return i.set(0, 1); },
         "Image::set(): can't set channel in RGBA4 image\n"},
        {&dxt1, [](Image &i) { return i.set(0, 1); },
         "Image::set(): can't set channel in DXT1 image\n"},
        {&r8, [](Image &i) { return i.set(1, 0); },
         "Image::set(): can't set 1 channel in R8 image\n"},
        {&r8, [](Image &i) { return i.set(-1, 0); },
         "Image::set(): can't set -1 channel in R8 image\n"},
        {&unloaded, [](Image &i) { return i.swap(0, 1); }, "Image::swap(): image is not loaded\n"},
        {&dxt1, [](Image &i) { return i.swap(0, 1); }, "Image::swap(): can't swap DXT1 image\n"},
        {&rgba8, [](Image &i) { return i.swap(0, 4); },
         "Image::swap(): can't swap 0 and 4 channels in RGBA8 image\n"},
        {&packed, [](Image &i) { return i.swap(0, 2); },
         "Image::swap(): can't swap 0 and 2 channels in RGBA4 image\n"},
        {&ten, [](Image &i) { return i.swap(3, 0); },
         "Image::swap(): can't swap 3 and 0 channels in RGB10A2 image\n"},
        {&unloaded, [](Image &i) { return i.expand(); }, "Image::expand(): image is not loaded\n"},
        {&half, [](Image &i) { return i.expand(); },
         "Image::expand(): can't expand RGB16F image\n"},
        {&dxt1, [](Image &i) { return i.expand(); }, "Image::expand(): can't expand DXT1 image\n"},
        {&packed, [](Image &i) { return i.expand(); },
         "Image::expand(): can't expand RGBA4 image\n"},
        {&unloaded, [&](Image &i) { return i.copy(r8, 0, 0); },
         "Image::copy(): image is not loaded\n"},
        {&r8, [&](Image &i) { return i.copy(unloaded, 0, 0); },
         "Image::copy(): image is not loaded\n"},
        {&dxt1, [&](Image &i) { return i.copy(r8, 0, 0); },
         "Image::copy(): can't copy channel in DXT1 image\n"},
        {&r8, [&](Image &i) { return i.copy(packed, 0, 0); },
         "Image::copy(): can't copy channel in RGBA4 image\n"},
        {&rgba8, [&](Image &i) { return i.copy(small, 0, 0); },
         "Image::copy(): can't copy channel in different dimension images\n"},
        {&rgba8, [&](Image &i) { return i.copy(fewer, 0, 0); },
         "Image::copy(): can't copy channel from an image of 2 mipmaps into 3\n"},
        {&r8, [&](Image &i) { return i.copy(rgba8, 1, 0); },
         "Image::copy(): can't copy 1 channel in R8 image\n"},
        {&r8, [&](Image &i) { return i.copy(rgba8, 0, 4); },
         "Image::copy(): can't copy 4 channel in RGBA8 image\n"},
        {&r16, [&](Image &i) { return i.copy(rgba8, 0, 3); },
         "Image::copy(): can't copy channel from RGBA8 to R16 image\n"},
    };
    for (const Case &c : cases)
        expectRefused(*c.image, c.call, c.message);
}

} // namespace
