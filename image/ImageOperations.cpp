// Image: operations on channels over the whole buffer (every level of every layer): set, swap,
// the channel copy and expand.
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageKernels.h"

#include <algorithm>
#include <cstdint>
#include <utility>

using namespace ImageKernels;

namespace {

// Exchanges channels a and b of every pixel of a buffer of size bytes.
template <class T>
void swapComponents(unsigned char *data, size_t size, int channels, int a, int b) {
    size_t pixel = size_t(channels) * sizeof(T);
    for (size_t i = 0; i < size; i += pixel) {
        T va = fetch<T>(data + i + size_t(a) * sizeof(T));
        T vb = fetch<T>(data + i + size_t(b) * sizeof(T));
        put<T>(data + i + size_t(a) * sizeof(T), vb);
        put<T>(data + i + size_t(b) * sizeof(T), va);
    }
}

// Exchanges the 10-bit fields a and b (0 to 2) of every packed RGB10A2 pixel.
void swapFields(unsigned char *data, size_t size, int a, int b) {
    for (size_t i = 0; i < size; i += 4) {
        uint32_t v = fetch<uint32_t>(data + i);
        uint32_t fa = v >> (10 * a) & 1023;
        uint32_t fb = v >> (10 * b) & 1023;
        v &= ~(1023u << (10 * a) | 1023u << (10 * b));
        put<uint32_t>(data + i, v | fa << (10 * b) | fb << (10 * a));
    }
}

// Subtracts the half of the range from the components at the given byte offsets of every
// stride bytes, wrapping, so that unsigned values read as two's-complement signed ones.
template <class T>
void recentre(unsigned char *data, size_t size, size_t stride, std::initializer_list<int> at) {
    constexpr T half = T(T(~T(0)) / 2 + 1);
    for (size_t i = 0; i < size; i += stride)
        for (int offset : at)
            put<T>(data + i + size_t(offset), T(fetch<T>(data + i + size_t(offset)) - half));
}

} // namespace

int Image::set(int channel, int value) {
    if (!isLoaded()) {
        Log::error("Image::set(): image is not loaded\n");
        return 0;
    }
    if (!isRawFormat() || isCombinedFormat()) {
        Log::error("Image::set(): can't set channel in %s image\n", getFormatName());
        return 0;
    }
    if (channel < 0 || channel >= getNumChannels()) {
        Log::error("Image::set(): can't set %d channel in %s image\n", channel, getFormatName());
        return 0;
    }
    size_t size = getSize();
    size_t pixel = size_t(getPixelSize());
    withComponent(getComponentSize(), [&](auto type) {
        using T = decltype(type);
        T v = T(uint32_t(value));
        for (size_t i = size_t(channel) * sizeof(T); i < size; i += pixel)
            put<T>(data + i, v);
    });
    return 1;
}

// The packed 16-bit formats exchange their two bytes, ATI2 the two halves of its blocks (its
// red and green), RGB10A2 two of its 10-bit colour fields; its 2-bit alpha has no partner.
int Image::swap(int a, int b) {
    if (!isLoaded()) {
        Log::error("Image::swap(): image is not loaded\n");
        return 0;
    }
    if (isCompressedFormat() && format != IMAGE_FORMAT_ATI2) {
        Log::error("Image::swap(): can't swap %s image\n", getFormatName());
        return 0;
    }
    int channels = getNumChannels();
    if (format == IMAGE_FORMAT_RGB10A2)
        channels = 3;
    else if (isCombinedFormat() || isCompressedFormat())
        channels = 2;
    if (a < 0 || b < 0 || a >= channels || b >= channels) {
        Log::error("Image::swap(): can't swap %d and %d channels in %s image\n", a, b,
                   getFormatName());
        return 0;
    }
    if (a == b)
        return 1;
    size_t size = getSize();
    if (format == IMAGE_FORMAT_RGB10A2) {
        swapFields(data, size, a, b);
    } else if (format == IMAGE_FORMAT_ATI2) {
        for (size_t i = 0; i < size; i += 16)
            exchange<8>(data + i, data + i + 8);
    } else if (isCombinedFormat()) {
        for (size_t i = 0; i < size; i += 2)
            std::swap(data[i], data[i + 1]);
    } else {
        withComponent(getComponentSize(), [&](auto type) {
            swapComponents<decltype(type)>(data, size, channels, a, b);
        });
    }
    return 1;
}

