// Rectangles of level 0: copies of raw rows, of converted sources and of block rows; blending
// against ImageMagick's Over and the cases of the blend rules; clipping to both images.
#include "image/Image.h"

#include "tests/image/ImageFileTestUtil.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The rectangle operations work on level 0, so comparisons stop at its end.
Bytes level0(const Image &image) {
    return Bytes(image.getPixels(), image.getPixels() + image.getMipmapSize(0));
}

// The caller gives the seed, so that source and destination hold different noise and a pixel left
// uncopied shows.
Image noiseImage(int width, int height, int format, uint32_t seed, int mipmaps = 1) {
    Image image;
    EXPECT_TRUE(image.create2D(width, height, format, mipmaps));
    std::mt19937 random(seed);
    for (size_t i = 0; i < image.getSize(); i++)
        image.getPixels()[i] = (unsigned char)random();
    return image;
}

// The rectangle copy pixel by pixel through get2D, with clipping: the reference for raw images.
// It walks the destination, so that huge rectangles cost nothing.
void copyByPixels(Image &dst, const Image &src, int x, int y, int sx, int sy, int w, int h) {
    for (int64_t dy = 0; dy < dst.getHeight(); dy++)
        for (int64_t dx = 0; dx < dst.getWidth(); dx++) {
            // 64-bit arithmetic, since the extreme case adds up to 4000000000, beyond the range of
            // int.
            int64_t i = dx - x, j = dy - y, ox = sx + i, oy = sy + j;
            // The bounds have to be tested here: get2D and set2D wrap coordinates, so a pixel
            // outside would be taken from the opposite side instead of being skipped.
            bool inside = i >= 0 && j >= 0 && i < w && j < h && ox >= 0 && oy >= 0 &&
                          ox < src.getWidth() && oy < src.getHeight();
            if (inside)
                dst.set2D(int(dx), int(dy), src.get2D(int(ox), int(oy)));
        }
}

TEST(ImageRectangles, CopyOfRawRowsClipsToBothImages) {
    struct Case {
        int x, y, sx, sy, w, h;
    };
    // Clipping works on both images at once: at (5, 4) only 4x3 of the 10x10 rectangle fits the
    // 9x7 destination; from (8, 5) only 2x1 is left of the 10x6 source. A start of -2, -1 skips
    // two columns and one row of the source as well. A negative width, or a start past the edge,
    // leaves nothing to copy.
    const Case cases[] = {
        {1, 2, 3, 0, 4, 3},      {0, 0, 0, 0, 9, 7},  {-2, -1, 0, 0, 5, 5},  {5, 4, 0, 0, 10, 10},
        {0, 0, -3, -2, 6, 6},    {7, 1, 2, 2, 3, 3},  {9, 0, 0, 0, 2, 2},    {0, 0, 0, 0, -1, 3},
        {2, 2, 8, 5, 100, 100},  {-2000000000, 0, 2000000000, 0, 2147483647, 1},
    };
    Image src = noiseImage(10, 6, Image::IMAGE_FORMAT_RGBA16, 1);
    Image dst = noiseImage(9, 7, Image::IMAGE_FORMAT_RGBA16, 2, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " from " << c.sx << "," << c.sy
                                        << " " << c.w << "x" << c.h);
        Image ours = dst, expected = dst;
        // A rectangle that is clipped away entirely still counts as success and returns 1.
        ASSERT_EQ(ours.copy(src, c.x, c.y, c.sx, c.sy, c.w, c.h), 1);
        copyByPixels(expected, src, c.x, c.y, c.sx, c.sy, c.w, c.h);
        EXPECT_EQ(level0(ours), level0(expected));
        // Copying keeps the destination's mipmap count, unlike an operation that drops the chain.
        EXPECT_EQ(ours.getNumMipmaps(), 3);
    }
}

TEST(ImageRectangles, CopyWithinOneImageReadsTheOldPixels) {
    Image image = noiseImage(8, 8, Image::IMAGE_FORMAT_RGB8, 3);
    Image expected = image;
    // The reference reads from a separate copy. Source and destination overlap, shifted by one
    // pixel each way, so reading pixels already written would smear the first row and column
    // across the rectangle.
    copyByPixels(expected, Image(image), 1, 1, 0, 0, 6, 6);
    ASSERT_EQ(image.copy(image, 1, 1, 0, 0, 6, 6), 1);
    EXPECT_EQ(level0(image), level0(expected));
}

