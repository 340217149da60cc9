// Image type changes: cube faces from horizontal and vertical crosses against ImageMagick's
// -crop of each cell (-Z of the vertical cross also -rotate 180), the cross of a cube, the
// reinterpretations of level 0 (slices, layers, stacked rows), packed and compressed images
// unpacked on the way, and every refusal.
#include "image/Image.h"

#include "tests/image/ImageFileTestUtil.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Copies one level of one layer out of the image, so the bytes outlive later conversions. For a 3D
// image the level holds its slices in one run.
Bytes level(const Image &image, int layer = 0, int mipmap = 0) {
    const unsigned char *p = image.getPixels(layer, mipmap);
    return Bytes(p, p + image.getMipmapSize(mipmap));
}

Image randomRGB(int width, int height, int mipmaps = 1) {
    Image image;
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function that returns an image.
    EXPECT_TRUE(image.create2D(width, height, Image::IMAGE_FORMAT_RGB8, mipmaps));
    // The seed comes from the size, so equal sizes give equal pictures from run to run. The loop
    // also fills the smaller levels with random bytes that are no reduction of level 0, so a
    // conversion reading the wrong level would be noticed.
    std::mt19937 random(uint32_t(width * 131 + height));
    for (size_t i = 0; i < image.getSize(); i++)
        image.getPixels()[i] = (unsigned char)random();
    return image;
}

// ImageMagick's crop of one n x n cell of an RGB8 picture, turned by degrees.
Bytes magickCell(const Image &picture, int column, int row, int n, int degrees) {
    // Both names are fixed, so each call writes its own input again and removes the two files
    // before it returns.
    std::string in = tempPath("cross_in.rgb"), out = tempPath("cross_out.rgb");
    writeBytes(in, level(picture));
    // The crop geometry is size and then offset in pixels: column 2, row 1 with n = 6 gives
    // 6x6+12+6.
    std::string crop = std::to_string(n) + "x" + std::to_string(n) + "+" +
                       std::to_string(column * n) + "+" + std::to_string(row * n);
    // Raw rgb files have no header, so the picture's size and depth must be given before the input
    // name. +repage drops the offset that the crop leaves on the canvas.
    tool({"convert", "-size",
          std::to_string(picture.getWidth()) + "x" + std::to_string(picture.getHeight()),
          "-depth", "8", "rgb:" + in, "-crop", crop, "+repage", "-rotate",
          std::to_string(degrees), "-depth", "8", "rgb:" + out});
    Bytes bytes = readBytes(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return bytes;
}

struct Cross {
    const char *name;
    int columns, rows;
    // Indexed by face, each entry holding column and then row of the cell, which is the order
    // magickCell() takes them in.
    int cells[6][2];
    int turned_face; // -1 when no face is turned
};

// The two layouts share the cells of faces 0 to 4. Only face 5 moves: to the right end of the
// middle row in the horizontal cross, to the bottom of the middle column in the vertical one,
// where it lies turned by 180 degrees.
const Cross CROSSES[] = {
    {"horizontal", 4, 3, {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}}, -1},
    {"vertical", 3, 4, {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}}, 5},
};

TEST(ImageType, CubeFacesAreImageMagickCropsOfTheCross) {
    constexpr int N = 6;
    for (const Cross &cross : CROSSES) {
        SCOPED_TRACE(cross.name);
        // One pixel more than the cells on each side: the quotients still fit.
        Image picture = randomRGB(cross.columns * N + 1, cross.rows * N + 2, 2);
        // The conversion works in place, so it runs on a copy and the picture stays whole for the
        // crops. In the horizontal case the picture is 25x20, and 25 / 4 and 20 / 3 both give 6.
        // The picture has two levels, but only level 0 goes into the cube.
        Image cube = picture;
        ASSERT_EQ(cube.convertToType(Image::IMAGE_CUBE), 1);
        ASSERT_EQ(cube.getType(), Image::IMAGE_CUBE);
        EXPECT_EQ(cube.getWidth(), N);
        EXPECT_EQ(cube.getHeight(), N);
        EXPECT_EQ(cube.getNumMipmaps(), 1);
        for (int face = 0; face < 6; face++) {
            int degrees = face == cross.turned_face ? 180 : 0;
            EXPECT_EQ(level(cube, face),
                      magickCell(picture, cross.cells[face][0], cross.cells[face][1], N, degrees))
                << "face " << face;
        }
    }
}

