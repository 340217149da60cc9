/* FontWrap: plain UTF-8 text wrapped at word boundaries to a width, drawn through the Font
 * interface.
 *
 * The text is cut into words: a run of blanks and tabs, a run of anything else, or one LF
 * (a CR belongs to no word and moves nothing). Words follow each other on a line until the
 * next would pass the wrapping width; it then starts the next line at x 0, where a run of
 * blanks takes no room. An LF starts the next line. The wrapping width is raised to the widest
 * word, and, for a text that opens with blanks, to the blanks and the first word together.
 * Lines are the font's line height apart; the whole text moves up by a quarter of the size,
 * less one pixel. Colour sequences ESC '[' n 'm' colour the characters after them: 0 gives back
 * the caller's colour (alpha included), 30 to 37 dark grey, red, green, yellow, blue,
 * magenta, cyan and white with the current alpha; any other code is logged and changes
 * nothing.
 *
 * Rules of use:
 * - Parse, then render, modulateColor and setColor use that layout; nothing is kept between
 *   texts.
 * - render draws between the font's begin and end, with the font the text was laid out with.
 * - Main thread only: one layout at a time.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"

class Font;

class FontWrap {
public:
    struct Glyph {
        int code;
        vec4 color;
        int size;
        int advance;
        int x;
        int y;
    };

    // Glyphs [first, end).
    struct Word {
        int first;
        int end;
        int width;
        int x;
        int y;
    };

    FontWrap() = default;
    virtual ~FontWrap();
    FontWrap(const FontWrap &) = delete;
    FontWrap &operator=(const FontWrap &) = delete;

    // Lays the text out: width is read as the wrapping width (0 wraps at the widest word) and
    // receives the text's width; height receives its height (callers zero it first).
    void parse(Font *font, int size, const vec4 &color, const char *text, int &width,
               int &height);
    // Draws the layout with its top left at (x, y).
    void render(Font *font, int x, int y);
    // Multiplies every glyph's colour by color, component by component.
    void modulateColor(const vec4 &color);
    void setColor(const vec4 &color);
    void clear();

    const Vector<Glyph> &getGlyphs() const { return glyphs; }
    const Vector<Word> &getWords() const { return words; }

private:
    void read(Font *font, int size, const vec4 &color, const char *text);
    void cut_words();
    void break_lines(int width, int line_height);
    void place_glyphs(int size, int line_height, int &width, int &height);

    Vector<Glyph> glyphs;
    Vector<Word> words;
    Vector<unsigned int> codes;
};
