// Image: resampling to another size (resize) and the mipmap chain (createMipmaps). Both work on
// uchar, ushort and float channels; half images go through float, and mipmaps of uchar images
// through ushort, so that averages keep their low bits until the end.
#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

using namespace ImageKernels;

namespace {

// uint64_t sums cannot overflow for any image that fits in memory.
template <class T>
using ResampleSum = std::conditional_t<std::is_floating_point_v<T>, float, uint64_t>;

// The format of the same channels one step wider: uchar to ushort, half to float.
int widerFormat(int format) {
    return format + 4;
}

/******************************************************************************\
 *
 * resize
 *
\******************************************************************************/

// The source pixels of one target pixel along one axis when shrinking.
struct Span {
    int first;
    int count;
};

// The accumulator carries the fraction of each step into the next target pixel, so the spans
// follow one another without gaps. A rounded step can carry the last spans past the source:
// they are cut to what lies inside it.
std::vector<Span> boxSpans(int source, int target, float step) {
    std::vector<Span> spans(static_cast<size_t>(target));
    float accumulator = 0.0f;
    int64_t first = 0;
    for (Span &span : spans) {
        accumulator += step;
        int64_t n = int64_t(accumulator);
        accumulator -= float(n);
        span.first = int(std::min<int64_t>(first, source));
        span.count = int(std::clamp<int64_t>(source - first, 0, n));
        first += n;
    }
    return spans;
}

template <class T>
void boxShrink(const unsigned char *src, int sw, int sh, unsigned char *dst, int dw, int dh,
               int channels, float sx, float sy) {
    std::vector<Span> columns = boxSpans(sw, dw, sx), rows = boxSpans(sh, dh, sy);
    const size_t pixel = size_t(channels) * sizeof(T);
    std::vector<ResampleSum<T>> sums(size_t(dw) * size_t(channels));
    for (const Span &row : rows) {
        std::fill(sums.begin(), sums.end(), ResampleSum<T>(0));
        for (int y = row.first; y < row.first + row.count; y++) {
            const unsigned char *line = src + size_t(y) * size_t(sw) * pixel;
            ResampleSum<T> *sum = sums.data();
            for (const Span &column : columns) {
                for (int x = column.first; x < column.first + column.count; x++)
                    for (int c = 0; c < channels; c++)
                        sum[c] += fetch<T>(line + size_t(x) * pixel + size_t(c) * sizeof(T));
                sum += channels;
            }
        }
        const ResampleSum<T> *sum = sums.data();
        for (const Span &column : columns) {
            auto count = ResampleSum<T>(int64_t(column.count) * row.count);
            for (int c = 0; c < channels; c++)
                put<T>(dst + size_t(c) * sizeof(T), count ? T(sum[c] / count) : T(0));
            sum += channels;
            dst += pixel;
        }
    }
}

// Where one target pixel falls on the source along one axis: its pixel, the fraction towards
// the next one, and whether it is on the last pixel, which has no next one.
struct Tap {
    size_t at;
    float fraction;
    bool last;
};

std::vector<Tap> bilinearTaps(int source, int target, float step) {
    std::vector<Tap> taps(static_cast<size_t>(target));
    for (int i = 0; i < target; i++) {
        float position = float(i) * step;
        auto at = int64_t(position);
        float fraction = position - float(at);
        at = std::min<int64_t>(at, source - 1);
        taps[size_t(i)] = {size_t(at), fraction, at == source - 1};
    }
    return taps;
}

// Integer results are truncated toward zero.
template <class T>
void bilinear(const unsigned char *src, int sw, int sh, unsigned char *dst, int dw, int dh,
              int channels, float sx, float sy) {
    std::vector<Tap> columns = bilinearTaps(sw, dw, sx), rows = bilinearTaps(sh, dh, sy);
    const size_t pixel = size_t(channels) * sizeof(T), pitch = size_t(sw) * pixel;
    auto at = [&](const unsigned char *p, int c) {
        return float(fetch<T>(p + size_t(c) * sizeof(T)));
    };
    for (const Tap &row : rows) {
        const float fy = row.fraction;
        for (const Tap &column : columns) {
            const float fx = column.fraction;
            const unsigned char *p00 = src + row.at * pitch + column.at * pixel;
            const unsigned char *p10 = p00 + pixel, *p01 = p00 + pitch, *p11 = p01 + pixel;
            for (int c = 0; c < channels; c++) {
                float value;
                if (!column.last && !row.last)
                    value = (1.0f - fx) * (1.0f - fy) * at(p00, c) + fx * (1.0f - fy) * at(p10, c) +
                            (1.0f - fx) * fy * at(p01, c) + fx * fy * at(p11, c);
                else if (!row.last)
                    value = (1.0f - fy) * at(p00, c) + fy * at(p01, c);
                else if (!column.last)
                    value = (1.0f - fx) * at(p00, c) + fx * at(p10, c);
                else
                    value = at(p00, c);
                put<T>(dst + size_t(c) * sizeof(T), T(value));
            }
            dst += pixel;
        }
    }
}

// The steps join the corner pixels: (SW - 1) / (DW - 1) source pixels per target pixel, or the
// whole source width when the target is one pixel wide.
float resampleStep(int source, int target) {
    return target > 1 ? float(source - 1) / float(target - 1) : float(source);
}

template <class T>
void resample(const unsigned char *src, int sw, int sh, unsigned char *dst, int dw, int dh,
              int channels) {
    float sx = resampleStep(sw, dw), sy = resampleStep(sh, dh);
    if (sx > 1.0f && sy > 1.0f)
        boxShrink<T>(src, sw, sh, dst, dw, dh, channels, sx, sy);
    else
        bilinear<T>(src, sw, sh, dst, dw, dh, channels, sx, sy);
}

/******************************************************************************\
 *
 * createMipmaps
 *
\******************************************************************************/

// How the samples of one next-level pixel make its value; Samples is 4, or 8 for 3D images.
enum class Reduce { POINT, BOX, GAMMA };

template <Reduce How, class T, int Samples>
T reduce(const T (&s)[Samples], float gamma, float inverse_gamma) {
    constexpr float scale = 1.0f / float(Samples);
    if constexpr (How == Reduce::POINT)
        return s[0];
    else if constexpr (How == Reduce::BOX) {
        // Eight 16-bit samples cannot overflow 32 bits.
        std::conditional_t<std::is_floating_point_v<T>, float, uint32_t> sum = 0;
        for (T v : s)
            sum += v;
        if constexpr (std::is_floating_point_v<T>)
            return sum * scale;
        else
            return T(sum >> (Samples == 4 ? 2 : 3));
    }
    constexpr float unit = std::is_floating_point_v<T> ? 1.0f : float(1.0 / 65535.0);
    float sum = 0.0f;
    for (T v : s)
        sum += std::pow(float(v) * unit, gamma);
    float mean = std::pow(sum * scale, inverse_gamma);
    if constexpr (std::is_floating_point_v<T>)
        return mean;
    else
        // A gamma from a script may be NaN or give a mean past 1: the 16-bit result stays
        // defined.
        return T(clampRange(mean * 65535.0f, 0.0f, 65535.0f));
}

struct ResampleLevel {
    const unsigned char *pixels;
    int width, height, depth;
};

// A sample of the level being halved in the arithmetic type T. 8-bit level 0 is read straight
// from the image: v becomes v * 257, exactly its conversion to 16 bits.
template <class T, class Src>
T widen(Src v) {
    if constexpr (std::is_same_v<T, Src>)
        return v;
    else
        return T(v * 257);
}

/* The common case of halve: a 2D box reduction of integer samples, both axes longer than one
 * pixel. The same sums as reduce's, on typed rows, so that the compiler vectorises the loop.
 */
template <class T, class Src, int Channels>
void halveBox2D(const ResampleLevel &src, unsigned char *dst) {
    const int w = src.width / 2, h = src.height / 2;
    const size_t pitch = size_t(src.width) * Channels * sizeof(Src);
    const size_t count = size_t(w) * Channels;
    std::vector<Src> rows(2 * size_t(src.width) * Channels);
    std::vector<T> out(count);
    for (int y = 0; y < h; y++) {
        memcpy(rows.data(), src.pixels + 2 * size_t(y) * pitch, 2 * pitch);
        const Src *top = rows.data(), *bottom = top + size_t(src.width) * Channels;
        for (size_t x = 0; x < size_t(w); x++)
            for (int c = 0; c < Channels; c++) {
                size_t left = 2 * x * Channels + size_t(c), right = left + Channels;
                uint32_t sum = uint32_t(widen<T>(top[left])) + widen<T>(top[right]) +
                               widen<T>(bottom[left]) + widen<T>(bottom[right]);
                out[x * Channels + size_t(c)] = T(sum >> 2);
            }
        memcpy(dst + size_t(y) * count * sizeof(T), out.data(), count * sizeof(T));
    }
}

// Level l + 1 from level l: pixel (x, y, z) from the samples at 2x + {0, dx}, 2y + {0, dy}
// and 2z + {0, dz}, each d 1 when the source has more than one pixel along its axis. A last
// odd column, row or slice is left out. The source holds Src channels, the result T ones.
template <class T, int Samples, class Src, Reduce How, int Channels>
void halve(const ResampleLevel &src, unsigned char *dst, float gamma) {
    constexpr int channels = Channels;
    if constexpr (Samples == 4 && How == Reduce::BOX && !std::is_floating_point_v<T>)
        if (src.width > 1 && src.height > 1)
            return halveBox2D<T, Src, Channels>(src, dst);
    const int w = std::max(src.width / 2, 1), h = std::max(src.height / 2, 1);
    const int d = Samples == 8 ? std::max(src.depth / 2, 1) : 1;
    const size_t pixel = size_t(channels) * sizeof(Src), pitch = size_t(src.width) * pixel;
    const size_t slice = pitch * size_t(src.height);
    const size_t dx = src.width > 1 ? pixel : 0, dy = src.height > 1 ? pitch : 0;
    const size_t dz = Samples == 8 && src.depth > 1 ? slice : 0;
    const float inverse_gamma = 1.0f / gamma;
    for (int z = 0; z < d; z++) {
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const unsigned char *p = src.pixels + 2 * (size_t(z) * slice +
                                                           size_t(y) * pitch + size_t(x) * pixel);
                const size_t offsets[8] = {0, dx, dy, dx + dy, dz, dz + dx, dz + dy, dz + dx + dy};
                for (int c = 0; c < channels; c++) {
                    T s[Samples];
                    for (int k = 0; k < Samples; k++)
                        s[k] = widen<T>(fetch<Src>(p + offsets[k] + size_t(c) * sizeof(Src)));
                    put<T>(dst + size_t(c) * sizeof(T), reduce<How>(s, gamma, inverse_gamma));
                }
                dst += size_t(channels) * sizeof(T);
            }
        }
    }
}

