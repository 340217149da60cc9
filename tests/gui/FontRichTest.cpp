// Rich text over a font whose characters all advance by half the size and whose lines are one
// size high: one table of markup and what it draws (runs of one font, colour, size and line,
// at their places), the grid lines of tables, the entities against Python's html.unescape,
// and every markup error, which leaves nothing drawn and the caller's sizes as they were.

#include "gui/FontRich.h"

#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int RICH_SIZE = 16;

// Resolves "mono" to a font of its own; every other name is unknown.
class RichFonts : public FontManagerBase {
public:
    std::vector<FixedFontText> mono_drawn;
    FixedFont mono{mono_drawn};

    Font *getFont(const char *name) override { return std::string(name) == "mono" ? &mono : nullptr; }
};

struct RichDrawn {
    // "x,y,size:text" of every run the base font drew.
    std::vector<std::string> runs;
    std::vector<vec4> colors;
    int width;
    int height;
    std::string errors;
};

// The markup parsed at 16 pixels in white (wrapping at wrap unless it is negative), then drawn
// at (0, 0).
RichDrawn richDraw(FontRich &rich, const char *markup, int wrap = -1, float scale = 1.0f) {
    std::vector<FixedFontText> drawn;
    FixedFont font(drawn);
    LogRecorder log;
    RichDrawn out = {{}, {}, wrap < 0 ? -7 : wrap, -9, {}};
    rich.parse(&font, RICH_SIZE, scale, wrap >= 0, vec4(1.0f), markup, out.width, out.height);
    rich.render(0, 0);
    for (const FixedFontText &text : drawn) {
        out.runs.push_back(text.place());
        out.colors.push_back(text.color);
    }
    out.errors = log.errors;
    return out;
}

struct RichCase {
    const char *name;
    const char *markup;
    int wrap;
    std::vector<std::string> runs;
    int width;
    int height;
};

