// ImageFormat: PVRTC with 4 bits per pixel, a whole level at a time. Each 4x4 block holds two
// low-resolution colours (one texel of image A and one of image B); both images are upscaled
// bilinearly over the whole level and each pixel blends them by its 2-bit modulation value.
#include "image/ImageFormat.h"

#include "image/BlockSearch.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

using BlockSearch::readLittle;
using BlockSearch::writeLittle;

// A texel: 5-bit R, G, B and 4-bit alpha. A pixel: 8-bit R, G, B, A.
using Texel = std::array<int, 4>;
using Pixel = std::array<int, 4>;

bool powerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

int bitsOf(int value) {
    int bits = 0;
    while ((1 << bits) < value)
        bits++;
    return bits;
}

// Blocks are stored in twiddled order: the bits of by and bx interleaved, by's first, while
// each has bits left.
int twiddle(int bx, int by, int x_bits, int y_bits) {
    int index = 0, shift = 0;
    for (int i = 0; i < std::max(x_bits, y_bits); i++) {
        if (i < y_bits)
            index |= (by >> i & 1) << shift++;
        if (i < x_bits)
            index |= (bx >> i & 1) << shift++;
    }
    return index;
}

int widen4(int q) {
    return q << 1 | q >> 3;
}
int widen3(int q) {
    return q << 2 | q >> 1;
}

// Colour A (bit 0 the mode) and colour B of a block as texels.
Texel colourA(int c) {
    if (c & 0x8000)
        return {c >> 10 & 31, c >> 5 & 31, widen4(c >> 1 & 15), 15};
    return {widen4(c >> 8 & 15), widen4(c >> 4 & 15), widen3(c >> 1 & 7), (c >> 12 & 7) << 1};
}

Texel colourB(int c) {
    if (c & 0x8000)
        return {c >> 10 & 31, c >> 5 & 31, c & 31, 15};
    return {widen4(c >> 8 & 15), widen4(c >> 4 & 15), widen4(c & 15), (c >> 12 & 7) << 1};
}

// The stored forms keep the top bits of each channel: opaque when alpha is 15.
int storeA(const Texel &t, int mode) {
    if (t[3] == 15)
        return 0x8000 | t[0] << 10 | t[1] << 5 | (t[2] >> 1) << 1 | mode;
    return (t[3] >> 1) << 12 | (t[0] >> 1) << 8 | (t[1] >> 1) << 4 | (t[2] >> 2) << 1 | mode;
}

int storeB(const Texel &t) {
    if (t[3] == 15)
        return 0x8000 | t[0] << 10 | t[1] << 5 | t[2];
    return (t[3] >> 1) << 12 | (t[0] >> 1) << 8 | (t[1] >> 1) << 4 | t[2] >> 1;
}

// Modulation weights in eighths per mode and index; in mode 1 index 2 has alpha 0.
constexpr int MODULATION[2][4] = {{0, 3, 5, 8}, {0, 4, 4, 8}};

Pixel modulate(const Pixel &a, const Pixel &b, int mode, int index) {
    int m = MODULATION[mode][index];
    Pixel out;
    for (int c = 0; c < 4; c++)
        out[c] = (8 * a[c] + m * (b[c] - a[c])) / 8;
    if (mode == 1 && index == 2)
        out[3] = 0;
    return out;
}

/* A padded level's texel images and their upscaled forms. Texel (bx, by) belongs to the block
 * whose top-left pixel is (4 bx, 4 by); pixel (x, y) blends the texels of blocks
 * floor((x - 2) / 4) and the next, by ((x - 2) mod 4) / 4, the same in y, wrapping around.
 */
struct PvrLevel {
    int width, height;      // padded, in pixels
    int blocks_x, blocks_y; // in blocks

    PvrLevel(int width, int height)
        : width(width), height(height), blocks_x(width / 4), blocks_y(height / 4) {}

    size_t texelAt(int bx, int by) const { return size_t(by) * size_t(blocks_x) + size_t(bx); }
    size_t pixelAt(int x, int y) const { return size_t(y) * size_t(width) + size_t(x); }

