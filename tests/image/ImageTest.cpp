// Image: the header, the format table, the storage layout and its sizes, creation with its
// refusals, copying, and the file front ends while no file format exists.
#include "image/Image.h"

#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Creates an image of any type: third is the depth of a 3D image and the layer count of an
// array, and is ignored for 2D and cube images.
int create(Image &image, int type, int width, int height, int third, int format, int mipmaps,
           int allocate = 1) {
    // The result of the create call is passed back unchanged, so a caller sees 0 for a refusal.
    // The 1 after mipmaps asks for a zeroed buffer, and allocate 0 describes the image without
    // giving it one. A type that is none of the first three cases is created as 2D.
    switch (type) {
    case Image::IMAGE_3D:
        return image.create3D(width, height, third, format, mipmaps, 1, allocate);
    case Image::IMAGE_CUBE:
        return image.createCube(width, height, format, mipmaps, 1, allocate);
    case Image::IMAGE_2D_ARRAY:
        return image.create2DArray(width, height, third, format, mipmaps, 1, allocate);
    default:
        return image.create2D(width, height, format, mipmaps, 1, allocate);
    }
}

// What a new image and a cleared one have in common: the header of a 1x1 RGBA8 2D image with one
// level and one layer, but no buffer behind it.
void expectCleared(const Image &image) {
    EXPECT_FALSE(image.isLoaded());
    EXPECT_STREQ(image.getTypeName(), "2D");
    EXPECT_STREQ(image.getFormatName(), "RGBA8");
    EXPECT_EQ(image.getWidth(), 1);
    EXPECT_EQ(image.getHeight(), 1);
    EXPECT_EQ(image.getDepth(), 1);
    EXPECT_EQ(image.getNumMipmaps(), 1);
    EXPECT_EQ(image.getNumLayers(), 1);
}

TEST(Image, ClearedState) {
    Image image;
    expectCleared(image);
    // This image differs from the cleared state in type, format, width, height, depth, level count
    // and buffer, so a field that clear() forgot would show up in the second check.
    ASSERT_TRUE(image.create3D(4, 4, 4, Image::IMAGE_FORMAT_RG16F, 3));
    image.clear();
    expectCleared(image);
}

TEST(Image, FormatTable) {
    struct Format {
        const char *name;
        int size;
    };
    // The format id is the index into this table, so the rows must stay in the order of the ids.
    // There are 34 of them, 0 to 33. A new format without a row would leave a null name and size 0
    // at the end, and its checks would fail.
    const Format formats[Image::NUM_IMAGE_FORMATS] = {
        {"R8", 1},       {"RG8", 2},     {"RGB8", 3},   {"RGBA8", 4},  {"R16", 2},
        {"RG16", 4},     {"RGB16", 6},   {"RGBA16", 8}, {"R16F", 2},   {"RG16F", 4},
        {"RGB16F", 6},   {"RGBA16F", 8}, {"R32F", 4},   {"RG32F", 8},  {"RGB32F", 12},
        {"RGBA32F", 16}, {"R5G6B5", 2},  {"RGBA4", 2},  {"RGB5A1", 2}, {"RGB10A2", 4},
        {"DXT1", 8},     {"DXT3", 16},   {"DXT5", 16},  {"ATI1", 8},   {"ATI2", 16},
        {"ETC1", 8},     {"ETC2", 8},    {"ETC5", 16},  {"EAC1", 8},   {"EAC2", 16},
        {"ATC1", 8},     {"ATC3", 16},   {"ATC5", 16},  {"PVR4", 8},
    };
    Image image;
    for (int id = 0; id < Image::NUM_IMAGE_FORMATS; id++) {
        SCOPED_TRACE(formats[id].name);
        // The same image is created again for each format, so each round also replaces the layout
        // of the format before it.
        ASSERT_TRUE(image.create2D(8, 8, id));
        EXPECT_EQ(image.getFormat(), id);
        EXPECT_STREQ(image.getFormatName(), formats[id].name);
        // For raw formats the size is the bytes of one pixel, for compressed ones the bytes of one
        // block. Both getters must return the same number.
        EXPECT_EQ(image.getPixelSize(), formats[id].size);
        EXPECT_EQ(image.getBlockSize(), formats[id].size);
        // The predicates are id ranges: 0-3 bytes, 4-7 shorts, 8-11 halves, 12-15 floats, 16-19
        // packed, 20-33 compressed. Raw means not compressed, so packed formats such as R5G6B5
        // (16) count as raw. Compressed formats also answer yes to isUCharFormat(). Inserting a
        // format in the middle shifts these limits.
        EXPECT_EQ(image.isRawFormat(), id <= 19);
        EXPECT_EQ(image.isUCharFormat(), id <= 3 || id >= 20);
        EXPECT_EQ(image.isUShortFormat(), id >= 4 && id <= 7);
        EXPECT_EQ(image.isHalfFormat(), id >= 8 && id <= 11);
        EXPECT_EQ(image.isFloatFormat(), id >= 12 && id <= 15);
        EXPECT_EQ(image.isCombinedFormat(), id >= 16 && id <= 19);
        EXPECT_EQ(image.isCompressedFormat(), id >= 20);
    }
}

