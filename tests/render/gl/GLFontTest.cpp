// The OpenGL fonts over the recording driver: glyph pages of the size's texels capped at the
// driver's largest texture, white at alpha 0, a glyph cut at the page edge (against FreeType's
// own rendering), a text binding a page only when its next glyph lies on another one, and the
// bitmap font's one texture, made at the first draw from its image in place; formatted texts
// cut at 4095 characters; cached glyphs drawn without FreeType and without uploads.

#include "render/gl/GLFontTTF.h"
#include "render/gl/GLFontTexture.h"

#include "tests/render/gl/GLFontOracle.h"
#include "tests/render/gl/GLTextureRecorder.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include "math/Vec4.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

// FreeType's glyph loads in this program, counted on their way to the library.
int font_freetype_loads = 0;

// Being defined in the program itself, this function is found before the shared library's one, so
// loads by the font code and by FreeTypeOracle both pass through it.
extern "C" FT_Error FT_Load_Char(FT_Face face, FT_ULong code, FT_Int32 flags) {
    using Load = FT_Error (*)(FT_Face, FT_ULong, FT_Int32);
    // RTLD_NEXT looks past this definition to the next one in search order; a lookup by name in
    // the whole program would find this function again and recurse. The static keeps the address
    // after the first call.
    static const Load load = reinterpret_cast<Load>(dlsym(RTLD_NEXT, "FT_Load_Char"));
    // The oracle's loads count too, so a test that reads the counter sets it to 0 first and uses
    // no oracle in between.
    font_freetype_loads++;
    return load(face, code, flags);
}

namespace {

using GLRecorder::call;
using GLRecorder::record;

// What the fake driver received: every page's first image and every glyph upload.
struct FontTexels {
    // Where the rectangle lies in the page, in texels; a whole page starts at 0, 0.
    int x, y, width, height;
    // width * height * 4 bytes, rows without padding.
    std::vector<unsigned char> rgba;
};

// Entries are in call order, so index 0 is the first page made. These are globals because the
// lambdas standing in for the driver have no captures and can't reach the fixture.
std::vector<FontTexels> font_images;
std::vector<FontTexels> font_uploads;

// Copies the texels, as the caller's memory need not outlive the upload. pixels must point to
// width * height * 4 bytes, 131072 for a 256 x 128 page, and must not be null.
FontTexels fontTexels(int x, int y, int width, int height, const void *pixels) {
    const auto *bytes = static_cast<const unsigned char *>(pixels);
    return {x, y, width, height, std::vector<unsigned char>(bytes, bytes + width * height * 4)};
}

class GLFontRecording : public GLRecording {
protected:
    void SetUp() override {
        GLRecording::SetUp();
        GLRecorder::installTextures();
        font_images.clear();
        font_uploads.clear();
        // Assigned after installTextures, so that these two functions replace whatever it put in
        // their place.
        gl.glTexImage2D = [](GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h,
                             GLint, GLenum format, GLenum type, const void *pixels) {
            // The pixel pointer goes into the line as a yes or no, since an address would differ
            // from run to run.
            record("glTexImage2D", target, level, internal, w, h, format, type, pixels != nullptr);
            font_images.push_back(fontTexels(0, 0, w, h, pixels));
        };
        gl.glTexSubImage2D = [](GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                GLenum format, GLenum type, const void *pixels) {
            record("glTexSubImage2D", target, level, x, y, w, h, format, type);
            font_uploads.push_back(fontTexels(x, y, w, h, pixels));
        };
        ffp = std::make_unique<RecordingFfp>();
    }
    void TearDown() override {
        // Goes before the base class's TearDown, so that the recorder of batches ends while the
        // recording driver is still set up.
        ffp.reset();
        GLRecording::TearDown();
    }

    // Takes the whole record, so calls of other names are dropped with it; a test that counts
    // several names calls takeCalls once and searches the result itself.
    std::vector<std::string> callsNamed(const std::string &name) {
        std::vector<std::string> found;
        for (const std::string &line : takeCalls()) {
            // With the parenthesis the name has to match whole: glBindTexture does not find a
            // longer name that begins the same way.
            if (line.rfind(name + "(", 0) == 0)
                found.push_back(line);
        }
        return found;
    }
    // The vertex counts of the batches that held any.
    std::vector<int> drawnBatches() const {
        // A glyph is a quad of 4 vertices, so a text of two glyphs in one batch gives 8.
        std::vector<int> counts;
        for (const RecordingFfp::Batch &batch : ffp->batches) {
            if (!batch.vertices.empty())
                counts.push_back(int(batch.vertices.size()));
        }
        return counts;
    }

