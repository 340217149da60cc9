/* ImageAtlas: many small images packed into one square image, so that a renderer draws them
 * all from a single texture.
 *
 * The caller adds images under integer ids, asks for an atlas no larger than a given side,
 * and reads back per id whether the image was placed, and the scale and offset that map the
 * image's normalised coordinates (0..1) into the atlas's: atlas = image * scale + offset.
 *
 * Packing: every image occupies a cell of its size plus the border (the image sits border/2
 * pixels inside). Cells are sorted by decreasing width + height and placed first-fit into a
 * tree of rectangles that splits a free rectangle in two around each cell. Sides are tried
 * from small to large, powers of two and their three-halves (128, 192, 256, 384, ...), from
 * the first whose area holds the cells, below the maximum (a three-halves side may equal it,
 * never exceed it). When nothing holds every cell, later attempts leave the largest cells out
 * and place them only where they still fit; such images report isPlaced 0 and are drawn
 * separately.
 *
 * Rules of use:
 * - addImage keeps its own copy, converted to the atlas format; the caller's image is not held.
 * - create may be called again after more images were added; each call repacks every image
 *   and resets the placed flags. The atlas image belongs to the caller.
 * - The queries of an id never added give 0.
 * - Not thread-safe.
 */
#pragma once

#include "corelib/Map.h"
#include "image/Image.h"

#include <memory>

class ImageAtlas {
public:
    ImageAtlas(int format, int border);
    ImageAtlas(const ImageAtlas &) = delete;
    ImageAtlas &operator=(const ImageAtlas &) = delete;

    // 1 when added; 0 after logging a refusal (an image not loaded, an id already defined, an
    // image that does not convert).
    int addImage(int id, const Image &image);
    int getNumImages() const;

    // A new atlas image of at most size x size pixels, or null when nothing fits.
    std::unique_ptr<Image> create(int size);

    int isPlaced(int id) const;
    float getScaleX(int id) const;
    float getScaleY(int id) const;
    float getOffsetX(int id) const;
    float getOffsetY(int id) const;

private:
    struct Entry {
        int placed = 0;
        int width = 0; // of the cell: the image's plus the border
        int height = 0;
        Image image;
        float scale_x = 0.0f;
        float scale_y = 0.0f;
        float offset_x = 0.0f;
        float offset_y = 0.0f;
    };
    struct Packing;

    // An entry's float, 0 for an id never added.
    float query(int id, float Entry::*field) const;
    std::unique_ptr<Image> tryPacking(Entry **entries, int count, int start, int side);

    int format;
    int border;
    Map<int, Entry> images;
};
