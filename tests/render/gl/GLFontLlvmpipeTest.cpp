// The OpenGL TrueType font on Mesa's llvmpipe: glyph pages read back with glGetTexImage hold,
// at each glyph's packed place, the coverage of FreeType's own rendering of the character;
// text drawn over a grey target equals numpy's blend of those bitmaps at the pen positions of
// FreeType's advances, in the text's colours and with the outline's shadow; rich text with a
// coloured table equals Pillow's rendering of its runs at the layout's places over numpy's
// grid lines.

#include "render/gl/GLFontTTF.h"

#include "gui/FontRich.h"
#include "image/Image.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "tests/render/gl/GLFontOracle.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/Process.h"
#include "tests/support/ImageMagickCount.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int TEXT_WIDTH = 200;
constexpr int TEXT_HEIGHT = 100;
constexpr int TEXT_GREY = 128;
constexpr int TEXT_SIZE = 14;

// Reads "width height grey", then per glyph "x y width height r g b" and a line of its
// coverage; blends each glyph over the grey in order, rounding to bytes as the target stores
// them; prints the RGB rows from the top.
const char *const TEXT_ORACLE = R"(
import sys
import numpy as np
lines = sys.stdin.read().split('\n')
w, h, grey = map(int, lines[0].split())
image = np.full((h, w, 3), float(grey))
k = 1
while k + 1 < len(lines) and lines[k].strip():
    x, y, gw, gh, r, g, b = map(int, lines[k].split())
    cover = np.array(lines[k + 1].split(), dtype=float).reshape(gh, gw, 1) / 255.0
    k += 2
    x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + gw, w), min(y + gh, h)
    if x0 >= x1 or y0 >= y1:
        continue
    a = cover[y0 - y:y1 - y, x0 - x:x1 - x]
    region = image[y0:y1, x0:x1]
    image[y0:y1, x0:x1] = np.floor(np.array([r, g, b]) * a + region * (1.0 - a) + 0.5)
for row in image.astype(int):
    print(*row.reshape(-1))
)";

class GLFontLlvmpipe : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glGenRenderbuffers(1, &colour);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, colour);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, TEXT_WIDTH, TEXT_HEIGHT);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        GLExt::setViewport(0, 0, TEXT_WIDTH, TEXT_HEIGHT);
        const float grey = float(TEXT_GREY) / 255.0f;
        gl.glClearColor(grey, grey, grey, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteRenderbuffers(1, &colour);
        GLRenderLlvmpipe::TearDown();
    }

    // RGB rows from the top.
    std::vector<int> readText() {
        std::vector<unsigned char> pixels(TEXT_WIDTH * TEXT_HEIGHT * 4);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, TEXT_WIDTH, TEXT_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<int> values;
        for (int y = TEXT_HEIGHT - 1; y >= 0; y--) {
            for (int x = 0; x < TEXT_WIDTH; x++) {
                for (int c = 0; c < 3; c++)
                    values.push_back(pixels[size_t(y * TEXT_WIDTH + x) * 4 + c]);
            }
        }
        return values;
    }

    GLuint framebuffer = 0, colour = 0;
};

TEST_F(GLFontLlvmpipe, PagesHoldFreeTypesCoverageAtEachGlyphsPlace) {
    makeGL();
    const std::string text = "Velorin, Ag@|";
    GLFontTTF font(TEST_TTF_FONT);
    GLFontTTFGlyphs *cache = font.getFace()->getGlyphs(TEXT_SIZE);
    ASSERT_NE(cache, nullptr);
    cache->preload(text.c_str());
    ASSERT_EQ(cache->getTextures().size(), 1);
    const int width = cache->getTextureWidth(), height = cache->getTextureHeight();
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 128);

    // White everywhere, the alpha of each glyph's coverage at its place, zero elsewhere.
    std::vector<unsigned char> expected(size_t(width) * height * 4, 255);
    for (size_t i = 3; i < expected.size(); i += 4)
        expected[i] = 0;
    FreeTypeOracle oracle(TEXT_SIZE);
    // The first glyph made brings the ten digits, which are equalised then.
    for (char c : text + "0123456789") {
        const FontTTFGlyph *glyph = cache->get_glyph((unsigned char)c);
        ASSERT_NE(glyph, nullptr);
        OracleGlyph bitmap = oracle.glyph((unsigned char)c);
        ASSERT_EQ(glyph->width, bitmap.width) << c;
        ASSERT_EQ(glyph->height, bitmap.rows) << c;
        for (int y = 0; y < bitmap.rows; y++) {
            for (int x = 0; x < bitmap.width; x++) {
                const size_t at = size_t(glyph->texture_y + y) * width + glyph->texture_x + x;
                expected[at * 4 + 3] = bitmap.coverage[y * bitmap.width + x];
            }
        }
    }
    std::vector<unsigned char> page(expected.size());
    GLExt::bindTexture(0, GL_TEXTURE_2D, cache->getTextures()[0]);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, page.data());
    EXPECT_TRUE(page == expected);
}

