/*
 * Reads a morph shape tag into styles and paths that each hold a start and an end value, then
 * blends the two at a placement's ratio for drawing, hit tests and bounds. A parse entry point
 * stores both bounds and hands over to parse_shape, which reads the styles, the start records and
 * the end records in stream order, and last pairs the edges. Drawing relies on that pairing, since
 * interpolate walks both edge lists of a path with one index.
 */
#include "flash/FlashCharacterMorph.h"

#include "flash/Flash.h"
#include "flash/FlashInstance.h"
#include "flash/FlashTessellator.h"

#include <algorithm>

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
        // Version 1 leaves the caps, join and hasFill as the style was constructed. Version 2 has
        // to read them here, because hasFill decides whether a fill or two colours come next.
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
    // Style indices are zero based with -1 for none, while the file counts from 1: a field of 3 is
    // stored as 2 and a field of 0 as -1.
    int line_style = -1;
    int fill0 = -1;
    int fill1 = -1;
    // Per path, the number of start edge records before its first, and whether its first
    // entry is a pen position (every path but one that the records begin without a move).
    Vector<int> first_edges;
    Vector<int> pen_first;
    int edges = 0;
    int path_edges = 0;
    auto commit = [&](const Vector<FlashEdge> &entries) {
        FlashMorphPath &path = *(paths.append(FlashMorphPath()), paths.last());
        path.lineStyle = line_style;
        path.fill0 = fill0;
        path.fill1 = fill1;
        path.startEdges = entries;
        // A first path of a pen entry and 3 edges gives 3 - 3 = 0 here and 1 below, as 4 entries
        // exceed 3 edges. If the next path has 2 edges, edges is 5 and path_edges 2, so its first
        // edge is number 3.
        first_edges.append(edges - path_edges);
        pen_first.append(entries.size() > path_edges);
        path_edges = 0;
    };
    auto styles = [&](int flags, int &fills, int &lines) {
        // A move restarts the count per path; edges keeps running, because end edges are matched
        // by their number in the whole shape.
        if (flags & 1)
            path_edges = 0;
        if (flags & 2)
            fill0 = static_cast<int>(parser.readUBits(fills)) - 1;
        if (flags & 4)
            fill1 = static_cast<int>(parser.readUBits(fills)) - 1;
        if (flags & 8)
            line_style = static_cast<int>(parser.readUBits(lines)) - 1;
        return 1;
    };
    auto edge = [&] {
        edges++;
        path_edges++;
    };
    flashReadShapeRecords(parser, fill_bits, line_bits, commit, styles, edge);

    // The end shape: its edge records, each with the pen before it; its style fields are read
    // past.
    parser.align();
    // The end shape has its own field widths. They matter although its styles are dropped, since
    // skipping the wrong number of bits would misplace the records that follow.
    int end_fill_bits = static_cast<int>(parser.readUBits(4));
    int end_line_bits = static_cast<int>(parser.readUBits(4));
    Vector<FlashEdge> end_edges;
    Vector<ivec2> end_pens;
    ivec2 pen;
    while (!parser.isTagBitsEnd() && !parser.isFailed()) {
        if (parser.readUBits(1)) {
            // The pen is saved before parse_edge moves it. Both lists grow together, so one index
            // finds an edge and the point where it begins.
            end_pens.append(pen);
            end_edges.append(parse_edge(parser, pen));
            continue;
        }
        int flags = static_cast<int>(parser.readUBits(5));
        if (flags == 0)
            break;
        if (flags & 1)
            flashReadMove(parser, pen);
        parser.readUBits(flags & 2 ? end_fill_bits : 0);
        parser.readUBits(flags & 4 ? end_fill_bits : 0);
        parser.readUBits(flags & 8 ? end_line_bits : 0);
    }

    // Start edge record j pairs with end edge record j, and a path's first entry with the end
    // pen before the path's first edge; what the end shape lacks stays at its start value.
    for (int p = 0; p < paths.size(); p++) {
        FlashMorphPath &path = paths[p];
        int first = first_edges[p];
        int pen = pen_first[p];
        path.endEdges.resize(path.startEdges.size());
        for (int k = 0; k < path.startEdges.size(); k++) {
            FlashEdge &end = path.endEdges[k];
            // Entry k stands k places after the first edge, less one if a pen entry leads. With
            // first 3 and a pen, entry 0 takes end_pens[3], entry 1 has index 3 and entry 2 index
            // 4; without a pen, entry 0 has index 3.
            int index = first + k - pen;
            if (k == 0 && pen && first < end_pens.size()) {
                end = FlashEdge();
                end.anchor = end.control = end_pens[first];
            } else if ((k > 0 || !pen) && index < end_edges.size()) {
                end = end_edges[index];
            } else {
                end = path.startEdges[k];
            }
        }
    }
    return 1;
}

// Drawing.

