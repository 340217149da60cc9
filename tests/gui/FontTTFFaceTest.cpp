// TrueType faces: advances against Pillow's FreeType binding, the measure of texts (lines, tab
// stops, colour sequences, UTF-8 and code points, spacings), glyph caches per size, sizes above
// the largest glyph page drawn scaled against Pillow's glyph boxes, and faces that cannot be
// opened.

#include "gui/FontTTFFace.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A face whose glyph caches count what the face asks of the back end.
struct TTFFaceCounts {
    int caches = 0;
    int released = 0;
    int pages = 0;
};

class TTFCountingGlyphs : public FontTTFGlyphs {
public:
    TTFCountingGlyphs(FT_FaceRec_ *face, int size, TTFFaceCounts &counts)
        : FontTTFGlyphs(face, size), counts(counts) {}

    void release_textures() override { counts.released++; }
    void render_string(int, int, const unsigned char *, const unsigned int *) override {}
    void render_string(int, int, const unsigned char *, const char *) override {}
    int create_texture() override { return ++counts.pages; }
    int render_glyph(int, int, const unsigned char *) override { return counts.pages - 1; }

protected:
    void bind_texture(int) override {}

private:
    TTFFaceCounts &counts;
};

class TTFCountingFace : public FontTTFFace {
public:
    explicit TTFCountingFace(const char *name) : FontTTFFace(name) {}

    TTFFaceCounts counts;

protected:
    FontTTFGlyphs *create_glyphs(int size) override {
        counts.caches++;
        return new TTFCountingGlyphs(getFace(), size, counts);
    }
};

// Advances by size and code point, from Pillow.
using TTFAdvances = std::map<std::pair<int, unsigned int>, int>;

TTFAdvances ttfOracleAdvances(const std::vector<int> &sizes,
                              const std::vector<unsigned int> &codes) {
    auto join = [](const auto &values) {
        std::string text;
        for (auto value : values)
            text += (text.empty() ? "" : ",") + std::to_string(value);
        return text;
    };
    ProcessResult result =
        runProgram({"/usr/bin/python3",
                    std::string(VELORIN_SOURCE_DIR) + "/tests/gui/scripts/font_advances.py",
                    TEST_TTF_FONT, join(sizes), join(codes)});
    EXPECT_EQ(result.status, 0) << result.output;
    TTFAdvances advances;
    std::istringstream lines(result.output);
    int size;
    unsigned int code;
    double advance;
    while (lines >> size >> code >> advance) {
        EXPECT_EQ(advance, double(int(advance))) << "a fraction of a pixel for " << code;
        advances[{size, code}] = int(advance);
    }
    EXPECT_EQ(advances.size(), sizes.size() * codes.size());
    return advances;
}

// Every printable ASCII character, a few Latin, Greek and currency letters, and a code point
// the font has no glyph for (its missing-glyph box).
std::vector<unsigned int> ttfTestCodes() {
    std::vector<unsigned int> codes;
    for (unsigned int code = 32; code < 127; code++)
        codes.push_back(code);
    for (unsigned int code : {0xE9u, 0xDFu, 0x3A9u, 0x20ACu, 0x10FFFFu})
        codes.push_back(code);
    return codes;
}

TEST(FontTTFFace, AdvancesAreFreeTypesHintedOnesAtEverySize) {
    const std::vector<int> sizes = {8, 13, 14, 16, 24, 37, 100};
    const std::vector<unsigned int> codes = ttfTestCodes();
    TTFAdvances oracle = ttfOracleAdvances(sizes, codes);
    TTFCountingFace face(TEST_TTF_FONT);
    ASSERT_TRUE(face.isLoaded());
    for (int size : sizes) {
        EXPECT_EQ(face.getHeight(size), size);
        for (unsigned int code : codes)
            EXPECT_EQ(face.getWidth(size, code), (oracle[{size, code}]))
                << "size " << size << " code " << code;
    }
    // One cache per size, made on first use.
    EXPECT_EQ(face.counts.caches, int(sizes.size()));
}

