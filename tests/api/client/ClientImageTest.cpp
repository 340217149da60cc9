// The exported images: PNG, TGA and JPEG files against ImageMagick's decoding, pixel lanes of
// integer, half and float formats against numpy's bytes, flips and quarter turns against
// numpy.flip and rot90, bilinear sampling against numpy, and the handles' ownership.

#include "ClientOracle.h"

#include "Velorin/Image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Velorin::Image;
using Velorin::Ptr;

// The engine's type and format numbers, as its scripts know them.
const int IMAGE_2D = 0, IMAGE_CUBE = 2;
const int FORMAT_RGBA8 = 3, FORMAT_RGBA16F = 11, FORMAT_R32F = 12;

// Two hex digits make one byte, so "4aff" gives 0x4a and 0xff. An odd digit at the end is dropped,
// an empty string gives no bytes, and a pair without a hex digit makes std::stoi throw.
std::string imageBytesOfHex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A linear congruential generator over wrapping unsigned arithmetic, so one seed gives the same
// pixels on each run. Bits 16 to 23 are taken because the low bits of such a generator repeat
// quickly. The seed also advances on alpha bytes, so the colours are the same whether or not
// opaque forces alpha to 255.
std::string randomRgba(int width, int height, unsigned seed, bool opaque) {
    std::string bytes;
    for (int i = 0; i < width * height * 4; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes += char(opaque && i % 4 == 3 ? 255 : (seed >> 16) & 255);
    }
    return bytes;
}

// The handle's pixels as RGBA8 bytes, rows top-down, through the integer get2D; a format of
// three channels reads 255 for alpha.
std::string handleRgba(Image &image) {
    std::string bytes;
    // The pixel size in bytes doubles as the channel count, which holds for formats of one byte
    // per channel.
    int channels = image.getPixelSize();
    for (int y = 0; y < image.getHeight(0); y++) {
        for (int x = 0; x < image.getWidth(0); x++) {
            Image::Pixel p = image.get2D(x, y);
            for (int lane = 0; lane < 4; lane++)
                bytes += char(lane == 3 && channels == 3 ? 255 : p.i[lane]);
        }
    }
    return bytes;
}

// Images of different sizes give 256, one more than two bytes can differ by, so they fail whatever
// tolerance the caller allows.
int largestDifference(const std::string &a, const std::string &b) {
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    // The bytes go through unsigned char because plain char may be signed: 0xff against 0x00 would
    // then count as 1 instead of 255.
    for (size_t i = 0; i < a.size(); i++)
        largest = std::max(largest, std::abs(int((unsigned char)a[i]) - int((unsigned char)b[i])));
    return largest;
}

