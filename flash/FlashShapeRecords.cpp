/*
 * Decodes the bit-packed edge, move, style-count and line-style fields of shape records. The
 * caller's pen carries the position between calls: parse_edge adds deltas to it, while
 * flashReadMove replaces it. Each read advances the parser, so fields must be read in stream
 * order, even those whose value is dropped.
 */
#include "flash/FlashShapeRecords.h"

namespace {

// Pen sums wrap around the int range: the file's deltas may carry the pen anywhere.
int wrapAdd(int value, int delta) {
    return static_cast<int>(static_cast<unsigned int>(value) + static_cast<unsigned int>(delta));
}

} // namespace

FlashEdge parse_edge(FlashParser &parser, ivec2 &pen) {
    FlashEdge edge;
    int straight = static_cast<int>(parser.readUBits(1));
    // The field stores the width less two, so 0..15 means deltas of 2 to 17 bits.
    int n = static_cast<int>(parser.readUBits(4)) + 2;
    if (straight) {
        if (parser.readUBits(1)) {
            pen.x = wrapAdd(pen.x, parser.readSBits(n));
            pen.y = wrapAdd(pen.y, parser.readSBits(n));
        } else if (parser.readUBits(1)) {
            pen.y = wrapAdd(pen.y, parser.readSBits(n));
        } else {
            pen.x = wrapAdd(pen.x, parser.readSBits(n));
        }
        edge.kind = FlashEdge::KIND_STRAIGHT;
        edge.anchor = edge.control = pen;
        return edge;
    }
    int cx = parser.readSBits(n);
    int cy = parser.readSBits(n);
    int ax = parser.readSBits(n);
    int ay = parser.readSBits(n);
    edge.kind = FlashEdge::KIND_CURVE;
    // The control is relative to the old pen, the anchor to the control: pen (10, 0) with deltas
    // (5, 5) and (5, -5) gives control (15, 5) and anchor (20, 0).
    edge.control = ivec2(wrapAdd(pen.x, cx), wrapAdd(pen.y, cy));
    edge.anchor = ivec2(wrapAdd(edge.control.x, ax), wrapAdd(edge.control.y, ay));
    pen = edge.anchor;
    return edge;
}

FlashEdge flashReadMove(FlashParser &parser, ivec2 &pen) {
    int n = static_cast<int>(parser.readUBits(5));
    // These coordinates are absolute, so nothing of the earlier pen survives.
    pen.x = parser.readSBits(n);
    pen.y = parser.readSBits(n);
    FlashEdge move;
    move.anchor = move.control = pen;
    return move;
}

int flashReadStyleCount(FlashParser &parser) {
    int count = parser.readU8();
    if (count == 0xff)
        count = parser.readU16();
    return count;
}

void flashReadLineStyle2(FlashParser &parser, unsigned char &start_cap, unsigned char &join,
                         unsigned char &has_fill, unsigned char &end_cap) {
    start_cap = static_cast<unsigned char>(parser.readUBits(2));
    join = static_cast<unsigned char>(parser.readUBits(2));
    has_fill = static_cast<unsigned char>(parser.readUBits(1));
    parser.readUBits(9);
    end_cap = static_cast<unsigned char>(parser.readUBits(2));
    if (join == 2)
        parser.readU16();
}