TEST(Image, TypesAndLayers) {
    struct Case {
        int type;
        const char *name;
        int layers;
        int depth;
    };
    // Each type gets the same third value, 5. A 3D image must keep it as depth, an array as
    // layers, while the 2D image stays at 1 and 1 and the cube has its fixed 6 faces.
    const Case cases[] = {
        {Image::IMAGE_2D, "2D", 1, 1},
        {Image::IMAGE_3D, "3D", 1, 5},
        {Image::IMAGE_CUBE, "Cube", 6, 1},
        {Image::IMAGE_2D_ARRAY, "2D_Array", 5, 1},
    };
    for (const Case &c : cases) {
        Image image;
        ASSERT_TRUE(create(image, c.type, 8, 4, 5, Image::IMAGE_FORMAT_RGB8, 2));
        EXPECT_EQ(image.getType(), c.type);
        EXPECT_STREQ(image.getTypeName(), c.name);
        EXPECT_EQ(image.getNumLayers(), c.layers);
        EXPECT_EQ(image.getDepth(), c.depth);
        EXPECT_EQ(image.getNumMipmaps(), 2);
        EXPECT_TRUE(image.isLoaded());
    }
}

TEST(Image, MipmapDimensionsStopAtOne) {
    Image image;
    // Each dimension halves by itself and stops at 1. Height reaches 1 at level 2 while width goes
    // on to level 4, so 16x4 has a chain of five levels.
    ASSERT_TRUE(image.create2D(16, 4, Image::IMAGE_FORMAT_R8, 5));
    const int widths[] = {16, 8, 4, 2, 1};
    const int heights[] = {4, 2, 1, 1, 1};
    for (int level = 0; level < 5; level++) {
        EXPECT_EQ(image.getWidth(level), widths[level]);
        EXPECT_EQ(image.getHeight(level), heights[level]);
        EXPECT_EQ(image.getDepth(level), 1);
    }
    // Levels far beyond the chain must still answer 1. In C++ shifting a 32-bit int by 40 is
    // undefined, so a bare width >> level would not do for the second check.
    EXPECT_EQ(image.getWidth(31), 1);
    EXPECT_EQ(image.getHeight(40), 1);
}