TEST(ImageRectangles, CopyConvertsTheSource) {
    Image rgb = noiseImage(4, 4, Image::IMAGE_FORMAT_RGB8, 4);
    Image rgba;
    // Larger than the source, so that a border remains outside the rectangle.
    ASSERT_TRUE(rgba.create2D(6, 6, Image::IMAGE_FORMAT_RGBA8));
    ASSERT_EQ(rgba.copy(rgb, 2, 1, 0, 0, 4, 4), 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            Image::Pixel d = rgba.get2D(x + 2, y + 1), s = rgb.get2D(x, y);
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(d.i[c], s.i[c]);
            // Converting RGB8 to RGBA8 fills the alpha it lacks with 255, while the pixel outside
            // the rectangle, checked after the loop, keeps its alpha of 0.
            EXPECT_EQ(d.i[3], 255);
        }
    EXPECT_EQ(rgba.get2D(0, 0).i[3], 0);

    // Only level 0 of the first layer travels: a cube source gives its +X face.
    Image cube;
    ASSERT_TRUE(cube.createCube(4, 4, Image::IMAGE_FORMAT_R8, 3));
    // Each face holds its own number, 10 to 15, so the value that arrives tells which face was
    // read.
    for (int face = 0; face < 6; face++)
        cube.setCube(1, 1, face, 10 + face, 0, 0, 0);
    Image r16;
    ASSERT_TRUE(r16.create2D(4, 4, Image::IMAGE_FORMAT_R16));
    ASSERT_EQ(r16.copy(cube, 0, 0, 0, 0, 4, 4), 1);
    // Widening 8 bits to 16 multiplies by 257, which takes 255 to 65535; 10 becomes 2570.
    EXPECT_EQ(r16.get2D(1, 1).i[0], 10 * 257);

    LogRecorder log;
    Image floats;
    ASSERT_TRUE(floats.create2D(4, 4, Image::IMAGE_FORMAT_R32F));
    Bytes before = level0(floats);
    EXPECT_EQ(floats.copy(rgb, 0, 0, 0, 0, 4, 4), 0);
    // Only the last error is compared, which leaves room for other errors logged before it.
    EXPECT_EQ(log.texts("e").back(), "Image::copy(): can't copy RGB8 image into R32F\n");
    EXPECT_EQ(level0(floats), before);
}

TEST(ImageRectangles, CopyOfBlockRows) {
    // 12x8 pixels are 3x2 blocks of 4x4, while the atlas has 4x4 blocks, so the two row lengths
    // differ and mixing them up would show.
    Image source = noiseImage(12, 8, Image::IMAGE_FORMAT_DXT5, 5);
    Image atlas;
    ASSERT_TRUE(atlas.create2D(16, 16, Image::IMAGE_FORMAT_DXT5));
    ASSERT_EQ(atlas.copy(source, 4, 8, 4, 0, 8, 8), 1);
    // Inside the rectangle, block (bx, by) of the atlas is block (bx, by - 2) of the source.
    const int block = 16;
    for (int by = 0; by < 4; by++)
        for (int bx = 0; bx < 4; bx++) {
            const unsigned char *a = atlas.getPixels() + (by * 4 + bx) * block;
            // The rectangle at (4, 8) of 8x8 pixels covers block columns 1 and 2 and block rows 2
            // and 3; both images start at column 4, so bx is the same in each.
            bool inside = bx >= 1 && bx < 3 && by >= 2;
            // Blocks outside the rectangle are expected to be zero, as they were when the atlas
            // was created.
            Bytes expected(block, 0);
            if (inside) {
                const unsigned char *s = source.getPixels() + ((by - 2) * 3 + bx) * block;
                expected.assign(s, s + block);
            }
            EXPECT_EQ(Bytes(a, a + block), expected) << bx << "," << by;
        }

    // A raw source is compressed on the way, its blocks as the whole image's compression makes
    // them; the rectangle is clipped at the atlas edge by whole blocks.
    Image rgba = noiseImage(8, 8, Image::IMAGE_FORMAT_RGBA8, 6);
    // The reference is compressed whole, as the existing pixels around a block must not influence
    // how it is encoded.
    Image compressed = rgba;
    ASSERT_TRUE(compressed.convertToFormat(Image::IMAGE_FORMAT_DXT5));
    Image target;
    ASSERT_TRUE(target.create2D(8, 8, Image::IMAGE_FORMAT_DXT5));
    // An 8x8 rectangle placed at (4, 4) of an 8x8 target leaves room for one block, so source
    // block 0 goes to target block 3, the last of 2x2.
    ASSERT_EQ(target.copy(rgba, 4, 4, 0, 0, 8, 8), 1);
    EXPECT_EQ(Bytes(target.getPixels() + 3 * block, target.getPixels() + 4 * block),
              Bytes(compressed.getPixels(), compressed.getPixels() + block));
}