    Pixel upscale(const std::vector<Texel> &texels, int x, int y) const {
        int xs = x - 2 + width, ys = y - 2 + height; // kept positive for the wrap
        int bx0 = xs / 4 % blocks_x, by0 = ys / 4 % blocks_y, fx = xs % 4, fy = ys % 4;
        int bx1 = (bx0 + 1) % blocks_x, by1 = (by0 + 1) % blocks_y;
        const Texel &t00 = texels[texelAt(bx0, by0)], &t10 = texels[texelAt(bx1, by0)];
        const Texel &t01 = texels[texelAt(bx0, by1)], &t11 = texels[texelAt(bx1, by1)];
        Pixel out;
        for (int c = 0; c < 4; c++) {
            int w = t00[c] * (4 - fx) * (4 - fy) + t10[c] * fx * (4 - fy) + t01[c] * (4 - fx) * fy +
                    t11[c] * fx * fy;
            out[c] = c < 3 ? (w >> 6) + (w >> 1) : (w >> 4) + w;
        }
        return out;
    }

    std::vector<Pixel> upscaleAll(const std::vector<Texel> &texels) const {
        std::vector<Pixel> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                pixels[pixelAt(x, y)] = upscale(texels, x, y);
        return pixels;
    }

    // Recomputes the upscaled pixels that texel (bx, by) influences.
    void refresh(std::vector<Pixel> &pixels, const std::vector<Texel> &texels, int bx,
                 int by) const {
        for (int y = 4 * by - 2; y <= 4 * by + 5; y++)
            for (int x = 4 * bx - 2; x <= 4 * bx + 5; x++) {
                int wx = (x + width) % width, wy = (y + height) % height;
                pixels[pixelAt(wx, wy)] = upscale(texels, wx, wy);
            }
    }

    size_t blockAt(int bx, int by) const {
        return size_t(twiddle(bx, by, bitsOf(blocks_x), bitsOf(blocks_y)));
    }
};

bool validLevel(int padded_width, int padded_height, int width, int height) {
    return powerOfTwo(padded_width) && powerOfTwo(padded_height) && padded_width >= 8 &&
           padded_height >= 8 && width >= 1 && height >= 1 && width <= padded_width &&
           height <= padded_height;
}

int weighted(const Pixel &a, const Pixel &b, const ImageFormat::Weights &weights) {
    const int w[4] = {weights.red, weights.green, weights.blue, weights.total};
    int sum = 0;
    for (int c = 0; c < 4; c++)
        sum += w[c] * (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

// The modulation index nearest to a pixel (the lowest of equal errors) and its error.
int bestIndex(const Pixel &pixel, const Pixel &a, const Pixel &b, int mode,
              const ImageFormat::Weights &weights, int &error) {
    int index = 0;
    error = INT_MAX;
    for (int k = 0; k < 4; k++) {
        int e = weighted(pixel, modulate(a, b, mode, k), weights);
        if (e < error) {
            error = e;
            index = k;
        }
    }
    return index;
}

} // namespace

void ImageFormat::decode_pvr4(unsigned char *dst, const unsigned char *src, int width, int height,
                              int padded_width, int padded_height) {
    if (!validLevel(padded_width, padded_height, width, height))
        return;
    PvrLevel level(padded_width, padded_height);
    size_t count = size_t(level.blocks_x) * size_t(level.blocks_y);
    std::vector<Texel> a(count), b(count);
    std::vector<int> modes(count);
    for (int by = 0; by < level.blocks_y; by++)
        for (int bx = 0; bx < level.blocks_x; bx++) {
            const unsigned char *block = src + 8 * level.blockAt(bx, by);
            int ca = int(readLittle(block + 4, 2)), cb = int(readLittle(block + 6, 2));
            a[level.texelAt(bx, by)] = colourA(ca);
            b[level.texelAt(bx, by)] = colourB(cb);
            modes[level.texelAt(bx, by)] = ca & 1;
        }
    std::vector<Pixel> upper = level.upscaleAll(a), lower = level.upscaleAll(b);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int bx = x / 4, by = y / 4;
            const unsigned char *block = src + 8 * level.blockAt(bx, by);
            uint32_t word = uint32_t(readLittle(block, 4));
            int index = word >> (2 * (4 * (y % 4) + x % 4)) & 3;
            Pixel pixel = modulate(upper[level.pixelAt(x, y)], lower[level.pixelAt(x, y)],
                                   modes[level.texelAt(bx, by)], index);
            for (int c = 0; c < 4; c++)
                dst[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] =
                    static_cast<unsigned char>(pixel[c]);
        }
}