// halve with the way of reducing and the channel count as constants, so that the pixel loop
// holds no choice and unrolls over the channels.
template <class T, int Samples, class Src, Reduce How>
void halve(const ResampleLevel &src, unsigned char *dst, int channels, float gamma) {
    switch (channels) {
    case 1:
        return halve<T, Samples, Src, How, 1>(src, dst, gamma);
    case 2:
        return halve<T, Samples, Src, How, 2>(src, dst, gamma);
    case 3:
        return halve<T, Samples, Src, How, 3>(src, dst, gamma);
    default:
        return halve<T, Samples, Src, How, 4>(src, dst, gamma);
    }
}

template <class T, int Samples, class Src>
void halve(const ResampleLevel &src, unsigned char *dst, int channels, Reduce how, float gamma) {
    switch (how) {
    case Reduce::POINT:
        return halve<T, Samples, Src, Reduce::POINT>(src, dst, channels, gamma);
    case Reduce::BOX:
        return halve<T, Samples, Src, Reduce::BOX>(src, dst, channels, gamma);
    case Reduce::GAMMA:
        return halve<T, Samples, Src, Reduce::GAMMA>(src, dst, channels, gamma);
    }
}

} // namespace

/******************************************************************************\
 *
 * resize
 *
\******************************************************************************/

