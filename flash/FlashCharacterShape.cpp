#include "flash/FlashCharacterShape.h"

int FlashCharacterShape::parseShape(FlashParser &parser) {
    bounds = FlashRect(parser);
    return parse_shape(parser, 1);
}

int FlashCharacterShape::parseShape2(FlashParser &parser) {
    bounds = FlashRect(parser);
    return parse_shape(parser, 2);
}

int FlashCharacterShape::parseShape3(FlashParser &parser) {
    bounds = FlashRect(parser);
    return parse_shape(parser, 3);
}

int FlashCharacterShape::parseShape4(FlashParser &parser) {
    bounds = FlashRect(parser);
    FlashRect edge_bounds(parser);
    parser.readU8();
    return parse_shape(parser, 4);
}

// Styles.

int FlashCharacterShape::parse_fill_style(FlashParser &parser, int version, FlashFillStyle &style) {
    style.type = parser.readU8();
    int components = version >= 3 ? 4 : 3;
    if (style.type == FlashFillStyle::TYPE_SOLID) {
        style.color = components == 4 ? parser.readRGBA() : parser.readRGB();
    } else if (style.isGradient()) {
        style.matrix = FlashMatrix(parser);
        parser.align();
        parser.readUBits(4);
        int count = static_cast<int>(parser.readUBits(4));
        for (int i = 0; i < count; i++)
            style.gradient.append(FlashGradientRecord(parser, components));
        if (style.type == FlashFillStyle::TYPE_FOCAL)
            style.focalPoint = parser.readFixed8();
    } else if (style.type & 0x40) {
        style.bitmapId = parser.readU16();
        style.matrix = FlashMatrix(parser);
    }
    return 1;
}

int FlashCharacterShape::parse_fill_styles(FlashParser &parser, int version) {
    return flashReadStyleArray(parser, fill_styles, [&](FlashFillStyle &style) {
        return parse_fill_style(parser, version, style);
    });
}

int FlashCharacterShape::parse_line_styles(FlashParser &parser, int version) {
    return flashReadStyleArray(parser, line_styles, [&](FlashLineStyle &style) {
        style.width = parser.readU16();
        if (version < 4) {
            style.color = version == 3 ? parser.readRGBA() : parser.readRGB();
        } else {
            flashReadLineStyle2(parser, style.startCap, style.join, style.hasFill, style.endCap);
            if (style.hasFill)
                parse_fill_style(parser, 4, style.fill);
            else
                style.color = parser.readRGBA();
        }
        return 1;
    });
}

// Records.

int FlashCharacterShape::parse_shape(FlashParser &parser, int version) {
    if (!parse_fill_styles(parser, version) || !parse_line_styles(parser, version))
        return 0;
    int fill_bits = static_cast<int>(parser.readUBits(4));
    int line_bits = static_cast<int>(parser.readUBits(4));
    int line_style = -1;
    int fill0 = -1;
    int fill1 = -1;
    int fill_base = 0;
    int line_base = 0;
    auto commit = [&](const Vector<FlashEdge> &edges) {
        FlashPath &path = *(paths.append(FlashPath()), paths.last());
        path.lineStyle = line_style;
        path.fill0 = fill0;
        path.fill1 = fill1;
        path.edges = edges;
    };
    auto selector = [](int value, int base) { return value == 0 ? -1 : value + base - 1; };
    auto styles = [&](int flags, int &fills, int &lines) {
        if (flags & 2)
            fill0 = selector(static_cast<int>(parser.readUBits(fills)), fill_base);
        if (flags & 4)
            fill1 = selector(static_cast<int>(parser.readUBits(fills)), fill_base);
        if (flags & 8)
            line_style = selector(static_cast<int>(parser.readUBits(lines)), line_base);
        if (flags & 16) {
            fill_base = fill_styles.size();
            line_base = line_styles.size();
            line_style = fill0 = fill1 = -1;
            if (!parse_fill_styles(parser, version) || !parse_line_styles(parser, version))
                return 0;
            fills = static_cast<int>(parser.readUBits(4));
            lines = static_cast<int>(parser.readUBits(4));
        }
        return 1;
    };
    return flashReadShapeRecords(parser, fill_bits, line_bits, commit, styles, [] {});
}
