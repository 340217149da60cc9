// Bitmap fonts: the cells of a font image (ink runs, blank cells, the blank level), the digits
// advancing alike, the measure of texts, and images that make no font.

#include "gui/FontTextureGlyphs.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

constexpr int BITMAP_CELL = 16;

// A 256 x 128 font image (cells of 16 pixels) with ink in the columns given per character.
class BitmapFontImage {
public:
    BitmapFontImage() { image.create2D(16 * BITMAP_CELL, 8 * BITMAP_CELL, Image::IMAGE_FORMAT_R8); }

    // Columns first .. last of the character's cell, level on one row in the middle.
    void ink(int code, int first, int last, int level = 255) {
        int x0 = (code % 16) * BITMAP_CELL, y = (code / 16) * BITMAP_CELL + BITMAP_CELL / 2;
        for (int x = first; x <= last; x++)
            image.getPixels(0)[y * image.getWidth() + x0 + x] = (unsigned char)level;
    }

    std::string save(const char *name) const {
        std::string path = testing::TempDir() + name;
        EXPECT_TRUE(image.save(path.c_str()));
        return path;
    }

    Image image;
};

struct BitmapCellCase {
    int code;
    int width;
    int advance;
    int x_offset;
};

TEST(FontTextureGlyphs, CellsGiveTheRunOfInkFromTheLeft) {
    BitmapFontImage font;
    font.ink('A', 3, 7);
    font.ink('B', 2, 3);
    font.ink('B', 6, 8);     // a second stroke after a gap: left out
    font.ink('C', 0, 15, 2); // level 2 is blank
    font.ink('D', 5, 5, 3);  // level 3 is ink
    font.ink('0', 4, 11);    // the widest digit: advance 9
    font.ink('1', 7, 8);     // advance 3, centred by (9 - 3 - 1) / 2
    font.ink('7', 3, 9);     // advance 8, one short: no offset
    const std::string path = font.save("bitmap_cells.png");
    FontTextureGlyphs glyphs(path.c_str());
    ASSERT_TRUE(glyphs.isLoaded());
    EXPECT_EQ(glyphs.getCellSize(), BITMAP_CELL);

    const BitmapCellCase cases[] = {
        {'A', 5, 6, 0}, {'B', 2, 3, 0}, {'C', 0, 0, 0}, {'D', 1, 2, 0}, {' ', 0, 0, 0},
        {'0', 8, 9, 0}, {'1', 2, 9, 2}, {'7', 7, 9, 0}, {'5', 0, 9, 4},
    };
    for (const BitmapCellCase &c : cases) {
        const FontTextureGlyphs::Glyph &glyph = glyphs.getGlyph(c.code);
        EXPECT_EQ(glyph.width, c.width) << char(c.code);
        EXPECT_EQ(glyph.advance, c.advance) << char(c.code);
        EXPECT_EQ(glyph.x_offset, c.x_offset) << char(c.code);
        EXPECT_EQ(glyph.height, BITMAP_CELL);
        EXPECT_EQ(glyph.bottom_offset, BITMAP_CELL);
    }
    // 'A' is cell (1, 4): its ink spans x 19 .. 24 of 256, y 64 .. 80 of 128.
    const FontTextureGlyphs::Glyph &a = glyphs.getGlyph('A');
    EXPECT_FLOAT_EQ(a.s0, 19.0f / 256.0f);
    EXPECT_FLOAT_EQ(a.s1, 24.0f / 256.0f);
    EXPECT_FLOAT_EQ(a.t0, 64.0f / 128.0f);
    EXPECT_FLOAT_EQ(a.t1, 80.0f / 128.0f);
}

struct BitmapTextCase {
    const char *name;
    const char *text;
    int hspacing;
    int vspacing;
    std::pair<int, int> size;
};

