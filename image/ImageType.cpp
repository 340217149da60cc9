// Image: changes between the image types (convertToType). Most of them keep level 0's bytes in
// their order and only read them another way; cube maps meet 2D images as crosses of
// face-sized cells.
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageKernels.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace ImageKernels;

namespace {

// The cells of a cross that hold the faces +X, -X, +Y, -Y, +Z and -Z, as (column, row). The
// vertical cross differs only in -Z, which hangs below +Z upside down.
struct CellAt {
    int column;
    int row;
};

constexpr CellAt HORIZONTAL_CROSS[6] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
constexpr CellAt VERTICAL_CROSS[6] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};

// The cell side of a 2D image read as a cross, and whether the cross is vertical; 0 when
// neither cross fits.
int crossCell(int width, int height, bool &vertical) {
    vertical = false;
    if (width / 4 == height / 3)
        return width / 4;
    vertical = true;
    return width / 3 == height / 4 ? width / 3 : 0;
}

// Where the cell of a face starts in a cross of pitch bytes per row.
size_t cellOffset(const CellAt &cell, int width, int height, int pixel_size, size_t pitch) {
    return size_t(cell.row) * size_t(height) * pitch +
           size_t(cell.column) * size_t(width) * size_t(pixel_size);
}

// A cube's faces from the cells of a cross; -Z of the vertical cross turns by half a turn.
void crossToCube(const unsigned char *cross, size_t pitch, unsigned char *faces, int n,
                 int pixel_size, bool vertical) {
    const size_t row = size_t(n) * size_t(pixel_size), face_size = row * size_t(n);
    const CellAt *cells = vertical ? VERTICAL_CROSS : HORIZONTAL_CROSS;
    std::vector<unsigned char> spare(vertical ? face_size : 0);
    for (int face = 0; face < 6; face++) {
        const unsigned char *cell = cross + cellOffset(cells[face], n, n, pixel_size, pitch);
        unsigned char *to = faces + size_t(face) * face_size;
        if (vertical && face == 5) {
            copyRows(cell, pitch, spare.data(), row, row, n);
            turn(spare.data(), to, n, n, pixel_size, 2);
        } else {
            copyRows(cell, pitch, to, row, row, n);
        }
    }
}

// A horizontal cross of a cube's width x height faces, layer_size bytes apart.
void cubeToCross(const unsigned char *faces, size_t layer_size, int width, int height,
                 int pixel_size, unsigned char *cross) {
    const size_t row = size_t(width) * size_t(pixel_size), pitch = 4 * row;
    for (int face = 0; face < 6; face++)
        copyRows(faces + size_t(face) * layer_size, row,
                 cross + cellOffset(HORIZONTAL_CROSS[face], width, height, pixel_size, pitch),
                 pitch, row, height);
}

} // namespace

// The size tests come first, so that a refused conversion leaves the image as it was. Sizes
// that would not fit an int are refused with the pair.
int Image::checkConvertToType(int new_type) const {
    bool vertical;
    if (type == IMAGE_2D && new_type == IMAGE_3D) {
        if (height % width == 0)
            return 1;
        Log::error("Image::convertToType(): can't convert %dx%d 2D image to 3D\n", width, height);
        return 0;
    }
    if (type == IMAGE_2D && new_type == IMAGE_CUBE) {
        if (crossCell(width, height, vertical) > 0)
            return 1;
        Log::error("Image::convertToType(): can't convert %dx%d 2D image to Cube\n", width,
                   height);
        return 0;
    }
    const int64_t stacked = int64_t(height) * depth * layers;
    bool supported = (type == IMAGE_3D && new_type == IMAGE_2D_ARRAY) ||
                     (type == IMAGE_CUBE && new_type == IMAGE_2D_ARRAY) ||
                     (type == IMAGE_CUBE && new_type == IMAGE_2D &&
                      int64_t(width) * 4 <= INT32_MAX && int64_t(height) * 3 <= INT32_MAX) ||
                     ((type == IMAGE_3D || type == IMAGE_2D_ARRAY) && new_type == IMAGE_2D &&
                      stacked <= INT32_MAX);
    if (supported)
        return 1;
    if (new_type >= 0 && new_type < NUM_IMAGE_TYPES) {
        Image named;
        named.type = static_cast<signed char>(new_type);
        Log::error("Image::convertToType(): can't convert %s to %s\n", getTypeName(),
                   named.getTypeName());
    } else {
        Log::error("Image::convertToType(): can't convert %s to %d\n", getTypeName(), new_type);
    }
    return 0;
}

// Level 0 keeps its bytes wherever the new type reads them in the same order: a 2D image of
// width-row blocks is a 3D image, a 3D image's slices stacked are a 2D image or the layers of
// an array, an array's layers stacked are a 2D image. Cubes and 2D images meet as crosses.
int Image::convertToType(int new_type) {
    if (!isLoaded()) {
        Log::error("Image::convertToType(): image is not loaded\n");
        return 0;
    }
    if (new_type == type)
        return 1;
    if (!checkConvertToType(new_type))
        return 0;
    if (isCombinedFormat() && !decombine())
        return 0;
    if (isCompressedFormat() && !decompress())
        return 0;
    if (type == IMAGE_CUBE && new_type == IMAGE_2D_ARRAY) {
        type = IMAGE_2D_ARRAY;
        return 1;
    }
    Image target;
    if (type == IMAGE_2D && new_type == IMAGE_CUBE) {
        bool vertical;
        int cell = crossCell(width, height, vertical);
        target.createCube(cell, cell, format, 1, 0);
        crossToCube(data, getRowSize(0), target.data, cell, getPixelSize(), vertical);
    } else if (type == IMAGE_CUBE) {
        target.create2D(width * 4, height * 3, format);
        cubeToCross(data, getSize() / 6, width, height, getPixelSize(), target.data);
    } else {
        if (new_type == IMAGE_3D)
            target.create3D(width, width, height / width, format, 1, 0);
        else if (new_type == IMAGE_2D_ARRAY)
            target.create2DArray(width, height, depth, format, 1, 0);
        else
            target.create2D(width, height * depth * layers, format, 1, 0);
        size_t level = getMipmapSize(0);
        for (int layer = 0; layer < layers; layer++)
            memcpy(target.data + size_t(layer) * level, getPixels(layer, 0), level);
    }
    take(target);
    return 1;
}