// The largest glyph page's size still makes glyphs, and "W" lies whole in its page; one pixel
// more renders FreeType's glyph at the scaled raster, drawn scaled up (it measures at its own
// size).
TEST_F(GLFontLlvmpipe, AGlyphAtTheLargestSizeLiesWholeInItsPage) {
    makeGL();
    const int size = FontTTFGlyphs::MAX_TEXTURE_SIZE;
    GLFontTTF font(TEST_TTF_FONT);
    GLFontTTFGlyphs *cache = font.getFace()->getGlyphs(size);
    const FontTTFGlyph *glyph = cache->get_glyph('W');
    ASSERT_NE(glyph, nullptr);
    const OracleGlyph bitmap = FreeTypeOracle(size).glyph('W');
    ASSERT_EQ(glyph->width, bitmap.width);
    ASSERT_EQ(glyph->height, bitmap.rows);
    const int width = cache->getTextureWidth(), height = cache->getTextureHeight();
    ASSERT_EQ(std::pair(width, height), std::pair(size, size));
    ASSERT_LE(glyph->texture_x + glyph->width, width);
    ASSERT_LE(glyph->texture_y + glyph->height, height);
    std::vector<unsigned char> page(size_t(width) * height * 4);
    GLExt::bindTexture(0, GL_TEXTURE_2D, cache->getTextures()[glyph->texture]);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, page.data());
    int differing = 0;
    for (int y = 0; y < bitmap.rows; y++) {
        for (int x = 0; x < bitmap.width; x++) {
            const size_t at = size_t(glyph->texture_y + y) * width + glyph->texture_x + x;
            differing += page[at * 4 + 3] != bitmap.coverage[size_t(y) * bitmap.width + x];
        }
    }
    EXPECT_EQ(differing, 0);

    GLFontTTFGlyphs *larger = font.getFace()->getGlyphs(size + 1);
    font.begin(TEXT_WIDTH, TEXT_HEIGHT);
    font.render(0, 0, size + 1, "W");
    font.end();
    EXPECT_GT(larger->getTextures().size(), 0);
    const FontTTFGlyph *scaled = larger->get_glyph('W');
    ASSERT_NE(scaled, nullptr);
    const OracleGlyph raster = FreeTypeOracle(FontTTFGlyphs::SCALED_RASTER).glyph('W');
    EXPECT_EQ(scaled->width, raster.width);
    EXPECT_EQ(scaled->height, raster.rows);
    EXPECT_EQ(font.getWidth(size + 1, 'W'), FreeTypeOracle(size + 1).glyph('W').advance);
}

/* Reads "width height grey", then "t x y width height r g b a rows heights... columns
 * widths..." per table and "g code x y size advance r g b a" per glyph; draws each table's grid
 * (a line above every row and below the last, left of every column and right of the last, as
 * the rasteriser lights lines on integer coordinates: the pixels of lower window coordinates,
 * that is row y under a horizontal line at y and column x - 1 beside a vertical one, each line
 * up to its end), then each run
 * of glyphs that follow each other on one line in one size and colour, as Pillow renders the
 * run's text with DejaVu Sans from the run's baseline, one size below its top; writes the PNG.
 */
const char *const RICH_ORACLE = R"(
import sys
import numpy as np
from PIL import Image, ImageDraw, ImageFont
font_path, out_path = sys.argv[1], sys.argv[2]
lines = [l.split() for l in sys.stdin.read().split('\n') if l.strip()]
w, h, grey = map(int, lines[0])
image = np.full((h, w, 3), float(grey))
runs = []
for f in lines[1:]:
    v = [int(x) for x in f[1:]]
    if f[0] == 't':
        x, y, tw, th = v[:4]
        colour = np.array(v[4:7], float)
        rows = v[9:9 + v[8]]
        columns = v[10 + v[8]:]
        for row_y in np.cumsum([y] + rows):
            if 0 <= row_y < h:
                image[row_y, max(x, 0):min(x + tw, w)] = colour
        for column_x in np.cumsum([x] + columns) - 1:
            if 0 <= column_x < w:
                image[max(y, 0):min(y + th, h), column_x] = colour
        continue
    code, x, y, size, advance = v[:5]
    colour = tuple(v[5:9])
    last = runs[-1] if runs else None
    if last and (last['y'], last['size'], last['colour'], last['end']) == (y, size, colour, x):
        last['text'] += chr(code)
        last['end'] += advance
    else:
        runs.append(dict(x=x, y=y, size=size, colour=colour, text=chr(code), end=x + advance))
