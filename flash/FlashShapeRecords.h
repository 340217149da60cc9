/* The vector records of shapes, morph shapes and glyphs, as the file holds them: fill styles,
 * line styles, edges and paths, in twips.
 *
 * A path is a list of edges whose first entry is the pen position where it starts; a straight
 * edge (and a move) has its control point equal to its anchor. Fill and line indices of a
 * shape's paths run over every style array of the shape in file order (0-based, -1 for none);
 * a glyph keeps the raw 1-bit fill selectors.
 *
 * Rules of use:
 * - Readers never read past the movie data: the record loops stop at the end of their tag,
 *   and a record that crosses it is reported by the tag loop afterwards.
 * - Pen positions are sums of the file's deltas and wrap around the int range.
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashParser.h"
#include "math/Vec2.h"

struct FlashFillStyle {
    enum {
        TYPE_SOLID = 0x00,
        TYPE_LINEAR = 0x10,
        TYPE_RADIAL = 0x12,
        TYPE_FOCAL = 0x13,
        TYPE_BITMAP_REPEAT = 0x40,
        TYPE_BITMAP_CLIP = 0x41,
        TYPE_BITMAP_REPEAT_HARD = 0x42,
        TYPE_BITMAP_CLIP_HARD = 0x43,
    };

    // Any type with bit 0x10 is a gradient; with 0x40 and without 0x10 a bitmap.
    int isGradient() const { return (type & 0x10) != 0; }
    int isBitmap() const { return (type & 0x40) != 0 && (type & 0x10) == 0; }

    int type = TYPE_SOLID;
    int bitmapId = 0;
    float focalPoint = 0.0f;
    FlashColor color;
    FlashMatrix matrix;
    Vector<FlashGradientRecord> gradient;
};

struct FlashLineStyle {
    int width = 0;
    unsigned char startCap = 0;
    unsigned char join = 0;
    unsigned char endCap = 0;
    unsigned char hasFill = 0;
    FlashColor color;
    FlashFillStyle fill;
};

struct FlashEdge {
    enum {
        KIND_STRAIGHT = 0,
        KIND_CURVE = 1,
    };

    bool operator==(const FlashEdge &other) const {
        return kind == other.kind && anchor.x == other.anchor.x && anchor.y == other.anchor.y &&
               control.x == other.control.x && control.y == other.control.y;
    }

    int kind = KIND_STRAIGHT;
    ivec2 anchor;
    ivec2 control;
};

struct FlashPath {
    int lineStyle = -1;
    int fill0 = -1;
    int fill1 = -1;
    Vector<FlashEdge> edges;
};

struct FlashGlyphPath {
    int fill0 = -1;
    int fill1 = -1;
    Vector<FlashEdge> edges;
};

struct FlashMorphGradientRecord {
    int startRatio = 0;
    int endRatio = 0;
    FlashColor startColor;
    FlashColor endColor;
};

struct FlashMorphFillStyle {
    int type = FlashFillStyle::TYPE_SOLID;
    int bitmapId = 0;
    FlashColor startColor;
    FlashColor endColor;
    FlashMatrix startMatrix;
    FlashMatrix endMatrix;
    Vector<FlashMorphGradientRecord> gradient;
};

struct FlashMorphLineStyle {
    int startWidth = 0;
    int endWidth = 0;
    unsigned char startCap = 0;
    unsigned char join = 0;
    unsigned char endCap = 0;
    unsigned char hasFill = 0;
    FlashColor startColor;
    FlashColor endColor;
    FlashMorphFillStyle fill;
};

struct FlashMorphPath {
    int lineStyle = -1;
    int fill0 = -1;
    int fill1 = -1;
    Vector<FlashEdge> startEdges;
    Vector<FlashEdge> endEdges;
};

// One edge record after its type bit of 1: the edge, with the pen moved to its anchor.
FlashEdge parse_edge(FlashParser &parser, ivec2 &pen);

// The count of a style array: a U8, or the U16 after a U8 of 0xFF.
int flashReadStyleCount(FlashParser &parser);

// A style array: the count, then read(style) per element (0 stops with failure), appended.
template <class Style, class Read>
int flashReadStyleArray(FlashParser &parser, Vector<Style> &styles, Read &&read) {
    int count = flashReadStyleCount(parser);
    for (int i = 0; i < count && !parser.isFailed(); i++) {
        Style style;
        if (!read(style))
            return 0;
        styles.append(style);
    }
    return 1;
}

// The move-to of a style-change record (UB[5] bits, then x and y): the pen and a move entry.
FlashEdge flashReadMove(FlashParser &parser, ivec2 &pen);

// The 16 bits of a LINESTYLE2 (caps, join, fill flag; the scale, hinting and closing flags are
// dropped) and the miter limit after a miter join, which is dropped too.
void flashReadLineStyle2(FlashParser &parser, unsigned char &start_cap, unsigned char &join,
                         unsigned char &has_fill, unsigned char &end_cap);

/* The record loop that shapes, morph start shapes and glyphs share. Edge records grow the
 * current path; a style-change or end record first commits a current path that has entries
 * (commit(edges)), which then continues as one straight entry at its last anchor, so the next
 * path starts where that one ended; a move-to restarts it as one move entry at the new pen.
 * The style fields after the move-to are read by styles(flags, fill_bits, line_bits), which
 * answers 0 to stop with failure. edge(), called after each edge record, lets a reader count
 * edges.
 * Answers 1 at the end record or the end of the tag (an open path is then not committed).
 */
template <class Commit, class Styles, class Edge>
int flashReadShapeRecords(FlashParser &parser, int fill_bits, int line_bits, Commit &&commit,
                          Styles &&styles, Edge &&edge) {
    ivec2 pen;
    Vector<FlashEdge> current;
    while (!parser.isTagBitsEnd() && !parser.isFailed()) {
        if (parser.readUBits(1)) {
            current.append(parse_edge(parser, pen));
            edge();
            continue;
        }
        if (current.size() > 0) {
            // The next path starts at the pen: a curve's control point would draw a closing
            // curve back from the path's end.
            FlashEdge last = *current.last();
            last.kind = FlashEdge::KIND_STRAIGHT;
            last.control = last.anchor;
            commit(current);
            current.clear();
            current.append(last);
        }
        int flags = static_cast<int>(parser.readUBits(5));
        if (flags == 0)
            return 1;
        if (flags & 1) {
            current.clear();
            current.append(flashReadMove(parser, pen));
        }
        if (!styles(flags, fill_bits, line_bits))
            return 0;
    }
    return 1;
}
