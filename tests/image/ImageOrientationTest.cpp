// Image orientation: flips and quarter turns against ImageMagick's -flip, -flop and -rotate on
// raw 8-bit, 16-bit and float pictures; cube rotations by their face table and as a group;
// mipmaps dropped; every refusal.
#include "image/Image.h"

#include "tests/image/ImageFileTestUtil.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes level 0 alone, the part a raw file for ImageMagick can hold; smaller mipmaps in the same
// buffer are left out.
Bytes pixels(const Image &image) {
    return Bytes(image.getPixels(), image.getPixels() + image.getMipmapSize(0));
}

// A raw picture as ImageMagick names it: the channel map, the sample depth and whether samples
// are floats.
struct RawKind {
    int format;
    const char *map;
    int depth;
    bool floating;

    // Settings ImageMagick needs ahead of a raw file name, because such a file has no header. A
    // 7x5 RGB8 picture gives -size 7x5 -depth 8 -endian LSB; a floating kind adds the quantum
    // format, since a depth of 32 alone would mean integers.
    std::vector<std::string> options(int width, int height) const {
        std::vector<std::string> o = {"-size", std::to_string(width) + "x" + std::to_string(height),
                                      "-depth", std::to_string(depth), "-endian", "LSB"};
        if (floating)
            o.insert(o.end(), {"-define", "quantum:format=floating-point"});
        return o;
    }
};

