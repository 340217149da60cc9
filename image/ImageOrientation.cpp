// Image: the orientation of level 0: mirroring (flipX, flipY), quarter turns of a 2D image
// and rotations of a cube about its diagonal. Each drops the mipmaps, which no longer match.
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageKernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ImageKernels;

namespace {

// Pixels move in square tiles: a quarter turn reads along columns, and a tile keeps the rows
// it reads in the cache. Tiles stay small because rows of power-of-two images lie a multiple
// of 4 KB apart and so share one set of the L1 cache, which holds 8 of them.
constexpr int TILE = 8;

// Writes the w x h pixels of src, turned by q quarter turns (-1, 1 or 2; 0 copies), to dst,
// which is h pixels wide after an odd number of turns. A positive turn puts the old bottom-left
// pixel at the new top-left: new (x, y) is old (y, h - 1 - x); a negative turn takes new
// (x, y) from old (w - 1 - y, x).
template <size_t N>
void turnPixels(const unsigned char *src, unsigned char *dst, int w, int h, int q) {
    const size_t W = size_t(w), H = size_t(h);
    if (q == 0 || q == 2) {
        size_t count = W * H;
        if (q == 0)
            memcpy(dst, src, count * N);
        else
            for (size_t i = 0; i < count; i++)
                memcpy(dst + i * N, src + (count - 1 - i) * N, N);
        return;
    }
    // The new image is h wide and w high.
    for (size_t ty = 0; ty < W; ty += TILE) {
        for (size_t tx = 0; tx < H; tx += TILE) {
            size_t y_end = std::min(ty + TILE, W), x_end = std::min(tx + TILE, H);
            for (size_t y = ty; y < y_end; y++) {
                unsigned char *row = dst + y * H * N;
                for (size_t x = tx; x < x_end; x++) {
                    size_t from = q > 0 ? (H - 1 - x) * W + y : x * W + (W - 1 - y);
                    memcpy(row + x * N, src + from * N, N);
                }
            }
        }
    }
}

// In-place mirrors and the transpose of a square: with them a square image turns without a
// second buffer (a quarter turn is a transpose and a mirror, a half turn a reversal).
void reverseEachRow(unsigned char *data, int w, int h, int pixel_size) {
    withPixel(pixel_size, [&](auto n) {
        constexpr size_t N = decltype(n)::value;
        for (int y = 0; y < h; y++) {
            unsigned char *row = data + size_t(y) * size_t(w) * N;
            for (size_t l = 0, r = size_t(w) - 1; l < r; l++, r--)
                exchange<N>(row + l * N, row + r * N);
        }
    });
}

void reverseRowOrder(unsigned char *data, size_t row, int h) {
    std::vector<unsigned char> spare(row);
    for (int y = 0; y < h / 2; y++) {
        unsigned char *top = data + size_t(y) * row, *bottom = data + size_t(h - 1 - y) * row;
        memcpy(spare.data(), top, row);
        memcpy(top, bottom, row);
        memcpy(bottom, spare.data(), row);
    }
}

void reversePixels(unsigned char *data, size_t count, int pixel_size) {
    reverseEachRow(data, int(count), 1, pixel_size);
}

void transposeSquare(unsigned char *data, int side, int pixel_size) {
    withPixel(pixel_size, [&](auto n) {
        constexpr size_t N = decltype(n)::value;
        const size_t S = size_t(side);
        for (size_t ty = 0; ty < S; ty += TILE)
            for (size_t tx = ty; tx < S; tx += TILE)
                for (size_t y = ty; y < std::min(ty + TILE, S); y++)
                    for (size_t x = tx == ty ? y + 1 : tx; x < std::min(tx + TILE, S); x++)
                        exchange<N>(data + (y * S + x) * N, data + (x * S + y) * N);
    });
}

// Rotations of the cube about its diagonal: for each new face, the old face it comes from and
// the quarter turns that face makes. A positive rotation takes the directions +X to +Z, +Z to
// +Y and +Y to +X; the negative one undoes it.
struct FaceSource {
    int face;
    int turns;
};

constexpr FaceSource POSITIVE_ROTATION[6] = {{2, 2}, {3, 0}, {4, 1}, {5, 1}, {0, 1}, {1, -1}};
constexpr FaceSource NEGATIVE_ROTATION[6] = {{4, -1}, {5, 1}, {0, 2}, {1, 0}, {2, -1}, {3, -1}};

} // namespace

