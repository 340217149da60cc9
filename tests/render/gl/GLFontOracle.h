/* Glyphs as FreeType renders them on its own, for the tests of the fonts: a library and face
 * of the test's own over the system's DejaVu Sans, each character loaded with FT_Load_Char at
 * the em size in pixels, light hinting, rows copied top first. expectGlyphPage checks a glyph
 * page read back against them.
 */

#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gui/FontTTFFace.h"

#include <gtest/gtest.h>

#include <vector>

struct OracleGlyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int advance = 0;
    std::vector<unsigned char> coverage;
};

class FreeTypeOracle {
public:
    explicit FreeTypeOracle(int size) {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, TEST_TTF_FONT, 0, &face), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)), 0);
    }
    ~FreeTypeOracle() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FreeTypeOracle(const FreeTypeOracle &) = delete;
    FreeTypeOracle &operator=(const FreeTypeOracle &) = delete;

    OracleGlyph glyph(unsigned int code) const {
        OracleGlyph out;
        EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT), 0);
        const FT_Bitmap &bitmap = face->glyph->bitmap;
        EXPECT_EQ(bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
        out.left = face->glyph->bitmap_left;
        out.top = face->glyph->bitmap_top;
        out.width = int(bitmap.width);
        out.rows = int(bitmap.rows);
        out.advance = int(face->glyph->advance.x >> 6);
        for (int y = 0; y < out.rows; y++) {
            const unsigned char *row = bitmap.buffer + y * bitmap.pitch;
            out.coverage.insert(out.coverage.end(), row, row + out.width);
        }
        return out;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

/* The page's texels (texel_size bytes each, rows of the cache's page width, top first) of each
 * character of the text: 255 in every byte but the last, FreeType's coverage in the last one,
 * at the glyph's packed position on page 0; the page's first texel, in the border above every
 * glyph, white at coverage 0.
 */
inline void expectGlyphPage(FontTTFGlyphs &cache, const char *text,
                            const std::vector<unsigned char> &page, int texel_size) {
    ASSERT_EQ(page.size(), size_t(cache.getTextureWidth()) * size_t(cache.getTextureHeight()) *
                               size_t(texel_size));
    for (int i = 0; i < texel_size; i++)
        EXPECT_EQ(page[size_t(i)], i == texel_size - 1 ? 0 : 255) << "the border, byte " << i;
    FreeTypeOracle oracle(cache.getSize());
    const int width = cache.getTextureWidth();
    for (const char *c = text; *c; c++) {
        const FontTTFGlyph *glyph = cache.get_glyph((unsigned char)*c);
        ASSERT_NE(glyph, nullptr);
        ASSERT_EQ(glyph->texture, 0);
        const OracleGlyph expected = oracle.glyph((unsigned char)*c);
        ASSERT_EQ(glyph->width, expected.width) << *c;
        ASSERT_EQ(glyph->height, expected.rows) << *c;
        int wrong = 0;
        for (int y = 0; y < expected.rows; y++) {
            for (int x = 0; x < expected.width; x++) {
                const unsigned char *texel =
                    &page[size_t((glyph->texture_y + y) * width + glyph->texture_x + x) *
                          size_t(texel_size)];
                for (int i = 0; i < texel_size - 1; i++)
                    wrong += texel[i] != 255;
                wrong += texel[texel_size - 1] != expected.coverage[size_t(y * expected.width + x)];
            }
        }
        EXPECT_EQ(wrong, 0) << *c;
    }
}
