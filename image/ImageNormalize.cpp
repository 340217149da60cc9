// Image: normalize treats the colour channels as a normal map, component c standing for
// 2 c / max - 1. Three-channel maps are scaled to unit length; two-channel maps (and the
// compressed ones that hold two channels, ATI2 and DXT5 with x in green and y in alpha) are
// widened and get the z that makes them unit length.
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageKernels.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

using namespace ImageKernels;

namespace {

// The 8-bit kernels compute in single precision, the 16-bit ones in double.
template <class T>
using Real = std::conditional_t<std::is_same_v<T, uint8_t>, float, double>;

template <class T>
Real<T> toVector(const unsigned char *p) {
    constexpr Real<T> maximum = Real<T>(T(~T(0)));
    return Real<T>(2) * Real<T>(fetch<T>(p)) / maximum - Real<T>(1);
}

template <class T>
void fromVector(unsigned char *p, Real<T> v) {
    constexpr Real<T> maximum = Real<T>(T(~T(0)));
    put<T>(p, T((v + Real<T>(1)) * Real<T>(0.5) * maximum));
}

// Every pixel's first three channels scaled to unit length.
template <class T>
void normalizeVectors(unsigned char *data, size_t size, int channels) {
    size_t pixel = size_t(channels) * sizeof(T);
    for (size_t i = 0; i < size; i += pixel) {
        unsigned char *p = data + i;
        Real<T> x = toVector<T>(p), y = toVector<T>(p + sizeof(T)),
                z = toVector<T>(p + 2 * sizeof(T));
        Real<T> length = std::sqrt(x * x + y * y + z * z);
        fromVector<T>(p, x / length);
        fromVector<T>(p + sizeof(T), y / length);
        fromVector<T>(p + 2 * sizeof(T), z / length);
    }
}

// The third channel of every three-channel pixel rebuilt from the first two.
template <class T>
void rebuildZ(unsigned char *data, size_t size) {
    for (size_t i = 0; i < size; i += 3 * sizeof(T)) {
        unsigned char *p = data + i;
        Real<T> x = toVector<T>(p), y = toVector<T>(p + sizeof(T));
        Real<T> r = Real<T>(1) - x * x - y * y;
        fromVector<T>(p + 2 * sizeof(T), r > Real<T>(0.000001) ? std::sqrt(r) : Real<T>(0));
    }
}

} // namespace

int Image::normalize() {
    if (!isLoaded()) {
        Log::error("Image::normalize(): image is not loaded\n");
        return 0;
    }
    int widened = 1;
    switch (format) {
    case IMAGE_FORMAT_RGB8:
    case IMAGE_FORMAT_RGBA8:
        normalizeVectors<uint8_t>(data, getSize(), getNumChannels());
        return 1;
    case IMAGE_FORMAT_RGB16:
    case IMAGE_FORMAT_RGBA16:
        normalizeVectors<uint16_t>(data, getSize(), getNumChannels());
        return 1;
    case IMAGE_FORMAT_RG8:
    case IMAGE_FORMAT_ATI2:
        widened = convertToFormat(IMAGE_FORMAT_RGB8);
        break;
    case IMAGE_FORMAT_RG16:
        widened = convertToFormat(IMAGE_FORMAT_RGB16);
        break;
    case IMAGE_FORMAT_DXT5:
        // x is kept in green and y in alpha, the channels that DXT5 stores best.
        widened = convertToFormat(IMAGE_FORMAT_RGBA8) && copy(*this, 0, 1) && copy(*this, 1, 3) &&
                  convertToFormat(IMAGE_FORMAT_RGB8);
        break;
    default:
        widened = 0;
        break;
    }
    // A failed conversion (of blocks whose sizes are not multiples of 4) changes nothing.
    if (!widened) {
        Log::error("Image::normalize(): can't normalize %s image\n", getFormatName());
        return 0;
    }
    if (format == IMAGE_FORMAT_RGB8)
        rebuildZ<uint8_t>(data, getSize());
    else
        rebuildZ<uint16_t>(data, getSize());
    return 1;
}