int Image::resize(int new_width, int new_height) {
    if (!isLoaded()) {
        Log::error("Image::resize(): image is not loaded\n");
        return 0;
    }
    for (int level = 0; level < mipmaps; level++) {
        if (getWidth(level) == new_width && getHeight(level) == new_height) {
            keepMipmaps(level);
            return 1;
        }
    }
    if (!checkResample("resize", "resize"))
        return 0;
    int old_format = format;
    Image target;
    int work_format = isHalfFormat() ? widerFormat(format) : format;
    if (!target.create("Image::resize", type, new_width, new_height, 1, layers, work_format, 1, 0,
                       1))
        return 0;
    convertToFormat(work_format);
    withSample(getComponentSize(), isFloatFormat(), [&](auto sample) {
        for (int layer = 0; layer < layers; layer++)
            resample<decltype(sample)>(getPixels(layer, 0), width, height,
                                       target.getPixels(layer, 0), new_width, new_height,
                                       getNumChannels());
    });
    target.convertToFormat(old_format);
    take(target);
    return 1;
}

// The levels of every layer from level on move, in order, to the front of a new buffer.
void Image::keepMipmaps(int level) {
    if (level == 0)
        return;
    Image kept;
    kept.copyHeader(*this);
    kept.width = getWidth(level);
    kept.height = getHeight(level);
    kept.depth = getDepth(level);
    kept.mipmaps = static_cast<short>(mipmaps - level);
    size_t layer_size = kept.getSize() / size_t(layers);
    kept.data = new unsigned char[kept.getSize()];
    for (int layer = 0; layer < layers; layer++)
        memcpy(kept.data + size_t(layer) * layer_size, getPixels(layer, level), layer_size);
    take(kept);
}

