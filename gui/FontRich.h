/* FontRich: text in a small HTML-like markup, laid out in one pass and drawn through the Font
 * interface. FontManagerBase resolves the font names that the markup gives.
 *
 * The markup: blanks separate words (a run of blanks, tabs, LFs and CRs keeps one space per
 * blank, and those spaces open the next word); a tab, LF or CR elsewhere is dropped. Entities
 * &lt; &gt; &amp; &quot; &apos; &nbsp; and their numeric forms &#60; &#62; &#38; &#34; &#39;
 * &#160; give one character (&nbsp; a space that keeps its word together). Tags, each of which
 * ends the word before it:
 * - <br> or <br/>: a line break, also of an empty line;
 * - <p align=left|right|center|justify> ... </p> and <center> ... </center>: paragraphs;
 * - <table color=RRGGBB[AA] space_x=n space_y=n space=n>, <tr>, <td>: tables whose cells are
 *   padded by the spaces and, with a colour, framed by grid lines; a line inside a table must
 *   lie in a row and a cell;
 * - <font face=name size=n|+n|-n|%n color=RRGGBB[AA]> ... </font>, or <font ... /> to keep the
 *   options for the rest of the text; sizes scale by parse's scale, except percentages;
 * - <sub>, <sup>: half the size, shifted down an eighth or up five eighths of the size;
 * - <i>, <b>: accepted and drawn as plain text.
 * Values may be quoted ("..."; a backslash keeps the quote after it in the value). Colours are
 * six or eight hexadecimal digits with or without '#' (as Gui::parseColor), times the base
 * colour's alpha; a bad colour is logged and gives red. Every other mistake (an unknown tag,
 * option or entity, a closing tag that does not match, a tag left open, text in a table
 * outside a row or cell, more tables than a 16-bit index counts) aborts the text: one error
 * is logged, the layout is left empty and the caller's width and height stay as they were.
 *
 * Layout: words wrap at the wrapping width (raised to the widest word) when asked, dropping
 * the spaces at the start of a wrapped line; table rows and columns take the tallest and
 * widest of their cells plus the padding; lines and tables align against the widest line,
 * table or wrapping width (justify spreads the spare pixels over the gaps between words, or
 * over a table's columns); glyphs of a line sit on its bottom; the whole text moves up by a
 * quarter of the base size, less one pixel.
 *
 * Rules of use:
 * - Parse, then render, modulateColor, setColor and getBounds use that layout; nothing is kept
 *   between texts. Outline and spacings set here go to every font the text uses.
 * - render draws between the font's begin and end; grid lines only while the fixed-function
 *   layer is enabled.
 * - Main thread only: one layout at a time.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"

class Font;

// The fonts that rich text may name; the base knows none.
class FontManagerBase {
public:
    FontManagerBase() = default;
    virtual ~FontManagerBase() = default;
    FontManagerBase(const FontManagerBase &) = delete;
    FontManagerBase &operator=(const FontManagerBase &) = delete;

    virtual Font *getFont(const char *name);
};

class FontRich {
public:
    enum {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT,
        ALIGN_CENTER,
        ALIGN_JUSTIFY,
    };

    enum {
        // The largest font size: the base size and the sizes of the markup are clamped to
        // 0 .. MAX_SIZE, the range of a glyph's 16-bit size.
        MAX_SIZE = 32767,
        // The most tables a text holds: their indices are 16-bit.
        MAX_TABLES = 32768,
    };

    // One character: during parsing y is the sub- or superscript shift, after layout the
    // position of the glyph's top left.
    struct Glyph {
        int code;
        Font *font;
        vec4 color;
        short size;
        int advance;
        // The base font's line height at this glyph's size.
        int line_height;
        int x;
        int y;
    };

    // A run of glyphs between breaks: [first, end).
    struct Word {
        int first;
        int end;
        int width;
        int height;
        int x;
        int y;
    };

    // Words [first, end); table -1 outside tables.
    struct Line {
        int first;
        int end;
        int width;
        int height;
        short align;
        short table;
        short row;
        short column;
    };

    struct Table {
        struct Row {
            int height;
            int y;
        };
        struct Column {
            int width;
            int x;
        };
        // The grid lines; zero draws none.
        vec4 color;
        int width;
        int height;
        int space_x;
        int space_y;
        int x;
        int y;
        short align;
        short index;
        // The current row and column while parsing.
        short row;
        short column;
        Vector<Row> rows;
        Vector<Column> columns;
    };

    explicit FontRich(FontManagerBase *manager);
    virtual ~FontRich();
    FontRich(const FontRich &) = delete;
    FontRich &operator=(const FontRich &) = delete;

    void setOutline(int value) { outline = value; }
    void setHSpacing(int value) { hspacing = value; }
    void setVSpacing(int value) { vspacing = value; }

    /* Lays the UTF-8 markup out with the base font, size and colour. scale multiplies the font
     * sizes of the markup (not percentages). With wrap non-zero, width is read as the wrapping
     * width. On success width and height receive the extent of the text; a markup error
     * leaves them as they were (callers zero them first) and the layout empty.
     */
    void parse(Font *font, int size, float scale, int wrap, const vec4 &color, const char *text,
               int &width, int &height);
    // Draws the layout with its top left at (x, y).
    void render(int x, int y);
    // Multiplies every glyph's colour by color, component by component.
    void modulateColor(const vec4 &color);
    void setColor(const vec4 &color);
    // The box around every glyph (its advance by its line height) and table; all 0 when the
    // layout is empty.
    void getBounds(int &x, int &y, int &width, int &height) const;
    void clear();

    const Vector<Glyph> &getGlyphs() const { return glyphs; }
    const Vector<Word> &getWords() const { return words; }
    const Vector<Line> &getLines() const { return lines; }
    const Vector<Table> &getTables() const { return tables; }

private:
    class Parser;

    // The layout steps after parsing; base is the base font, size the base size.
    void measure(Font *base, int size);
    void wrap_lines(int width);
    void measure_tables();
    void align_tables(int total);
    void place_lines(int total);
    void place_words(const Line &line, long long x, long long y, int room);
    void place_glyphs(int size, int &width, int &height);
    void render_grid(const Table &table, int x, int y) const;

    FontManagerBase *manager;
    int outline = 0;
    int hspacing = 0;
    int vspacing = 0;
    Vector<Glyph> glyphs;
    Vector<Word> words;
    Vector<Line> lines;
    Vector<Table> tables;
};
