// Word-wrapped text over a font whose characters all advance by half the size: one table of
// texts and what they draw; colour sequences; and the lines of both layouts (FontWrap, and
// FontRich when wrapping) against Python's textwrap, with that font and with DejaVu Sans Mono.

#include "gui/FontRich.h"
#include "gui/FontWrap.h"
#include "render/core/NULLFontTTF.h"

#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int WRAP_SIZE = 16;

struct WrapDrawn {
    // "x,y,size:text" of every run.
    std::vector<std::string> runs;
    std::vector<vec4> colors;
    int width;
    int height;
};

WrapDrawn wrapDraw(FontWrap &wrap, const char *text, int width, const vec4 &color = vec4(1.0f)) {
    std::vector<FixedFontText> drawn;
    FixedFont font(drawn);
    WrapDrawn out = {{}, {}, width, 0};
    wrap.parse(&font, WRAP_SIZE, color, text, out.width, out.height);
    wrap.render(&font, 0, 0);
    for (const FixedFontText &run : drawn) {
        out.runs.push_back(run.place());
        out.colors.push_back(run.color);
    }
    return out;
}

struct WrapCase {
    const char *name;
    const char *text;
    int width;
    std::vector<std::string> runs;
    int out_width;
    int out_height;
};

// Characters advance 8 pixels (LF and CR too, in this font) and lines are 16 high; everything
// moves up by 16 / 4 - 1 = 3.
TEST(FontWrap, TextsWrapAtWords) {
    const WrapCase cases[] = {
        {"an empty text", "", 100, {}, 0, 0},
        {"one line", "ab cd", 100, {"0,-3,16:ab cd"}, 40, 16},
        {"a word wider than the width", "abcdef", 10, {"0,-3,16:abcdef"}, 48, 16},
        {"a blank run at the break does not indent", "aa bb cc", 40,
         {"0,-3,16:aa bb", "0,13,16: ", "0,13,16:cc"}, 40, 32},
        {"a word at the break starts the line", "aa b cc", 40,
         {"0,-3,16:aa b ", "0,13,16:cc"}, 40, 32},
        {"two LFs leave an empty line", "ab\n\ncd", 100,
         {"0,-3,16:ab", "0,-3,16:\n", "0,-3,16:\n", "0,29,16:cd"}, 16, 48},
        {"blanks that open the text stay", "  aa bb", 0,
         {"0,-3,16:  aa", "0,13,16: ", "0,13,16:bb"}, 32, 32},
        {"tabs are blanks", "a\t\tb", 0, {"0,-3,16:a", "0,13,16:\t\t", "0,13,16:b"}, 16, 32},
        {"a CR is in no word", "ab\rcd", 100, {"0,-3,16:ab", "0,-3,16:\r", "16,-3,16:cd"}, 32,
         16},
    };
    FontWrap wrap;
    for (const WrapCase &c : cases) {
        WrapDrawn drawn = wrapDraw(wrap, c.text, c.width);
        EXPECT_EQ(drawn.runs, c.runs) << c.name;
        EXPECT_EQ(drawn.width, c.out_width) << c.name;
        EXPECT_EQ(drawn.height, c.out_height) << c.name;
    }
}

// 30 to 37 set the red, green and blue and keep the alpha; 0 gives back the whole colour;
// any other code is logged and changes nothing.
TEST(FontWrap, ColourSequencesColourWhatFollows) {
    FontWrap wrap;
    LogRecorder log;
    const vec4 base(1.0f, 1.0f, 1.0f, 0.5f);
    WrapDrawn drawn = wrapDraw(wrap, "a\x1b[32mb\x1b[5mc\x1b[0md\x1b[30;1me", 0, base);
    EXPECT_EQ(log.errors, "FontWrap::parse(): unknown color code 5\n");
    EXPECT_EQ(drawn.runs, (std::vector<std::string>{"0,-3,16:a", "8,-3,16:bc", "24,-3,16:d",
                                                    "32,-3,16:e"}));
    const vec4 expected[] = {base, vec4(0.0f, 1.0f, 0.0f, 0.5f), base,
                             vec4(0.278f, 0.278f, 0.278f, 0.5f)};
    ASSERT_EQ(drawn.colors.size(), 4u);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(drawn.colors[i].x, expected[i].x) << i;
        EXPECT_EQ(drawn.colors[i].y, expected[i].y) << i;
        EXPECT_EQ(drawn.colors[i].w, expected[i].w) << i;
    }

    std::vector<FixedFontText> dimmed;
    FixedFont font(dimmed);
    wrap.modulateColor(vec4(0.5f));
    wrap.render(&font, 0, 0);
    EXPECT_EQ(dimmed[1].color.y, 0.5f);
    EXPECT_EQ(dimmed[1].color.w, 0.25f);
    dimmed.clear();
    wrap.setColor(vec4(1.0f));
    wrap.render(&font, 0, 0);
    EXPECT_EQ(dimmed.size(), 1u) << "one colour, one run";
}