TEST(Image, StorageLayout) {
    struct Case {
        const char *what;
        int type, width, height, third, format, mipmaps;
        // The size covers the whole image with its layers and levels. The fields from mipmap_size
        // on describe the one level named here, and offset counts from the start of its own layer.
        size_t size;
        int level;
        size_t mipmap_size, offset, row_size;
    };
    const int C = Image::IMAGE_CUBE, D2 = Image::IMAGE_2D, D3 = Image::IMAGE_3D;
    const int A = Image::IMAGE_2D_ARRAY;
    // In the first case one face takes (4096 + 1024 + 256 + 64 + 16 + 4 + 1) * 4 = 21844 bytes,
    // and level 2 is 16x16x4 = 1024 bytes after 16384 + 4096. Block formats round up to whole
    // blocks, so DXT1 5x5 needs 2x2 blocks of 8 bytes. The depth of a volume halves with the
    // levels: 2x2x8 gives 32, 4, 2 and 1 bytes. The layers of an array do not halve: R16F 8x8
    // takes 128 + 32 + 8 + 2 = 170 bytes for each of 3 layers.
    const Case cases[] = {
        {"cube 64 RGBA8, 7 levels", C, 64, 64, 1, Image::IMAGE_FORMAT_RGBA8, 7, 6 * 21844, 2, 1024,
         16384 + 4096, 64},
        {"PVR4 4x4 is 2x2 blocks", D2, 4, 4, 1, Image::IMAGE_FORMAT_PVR4, 1, 32, 0, 32, 0, 8},
        {"PVR4 level of 1x1", D2, 8, 8, 1, Image::IMAGE_FORMAT_PVR4, 4, 4 * 32, 3, 32, 96, 8},
        {"DXT1 5x5 is 2x2 blocks", D2, 5, 5, 1, Image::IMAGE_FORMAT_DXT1, 1, 32, 0, 32, 0, 16},
        {"DXT1 1x1 is one block", D2, 1, 1, 1, Image::IMAGE_FORMAT_DXT1, 1, 8, 0, 8, 0, 8},
        {"DXT5 8x4 array of 3", A, 8, 4, 3, Image::IMAGE_FORMAT_DXT5, 1, 3 * 32, 0, 32, 0, 32},
        {"3D RGB8 4x4x4, 3 levels", D3, 4, 4, 4, Image::IMAGE_FORMAT_RGB8, 3, 192 + 24 + 3, 1, 24,
         192, 6},
        {"3D keeps depth past width", D3, 2, 2, 8, Image::IMAGE_FORMAT_R8, 4, 32 + 4 + 2 + 1, 3, 1,
         38, 1},
        {"array R16F 8x8x3, 4 levels", A, 8, 8, 3, Image::IMAGE_FORMAT_R16F, 4, 3 * 170, 3, 2, 168,
         2},
        {"2D RGB32F 5x3", D2, 5, 3, 1, Image::IMAGE_FORMAT_RGB32F, 1, 180, 0, 180, 0, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        ASSERT_TRUE(create(image, c.type, c.width, c.height, c.third, c.format, c.mipmaps));
        EXPECT_EQ(image.getSize(), c.size);
        EXPECT_EQ(image.getMipmapSize(c.level), c.mipmap_size);
        EXPECT_EQ(image.getOffset(c.level), c.offset);
        EXPECT_EQ(image.getRowSize(c.level), c.row_size);
        EXPECT_EQ(image.getPixels(c.level) - image.getPixels(), ptrdiff_t(c.offset));
        // Layers follow one another, each with its complete mipmap chain. For the R16F array,
        // layer 2 starts at 2 * 170 = 340 and its level 3 at 340 + 168 = 508.
        size_t layer = c.size / size_t(image.getNumLayers());
        int last = image.getNumLayers() - 1;
        EXPECT_EQ(size_t(image.getPixels(last, c.level) - image.getPixels()),
                  size_t(last) * layer + c.offset);
    }
    // The loop looks only at the last layer, so this checks one in the middle: face 3 begins after
    // three whole chains.
    Image cube;
    ASSERT_TRUE(cube.createCube(64, 64, Image::IMAGE_FORMAT_RGBA8, 7));
    EXPECT_EQ(cube.getPixels(3, 0) - cube.getPixels(), 3 * 21844);
}

// Random images of every type and format: the levels of every layer tile the buffer exactly.
// Each (layer, level) is filled with its own byte through getPixels; AddressSanitizer catches a
// region past the end, and the byte counts catch regions that overlap or leave gaps.
TEST(Image, LevelsAndLayersTileTheBuffer) {
    // The seed is fixed, so a failure comes back on the next run. The draw uses the upper bits
    // because the low bits of such a generator repeat after short periods.
    unsigned int seed = 29;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(range));
    };
    for (int n = 0; n < 400; n++) {
        int type = next(Image::NUM_IMAGE_TYPES);
        int format = next(Image::NUM_IMAGE_FORMATS);
        int width = 1 + next(40), height = 1 + next(40), third = 1 + next(7);
        // Depth lengthens the chain only for a 3D image, since layers do not shrink. The bit width
        // of the largest dimension is the length of the full chain: 40 gives 6 levels (40, 20, 10,
        // 5, 2, 1). The draw therefore stays within what creation accepts.
        int largest = std::max(width, std::max(height, type == Image::IMAGE_3D ? third : 1));
        int mipmaps = 1 + next(std::bit_width(unsigned(largest)));
        Image image;
        ASSERT_TRUE(create(image, type, width, height, third, format, mipmaps));
        SCOPED_TRACE(testing::Message()
                     << image.getTypeName() << " " << image.getFormatName() << " " << width << "x"
                     << height << "x" << third << " " << mipmaps << " levels");
        std::vector<size_t> counts(256, 0);
        int region = 0;
        for (int layer = 0; layer < image.getNumLayers(); layer++) {
            for (int level = 0; level < mipmaps; level++, region++) {
                // With at most 7 layers of 6 levels there are no more than 42 regions, so each has
                // a byte of its own. A region that overlaps an earlier one overwrites its bytes
                // and lowers that count. Bytes in a gap are counted in found but not in counts.
                memset(image.getPixels(layer, level), region % 256, image.getMipmapSize(level));
                counts[region % 256] += image.getMipmapSize(level);
            }
        }
        std::vector<size_t> found(256, 0);
        for (size_t i = 0; i < image.getSize(); i++)
            found[image.getPixels()[i]]++;
        ASSERT_EQ(found, counts);
        // The offset one past the last level is the size of a whole layer, so getOffset() has to
        // accept the level count itself as an argument.
        EXPECT_EQ(image.getOffset(mipmaps) * size_t(image.getNumLayers()), image.getSize());
    }
}

