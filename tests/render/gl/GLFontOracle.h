/* Glyphs as FreeType renders them on its own, for the tests of the OpenGL fonts: a library and
 * face of the test's own over the system's DejaVu Sans, each character loaded with
 * FT_Load_Char at the em size in pixels, light hinting, rows copied top first.
 */

#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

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
