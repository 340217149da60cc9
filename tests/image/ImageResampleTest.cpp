// Image resampling: bilinear resize and the 2D blur against scipy.ndimage, box mipmaps against
// libvips and ImageMagick, the gamma power mean against numpy; stored levels kept by resize,
// the box shrink, cube blurs, mipmap chains of every type, and every refusal.
#include "image/Image.h"

#include "tests/image/ImageFileTestUtil.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// A format that neither test claims counts as one byte a sample, and samples() likewise hands back
// its raw bytes. That is enough for equality checks, but not for numeric ones.
int sampleBytes(const Image &image) {
    if (image.isFloatFormat())
        return 4;
    return image.isUShortFormat() ? 2 : 1;
}

// The numpy type of a sample of the image's format, little-endian.
std::string numpyType(const Image &image) {
    // The table is indexed by the byte count itself, so entries 0 and 3 are mere fillers that
    // sampleBytes() can't return.
    const char *types[] = {"", "u1", "<u2", "", "<f4"};
    return types[sampleBytes(image)];
}

// Runs a numpy script on level 0 of a 2D image: it finds the pixels as `a` (height x width x
// channels), its arguments in `args` and scipy's ndimage; what it leaves in `out` comes back
// as doubles, row by row.
std::vector<double> numpy(const std::string &code, const Image &image,
                          const std::vector<std::string> &args) {
    std::string in = tempPath("resample_in.raw"), out = tempPath("resample_out.raw");
    // Only the bytes of level 0 are written, so an image that still stores further levels can be
    // passed. The reshape in the script fails if the byte count doesn't match height x width x
    // channels.
    writeBytes(in, Bytes(image.getPixels(), image.getPixels() + image.getMipmapSize(0)));
    // With -c, sys.argv[0] is "-c" itself, so the six fixed parameters sit at 1 to 6 and the
    // test's own arguments start at 7. The final conversion to '<f8' makes the output doubles
    // whatever type `code` left in `out`.
    std::string script = "import sys\n"
                         "import numpy as np\n"
                         "from scipy import ndimage\n"
                         "src, dst, kind, h, w, c = sys.argv[1:7]\n"
                         "a = np.fromfile(src, dtype=kind).reshape(int(h), int(w), int(c))\n"
                         "args = sys.argv[7:]\n" +
                         code + "\nnp.ascontiguousarray(out, dtype='<f8').tofile(dst)\n";
    // Height goes before width to match the axis order of the reshape. The channel count is
    // derived from sizes: a 4-byte RG16 pixel over 2-byte samples gives 2, a 4-byte RGBA8 pixel
    // over 1-byte samples gives 4.
    std::vector<std::string> command = {"/usr/bin/python3",
                                        "-c",
                                        script,
                                        in,
                                        out,
                                        numpyType(image),
                                        std::to_string(image.getHeight()),
                                        std::to_string(image.getWidth()),
                                        std::to_string(image.getPixelSize() /
                                                       sampleBytes(image))};
    command.insert(command.end(), args.begin(), args.end());
    tool(command);
    Bytes bytes = readBytes(out);
    // The count comes from the size of the file, so a script that leaves too many or too few
    // samples shows up as the size mismatch in expectNear().
    std::vector<double> values(bytes.size() / sizeof(double));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    std::remove(in.c_str());
    std::remove(out.c_str());
    return values;
}

// Every sample of level 0 (of a layer) as a double.
std::vector<double> samples(const Image &image, int layer = 0, int level = 0) {
    std::vector<double> values;
    // Any stored level can be read, not just level 0: the mipmap tests pass level 1 and up. The
    // samples come in storage order with the channels interleaved, the same order in which numpy()
    // writes its result.
    const unsigned char *p = image.getPixels(layer, level);
    size_t size = image.getMipmapSize(level);
    if (image.isFloatFormat()) {
        for (size_t i = 0; i < size; i += 4) {
            float f;
            std::memcpy(&f, p + i, 4);
            values.push_back(f);
        }
    } else if (image.isUShortFormat()) {
        // The low byte comes first, matching the "<u2" given to numpy: bytes 0x34, 0x12 become
        // 0x1234.
        for (size_t i = 0; i < size; i += 2)
            values.push_back(p[i] | p[i + 1] << 8);
    } else {
        values.assign(p, p + size);
    }
    return values;
}

// ASSERT_* leaves only this function, so a mismatch is reported once, at the first bad sample, and
// the calling test goes on. The sizes are compared first because the loop indexes both vectors by
// the length of `ours`.
void expectNear(const std::vector<double> &ours, const std::vector<double> &theirs,
                double tolerance) {
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); i++)
        ASSERT_NEAR(ours[i], theirs[i], tolerance) << "sample " << i;
}