// The oracle writes a file from known pixels and tells how it decodes; the engine loads that file
// and must agree. The engine then saves its own file, which the oracle decodes and the engine
// loads again. Checking both directions against a second decoder catches load and save errors that
// would cancel each other out in a plain round trip.
TEST(ClientImage, FilesAgainstImageMagick) {
    const int width = 7, height = 5;
    struct FileCase {
        const char *extension;
        bool opaque;
        // The largest difference allowed per byte. A value other than zero also marks the lossy
        // format below.
        int tolerance;
    } cases[] = {{"png", false, 0}, {"tga", false, 0}, {"jpg", true, 2}};
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.extension);
        std::string pixels = randomRgba(width, height, 17, c.opaque);
        // Smooth colours for the lossy format, so that its decoders agree closely.
        if (c.tolerance) {
            // Colour rises by 8 per column and 30 per channel, and rows are alike. Byte 37 is
            // channel 1 of pixel 9, in column 2, so it becomes 40 + 16 + 30 = 86. The highest
            // value is 40 + 48 + 60 = 148, so nothing overflows a byte.
            for (int i = 0; i < width * height * 4; i++)
                pixels[size_t(i)] = char(i % 4 == 3 ? 255 : 40 + (i / 4 % width) * 8 + i % 4 * 30);
        }
        std::string in = clientTempPath(std::string("in.") + c.extension);
        std::string out = clientTempPath(std::string("out.") + c.extension);
        // This must run before the image is created, because it puts the input file in place.
        std::string decoded = imageBytesOfHex(askOracle(
            "png", {in + " " + std::to_string(width) + " " + std::to_string(height) + " " +
                        hexOf(pixels)})[0]);
        Ptr<Image> image(Image::create_image(in.c_str()));
        ASSERT_EQ(image->isLoaded(), 1);
        EXPECT_EQ(image->getType(), IMAGE_2D);
        EXPECT_EQ(image->getWidth(0), width);
        EXPECT_EQ(image->getHeight(0), height);
        std::string loaded = handleRgba(*image);
        EXPECT_LE(largestDifference(loaded, decoded), c.tolerance);

        ASSERT_EQ(image->save(out.c_str(), 0.95f), 1);
        std::string saved = imageBytesOfHex(askOracle("decode", {out})[0]);
        Ptr<Image> again(Image::create_image());
        ASSERT_EQ(again->load(out.c_str()), 1);
        EXPECT_LE(largestDifference(saved, handleRgba(*again)), c.tolerance);
        // Lossless formats must also bring the first pixels back exactly after load and save. JPEG
        // is left out, as its second encoding may move the colours again. Hex keeps a failure
        // message readable.
        if (c.tolerance == 0)
            EXPECT_EQ(hexOf(saved), hexOf(decoded));
        // Only DDS files have a header-only reader.
        Ptr<Image> header(Image::create_image());
        EXPECT_EQ(header->info(out.c_str()), 0);
        std::remove(in.c_str());
        std::remove(out.c_str());
    }
    Ptr<Image> missing(Image::create_image());
    EXPECT_EQ(missing->load(clientTempPath("missing.png").c_str()), 0);
    EXPECT_EQ(missing->isLoaded(), 0);
}

