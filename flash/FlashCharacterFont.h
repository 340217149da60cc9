/* FlashCharacterFont: a font of the movie's dictionary, which static and edit texts draw
 * with. So far it holds the glyph outlines that the font tags carry one after another.
 *
 * A glyph's paths keep the raw 1-bit fill selectors of its records (0 stays 0, a filled side
 * for the tessellator; -1 until a record sets them); glyphs have no line styles.
 */

#pragma once

#include "flash/FlashCharacter.h"
#include "flash/FlashShapeRecords.h"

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

    // Reads count glyph outlines, each from a byte boundary, into the glyphs (resized to
    // count); the glyphs left when the tag's data ends stay empty. 1, or 0 when a read left
    // the movie data.
    int parse_glyphs(FlashParser &parser, int count);

    int getNumGlyphs() const { return glyphs.size(); }
    const FlashGlyph &getGlyph(int num) const { return glyphs[num]; }

private:
    Vector<FlashGlyph> glyphs;
};