TEST(ImageType, CubeToTheHorizontalCrossAndBack) {
    Image cube;
    // Three levels and 8-byte pixels: the cross must take level 0 of each face and step by the
    // pixel size of the format. Four by three cells of 5 pixels make it 20x15.
    ASSERT_TRUE(cube.createCube(5, 5, Image::IMAGE_FORMAT_RGBA16, 3));
    for (size_t i = 0; i < cube.getSize(); i++)
        cube.getPixels()[i] = (unsigned char)(i * 13 + 5);
    Image cross = cube;
    ASSERT_EQ(cross.convertToType(Image::IMAGE_2D), 1);
    ASSERT_EQ(cross.getWidth(), 20);
    ASSERT_EQ(cross.getHeight(), 15);
    EXPECT_EQ(cross.getNumMipmaps(), 1);
    EXPECT_EQ(cross.getNumLayers(), 1);
    // The cells without a face are zero.
    for (int cell : {0, 2, 3, 8, 10, 11})
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 5; x++) {
                // Cells are numbered row by row in four columns, so cell 10 is column 2, row 2 and
                // starts at pixel (10, 10). The faces lie in cells 1, 4, 5, 6, 7 and 9.
                Image::Pixel p = cross.get2D(cell % 4 * 5 + x, cell / 4 * 5 + y);
                ASSERT_EQ(p.i[0] | p.i[1] | p.i[2] | p.i[3], 0) << cell;
            }
    // The way back restores level 0 of each face. The cube's smaller levels were dropped on the
    // way to the cross, so they are not compared.
    ASSERT_EQ(cross.convertToType(Image::IMAGE_CUBE), 1);
    for (int face = 0; face < 6; face++)
        EXPECT_EQ(level(cross, face), level(cube, face, 0)) << face;
}

TEST(ImageType, LevelZeroReadAnotherWay) {
    // 64x256 2D is 64x64x4 3D: each block of 64 rows a slice.
    Image picture = randomRGB(64, 256, 3);
    // The depth is height over width, 256 / 64 = 4. The bytes of level 0 stay in place and only
    // their description changes, while the two smaller levels are dropped.
    Image volume = picture;
    ASSERT_EQ(volume.convertToType(Image::IMAGE_3D), 1);
    EXPECT_EQ(volume.getWidth(), 64);
    EXPECT_EQ(volume.getHeight(), 64);
    EXPECT_EQ(volume.getDepth(), 4);
    EXPECT_EQ(volume.getNumMipmaps(), 1);
    EXPECT_EQ(level(volume), level(picture));

    // Each slice becomes a layer of 64 * 64 * 3 = 12288 bytes. The volume itself is left alone
    // because it is converted to 2D further down.
    Image layers = volume;
    ASSERT_EQ(layers.convertToType(Image::IMAGE_2D_ARRAY), 1);
    EXPECT_EQ(layers.getNumLayers(), 4);
    EXPECT_EQ(layers.getDepth(), 1);
    Bytes slices = level(picture);
    for (int layer = 0; layer < 4; layer++)
        EXPECT_EQ(level(layers, layer), Bytes(slices.begin() + layer * 64 * 64 * 3,
                                              slices.begin() + (layer + 1) * 64 * 64 * 3));

    // Array and volume both go back to the tall picture, with 4 * 64 = 256 rows and the same bytes
    // as at the start.
    ASSERT_EQ(layers.convertToType(Image::IMAGE_2D), 1);
    EXPECT_EQ(layers.getHeight(), 256);
    EXPECT_EQ(level(layers), level(picture));
    ASSERT_EQ(volume.convertToType(Image::IMAGE_2D), 1);
    EXPECT_EQ(volume.getHeight(), 256);
    EXPECT_EQ(level(volume), level(picture));

    // An array of several levels stacks each layer's level 0.
    Image array;
    // A layer here is 8 bytes of level 0 and 2 bytes of level 1, so the level 0 blocks start at 0,
    // 10 and 20. Copying the buffer straight through would mix level 1 into the rows. The stacked
    // image is 4x6 with the blocks at 0, 8 and 16.
    ASSERT_TRUE(array.create2DArray(4, 2, 3, Image::IMAGE_FORMAT_R8, 2));
    for (size_t i = 0; i < array.getSize(); i++)
        array.getPixels()[i] = (unsigned char)i;
    Image stacked = array;
    ASSERT_EQ(stacked.convertToType(Image::IMAGE_2D), 1);
    EXPECT_EQ(stacked.getHeight(), 6);
    for (int layer = 0; layer < 3; layer++)
        EXPECT_EQ(Bytes(stacked.getPixels() + layer * 8, stacked.getPixels() + layer * 8 + 8),
                  level(array, layer));

    // A cube becomes an array by its type alone, mipmaps kept.
    Image cube;
    // The cube starts compressed, so its four levels are unpacked to RGB8 before the type changes.
    ASSERT_TRUE(cube.createCube(8, 8, Image::IMAGE_FORMAT_DXT1, 4));
    ASSERT_EQ(cube.convertToType(Image::IMAGE_2D_ARRAY), 1);
    EXPECT_EQ(cube.getNumMipmaps(), 4);
    EXPECT_EQ(cube.getNumLayers(), 6);
    EXPECT_EQ(cube.getFormat(), Image::IMAGE_FORMAT_RGB8);
    // Converting to the type the image already has counts as success.
    EXPECT_EQ(cube.convertToType(Image::IMAGE_2D_ARRAY), 1);
}

