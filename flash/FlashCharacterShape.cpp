/*
 * Reads a vector shape tag into styles and paths and draws them, or builds such a shape around one
 * bitmap. The parseShape entry points hand their version to parse_shape, which reads the style
 * arrays and then the records, storing each run of edges with the fill and line indices in force.
 * Drawing tessellates all paths for the fills, then goes over the line styles one at a time. With
 * a scaling grid, a plain bitmap rectangle becomes a mesh of 4 by 4 vertices, and other shapes
 * fall back to ordinary drawing.
 */
#include "flash/FlashCharacterShape.h"

#include "flash/Flash.h"
#include "flash/FlashInstance.h"
#include "flash/FlashTessellator.h"
#include "platform/Ffp.h"

#include <algorithm>
#include <climits>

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
        // The matrix can end inside a byte, so the count is read after aligning. The upper four
        // bits of that byte are dropped and the lower four give at most 15 records: 0x43 means 3.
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
        // Versions 1 and 2 store RGB and version 3 RGBA. In version 4 hasFill decides what
        // follows, and the fill is read as version 4 so that its colours have alpha.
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
    // Fields count from 1 within the newest arrays and 0 means none: with a base of 5, a field of
    // 2 gives index 2 + 5 - 1 = 6, and 0 gives -1.
    auto selector = [](int value, int base) { return value == 0 ? -1 : value + base - 1; };
    auto styles = [&](int flags, int &fills, int &lines) {
        if (flags & 2)
            fill0 = selector(static_cast<int>(parser.readUBits(fills)), fill_base);
        if (flags & 4)
            fill1 = selector(static_cast<int>(parser.readUBits(fills)), fill_base);
        if (flags & 8)
            line_style = selector(static_cast<int>(parser.readUBits(lines)), line_base);
        // This comes after the selections, which still use the old widths and bases. The bases are
        // taken before the new arrays are appended, so they point at the first new style, and the
        // current selections are cleared.
        if (flags & 16) {
            fill_base = fill_styles.size();
            line_base = line_styles.size();
            line_style = fill0 = fill1 = -1;
            if (!parse_fill_styles(parser, version) || !parse_line_styles(parser, version))
                return 0;
            // fills and lines are references, so the new widths reach the record reader for the
            // records that follow.
            fills = static_cast<int>(parser.readUBits(4));
            lines = static_cast<int>(parser.readUBits(4));
        }
        return 1;
    };
    return flashReadShapeRecords(parser, fill_bits, line_bits, commit, styles, [] {});
}

// Drawing.

void FlashCharacterShape::render(Vector<int> &, FlashInstance *instance) {
    Flash *movie = getMovie();
    FlashTessellator *tessellator = movie->getTessellator();
    int tolerance = pushInstance(instance);
    if (fill_styles.size() > 0) {
        tessellator->clear();
        for (const FlashPath &path : paths)
            tessellator->addPath(path.edges, path.fill0, path.fill1, tolerance);
        tessellator->triangulate();
        renderTessellatorFills(fill_styles, [movie](const FlashFillStyle &style,
                                                    const FlashFillBatch &batch) {
            if (style.type == FlashFillStyle::TYPE_SOLID) {
                movie->beginTriangles();
                movie->renderTriangles(batch, style.color);
                return true;
            }
            if (!style.isBitmap() && !style.isGradient())
                return false;
            if (style.isBitmap())
                movie->bindBitmap(style.bitmapId, style.type);
            else
                movie->bindGradient(style.gradient, style.focalPoint, 0, style.type);
            // The fill matrix leads from bitmap or gradient space to the shape, so looking up the
            // texture needs its inverse.
            movie->renderTexturedTriangles(batch, inverse4(style.matrix.getMat4()));
            return true;
        });
    }
    for (int i = 0; i < line_styles.size(); i++) {
        tessellator->clear();
        for (const FlashPath &path : paths) {
            // The pass for style i takes the paths that name it; -1 for both fills keeps them from
            // enclosing a filled area.
            if (path.lineStyle == i)
                tessellator->addPath(path.edges, -1, -1, tolerance);
        }
        renderTessellatorLines(line_styles[i].color);
    }
    popInstance();
}

