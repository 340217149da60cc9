#include "flash/FlashCharacterFont.h"

int FlashCharacterFont::parse_glyphs(FlashParser &parser, int count) {
    glyphs.resize(count < 0 ? 0 : count);
    for (FlashGlyph &glyph : glyphs) {
        glyph = FlashGlyph();
        if (parser.isTagEnd() || parser.isFailed())
            continue;
        parser.align();
        int fill_bits = static_cast<int>(parser.readUBits(4));
        int line_bits = static_cast<int>(parser.readUBits(4));
        int fill0 = -1;
        int fill1 = -1;
        auto commit = [&](const Vector<FlashEdge> &edges) {
            FlashGlyphPath &path = *(glyph.paths.append(FlashGlyphPath()), glyph.paths.last());
            path.fill0 = fill0;
            path.fill1 = fill1;
            path.edges = edges;
        };
        auto styles = [&](int flags, int &fills, int &lines) {
            if (flags & 2)
                fill0 = static_cast<int>(parser.readUBits(fills));
            if (flags & 4)
                fill1 = static_cast<int>(parser.readUBits(fills));
            if (flags & 8)
                parser.readUBits(lines);
            return 1;
        };
        flashReadShapeRecords(parser, fill_bits, line_bits, commit, styles, [] {});
    }
    return !parser.isFailed();
}
