/* FlashCharacterMorph: a morph shape of the movie's dictionary (the DefineMorphShape tags):
 * one shape given at its start and at its end, drawn at the ratio of its placement.
 *
 * Every path holds its start edges and, entry by entry, their end counterparts: the start
 * shape's records are read with their styles, the end shape's as one flat list of edges and
 * moves, and the two are paired by the count of start edges before each entry. An end list
 * too short for the pairing (a malformed file) pairs the rest with the start entries
 * themselves.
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

    const FlashRect &getStartBounds() const { return start_bounds; }
    const FlashRect &getEndBounds() const { return end_bounds; }
    const Vector<FlashMorphFillStyle> &getFillStyles() const { return fill_styles; }
    const Vector<FlashMorphLineStyle> &getLineStyles() const { return line_styles; }
    const Vector<FlashMorphPath> &getPaths() const { return paths; }

private:
    FlashRect start_bounds;
    FlashRect end_bounds;
    Vector<FlashMorphFillStyle> fill_styles;
    Vector<FlashMorphLineStyle> line_styles;
    Vector<FlashMorphPath> paths;
};
