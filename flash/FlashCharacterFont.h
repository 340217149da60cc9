/* FlashCharacterFont: a font of the movie's dictionary (DefineFont, DefineFont2, DefineFont3,
 * completed by DefineFontInfo and DefineFontInfo2), which static and edit texts draw with: its
 * glyph outlines, the table from character codes to glyphs, the layout metrics, and the name
 * and style under which a device font of the movie may replace the outlines.
 *
 * A glyph's paths keep the raw 1-bit fill selectors of its records (0 stays 0, a filled side
 * for the tessellator; -1 until a record sets them); glyphs have no line styles. Glyph
 * coordinates are font units of an em square of 1,024 (20,480 for DefineFont3).
 *
 * The text operations take the text height in twips, the UTF-8 text, the colour, the placed
 * box of the edit text (twips, in its parent's space) and its layout; they draw under the
 * movie's current matrix, which includes the scale of height / emSquare.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "flash/FlashCharacter.h"
#include "flash/FlashShapeRecords.h"

class Font;

struct FlashGlyph {
    int code = 0;
    int advance = 0;
    FlashRect bounds;
    Vector<FlashGlyphPath> paths;
};

class FlashCharacterFont : public FlashCharacter {
public:
    FlashCharacterFont(Flash *movie, int id) : FlashCharacter(TYPE_FONT, movie, id) {}
    // Reads the id.
    FlashCharacterFont(Flash *movie, FlashParser &parser)
        : FlashCharacter(TYPE_FONT, movie, parser) {}

    // The tag readers (after the id; for the font infos after the font id): 1, or 0.
    int parseFont(FlashParser &parser);
    int parseFont2(FlashParser &parser) { return parse_font(parser, 2); }
    int parseFont3(FlashParser &parser);
    int parseFontInfo(FlashParser &parser) { return parse_font_info(parser, 1); }
    int parseFontInfo2(FlashParser &parser) { return parse_font_info(parser, 2); }

    // Reads count glyph outlines, each from a byte boundary, into the glyphs (resized to
    // count); the glyphs left when the tag's data ends stay empty. 1, or 0 when a read left
    // the movie data.
    int parse_glyphs(FlashParser &parser, int count);

    // Draws one glyph in the current transform at the offset (font units), in the colour,
    // with the texture the caller bound; an index outside the font draws nothing.
    void renderGlyph(int index, const FlashColor &color, float x, float y);
    // The sum of the advances of the codes up to the first 0 or carriage return.
    long long getLineAdvance(const unsigned int *codes) const;

    void renderText(int height, const char *text, const FlashColor &color, const FlashRect &placed,
                    const FlashEditLayout &layout);
    // HTML text, through the movie's rich-text layout with the device font only.
    void renderRichText(int height, const char *text, const FlashColor &color,
                        const FlashRect &placed, const FlashEditLayout &layout);
    // Sizes in pixels; width and height are left as they are when nothing can be measured.
    void measureText(int height, const char *text, const FlashRect &placed,
                     const FlashEditLayout &layout, int &width, int &height_out);
    void measureRichText(int height, const char *text, const FlashRect &placed,
                         const FlashEditLayout &layout, int &width, int &height_out);

    const String &getName() const { return name; }
    int isItalic() const { return italic; }
    int isBold() const { return bold; }
    int getEmSquare() const { return em_square; }
    int getAscent() const { return ascent; }
    int getDescent() const { return descent; }
    int getLeading() const { return leading; }
    int getNumGlyphs() const { return glyphs.size(); }
    const FlashGlyph &getGlyph(int num) const { return glyphs[num]; }
    // The glyph of a character code, or -1.
    int findGlyph(unsigned int code) const;

private:
    int parse_font(FlashParser &parser, int version);
    int parse_font_info(FlashParser &parser, int version);
    void read_name(FlashParser &parser);
    // The loaded device font of the font's name and style, or null.
    Font *get_device_font();
    void render_outlines(const Vector<unsigned int> &codes, const FlashColor &color,
                         const FlashRect &placed, const FlashEditLayout &layout);
    void render_device(Font *font, const Vector<unsigned int> &codes, const FlashColor &color,
                       const FlashRect &placed, const FlashEditLayout &layout, int height);

    String name;
    int italic = 0;
    int bold = 0;
    int em_square = 1024;
    int ascent = 0;
    int descent = 0;
    int leading = 0;
    Vector<FlashGlyph> glyphs;
    Map<int, int> codes;
};