    std::unique_ptr<RecordingFfp> ffp;
};

// code is the first character asked of a new cache, so its glyph takes the page's first place.
// page_width and page_height are the expected page, after the cap at max_texture_size.
struct FontPageCase {
    const char *name;
    int size;
    int max_texture_size;
    unsigned int code;
    int page_width, page_height;
};

class GLFontPages : public GLFontRecording, public testing::WithParamInterface<FontPageCase> {};

TEST_P(GLFontPages, AreWhiteAtAlphaZeroAndHoldTheGlyphCutAtTheirEdge) {
    const FontPageCase &test = GetParam();
    // Set before the face makes its glyph cache, which sizes its pages by this limit.
    GLRecorder::driver.integers[GL_MAX_TEXTURE_SIZE] = test.max_texture_size;
    GLFontTTFFace face(TEST_TTF_FONT);
    GLFontTTFGlyphs *cache = face.getGlyphs(test.size);
    ASSERT_NE(cache, nullptr);
    const FontTTFGlyph *glyph = cache->get_glyph(test.code);
    ASSERT_NE(glyph, nullptr);
    // The temporary oracle closes its library at the end of this statement; the glyph keeps its
    // own copy of the coverage.
    OracleGlyph oracle = FreeTypeOracle(test.size).glyph(test.code);

    ASSERT_FALSE(font_images.empty());
    const FontTexels &page = font_images[0];
    EXPECT_EQ(page.width, test.page_width);
    EXPECT_EQ(page.height, test.page_height);
    std::vector<unsigned char> clear(size_t(page.width) * page.height * 4, 255);
    // Alpha is the fourth byte of a texel: 3, 7, 11 and so on.
    for (size_t i = 3; i < clear.size(); i += 4)
        clear[i] = 0;
    EXPECT_TRUE(page.rgba == clear) << "white texels with zero alpha";

    // The first glyph lies two texels in from the page's top left corner.
    EXPECT_EQ(glyph->texture_x, FontTTFGlyphs::BORDER);
    EXPECT_EQ(glyph->texture_y, FontTTFGlyphs::BORDER);
    // The glyph keeps FreeType's full size even where its upload below is cut.
    EXPECT_EQ(glyph->width, oracle.width);
    EXPECT_EQ(glyph->height, oracle.rows);
    // What is left of the page after the border: on a 16 texel page with a border of 2, at most 14
    // columns and 14 rows are uploaded.
    const int width = std::min(oracle.width, page.width - FontTTFGlyphs::BORDER);
    const int height = std::min(oracle.rows, page.height - FontTTFGlyphs::BORDER);
    ASSERT_FALSE(font_uploads.empty());
    const FontTexels &upload = font_uploads[0];
    EXPECT_EQ(upload.x, FontTTFGlyphs::BORDER);
    EXPECT_EQ(upload.y, FontTTFGlyphs::BORDER);
    EXPECT_EQ(upload.width, width);
    EXPECT_EQ(upload.height, height);
    std::vector<unsigned char> expected;
    // The coverage is indexed by the oracle's full width, not by the cut one; otherwise each row
    // after the first would start in the cut part of the row before.
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            expected.insert(expected.end(), {255, 255, 255, oracle.coverage[y * oracle.width + x]});
    }
    EXPECT_TRUE(upload.rgba == expected) << "FreeType's coverage in alpha";
}

// At 8192 the font size decides the page; limits of 32 and 16 give square pages of just that size.
INSTANTIATE_TEST_SUITE_P(
    Table, GLFontPages,
    testing::Values(FontPageCase{"Size14", 14, 8192, 'A', 256, 128},
                    FontPageCase{"Size100", 100, 8192, 'W', 1024, 1024},
                    FontPageCase{"WiderThanTheDriversPages", 40, 32, 'W', 32, 32},
                    FontPageCase{"CutBothWays", 40, 16, '@', 16, 16}),
    [](const testing::TestParamInfo<FontPageCase> &info) { return info.param.name; });

struct FontBindCase {
    const char *name;
    int max_texture_size;
    std::string text;
};

class GLFontBinds : public GLFontRecording, public testing::WithParamInterface<FontBindCase> {};