// Random samples: floats in [0, 1), integers over their whole range.
Image randomImage(int type, int width, int height, int format, int mipmaps = 1, int seed = 1) {
    // The creation is checked with EXPECT_TRUE because ASSERT_* needs a function returning void; a
    // failed creation is recorded, but doesn't stop the code below.
    Image image;
    if (type == Image::IMAGE_CUBE)
        EXPECT_TRUE(image.createCube(width, height, format, mipmaps));
    else
        EXPECT_TRUE(image.create2D(width, height, format, mipmaps));
    // The sequence of std::mt19937 is fixed by the standard, so a seed gives the same pixels on
    // each run and a failure can be repeated.
    std::mt19937 random{uint32_t(seed)};
    unsigned char *p = image.getPixels();
    if (image.isFloatFormat()) {
        // The bound is getSize(), not the size of level 0, so stored levels get random content of
        // their own instead of a shrunken copy of level 0. KeepsAStoredLevelOfTheAskedSize needs
        // that to tell a moved level from a computed one.
        for (size_t i = 0; i < image.getSize(); i += 4) {
            // Sixteen random bits over 65536 are exact in a float, and the largest value, 65535 /
            // 65536, stays below 1.
            float f = float(random() % 65536) / 65536.0f;
            std::memcpy(p + i, &f, 4);
        }
    } else {
        // Each byte is drawn separately, so a 16-bit sample is made of two draws and covers 0 to
        // 65535.
        for (size_t i = 0; i < image.getSize(); i++)
            p[i] = (unsigned char)random();
    }
    return image;
}

Image random2D(int width, int height, int format, int mipmaps = 1, int seed = 1) {
    return randomImage(Image::IMAGE_2D, width, height, format, mipmaps, seed);
}

/******************************************************************************\
 *
 * resize
 *
\******************************************************************************/

const char *ZOOM = "dh, dw = int(args[0]), int(args[1])\n"
                   "out = ndimage.zoom(a.astype(np.float64), (dh / a.shape[0], dw / a.shape[1], "
                   "1), order=1, grid_mode=False)\n";

// With grid_mode=False the corner pixels of source and target coincide: going from 5 columns to
// 13, target column x reads source column x * 4 / 12. The zoom factor of 1 on the last axis keeps
// channels from mixing.
TEST(ImageResize, BilinearMatchesScipyZoom) {
    struct Case {
        int format;
        int from_w, from_h, to_w, to_h;
        // Integer formats get just over 1 because the resize truncates while scipy's result keeps
        // its fraction, so the two may differ by almost a whole step.
        double tolerance;
    };
    // Growing both ways, and shrinking one way while growing the other, are bilinear.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_R32F, 5, 4, 13, 11, 1e-5},
        {Image::IMAGE_FORMAT_R32F, 16, 3, 7, 9, 1e-5},
        {Image::IMAGE_FORMAT_RGBA32F, 3, 7, 8, 7, 1e-5},
        {Image::IMAGE_FORMAT_RGBA8, 6, 5, 17, 12, 1.001},
        {Image::IMAGE_FORMAT_RGB8, 9, 2, 4, 5, 1.001},
        {Image::IMAGE_FORMAT_RG16, 4, 4, 9, 10, 1.001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from_w << "x" << c.from_h << " to " << c.to_w << "x"
                                        << c.to_h << " format " << c.format);
        // The last argument is the seed; the target width differs in each case, and so does the
        // picture.
        Image image = random2D(c.from_w, c.from_h, c.format, 1, c.to_w);
        // The reference has to be computed first, since resize() replaces the pixels in place.
        std::vector<double> theirs =
            numpy(ZOOM, image, {std::to_string(c.to_h), std::to_string(c.to_w)});
        ASSERT_EQ(image.resize(c.to_w, c.to_h), 1);
        EXPECT_EQ(image.getWidth(), c.to_w);
        EXPECT_EQ(image.getHeight(), c.to_h);
        EXPECT_EQ(image.getFormat(), c.format);
        expectNear(samples(image), theirs, c.tolerance);
    }
}