TEST(FontTextureGlyphs, TextsMeasureInCellPixels) {
    BitmapFontImage font;
    font.ink('A', 3, 7); // advance 6
    font.ink('B', 2, 3); // advance 3
    const std::string path = font.save("bitmap_texts.png");
    FontTextureGlyphs glyphs(path.c_str());
    ASSERT_TRUE(glyphs.isLoaded());
    const BitmapTextCase cases[] = {
        {"empty", "", 0, 0, {0, 16}},
        {"letters", "AB", 0, 0, {9, 16}},
        {"with spacings", "AB", 2, 3, {13, 19}},
        {"space is half a cell", "A B", 0, 0, {6 + 8 + 3, 16}},
        {"two lines", "A\nBB", 0, 1, {6, 34}},
        {"carriage return", "AB\rA", 0, 0, {9, 16}},
        {"tab stops of two cells", "A\tB", 0, 0, {32 + 3, 16}},
        {"tab stops with spacing", "A\tB", 1, 0, {36 + 4, 16}},
        {"colour sequences", "A\x1b[31mB\x1b[0m", 0, 0, {9, 16}},
        {"top-bit bytes are skipped",
         "A\xc3\xa9"
         "B",
         0,
         0,
         {9, 16}},
        {"blank cells advance by the spacing", "xy", 2, 0, {4, 16}},
    };
    for (const BitmapTextCase &c : cases) {
        glyphs.setHSpacing(c.hspacing);
        glyphs.setVSpacing(c.vspacing);
        int width = -1, height = -1;
        glyphs.getSize(c.text, width, height);
        EXPECT_EQ(std::pair(width, height), c.size) << c.name;
    }
    glyphs.setHSpacing(1);
    glyphs.setVSpacing(2);
    EXPECT_EQ(glyphs.getHeight(), 18);
    EXPECT_EQ(glyphs.getWidth('\t'), 36);
    EXPECT_EQ(glyphs.getWidth(' '), 9);
    EXPECT_EQ(glyphs.getWidth('A'), 7);
    for (unsigned int code : {0u, 10u, 13u, 128u, 0x20ACu})
        EXPECT_EQ(glyphs.getWidth(code), 0) << code;
    const unsigned int codes[] = {'A', 0x20AC, '\t', 'B', 0};
    int width = 0, height = 0;
    glyphs.getSize(codes, width, height);
    EXPECT_EQ(std::pair(width, height), std::pair(36 + 4, 18));
    EXPECT_FLOAT_EQ(glyphs.get_scale(32), 2.0f);
}

struct BitmapImageCase {
    const char *name;
    int width;
    int height;
    const char *message;
};

// An image that makes no font says why and leaves cells of one pixel and blank characters.
TEST(FontTextureGlyphs, ImagesThatMakeNoFont) {
    const BitmapImageCase cases[] = {
        {"not twice as wide", 300, 100,
         "FontTextureGlyphs::FontTextureGlyphs(): bad image size 300x100\n"},
        {"cells under a pixel", 8, 4,
         "FontTextureGlyphs::FontTextureGlyphs(): bad image size 8x4\n"},
    };
    for (const BitmapImageCase &c : cases) {
        Image image;
        image.create2D(c.width, c.height, Image::IMAGE_FORMAT_RGB8);
        std::string path = testing::TempDir() + "bitmap_bad.png";
        ASSERT_TRUE(image.save(path.c_str()));
        LogRecorder log;
        FontTextureGlyphs glyphs(path.c_str());
        EXPECT_EQ(log.errors, c.message) << c.name;
        EXPECT_FALSE(glyphs.isLoaded()) << c.name;
        EXPECT_EQ(glyphs.getCellSize(), 1) << c.name;
        glyphs.setHSpacing(3);
        EXPECT_EQ(glyphs.getWidth('A'), 3) << c.name;
    }
    LogRecorder log;
    FontTextureGlyphs missing((testing::TempDir() + "no_font.png").c_str());
    // The image reader says why first.
    EXPECT_TRUE(log.has("FontTextureGlyphs::FontTextureGlyphs(): can't open font image\n"));
    EXPECT_FALSE(missing.isLoaded());
}

} // namespace