TEST_P(GLFontBinds, OnlyWhenTheNextGlyphLiesOnAnotherPage) {
    const FontBindCase &test = GetParam();
    const int size = 14;
    GLRecorder::driver.integers[GL_MAX_TEXTURE_SIZE] = test.max_texture_size;
    GLFontTTF font(TEST_TTF_FONT);
    // This first draw loads and uploads the glyphs. The later draws then find them cached, and no
    // upload adds binds of its own.
    font.getFace()->render(0, 0, size, font.getColor(), test.text.c_str());
    GLFontTTFGlyphs *cache = font.getFace()->getGlyphs(size);
    // Runs of glyphs on one page, a run ending also at 16384 vertices.
    std::vector<std::string> binds;
    std::vector<int> batches;
    // No page has this number, so the first glyph opens a run, and the test below stops at its
    // first half before it reads back() of an empty list.
    int current = -1;
    for (char c : test.text) {
        const int page = cache->get_glyph((unsigned char)c)->texture;
        // At 4 vertices a glyph, 16384 vertices are 4096 glyphs: the 4200 letters of FullBatch
        // give batches of 16384 and 416 vertices, but one bind, as the page stays the same.
        if (page != current || batches.back() >= FontTTFGlyphs::MAX_BATCH_VERTICES) {
            if (page != current)
                binds.push_back(call("glBindTexture", GL_TEXTURE_2D, cache->getTextures()[page]));
            batches.push_back(0);
            current = page;
        }
        batches.back() += 4;
    }
    // The last page made is still bound: unbind it, so that every bind reaches the driver.
    GLExt::setTexture(0, GL_TEXTURE_2D, 0);
    // Drops the calls of the first draw and of the unbinding.
    takeCalls();
    font.getFace()->render(0, 0, size, font.getColor(), test.text.c_str());
    EXPECT_EQ(callsNamed("glBindTexture"), binds);
    // Forgets the batches of the first two draws, so that the third is compared alone.
    ffp->batches.clear();
    font.getFace()->render(0, 0, size, font.getColor(), test.text.c_str());
    EXPECT_EQ(drawnBatches(), batches);
}

INSTANTIATE_TEST_SUITE_P(Table, GLFontBinds,
                         testing::Values(FontBindCase{"OnePage", 8192, "Velorin"},
                                         FontBindCase{"SmallPages", 32, "ABCDEFGHIJKA"},
                                         FontBindCase{"BackAndForth", 32, "AKAKAK"},
                                         FontBindCase{"FullBatch", 8192, std::string(4200, 'A')}),
                         [](const testing::TestParamInfo<FontBindCase> &info) {
                             return info.param.name;
                         });

TEST_F(GLFontRecording, AClearedTrueTypeFontMakesNewPagesAndDeletesNone) {
    GLFontTTF font(TEST_TTF_FONT);
    font.render(0, 0, 14, "Ab");
    // Also empties the record, so the calls taken further down are those of clear and of the
    // second draw.
    const std::vector<std::string> first = callsNamed("glGenTextures");
    EXPECT_EQ(first.size(), 1u);
    font.clear();
    font.render(0, 0, 14, "Ab");
    const std::vector<std::string> calls = takeCalls();
    // 0x101 is the second name the fake driver gives out, so the second draw made one new page.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), call("glGenTextures", 0x101)), 1);
    EXPECT_EQ(std::count_if(
                  calls.begin(), calls.end(),
                  [](const std::string &line) { return line.rfind("glDeleteTextures", 0) == 0; }),
              0);
}

// A 256 x 128 image: cells of 16 pixels, one grey stroke of 'A' three columns wide.
std::string fontBitmapFile() {
    Image image;
    image.create2D(256, 128, Image::IMAGE_FORMAT_R8);
    // 'A' is 65, so its cell is column 1 of row 4 and starts at pixel (16, 64).
    const int x0 = ('A' % 16) * 16, y0 = ('A' / 16) * 16;
    // Columns 4, 5 and 6 of the cell get 80, 120 and 160. Unequal values let the comparison notice
    // a shifted or mirrored stroke.
    for (int y = 2; y < 14; y++) {
        for (int x = 4; x < 7; x++)
            image.getPixels(0)[(y0 + y) * 256 + x0 + x] = (unsigned char)(40 * (x - 2));
    }
    std::string path = testing::TempDir() + "gl_font_bitmap.png";
    EXPECT_TRUE(image.save(path.c_str()));
    return path;
}

TEST_F(GLFontRecording, ABitmapFontMakesItsTextureAtTheFirstDrawAndAfterClear) {
    const std::string path = fontBitmapFile();
    // A second reading of the same file, brought to one byte per texel, gives the expected alpha
    // independently of the font.
    Image luminance;
    ASSERT_TRUE(luminance.load(path.c_str()));
    ASSERT_TRUE(luminance.convertToFormat(Image::IMAGE_FORMAT_R8));
    GLFontTexture font(path.c_str());
    ASSERT_TRUE(font.isLoaded());
    font.render(0, 0, 32, "AA");
    font.render(0, 0, 32, "A");
    font.clear();
    font.render(0, 0, 32, "A");
    // The three draws before and after clear make two textures: 0x100 at the first, none at the
    // second, 0x101 at the one after clear.
    const std::vector<std::string> calls = takeCalls();
    for (GLuint name : {0x100u, 0x101u})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), call("glGenTextures", name)), 1);
    EXPECT_EQ(std::count_if(
                  calls.begin(), calls.end(),
                  [](const std::string &line) { return line.rfind("glDeleteTextures", 0) == 0; }),
              0);
    EXPECT_EQ(drawnBatches(), (std::vector<int>{8, 4, 4}));

    // The font holds its image as RGBA8 after the draws, and the second texture is made from that
    // converted copy.
    const Image &image = font.getGlyphs()->getImage();
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    ASSERT_EQ(font_images.size(), 2u);
    std::vector<unsigned char> expected;
    // One luminance byte becomes four bytes: a value of 80 gives 255, 255, 255, 80.
    for (int i = 0; i < 256 * 128; i++)
        expected.insert(expected.end(), {255, 255, 255, luminance.getPixels(0)[i]});
    EXPECT_TRUE(font_images[0].rgba == expected) << "alpha from the luminance, white colour";
    EXPECT_TRUE(font_images[1].rgba == expected) << "the converted image again";
}