struct TTFTextCase {
    const char *name;
    const char *text;
    int hspacing;
    int vspacing;
    // The expected measure from the advances: a function of (advance of a code).
    std::function<std::pair<int, int>(std::function<int(unsigned int)>)> expected;
};

TEST(FontTTFFace, TextsMeasureByLinesTabStopsAndSpacings) {
    const int size = 16;
    TTFAdvances oracle = ttfOracleAdvances({size}, ttfTestCodes());
    auto advance = [&](unsigned int code) { return oracle[{size, code}]; };
    const int space = advance(' ');
    const TTFTextCase cases[] = {
        {"empty", "", 0, 0, [&](auto) { return std::pair(0, size); }},
        {"empty with spacing", "", 3, 5, [&](auto) { return std::pair(0, size + 5); }},
        {"one line", "Velorin", 0, 0,
         [&](auto a) {
             return std::pair(a('V') + a('e') + a('l') + a('o') + a('r') + a('i') + a('n'), size);
         }},
        {"horizontal spacing", "ab", 2, 0,
         [&](auto a) { return std::pair(a('a') + a('b') + 4, size); }},
        {"two lines, the wider second", "ab\ncde", 0, 1,
         [&](auto a) { return std::pair(a('c') + a('d') + a('e'), 2 * (size + 1)); }},
        {"carriage return", "abc\rd", 0, 0,
         [&](auto a) { return std::pair(a('a') + a('b') + a('c'), size); }},
        {"tab at the start", "\tx", 0, 0,
         [&](auto a) { return std::pair(4 * space + a('x'), size); }},
        {"tab stop from the text start", "ab\tx", 1, 0,
         [&](auto a) {
             int stop = 4 * (space + 1);
             int pen = a('a') + a('b') + 2;
             return std::pair((pen / stop + 1) * stop + a('x') + 1, size);
         }},
        {"colour sequences measure nothing", "a\x1b[31mb\x1b[0m", 0, 0,
         [&](auto a) { return std::pair(a('a') + a('b'), size); }},
        {"an unfinished sequence ends the text", "a\x1b[31", 0, 0,
         [&](auto a) { return std::pair(a('a'), size); }},
        {"escape without a bracket is a character",
         "a\x1b"
         "b",
         0, 0, [&](auto a) { return std::pair(a('a') + a(27) + a('b'), size); }},
        {"UTF-8", "\xc3\xa9\xe2\x82\xac", 0, 0,
         [&](auto a) { return std::pair(a(0xE9) + a(0x20AC), size); }},
    };
    TTFCountingFace face(TEST_TTF_FONT);
    // The escape character is not among the oracle's codes: the face's own advance stands in.
    oracle[{size, 27u}] = face.getWidth(size, 27);
    for (const TTFTextCase &c : cases) {
        face.setHSpacing(c.hspacing);
        face.setVSpacing(c.vspacing);
        int width = -1, height = -1;
        EXPECT_EQ(face.getSize(size, c.text, width, height), 1);
        EXPECT_EQ(std::pair(width, height), c.expected(advance)) << c.name;
    }
}

// Code points and UTF-8 measure alike, and a single character measures as getWidth.
TEST(FontTTFFace, CodePointsMeasureAsTheirUtf8) {
    TTFCountingFace face(TEST_TTF_FONT);
    face.setHSpacing(1);
    face.setVSpacing(2);
    const unsigned int codes[] = {'T', 0xE9, '\t', 0x3A9, '\n', 0x20AC, 'y', 0};
    const char *utf8 = "T\xc3\xa9\t\xce\xa9\n\xe2\x82\xacy";
    for (int size : {9, 14, 33}) {
        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        face.getSize(size, codes, w1, h1);
        face.getSize(size, utf8, w2, h2);
        EXPECT_EQ(w1, w2) << size;
        EXPECT_EQ(h1, h2) << size;
        EXPECT_EQ(h1, 2 * (size + 2)) << size;
        const unsigned int one[] = {0xE9, 0};
        face.getSize(size, one, w1, h1);
        EXPECT_EQ(w1, face.getWidth(size, 0xE9)) << size;
    }
    EXPECT_EQ(face.getWidth(14, 0), 0);
    EXPECT_EQ(face.getWidth(14, '\n'), 0);
    EXPECT_EQ(face.getWidth(14, '\r'), 0);
    EXPECT_EQ(face.getWidth(14, '\t'), 4 * face.getWidth(14, ' '));
}