int Image::expand() {
    if (!isLoaded()) {
        Log::error("Image::expand(): image is not loaded\n");
        return 0;
    }
    size_t size = getSize();
    if (format == IMAGE_FORMAT_ATI1) {
        recentre<uint8_t>(data, size, 8, {0, 1});
    } else if (format == IMAGE_FORMAT_ATI2) {
        recentre<uint8_t>(data, size, 16, {0, 1, 8, 9});
    } else if (isRawFormat() && isUCharFormat()) {
        recentre<uint8_t>(data, size, 1, {0});
    } else if (isUShortFormat()) {
        recentre<uint16_t>(data, size, 2, {0});
    } else {
        Log::error("Image::expand(): can't expand %s image\n", getFormatName());
        return 0;
    }
    return 1;
}

/******************************************************************************\
 *
 * The channel copy
 *
\******************************************************************************/

namespace {

// 0 uchar, 1 ushort, 2 half, 3 float: channels copy only within one group.
int componentGroup(const Image &image) {
    if (image.isUShortFormat())
        return 1;
    if (image.isHalfFormat())
        return 2;
    return image.isFloatFormat() ? 3 : 0;
}

} // namespace

// Each layer is walked from its start: a layer holds its levels one after another, so the
// pixels of a layer of this image meet the pixels at the same places in the source as long as
// the source has at least as many levels.
int Image::copy(const Image &image, int dest, int src) {
    if (!isLoaded() || !image.isLoaded()) {
        Log::error("Image::copy(): image is not loaded\n");
        return 0;
    }
    for (const Image *i : {static_cast<const Image *>(this), &image}) {
        if (!i->isRawFormat() || i->isCombinedFormat()) {
            Log::error("Image::copy(): can't copy channel in %s image\n", i->getFormatName());
            return 0;
        }
    }
    if (width != image.width || height != image.height || depth != image.depth ||
        layers != image.layers) {
        Log::error("Image::copy(): can't copy channel in different dimension images\n");
        return 0;
    }
    if (image.mipmaps < mipmaps) {
        Log::error("Image::copy(): can't copy channel from an image of %d mipmaps into %d\n",
                   image.mipmaps, mipmaps);
        return 0;
    }
    if (dest < 0 || dest >= getNumChannels()) {
        Log::error("Image::copy(): can't copy %d channel in %s image\n", dest, getFormatName());
        return 0;
    }
    if (src < 0 || src >= image.getNumChannels()) {
        Log::error("Image::copy(): can't copy %d channel in %s image\n", src,
                   image.getFormatName());
        return 0;
    }
    if (componentGroup(*this) != componentGroup(image)) {
        Log::error("Image::copy(): can't copy channel from %s to %s image\n",
                   image.getFormatName(), getFormatName());
        return 0;
    }
    size_t layer_size = getSize() / size_t(layers);
    size_t source_layer = image.getSize() / size_t(layers);
    size_t dst_pixel = size_t(getPixelSize());
    size_t src_pixel = size_t(image.getPixelSize());
    withComponent(getComponentSize(), [&](auto type) {
        using T = decltype(type);
        for (int layer = 0; layer < layers; layer++) {
            unsigned char *d = data + size_t(layer) * layer_size + size_t(dest) * sizeof(T);
            const unsigned char *s =
                image.data + size_t(layer) * source_layer + size_t(src) * sizeof(T);
            for (size_t i = 0; i < layer_size; i += dst_pixel, s += src_pixel)
                put<T>(d + i, fetch<T>(s));
        }
    });
    return 1;
}