TEST(ImageRectangles, CopyRefusals) {
    Image unloaded, dxt1, odd, rgb;
    ASSERT_TRUE(dxt1.create2D(8, 8, Image::IMAGE_FORMAT_DXT1));
    // Six pixels are not a whole number of blocks, which makes this image unfit as source and as
    // destination.
    ASSERT_TRUE(odd.create2D(6, 8, Image::IMAGE_FORMAT_DXT1));
    ASSERT_TRUE(rgb.create2D(8, 8, Image::IMAGE_FORMAT_RGB8));
    struct Case {
        Image *image;
        std::function<int(Image &)> call;
        const char *message;
    };
    // Starts and sizes of block copies must be multiples of 4, and each of the block cases breaks
    // one such rule: destination, source, size, or the size of one of the images. The message
    // gives the pair of numbers at fault.
    const Case cases[] = {
        {&unloaded, [&](Image &i) { return i.copy(rgb, 0, 0, 0, 0, 4, 4); },
         "Image::copy(): image is not loaded\n"},
        {&rgb, [&](Image &i) { return i.copy(unloaded, 0, 0, 0, 0, 4, 4); },
         "Image::copy(): image is not loaded\n"},
        {&dxt1, [&](Image &i) { return i.copy(dxt1, 2, 0, 0, 0, 4, 4); },
         "Image::copy(): bad destination coordinates 2x0\n"},
        {&dxt1, [&](Image &i) { return i.copy(dxt1, 0, -2, 0, 0, 4, 4); },
         "Image::copy(): bad destination coordinates 0x-2\n"},
        {&dxt1, [&](Image &i) { return i.copy(dxt1, 0, 0, 0, 1, 4, 4); },
         "Image::copy(): bad source coordinates 0x1\n"},
        {&dxt1, [&](Image &i) { return i.copy(dxt1, 0, 0, 0, 0, 4, 6); },
         "Image::copy(): bad copy coordinates 4x6\n"},
        {&odd, [&](Image &i) { return i.copy(dxt1, 0, 0, 0, 0, 4, 4); },
         "Image::copy(): can't copy blocks of 6x8 DXT1 image\n"},
        {&dxt1, [&](Image &i) { return i.copy(odd, 0, 0, 0, 0, 4, 4); },
         "Image::copy(): can't copy blocks of 6x8 DXT1 image\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        LogRecorder log;
        // Level 0 can be saved only when there are pixels; the empty image has nothing to compare
        // afterwards.
        Bytes before = c.image->isLoaded() ? level0(*c.image) : Bytes();
        EXPECT_EQ(c.call(*c.image), 0);
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{c.message});
        if (c.image->isLoaded()) {
            EXPECT_EQ(level0(*c.image), before);
        }
    }
}

/******************************************************************************\
 *
 * Blend
 *
\******************************************************************************/

Image pixelImage(int format, Image::Pixel p) {
    Image image;
    EXPECT_TRUE(image.create2D(1, 1, format));
    // Components that the format does not store are dropped here, which lets the table below use
    // four numbers for every format.
    image.set2D(0, 0, p);
    return image;
}