namespace {

// The six taps that halve a line: output k from inputs 2k to 2k + 5, wrapping.
constexpr float TAPS[6] = {0.33267057f,  0.8068915f,   0.4598775f,
                           -0.13501102f, -0.08544128f, 0.035226293f};

// Halves an image in each direction: rows first into floats, then columns, times 0.5.
std::vector<Pixel> reduce(const std::vector<Pixel> &image, int width, int height) {
    int half_width = width / 2, half_height = height / 2;
    std::vector<std::array<float, 4>> rows(size_t(half_width) * size_t(height));
    for (int y = 0; y < height; y++)
        for (int k = 0; k < half_width; k++)
            for (int c = 0; c < 4; c++) {
                float sum = 0.0f;
                for (int j = 0; j < 6; j++)
                    sum += TAPS[j] * float(image[size_t(y * width + (2 * k + j) % width)][c]);
                rows[size_t(y * half_width + k)][size_t(c)] = sum;
            }
    std::vector<Pixel> out(size_t(half_width) * size_t(half_height));
    for (int k = 0; k < half_height; k++)
        for (int x = 0; x < half_width; x++)
            for (int c = 0; c < 4; c++) {
                float sum = 0.0f;
                for (int j = 0; j < 6; j++)
                    sum +=
                        TAPS[j] * rows[size_t(((2 * k + j) % height) * half_width + x)][size_t(c)];
                out[size_t(k * half_width + x)][size_t(c)] = std::clamp(int(sum * 0.5f), 0, 255);
            }
    return out;
}

Texel pvrQuantised(const Pixel &pixel) {
    return {ImageFormat::to_bits(pixel[0], ImageFormat::TO_5_BITS),
            ImageFormat::to_bits(pixel[1], ImageFormat::TO_5_BITS),
            ImageFormat::to_bits(pixel[2], ImageFormat::TO_5_BITS),
            ImageFormat::to_bits(pixel[3], ImageFormat::TO_4_BITS)};
}

Pixel widened(const Texel &texel) {
    return {texel[0] << 3 | texel[0] >> 2, texel[1] << 3 | texel[1] >> 2,
            texel[2] << 3 | texel[2] >> 2, texel[3] * 17};
}

// The sixteen pixels of a block, from a whole-level image.
using BlockPixels = std::array<Pixel, 16>;

/* The encoder's working images: the padded source, texel images A and B and their upscaled
 * forms. Every score is over one block's sixteen pixels.
 */
struct PvrEncoder {
    PvrLevel level;
    const ImageFormat::Weights &weights;
    std::vector<Pixel> source;
    std::vector<Texel> a, b;
    std::vector<Pixel> upper, lower;

    BlockPixels blockOf(const std::vector<Pixel> &image, int bx, int by) const {
        BlockPixels pixels;
        for (int i = 0; i < 16; i++)
            pixels[size_t(i)] = image[level.pixelAt(4 * bx + i % 4, 4 * by + i / 4)];
        return pixels;
    }

    int error(const BlockPixels &pixels, const BlockPixels &up, const BlockPixels &low,
              int mode) const {
        int sum = 0;
        for (size_t i = 0; i < 16; i++) {
            int e;
            bestIndex(pixels[i], up[i], low[i], mode, weights, e);
            sum += e;
        }
        return sum;
    }

    int blockError(int bx, int by, int mode) const {
        return error(blockOf(source, bx, by), blockOf(upper, bx, by), blockOf(lower, bx, by), mode);
    }

    // Colours A and B from the prediction's lowest and highest scoring differences.
    void startColours(const std::vector<Texel> &texels) {
        std::vector<Pixel> prediction = level.upscaleAll(texels);
        a = b = texels;
        for (int by = 0; by < level.blocks_y; by++)
            for (int bx = 0; bx < level.blocks_x; bx++) {
                BlockPixels pixels = blockOf(source, bx, by);
                BlockPixels predicted = blockOf(prediction, bx, by);
                Pixel lowest = {}, highest = {};
                int low_score = 1000000, high_score = -1000000;
                for (size_t i = 0; i < 16; i++) {
                    Pixel diff;
                    for (int c = 0; c < 4; c++)
                        diff[size_t(c)] = pixels[i][size_t(c)] - predicted[i][size_t(c)];
                    int score = weights.red * diff[0] + weights.green * diff[1] +
                                weights.blue * diff[2] + weights.total * diff[3];
                    if (score < low_score)
                        low_score = score, lowest = diff;
                    if (score > high_score)
                        high_score = score, highest = diff;
                }
                size_t t = level.texelAt(bx, by);
                Pixel base = widened(texels[t]), colour_a, colour_b;
                for (int c = 0; c < 4; c++) {
                    colour_a[size_t(c)] = std::clamp(base[size_t(c)] + lowest[size_t(c)], 0, 255);
                    colour_b[size_t(c)] = std::clamp(base[size_t(c)] + highest[size_t(c)], 0, 255);
                }
                a[t] = pvrQuantised(colour_a);
                b[t] = pvrQuantised(colour_b);
            }
        upper = level.upscaleAll(a);
        lower = level.upscaleAll(b);
    }

