// ImageAtlas: the sides it tries, the placement of each image (cut back out of the atlas by
// ImageMagick and compared with its source), cells that never overlap, optional entries left
// out, guaranteed termination and the refusals of addImage.
#include "image/ImageAtlas.h"

#include "tests/image/ImageFileTestUtil.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

Image randomImage(int width, int height, int format, uint32_t seed) {
    Image image;
    EXPECT_TRUE(image.create2D(width, height, format));
    std::mt19937 random(seed);
    for (size_t i = 0; i < image.getSize(); i++)
        image.getPixels()[i] = (unsigned char)random();
    return image;
}

Bytes rawBytes(const Image &image) {
    return Bytes(image.getPixels(), image.getPixels() + image.getMipmapSize(0));
}

std::string dimensions(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The pixel rectangle an id occupies in an atlas of the given side, from its scale and offset.
struct Placement {
    int x, y, width, height;
};

Placement placement(const ImageAtlas &atlas, int id, int side) {
    auto pixels = [side](float v) { return int(std::lround(double(v) * side)); };
    return {pixels(atlas.getOffsetX(id)), pixels(atlas.getOffsetY(id)),
            pixels(atlas.getScaleX(id)), pixels(atlas.getScaleY(id))};
}

TEST(ImageAtlas, TwoImagesLandSideBySideInTheSecondSide) {
    ImageAtlas atlas(Image::IMAGE_FORMAT_RGBA8, 4);
    ASSERT_EQ(atlas.addImage(1, randomImage(100, 100, Image::IMAGE_FORMAT_RGBA8, 1)), 1);
    ASSERT_EQ(atlas.addImage(2, randomImage(100, 100, Image::IMAGE_FORMAT_RGBA8, 2)), 1);
    EXPECT_EQ(atlas.getNumImages(), 2);

    // Their area (2 x 104 x 104) first fits 192, where the second cell fits neither beside nor
    // below the first; so at most 256, which is never tried, there is no atlas.
    EXPECT_EQ(atlas.create(193), nullptr);
    EXPECT_EQ(atlas.create(256), nullptr);
    EXPECT_EQ(atlas.isPlaced(1), 0);

    std::unique_ptr<Image> image = atlas.create(2048);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 256);
    EXPECT_EQ(image->getHeight(), 256);
    EXPECT_EQ(image->getNumMipmaps(), 1);
    std::vector<int> columns;
    for (int id : {1, 2}) {
        EXPECT_EQ(atlas.isPlaced(id), 1);
        EXPECT_EQ(atlas.getScaleX(id), 100.0f * (1.0f / 256.0f));
        EXPECT_EQ(atlas.getScaleY(id), 100.0f * (1.0f / 256.0f));
        EXPECT_EQ(atlas.getOffsetY(id), 2.0f / 256.0f);
        columns.push_back(placement(atlas, id, 256).x);
    }
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(columns, (std::vector<int>{2, 106}));
}

TEST(ImageAtlas, SidesTried) {
    struct Case {
        int image_side;
        int border;
        int maximum;
        int atlas_side; // 0: none
    };
    const Case cases[] = {
        {150, 4, 2048, 192}, // three halves of 128
        {150, 4, 192, 192},  // a three-halves side may equal the maximum
        {150, 4, 191, 0},
        {200, 0, 2048, 256},
        {550, 0, 600, 0}, // 768 would exceed the maximum
        {550, 0, 768, 768},
        {1, 0, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.image_side << " at most " << c.maximum);
        ImageAtlas atlas(Image::IMAGE_FORMAT_R8, c.border);
        ASSERT_TRUE(atlas.addImage(7, randomImage(c.image_side, c.image_side,
                                                  Image::IMAGE_FORMAT_R8, 3)));
        std::unique_ptr<Image> image = atlas.create(c.maximum);
        EXPECT_EQ(image ? image->getWidth() : 0, c.atlas_side);
        EXPECT_EQ(atlas.isPlaced(7), c.atlas_side ? 1 : 0);
    }
}

// Fewer than eight images that fit no side: the attempts end.
TEST(ImageAtlas, FewImagesThatNeverFitEndTheAttempts) {
    ImageAtlas atlas(Image::IMAGE_FORMAT_RGB8, 2);
    for (int id = 0; id < 3; id++)
        ASSERT_TRUE(atlas.addImage(id, randomImage(300, 40, Image::IMAGE_FORMAT_RGB8, 4)));
    EXPECT_EQ(atlas.create(256), nullptr);
    for (int id = 0; id < 3; id++)
        EXPECT_EQ(atlas.isPlaced(id), 0);
}

// Later attempts make the largest cells optional: they stay out when they do not fit.
TEST(ImageAtlas, LargestImagesLeftOutWhenTheRestFits) {
    ImageAtlas atlas(Image::IMAGE_FORMAT_RGBA8, 0);
    ASSERT_TRUE(atlas.addImage(100, randomImage(300, 300, Image::IMAGE_FORMAT_RGBA8, 5)));
    for (int id = 0; id < 7; id++)
        ASSERT_TRUE(atlas.addImage(id, randomImage(10, 10, Image::IMAGE_FORMAT_RGBA8, 6 + id)));
    std::unique_ptr<Image> image = atlas.create(256);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 32);
    EXPECT_EQ(atlas.isPlaced(100), 0);
    for (int id = 0; id < 7; id++)
        EXPECT_EQ(atlas.isPlaced(id), 1) << id;
}