TEST(Image, CreateClearsOrLeavesAndDescribes) {
    Image image;
    // Without further arguments creation allocates the buffer and zeroes it, the smaller levels
    // included.
    ASSERT_TRUE(image.create2D(16, 16, Image::IMAGE_FORMAT_RGBA8, 5));
    const unsigned char *pixels = image.getPixels();
    for (size_t i = 0; i < image.getSize(); i++)
        ASSERT_EQ(pixels[i], 0) << i;

    // With 0 as the argument after mipmaps the buffer is allocated but not cleared. Its contents
    // are then unspecified, so only the loaded state can be checked.
    ASSERT_TRUE(image.create2D(16, 16, Image::IMAGE_FORMAT_RGBA8, 1, 0, 1));
    EXPECT_TRUE(image.isLoaded());

    // A header without a buffer: the layout is described, the image is not loaded.
    ASSERT_TRUE(image.createCube(32, 32, Image::IMAGE_FORMAT_DXT5, 6, 1, 0));
    EXPECT_FALSE(image.isLoaded());
    // A DXT5 block covers 4x4 pixels in 16 bytes, so a 32x32 level takes 64 blocks or 1024 bytes.
    // The 4x4, 2x2 and 1x1 levels each take one whole block, which gives the three 16s at the end.
    EXPECT_EQ(image.getSize(), size_t(6) * (1024 + 256 + 64 + 16 + 16 + 16));
}