// Characters advance 8 pixels and lines are 16 high; everything moves up by 16 / 4 - 1 = 3.
TEST(FontRich, MarkupIsLaidOutAndDrawnInRuns) {
    const RichCase cases[] = {
        {"plain text is one line", "ab cd", -1, {"0,-3,16:ab cd"}, 40, 16},
        {"LF and tab inside a word are dropped", "ab\ncd\te", -1, {"0,-3,16:abcde"}, 40, 16},
        {"each blank of a run is a space", "ab \n\t cd", -1, {"0,-3,16:ab  cd"}, 48, 16},
        {"a tag splits a word, the runs go on", "ab<b>cd</b>", -1, {"0,-3,16:abcd"}, 32, 16},
        {"line breaks, an empty line between", "ab<br><br/>cd", -1,
         {"0,-3,16:ab", "0,29,16:cd"}, 16, 48},
        {"wrapping drops the space that opens a line", "aa bb cc", 40,
         {"0,-3,16:aa bb", "0,-3,16: ", "0,13,16:cc"}, 40, 32},
        {"the wrapping width rises to the widest word", "a bbbbbb c", 10,
         {"0,-3,16:a", "0,-3,16: ", "0,13,16:bbbbbb", "0,-3,16: ", "0,29,16:c"}, 48, 48},
        {"nbsp keeps two words together", "aa bb&nbsp;cc", 40,
         {"0,-3,16:aa", "0,-3,16: ", "0,13,16:bb cc"}, 40, 32},
        {"a right paragraph against the widest line", "<p align=right>ab</p>cdef", -1,
         {"16,-3,16:ab", "0,13,16:cdef"}, 32, 32},
        {"a right paragraph against the wrapping width", "<p align=right>ab</p>cdef", 50,
         {"34,-3,16:ab", "0,13,16:cdef"}, 50, 32},
        {"a centred line", "<center>ab</center>cdef", -1, {"8,-3,16:ab", "0,13,16:cdef"}, 32,
         32},
        {"justify spreads the spare width over the gaps", "<p align=justify>a b c</p>", 60,
         {"0,-3,16:a", "18,-3,16: b", "44,-3,16: c"}, 60, 16},
        {"the first gaps take the remainder", "<p align=justify>a b c</p>", 61,
         {"0,-3,16:a", "19,-3,16: b", "45,-3,16: c"}, 61, 16},
        {"the gap goes in front of two spaces", "<p align=justify>a  b c</p>", 61,
         {"0,-3,16:a", "15,-3,16:  b", "45,-3,16: c"}, 61, 16},
        {"a tag inside a justified word opens a gap", "<p align=justify>ab<i>cd</i></p>", 48,
         {"0,-3,16:ab", "32,-3,16:cd"}, 48, 16},
        {"superscript: half the size, up ten pixels", "a<sup>b</sup>c", -1,
         {"0,-3,16:a", "8,-5,8:b", "12,-3,16:c"}, 20, 16},
        {"subscript: half the size, down two pixels", "a<sub>b</sub>", -1,
         {"0,-3,16:a", "8,7,8:b"}, 12, 16},
        {"sizes: relative, percentage, absolute",
         "<font size=+4>a</font><font size=-4>b</font><font size=%50>c</font>"
         "<font size=10>d</font>",
         -1, {"0,-3,20:a", "10,5,12:b", "16,9,8:c", "20,7,10:d"}, 25, 20},
        {"sizes from the markup are clamped", "<font size=1e30>a</font><font size=-99>b</font>",
         -1, {"0,-3,32767:a", "16383,32764,0:b"}, 16383, 32767},
        {"a table with rows and cells",
         "<table space=2><tr><td>ab</td><td>c</td></tr><tr><td>d</td></tr></table>", -1,
         {"2,-1,16:ab", "22,-1,16:c", "2,19,16:d"}, 32, 40},
        {"a right table against a wider line", "<p align=right><table><tr><td>ab</td></tr></table></p>cdef",
         -1, {"16,-3,16:ab", "0,13,16:cdef"}, 32, 32},
        {"a justified table spreads its columns",
         "<p align=justify><table><tr><td>a</td><td>b</td></tr></table></p>cdefg", -1,
         {"0,-3,16:a", "20,-3,16:b", "0,13,16:cdefg"}, 40, 32},
        {"a font option closed by /> stays, quoted", "a<font size=\"8\"/>b", -1,
         {"0,-3,16:a", "8,5,8:b"}, 12, 16},
        {"a font option closed by /> stays, after a blank", "a<font size=8 />b", -1,
         {"0,-3,16:a", "8,5,8:b"}, 12, 16},
    };
    FontRich rich(nullptr);
    for (const RichCase &c : cases) {
        RichDrawn drawn = richDraw(rich, c.markup, c.wrap);
        EXPECT_EQ(drawn.runs, c.runs) << c.name;
        EXPECT_EQ(drawn.width, c.width) << c.name;
        EXPECT_EQ(drawn.height, c.height) << c.name;
        EXPECT_EQ(drawn.errors, "") << c.name;
    }
}

// Scale multiplies absolute and relative sizes, not percentages; a scale that is not a number
// gives size 0.
TEST(FontRich, ScaleMultipliesTheSizesOfTheMarkup) {
    FontRich rich(nullptr);
    const char *markup = "<font size=+4>a</font><font size=-4>b</font><font size=%50>c</font>"
                         "<font size=10>d</font>";
    std::vector<int> sizes;
    for (float scale : {2.0f, std::nanf("")}) {
        std::vector<FixedFontText> drawn;
        FixedFont font(drawn);
        int width = 0, height = 0;
        rich.parse(&font, RICH_SIZE, scale, 0, vec4(1.0f), markup, width, height);
        for (const FontRich::Glyph &glyph : rich.getGlyphs())
            sizes.push_back(glyph.size);
    }
    EXPECT_EQ(sizes, (std::vector<int>{24, 8, 8, 20, 0, 0, 8, 0}));
}

