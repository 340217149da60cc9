// NaN and the infinities through every number of an image that scripts and callers pass in and
// the image clamps: channel values, blend scales, JPEG quality and the mipmap gamma. Each gives
// a value within its range, a NaN the lowest one.
#include "image/Image.h"
#include "image/ImageFileJPEG.h"

#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// One clamped image input: what it gives for a float, and what that must be for NaN, +Inf and
// -Inf.
struct ImageClampCase {
    const char *what;
    std::function<double(float)> result;
    double nan, plus, minus;
};

Image imageClampPixel(int format, const Image::Pixel &pixel) {
    Image image;
    EXPECT_TRUE(image.create2D(1, 1, format));
    image.set2D(0, 0, pixel);
    return image;
}

// Red of an RGB8 pixel of 100s after the blend with a source pixel.
double imageClampBlend(int src_format, const Image::Pixel &src, float scale) {
    Image d = imageClampPixel(Image::IMAGE_FORMAT_RGB8, Image::Pixel(100, 100, 100, 0));
    Image s = imageClampPixel(src_format, src);
    EXPECT_EQ(d.blend(s, 0, 0, 0, 0, 1, 1, scale), 1);
    return d.get2D(0, 0).i[0];
}

// The level-1 pixel of a 2 x 2 R16 image of middle greys, made with the gamma.
double imageClampMipmap(float gamma) {
    Image image;
    EXPECT_TRUE(image.create2D(2, 2, Image::IMAGE_FORMAT_R16));
    for (int i = 0; i < 4; i++)
        image.set2D(i % 2, i / 2, Image::Pixel(1000 * (i + 1), 0, 0, 0));
    EXPECT_EQ(image.createMipmaps(Image::IMAGE_FILTER_BOX, gamma), 1);
    const unsigned char *level = image.getPixels(1);
    return level[0] | level[1] << 8;
}

TEST(ImageClamp, NaNAndInfinitiesGiveValuesInRange) {
    const ImageClampCase cases[] = {
        {"8-bit channel",
         [](float v) {
             Image image = imageClampPixel(Image::IMAGE_FORMAT_RGBA8, Image::Pixel());
             return image.vec4_to_pixel(vec4(v)).i[0];
         },
         0, 255, 0},
        {"16-bit channel",
         [](float v) {
             Image image = imageClampPixel(Image::IMAGE_FORMAT_RG16, Image::Pixel());
             return image.vec4_to_pixel(vec4(v)).i[1];
         },
         0, 65535, 0},
        {"added blend scale",
         [](float v) {
             return imageClampBlend(Image::IMAGE_FORMAT_RGB8, Image::Pixel(50, 50, 50, 0), v);
         },
         0, 255, 0},
        // An infinite weight moves the channel by infinity minus infinity.
        {"blend scale of an alpha source",
         [](float v) {
             return imageClampBlend(Image::IMAGE_FORMAT_RGBA8, Image::Pixel(250, 0, 0, 128), v);
         },
         0, 0, 0},
        // pow(y, 1 / gamma) with an infinite gamma is 1 for every mean.
        {"mipmap gamma", imageClampMipmap, 0, 65535, 65535},
    };
    for (const ImageClampCase &c : cases) {
        EXPECT_EQ(c.result(NAN), c.nan) << c.what;
        EXPECT_EQ(c.result(-NAN), c.nan) << c.what;
        EXPECT_EQ(c.result(INFINITY), c.plus) << c.what;
        EXPECT_EQ(c.result(-INFINITY), c.minus) << c.what;
    }
}

// A NaN quality is the lowest, the infinities the nearer end: the files equal those of quality
// 0 and 1.
TEST(ImageClamp, JpegQualityOfNaNAndInfinities) {
    Image image;
    ASSERT_TRUE(image.create2D(8, 8, Image::IMAGE_FORMAT_RGB8));
    for (int i = 0; i < 64; i++)
        image.set2D(i % 8, i / 8, Image::Pixel(i * 4, 255 - i * 3, (i * 37) % 256, 0));
    auto saved = [&](float quality) {
        std::string path = tempPath("clamp_quality.jpg");
        EXPECT_EQ(ImageFileJPEG::save(image, path.c_str(), quality), 1);
        Bytes bytes = readBytes(path);
        std::remove(path.c_str());
        return bytes;
    };
    Bytes lowest = saved(0.0f), highest = saved(1.0f);
    ASSERT_NE(lowest, highest);
    EXPECT_EQ(saved(NAN), lowest);
    EXPECT_EQ(saved(-INFINITY), lowest);
    EXPECT_EQ(saved(INFINITY), highest);
}

} // namespace