// The lines of a layout, top first: its glyphs grouped by y, without the blanks at either end.
template <class Glyph>
std::vector<std::string> wrapLines(const Vector<Glyph> &glyphs) {
    std::map<int, std::string> rows;
    for (const Glyph &glyph : glyphs)
        rows[glyph.y] += char(glyph.code);
    std::vector<std::string> lines;
    for (auto &[y, text] : rows) {
        const size_t first = text.find_first_not_of(' ');
        if (first != std::string::npos)
            lines.push_back(text.substr(first, text.find_last_not_of(' ') - first + 1));
    }
    return lines;
}

struct WrapSample {
    std::string text;
    int width; // in characters
};

// Words of 1 to 12 letters joined by single spaces, at widths of 1 to 60 characters.
std::vector<WrapSample> wrapSamples(int count) {
    std::mt19937 random(147);
    std::vector<WrapSample> samples;
    for (int i = 0; i < count; i++) {
        WrapSample sample;
        const int words = std::uniform_int_distribution(1, 30)(random);
        for (int w = 0; w < words; w++) {
            if (w)
                sample.text += ' ';
            const int letters = std::uniform_int_distribution(1, 12)(random);
            for (int l = 0; l < letters; l++)
                sample.text += char('a' + std::uniform_int_distribution(0, 25)(random));
        }
        sample.width = std::uniform_int_distribution(1, 60)(random);
        samples.push_back(sample);
    }
    return samples;
}

/* textwrap's lines of every sample, at the width raised to the widest word of each layout:
 * FontWrap's words are the bare words; FontRich's carry the space before them, except the
 * first.
 */
std::vector<std::vector<std::string>> wrapOracle(const std::vector<WrapSample> &samples,
                                                 bool rich) {
    std::string input;
    for (const WrapSample &sample : samples)
        input += std::to_string(sample.width) + "\t" + sample.text + "\n";
    ProcessResult result = runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, textwrap\n"
         "rich = sys.argv[1] == 'rich'\n"
         "for line in sys.stdin.read().splitlines():\n"
         "    width, text = line.split('\\t')\n"
         "    words = text.split(' ')\n"
         "    widest = max(len(w) + (1 if rich and i else 0) for i, w in enumerate(words))\n"
         "    print('|'.join(textwrap.wrap(text, max(int(width), widest),\n"
         "        break_long_words=False, break_on_hyphens=False)))\n",
         rich ? "rich" : "wrap"},
        {.input = input});
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::vector<std::string>> lines;
    std::istringstream output(result.output);
    for (std::string line; std::getline(output, line);) {
        std::vector<std::string> split;
        std::istringstream parts(line);
        for (std::string part; std::getline(parts, part, '|');)
            split.push_back(part);
        lines.push_back(split);
    }
    EXPECT_EQ(lines.size(), samples.size());
    return lines;
}

void expectTextwrapLines(Font &font, int size) {
    const int advance = font.getWidth(size, 'a');
    for (int code : {' ', 'i', 'm', 'w', 'z'})
        ASSERT_EQ(font.getWidth(size, code), advance) << "not a fixed advance: " << char(code);
    const std::vector<WrapSample> samples = wrapSamples(300);
    const auto wrapped = wrapOracle(samples, false);
    const auto rich_wrapped = wrapOracle(samples, true);
    ASSERT_EQ(wrapped.size(), samples.size());
    ASSERT_EQ(rich_wrapped.size(), samples.size());
    FontWrap wrap;
    FontRich rich(nullptr);
    for (size_t i = 0; i < samples.size(); i++) {
        const WrapSample &sample = samples[i];
        int width = sample.width * advance, height = 0;
        wrap.parse(&font, size, vec4(1.0f), sample.text.c_str(), width, height);
        EXPECT_EQ(wrapLines(wrap.getGlyphs()), wrapped[i]) << sample.width << " " << sample.text;
        width = sample.width * advance;
        rich.parse(&font, size, 1.0f, 1, vec4(1.0f), sample.text.c_str(), width, height);
        EXPECT_EQ(wrapLines(rich.getGlyphs()), rich_wrapped[i])
            << sample.width << " " << sample.text;
    }
}

TEST(FontWrap, LinesAreTextwrapsWithAFixedAdvance) {
    std::vector<FixedFontText> drawn;
    FixedFont font(drawn);
    expectTextwrapLines(font, WRAP_SIZE);
}

TEST(FontWrap, LinesAreTextwrapsWithDejaVuSansMono) {
    // The null back end's font measures with FreeType and draws nothing.
    NULLFontTTF font(TEST_TTF_MONO_FONT);
    ASSERT_TRUE(font.isLoaded());
    expectTextwrapLines(font, 14);
}

} // namespace
