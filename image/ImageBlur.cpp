// Image: the box blur. One vertical and one horizontal pass of a running sum, so the cost does
// not grow with the radius; a cube blurs each face inside a 3x3 neighbourhood of the faces
// around it, so that the blur crosses the seams as a cube sampler does.
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

using namespace ImageKernels;

namespace {

// Integer sums are exact; float sums run in double, so that taking samples out of the running
// sum does not leave their rounding behind.
template <class T>
using BlurSum = std::conditional_t<std::is_floating_point_v<T>, double, uint64_t>;

/* The mean of a window of integer samples, truncated, without a division per sample: for a
 * window w and sums s with s * w < 2^48 (16-bit samples and windows up to 65535),
 * s * ceil(2^48 / w) / 2^48 truncates to s / w exactly, the product staying within 64 bits.
 * Float sums and larger windows divide.
 */
template <class T>
class WindowMean {
public:
    explicit WindowMean(BlurSum<T> window) : window(window) {
        if constexpr (!std::is_floating_point_v<T>)
            if (window <= 65535)
                reciprocal = ((uint64_t(1) << 48) + window - 1) / window;
    }

    T operator()(BlurSum<T> sum) const {
        if constexpr (!std::is_floating_point_v<T>)
            if (reciprocal)
                return T(sum * reciprocal >> 48);
        return T(sum / window);
    }

private:
    BlurSum<T> window;
    uint64_t reciprocal = 0;
};

// Box filters lanes parallel lines of count samples each: sample k of lane l lies at
// k * step + l * sizeof(T) bytes. Each sample becomes the mean of the 2 * radius + 1 samples
// centred on it, the first and last samples repeating beyond the ends; integer means are
// truncated.
template <class T>
void boxLines(const unsigned char *src, unsigned char *dst, size_t lanes, int count, size_t step,
              int radius, std::vector<BlurSum<T>> &sums) {
    const int64_t r = radius, last = count - 1;
    const WindowMean<T> mean(BlurSum<T>(2 * r + 1));
    auto line = [&](int64_t k) { return src + size_t(std::clamp<int64_t>(k, 0, last)) * step; };
    auto add = [&](const unsigned char *at, BlurSum<T> times) {
        for (size_t l = 0; l < lanes; l++)
            sums[l] += times * BlurSum<T>(fetch<T>(at + l * sizeof(T)));
    };
    sums.assign(lanes, BlurSum<T>(0));
    add(line(0), BlurSum<T>(r + 1));
    for (int64_t k = 1; k <= std::min(r, last); k++)
        add(line(k), BlurSum<T>(1));
    if (r > last)
        add(line(last), BlurSum<T>(r - last));
    for (int64_t k = 0; k <= last; k++) {
        unsigned char *out = dst + size_t(k) * step;
        for (size_t l = 0; l < lanes; l++)
            put<T>(out + l * sizeof(T), mean(sums[l]));
        const unsigned char *in = line(k + r + 1), *leaving = line(k - r);
        for (size_t l = 0; l < lanes; l++)
            sums[l] += BlurSum<T>(fetch<T>(in + l * sizeof(T))) -
                       BlurSum<T>(fetch<T>(leaving + l * sizeof(T)));
    }
}

// The vertical pass runs over whole rows at once, which keeps it in row order.
template <class T>
void verticalPass(const unsigned char *src, unsigned char *dst, int width, int height, int channels,
                  int radius, std::vector<BlurSum<T>> &sums) {
    size_t lanes = size_t(width) * size_t(channels);
    boxLines<T>(src, dst, lanes, height, lanes * sizeof(T), radius, sums);
}

template <class T>
void horizontalPass(const unsigned char *src, unsigned char *dst, int width, int height,
                    int channels, int radius, std::vector<BlurSum<T>> &sums) {
    size_t pixel = size_t(channels) * sizeof(T), pitch = size_t(width) * pixel;
    for (int y = 0; y < height; y++)
        boxLines<T>(src + size_t(y) * pitch, dst + size_t(y) * pitch, size_t(channels), width,
                    pixel, radius, sums);
}

// For each face, the cells of its 3x3 neighbourhood in rows from the top: the face that fills
// each cell and the quarter turns it makes (positive: clockwise as displayed).
struct Cell {
    int face;
    int turns;
};

constexpr Cell NEIGHBOURHOODS[6][9] = {
    {{2, 0}, {2, 1}, {2, 2}, {4, 0}, {0, 0}, {5, 0}, {3, 0}, {3, -1}, {3, -2}},
    {{2, -2}, {2, -1}, {2, 0}, {5, 0}, {1, 0}, {4, 0}, {3, 2}, {3, 1}, {3, 0}},
    {{5, 1}, {5, 2}, {5, -1}, {1, 1}, {2, 0}, {0, -1}, {4, 1}, {4, 0}, {4, -1}},
    {{4, -1}, {4, 0}, {4, 1}, {1, -1}, {3, 0}, {0, 1}, {5, -1}, {5, 2}, {5, 1}},
    {{2, -1}, {2, 0}, {2, 1}, {1, 0}, {4, 0}, {0, 0}, {3, 1}, {3, 0}, {3, -1}},
    {{2, 1}, {2, 2}, {2, -1}, {0, 0}, {5, 0}, {1, 0}, {3, -1}, {3, -2}, {3, 1}},
};

} // namespace