// Many images of random sizes: every placed image, cut out of the atlas by ImageMagick, is its
// source; cells, with their borders, never overlap and stay inside the atlas.
TEST(ImageAtlas, PlacedImagesAreCutBackOutUnchanged) {
    const int border = 4;
    ImageAtlas atlas(Image::IMAGE_FORMAT_RGBA8, border);
    std::mt19937 random(12);
    std::vector<Image> sources;
    for (int id = 0; id < 16; id++) {
        int w = 1 + int(random() % 60), h = 1 + int(random() % 60);
        // RGB8 sources gain an opaque alpha on their way in.
        sources.push_back(randomImage(w, h, Image::IMAGE_FORMAT_RGB8, uint32_t(20 + id)));
        ASSERT_TRUE(atlas.addImage(id, sources.back()));
    }
    std::unique_ptr<Image> image = atlas.create(200);
    ASSERT_NE(image, nullptr);
    int side = image->getWidth();
    std::string atlas_path = tempPath("atlas.raw");
    writeBytes(atlas_path, rawBytes(*image));

    std::vector<Placement> cells;
    int placed = 0;
    for (int id = 0; id < int(sources.size()); id++) {
        if (!atlas.isPlaced(id))
            continue;
        placed++;
        SCOPED_TRACE(testing::Message() << "image " << id);
        Image source = sources[size_t(id)];
        ASSERT_TRUE(source.convertToFormat(Image::IMAGE_FORMAT_RGBA8));
        Placement p = placement(atlas, id, side);
        ASSERT_EQ(p.width, source.getWidth());
        ASSERT_EQ(p.height, source.getHeight());
        std::string cut_path = tempPath("atlas_cut.raw"), source_path = tempPath("atlas_src.raw");
        std::string size = dimensions(p.width, p.height);
        writeBytes(source_path, rawBytes(source));
        tool({"convert", "-size", dimensions(side, side), "-depth", "8", "rgba:" + atlas_path,
              "-crop", size + "+" + std::to_string(p.x) + "+" + std::to_string(p.y), "+repage",
              "rgba:" + cut_path});
        // compare exits with 0 only when the absolute error count is 0.
        ProcessResult compare =
            runProgram({"compare", "-metric", "AE", "-size", size, "-depth", "8",
                        "rgba:" + cut_path, "rgba:" + source_path, "null:"},
                       {.errors_too = true, .timeout_ms = TOOL_TIMEOUT_MS});
        EXPECT_EQ(compare.status, 0) << compare.output;
        std::remove(cut_path.c_str());
        std::remove(source_path.c_str());
        cells.push_back({p.x - border / 2, p.y - border / 2, p.width + border, p.height + border});
    }
    std::remove(atlas_path.c_str());
    EXPECT_GT(placed, 8);
    for (size_t a = 0; a < cells.size(); a++) {
        const Placement &c = cells[a];
        EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.width <= side && c.y + c.height <= side);
        for (size_t b = a + 1; b < cells.size(); b++) {
            const Placement &d = cells[b];
            bool apart = c.x + c.width <= d.x || d.x + d.width <= c.x ||
                         c.y + c.height <= d.y || d.y + d.height <= c.y;
            EXPECT_TRUE(apart) << "cells " << a << " and " << b;
        }
    }
}

TEST(ImageAtlas, Refusals) {
    ImageAtlas atlas(Image::IMAGE_FORMAT_RGBA8, 2);
    Image first = randomImage(8, 8, Image::IMAGE_FORMAT_RGBA8, 30);
    ASSERT_TRUE(atlas.addImage(5, first));
    {
        LogRecorder log;
        EXPECT_EQ(atlas.addImage(5, randomImage(4, 4, Image::IMAGE_FORMAT_RGBA8, 31)), 0);
        EXPECT_EQ(atlas.addImage(6, Image()), 0);
        EXPECT_EQ(atlas.addImage(7, randomImage(4, 4, Image::IMAGE_FORMAT_R32F, 32)), 0);
        std::vector<std::string> errors = log.texts("e");
        ASSERT_EQ(errors.size(), 4u);
        EXPECT_EQ(errors[0], "ImageAtlas::addImage(): 5 image is already defined\n");
        EXPECT_EQ(errors[1], "ImageAtlas::addImage(): 6 image is not loaded\n");
        EXPECT_EQ(errors[3], "ImageAtlas::addImage(): can't convert 7 image\n");
    }
    EXPECT_EQ(atlas.getNumImages(), 1);
    // The first image was kept.
    std::unique_ptr<Image> image = atlas.create(64);
    ASSERT_NE(image, nullptr);
    Placement p = placement(atlas, 5, image->getWidth());
    EXPECT_EQ(p.width, 8);
    size_t at = (size_t(p.y) * size_t(image->getWidth()) + size_t(p.x)) * 4;
    EXPECT_EQ(memcmp(image->getPixels() + at, first.getPixels(), 8 * 4), 0);
    // Ids never added.
    EXPECT_EQ(atlas.isPlaced(9), 0);
    EXPECT_EQ(atlas.getScaleX(9), 0.0f);
    EXPECT_EQ(atlas.getOffsetY(9), 0.0f);
    ImageAtlas empty(Image::IMAGE_FORMAT_RGBA8, 0);
    EXPECT_EQ(empty.create(1024), nullptr);
}

} // namespace
