// Image: rectangles of level 0 (first layer and slice) copied or blended from another image.
// Rectangles are clipped to both images, so that no pixel outside either is read or written;
// compressed images copy whole 4x4 blocks.
#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

using namespace ImageKernels;

namespace {

struct Rectangle {
    int x, y;         // in this image
    int src_x, src_y; // in the source
    int width, height;

    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// Cuts one axis of a rectangle to [0, size) in the destination and [0, src_size) in the
// source; 64-bit sums, so that no coordinate overflows.
void clipAxis(int &at, int &src_at, int &length, int size, int src_size) {
    int64_t a = at, s = src_at, n = length;
    int64_t shift = std::max<int64_t>({0, -a, -s});
    a += shift;
    s += shift;
    n -= shift;
    n = std::min({n, int64_t(size) - a, int64_t(src_size) - s});
    at = int(std::min<int64_t>(a, size));
    src_at = int(std::min<int64_t>(s, src_size));
    length = int(std::max<int64_t>(n, 0));
}

Rectangle clip(Rectangle r, int width, int height, int src_width, int src_height) {
    clipAxis(r.x, r.src_x, r.width, width, src_width);
    clipAxis(r.y, r.src_y, r.height, height, src_height);
    return r;
}

bool isBlockAligned(int a, int b) {
    return a % 4 == 0 && b % 4 == 0;
}

} // namespace

/******************************************************************************\
 *
 * Copy
 *
\******************************************************************************/

// The source is first reduced to its level 0 (first layer and slice) in a temporary image when
// it has to be converted, or when it is this image, whose rows the copy may overwrite.
int Image::copy(const Image &image, int x, int y, int src_x, int src_y, int width, int height) {
    if (!isLoaded() || !image.isLoaded()) {
        Log::error("Image::copy(): image is not loaded\n");
        return 0;
    }
    if (isCompressedFormat()) {
        if (!isBlockAligned(x, y)) {
            Log::error("Image::copy(): bad destination coordinates %dx%d\n", x, y);
            return 0;
        }
        if (!isBlockAligned(src_x, src_y)) {
            Log::error("Image::copy(): bad source coordinates %dx%d\n", src_x, src_y);
            return 0;
        }
        if (!isBlockAligned(width, height)) {
            Log::error("Image::copy(): bad copy coordinates %dx%d\n", width, height);
            return 0;
        }
        for (const Image *i : {static_cast<const Image *>(this), &image}) {
            if (!isBlockAligned(i->width, i->height)) {
                Log::error("Image::copy(): can't copy blocks of %dx%d %s image\n", i->width,
                           i->height, i->getFormatName());
                return 0;
            }
        }
    }
    const Image *source = &image;
    Image converted;
    if (image.format != format || &image == this) {
        converted = image.getFirstSlice();
        if (!converted.convertToFormat(format)) {
            Log::error("Image::copy(): can't copy %s image into %s\n", image.getFormatName(),
                       getFormatName());
            return 0;
        }
        source = &converted;
    }
    Rectangle r = clip({x, y, src_x, src_y, width, height}, this->width, this->height,
                       source->width, source->height);
    if (r.isEmpty())
        return 1;
    // A compressed row is a row of blocks: coordinates count blocks of 4x4 pixels.
    int unit = isCompressedFormat() ? 4 : 1;
    size_t size = size_t(getPixelSize());
    size_t pitch = getRowSize(0), src_pitch = source->getRowSize(0);
    size_t bytes = size_t(r.width / unit) * size;
    for (int row = 0; row < r.height / unit; row++) {
        unsigned char *d = data + size_t(r.y / unit + row) * pitch + size_t(r.x / unit) * size;
        const unsigned char *s =
            source->data + size_t(r.src_y / unit + row) * src_pitch + size_t(r.src_x / unit) * size;
        memcpy(d, s, bytes);
    }
    return 1;
}

Image Image::getFirstSlice() const {
    Image slice;
    slice.create2D(width, height, format, 1, 0);
    size_t bytes = getMipmapSize(0) / size_t(depth);
    memcpy(slice.data, data, bytes);
    return slice;
}

/******************************************************************************\
 *
 * Blend
 *
\******************************************************************************/

namespace {

// Truncated toward zero and clamped to 0..maximum; NaN gives 0.
template <class T>
T saturate(double value) {
    return T(clampRange(value, 0.0, double(T(~T(0)))));
}

// Each channel of this image gains the source channel times scale.
template <class T>
void addRow(unsigned char *d, const unsigned char *s, int count, double scale) {
    for (int i = 0; i < count; i++, d += sizeof(T), s += sizeof(T))
        put<T>(d, saturate<T>(double(fetch<T>(d)) + std::trunc(scale * double(fetch<T>(s)))));
}

// Each of this image's channels moves toward the source by the weight of the source's last
// channel. The reciprocal of the maximum is a single-precision constant and the weight is
// formed in double precision, so a full weight comes out slightly above 1 (255 times the float
// nearest 1/255), which the truncation shows: 200 blended toward 100 gives 99.
template <class T>
double blendWeight(double scale, T alpha) {
    constexpr float reciprocal = 1.0f / float(T(~T(0)));
    return scale * double(alpha) * double(reciprocal);
}

template <class T>
T blendChannel(T d, T s, double w) {
    return saturate<T>((1.0 - w) * double(d) + w * double(s));
}

// The same result for 8-bit channels at full scale, in integers. With t = a * (s - d), the
// exact value d + t / 255 is scaled by the weight's error of 1 + 5.9e-8: too little to carry a
// fraction across a whole number, but enough to put a whole one just above itself when the
// channel rises and just below when it falls. So a rise truncates to d + t / 255 and a fall to
// d - |t| / 255 - 1, clamped at 0; the tests check all 2^24 triples against the formula above.
inline uint8_t blendByte(uint8_t d, uint8_t s, uint8_t a) {
    bool rises = s >= d || a == 0; // t >= 0
    auto q = uint16_t(a * uint8_t(s >= d ? s - d : d - s));
    auto steps = uint8_t(uint16_t(q + 1 + (q >> 8)) >> 8); // q / 255 for q below 65535
    // A fall never passes d, so at worst it reaches -1, which the clamp makes 0.
    return rises ? uint8_t(d + steps) : steps < d ? uint8_t(d - steps - 1) : uint8_t(0);
}

// Blend(d, s, alpha) gives one channel. The pixels go in runs of a fixed length whose source
// channels and alphas are first laid out one per destination channel, so that the blending
// itself is one flat loop of known length, which the compiler vectorises.
template <class T, int Channels, class Blend>
void blendRow(unsigned char *d, const unsigned char *s, int pixels, Blend blend) {
    constexpr int src_channels = std::min(Channels + 1, 4);
    constexpr int run = 16, run_channels = run * Channels;
    auto blendRun = [&](int count) {
        T dc[run_channels], sc[run_channels], alpha[run_channels];
        for (int i = 0; i < count; i++)
            for (int c = 0; c < Channels; c++) {
                const unsigned char *p = s + size_t(i * src_channels) * sizeof(T);
                sc[i * Channels + c] = fetch<T>(p + size_t(c) * sizeof(T));
                alpha[i * Channels + c] = fetch<T>(p + size_t(src_channels - 1) * sizeof(T));
            }
        const size_t bytes = size_t(count * Channels) * sizeof(T);
        memcpy(dc, d, bytes);
        for (int k = 0; k < count * Channels; k++)
            dc[k] = blend(dc[k], sc[k], alpha[k]);
        memcpy(d, dc, bytes);
        d += bytes;
        s += size_t(count * src_channels) * sizeof(T);
    };
    for (; pixels >= run; pixels -= run)
        blendRun(run);
    if (pixels > 0)
        blendRun(pixels);
}

template <class T, class Blend>
void blendRow(unsigned char *d, const unsigned char *s, int pixels, int channels, Blend blend) {
    switch (channels) {
    case 1:
        return blendRow<T, 1>(d, s, pixels, blend);
    case 2:
        return blendRow<T, 2>(d, s, pixels, blend);
    case 3:
        return blendRow<T, 3>(d, s, pixels, blend);
    default:
        return blendRow<T, 4>(d, s, pixels, blend);
    }
}

} // namespace

// Formats pair by depth: a source of the same format is added (blended by alpha when both
// have four channels), a source with one more channel is blended by that last channel.
int Image::blend(const Image &image, int x, int y, int src_x, int src_y, int width, int height,
                 float scale) {
    if (!isLoaded() || !image.isLoaded()) {
        Log::error("Image::blend(): image is not loaded\n");
        return 0;
    }
    for (const Image *i : {static_cast<const Image *>(this), &image}) {
        if (!i->isRawFormat() || !(i->isUCharFormat() || i->isUShortFormat())) {
            Log::error("Image::blend(): can't blend %s image\n", i->getFormatName());
            return 0;
        }
    }
    int channels = getNumChannels(), src_channels = image.getNumChannels();
    bool same_depth = isUShortFormat() == image.isUShortFormat();
    bool add = same_depth && src_channels == channels && channels < 4;
    bool by_last = same_depth && src_channels == std::min(channels + 1, 4);
    if (!add && !by_last) {
        Log::error("Image::blend(): can't blend %s and %s images\n", getFormatName(),
                   image.getFormatName());
        return 0;
    }
    Image copied;
    const Image *source = &image;
    if (&image == this) {
        copied = getFirstSlice();
        source = &copied;
    }
    Rectangle r = clip({x, y, src_x, src_y, width, height}, this->width, this->height,
                       source->width, source->height);
    size_t size = size_t(getPixelSize()), src_size = size_t(source->getPixelSize());
    size_t pitch = getRowSize(0), src_pitch = source->getRowSize(0);
    withComponent(getComponentSize(), [&](auto type) {
        using T = decltype(type);
        for (int row = 0; row < r.height; row++) {
            unsigned char *d = data + size_t(r.y + row) * pitch + size_t(r.x) * size;
            const unsigned char *s =
                source->data + size_t(r.src_y + row) * src_pitch + size_t(r.src_x) * src_size;
            if (add)
                addRow<T>(d, s, r.width * channels, double(scale));
            else if (std::is_same_v<T, uint8_t> && scale == 1.0f)
                blendRow<uint8_t>(d, s, r.width, channels, [](uint8_t dc, uint8_t sc, uint8_t a) {
                    return blendByte(dc, sc, a);
                });
            else
                blendRow<T>(d, s, r.width, channels, [&](T dc, T sc, T alpha) {
                    return blendChannel(dc, sc, blendWeight(double(scale), alpha));
                });
        }
    });
    return 1;
}
