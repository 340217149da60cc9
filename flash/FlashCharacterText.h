/* FlashCharacterText: the static text of DefineText and DefineText2, type 1: runs of glyph
 * indices with their advances, drawn with the outlines of a font character at the run's height
 * and colour. Font, height, colour and pen position carry over from run to run.
 *
 * A static text is never hit; its bounds are the tag's box under the instance's matrix.
 */

#pragma once

#include "flash/FlashCharacter.h"

struct FlashTextGlyph {
    int index = 0;
    int advance = 0;
};

struct FlashTextRecord {
    enum {
        HAS_X = 0x01,
        HAS_Y = 0x02,
        HAS_COLOR = 0x04,
        HAS_FONT = 0x08,
    };
    int fontId = 0;
    int flags = 0;
    FlashColor color = FlashColor(255, 255, 255, 255);
    int xOffset = 0;
    int yOffset = 0;
    int height = 0;
    Vector<FlashTextGlyph> glyphs;
};

class FlashCharacterText : public FlashCharacter {
public:
    // Reads the id.
    FlashCharacterText(Flash *movie, FlashParser &parser)
        : FlashCharacter(TYPE_TEXT, movie, parser) {}

    int parseText(FlashParser &parser) { return parse_text(parser, 1); }
    int parseText2(FlashParser &parser) { return parse_text(parser, 2); }

    void render(Vector<int> &path, FlashInstance *instance) override;
    void getBounds(FlashRect &bounds, FlashInstance *instance) override;

    int getNumRecords() const { return records.size(); }
    const FlashTextRecord &getRecord(int num) const { return records[num]; }

private:
    int parse_text(FlashParser &parser, int version);

    FlashRect bounds;
    FlashMatrix matrix;
    Vector<FlashTextRecord> records;
};