TEST_F(GLFontRecording, ABitmapFontWithoutImageDrawsNothing) {
    LogRecorder log;
    GLFontTexture font((testing::TempDir() + "no_such_font.png").c_str());
    // Both ways of drawing are tried, plain and formatted; neither may make a texture or a vertex.
    font.render(0, 0, 16, "A");
    font.renderf(0, 0, 16, "%d", 7);
    EXPECT_EQ(callsNamed("glGenTextures"), std::vector<std::string>());
    EXPECT_EQ(drawnBatches(), std::vector<int>());
}

// Components outside 0 to 1 clamp; NaN is 0.
TEST(GLFontColour, ComponentsAreTruncatedAndClamped) {
    LogRecorder log; // no file to open
    GLFontTTF font(nullptr);
    // Fetched once and read again after each setColor, so getColor has to point at the font's own
    // bytes and not at a copy.
    const unsigned char *colour = font.getColor();
    EXPECT_EQ(std::vector<int>(colour, colour + 4), (std::vector<int>{255, 255, 255, 255}));
    // 0.5 * 255 is 127.5 and is truncated to 127, not rounded to 128.
    font.setColor(0.5f, 2.0f, -1.0f, std::nanf(""));
    EXPECT_EQ(std::vector<int>(colour, colour + 4), (std::vector<int>{127, 255, 0, 0}));
    // 0.999 * 255 is 254.7 and gives 254. Converting 1e30 straight to an integer is undefined in
    // C++, so the clamp has to come before the conversion.
    font.setColor(vec4(1.0f, 0.999f, 1e30f, -1e30f));
    EXPECT_EQ(std::vector<int>(colour, colour + 4), (std::vector<int>{255, 254, 255, 0}));
}

TEST_F(GLFontRecording, FormattedTextsAreCutAt4095Characters) {
    GLFontTexture bitmap(fontBitmapFile().c_str());
    const std::string long_text(5000, 'A');
    bitmap.renderf(0, 0, 16, "%s", long_text.c_str());
    // 4095 glyphs of 4 vertices are 16380, expected in a single batch; the other 905 letters are
    // dropped.
    EXPECT_EQ(drawnBatches(), std::vector<int>{4 * 4095});

    GLFontTTF truetype(TEST_TTF_FONT);
    ffp->batches.clear();
    // The formatted text is "A7", so its batches must equal those of the plain call below.
    truetype.renderf(14, "%s%d", "A", 7);
    const std::vector<int> formatted = drawnBatches();
    ffp->batches.clear();
    truetype.render(14, "A7");
    EXPECT_EQ(drawnBatches(), formatted);
    EXPECT_EQ(formatted, std::vector<int>{8});
}

// Ten thousand glyphs drawn again from the cache: no FreeType load, no page made or uploaded.
TEST_F(GLFontRecording, CachedGlyphsDrawWithoutFreeTypeOrUploads) {
    GLFontTTF font(TEST_TTF_FONT);
    std::string text;
    // The 94 characters from '!' to '~' leave out the space, so every character has a visible
    // glyph.
    for (int i = 0; i < 10000; i++)
        text += char('!' + i % 94);
    font_freetype_loads = 0;
    font.render(0, 0, 14, text.c_str());
    // Proves that the counter sees the font's loads; without this the 0 expected after the second
    // draw would say nothing.
    EXPECT_GT(font_freetype_loads, 0);
    EXPECT_FALSE(font_uploads.empty());
    font_freetype_loads = 0;
    font_images.clear();
    font_uploads.clear();
    takeCalls();
    ffp->batches.clear();
    font.render(0, 0, 14, text.c_str());
    EXPECT_EQ(font_freetype_loads, 0);
    EXPECT_TRUE(font_images.empty());
    EXPECT_TRUE(font_uploads.empty());
    EXPECT_TRUE(callsNamed("glGenTextures").empty());
    // 40000 vertices don't fit one batch of 16384, so the sum is compared and not the list.
    std::vector<int> batches = drawnBatches();
    EXPECT_EQ(std::accumulate(batches.begin(), batches.end(), 0), 4 * 10000);
}

} // namespace