TEST(Image, CreateRefusesWhatDescribesNoImage) {
    struct Case {
        int type, width, height, third, format, mipmaps, allocate;
        const char *error;
    };
    const int D2 = Image::IMAGE_2D, D3 = Image::IMAGE_3D, C = Image::IMAGE_CUBE;
    const int A = Image::IMAGE_2D_ARRAY, RGBA8 = Image::IMAGE_FORMAT_RGBA8;
    const int RGBA32F = Image::IMAGE_FORMAT_RGBA32F;
    // The size cases pass allocate 0, so the refusal has to come from the computed size and not
    // from a failed allocation. Their level counts are valid, as 31 is the full chain for 1 << 30.
    // One cube face there takes 2^60 * 16 = 2^64 bytes, which wraps to 0 in 64 bits, so the
    // overflow must be noticed before the product is used. A count of 32767 layers passes the
    // layer check that 32768 fails.
    const Case cases[] = {
        {D2, 0, 4, 1, RGBA8, 1, 1, "Image::create2D(): bad image size 0x4\n"},
        {D2, 4, -3, 1, RGBA8, 1, 1, "Image::create2D(): bad image size 4x-3\n"},
        {C, -1, -1, 1, RGBA8, 1, 1, "Image::createCube(): bad image size -1x-1\n"},
        {D3, 4, 4, 0, RGBA8, 1, 1, "Image::create3D(): bad image depth 0\n"},
        {A, 4, 4, 0, RGBA8, 1, 1, "Image::create2DArray(): bad number of layers 0\n"},
        {A, 4, 4, 32768, RGBA8, 1, 0, "Image::create2DArray(): bad number of layers 32768\n"},
        {D2, 4, 4, 1, 34, 1, 1, "Image::create2D(): unknown image format 34\n"},
        {D2, 4, 4, 1, -1, 1, 1, "Image::create2D(): unknown image format -1\n"},
        {D2, 16, 4, 1, RGBA8, 6, 1,
         "Image::create2D(): bad number of mipmaps 6 for a 16x4x1 image\n"},
        {D2, 16, 4, 1, RGBA8, 0, 1,
         "Image::create2D(): bad number of mipmaps 0 for a 16x4x1 image\n"},
        {D3, 2, 2, 8, RGBA8, 5, 1,
         "Image::create3D(): bad number of mipmaps 5 for a 2x2x8 image\n"},
        {D3, INT_MAX, INT_MAX, INT_MAX, RGBA32F, 1, 0, "Image::create3D(): image is too large\n"},
        {A, INT_MAX, INT_MAX, 32767, RGBA32F, 1, 0, "Image::create2DArray(): image is too large\n"},
        {C, 1 << 30, 1 << 30, 1, RGBA32F, 31, 0, "Image::createCube(): image is too large\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        Image image;
        // The image is loaded before the refused call, because a refusal must leave the old image
        // as it was: header, buffer address and pixels.
        ASSERT_TRUE(image.create2D(2, 2, Image::IMAGE_FORMAT_R8));
        image.set2D(1, 1, 77, 0, 0, 0);
        const unsigned char *pixels = image.getPixels();
        // The recorder starts after the setup, so the text compared below is what the refused call
        // logged and nothing else.
        LogRecorder log;
        EXPECT_EQ(
            create(image, c.type, c.width, c.height, c.third, c.format, c.mipmaps, c.allocate), 0);
        EXPECT_EQ(log.errors, c.error);
        EXPECT_EQ(image.getType(), Image::IMAGE_2D);
        EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R8);
        EXPECT_EQ(image.getWidth(), 2);
        EXPECT_EQ(image.getPixels(), pixels);
        EXPECT_EQ(image.get2D(1, 1).i[0], 77);
    }
}