TEST(FontRich, ColoursComeFromTheMarkupTimesTheBaseAlpha) {
    std::vector<FixedFontText> drawn;
    FixedFont font(drawn);
    FontRich rich(nullptr);
    int width = 0, height = 0;
    LogRecorder log;
    rich.parse(&font, RICH_SIZE, 1.0f, 0, vec4(1.0f, 1.0f, 1.0f, 0.5f),
               "a<font color=#00ff0080>b</font><font color=00f>c</font>d", width, height);
    rich.render(0, 0);
    ASSERT_EQ(drawn.size(), 4u);
    const vec4 expected[] = {vec4(1.0f, 1.0f, 1.0f, 0.5f),
                             vec4(0.0f, 0.5f, 0.0f, 128.0f / 255.0f * 0.5f),
                             vec4(0.5f, 0.0f, 0.0f, 0.5f), vec4(1.0f, 1.0f, 1.0f, 0.5f)};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(drawn[i].color.x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(drawn[i].color.y, expected[i].y, 1e-6f) << i;
        EXPECT_NEAR(drawn[i].color.z, expected[i].z, 1e-6f) << i;
        EXPECT_NEAR(drawn[i].color.w, expected[i].w, 1e-6f) << i;
    }
    EXPECT_EQ(log.errors, "FontRich::get_color(): bad color format \"00f\"\n");

    // Disabled text is dimmed after parsing; setColor gives every glyph one colour.
    drawn.clear();
    rich.modulateColor(vec4(0.5f, 0.5f, 0.5f, 1.0f));
    rich.render(0, 0);
    EXPECT_NEAR(drawn[1].color.y, 0.25f, 1e-6f);
    EXPECT_NEAR(drawn[2].color.x, 0.25f, 1e-6f);
    drawn.clear();
    rich.setColor(vec4(0.0f, 0.0f, 1.0f, 1.0f));
    rich.render(3, 4);
    ASSERT_EQ(drawn.size(), 1u) << "one colour, one run";
    EXPECT_EQ(drawn[0].place(), "3,1,16:abcd");
}

// An unquoted value directly followed by "/>" takes the slash: the colour is bad (red) and
// the tag stays open.
TEST(FontRich, AnUnquotedValueBeforeTheSlashLeavesTheTagOpen) {
    FontRich rich(nullptr);
    RichDrawn open = richDraw(rich, "a<font color=00ff00/>b");
    EXPECT_EQ(open.errors, "FontRich::get_color(): bad color format \"00ff00/\"\n"
                           "FontRich::parse(): depth of tags stack is not zero\n");
    EXPECT_TRUE(open.runs.empty());
    RichDrawn closed = richDraw(rich, "a<font color=00ff00/>b</font>c");
    EXPECT_EQ(closed.errors, "FontRich::get_color(): bad color format \"00ff00/\"\n");
    ASSERT_EQ(closed.runs.size(), 3u);
    EXPECT_EQ(closed.runs[1], "8,-3,16:b");
    EXPECT_EQ(closed.colors[1].x, 1.0f);
    EXPECT_EQ(closed.colors[1].y, 0.0f);
    RichDrawn quoted = richDraw(rich, "a<font color=\"00ff00\"/>b");
    EXPECT_EQ(quoted.errors, "");
    ASSERT_EQ(quoted.runs.size(), 2u);
    EXPECT_EQ(quoted.colors[1].x, 0.0f);
    EXPECT_EQ(quoted.colors[1].y, 1.0f);
}

