/* FlashCharacterMorph: a morph shape of the movie's dictionary (the DefineMorphShape tags):
 * one shape given at its start and at its end, drawn at the ratio of its placement.
 *
 * Every path holds its start edges and, entry by entry, their end counterparts: the start
 * shape's records are read with their styles, the end shape's as one flat list of edge
 * records, and the two pair record by record (the n-th start edge with the n-th end edge); a
 * path's first entry pairs with the end shape's pen before the path's first edge, so every
 * contour of the end shape starts where its own move put it. An end shape with fewer edges
 * (a malformed file) leaves the rest of the start entries where they are.
 *
 * Drawing interpolates the paths, colours, gradients and fill matrices at the placement's
 * ratio (0 the start shape, 65535 the end shape) every time, and tessellates the result as a
 * shape does.
 */

#pragma once

#include "flash/FlashCharacter.h"
#include "flash/FlashShapeRecords.h"

class FlashCharacterMorph : public FlashCharacter {
public:
    FlashCharacterMorph(Flash *movie, int id) : FlashCharacter(TYPE_MORPH, movie, id) {}
    // Reads the id.
    FlashCharacterMorph(Flash *movie, FlashParser &parser)
        : FlashCharacter(TYPE_MORPH, movie, parser) {}

    // The tags: 1, or 0 when a style array failed. The edge bounds, flags and the offset of
    // the end edges are read and dropped.
    int parseMorphShape(FlashParser &parser);
    int parseMorphShape2(FlashParser &parser);

    // The style arrays and both shapes, version 1 or 2.
    int parse_shape(FlashParser &parser, int version);
    int parse_fill_styles(FlashParser &parser, int version);
    int parse_line_styles(FlashParser &parser, int version);
    static int parse_fill_style(FlashParser &parser, int version, FlashMorphFillStyle &style);

    void render(Vector<int> &path, FlashInstance *instance) override;
    // The bounds at the ratio; the maximum is outside.
    int hitTest(FlashInstance *instance, int x, int y) override;
    void getBounds(FlashRect &bounds, FlashInstance *instance) override;
    FlashRect getRatioBounds(int ratio) const;

    const FlashRect &getStartBounds() const { return start_bounds; }
    const FlashRect &getEndBounds() const { return end_bounds; }
    const Vector<FlashMorphFillStyle> &getFillStyles() const { return fill_styles; }
    const Vector<FlashMorphLineStyle> &getLineStyles() const { return line_styles; }
    const Vector<FlashMorphPath> &getPaths() const { return paths; }

private:
    // The path at the ratio, in the scratch path.
    const Vector<FlashEdge> &interpolate(const FlashMorphPath &path, int ratio);

    FlashRect start_bounds;
    FlashRect end_bounds;
    Vector<FlashMorphFillStyle> fill_styles;
    Vector<FlashMorphLineStyle> line_styles;
    Vector<FlashMorphPath> paths;
    Vector<FlashEdge> scratch;
    Vector<FlashGradientRecord> gradient;
};
