#include "flash/FlashCharacterMorph.h"

int FlashCharacterMorph::parseMorphShape(FlashParser &parser) {
    start_bounds = FlashRect(parser);
    end_bounds = FlashRect(parser);
    parser.readU32();
    return parse_shape(parser, 1);
}

int FlashCharacterMorph::parseMorphShape2(FlashParser &parser) {
    start_bounds = FlashRect(parser);
    end_bounds = FlashRect(parser);
    FlashRect start_edge_bounds(parser);
    FlashRect end_edge_bounds(parser);
    parser.readU8();
    parser.readU32();
    return parse_shape(parser, 2);
}

// Styles.

int FlashCharacterMorph::parse_fill_style(FlashParser &parser, int, FlashMorphFillStyle &style) {
    style.type = parser.readU8();
    if (style.type == FlashFillStyle::TYPE_SOLID) {
        style.startColor = parser.readRGBA();
        style.endColor = parser.readRGBA();
    } else if (style.type & 0x10) {
        style.startMatrix = FlashMatrix(parser);
        style.endMatrix = FlashMatrix(parser);
        int count = parser.readU8();
        for (int i = 0; i < count && !parser.isFailed(); i++) {
            FlashMorphGradientRecord record;
            record.startRatio = parser.readU8();
            record.startColor = parser.readRGBA();
            record.endRatio = parser.readU8();
            record.endColor = parser.readRGBA();
            style.gradient.append(record);
        }
    } else if (style.type & 0x40) {
        style.bitmapId = parser.readU16();
        style.startMatrix = FlashMatrix(parser);
        style.endMatrix = FlashMatrix(parser);
    }
    return 1;
}

int FlashCharacterMorph::parse_fill_styles(FlashParser &parser, int version) {
    return flashReadStyleArray(parser, fill_styles, [&](FlashMorphFillStyle &style) {
        return parse_fill_style(parser, version, style);
    });
}

int FlashCharacterMorph::parse_line_styles(FlashParser &parser, int version) {
    return flashReadStyleArray(parser, line_styles, [&](FlashMorphLineStyle &style) {
        style.startWidth = parser.readU16();
        style.endWidth = parser.readU16();
        if (version == 2)
            flashReadLineStyle2(parser, style.startCap, style.join, style.hasFill, style.endCap);
        if (style.hasFill) {
            parse_fill_style(parser, version, style.fill);
        } else {
            style.startColor = parser.readRGBA();
            style.endColor = parser.readRGBA();
        }
        return 1;
    });
}

// Records.

int FlashCharacterMorph::parse_shape(FlashParser &parser, int version) {
    if (!parse_fill_styles(parser, version) || !parse_line_styles(parser, version))
        return 0;
    int fill_bits = static_cast<int>(parser.readUBits(4));
    int line_bits = static_cast<int>(parser.readUBits(4));
    int line_style = -1;
    int fill0 = -1;
    int fill1 = -1;
    // Per start entry, the number of start edges before it: its place in the end list.
    Vector<int> pairing;
    pairing.append(0);
    int edges = 0;
    auto commit = [&](const Vector<FlashEdge> &entries) {
        FlashMorphPath &path = *(paths.append(FlashMorphPath()), paths.last());
        path.lineStyle = line_style;
        path.fill0 = fill0;
        path.fill1 = fill1;
        path.startEdges = entries;
        pairing.append(edges);
    };
    auto styles = [&](int flags, int &fills, int &lines) {
        if (flags & 2)
            fill0 = static_cast<int>(parser.readUBits(fills)) - 1;
        if (flags & 4)
            fill1 = static_cast<int>(parser.readUBits(fills)) - 1;
        if (flags & 8)
            line_style = static_cast<int>(parser.readUBits(lines)) - 1;
        return 1;
    };
    auto edge = [&] { pairing.append(++edges); };
    flashReadShapeRecords(parser, fill_bits, line_bits, commit, styles, edge);

    // The end shape: edges and moves in one list; its style fields are read past.
    parser.align();
    int end_fill_bits = static_cast<int>(parser.readUBits(4));
    int end_line_bits = static_cast<int>(parser.readUBits(4));
    Vector<FlashEdge> end_edges;
    ivec2 pen;
    while (!parser.isTagBitsEnd() && !parser.isFailed()) {
        if (parser.readUBits(1)) {
            end_edges.append(parse_edge(parser, pen));
            continue;
        }
        int flags = static_cast<int>(parser.readUBits(5));
        if (flags == 0)
            break;
        if (flags & 1)
            end_edges.append(flashReadMove(parser, pen));
        parser.readUBits(flags & 2 ? end_fill_bits : 0);
        parser.readUBits(flags & 4 ? end_fill_bits : 0);
        parser.readUBits(flags & 8 ? end_line_bits : 0);
    }

    int position = 0;
    for (FlashMorphPath &path : paths) {
        path.endEdges.resize(path.startEdges.size());
        for (int k = 0; k < path.startEdges.size(); k++, position++) {
            int index = position < pairing.size() ? pairing[position] : -1;
            path.endEdges[k] =
                index >= 0 && index < end_edges.size() ? end_edges[index] : path.startEdges[k];
        }
    }
    return 1;
}