TEST(ClientImage, PixelLanesAgainstNumpy) {
    // RGBA8: the integer lanes are the bytes.
    Ptr<Image> rgba8(Image::create_image());
    ASSERT_EQ(rgba8->create2D(2, 2, FORMAT_RGBA8, 1), 1);
    EXPECT_EQ(rgba8->isUCharFormat(), 1);
    // 2 x 2 pixels of 4 bytes, with a single mipmap level.
    EXPECT_EQ(rgba8->getSize(), 16u);
    rgba8->set2D(0, 0, 1, 2, 3, 4);
    rgba8->set2D(1, 0, Image::Pixel(255, 128, 0, 7));
    rgba8->set2D(0, 1, Image::Pixel(9, 8, 7, 6));
    rgba8->set2D(1, 1, 250, 251, 252, 253);
    // RGBA16F: integer lanes hold the halves' bit patterns.
    std::vector<std::string> halves = askOracle("numpy", {"float16 1.5 -2 0.333 65504"});
    std::string half_bytes = imageBytesOfHex(halves[0]);
    unsigned short patterns[4];
    // Four halves take 8 bytes, so the oracle must answer with at least that many. 1.5 is 0x3E00
    // as a half, so the first lane is given 15872, the pattern and not the number.
    std::memcpy(patterns, half_bytes.data(), 8);
    Ptr<Image> rgba16f(Image::create_image());
    ASSERT_EQ(rgba16f->create2D(1, 1, FORMAT_RGBA16F, 1), 1);
    EXPECT_EQ(rgba16f->isHalfFormat(), 1);
    rgba16f->set2D(0, 0, Image::Pixel(int(patterns[0]), int(patterns[1]), int(patterns[2]),
                                      int(patterns[3])));
    // R32F: the first float lane.
    Ptr<Image> r32f(Image::create_image());
    ASSERT_EQ(r32f->create2D(3, 1, FORMAT_R32F, 1), 1);
    EXPECT_EQ(r32f->isFloatFormat(), 1);
    const float floats[] = {0.1f, -1e30f, 3.25f};
    for (int x = 0; x < 3; x++)
        r32f->set2D(x, 0, Image::Pixel(floats[x], 0.0f, 0.0f, 0.0f));

    // Pixels lie row by row with x running fastest, so the one set at (0, 1) comes third, at byte
    // 8, and its 9 8 7 6 stand third in the numpy list.
    std::vector<std::string> expected = askOracle(
        "numpy", {"uint8 1 2 3 4 255 128 0 7 9 8 7 6 250 251 252 253",
                  "float32 0.1 -1e30 3.25"});
    EXPECT_EQ(hexOf(std::string(reinterpret_cast<const char *>(rgba8->getPixels(0)), 16)),
              expected[0]);
    EXPECT_EQ(hexOf(std::string(reinterpret_cast<const char *>(rgba16f->getPixels(0)), 8)),
              halves[0]);
    EXPECT_EQ(hexOf(std::string(reinterpret_cast<const char *>(r32f->getPixels(0)), 12)),
              expected[1]);
    // Reading must hand back the same bit patterns, with no conversion to a number on the way.
    Image::Pixel back = rgba16f->get2D(0, 0);
    for (int lane = 0; lane < 4; lane++)
        EXPECT_EQ(back.i[lane], int(patterns[lane]));
    back = rgba8->get2D(1, 0);
    EXPECT_EQ(back.i[0], 255);
    EXPECT_EQ(back.i[3], 7);
    EXPECT_EQ(r32f->get2D(1, 0).f[0], -1e30f);
    const Image &constant = *r32f;
    EXPECT_EQ(constant.getPixels(0), r32f->getPixels(0));
    EXPECT_EQ(r32f->getPixels(0, 0), r32f->getPixels(0));

    // create2D again replaces the contents with zeros of the new size and format.
    ASSERT_EQ(rgba8->create2D(3, 1, FORMAT_R32F, 1), 1);
    EXPECT_EQ(rgba8->getFormat(), FORMAT_R32F);
    EXPECT_EQ(rgba8->getWidth(0), 3);
    for (int x = 0; x < 3; x++)
        EXPECT_EQ(rgba8->get2D(x, 0).f[0], 0.0f);
    EXPECT_STREQ(rgba8->getFormatName(), r32f->getFormatName());
}

TEST(ClientImage, TurnsAndSamplingAgainstNumpy) {
    const int width = 4, height = 3;
    std::string pixels = randomRgba(width, height, 5, false);
    struct TurnCase {
        const char *operation;
        // Null for the quarter turns, which go through rotate with the turns below.
        int (Image::*apply)();
        int turns;
    } cases[] = {{"flipx", &Image::flipX, 0}, {"flipy", &Image::flipY, 0},
                 {"cw", nullptr, 1}, {"ccw", nullptr, -1}};
    // The 4 3 in the text repeats width and height and has to change with them. The answers come
    // back in the order of the cases, so expected[i] belongs to cases[i].
    std::vector<std::string> lines;
    for (const TurnCase &c : cases)
        lines.push_back(std::string(c.operation) + " 4 3 " + hexOf(pixels));
    std::vector<std::string> expected = askOracle("turn", lines);
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(cases[i].operation);
        Ptr<Image> image(Image::create_image());
        ASSERT_EQ(image->create2D(width, height, FORMAT_RGBA8, 1), 1);
        std::memcpy(image->getPixels(0), pixels.data(), pixels.size());
        int ok = cases[i].apply ? ((*image).*cases[i].apply)() : image->rotate(cases[i].turns);
        EXPECT_EQ(ok, 1);
        // The size is part of the comparison: a flip keeps 4 3, while a quarter turn must report 3
        // 4.
        EXPECT_EQ(std::to_string(image->getWidth(0)) + " " + std::to_string(image->getHeight(0)) +
                      " " + hexOf(handleRgba(*image)),
                  expected[i]);
    }

    // Bilinear samples of a float image, corner to corner.
    const float values[] = {0.0f, 1.0f, 4.0f, -2.0f, 8.5f, 3.0f, 0.25f, 7.0f, -1.0f};
    Ptr<Image> image(Image::create_image());
    ASSERT_EQ(image->create2D(3, 3, FORMAT_R32F, 1), 1);
    std::memcpy(image->getPixels(0), values, sizeof(values));
    // The first two pairs hit corner pixels, 0 and -1, and (0.5, 0.5) falls on the middle pixel,
    // 8.5. The others mix neighbouring pixels.
    const float coordinates[][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.3f, 0.7f},
                                    {0.9f, 0.1f}, {0.123f, 0.987f}};
    std::vector<std::string> samples;
    for (const auto &uv : coordinates) {
        std::ostringstream line;
        // Nine significant digits bring a float back exactly. The default of six would give numpy
        // slightly different coordinates.
        line.precision(9);
        line << "3 3 " << uv[0] << " " << uv[1];
        for (float value : values)
            line << " " << value;
        samples.push_back(line.str());
    }
    std::vector<std::string> sampled = askOracle("sample", samples);
    for (size_t i = 0; i < samples.size(); i++) {
        SCOPED_TRACE(samples[i]);
        // Float coordinates choose the sampling get2D; integers would choose the one that reads a
        // single pixel.
        EXPECT_NEAR(image->get2D(coordinates[i][0], coordinates[i][1]).f[0],
                    std::strtof(sampled[i].c_str(), nullptr), 1e-5f);
    }
}