void ImageKernels::assembleCubeNeighbourhood(const unsigned char *faces, int size, int pixel_size,
                                             int face, unsigned char *dst,
                                             unsigned char *scratch) {
    const size_t row = size_t(size) * size_t(pixel_size), face_size = row * size_t(size);
    const size_t pitch = 3 * row;
    for (int cell = 0; cell < 9; cell++) {
        const Cell &c = NEIGHBOURHOODS[face][cell];
        turn(faces + size_t(c.face) * face_size, scratch, size, size, pixel_size, c.turns);
        unsigned char *at = dst + size_t(cell / 3) * size_t(size) * pitch + size_t(cell % 3) * row;
        copyRows(scratch, row, at, pitch, row, size);
    }
}

int Image::blur(int radius) {
    if (!isLoaded()) {
        Log::error("Image::blur(): image is not loaded\n");
        return 0;
    }
    if (!checkResample("blur", "blur"))
        return 0;
    if (radius < 0) {
        Log::error("Image::blur(): bad blur radius %d\n", radius);
        return 0;
    }
    if (type == IMAGE_CUBE && width != height) {
        Log::error("Image::blur(): can't blur %dx%d %s image\n", width, height, getTypeName());
        return 0;
    }
    int old_format = format;
    if (isHalfFormat())
        convertToFormat(format + 4);
    mipmaps = 1;
    const int channels = getNumChannels(), pixel_size = getPixelSize();
    const size_t face_size = getMipmapSize(0);
    withSample(getComponentSize(), isFloatFormat(), [&](auto sample) {
        using T = decltype(sample);
        std::vector<BlurSum<T>> sums;
        if (type == IMAGE_2D) {
            std::vector<unsigned char> scratch(face_size);
            verticalPass<T>(data, scratch.data(), width, height, channels, radius, sums);
            horizontalPass<T>(scratch.data(), data, width, height, channels, radius, sums);
            return;
        }
        // Cube: the centre band of the vertical pass is all that the horizontal pass needs.
        const int n = width, wide = 3 * n;
        const size_t row = size_t(n) * size_t(pixel_size), pitch = 3 * row;
        std::vector<unsigned char> first(face_size * 9), second(face_size * 9), spare(face_size);
        auto *blurred = new unsigned char[face_size * 6];
        for (int face = 0; face < 6; face++) {
            assembleCubeNeighbourhood(data, n, pixel_size, face, first.data(), spare.data());
            verticalPass<T>(first.data(), second.data(), wide, wide, channels, radius, sums);
            unsigned char *band = first.data() + size_t(n) * pitch;
            horizontalPass<T>(second.data() + size_t(n) * pitch, band, wide, n, channels, radius,
                              sums);
            copyRows(band + row, pitch, blurred + size_t(face) * face_size, row, row, n);
        }
        replaceData(blurred);
    });
    convertToFormat(old_format);
    return 1;
}