TEST(ImageRectangles, BlendRules) {
    using I = Image;
    struct Case {
        const char *what;
        int format;
        Image::Pixel d;
        int src_format;
        Image::Pixel s;
        float scale;
        Image::Pixel expected;
    };
    // When the source has one channel more than the destination, or both have four, its last
    // channel times the scale is the weight. Otherwise, the source times the scale is added.
    // Results are cut to integers after clamping: 250 + 6.5 stops at 255, and 10 + 6.5 becomes 16.
    const Case cases[] = {
        {"full alpha over a darker pixel", I::IMAGE_FORMAT_RGBA8, {100, 100, 100, 100},
         I::IMAGE_FORMAT_RGBA8, {200, 200, 200, 255}, 1.0f, {200, 200, 200, 255}},
        {"full alpha over a brighter pixel", I::IMAGE_FORMAT_RGBA8, {200, 200, 200, 200},
         I::IMAGE_FORMAT_RGBA8, {100, 100, 100, 255}, 1.0f, {99, 99, 99, 255}},
        {"zero alpha", I::IMAGE_FORMAT_RGBA8, {10, 20, 30, 40}, I::IMAGE_FORMAT_RGBA8,
         {200, 200, 200, 0}, 1.0f, {10, 20, 30, 40}},
        {"half weight", I::IMAGE_FORMAT_RGB8, {0, 100, 255, 0}, I::IMAGE_FORMAT_RGBA8,
         {255, 0, 255, 255}, 0.5f, {127, 49, 255, 255}},
        {"R8 by green", I::IMAGE_FORMAT_R8, {0, 0, 0, 0}, I::IMAGE_FORMAT_RG8, {200, 128, 0, 0},
         1.0f, {100, 0, 0, 255}},
        {"add half, clamped", I::IMAGE_FORMAT_R8, {250, 0, 0, 0}, I::IMAGE_FORMAT_R8,
         {13, 0, 0, 0}, 0.5f, {255, 0, 0, 255}},
        {"add half, truncated", I::IMAGE_FORMAT_RG8, {10, 20, 0, 0}, I::IMAGE_FORMAT_RG8,
         {13, 7, 0, 0}, 0.5f, {16, 23, 0, 255}},
        {"subtract, clamped at 0", I::IMAGE_FORMAT_R8, {10, 0, 0, 0}, I::IMAGE_FORMAT_R8,
         {100, 0, 0, 0}, -1.0f, {0, 0, 0, 255}},
        // 65535 times the float nearest 1/65535 is just under 1.
        {"16-bit full alpha", I::IMAGE_FORMAT_RGB16, {60000, 0, 1, 0}, I::IMAGE_FORMAT_RGBA16,
         {30000, 65535, 0, 65535}, 1.0f, {30000, 65534, 0, 65535}},
        {"16-bit add", I::IMAGE_FORMAT_RG16, {65000, 1000, 0, 0}, I::IMAGE_FORMAT_RG16,
         {1000, 1001, 0, 0}, 1.0f, {65535, 2001, 0, 65535}},
    };
    // The 99 and 49 in the table come from 1/255 rounded up to a float: at alpha 255 the weight is
    // just above 1, so 200 blended to 100 ends just below 100 and is cut to 99.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Image d = pixelImage(c.format, c.d), s = pixelImage(c.src_format, c.s);
        ASSERT_EQ(d.blend(s, 0, 0, 0, 0, 1, 1, c.scale), 1);
        Image::Pixel p = d.get2D(0, 0);
        // All four channels are compared, so the expected pixels also carry the defaults read for
        // missing channels, such as 255 for alpha.
        for (int ch = 0; ch < 4; ch++)
            EXPECT_EQ(p.i[ch], c.expected.i[ch]) << "channel " << ch;
    }
}