// The longest chain of a large image is accepted without allocating it.
TEST(Image, CreateAcceptsTheWholeChain) {
    Image image;
    LogRecorder log;
    // The larger side, 2^20, allows 21 levels. Level 0 alone would take 2^34 bytes, hence allocate
    // 0.
    EXPECT_TRUE(image.create2D(1 << 20, 1 << 14, Image::IMAGE_FORMAT_R8, 21, 1, 0));
    // Here depth decides the chain: 1000 has bit width 10, though width and height are only 3 and
    // 1. This image is small enough to be allocated.
    EXPECT_TRUE(image.create3D(3, 1, 1000, Image::IMAGE_FORMAT_R8, 10));
    EXPECT_EQ(log.errors, "");
}

// Needs a loaded image. As 7 is odd, the pattern runs through all 256 byte values before it
// repeats, so pixels copied to a slightly wrong offset do not compare equal.
void fill(Image &image) {
    unsigned char *pixels = image.getPixels();
    for (size_t i = 0; i < image.getSize(); i++)
        pixels[i] = static_cast<unsigned char>(i * 7 + 3);
}

// The order of the conditions matters: memcmp runs only once the headers agree and both images are
// loaded, so a.getSize() fits both buffers. Two images without a buffer are the same if their
// headers are.
bool sameImage(const Image &a, const Image &b) {
    return a.getType() == b.getType() && a.getFormat() == b.getFormat() &&
           a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() &&
           a.getDepth() == b.getDepth() && a.getNumMipmaps() == b.getNumMipmaps() &&
           a.getNumLayers() == b.getNumLayers() && a.isLoaded() == b.isLoaded() &&
           (!a.isLoaded() || memcmp(a.getPixels(), b.getPixels(), a.getSize()) == 0);
}

TEST(Image, CopyConstruction) {
    Image source;
    ASSERT_TRUE(source.create2DArray(8, 4, 3, Image::IMAGE_FORMAT_RGB16, 3));
    fill(source);
    Image copy(source);
    EXPECT_TRUE(sameImage(copy, source));
    // The copy must own a separate buffer, otherwise writing to one image would change the other.
    EXPECT_NE(copy.getPixels(), source.getPixels());

    Image header;
    // An image that is only a header has no pixels to copy, and its copy must stay unloaded too.
    ASSERT_TRUE(header.create3D(8, 8, 8, Image::IMAGE_FORMAT_DXT1, 2, 1, 0));
    Image header_copy(header);
    EXPECT_TRUE(sameImage(header_copy, header));
    EXPECT_FALSE(header_copy.isLoaded());
}

TEST(Image, AssignmentCopiesInPlaceForTheSameHeader) {
    Image source, target;
    ASSERT_TRUE(source.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8, 4));
    ASSERT_TRUE(target.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8, 4));
    fill(source);
    // With equal headers the assignment must reuse the target's buffer, so the address taken here
    // has to be the same afterwards.
    const unsigned char *buffer = target.getPixels();
    target = source;
    EXPECT_EQ(target.getPixels(), buffer);
    EXPECT_TRUE(sameImage(target, source));

    // Assigning an image to itself must keep both buffer and pixels. An assignment that released
    // the target first would lose its own source.
    const Image &self = target;
    target = self;
    EXPECT_EQ(target.getPixels(), buffer);
    EXPECT_TRUE(sameImage(target, source));
}

TEST(Image, AssignmentReplacesADifferentImage) {
    Image source, target;
    ASSERT_TRUE(source.create2D(5, 3, Image::IMAGE_FORMAT_R32F, 2));
    fill(source);
    // The target starts with another type, format, size and level count, so nothing of its old
    // layout may survive the assignment.
    ASSERT_TRUE(target.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8, 4));
    target = source;
    EXPECT_TRUE(sameImage(target, source));

    Image unloaded;
    ASSERT_TRUE(unloaded.create2D(64, 64, Image::IMAGE_FORMAT_DXT1, 1, 1, 0));
    // Assigning a bare header to a loaded image must also drop the old pixels, leaving the target
    // unloaded like its source.
    target = unloaded;
    EXPECT_TRUE(sameImage(target, unloaded));
    EXPECT_FALSE(target.isLoaded());
}

} // namespace