TEST(ImageResize, KeepsAStoredLevelOfTheAskedSize) {
    // Nine levels run from 256 down to 1, and 64 is level 2. Asking for 64x64 drops the two levels
    // above it and leaves 7, with old level n + 2 as new level n.
    Image image = random2D(256, 256, Image::IMAGE_FORMAT_RGBA8, 9);
    Image before = image;
    ASSERT_EQ(image.resize(64, 64), 1);
    EXPECT_EQ(image.getNumMipmaps(), 7);
    for (int level = 0; level < 7; level++)
        EXPECT_EQ(samples(image, 0, level), samples(before, 0, level + 2)) << level;

    image = before;
    // The stored widths are 256, 128, 64 and so on, never 100, so the pixels are resampled and the
    // old chain is dropped.
    ASSERT_EQ(image.resize(100, 100), 1);
    EXPECT_EQ(image.getNumMipmaps(), 1);
    EXPECT_EQ(image.getWidth(), 100);

    // Any type and format: the levels of every layer move.
    Image cube;
    // The levels are 16, 8, 4, 2 and 1 wide, so 4x4 is level 2 and three remain. DXT1 can't be
    // resampled, as Refusals shows, so success here depends on finding the stored level.
    ASSERT_TRUE(cube.createCube(16, 16, Image::IMAGE_FORMAT_DXT1, 5));
    for (size_t i = 0; i < cube.getSize(); i++)
        cube.getPixels()[i] = (unsigned char)(i * 7);
    Image stored = cube;
    ASSERT_EQ(cube.resize(4, 4), 1);
    EXPECT_EQ(cube.getNumMipmaps(), 3);
    for (int face = 0; face < 6; face++)
        for (int level = 0; level < 3; level++)
            EXPECT_EQ(samples(cube, face, level), samples(stored, face, level + 2));

    Image volume;
    // Depth halves along with the other sides: 8x8x4, 4x4x2, 2x2x1, 1x1x1. The 2x2 level therefore
    // has depth 1 and one smaller level after it.
    ASSERT_TRUE(volume.create3D(8, 8, 4, Image::IMAGE_FORMAT_R8, 4));
    ASSERT_EQ(volume.resize(2, 2), 1);
    EXPECT_EQ(volume.getDepth(), 1);
    EXPECT_EQ(volume.getNumMipmaps(), 2);
}

