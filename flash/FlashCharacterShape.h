/* FlashCharacterShape: a vector shape of the movie's dictionary (the DefineShape tags): its
 * bounds, its fill and line styles and its paths, as the file holds them.
 *
 * The readers take the tag after the character id. Version 1 to 4 is the number of the
 * DefineShape tag: solid colours carry alpha from version 3 on, line styles are the extended
 * form in version 4. Style arrays that a new-styles record adds follow the earlier ones, and
 * the paths' indices run over all of them.
 */

#pragma once

#include "flash/FlashCharacter.h"
#include "flash/FlashShapeRecords.h"


class FlashCharacterShape : public FlashCharacter {
public:
    FlashCharacterShape(Flash *movie, int id) : FlashCharacter(TYPE_SHAPE, movie, id) {}
    // Reads the id.
    FlashCharacterShape(Flash *movie, FlashParser &parser)
        : FlashCharacter(TYPE_SHAPE, movie, parser) {}

    // The tags: 1, or 0 when a style array failed.
    int parseShape(FlashParser &parser);
    int parseShape2(FlashParser &parser);
    int parseShape3(FlashParser &parser);
    // The edge bounds and the flags after the bounds are read and dropped.
    int parseShape4(FlashParser &parser);

    // The style arrays and the records of a shape of the version.
    int parse_shape(FlashParser &parser, int version);
    // Append one array each.
    int parse_fill_styles(FlashParser &parser, int version);
    int parse_line_styles(FlashParser &parser, int version);
    // One FILLSTYLE; a type it does not know reads only its type byte.
    static int parse_fill_style(FlashParser &parser, int version, FlashFillStyle &style);

    // Tessellates and draws the fills, then each line style's edges as one-pixel lines.
    void render(Vector<int> &path, FlashInstance *instance) override;
    // Nine slices for a bitmap rectangle under a scaling grid (twips of the shape), else as
    // without the grid.
    void render(Vector<int> &path, FlashInstance *instance, const FlashRect &grid) override;
    // The bounds only, not the filled area; the maximum is outside.
    int hitTest(FlashInstance *instance, int x, int y) override;
    void getBounds(FlashRect &bounds, FlashInstance *instance) override;
    // A rectangle of width x height pixels showing the bitmap character, one pixel per 20 twips.
    void setBitmap(int width, int height, int bitmapId);

    const FlashRect &getShapeBounds() const { return bounds; }
    const Vector<FlashFillStyle> &getFillStyles() const { return fill_styles; }
    const Vector<FlashLineStyle> &getLineStyles() const { return line_styles; }
    const Vector<FlashPath> &getPaths() const { return paths; }

private:
    const FlashFillStyle *get_slice_fill();
    static FlashRect get_box(const Vector<FlashEdge> &edges);

    FlashRect bounds;
    Vector<FlashFillStyle> fill_styles;
    Vector<FlashLineStyle> line_styles;
    Vector<FlashPath> paths;
};