// Nine slices serve one bitmap-filled rectangle without strokes: one path of straight edges
// whose anchors lie on its box, every fill a bitmap and one of them an existing character.
const FlashFillStyle *FlashCharacterShape::get_slice_fill() {
    if (line_styles.size() != 0 || paths.size() != 1 || fill_styles.size() == 0)
        return nullptr;
    const FlashFillStyle *found = nullptr;
    int existing = 0;
    for (const FlashFillStyle &style : fill_styles) {
        if (!(style.type & 0x40))
            return nullptr;
        // Fills whose bitmap id has no character are passed over, but two that do have one leave
        // no single bitmap to slice, so the shape is refused.
        if (getMovie()->getCharacter(style.bitmapId)) {
            existing++;
            found = &style;
        }
    }
    if (existing != 1)
        return nullptr;
    const Vector<FlashEdge> &edges = paths[0].edges;
    FlashRect box = get_box(edges);
    for (const FlashEdge &edge : edges) {
        if (edge.kind == FlashEdge::KIND_CURVE)
            return nullptr;
        // An anchor passes if it lies on one of the four side lines. For a box of 0 to 100 both
        // ways, (0, 40) passes and (50, 50) rules the shape out.
        if (edge.anchor.x != box.xmin && edge.anchor.x != box.xmax &&
            edge.anchor.y != box.ymin && edge.anchor.y != box.ymax)
            return nullptr;
    }
    return found;
}

FlashRect FlashCharacterShape::get_box(const Vector<FlashEdge> &edges) {
    // Starts inside out so that the first anchor sets all four sides; an empty list returns this
    // inverted box. Control points are not counted.
    FlashRect box(INT_MAX, INT_MIN, INT_MAX, INT_MIN);
    for (const FlashEdge &edge : edges) {
        box.xmin = std::min(box.xmin, edge.anchor.x);
        box.xmax = std::max(box.xmax, edge.anchor.x);
        box.ymin = std::min(box.ymin, edge.anchor.y);
        box.ymax = std::max(box.ymax, edge.anchor.y);
    }
    return box;
}