void ImageKernels::turn(const unsigned char *src, unsigned char *dst, int w, int h, int pixel_size,
                        int turns) {
    int q = turns == -2 ? 2 : turns;
    withPixel(pixel_size, [&](auto n) { turnPixels<decltype(n)::value>(src, dst, w, h, q); });
}

int Image::checkFlip(const char *function) const {
    if (!isLoaded()) {
        Log::error("Image::%s(): image is not loaded\n", function);
        return 0;
    }
    if (type != IMAGE_2D) {
        Log::error("Image::%s(): can't flip %s image\n", function, getTypeName());
        return 0;
    }
    if (isCombinedFormat() || isCompressedFormat()) {
        Log::error("Image::%s(): can't flip %s image\n", function, getFormatName());
        return 0;
    }
    return 1;
}

int Image::flipX() {
    if (!checkFlip("flipX"))
        return 0;
    mipmaps = 1;
    reverseEachRow(data, width, height, getPixelSize());
    return 1;
}

int Image::flipY() {
    if (!checkFlip("flipY"))
        return 0;
    mipmaps = 1;
    reverseRowOrder(data, getRowSize(0), height);
    return 1;
}

// Several turns are made as the single turn they add up to, which moves every pixel once. A
// square level 0, and any level 0 turned by half, turns in place; otherwise it moves to a new
// buffer, whose first touch costs more than the moves.
int Image::rotate(int turns) {
    if (!isLoaded()) {
        Log::error("Image::rotate(): image is not loaded\n");
        return 0;
    }
    if (type != IMAGE_2D && type != IMAGE_CUBE) {
        Log::error("Image::rotate(): can't rotate %s image\n", getTypeName());
        return 0;
    }
    if (isCombinedFormat() || isCompressedFormat()) {
        Log::error("Image::rotate(): can't rotate %s image\n", getFormatName());
        return 0;
    }
    int pixel_size = getPixelSize();
    if (type == IMAGE_2D) {
        int q = (turns % 4 + 4) % 4;
        if (q == 0)
            return 1;
        mipmaps = 1;
        if (q == 2) {
            reversePixels(data, size_t(width) * size_t(height), pixel_size);
        } else if (width == height) {
            transposeSquare(data, width, pixel_size);
            if (q == 1)
                reverseEachRow(data, width, height, pixel_size);
            else
                reverseRowOrder(data, getRowSize(0), height);
        } else {
            auto *rotated = new unsigned char[getMipmapSize(0)];
            turn(data, rotated, width, height, pixel_size, q == 3 ? -1 : 1);
            std::swap(width, height);
            replaceData(rotated);
        }
        return 1;
    }
    // A cube: its faces turn in place of each other, so they must be square.
    if (width != height) {
        Log::error("Image::rotate(): can't rotate %dx%d %s image\n", width, height, getTypeName());
        return 0;
    }
    int q = (turns % 3 + 3) % 3;
    if (q == 0)
        return 1;
    const FaceSource *table = q == 1 ? POSITIVE_ROTATION : NEGATIVE_ROTATION;
    size_t face_size = getMipmapSize(0);
    auto *rotated = new unsigned char[face_size * 6];
    for (int face = 0; face < 6; face++)
        turn(getPixels(table[face].face, 0), rotated + size_t(face) * face_size, width, height,
             pixel_size, table[face].turns);
    mipmaps = 1;
    replaceData(rotated);
    return 1;
}