// Runs convert on a picture of kind from, with the operation, and returns the result as a
// picture of kind to.
Bytes magick(const RawKind &from, const RawKind &to, int width, int height, const Bytes &in,
             const std::vector<std::string> &operation) {
    std::string in_path = tempPath("orientation_in.raw");
    std::string out_path = tempPath("orientation_out.raw");
    writeBytes(in_path, in);
    // The order of arguments matters to convert: settings act on what follows them, so the input's
    // settings stand before the input file, then comes the operation, then the output's settings
    // and file.
    std::vector<std::string> args = {"convert"};
    for (const std::string &o : from.options(width, height))
        args.push_back(o);
    args.push_back(std::string(from.map) + ":" + in_path);
    args.insert(args.end(), operation.begin(), operation.end());
    // The size passed here is still that of the input. ImageMagick uses -size only for reading, so
    // a turned 7x5 picture is written as 5x7 all the same.
    for (const std::string &o : to.options(width, height))
        args.push_back(o);
    args.push_back(std::string(to.map) + ":" + out_path);
    tool(args);
    Bytes out = readBytes(out_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    return out;
}

// Random pixels; float samples are made by ImageMagick itself from 16-bit ones, so that its
// 16-bit quanta hold them exactly.
Image randomImage(const RawKind &kind, int width, int height, int mipmaps = 1) {
    Image image;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and can't
    // stand in a function that returns an image.
    EXPECT_TRUE(image.create2D(width, height, kind.format, mipmaps));
    // The seed depends on format and width only, so a failing case gets the same bytes on the next
    // run.
    std::mt19937 random(uint32_t(kind.format * 31 + width));
    // Fills the whole buffer, smaller mipmaps included.
    for (size_t i = 0; i < image.getSize(); i++)
        image.getPixels()[i] = (unsigned char)random();
    // Random bytes read as floats could be NaN or infinite, which would not pass through
    // ImageMagick unchanged, so level 0 is replaced by converted 16-bit samples.
    if (kind.floating) {
        // Six bytes per pixel are three 16-bit channels: 210 bytes for 7x5, which come back as 420
        // bytes of RGB32F.
        Bytes wide(size_t(width) * size_t(height) * 6);
        for (unsigned char &b : wide)
            b = (unsigned char)random();
        RawKind rgb16 = {Image::IMAGE_FORMAT_RGB16, "rgb", 16, false};
        // An empty operation makes this a plain conversion from one raw kind to the other.
        Bytes floats = magick(rgb16, kind, width, height, wide, {});
        EXPECT_EQ(floats.size(), image.getMipmapSize(0));
        // The smaller of the two sizes bounds the copy, so a short or long result fails the check
        // above without running past either buffer.
        std::copy_n(floats.begin(), std::min(floats.size(), image.getMipmapSize(0)),
                    image.getPixels());
    }
    return image;
}

// One kind for each sample width of 1, 2 and 4 bytes, with pixels of 3, 8 and 12 bytes.
const RawKind KINDS[] = {
    {Image::IMAGE_FORMAT_RGB8, "rgb", 8, false},
    {Image::IMAGE_FORMAT_RGBA16, "rgba", 16, false},
    {Image::IMAGE_FORMAT_RGB32F, "rgb", 32, true},
};

// The same change expressed twice: as a call on our image, which returns 1 on success, and as the
// convert arguments that should give identical bytes.
struct Operation {
    const char *what;
    std::function<int(Image &)> ours;
    std::vector<std::string> theirs;
    bool turned; // width and height exchanged
};

// Turn counts reduce modulo 4 with positive turns clockwise, so 3 pairs with -90 degrees, and -7 =
// -8 + 1 pairs with 90.
const std::vector<Operation> &operations() {
    static const std::vector<Operation> list = {
        {"flipY", [](Image &i) { return i.flipY(); }, {"-flip"}, false},
        {"flipX", [](Image &i) { return i.flipX(); }, {"-flop"}, false},
        {"rotate 1", [](Image &i) { return i.rotate(1); }, {"-rotate", "90"}, true},
        {"rotate -1", [](Image &i) { return i.rotate(-1); }, {"-rotate", "-90"}, true},
        {"rotate 2", [](Image &i) { return i.rotate(2); }, {"-rotate", "180"}, false},
        {"rotate -2", [](Image &i) { return i.rotate(-2); }, {"-rotate", "180"}, false},
        {"rotate 3", [](Image &i) { return i.rotate(3); }, {"-rotate", "-90"}, true},
        {"rotate -7", [](Image &i) { return i.rotate(-7); }, {"-rotate", "90"}, true},
    };
    return list;
}

TEST(ImageOrientation, MatchesImageMagick) {
    // Odd sizes keep a middle row and column; 37 wide crosses the turn's tiles.
    const int sizes[][2] = {{7, 5}, {1, 4}, {37, 3}, {3, 3}};
    for (const RawKind &kind : KINDS) {
        for (const auto &size : sizes) {
            int w = size[0], h = size[1];
            // Two mipmaps, so that the count of 1 expected after each operation shows that the
            // smaller one was dropped.
            Image source = randomImage(kind, w, h, 2);
            Bytes in = pixels(source);
            for (const Operation &op : operations()) {
                SCOPED_TRACE(testing::Message() << op.what << " of " << kind.map << kind.depth
                                                << " " << w << "x" << h);
                // The operations work in place, so each one starts from a new copy and the input
                // bytes stay valid for ImageMagick.
                Image image = source;
                ASSERT_EQ(op.ours(image), 1);
                EXPECT_EQ(image.getNumMipmaps(), 1);
                // A quarter turn of 7x5 must report 5x7; flips and half turns keep 7x5.
                EXPECT_EQ(image.getWidth(), op.turned ? h : w);
                EXPECT_EQ(image.getHeight(), op.turned ? w : h);
                EXPECT_EQ(pixels(image), magick(kind, kind, w, h, in, op.theirs));
            }
        }
    }
}

// Turn counts that are multiples of 4 leave everything as it was, the mipmap chain included,
// whereas other counts cut the chain to level 0.
TEST(ImageOrientation, WholeTurnsChangeNothing) {
    Image source = randomImage(KINDS[0], 4, 2, 2);
    for (int turns : {0, 4, -4, 8}) {
        Image image = source;
        ASSERT_EQ(image.rotate(turns), 1);
        EXPECT_EQ(image.getNumMipmaps(), 2) << turns;
        // Compares the whole buffer, so a change in the smaller mipmap would show too.
        EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + image.getSize()),
                  Bytes(source.getPixels(), source.getPixels() + source.getSize()));
    }
    Image image = source;
    // Going 4x2 to 2x4 and back restores level 0 only, hence the comparison by pixels() instead of
    // the whole buffer.
    ASSERT_TRUE(image.rotate(1) && image.rotate(-1));
    EXPECT_EQ(pixels(image), pixels(source));
}

// A cube whose every texel names its face and place.
Image numberedCube(int n, int mipmaps = 1) {
    Image cube;
    EXPECT_TRUE(cube.createCube(n, n, Image::IMAGE_FORMAT_RGB8, mipmaps));
    // Red holds the face, green the column and blue the row, so a texel read after a rotation
    // tells where it came from. The last argument is an alpha that RGB8 does not store.
    for (int face = 0; face < 6; face++)
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++)
                cube.setCube(x, y, face, face, x, y, 0);
    return cube;
}