// Every destination, source and alpha byte, one pixel each, against the weight formula in
// double precision: full-scale 8-bit blending takes a faster route that must not differ.
TEST(ImageRectangles, BlendBytesMatchFormulaEverywhere) {
    // Kept as a float and widened later, so that the rounding error of the float reciprocal stays
    // in the formula; an exact 1/255 would give other bytes at some inputs.
    const float reciprocal = 1.0f / 255.0f;
    auto formula = [&](int d, int s, int a) {
        double w = 1.0 * double(a) * double(reciprocal);
        double value = (1.0 - w) * double(d) + w * double(s);
        // Clamps to 0 to 255 and drops the fraction. Destination 100, source 200 and alpha 128
        // give a weight near 0.502 and a value of 150.196, hence 150.
        return value > 0.0 ? std::min(int(value), 255) : 0;
    };
    // The formula for every destination, source and alpha byte, once for all formats, at the
    // index of the pixel that holds them below.
    std::vector<unsigned char> expected(size_t(1) << 24);
    // The index packs alpha, destination and source as three bytes, so 0x8064c8 stands for alpha
    // 128, destination 100 and source 200.
    for (int i = 0; i < 1 << 24; i++)
        expected[size_t(i)] = (unsigned char)formula((i >> 8) & 255, i & 255, i >> 16);
    using I = Image;
    for (int format : {I::IMAGE_FORMAT_R8, I::IMAGE_FORMAT_RGB8, I::IMAGE_FORMAT_RGBA8}) {
        SCOPED_TRACE(format);
        Image dst, src;
        // 4096 x 4096 is 2 to the power 24, one pixel for each combination of three bytes.
        ASSERT_TRUE(dst.create2D(4096, 4096, format));
        // The next format number must be the one with a single channel more: RG8 after R8 and
        // RGBA8 after RGB8. RGBA8 takes a source of its own format, whose alpha is both weight and
        // blended channel.
        int src_format = format == Image::IMAGE_FORMAT_RGBA8 ? format : format + 1;
        ASSERT_TRUE(src.create2D(4096, 4096, src_format));
        // One byte per channel.
        const size_t channels = size_t(dst.getPixelSize());
        const size_t src_channels = size_t(src.getPixelSize());
        unsigned char *to = dst.getPixels(), *from = src.getPixels();
        // Pixel i holds destination (i >> 8) & 255, source i & 255 and alpha i >> 16.
        for (size_t i = 0; i < size_t(1) << 24; i++) {
            for (size_t c = 0; c < channels; c++)
                to[i * channels + c] = (unsigned char)(i >> 8);
            // Stops before the last channel, which is the alpha set below.
            for (size_t c = 0; c + 1 < src_channels; c++)
                from[i * src_channels + c] = (unsigned char)i;
            from[i * src_channels + src_channels - 1] = (unsigned char)(i >> 16);
        }
        ASSERT_EQ(dst.blend(src, 0, 0, 0, 0, 4096, 4096), 1);
        const unsigned char *blended = dst.getPixels();
        for (size_t i = 0; i < size_t(1) << 24; i++) {
            for (size_t c = 0; c < channels; c++) {
                // A four-channel source also blends the destination's alpha toward its own: the
                // formula with the alpha as the source byte.
                int want = expected[c == 3 ? (i & ~size_t(255)) | (i >> 16) : i];
                int ours = blended[i * channels + c];
                // A plain comparison that stops at the first difference, since the three formats
                // together make 8 x 16777216 checks and a gtest macro for each would be slow.
                if (ours != want)
                    FAIL() << "d " << ((i >> 8) & 255) << " s " << (i & 255) << " a " << (i >> 16)
                           << " channel " << c << ": " << ours << " instead of " << want;
            }
        }
    }
}

TEST(ImageRectangles, BlendMatchesImageMagickOver) {
    const int w = 23, h = 9;
    // The destination has no alpha and so is opaque, which reduces Over to the same weighted mean
    // that blend computes.
    Image dst = noiseImage(w, h, Image::IMAGE_FORMAT_RGB8, 7);
    Image src = noiseImage(w, h, Image::IMAGE_FORMAT_RGBA8, 8);
    std::string dst_path = tempPath("blend_dst.raw"), src_path = tempPath("blend_src.raw");
    std::string out_path = tempPath("blend_out.raw");
    writeBytes(dst_path, level0(dst));
    writeBytes(src_path, level0(src));
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    // The first file is the background and the second is laid over it. Each needs its own size and
    // depth because neither has a header.
    tool({"convert", "-size", size, "-depth", "8", "rgb:" + dst_path, "-size", size, "-depth", "8",
          "rgba:" + src_path, "-compose", "Over", "-composite", "rgb:" + out_path});
    Bytes theirs = readBytes(out_path);
    // Removed before the checks, so that a failed assertion leaves no files behind.
    for (const std::string &path : {dst_path, src_path, out_path})
        std::remove(path.c_str());
    ASSERT_EQ(dst.blend(src, 0, 0, 0, 0, w, h), 1);
    Bytes ours = level0(dst);
    // Must hold before the loop, which uses one index for both buffers.
    ASSERT_EQ(theirs.size(), ours.size());
    // One step of difference is allowed, because blend cuts off the fraction where ImageMagick
    // rounds.
    for (size_t i = 0; i < ours.size(); i++)
        ASSERT_NEAR(int(ours[i]), int(theirs[i]), 1) << "byte " << i;
}

