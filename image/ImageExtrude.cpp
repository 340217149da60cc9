// Image: extrude spreads colour into fully transparent pixels, one ring of neighbours per pass,
// so that filtering and mipmaps near the edges of a cut-out do not pull in the colour that
// happens to sit under zero alpha.
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace ImageKernels;

namespace {

// One pass from src to dst over a width x height RGBA image: a transparent pixel takes the
// average of the most opaque among itself and its eight neighbours, alpha included.
template <class T>
void extrudePass(const unsigned char *src, unsigned char *dst, int width, int height) {
    constexpr size_t PIXEL = 4 * sizeof(T);
    auto offset = [&](int x, int y) { return (size_t(y) * size_t(width) + size_t(x)) * PIXEL; };
    auto channel = [](const unsigned char *pixel, int c) {
        return fetch<T>(pixel + c * sizeof(T));
    };
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const unsigned char *pixel = src + offset(x, y);
            unsigned char *out = dst + offset(x, y);
            memcpy(out, pixel, PIXEL);
            if (channel(pixel, 3) != 0)
                continue;
            T best = 0;
            uint64_t sum[4] = {0, 0, 0, 0};
            uint64_t count = 0;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ny++) {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); nx++) {
                    const unsigned char *n = src + offset(nx, ny);
                    T alpha = channel(n, 3);
                    if (alpha < best)
                        continue;
                    if (alpha > best) {
                        best = alpha;
                        std::fill(sum, sum + 4, 0);
                        count = 0;
                    }
                    for (int c = 0; c < 4; c++)
                        sum[c] += channel(n, c);
                    count++;
                }
            }
            if (best == 0)
                continue;
            for (int c = 0; c < 4; c++)
                put<T>(out + c * sizeof(T), T(sum[c] / count));
        }
    }
}

} // namespace

int Image::extrude(int passes) {
    if (!isLoaded()) {
        Log::error("Image::extrude(): image is not loaded\n");
        return 0;
    }
    if (type != IMAGE_2D) {
        Log::error("Image::extrude(): can't extrude %s image\n", getTypeName());
        return 0;
    }
    if (format != IMAGE_FORMAT_RGBA8 && format != IMAGE_FORMAT_RGBA16) {
        Log::error("Image::extrude(): can't extrude %s image\n", getFormatName());
        return 0;
    }
    mipmaps = 1;
    if (passes <= 0)
        return 1;
    auto *spare = new unsigned char[getMipmapSize(0)];
    for (int pass = 0; pass < passes; pass++) {
        if (format == IMAGE_FORMAT_RGBA8)
            extrudePass<uint8_t>(data, spare, width, height);
        else
            extrudePass<uint16_t>(data, spare, width, height);
        std::swap(data, spare);
    }
    delete[] spare;
    return 1;
}