TEST(ImageType, PackedAndCompressedImagesAreUnpacked) {
    // 16x12 is a horizontal cross of 4x4 faces.
    Image picture = randomRGB(16, 12);
    Image packed = picture;
    ASSERT_TRUE(packed.convertToFormat(Image::IMAGE_FORMAT_R5G6B5));
    // R5G6B5 loses bits, so the original picture is no reference. Unpacking by hand and then
    // converting must give the same face as converting the packed image directly.
    Image unpacked = packed;
    ASSERT_TRUE(unpacked.decombine());
    ASSERT_EQ(packed.convertToType(Image::IMAGE_CUBE), 1);
    EXPECT_EQ(packed.getFormat(), Image::IMAGE_FORMAT_RGB8);
    ASSERT_TRUE(unpacked.convertToType(Image::IMAGE_CUBE));
    EXPECT_EQ(level(packed, 3), level(unpacked, 3));

    // The same comparison for DXT1, which is lossy too: the reference is the decompressed image
    // and not the picture.
    Image compressed = picture;
    ASSERT_TRUE(compressed.convertToFormat(Image::IMAGE_FORMAT_DXT1));
    Image decompressed = compressed;
    ASSERT_TRUE(decompressed.decompress());
    ASSERT_EQ(compressed.convertToType(Image::IMAGE_CUBE), 1);
    ASSERT_TRUE(decompressed.convertToType(Image::IMAGE_CUBE));
    EXPECT_EQ(compressed.getFormat(), decompressed.getFormat());
    EXPECT_EQ(level(compressed, 5), level(decompressed, 5));
}

TEST(ImageType, Refusals) {
    LogRecorder log;
    // A new image has no buffer, and this is reported before the types are looked at.
    Image image;
    EXPECT_EQ(image.convertToType(Image::IMAGE_CUBE), 0);
    EXPECT_EQ(log.errors, "Image::convertToType(): image is not loaded\n");

    struct Case {
        int type, width, height, to;
        const char *error;
    };
    // For 1000x1000 the cell sizes disagree: 250 and 333 as a horizontal cross, 333 and 250 as a
    // vertical one. For 3x2 the horizontal quotients do agree, but at 0, so an empty cell has to
    // be refused as well. 100 rows are no multiple of 64, so they do not divide into square
    // slices. The targets 4 and -1 have no type name and are printed as numbers.
    const Case cases[] = {
        {Image::IMAGE_2D, 1000, 1000, Image::IMAGE_CUBE,
         "Image::convertToType(): can't convert 1000x1000 2D image to Cube\n"},
        {Image::IMAGE_2D, 3, 2, Image::IMAGE_CUBE,
         "Image::convertToType(): can't convert 3x2 2D image to Cube\n"},
        {Image::IMAGE_2D, 64, 100, Image::IMAGE_3D,
         "Image::convertToType(): can't convert 64x100 2D image to 3D\n"},
        {Image::IMAGE_2D, 8, 8, Image::IMAGE_2D_ARRAY,
         "Image::convertToType(): can't convert 2D to 2D_Array\n"},
        {Image::IMAGE_3D, 8, 8, Image::IMAGE_CUBE,
         "Image::convertToType(): can't convert 3D to Cube\n"},
        {Image::IMAGE_2D_ARRAY, 8, 8, Image::IMAGE_3D,
         "Image::convertToType(): can't convert 2D_Array to 3D\n"},
        {Image::IMAGE_CUBE, 8, 8, Image::IMAGE_3D,
         "Image::convertToType(): can't convert Cube to 3D\n"},
        {Image::IMAGE_2D, 8, 8, 4, "Image::convertToType(): can't convert 2D to 4\n"},
        {Image::IMAGE_CUBE, 8, 8, -1, "Image::convertToType(): can't convert Cube to -1\n"},
    };
    for (const Case &c : cases) {
        Image image;
        // Each source is DXT1 with two levels, so a conversion that unpacked the image or dropped
        // a level before refusing would be seen in the checks below.
        if (c.type == Image::IMAGE_3D)
            ASSERT_TRUE(image.create3D(c.width, c.height, 2, Image::IMAGE_FORMAT_DXT1, 2));
        else if (c.type == Image::IMAGE_2D_ARRAY)
            ASSERT_TRUE(image.create2DArray(c.width, c.height, 2, Image::IMAGE_FORMAT_DXT1, 2));
        else if (c.type == Image::IMAGE_CUBE)
            ASSERT_TRUE(image.createCube(c.width, c.height, Image::IMAGE_FORMAT_DXT1, 2));
        else
            ASSERT_TRUE(image.create2D(c.width, c.height, Image::IMAGE_FORMAT_DXT1, 2));
        // The recorder is shared by the cases, so the message of the one before must be removed
        // first.
        log.clear();
        EXPECT_EQ(image.convertToType(c.to), 0);
        EXPECT_EQ(log.errors, c.error);
        EXPECT_EQ(image.getType(), c.type);
        EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_DXT1) << "not decompressed";
        EXPECT_EQ(image.getNumMipmaps(), 2);
    }
}

} // namespace