TEST(ImageRectangles, BlendClipsLikeCopy) {
    Image src = noiseImage(5, 5, Image::IMAGE_FORMAT_R8, 9);
    Image dst = noiseImage(6, 4, Image::IMAGE_FORMAT_R8, 10);
    // Adding with scale 1 onto zeros is a copy of the same rectangle.
    Image zero;
    ASSERT_TRUE(zero.create2D(6, 4, Image::IMAGE_FORMAT_R8));
    Image blended = zero, expected = zero;
    // The rectangle is clipped to 4x2: the first source column falls left of the destination, and
    // only rows 2 and 3 remain below the start.
    ASSERT_EQ(blended.blend(src, -1, 2, 0, 1, 10, 10), 1);
    ASSERT_TRUE(expected.copy(src, -1, 2, 0, 1, 10, 10));
    EXPECT_EQ(level0(blended), level0(expected));
    // Blending an image onto itself reads the old pixels.
    Image self = dst, reference = dst;
    // R8 onto R8 adds, and the target is one column to the right. If new pixels were read, each
    // sum would be carried on into the next column.
    ASSERT_EQ(self.blend(self, 1, 0, 0, 0, 5, 4), 1);
    Image old = dst;
    ASSERT_EQ(reference.blend(old, 1, 0, 0, 0, 5, 4), 1);
    EXPECT_EQ(level0(self), level0(reference));
}

TEST(ImageRectangles, BlendRefusals) {
    Image unloaded, rgba8, rgb8, rgba16, half, packed, dxt5;
    ASSERT_TRUE(rgba8.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8));
    ASSERT_TRUE(rgb8.create2D(4, 4, Image::IMAGE_FORMAT_RGB8));
    ASSERT_TRUE(rgba16.create2D(4, 4, Image::IMAGE_FORMAT_RGBA16));
    ASSERT_TRUE(half.create2D(4, 4, Image::IMAGE_FORMAT_RGBA16F));
    ASSERT_TRUE(packed.create2D(4, 4, Image::IMAGE_FORMAT_R5G6B5));
    ASSERT_TRUE(dxt5.create2D(4, 4, Image::IMAGE_FORMAT_DXT5));
    struct Case {
        Image *image;
        const Image *source;
        const char *message;
    };
    // The message names the image at fault, be it destination or source, and both formats when
    // each is fit for blending but the pair is not. RGB8 onto RGBA8 lacks the alpha that serves as
    // weight; RGBA16 onto RGB8 has the right channels but a different sample width.
    const Case cases[] = {
        {&unloaded, &rgba8, "Image::blend(): image is not loaded\n"},
        {&rgba8, &unloaded, "Image::blend(): image is not loaded\n"},
        {&half, &rgba8, "Image::blend(): can't blend RGBA16F image\n"},
        {&packed, &rgba8, "Image::blend(): can't blend R5G6B5 image\n"},
        {&rgba8, &dxt5, "Image::blend(): can't blend DXT5 image\n"},
        {&rgba8, &rgb8, "Image::blend(): can't blend RGBA8 and RGB8 images\n"},
        {&rgb8, &rgba16, "Image::blend(): can't blend RGB8 and RGBA16 images\n"},
    };
    for (const Case &c : cases) {
        // A new recorder for each case, so that the single error expected below belongs to this
        // call.
        LogRecorder log;
        EXPECT_EQ(c.image->blend(*c.source, 0, 0, 0, 0, 4, 4), 0);
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{c.message});
    }
}

} // namespace