for run in runs:
    mask = Image.new('L', (w, h), 0)
    font = ImageFont.truetype(font_path, run['size'], layout_engine=ImageFont.Layout.BASIC)
    ImageDraw.Draw(mask).text((run['x'], run['y'] + run['size']), run['text'], font=font,
                              fill=255, anchor='ls')
    r, g, b, a = run['colour']
    alpha = np.asarray(mask, float)[..., None] / 255.0 * a / 255.0
    image = np.floor(np.array([r, g, b], float) * alpha + image * (1.0 - alpha) + 0.5)
Image.fromarray(image.astype(np.uint8), 'RGB').save(out_path)
)";

unsigned char richByte(float value) {
    return (unsigned char)std::clamp(value * 255.0f, 0.0f, 255.0f);
}

// A paragraph, then a table with a grid of its own colour, font sizes and colours, a
// superscript; the layout's records become the oracle's input.
TEST_F(GLFontLlvmpipe, RichTextIsPillowsRunsOverTheGrid) {
    makeGL();
    GLFontTTF font(TEST_TTF_FONT);
    FontRich rich(nullptr);
    const char *markup =
        "<p align=center>Rich <font color=ff4000>text</font> laid out</p>"
        "<table color=00c0ff space=3><tr><td>cell</td><td><font size=+6>big</font></td></tr>"
        "<tr><td>x<sup>2</sup> + y</td><td><font color=40ff40>green</font></td></tr></table>"
        "last line";
    int width = 0, height = 0;
    rich.parse(&font, TEXT_SIZE, 1.0f, 0, vec4(1.0f, 1.0f, 0.9f, 1.0f), markup, width, height);
    ASSERT_GT(rich.getTables().size(), 0);
    const int x = 7, y = 6;
    font.begin(TEXT_WIDTH, TEXT_HEIGHT);
    rich.render(x, y);
    font.end();
    // Drawn again with the pages sampled plainly (see GLFontText), now that they exist.
    for (const FontRich::Glyph &glyph : rich.getGlyphs()) {
        for (unsigned int page : font.getFace()->getGlyphs(glyph.size)->getTextures()) {
            GLExt::bindTexture(0, GL_TEXTURE_2D, page);
            gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 1.0f);
        }
    }
    gl.glClear(GL_COLOR_BUFFER_BIT);
    font.begin(TEXT_WIDTH, TEXT_HEIGHT);
    rich.render(x, y);
    font.end();

    std::ostringstream input;
    input << TEXT_WIDTH << ' ' << TEXT_HEIGHT << ' ' << TEXT_GREY << '\n';
    for (const FontRich::Table &table : rich.getTables()) {
        input << "t " << x + table.x << ' ' << y + table.y << ' ' << table.width << ' '
              << table.height << ' ' << int(richByte(table.color.x)) << ' '
              << int(richByte(table.color.y)) << ' ' << int(richByte(table.color.z)) << " 255 "
              << table.rows.size();
        for (const FontRich::Table::Row &row : table.rows)
            input << ' ' << row.height;
        input << ' ' << table.columns.size();
        for (const FontRich::Table::Column &column : table.columns)
            input << ' ' << column.width;
        input << '\n';
    }
    for (const FontRich::Glyph &glyph : rich.getGlyphs()) {
        input << "g " << glyph.code << ' ' << x + glyph.x << ' ' << y + glyph.y << ' '
              << glyph.size << ' ' << glyph.advance;
        for (float c : {glyph.color.x, glyph.color.y, glyph.color.z, glyph.color.w})
            input << ' ' << int(richByte(c));
        input << '\n';
    }
    const std::string expected = testing::TempDir() + "rich_expected.png";
    const std::string drawn = testing::TempDir() + "rich_drawn.png";
    ProcessResult oracle = runProgram({"/usr/bin/python3", "-c", RICH_ORACLE, TEST_TTF_FONT,
                                       expected},
                                      {.input = input.str()});
    ASSERT_EQ(oracle.status, 0) << oracle.output;

    const std::vector<int> rgb = readText();
    Image image;
    image.create2D(TEXT_WIDTH, TEXT_HEIGHT, Image::IMAGE_FORMAT_RGB8);
    std::copy(rgb.begin(), rgb.end(), image.getPixels());
    ASSERT_TRUE(image.save(drawn.c_str()));
    // Pillow renders with FreeType's native hinting, the engine with light auto-hinting: glyph
    // edges differ by up to a quarter of the range (about 250 pixels here by more than 3%, 19
    // by more than 20%), while a word placed one pixel off differs in some 150 pixels by more.
    long differing =
        imageMagickCount({"compare", "-metric", "AE", "-fuzz", "20%", drawn, expected, "null:"}, 1);
    ASSERT_GE(differing, 0);
    EXPECT_LT(differing, 0.005 * TEXT_WIDTH * TEXT_HEIGHT)
        << "pixels that differ; see " << drawn << " and " << expected;
}