void FlashCharacterShape::render(Vector<int> &path, FlashInstance *instance,
                                 const FlashRect &grid) {
    const FlashFillStyle *fill = grid.isEmpty() ? nullptr : get_slice_fill();
    // The fallback leaves before pushInstance, because the ordinary render pushes and pops the
    // instance itself.
    if (fill == nullptr) {
        render(path, instance);
        return;
    }
    Flash *movie = getMovie();
    pushInstance(instance);
    movie->bindBitmap(fill->bitmapId, fill->type);

    // The matrix as a rotation with translation times scales: the corners keep their size on
    // screen, the middle stretches.
    const mat4 &m = getMatrix();
    mat4 rotation = orthonormalize(m);
    // Each scale is the dot product of a matrix column with the same column of its rotation: (3,
    // 0, 0) against (1, 0, 0) gives 3.
    float sx = rotation.m00 * m.m00 + rotation.m10 * m.m10 + rotation.m20 * m.m20;
    float sy = rotation.m01 * m.m01 + rotation.m11 * m.m11 + rotation.m21 * m.m21;
    FlashRect box = get_box(paths[0].edges);
    float columns[4] = {float(box.xmin), float(grid.xmin), float(grid.xmax), float(box.xmax)};
    float rows[4] = {float(box.ymin), float(grid.ymin), float(grid.ymax), float(box.ymax)};
    // The outer sides are scaled, while the border widths are added unscaled. For a box of 0 to
    // 100, a grid of 20 to 80 and sx 3, the columns are 0, 20, 280 and 300: the borders stay 20
    // wide and the middle grows from 60 to 260.
    float scaled_columns[4] = {sx * box.xmin, sx * box.xmin + (grid.xmin - box.xmin),
                               sx * box.xmax - (box.xmax - grid.xmax), sx * box.xmax};
    float scaled_rows[4] = {sy * box.ymin, sy * box.ymin + (grid.ymin - box.ymin),
                            sy * box.ymax - (box.ymax - grid.ymax), sy * box.ymax};
    mat4 t = movie->getTextureMatrix() * inverse4(fill->matrix.getMat4());
    const vec2 &params = movie->getTextureParams();
    FlashColor white = getColor().getWhite();
    int base = Ffp::getNumVertices();
    for (int cell = 0; cell < 9; cell++) {
        // v is the cell's corner with the highest index in rows of four: base + 5 for cell 0, base
        // + 15 for cell 8. The two triangles share the diagonal from v - 5 to v.
        int v = base + (cell / 3 + 1) * 4 + cell % 3 + 1;
        Ffp::addIndices(v - 5, v - 1, v);
        Ffp::addIndices(v, v - 4, v - 5);
    }
    Ffp::Vertex *vertex = Ffp::addVertices(16);
    for (int row = 0; vertex && row < 4; row++) {
        for (int column = 0; column < 4; column++, vertex++) {
            float x = scaled_columns[column], y = scaled_rows[row];
            // Scale is already in x and y, so rotation and translation are all that is left to
            // apply; 0.05 turns twips into pixels, 20 to one.
            vertex->position[0] = (rotation.m00 * x + rotation.m01 * y + rotation.m03) * 0.05f;
            vertex->position[1] = (rotation.m10 * x + rotation.m11 * y + rotation.m13) * 0.05f;
            vertex->position[2] = 0.0f;
            // Texture positions come from the unscaled columns and rows, which stretches the image
            // in the middle and keeps its size in the corners.
            float u = columns[column], w = rows[row];
            vertex->texcoord[0] = t.m00 * u + t.m01 * w + t.m03;
            vertex->texcoord[1] = t.m10 * u + t.m11 * w + t.m13;
            vertex->texcoord[2] = params.x;
            vertex->texcoord[3] = params.y;
            vertex->color[0] = static_cast<unsigned char>(white.r);
            vertex->color[1] = static_cast<unsigned char>(white.g);
            vertex->color[2] = static_cast<unsigned char>(white.b);
            vertex->color[3] = static_cast<unsigned char>(white.a);
        }
    }
    movie->checkTriangles();
    popInstance();
}

int FlashCharacterShape::hitTest(FlashInstance *instance, int x, int y) {
    int local_x, local_y;
    if (!flashInversePoint(instance->matrix.getMat4(), float(x), float(y), local_x, local_y))
        return 0;
    return bounds.inside(local_x, local_y);
}

void FlashCharacterShape::getBounds(FlashRect &result, FlashInstance *instance) {
    result = bounds;
    result.transform(instance->matrix.getMat4());
}

void FlashCharacterShape::setBitmap(int width, int height, int bitmapId) {
    // The product is taken in 64 bits and clamped before narrowing: 100 pixels give 2000 twips, a
    // negative size gives 0, and a huge one stops at 2^30.
    int w = static_cast<int>(std::clamp(20LL * width, 0LL, 1LL << 30));
    int h = static_cast<int>(std::clamp(20LL * height, 0LL, 1LL << 30));
    bounds = FlashRect(0, w, 0, h);
    fill_styles.clear();
    line_styles.clear();
    paths.clear();
    FlashFillStyle &style = *(fill_styles.append(FlashFillStyle()), fill_styles.last());
    style.type = FlashFillStyle::TYPE_BITMAP_CLIP;
    style.bitmapId = bitmapId;
    style.color = FlashColor(255, 255, 255, 255);
    style.matrix.scale_x = style.matrix.scale_y = 20.0f;
    FlashPath &path = *(paths.append(FlashPath()), paths.last());
    path.fill1 = 0;
    // The first corner is the starting position and the last repeats it to close the outline. One
    // path, one bitmap fill and no line styles is the form get_slice_fill looks for.
    const ivec2 corners[5] = {ivec2(0, 0), ivec2(w, 0), ivec2(w, h), ivec2(0, h), ivec2(0, 0)};
    for (const ivec2 &corner : corners) {
        FlashEdge edge;
        edge.anchor = edge.control = corner;
        path.edges.append(edge);
    }
}