// A face the manager knows draws with that font; an unknown one falls back to the base font.
TEST(FontRich, FacesComeFromTheManager) {
    RichFonts fonts;
    FontRich rich(&fonts);
    RichDrawn drawn = richDraw(rich, "<font face=mono>ab</font><font face=nope>cd</font>ef");
    EXPECT_EQ(drawn.runs, (std::vector<std::string>{"16,-3,16:cdef"}));
    ASSERT_EQ(fonts.mono_drawn.size(), 1u);
    EXPECT_EQ(fonts.mono_drawn[0].place(), "0,-3,16:ab");
    FontRich unmanaged(nullptr);
    drawn = richDraw(unmanaged, "<font face=mono>ab</font>cd");
    EXPECT_EQ(drawn.runs, (std::vector<std::string>{"0,-3,16:abcd"}));
}

// Grid lines: one above every row and below the last, one left of every column and right of
// the last, in the table's colour with the untextured program; text goes on with program 0.
TEST(FontRich, ColouredTablesDrawTheirGrid) {
    RecordingFfp ffp;
    ffp.enable(0);
    FontRich rich(nullptr);
    RichDrawn drawn = richDraw(
        rich,
        "<table color=ff0000 space=2><tr><td>ab</td><td>c</td></tr><tr><td>d</td></tr></table>");
    EXPECT_EQ(drawn.runs, (std::vector<std::string>{"2,-1,16:ab", "22,-1,16:c", "2,19,16:d"}));
    ASSERT_EQ(ffp.batches.size(), 1u);
    const RecordingFfp::Batch &grid = ffp.batches[0];
    EXPECT_TRUE(grid.lines);
    EXPECT_EQ(grid.mode, 7);
    EXPECT_EQ(ffp.mode, 0) << "the text's program afterwards";
    std::vector<std::vector<float>> lines;
    for (size_t i = 0; i + 1 < grid.indices.size(); i += 2) {
        const Ffp::Vertex &a = grid.vertices[grid.indices[i]];
        const Ffp::Vertex &b = grid.vertices[grid.indices[i + 1]];
        lines.push_back({a.position[0], a.position[1], b.position[0], b.position[1]});
        EXPECT_EQ(std::vector<int>(a.color, a.color + 4), (std::vector<int>{255, 0, 0, 255}));
    }
    const std::vector<std::vector<float>> expected = {
        {0, -3, 32, -3}, {0, 17, 32, 17}, {0, 37, 32, 37},
        {0, -3, 0, 37},  {20, -3, 20, 37}, {32, -3, 32, 37},
    };
    EXPECT_EQ(lines, expected);

    // Without a colour, or while the layer is off, no lines.
    ffp.batches.clear();
    richDraw(rich, "<table space=2><tr><td>ab</td></tr></table>");
    EXPECT_TRUE(ffp.batches.empty());
    ffp.disable();
    richDraw(rich, "<table color=ff0000><tr><td>ab</td></tr></table>");
    EXPECT_TRUE(ffp.batches.empty());
}

struct RichErrorCase {
    const char *markup;
    const char *message;
};