// clear hands every cache's pages back and drops the caches; the next measure makes them anew.
TEST(FontTTFFace, ClearReleasesEveryCache) {
    TTFCountingFace face(TEST_TTF_FONT);
    int width = 0, height = 0;
    for (int size : {10, 20, 30, 20})
        face.getSize(size, "abc", width, height);
    EXPECT_EQ(face.counts.caches, 3);
    face.clear();
    EXPECT_EQ(face.counts.released, 3);
    face.getSize(20, "abc", width, height);
    EXPECT_EQ(face.counts.caches, 4);
}

/* Above the largest glyph page (1024) glyphs are rendered at the scaled raster (512), never at
 * the size itself (a size from a file or a script would otherwise have FreeType render bitmaps
 * of hundreds of megabytes), and drawn scaled up to the size: "W" at 1025, 2048 and 4096
 * pixels covers the box of Pillow's rendering of it at that size, within the scale's rounding.
 * Texts still measure by FreeType's advances at the size, as Pillow's.
 */
class TTFDrawingGlyphs : public TTFCountingGlyphs {
public:
    TTFDrawingGlyphs(FT_FaceRec_ *face, int size, TTFFaceCounts &counts, int &largest)
        : TTFCountingGlyphs(face, size, counts), largest(largest) {}

    void render_string(int x, int y, const unsigned char *color, const char *str) override {
        draw_string(x, y, color, str, "%d");
    }
    int render_glyph(int width, int height, const unsigned char *coverage) override {
        largest = std::max({largest, width, height});
        return TTFCountingGlyphs::render_glyph(width, height, coverage);
    }

private:
    int &largest;
};

class TTFDrawingFace : public FontTTFFace {
public:
    explicit TTFDrawingFace(const char *name) : FontTTFFace(name) {}

    TTFFaceCounts counts;
    int largest = 0; // the widest or tallest bitmap FreeType rendered

protected:
    FontTTFGlyphs *create_glyphs(int size) override {
        return new TTFDrawingGlyphs(getFace(), size, counts, largest);
    }
};

// The box of the pixels Pillow inks for "W" drawn from its baseline, by size: "size left top
// right bottom".
const char *const TTF_BOX_ORACLE = R"(
import sys
from PIL import ImageFont
for size in map(int, sys.argv[2].split(",")):
    font = ImageFont.truetype(sys.argv[1], size, layout_engine=ImageFont.Layout.BASIC)
    mask, (x, y) = font.getmask2("W", anchor="ls")
    left, top, right, bottom = mask.getbbox()
    print(size, x + left, y + top, x + right, y + bottom)
)";

