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

// Exchanges two blocks of Size bytes.
template <size_t Size>
void exchange(unsigned char *a, unsigned char *b) {
    unsigned char t[Size];
    memcpy(t, a, Size);
    memcpy(a, b, Size);
    memcpy(b, t, Size);
}

} // namespace ImageKernels