// The box shrink with the Part's steps: 4 to 2 is a step of 3, so the first target pixel
// averages a 3x3 block and the second the single pixel left; a target one pixel wide takes
// the whole source width.
TEST(ImageResize, ShrinksByBlocksOfTheStep) {
    // The steps expected here fit (source - 1) / (target - 1): 3 / 1 = 3 for 4 to 2, and 4 / 1 = 4
    // for the 5 to 2 rows below. Blocks at the right and bottom are cut at the image edge and
    // divided by the pixels they really hold: 71 is the mean of 31, 71 and 111.
    Image image;
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
    for (int i = 0; i < 16; i++)
        image.getPixels()[i] = (unsigned char)(i * 10 + 1);
    ASSERT_EQ(image.resize(2, 2), 1);
    // (1 + 11 + 21 + 41 + 51 + 61 + 81 + 91 + 101) / 9 = 51; (3, 3) is 151.
    EXPECT_EQ(samples(image), (std::vector<double>{51, 71, 131, 151}));

    ASSERT_TRUE(image.create2D(3, 5, Image::IMAGE_FORMAT_R16));
    for (int i = 0; i < 15; i++)
        image.set2D(i % 3, i / 3, 1000 * i + 1, 0, 0, 0);
    ASSERT_EQ(image.resize(1, 2), 1);
    // Step 3 across, 4 down: rows 0 to 3 (12 pixels averaging 5500 + 1), then row 4 alone.
    EXPECT_EQ(samples(image), (std::vector<double>{5501, 13001}));

    // The two pixels not set are expected to be zero after create2D(): (1 + 0 + 0 + 2) / 4 = 0.75.
    ASSERT_TRUE(image.create2D(2, 2, Image::IMAGE_FORMAT_R32F));
    image.set2D(0, 0, Image::Pixel(1.0f, 0.0f, 0.0f, 0.0f));
    image.set2D(1, 1, Image::Pixel(2.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_EQ(image.resize(1, 1), 1);
    EXPECT_EQ(samples(image), (std::vector<double>{0.75}));
}

TEST(ImageResize, GrowsInThirdsTruncated) {
    Image image;
    ASSERT_TRUE(image.create2D(2, 2, Image::IMAGE_FORMAT_R8));
    image.set2D(0, 0, 0, 0, 0, 0);
    image.set2D(1, 0, 100, 0, 0, 0);
    image.set2D(0, 1, 200, 0, 0, 0);
    image.set2D(1, 1, 255, 0, 0, 0);
    // Target column x reads source column x / 3, so columns 0 and 3 fall exactly on source pixels
    // and must return them unchanged, while 1 and 2 are mixed.
    ASSERT_EQ(image.resize(4, 4), 1);
    EXPECT_EQ(image.get2D(0, 0).i[0], 0);
    EXPECT_EQ(image.get2D(3, 0).i[0], 100);
    EXPECT_EQ(image.get2D(0, 3).i[0], 200);
    EXPECT_EQ(image.get2D(3, 3).i[0], 255);
    EXPECT_EQ(image.get2D(1, 0).i[0], 33); // 100 / 3 truncated
    EXPECT_EQ(image.get2D(2, 0).i[0], 66);
}

TEST(ImageResize, HalfImagesWorkThroughFloat) {
    Image image = random2D(5, 4, Image::IMAGE_FORMAT_RGBA32F);
    // Both images start from the same pixels, and the float one serves as the reference, so only
    // the rounding to half precision can separate the results.
    Image half = image;
    ASSERT_TRUE(half.convertToFormat(Image::IMAGE_FORMAT_RGBA16F));
    ASSERT_EQ(image.resize(9, 7), 1);
    ASSERT_EQ(half.resize(9, 7), 1);
    EXPECT_EQ(half.getFormat(), Image::IMAGE_FORMAT_RGBA16F);
    ASSERT_TRUE(half.convertToFormat(Image::IMAGE_FORMAT_RGBA32F));
    // Halves between 0.5 and 1 are 1/2048, about 0.0005, apart. The tolerance leaves room for
    // rounding both the source and the result.
    expectNear(samples(half), samples(image), 1e-3);
}

TEST(ImageResize, ResamplesEachCubeFace) {
    // The stored levels are 8x8 and 4x4, so 5x3 forces a resample. Comparing each face with a lone
    // 2D image shows that resize, unlike the cube blur, doesn't mix in pixels of neighbouring
    // faces.
    Image cube = randomImage(Image::IMAGE_CUBE, 8, 8, Image::IMAGE_FORMAT_RGB8, 2);
    Image source = cube;
    ASSERT_EQ(cube.resize(5, 3), 1);
    EXPECT_EQ(cube.getType(), Image::IMAGE_CUBE);
    EXPECT_EQ(cube.getNumMipmaps(), 1);
    for (int face = 0; face < 6; face++) {
        Image plane;
        ASSERT_TRUE(plane.create2D(8, 8, Image::IMAGE_FORMAT_RGB8));
        std::memcpy(plane.getPixels(), source.getPixels(face, 0), source.getMipmapSize(0));
        ASSERT_EQ(plane.resize(5, 3), 1);
        EXPECT_EQ(samples(cube, face), samples(plane)) << "face " << face;
    }
}

TEST(ImageResize, Refusals) {
    LogRecorder log;
    Image image;
    EXPECT_EQ(image.resize(4, 4), 0);
    EXPECT_EQ(log.errors, "Image::resize(): image is not loaded\n");

    struct Case {
        int type, format, width, height;
        const char *error;
    };
    // The images are 8x8 with levels 8, 4, 2 and 1. The size 6x6 is chosen because it isn't
    // stored: a stored size would succeed even for the formats and types refused here. In the last
    // case 2^30 x 2^30 pixels of 16 bytes make 2^64 bytes, which wraps to 0 in a 64-bit size, so
    // the check can't rely on a plain product.
    const Case cases[] = {
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_DXT1, 6, 6,
         "Image::resize(): can't resize DXT1 image\n"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_R5G6B5, 6, 6,
         "Image::resize(): can't resize R5G6B5 image\n"},
        {Image::IMAGE_3D, Image::IMAGE_FORMAT_R8, 6, 6, "Image::resize(): can't resize 3D image\n"},
        {Image::IMAGE_2D_ARRAY, Image::IMAGE_FORMAT_R8, 6, 6,
         "Image::resize(): can't resize 2D_Array image\n"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_R8, 0, 6, "Image::resize(): bad image size 0x6\n"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_R8, 6, -1, "Image::resize(): bad image size 6x-1\n"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA32F, 1 << 30, 1 << 30,
         "Image::resize(): image is too large\n"},
    };
    for (const Case &c : cases) {
        Image image;
        if (c.type == Image::IMAGE_3D)
            ASSERT_TRUE(image.create3D(8, 8, 8, c.format, 4));
        else if (c.type == Image::IMAGE_2D_ARRAY)
            ASSERT_TRUE(image.create2DArray(8, 8, 3, c.format, 4));
        else
            ASSERT_TRUE(image.create2D(8, 8, c.format, 4));
        // The copy proves that a refusal leaves the image as it was, with its level count and its
        // pixels.
        Image before = image;
        log.clear();
        EXPECT_EQ(image.resize(c.width, c.height), 0);
        EXPECT_EQ(log.errors, c.error);
        EXPECT_EQ(image.getNumMipmaps(), 4);
        EXPECT_EQ(samples(image), samples(before));
    }
}

/******************************************************************************\
 *
 * blur
 *
\******************************************************************************/

// Vertically, then horizontally, integer means floored after each pass.
const char *UNIFORM = "size = 2 * int(args[0]) + 1\n"
                      "integer = a.dtype.kind == 'u'\n"
                      "out = a.astype(np.float64)\n"
                      "for axis in (0, 1):\n"
                      "    out = ndimage.uniform_filter1d(out, size, axis=axis, mode='nearest')\n"
                      "    if integer:\n"
                      "        out = np.floor(out + 1e-9)\n";

// The window is 2 * radius + 1 samples, and mode='nearest' repeats the edge pixel outside the
// image. The 1e-9 in the script keeps a whole mean that floating point brings out slightly low,
// such as 50.9999999999, from being floored to 50.
TEST(ImageBlur, MatchesScipyUniformFilter) {
    struct Case {
        int format;
        int width, height, radius;
        double tolerance;
    };
    // Integer cases allow no difference at all, so the order of the passes and the floor after
    // each one matter. Radius 9 on a 5x4 image checks windows larger than the image. Radius 40000
    // gives a window of 80001 samples, whose sum can reach 80001 * 65535, about 5.2 billion, more
    // than 32 bits hold.
    const Case cases[] = {
        {Image::IMAGE_FORMAT_R8, 17, 11, 1, 0.0},     {Image::IMAGE_FORMAT_RGBA8, 9, 13, 3, 0.0},
        {Image::IMAGE_FORMAT_RG16, 7, 6, 2, 0.0},     {Image::IMAGE_FORMAT_RGB8, 5, 4, 9, 0.0},
        {Image::IMAGE_FORMAT_R32F, 12, 10, 2, 1e-5},  {Image::IMAGE_FORMAT_RGBA32F, 6, 9, 4, 1e-5},
        {Image::IMAGE_FORMAT_R16, 1, 6, 1, 0.0},
        // Windows past the 16-bit range, and wide ones over 8-bit and 16-bit sums.
        {Image::IMAGE_FORMAT_R16, 5, 4, 40000, 0.0},  {Image::IMAGE_FORMAT_RG16, 8, 5, 300, 0.0},
        {Image::IMAGE_FORMAT_R8, 6, 7, 5000, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " radius " << c.radius);
        // A second level is stored so that the check below can see the blur drop it; the radius
        // doubles as the seed.
        Image image = random2D(c.width, c.height, c.format, 2, c.radius);
        std::vector<double> theirs = numpy(UNIFORM, image, {std::to_string(c.radius)});
        ASSERT_EQ(image.blur(c.radius), 1);
        EXPECT_EQ(image.getNumMipmaps(), 1);
        expectNear(samples(image), theirs, c.tolerance);
    }
}

TEST(ImageBlur, SpreadsOnePixelOverItsSquare) {
    Image image;
    ASSERT_TRUE(image.create2D(5, 5, Image::IMAGE_FORMAT_R8, 3));
    image.set2D(2, 2, 255, 0, 0, 0);
    Image before = image;
    // Radius 0 is accepted, not refused: the pixels stay, but the other levels go, as with any
    // blur.
    ASSERT_EQ(image.blur(0), 1);
    EXPECT_EQ(image.getNumMipmaps(), 1);
    EXPECT_EQ(samples(image), samples(before, 0, 0));

    // The vertical pass spreads 255 over three rows as 85, and the horizontal one turns 85 / 3
    // into 28 after truncation. The nine pixels of the 3x3 square get 28 and the rest stay 0.
    ASSERT_EQ(image.blur(1), 1);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(image.get2D(x, y).i[0], std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 ? 28 : 0)
                << x << " " << y;
}

TEST(ImageBlur, HalfImagesWorkThroughFloat) {
    Image image = random2D(6, 5, Image::IMAGE_FORMAT_RG32F);
    Image half = image;
    ASSERT_TRUE(half.convertToFormat(Image::IMAGE_FORMAT_RG16F));
    ASSERT_EQ(image.blur(2), 1);
    ASSERT_EQ(half.blur(2), 1);
    EXPECT_EQ(half.getFormat(), Image::IMAGE_FORMAT_RG16F);
    ASSERT_TRUE(half.convertToFormat(Image::IMAGE_FORMAT_RG32F));
    // The comparison is made after converting back to 32-bit floats, because samples() has no
    // decoding for halves.
    expectNear(samples(half), samples(image), 1e-3);
}

// The neighbourhoods themselves are checked against Mesa's cube sampler (ImageBlurGLTest); here
// the blur keeps a uniform cube uniform, and a pixel on an edge spreads onto the next face.
TEST(ImageBlur, CubesBlurAcrossTheirSeams) {
    Image cube;
    ASSERT_TRUE(cube.createCube(4, 4, Image::IMAGE_FORMAT_RGBA16, 3));
    ASSERT_TRUE(cube.set(0, 1234));
    ASSERT_TRUE(cube.set(3, 60000));
    Image before = cube;
    // A radius of 3 means a window 7 pixels wide on faces of 4, so windows reach over the seams.
    // The mean of equal integers is exact, so the result must match to the last unit, with no loss
    // from truncation.
    ASSERT_EQ(cube.blur(3), 1);
    EXPECT_EQ(cube.getNumMipmaps(), 1);
    EXPECT_EQ(samples(cube), samples(before, 0, 0));

    // The last column of +Z meets the first column of +X.
    ASSERT_TRUE(cube.createCube(4, 4, Image::IMAGE_FORMAT_R8));
    // With radius 1 the pixel counts for a ninth in each window that holds it: 90 / 9 = 10. That
    // goes for column 2 of its own face and column 0 of face 0 across the seam, while face 1 lies
    // out of reach and stays 0.
    cube.setCube(3, 1, 4, 90, 0, 0, 0);
    ASSERT_EQ(cube.blur(1), 1);
    EXPECT_EQ(cube.getCube(0, 1, 0).i[0], 10);
    EXPECT_EQ(cube.getCube(2, 1, 4).i[0], 10);
    EXPECT_EQ(cube.getCube(3, 1, 1).i[0], 0);
}

TEST(ImageBlur, Refusals) {
    LogRecorder log;
    struct Case {
        int type, format, width, radius;
        const char *error;
    };
    // Type -1 matches none of the creation branches below, so the image stays empty for the first
    // case. The last case needs a cube that createCube() accepts at 8x4 and blur() then refuses
    // for not being square.
    const Case cases[] = {
        {-1, Image::IMAGE_FORMAT_R8, 4, 1, "Image::blur(): image is not loaded\n"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_ATI2, 4, 1, "Image::blur(): can't blur ATI2 image\n"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_RGBA4, 4, 1,
         "Image::blur(): can't blur RGBA4 image\n"},
        {Image::IMAGE_3D, Image::IMAGE_FORMAT_R8, 4, 1, "Image::blur(): can't blur 3D image\n"},
        {Image::IMAGE_2D_ARRAY, Image::IMAGE_FORMAT_R8, 4, 1,
         "Image::blur(): can't blur 2D_Array image\n"},
        {Image::IMAGE_2D, Image::IMAGE_FORMAT_R8, 4, -1, "Image::blur(): bad blur radius -1\n"},
        {Image::IMAGE_CUBE, Image::IMAGE_FORMAT_R8, 8, 1,
         "Image::blur(): can't blur 8x4 Cube image\n"},
    };
    for (const Case &c : cases) {
        Image image;
        if (c.type == Image::IMAGE_3D)
            ASSERT_TRUE(image.create3D(c.width, 4, 4, c.format, 2));
        else if (c.type == Image::IMAGE_2D_ARRAY)
            ASSERT_TRUE(image.create2DArray(c.width, 4, 2, c.format, 2));
        else if (c.type == Image::IMAGE_CUBE)
            ASSERT_TRUE(image.createCube(c.width, 4, c.format, 2));
        else if (c.type == Image::IMAGE_2D) {
            ASSERT_TRUE(image.create2D(c.width, 4, c.format, 2));
        }
        // Clearing here limits the comparison to what blur() itself logs; the whole text is
        // compared, so an extra message would fail too.
        log.clear();
        EXPECT_EQ(image.blur(c.radius), 0);
        EXPECT_EQ(log.errors, c.error);
        // An empty image has no level count worth checking; for the others, both levels must
        // survive the refusal.
        if (image.isLoaded()) {
            EXPECT_EQ(image.getNumMipmaps(), 2);
        }
    }
}

/******************************************************************************\
 *
 * createMipmaps
 *
\******************************************************************************/

// Level 1 of a random RGB8 or RGBA8 image as a peer's shrink by two makes it. ImageMagick
// weighs colours by alpha, so it gets RGB8 only.
std::vector<double> peerHalf(const Image &image, bool vips) {
    std::string in = tempPath("mip_in.raw"), work = tempPath("mip.v"), out = tempPath("mip.raw");
    writeBytes(in, Bytes(image.getPixels(), image.getPixels() + image.getMipmapSize(0)));
    std::string w = std::to_string(image.getWidth()), h = std::to_string(image.getHeight());
    if (vips) {
        // Raw pixels carry no header, so width, height and bands are passed along. The pixel size
        // can stand for the band count because samples are one byte here.
        tool({"vips", "rawload", in, work, w, h, std::to_string(image.getPixelSize())});
        tool({"vips", "shrink", work, out, "2", "2"});
    } else {
        tool({"convert", "-size", w + "x" + h, "-depth", "8", "rgb:" + in, "-scale", "50%",
              "-depth", "8", "rgb:" + out});
    }
    Bytes bytes = readBytes(out);
    // The ImageMagick path doesn't write `work`; std::remove() then just returns an error, which
    // is ignored.
    for (const std::string &path : {in, work, out})
        std::remove(path.c_str());
    return std::vector<double>(bytes.begin(), bytes.end());
}

TEST(ImageMipmaps, BoxLevelsMatchVipsAndImageMagick) {
    for (int format : {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_RGB8}) {
        // Both sides are even, so each pixel of level 1 has a full 2x2 block and the treatment of
        // odd edges doesn't enter. The chain is 24x16, 12x8, 6x4, 3x2, 1x1, hence five levels.
        Image image = random2D(24, 16, format);
        std::vector<double> vips = peerHalf(image, true);
        std::vector<double> magick;
        if (format == Image::IMAGE_FORMAT_RGB8)
            magick = peerHalf(image, false);
        ASSERT_EQ(image.createMipmaps(), 1);
        EXPECT_EQ(image.getFormat(), format);
        ASSERT_EQ(image.getNumMipmaps(), 5);
        // One unit of tolerance allows for peers that round where createMipmaps() truncates.
        expectNear(samples(image, 0, 1), vips, 1.0);
        if (format == Image::IMAGE_FORMAT_RGB8)
            expectNear(samples(image, 0, 1), magick, 1.0);
    }
}

const char *POWER_MEAN = "g = float(args[0])\n"
                         "p = (a.astype(np.float64) / 65535) ** g\n"
                         "m = (p[0::2, 0::2] + p[0::2, 1::2] + p[1::2, 0::2] + p[1::2, 1::2]) / 4\n"
                         "out = m ** (1 / g) * 65535\n";

// The script scales samples to 0..1, raises them to the gamma, averages each 2x2 block and takes
// the root. Its slices pair up only when both sides are even, as 16x10 is. The result isn't
// rounded, hence the tolerance of one unit.
TEST(ImageMipmaps, GammaIsNumpysPowerMean) {
    Image image = random2D(16, 10, Image::IMAGE_FORMAT_RG16);
    std::vector<double> theirs = numpy(POWER_MEAN, image, {"2.2"});
    ASSERT_EQ(image.createMipmaps(Image::IMAGE_FILTER_BOX, 2.2f), 1);
    expectNear(samples(image, 0, 1), theirs, 1.0);

    Image two;
    ASSERT_TRUE(two.create2D(2, 2, Image::IMAGE_FORMAT_R16));
    two.set2D(0, 1, 65535, 0, 0, 0);
    two.set2D(1, 1, 65535, 0, 0, 0);
    Image linear = two;
    ASSERT_EQ(two.createMipmaps(Image::IMAGE_FILTER_BOX, 2.2f), 1);
    // Two of the four pixels are full and two zero, so the mean of the powers is 0.5 and its root
    // about 0.73, which gives about 47823. Without gamma, 131070 / 4 = 32767.5 is truncated to
    // 32767 below.
    EXPECT_EQ(samples(two, 0, 1), std::vector<double>{double(int(65535 * std::pow(0.5, 1 / 2.2)))});
    ASSERT_EQ(linear.createMipmaps(), 1);
    EXPECT_EQ(samples(linear, 0, 1), std::vector<double>{32767});
}

TEST(ImageMipmaps, ChainLengthsAndOddSizes) {
    Image image;
    ASSERT_TRUE(image.create2D(16, 4, Image::IMAGE_FORMAT_R8));
    ASSERT_EQ(image.createMipmaps(), 1);
    // The longer side sets the length: 16 needs five levels, and the height stays at 1 once it
    // gets there.
    ASSERT_EQ(image.getNumMipmaps(), 5);
    const int sizes[5][2] = {{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (int level = 0; level < 5; level++) {
        EXPECT_EQ(image.getWidth(level), sizes[level][0]);
        EXPECT_EQ(image.getHeight(level), sizes[level][1]);
    }

    // One column: rows 2y and 2y + 1 make row y (the samples repeat across).
    ASSERT_TRUE(image.create2D(1, 8, Image::IMAGE_FORMAT_R16));
    for (int y = 0; y < 8; y++)
        image.set2D(0, y, 1000 * y, 0, 0, 0);
    ASSERT_EQ(image.createMipmaps(), 1);
    ASSERT_EQ(image.getNumMipmaps(), 4);
    EXPECT_EQ(samples(image, 0, 1), (std::vector<double>{500, 2500, 4500, 6500}));
    // Level 2 holds (500 + 2500) / 2 = 1500 and (4500 + 6500) / 2 = 5500, and level 3 their mean,
    // 3500.
    EXPECT_EQ(samples(image, 0, 3), std::vector<double>{3500});

    // A last odd column and row are dropped: 3x3 halves to the top-left 2x2.
    ASSERT_TRUE(image.create2D(3, 3, Image::IMAGE_FORMAT_R32F));
    for (int i = 0; i < 9; i++)
        image.set2D(i % 3, i / 3, Image::Pixel(float(i), 0.0f, 0.0f, 0.0f));
    ASSERT_EQ(image.createMipmaps(), 1);
    EXPECT_EQ(samples(image, 0, 1), std::vector<double>{2.0}); // (0 + 1 + 3 + 4) / 4
}

TEST(ImageMipmaps, PointAndBoxThroughSixteenBits) {
    Image image;
    ASSERT_TRUE(image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8));
    image.set2D(0, 0, 10, 20, 30, 40);
    image.set2D(1, 0, 11, 21, 31, 41);
    image.set2D(0, 1, 12, 22, 32, 42);
    image.set2D(1, 1, 14, 24, 34, 44);
    Image point = image;
    // The point filter keeps the top-left pixel of each block without averaging, so the result is
    // exactly pixel (0, 0).
    ASSERT_EQ(point.createMipmaps(Image::IMAGE_FILTER_POINT), 1);
    EXPECT_EQ(samples(point, 0, 1), (std::vector<double>{10, 20, 30, 40}));
    // (10 + 11 + 12 + 14) * 257 / 4 = 3019 (truncated) and back: 3019 * 255 / 65535 = 11.
    ASSERT_EQ(image.createMipmaps(), 1);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(samples(image, 0, 1), (std::vector<double>{11, 21, 31, 41}));
}

TEST(ImageMipmaps, EveryTypeBuildsEachLayer) {
    // 3D levels average 8 samples: 2x2x2 to 1x1x1.
    Image volume;
    ASSERT_TRUE(volume.create3D(2, 2, 2, Image::IMAGE_FORMAT_R16));
    // The index counts x fastest, then y, then z, so each of the eight voxels is set once. Their
    // mean is 1000 * 3.5 + 1 = 3501, and an average over a single slice would give 1501 or 5501
    // instead.
    for (int i = 0; i < 8; i++)
        volume.set3D(i % 2, i / 2 % 2, i / 4, 1000 * i + 1, 0, 0, 0);
    ASSERT_EQ(volume.createMipmaps(), 1);
    EXPECT_EQ(samples(volume, 0, 1), std::vector<double>{3501});

    // The random values are made as floats and then converted, so that each half is a finite
    // number from 0 to 1 and not an arbitrary bit pattern.
    Image cube = randomImage(Image::IMAGE_CUBE, 4, 4, Image::IMAGE_FORMAT_RGBA32F);
    ASSERT_TRUE(cube.convertToFormat(Image::IMAGE_FORMAT_RGBA16F));
    Image face;
    ASSERT_TRUE(face.create2D(4, 4, Image::IMAGE_FORMAT_RGBA16F));
    ASSERT_EQ(cube.createMipmaps(), 1);
    EXPECT_EQ(cube.getFormat(), Image::IMAGE_FORMAT_RGBA16F);
    ASSERT_EQ(cube.getNumMipmaps(), 3);
    for (int f = 0; f < 6; f++) {
        std::memcpy(face.getPixels(), cube.getPixels(f, 0), face.getMipmapSize(0));
        // createMipmaps() works in place, so it runs on a copy; `face` keeps its single level and
        // can take the next face's pixels.
        Image single = face;
        ASSERT_EQ(single.createMipmaps(), 1);
        for (int level = 1; level < 3; level++)
            EXPECT_EQ(samples(cube, f, level), samples(single, 0, level)) << f << " " << level;
    }
}

TEST(ImageMipmaps, Refusals) {
    LogRecorder log;
    Image image;
    EXPECT_EQ(image.createMipmaps(), 0);
    EXPECT_EQ(log.errors, "Image::createMipmaps(): image is not loaded\n");
    for (int format : {Image::IMAGE_FORMAT_DXT5, Image::IMAGE_FORMAT_RGB10A2}) {
        // The same image is created anew for each format, replacing what the previous round left.
        ASSERT_TRUE(image.create2D(8, 8, format));
        log.clear();
        EXPECT_EQ(image.createMipmaps(), 0);
        EXPECT_EQ(log.errors, std::string("Image::createMipmaps(): can't create mipmaps for ") +
                                  image.getFormatName() + " image\n");
        // A refused call must not leave a partly built chain: the single level is still all there
        // is.
        EXPECT_EQ(image.getNumMipmaps(), 1);
    }
}

} // namespace
