/*
 * Lays out a UTF-8 text in lines at a wrapping width, keeps the result and draws it. parse runs
 * its passes in a fixed order: read makes coloured glyphs, cut_words groups them into words,
 * break_lines places the words and place_glyphs the glyphs inside them. Words are index ranges
 * into the glyph list, so glyphs must not be added or removed once they are cut. Drawing and
 * recolouring work on the stored glyphs and need no new parse.
 */
#include "gui/FontWrap.h"

#include "corelib/Log.h"
#include "gui/Font.h"
#include "gui/FontText.h"

#include <algorithm>

namespace {

constexpr unsigned int WRAP_ESC = 27;

// What a glyph is to the cutting of words.
enum WrapKind {
    WRAP_BLANK,
    WRAP_LF,
    WRAP_CR,
    WRAP_OTHER,
};

WrapKind wrapKind(int code) {
    if (code == ' ' || code == '\t')
        return WRAP_BLANK;
    if (code == '\n')
        return WRAP_LF;
    if (code == '\r')
        return WRAP_CR;
    return WRAP_OTHER;
}

// The red, green and blue of the colour codes 30 to 37.
const float WRAP_COLORS[8][3] = {
    {0.278f, 0.278f, 0.278f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 1.0f},       {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
};

} // namespace

FontWrap::~FontWrap() = default;

void FontWrap::clear() {
    glyphs.clear();
    words.clear();
    codes.clear();
}

// width goes in as the wrapping width and comes out as the extent of the text. Without a font the
// old layout is still dropped, but width and height stay as they were.
void FontWrap::parse(Font *font, int size, const vec4 &color, const char *text, int &width,
                     int &height) {
    clear();
    if (font == nullptr)
        return;
    const int line_height = font->getHeight(size);
    read(font, size, color, text ? text : "");
    cut_words();
    break_lines(width, line_height);
    place_glyphs(size, line_height, width, height);
}

void FontWrap::read(Font *font, int size, const vec4 &color, const char *text) {
    vec4 current = color;
    FontText::Utf8Reader reader{text};
    while (unsigned int code = reader.next()) {
        if (code != WRAP_ESC || reader.peek() != '[') {
            // LF and CR are stored as glyphs too, because cut_words finds them there; the position
            // stays 0, 0 until place_glyphs.
            glyphs.append({int(code), current, size, font->getWidth(size, code), 0, 0});
            continue;
        }
        const int color_code = FontText::read_color_code(reader);
        if (color_code == 0) {
            current = color;
        } else if (color_code >= 30 && color_code <= 37) {
            const float *rgb = WRAP_COLORS[color_code - 30];
            current = vec4(rgb[0], rgb[1], rgb[2], current.w);
        } else {
            Log::error("FontWrap::parse(): unknown color code %d\n", color_code);
        }
    }
}

void FontWrap::cut_words() {
    for (int i = 0; i < glyphs.size();) {
        const WrapKind kind = wrapKind(glyphs[i].code);
        // A CR joins no word but ends the one before it, so "ab\rcd" gives two words that can land
        // on different lines.
        if (kind == WRAP_CR) {
            i++;
            continue;
        }
        int end = i + 1;
        // An LF is never extended into a run: each is a word of its own, so two in a row go down
        // two lines.
        while (kind != WRAP_LF && end < glyphs.size() && wrapKind(glyphs[end].code) == kind)
            end++;
        long long width = 0;
        for (int j = i; j < end; j++)
            width += glyphs[j].advance;
        words.append({i, end, FontText::clamp_int(width), 0, 0});
        i = end;
    }
}

/* A word that would pass the wrapping width starts the next line; blanks that start a line
 * take no room there, so the word after them starts at x 0 as well.
 */
void FontWrap::break_lines(int width, int line_height) {
    long long wrap = width;
    // The wrapping width grows to the widest word, so a word at the start of a line always fits: a
    // width of 50 with a word of 70 wraps at 70.
    for (const Word &word : words)
        wrap = std::max<long long>(wrap, word.width);
    // Keeps the first word beside the blanks that indent it: blanks of 10 and a word of 70 raise
    // the wrapping width to 80.
    if (words.size() >= 2 && wrapKind(glyphs[words[0].first].code) == WRAP_BLANK)
        wrap = std::max(wrap, (long long)words[0].width + words[1].width);
    long long pen = 0, y = 0;
    for (Word &word : words) {
        const WrapKind kind = wrapKind(glyphs[word.first].code);
        if (kind == WRAP_LF) {
            y += line_height;
            pen = 0;
            continue;
        }
        // With a wrapping width of 100, words of 60, 10 (blank) and 50 bring the pen to 60, then
        // 70; 70 + 50 passes 100, so the last word starts the next line and leaves the pen at 50.
        // A word that ends exactly at 100 stays.
        if (pen + word.width > wrap) {
            y += line_height;
            word.x = 0;
            word.y = FontText::clamp_int(y);
            pen = kind == WRAP_BLANK ? 0 : word.width;
        } else {
            word.x = FontText::clamp_int(pen);
            word.y = FontText::clamp_int(y);
            pen += word.width;
        }
    }
}

// Glyphs follow each other from their word's place; the text's extent is taken, then
// everything moves up by a quarter of the size less one pixel.
void FontWrap::place_glyphs(int size, int line_height, int &width, int &height) {
    long long right = 0, bottom = 0;
    for (const Word &word : words) {
        long long x = word.x;
        for (int i = word.first; i < word.end; i++) {
            glyphs[i].x = FontText::clamp_int(x);
            glyphs[i].y = word.y;
            x += glyphs[i].advance;
        }
        right = std::max(right, (long long)word.x + word.width);
        bottom = std::max(bottom, (long long)line_height + word.y);
    }
    // A size of 16 gives 1 - 4 = -3. The shift comes after the extent is taken, so it does not
    // change the height.
    const int shift = 1 - size / 4;
    for (Glyph &glyph : glyphs)
        glyph.y = FontText::clamp_int((long long)glyph.y + shift);
    width = FontText::clamp_int(right);
    height = FontText::clamp_int(bottom);
}

void FontWrap::render(Font *font, int x, int y) {
    if (font == nullptr)
        return;
    // One parse gives all glyphs the same size, so the first glyph's size holds for its whole run
    // and the callback has nothing more to compare.
    FontText::draw_runs(
        glyphs, codes, [](const Glyph &, const Glyph &) { return true; },
        [&](const Glyph &first, const unsigned int *str) {
            font->setColor(first.color);
            font->render(FontText::clamp_int((long long)x + first.x),
                         FontText::clamp_int((long long)y + first.y), first.size, str);
        });
}

// Multiplies the stored colours, alpha included, so repeated calls add up until the next parse or
// setColor.
void FontWrap::modulateColor(const vec4 &color) {
    for (Glyph &glyph : glyphs)
        glyph.color = glyph.color * color;
}

// Replaces the colours set by sequences in the text as well.
void FontWrap::setColor(const vec4 &color) {
    for (Glyph &glyph : glyphs)
        glyph.color = color;
}