// resize and blur take 2D and cube images of raw formats that are not packed.
int Image::checkResample(const char *function, const char *what) const {
    if (isCombinedFormat() || isCompressedFormat()) {
        Log::error("Image::%s(): can't %s %s image\n", function, what, getFormatName());
        return 0;
    }
    if (type != IMAGE_2D && type != IMAGE_CUBE) {
        Log::error("Image::%s(): can't %s %s image\n", function, what, getTypeName());
        return 0;
    }
    return 1;
}

/******************************************************************************\
 *
 * createMipmaps
 *
\******************************************************************************/

// Each next level is made from the one before it, whose pixels are still in the cache, in a
// buffer for the whole chain in the wider format, which is converted back at the end. Level 0
// of an 8-bit image is halved straight from the image and comes back from 16 bits unchanged,
// so the wide buffer's level 0 is never written and the result's is a copy.
int Image::createMipmaps(int filter, float gamma) {
    if (!isLoaded()) {
        Log::error("Image::createMipmaps(): image is not loaded\n");
        return 0;
    }
    if (isCombinedFormat() || isCompressedFormat()) {
        Log::error("Image::createMipmaps(): can't create mipmaps for %s image\n",
                   getFormatName());
        return 0;
    }
    const bool bytes = isUCharFormat();
    int work_format = bytes || isHalfFormat() ? widerFormat(format) : format;
    int chain = std::bit_width(unsigned(std::max({width, height, depth})));
    Image target;
    if (!target.create("Image::createMipmaps", type, width, height, depth, layers, work_format,
                       chain, 0, 1))
        return 0;
    Reduce how = filter == IMAGE_FILTER_POINT ? Reduce::POINT
                 : gamma == 1.0f              ? Reduce::BOX
                                              : Reduce::GAMMA;
    const int channels = getNumChannels();
    const size_t level_pixels = size_t(width) * size_t(height) * size_t(depth);
    withSample(target.getComponentSize(), target.isFloatFormat(), [&](auto sample) {
        using T = decltype(sample);
        auto halveLevel = [&](auto source, const ResampleLevel &src, unsigned char *dst) {
            using Src = decltype(source);
            if (type == IMAGE_3D)
                halve<T, 8, Src>(src, dst, channels, how, gamma);
            else
                halve<T, 4, Src>(src, dst, channels, how, gamma);
        };
        for (int layer = 0; layer < layers; layer++) {
            int level = 0;
            if constexpr (std::is_same_v<T, uint16_t>) {
                if (bytes && chain > 1) {
                    halveLevel(uint8_t(), {getPixels(layer, 0), width, height, depth},
                               target.getPixels(layer, 1));
                    level = 1;
                }
            }
            if (level == 0)
                convertSamples(format, getPixels(layer, 0), work_format,
                               target.getPixels(layer, 0), level_pixels);
            for (; level + 1 < chain; level++)
                halveLevel(T(), {target.getPixels(layer, level), target.getWidth(level),
                                 target.getHeight(level), target.getDepth(level)},
                           target.getPixels(layer, level + 1));
        }
    });
    if (work_format != format) {
        Image narrow;
        narrow.create("Image::createMipmaps", type, width, height, depth, layers, format, chain, 0,
                      1);
        const size_t size = size_t(getPixelSize()), wide_size = size_t(target.getPixelSize());
        const size_t layer_pixels = target.getSize() / wide_size / size_t(layers);
        const size_t copied = bytes ? level_pixels : 0;
        for (int layer = 0; layer < layers; layer++) {
            memcpy(narrow.getPixels(layer, 0), getPixels(layer, 0), copied * size);
            convertSamples(work_format, target.getPixels(layer, 0) + copied * wide_size, format,
                           narrow.getPixels(layer, 0) + copied * size, layer_pixels - copied);
        }
        take(narrow);
    } else {
        take(target);
    }
    return 1;
}