    // The block's texels over the lattice around them, in the block's better mode.
    void refine(int bx, int by) {
        int error0 = blockError(bx, by, 0), error1 = blockError(bx, by, 1);
        int mode = error1 <= error0 ? 1 : 0, best = std::min(error0, error1);
        size_t t = level.texelAt(bx, by);
        Texel best_a = a[t], best_b = b[t];
        BlockSearch::Colour ca = {a[t][0], a[t][1], a[t][2]}, cb = {b[t][0], b[t][1], b[t][2]};
        BlockSearch::Colour step;
        for (int c = 0; c < 3; c++)
            step[size_t(c)] = std::max(std::abs(cb[size_t(c)] - ca[size_t(c)]) >> 3, 1);
        BlockPixels pixels = blockOf(source, bx, by);
        BlockSearch::forLattice(ca, step, cb, step, 31, [&](const auto &p0, const auto &p1) {
            a[t] = {p0[0], p0[1], p0[2], best_a[3]};
            b[t] = {p1[0], p1[1], p1[2], best_b[3]};
            BlockPixels up, low;
            for (int i = 0; i < 16; i++) {
                up[size_t(i)] = level.upscale(a, 4 * bx + i % 4, 4 * by + i / 4);
                low[size_t(i)] = level.upscale(b, 4 * bx + i % 4, 4 * by + i / 4);
            }
            int e = error(pixels, up, low, mode);
            if (e < best) {
                best = e;
                best_a = a[t];
                best_b = b[t];
            }
        });
        a[t] = best_a;
        b[t] = best_b;
        level.refresh(upper, a, bx, by);
        level.refresh(lower, b, bx, by);
    }

    void write(unsigned char *block, int bx, int by) const {
        int mode = blockError(bx, by, 1) <= blockError(bx, by, 0) ? 1 : 0;
        BlockPixels pixels = blockOf(source, bx, by), up = blockOf(upper, bx, by),
                    low = blockOf(lower, bx, by);
        uint32_t word = 0;
        for (size_t i = 0; i < 16; i++) {
            int e;
            word |= uint32_t(bestIndex(pixels[i], up[i], low[i], mode, weights, e)) << (2 * i);
        }
        size_t t = level.texelAt(bx, by);
        writeLittle(block, 4, word);
        writeLittle(block + 4, 2, uint64_t(storeA(a[t], mode)));
        writeLittle(block + 6, 2, uint64_t(storeB(b[t])));
    }
};

} // namespace

void ImageFormat::encode_pvr4(unsigned char *dst, const unsigned char *src, int padded_width,
                              int padded_height, int width, int height, const Weights &weights) {
    if (!validLevel(padded_width, padded_height, width, height))
        return;
    PvrEncoder encoder = {PvrLevel(padded_width, padded_height), weights, {}, {}, {}, {}, {}};
    const PvrLevel &level = encoder.level;
    encoder.source.resize(size_t(padded_width) * size_t(padded_height));
    for (int y = 0; y < padded_height; y++)
        for (int x = 0; x < padded_width; x++) {
            const unsigned char *p =
                src + (size_t(y % height) * size_t(width) + size_t(x % width)) * 4;
            encoder.source[level.pixelAt(x, y)] = {p[0], p[1], p[2], p[3]};
        }
    std::vector<Pixel> texels = reduce(reduce(encoder.source, padded_width, padded_height),
                                       padded_width / 2, padded_height / 2);
    std::vector<Texel> quantised_texels(texels.size());
    std::transform(texels.begin(), texels.end(), quantised_texels.begin(), pvrQuantised);
    encoder.startColours(quantised_texels);
    for (int by = 0; by < level.blocks_y; by++)
        for (int bx = 0; bx < level.blocks_x; bx++)
            encoder.refine(bx, by);
    for (int by = 0; by < level.blocks_y; by++)
        for (int bx = 0; bx < level.blocks_x; bx++)
            encoder.write(dst + 8 * level.blockAt(bx, by), bx, by);
}