struct TextDrawCase {
    const char *name;
    int outline;
};

class GLFontText : public GLFontLlvmpipe, public testing::WithParamInterface<TextDrawCase> {};

// "Velo", then green from the colour sequence: "rin".
TEST_P(GLFontText, IsFreeTypesBitmapsBlendedAtTheAdvances) {
    const TextDrawCase &test = GetParam();
    makeGL();
    const int x = 3, y = 5;
    const unsigned char colours[2][3] = {{255, 64, 0}, {0, 255, 0}};
    GLFontTTF font(TEST_TTF_FONT);
    font.setColor(1.0f, 64.0f / 255.0f, 0.0f, 1.0f);
    font.setOutline(test.outline);
    // llvmpipe's anisotropic filter widens even a footprint of one texel per pixel: the page
    // is sampled plainly here, so that each pixel reads the one texel it lies on.
    GLFontTTFGlyphs *cache = font.getFace()->getGlyphs(TEXT_SIZE);
    cache->preload("Velorin");
    GLExt::bindTexture(0, GL_TEXTURE_2D, cache->getTextures()[0]);
    gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 1.0f);
    font.begin(TEXT_WIDTH, TEXT_HEIGHT);
    font.render(x, y, TEXT_SIZE, "Velo\x1b[32mrin");
    font.end();

    std::ostringstream input;
    input << TEXT_WIDTH << ' ' << TEXT_HEIGHT << ' ' << TEXT_GREY << '\n';
    FreeTypeOracle oracle(TEXT_SIZE);
    int pen = x;
    const std::string letters = "Velorin";
    for (size_t i = 0; i < letters.size(); i++) {
        OracleGlyph glyph = oracle.glyph((unsigned char)letters[i]);
        const unsigned char *rgb = colours[i < 4 ? 0 : 1];
        auto add = [&](int shift, const unsigned char *c) {
            input << pen + glyph.left + shift << ' ' << y + TEXT_SIZE - glyph.top + shift << ' '
                  << glyph.width << ' ' << glyph.rows << ' ' << int(c[0]) << ' ' << int(c[1]) << ' '
                  << int(c[2]) << '\n';
            for (unsigned char value : glyph.coverage)
                input << int(value) << ' ';
            input << '\n';
        };
        const unsigned char black[3] = {0, 0, 0};
        if (test.outline)
            add(test.outline, black);
        add(0, rgb);
        pen += glyph.advance;
    }
    ProcessResult result =
        runProgram({"/usr/bin/python3", "-c", TEXT_ORACLE}, {.input = input.str()});
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream numbers(result.output);
    std::vector<int> expected;
    for (int v; numbers >> v;)
        expected.push_back(v);
    const std::vector<int> drawn = readText();
    ASSERT_EQ(expected.size(), drawn.size());
    int worst = 0;
    for (size_t i = 0; i < drawn.size(); i++)
        worst = std::max(worst, std::abs(drawn[i] - expected[i]));
    EXPECT_LE(worst, 1) << "largest difference of a channel";
    EXPECT_NE(drawn, std::vector<int>(drawn.size(), TEXT_GREY)) << "something was drawn";
}

INSTANTIATE_TEST_SUITE_P(Table, GLFontText,
                         testing::Values(TextDrawCase{"Plain", 0}, TextDrawCase{"Outline", 1}),
                         [](const testing::TestParamInfo<TextDrawCase> &info) {
                             return info.param.name;
                         });

} // namespace
