/* Building blocks of the image editing kernels (internal to image/).
 *
 * A kernel is written once as a template over its element type and instantiated by size:
 * withComponent picks the unsigned type of a channel (8, 16 or 32 bits; half channels move as
 * their 16-bit patterns, float channels as their 32-bit patterns), withPixel the pixel size as
 * a constant, so that moving a pixel is one fixed-size copy instead of a byte loop.
 *
 * Rules of use:
 * - Image buffers promise no alignment beyond bytes: read and write components through
 *   fetch and put, never through a cast pointer.
 * - withPixel serves the raw pixel sizes only (1, 2, 3, 4, 6, 8, 12 and 16 bytes).
 * - withSample serves the formats that resampling works on: uchar, ushort and float.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ImageKernels {

template <class T>
T fetch(const unsigned char *p) {
    T value;
    memcpy(&value, p, sizeof(T));
    return value;
}

template <class T>
void put(unsigned char *p, T value) {
    memcpy(p, &value, sizeof(T));
}

// Calls function(T()) with the unsigned type of size bytes (1, 2 or 4).
template <class Function>
void withComponent(int size, Function function) {
    if (size == 1)
        function(uint8_t());
    else if (size == 2)
        function(uint16_t());
    else
        function(uint32_t());
}

template <int Size>
using PixelSize = std::integral_constant<size_t, Size>;

// Calls function(PixelSize<size>()).
template <class Function>
void withPixel(int size, Function function) {
    switch (size) {
    case 1:
        return function(PixelSize<1>());
    case 2:
        return function(PixelSize<2>());
    case 3:
        return function(PixelSize<3>());
    case 4:
        return function(PixelSize<4>());
    case 6:
        return function(PixelSize<6>());
    case 8:
        return function(PixelSize<8>());
    case 12:
        return function(PixelSize<12>());
    default:
        return function(PixelSize<16>());
    }
}

// Calls function(T()) with the arithmetic type of a channel: uint8_t, uint16_t or float.
template <class Function>
void withSample(int component_size, bool floating, Function function) {
    if (floating)
        function(float());
    else if (component_size == 2)
        function(uint16_t());
    else
        function(uint8_t());
}

// Converts count pixels between two raw formats that are not packed, both integer (ids 0 to 7)
// or both floating-point (8 to 15), as convertToFormat does: leading channels kept, missing
// ones 0, a missing alpha at its maximum.
void convertSamples(int from, const unsigned char *src, int to, unsigned char *dst, size_t count);

// Writes the w x h pixels of src, turned by turns quarter turns (-2 to 2; 0 copies), to dst,
// which is h pixels wide after an odd number of turns. Positive turns are clockwise as
// displayed (rows top-down), as Image::rotate turns a 2D image.
void turn(const unsigned char *src, unsigned char *dst, int w, int h, int pixel_size, int turns);

// The neighbourhood of one face of a cube of size x size faces: a 3 * size by 3 * size image
// whose centre cell is the face and whose other cells are the faces around it, turned so that
// the pixels just across each seam are the ones a cube sampler finds there. faces holds the
// six faces one after another; scratch holds one face.
void assembleCubeNeighbourhood(const unsigned char *faces, int size, int pixel_size, int face,
                               unsigned char *dst, unsigned char *scratch);

// Copies rows of row bytes between buffers of different pitches.
inline void copyRows(const unsigned char *src, size_t src_pitch, unsigned char *dst,
                     size_t dst_pitch, size_t row, int rows) {
    for (int y = 0; y < rows; y++)
        memcpy(dst + size_t(y) * dst_pitch, src + size_t(y) * src_pitch, row);
}

// Exchanges two blocks of Size bytes.
template <size_t Size>
void exchange(unsigned char *a, unsigned char *b) {
    unsigned char t[Size];
    memcpy(t, a, Size);
    memcpy(a, b, Size);
    memcpy(b, t, Size);
}

} // namespace ImageKernels