TEST(FontTTFFace, SizesAboveTheLargestPageDrawScaledGlyphs) {
    const std::string text = "Wide text 01";
    const std::vector<unsigned int> codes(text.begin(), text.end());
    const std::set<unsigned int> distinct(codes.begin(), codes.end());
    const std::vector<int> sizes = {1025, 2048, 4096};
    TTFAdvances oracle = ttfOracleAdvances(sizes, {distinct.begin(), distinct.end()});
    ProcessResult boxes = runProgram(
        {"/usr/bin/python3", "-c", TTF_BOX_ORACLE, TEST_TTF_FONT, "1025,2048,4096"});
    ASSERT_EQ(boxes.status, 0) << boxes.output;
    std::istringstream box_lines(boxes.output);
    const unsigned char white[4] = {255, 255, 255, 255};
    RecordingFfp ffp;
    TTFDrawingFace face(TEST_TTF_FONT);
    for (int size : sizes) {
        SCOPED_TRACE(size);
        int width = 0, height = 0, expected = 0;
        for (unsigned int code : codes) {
            EXPECT_EQ(face.getWidth(size, code), (oracle[{size, code}])) << code;
            expected += oracle[{size, code}];
        }
        face.getSize(size, text.c_str(), width, height);
        EXPECT_EQ(std::pair(width, height), std::pair(expected, size));

        ffp.batches.clear();
        face.render(0, 0, size, white, "W");
        ASSERT_EQ(ffp.batches.size(), 1u);
        const std::vector<Ffp::Vertex> &quad = ffp.batches[0].vertices;
        ASSERT_EQ(quad.size(), 4u);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Ffp::Vertex &vertex : quad) {
            x0 = std::min(x0, vertex.position[0]);
            x1 = std::max(x1, vertex.position[0]);
            y0 = std::min(y0, vertex.position[1]);
            y1 = std::max(y1, vertex.position[1]);
        }
        int read = 0, left = 0, top = 0, right = 0, bottom = 0;
        box_lines >> read >> left >> top >> right >> bottom;
        ASSERT_EQ(read, size);
        // The baseline lies size pixels below the pen; a raster pixel spans the scale's pixels.
        const float slack = 2.0f * float(size) / float(int(FontTTFGlyphs::SCALED_RASTER)) + 1.0f;
        EXPECT_NEAR(x0, float(left), slack);
        EXPECT_NEAR(x1, float(right), slack);
        EXPECT_NEAR(y0 - float(size), float(top), slack);
        EXPECT_NEAR(y1 - float(size), float(bottom), slack);
    }
    EXPECT_GT(face.counts.pages, 0);
    EXPECT_LE(face.largest, FontTTFGlyphs::MAX_TEXTURE_SIZE) << "no bitmap at the size itself";
}

struct TTFFailureCase {
    const char *name;
    std::string file;
    std::string contents;
    std::string message;
};

// A face that cannot be opened says why once and then measures nothing; neither does a size
// of 0 or less.
TEST(FontTTFFace, FacesThatCannotOpenMeasureNothing) {
    std::string folder = testing::TempDir();
    const TTFFailureCase cases[] = {
        {"missing", folder + "no_such_font.ttf", "",
         "FontTTF::FontTTF(): can't open \"" + folder + "no_such_font.ttf\" file\n"},
        {"empty", folder + "empty_font.ttf", "", "FontTTF::FontTTF(): can't create face\n"},
        {"not a font", folder + "text_font.ttf", "this is no TrueType font",
         "FontTTF::FontTTF(): can't create face\n"},
    };
    std::ofstream(cases[1].file, std::ios::binary) << cases[1].contents;
    std::ofstream(cases[2].file, std::ios::binary) << cases[2].contents;
    for (const TTFFailureCase &c : cases) {
        LogRecorder log;
        TTFCountingFace face(c.file.c_str());
        EXPECT_FALSE(face.isLoaded()) << c.name;
        EXPECT_EQ(log.errors, c.message) << c.name;
        int width = 7, height = 9;
        EXPECT_EQ(face.getSize(14, "abc", width, height), 1);
        EXPECT_EQ(std::pair(width, height), std::pair(7, 9)) << c.name;
        EXPECT_EQ(face.getHeight(14), 0) << c.name;
        EXPECT_EQ(face.getWidth(14, 'a'), 0) << c.name;
        EXPECT_EQ(face.counts.caches, 0) << c.name;
    }
    LogRecorder log;
    TTFCountingFace unnamed(nullptr);
    EXPECT_EQ(log.errors, "FontTTF::FontTTF(): can't open \"\" file\n");

    TTFCountingFace face(TEST_TTF_FONT);
    int width = 7, height = 9;
    for (int size : {0, -5}) {
        face.getSize(size, "abc", width, height);
        EXPECT_EQ(face.getHeight(size), 0);
        EXPECT_EQ(face.getWidth(size, 'a'), 0);
    }
    EXPECT_EQ(std::pair(width, height), std::pair(7, 9));
    EXPECT_EQ(face.counts.caches, 0);
}

} // namespace