// Every error aborts the whole text: one message, nothing drawn, sizes as they were.
TEST(FontRich, MarkupErrorsAbortTheText) {
    const RichErrorCase cases[] = {
        {"a<x>b", "FontRich::parse(): unknown tag \"<x>\"\n"},
        {"a &foo; b", "FontRich::parse(): unknown symbol \"&foo;\"\n"},
        {"AT&T", "FontRich::parse(): unknown symbol \"&T\"\n"},
        {"<p align=up>a</p>", "FontRich::parse(): unknown paragraph align \"up\"\n"},
        {"<p x=1>a</p>", "FontRich::parse(): unknown paragraph option \"x\"\n"},
        {"<pre>a</pre>", "FontRich::parse(): unknown paragraph option \"re\"\n"},
        {"<table border=1></table>", "FontRich::parse(): unknown table option \"border\"\n"},
        {"<font bold>a</font>", "FontRich::parse(): unknown font option \"bold\"\n"},
        {"a</p>", "FontRich::parse(): tags stack underflow\n"},
        {"<b>a</i>", "FontRich::parse(): bad close tag \"</i>\" must be \"</b>\"\n"},
        {"<b>a</b c>", "FontRich::parse(): bad close tag \"</b \"\n"},
        {"<b>a</b", "FontRich::parse(): bad close tag \"</b\"\n"},
        {"<font color=\"ff0000>a", "FontRich::read_string(): unfinished quoted string \"ff0000>a\""},
        {"<p>a", "FontRich::parse(): depth of tags stack is not zero\n"},
        {"<table>ab</table>", "FontRich::create_line(): bad table row\n"},
        {"<table><tr>ab</tr></table>", "FontRich::create_line(): bad table column\n"},
    };
    FontRich rich(nullptr);
    for (const RichErrorCase &c : cases) {
        richDraw(rich, "a<font size=\"8\"/>b");
        ASSERT_FALSE(rich.getGlyphs().size() == 0);
        RichDrawn drawn = richDraw(rich, c.markup);
        EXPECT_EQ(drawn.errors, c.message) << c.markup;
        EXPECT_TRUE(drawn.runs.empty()) << c.markup;
        EXPECT_EQ(std::pair(drawn.width, drawn.height), std::pair(-7, -9)) << c.markup;
        EXPECT_EQ(rich.getGlyphs().size() + rich.getWords().size() + rich.getLines().size() +
                      rich.getTables().size(),
                  0)
            << c.markup;
    }
}

// Table indices are 16-bit: one table more than they count aborts the text.
TEST(FontRich, TablesPastASixteenBitIndexAbort) {
    std::string markup;
    for (int i = 0; i < FontRich::MAX_TABLES; i++)
        markup += "<table></table>";
    FontRich rich(nullptr);
    RichDrawn drawn = richDraw(rich, markup.c_str());
    EXPECT_EQ(drawn.errors, "");
    EXPECT_EQ(rich.getTables().size(), int(FontRich::MAX_TABLES));
    EXPECT_EQ(rich.getTables()[FontRich::MAX_TABLES - 1].index, FontRich::MAX_TABLES - 1);
    markup += "<table></table>";
    drawn = richDraw(rich, markup.c_str());
    EXPECT_EQ(drawn.errors, "FontRich::parse(): too many tables\n");
    EXPECT_EQ(rich.getTables().size(), 0);
}

// The characters of every entity, in both forms, are Python's html.unescape of the same text
// (whose non-breaking space is a plain space here).
TEST(FontRich, EntitiesAreHtmlsCharacters) {
    const std::string text = "&lt;&gt;&amp;&quot;&apos;&nbsp;x&#60;&#62;&#38;&#34;&#39;&#160;";
    ProcessResult result = runProgram(
        {"/usr/bin/python3", "-c",
         "import html, sys\n"
         "text = html.unescape(sys.argv[1]).replace('\\xa0', ' ')\n"
         "print(' '.join(str(ord(c)) for c in text))",
         text});
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<int> expected;
    std::istringstream numbers(result.output);
    for (int code; numbers >> code;)
        expected.push_back(code);
    FontRich rich(nullptr);
    RichDrawn drawn = richDraw(rich, text.c_str());
    EXPECT_EQ(drawn.errors, "");
    std::vector<int> codes;
    for (const FontRich::Glyph &glyph : rich.getGlyphs())
        codes.push_back(glyph.code);
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(rich.getWords().size(), 1) << "entities stay in their word";
}

// The box around glyphs and tables; nothing gives an empty box.
TEST(FontRich, BoundsHoldGlyphsAndTables) {
    FontRich rich(nullptr);
    int x = -1, y = -1, width = -1, height = -1;
    rich.getBounds(x, y, width, height);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({0, 0, 0, 0}));
    richDraw(rich, "<center>ab</center>cdef<table space=4><tr><td>g</td></tr></table>");
    rich.getBounds(x, y, width, height);
    // Glyphs from (0, -3) to (32, 49); the table from (0, 29) to (16, 53).
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({0, -3, 32, 56}));
}

} // namespace