TEST(ImageOrientation, CubeRotationsFollowTheFaceTable) {
    const int n = 3;
    Image cube = numberedCube(n, 2);
    ASSERT_EQ(cube.rotate(1), 1);
    EXPECT_EQ(cube.getNumMipmaps(), 1);
    // The old +X face stands in place of +Z, turned once: new (x, y) is old (y, n - 1 - x).
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            // For example, new (0, 0) holds old (0, 2): red 0 for the +X face, green 0, blue 2.
            Image::Pixel p = cube.getCube(x, y, 4);
            EXPECT_EQ(p.i[0], 0);
            EXPECT_EQ(p.i[1], y);
            EXPECT_EQ(p.i[2], n - 1 - x);
        }
    // +Y comes from +Z turned once, -X from -Y unturned.
    EXPECT_EQ(cube.getCube(0, 0, 2).i[0], 4);
    // Red 3 names the -Y face, and green 1 with blue 2 equals the place being read, so this face
    // moved without turning.
    EXPECT_EQ(cube.getCube(1, 2, 1).i[0], 3);
    EXPECT_EQ(cube.getCube(1, 2, 1).i[1], 1);
    EXPECT_EQ(cube.getCube(1, 2, 1).i[2], 2);

    // Three rotations, or one back, restore the cube; two forward are one back.
    Image start = numberedCube(n);
    // Covers all six faces, so a fault in a face that the checks above don't read would show here.
    auto bytes = [](const Image &i) { return Bytes(i.getPixels(), i.getPixels() + i.getSize()); };
    Image three = start;
    ASSERT_TRUE(three.rotate(1) && three.rotate(1) && three.rotate(1));
    EXPECT_EQ(bytes(three), bytes(start));
    Image back = start;
    ASSERT_TRUE(back.rotate(1) && back.rotate(-1));
    EXPECT_EQ(bytes(back), bytes(start));
    Image two = start, minus = start;
    // Rotations of a cube repeat after three, so 2 and -1 leave the same remainder.
    ASSERT_TRUE(two.rotate(2) && minus.rotate(-1));
    EXPECT_EQ(bytes(two), bytes(minus));
    Image whole = numberedCube(n, 2);
    // Three is a whole turn for a cube, as four is for a flat picture, and a whole turn keeps both
    // mipmaps.
    ASSERT_EQ(whole.rotate(3), 1);
    EXPECT_EQ(whole.getNumMipmaps(), 2);
}

TEST(ImageOrientation, Refusals) {
    Image unloaded, cube, volume, array, packed, compressed, wide_cube;
    ASSERT_TRUE(cube.createCube(2, 2, Image::IMAGE_FORMAT_RGBA8));
    ASSERT_TRUE(volume.create3D(2, 2, 2, Image::IMAGE_FORMAT_R8));
    ASSERT_TRUE(array.create2DArray(2, 2, 2, Image::IMAGE_FORMAT_R8));
    ASSERT_TRUE(packed.create2D(2, 2, Image::IMAGE_FORMAT_RGB10A2));
    ASSERT_TRUE(compressed.create2D(4, 4, Image::IMAGE_FORMAT_DXT1));
    // A 4x2 cube can be created but not rotated: some faces are turned and others are not, so the
    // results would be 2x4 and 4x2 in one cube.
    ASSERT_TRUE(wide_cube.createCube(4, 2, Image::IMAGE_FORMAT_R8));
    struct Case {
        Image *image;
        std::function<int(Image &)> call;
        const char *message;
    };
    auto flipX = [](Image &i) { return i.flipX(); };
    auto flipY = [](Image &i) { return i.flipY(); };
    auto rotate = [](Image &i) { return i.rotate(1); };
    const Case cases[] = {
        {&unloaded, flipX, "Image::flipX(): image is not loaded\n"},
        {&cube, flipX, "Image::flipX(): can't flip Cube image\n"},
        {&compressed, flipX, "Image::flipX(): can't flip DXT1 image\n"},
        {&unloaded, flipY, "Image::flipY(): image is not loaded\n"},
        {&array, flipY, "Image::flipY(): can't flip 2D_Array image\n"},
        {&packed, flipY, "Image::flipY(): can't flip RGB10A2 image\n"},
        {&unloaded, rotate, "Image::rotate(): image is not loaded\n"},
        {&volume, rotate, "Image::rotate(): can't rotate 3D image\n"},
        {&array, rotate, "Image::rotate(): can't rotate 2D_Array image\n"},
        {&packed, rotate, "Image::rotate(): can't rotate RGB10A2 image\n"},
        {&compressed, rotate, "Image::rotate(): can't rotate DXT1 image\n"},
        {&wide_cube, rotate, "Image::rotate(): can't rotate 4x2 Cube image\n"},
    };
    for (const Case &c : cases) {
        LogRecorder log;
        // Copied before the call, since a refused call must leave size and mipmap count as they
        // were.
        Image before = *c.image;
        EXPECT_EQ(c.call(*c.image), 0) << c.message;
        // Comparing with a one-element list demands exactly one error, not merely that the
        // expected one is among several.
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{c.message});
        EXPECT_EQ(c.image->getWidth(), before.getWidth());
        EXPECT_EQ(c.image->getNumMipmaps(), before.getNumMipmaps());
    }
}

} // namespace