TEST(ClientImage, HandlesCopiesAndOtherImages) {
    Image *image = Image::create_image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->isLoaded(), 0);
    ASSERT_EQ(image->create2D(4, 4, FORMAT_RGBA8, 1), 1);
    image->set2D(1, 2, 10, 20, 30, 40);

    // A copy is its own image.
    Image *copy = Image::create_image(Ptr<Image>(Image::create_image(Ptr<Image>())));
    // The source was itself made from a null Ptr, so this shows that neither a null nor an empty
    // source is an error: both give an image with nothing loaded.
    EXPECT_EQ(copy->isLoaded(), 0);
    Image::release(copy);
    // From here the Ptr owns the raw pointer, so image must not be released by hand.
    Ptr<Image> shared(image);
    Ptr<Image> duplicate(Image::create_image(shared));
    // A count of 1 shows that create_image kept no reference to its source.
    EXPECT_EQ(shared.getCount(), 1);
    EXPECT_TRUE(*duplicate != *shared);
    duplicate->set2D(1, 2, 0, 0, 0, 0);
    EXPECT_EQ(shared->get2D(1, 2).i[1], 20);

    // Copies and blends from another image, given by a Ptr the slot lets go of.
    Ptr<Image> target(Image::create_image());
    ASSERT_EQ(target->create2D(4, 4, FORMAT_RGBA8, 1), 1);
    EXPECT_EQ(target->copy(shared, 0, 0, 0, 0, 4, 4), 1);
    EXPECT_EQ(target->get2D(1, 2).i[3], 40);
    // Lane 0 of the target takes lane 1 of the source, so red becomes 20 where it was 10.
    EXPECT_EQ(target->copy(shared, 0, 1), 1);
    EXPECT_EQ(target->get2D(1, 2).i[0], 20);
    EXPECT_EQ(target->blend(shared, 0, 0, 0, 0, 4, 4, 1.0f), 1);
    EXPECT_EQ(shared.getCount(), 1);
    EXPECT_EQ(target->copy(Ptr<Image>(), 0, 1), 0);
    // Alpha is filled with 255 and then swapped with red, which is why lane 0 reads 255 below.
    EXPECT_EQ(target->set(3, 255), 1);
    EXPECT_EQ(target->swap(0, 3), 1);
    EXPECT_EQ(target->get2D(1, 2).i[0], 255);

    // Other kinds of image, conversions and queries.
    Ptr<Image> cube(Image::create_image());
    ASSERT_EQ(cube->createCube(2, 2, FORMAT_RGBA8, 1), 1);
    EXPECT_EQ(cube->getType(), IMAGE_CUBE);
    EXPECT_EQ(cube->getNumLayers(), 6);
    cube->setCube(0, 0, 4, 1, 2, 3, 4);
    EXPECT_EQ(cube->getCube(0, 0, 4).i[2], 3);
    cube->setCube(1, 1, 0, Image::Pixel(5, 6, 7, 8));
    EXPECT_EQ(cube->getCube(1, 1, 0).i[3], 8);
    EXPECT_EQ(cube->getCube(Velorin::vec3(1.0f, 0.0f, 0.0f)).i[0] >= 0, true);
    Ptr<Image> volume(Image::create_image());
    ASSERT_EQ(volume->create3D(2, 2, 2, FORMAT_R32F, 1), 1);
    EXPECT_EQ(volume->getDepth(0), 2);
    volume->set3D(1, 1, 1, Image::Pixel(2.0f, 0.0f, 0.0f, 0.0f));
    volume->set3D(0, 0, 1, 0, 0, 0, 0);
    EXPECT_EQ(volume->get3D(1, 1, 1).f[0], 2.0f);
    // At the far x and y corner the values are 0 at depth 0 and 2 at depth 1, so halfway between
    // them the sample is 1.
    EXPECT_NEAR(volume->get3D(1.0f, 1.0f, 0.5f).f[0], 1.0f, 1e-6f);
    Ptr<Image> layers(Image::create_image());
    ASSERT_EQ(layers->create2DArray(2, 2, 3, FORMAT_RGBA8, 1), 1);
    EXPECT_EQ(layers->getNumLayers(), 3);
    layers->set2DArray(1, 0, 2, 9, 9, 9, 9);
    layers->set2DArray(0, 0, 1, Image::Pixel(1, 1, 1, 1));
    EXPECT_EQ(layers->get2DArray(1, 0, 2).i[0], 9);
    EXPECT_EQ(layers->get2DArray(1.0f, 0.0f, 2).i[1], 9);
    // One layer is 2 x 2 pixels of 4 bytes, 16 in all, so layer 2 starts 32 bytes after layer 0.
    EXPECT_EQ(layers->getPixels(2, 0) - layers->getPixels(0, 0), 2 * 2 * 4 * 2);

    ASSERT_EQ(target->resize(8, 8), 1);
    EXPECT_EQ(target->createMipmaps(1, 1.0f), 1);
    // From 8 x 8 the levels are 8, 4, 2 and 1 wide. They are packed, so level 1 starts where the
    // 256 bytes of level 0 end.
    EXPECT_EQ(target->getNumMipmaps(), 4);
    EXPECT_EQ(target->getWidth(1), 4);
    EXPECT_EQ(target->getOffset(1), target->getMipmapSize(0));
    EXPECT_EQ(target->blur(1), 1);
    // This conversion is refused with 0, and the steps below go on with the image as it was.
    EXPECT_EQ(target->convertToFormat(FORMAT_RGBA16F), 0);
    EXPECT_EQ(target->compress(-1), 1);
    EXPECT_EQ(target->isCompressedFormat(), 1);
    EXPECT_EQ(target->decompress(), 1);
    EXPECT_EQ(target->isRawFormat(), 1);
    EXPECT_EQ(target->getPixelSize(), 4);
    EXPECT_GE(target->getBlockSize(), 0);
    EXPECT_EQ(target->isCombinedFormat(), 0);
    EXPECT_EQ(target->isUShortFormat(), 0);
    EXPECT_NE(target->getTypeName(), nullptr);
    target->clear();
    EXPECT_EQ(target->isLoaded(), 0);

    Image::release(nullptr);
    // Lets go of the image made at the top of the test; the other handles do so as they leave
    // scope.
    shared.clear();
}

} // namespace