namespace {

int morphInt(int a, int b, int ratio) {
    // The ratio is a 16-bit fraction and the shift rounds down: from 0 to 5 at 32768 the product
    // is 163840 and the result 2. The difference is widened first because a span of 40000 times
    // 65535 does not fit a signed 32-bit int.
    return static_cast<int>(a + ((static_cast<long long>(b) - a) * ratio >> 16));
}

FlashColor morphColor(const FlashColor &a, const FlashColor &b, int ratio) {
    return FlashColor(morphInt(a.r, b.r, ratio), morphInt(a.g, b.g, ratio),
                      morphInt(a.b, b.b, ratio), morphInt(a.a, b.a, ratio));
}

ivec2 morphPoint(const ivec2 &a, const ivec2 &b, int ratio) {
    return ivec2(morphInt(a.x, b.x, ratio), morphInt(a.y, b.y, ratio));
}

// The inverse of the fill matrix at the factor t / 65535.
mat4 morphFillInverse(const FlashMatrix &a, const FlashMatrix &b, float factor) {
    // The six matrix fields are blended first and the blend is then inverted; blending two
    // inverses would give a different mapping.
    FlashMatrix m;
    auto lerp = [factor](float x, float y) { return x + (y - x) * factor; };
    m.scale_x = lerp(a.scale_x, b.scale_x);
    m.scale_y = lerp(a.scale_y, b.scale_y);
    m.rotate_skew_0 = lerp(a.rotate_skew_0, b.rotate_skew_0);
    m.rotate_skew_1 = lerp(a.rotate_skew_1, b.rotate_skew_1);
    m.translate_x = lerp(a.translate_x, b.translate_x);
    m.translate_y = lerp(a.translate_y, b.translate_y);
    return inverse4(m.getMat4());
}

} // namespace

const Vector<FlashEdge> &FlashCharacterMorph::interpolate(const FlashMorphPath &path,
                                                          int ratio) {
    // The result refers to the shared scratch vector and holds until the next call, so a caller
    // must use it up before asking for another path. endEdges must be as long as startEdges, which
    // parse_shape sees to.
    scratch.resize(path.startEdges.size());
    for (int k = 0; k < path.startEdges.size(); k++) {
        const FlashEdge &a = path.startEdges[k];
        const FlashEdge &b = path.endEdges[k];
        FlashEdge &edge = scratch[k];
        edge.kind = a.kind == FlashEdge::KIND_CURVE || b.kind == FlashEdge::KIND_CURVE
                        ? FlashEdge::KIND_CURVE
                        : FlashEdge::KIND_STRAIGHT;
        edge.anchor = morphPoint(a.anchor, b.anchor, ratio);
        edge.control = morphPoint(a.control, b.control, ratio);
    }
    return scratch;
}

void FlashCharacterMorph::render(Vector<int> &, FlashInstance *instance) {
    Flash *movie = getMovie();
    FlashTessellator *tessellator = movie->getTessellator();
    int tolerance = pushInstance(instance);
    int ratio = instance->ratio & 0xffff;
    // This is ratio / 65535 to within float precision: 65535 * 65537 is 2^32 - 1, which divided by
    // 2^32 rounds to 1.0f, so the full ratio reaches the end matrix.
    float factor = float(double(ratio) * 65537.0 / 4294967296.0);
    if (fill_styles.size() > 0) {
        tessellator->clear();
        for (const FlashMorphPath &path : paths)
            tessellator->addPath(interpolate(path, ratio), path.fill0, path.fill1, tolerance);
        tessellator->triangulate();
        renderTessellatorFills(fill_styles, [&](const FlashMorphFillStyle &style,
                                                const FlashFillBatch &batch) {
            if (style.type == FlashFillStyle::TYPE_SOLID) {
                movie->beginTriangles();
                movie->renderTriangles(batch, morphColor(style.startColor, style.endColor, ratio));
                return true;
            }
            if (style.type & 0x10) {
                // The shared vector is resized and refilled for each gradient style, so
                // bindGradient gets this style's records at this ratio.
                gradient.resize(style.gradient.size());
                for (int g = 0; g < style.gradient.size(); g++) {
                    const FlashMorphGradientRecord &record = style.gradient[g];
                    gradient[g].ratio = morphInt(record.startRatio, record.endRatio, ratio);
                    gradient[g].color = morphColor(record.startColor, record.endColor, ratio);
                }
                movie->bindGradient(gradient, 0.0f, 1, style.type);
            } else if (style.type & 0x40) {
                movie->bindBitmap(style.bitmapId, style.type);
            } else {
                return false;
            }
            movie->renderTexturedTriangles(
                batch, morphFillInverse(style.startMatrix, style.endMatrix, factor));
            return true;
        });
    }
    for (int i = 0; i < line_styles.size(); i++) {
        tessellator->clear();
        for (const FlashMorphPath &path : paths) {
            // Each line style gets a pass of its own, with -1 for both fills so that the edges
            // bound no filled area. Paths with line style -1 match no pass.
            if (path.lineStyle == i)
                tessellator->addPath(interpolate(path, ratio), -1, -1, tolerance);
        }
        const FlashMorphLineStyle &style = line_styles[i];
        renderTessellatorLines(morphColor(style.startColor, style.endColor, ratio));
    }
    popInstance();
}

FlashRect FlashCharacterMorph::getRatioBounds(int ratio) const {
    // Keeps the low 16 bits, as render does, so that bounds and drawing agree on the ratio.
    ratio &= 0xffff;
    return FlashRect(morphInt(start_bounds.xmin, end_bounds.xmin, ratio),
                     morphInt(start_bounds.xmax, end_bounds.xmax, ratio),
                     morphInt(start_bounds.ymin, end_bounds.ymin, ratio),
                     morphInt(start_bounds.ymax, end_bounds.ymax, ratio));
}

int FlashCharacterMorph::hitTest(FlashInstance *instance, int x, int y) {
    int local_x, local_y;
    // The point is taken back into shape coordinates through the instance matrix; if that gives no
    // result, it counts as a miss.
    if (!flashInversePoint(instance->matrix.getMat4(), float(x), float(y), local_x, local_y))
        return 0;
    return getRatioBounds(instance->ratio).inside(local_x, local_y);
}

void FlashCharacterMorph::getBounds(FlashRect &bounds, FlashInstance *instance) {
    bounds = getRatioBounds(instance->ratio);
    bounds.transform(instance->matrix.getMat4());
}
