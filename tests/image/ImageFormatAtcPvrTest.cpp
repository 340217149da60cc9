// ATC and PVRTC codecs. No Debian package decodes either format, so the decoders are pinned by
// golden blocks worked out by hand from the block layouts, and the encoders by round-trip
// quality floors on a photo-like picture and a gradient; the PVRTC encoder also by a plain
// model of its steps (the ATC encoder's model is in ImageFormatEtcTest.cpp).
#include "image/ImageFormat.h"

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Rgb = std::array<int, 3>;

// Pictures of size x size pixels, RGBA8: soft shading with a disc, edges and grain; ramps.
std::vector<unsigned char> photo(int size) {
    std::mt19937 random(2024);
    std::normal_distribution<double> grain(0.0, 5.0);
    std::vector<unsigned char> rgba;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double shade = 110.0 + 60.0 * std::sin(x * 0.1) * std::cos(y * 0.074);
            bool disc = (x - 20) * (x - 20) + (y - 35) * (y - 35) < 225;
            double colour[4] = {shade + 40.0, shade, shade * 0.7, 255.0 - shade / 2.0};
            if (disc)
                colour[0] = 220.0, colour[1] = 60.0 + 2 * y, colour[2] = 40.0, colour[3] = 60.0;
            for (double channel : colour)
                rgba.push_back(
                    static_cast<unsigned char>(std::clamp(channel + grain(random), 0.0, 255.0)));
        }
    return rgba;
}

std::vector<unsigned char> gradient(int size) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            for (int value : {x * 255 / (size - 1), y * 255 / (size - 1),
                              (x + y) * 255 / (2 * size), 255 - x * 128 / size})
                rgba.push_back(static_cast<unsigned char>(value));
    return rgba;
}

// PSNR over the first `channels` channels of RGBA8 pixels.
double psnr(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b,
            int channels) {
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = 0; i < a.size(); i++)
        if (int(i % 4) < channels) {
            sum += double(a[i] - b[i]) * double(a[i] - b[i]);
            count++;
        }
    return 10.0 * std::log10(255.0 * 255.0 * double(count) / std::max(sum, 1e-9));
}

std::array<Rgb, 16> decodeAtc(const std::array<unsigned char, 8> &block) {
    unsigned char rgb[48];
    ImageFormat::decode_atc(rgb, block.data(), 4, 4, 3, 12);
    std::array<Rgb, 16> pixels;
    for (int i = 0; i < 16; i++)
        pixels[size_t(i)] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return pixels;
}

/* c0 = 0x7c10 (R5 31, G5 0, B5 16: 255, 0, 131), c1 = 0x07e8 (R5 0, G6 63, B5 8: 0, 255, 65);
 * pixel i takes index i mod 4. Method 0 blends by sixteenths, method 1 (bit 15) starts at black.
 */
TEST(ImageFormatAtc, GoldenBlocksOfBothMethods) {
    const std::array<unsigned char, 8> method0 = {0x10, 0x7c, 0xe8, 0x07, 0xe4, 0xe4, 0xe4, 0xe4};
    const Rgb expected0[4] = {{255, 0, 131}, {159, 95, 106}, {95, 159, 89}, {0, 255, 65}};
    std::array<unsigned char, 8> method1 = method0;
    method1[1] |= 0x80;
    const Rgb expected1[4] = {{0, 0, 0}, {170, 0, 87}, {255, 0, 131}, {0, 255, 65}};
    std::array<Rgb, 16> pixels0 = decodeAtc(method0), pixels1 = decodeAtc(method1);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(pixels0[size_t(i)], expected0[i % 4]) << i;
        EXPECT_EQ(pixels1[size_t(i)], expected1[i % 4]) << i;
    }
}

// A 2x2 level: four pixels, each from its own position (0, 1, 4 and 5) of the full block.
TEST(ImageFormatAtc, TwoByTwoLevelDecodesFromOwnPositions) {
    const std::array<unsigned char, 8> block = {0x10, 0x7c, 0xe8, 0x07, 0x04, 0x0e, 0x00, 0x00};
    std::vector<unsigned char> frame(4 * 4 * 3, 0x5a); // the level in a larger frame
    ImageFormat::decode_atc(&frame[0], block.data(), 2, 2, 3, 12);
    const Rgb expected[4] = {{255, 0, 131}, {159, 95, 106}, {95, 159, 89}, {0, 255, 65}};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            const unsigned char *p = &frame[size_t(12 * y + 3 * x)];
            Rgb pixel = {p[0], p[1], p[2]};
            if (x < 2 && y < 2)
                EXPECT_EQ(pixel, expected[2 * y + x]) << x << "," << y;
            else
                EXPECT_EQ(pixel, (Rgb{0x5a, 0x5a, 0x5a})) << x << "," << y;
        }
}

// A uniform block scores alike under both methods (both palettes hold c0 and c1): method 1.
TEST(ImageFormatAtc, EqualMethodsTakeMethod1) {
    std::array<unsigned char, 48> rgb;
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = static_cast<unsigned char>(i % 3 == 0 ? 200 : i % 3 == 1 ? 90 : 30);
    std::array<unsigned char, 8> block;
    ImageFormat::encode_atc(block.data(), rgb.data(), 4, 4, 3, 12, ImageFormat::WEIGHTS);
    EXPECT_EQ(block[1] & 0x80, 0x80);
}

double atcRoundTrip(const std::vector<unsigned char> &rgba, int size) {
    std::vector<unsigned char> decoded(rgba.size(), 0);
    size_t row = size_t(size) * 4;
    for (int by = 0; by < size; by += 4)
        for (int bx = 0; bx < size; bx += 4) {
            size_t at = size_t(by) * row + size_t(bx) * 4;
            unsigned char block[8];
            ImageFormat::encode_atc(block, &rgba[at], 4, 4, 4, row, ImageFormat::WEIGHTS);
            ImageFormat::decode_atc(&decoded[at], block, 4, 4, 4, row);
        }
    return psnr(rgba, decoded, 3);
}

// The floors sit 0.1 dB under what the encoder reaches today (34.13 and 37.96 dB).
TEST(ImageFormatAtc, RoundTripQualityFloors) {
    EXPECT_GE(atcRoundTrip(photo(64), 64), 34.0);
    EXPECT_GE(atcRoundTrip(gradient(64), 64), 37.85);
}

// PVR4 levels of 2x2 blocks (8x8 pixels) whose four blocks have the same colours, so the
// upscaled A and B images are flat and each pixel is its block's modulation of them.
using Rgba = std::array<int, 4>;

std::vector<unsigned char> sameColours(int a, int b, const uint32_t words[4]) {
    std::vector<unsigned char> blocks;
    for (int k = 0; k < 4; k++)
        for (int value : {int(words[k]), int(words[k] >> 8), int(words[k] >> 16),
                          int(words[k] >> 24), a, a >> 8, b, b >> 8})
            blocks.push_back(static_cast<unsigned char>(value));
    return blocks;
}

Rgba pixelOf(const std::vector<unsigned char> &rgba, int width, int x, int y) {
    const unsigned char *p = &rgba[size_t(4 * (y * width + x))];
    return {p[0], p[1], p[2], p[3]};
}

/* Opaque A 0xfc10 (R5 31, G5 0, B4 8: 255, 0, 140) and B 0x83e8 (R5 0, G5 31, B5 8: 0, 255,
 * 66). Stored block k has every index k; block (bx, by) is stored at k = by + 2 bx. Mode 0
 * blends by 0, 3/8, 5/8 and 1; mode 1 by 0, 1/2, 1/2 and 1 with index 2 transparent.
 */
TEST(ImageFormatPvr, GoldenBlocksOfBothModesInTwiddledOrder) {
    const uint32_t words[4] = {0, 0x55555555, 0xaaaaaaaa, 0xffffffff};
    const Rgba mode0[4] = {
        {255, 0, 140, 255}, {159, 95, 112, 255}, {95, 159, 93, 255}, {0, 255, 66, 255}};
    const Rgba mode1[4] = {
        {255, 0, 140, 255}, {127, 127, 103, 255}, {127, 127, 103, 0}, {0, 255, 66, 255}};
    for (int mode = 0; mode < 2; mode++) {
        std::vector<unsigned char> blocks = sameColours(0xfc10 | mode, 0x83e8, words);
        std::vector<unsigned char> rgba(8 * 8 * 4);
        ImageFormat::decode_pvr4(rgba.data(), blocks.data(), 8, 8, 8, 8);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                int stored = y / 4 + 2 * (x / 4);
                EXPECT_EQ(pixelOf(rgba, 8, x, y), (mode ? mode1 : mode0)[stored])
                    << "mode " << mode << " at " << x << "," << y;
            }
    }
}

/* Translucent A 0x3f08 (A3 3, R4 15, G4 0, B3 4: 255, 0, 148, alpha 102) and B 0x508f (A3 5,
 * R4 0, G4 8, B4 15: 0, 140, 255, alpha 170), the narrower channels widened by repeating their
 * top bits; indices 0 and 3 give them back.
 */
TEST(ImageFormatPvr, GoldenTranslucentColours) {
    const uint32_t words[4] = {0xcccccccc, 0xcccccccc, 0xcccccccc, 0xcccccccc}; // 0, 3, 0, 3
    std::vector<unsigned char> blocks = sameColours(0x3f08, 0x508f, words);
    std::vector<unsigned char> rgba(8 * 8 * 4);
    ImageFormat::decode_pvr4(rgba.data(), blocks.data(), 8, 8, 8, 8);
    EXPECT_EQ(pixelOf(rgba, 8, 0, 0), (Rgba{255, 0, 148, 102}));
    EXPECT_EQ(pixelOf(rgba, 8, 1, 0), (Rgba{0, 140, 255, 170}));
    EXPECT_EQ(pixelOf(rgba, 8, 6, 5), (Rgba{255, 0, 148, 102}));
}

/* A plain model of the PVRTC encoder, written from its rules with nothing shared with ours:
 * single-precision six-tap reductions, the diff extremes, every lattice candidate rescored on
 * the block's sixteen pixels, the twiddled block order. It prints "size padded input output"
 * lines (hexadecimal) for a 4x4 level padded to 8x8, an opaque 8x8 level and a 16x16 level.
 */
const char *PVR_MODEL = R"py(import random, struct, sys

def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]

TO4, TO5 = f32(0.05882353), f32(0.12156863)

def bits(v, factor):
    return int(f32(f32(v * factor) + 0.5))

W = (30, 59, 11, 100)
TAPS = [f32(t) for t in (0.33267057, 0.8068915, 0.4598775, -0.13501102, -0.08544128, 0.035226293)]
MOD = [[0, 3, 5, 8], [0, 4, 4, 8]]

def reduce(img, w, h):
    rows = [[[0.0] * 4 for _ in range(w // 2)] for _ in range(h)]
    for y in range(h):
        for k in range(w // 2):
            for c in range(4):
                s = f32(0.0)
                for j in range(6):
                    s = f32(s + f32(TAPS[j] * img[y][(2 * k + j) % w][c]))
                rows[y][k][c] = s
    out = [[[0] * 4 for _ in range(w // 2)] for _ in range(h // 2)]
    for k in range(h // 2):
        for x in range(w // 2):
            for c in range(4):
                s = f32(0.0)
                for j in range(6):
                    s = f32(s + f32(TAPS[j] * rows[(2 * k + j) % h][x][c]))
                out[k][x][c] = min(max(int(f32(s * f32(0.5))), 0), 255)
    return out

def upscale(tex, x, y, w, h):
    bw, bh = w // 4, h // 4
    xs, ys = x - 2 + w, y - 2 + h
    bx0, by0, fx, fy = xs // 4 % bw, ys // 4 % bh, xs % 4, ys % 4
    bx1, by1 = (bx0 + 1) % bw, (by0 + 1) % bh
    out = []
    for c in range(4):
        v = (tex[by0][bx0][c] * (4 - fx) * (4 - fy) + tex[by0][bx1][c] * fx * (4 - fy) +
             tex[by1][bx0][c] * (4 - fx) * fy + tex[by1][bx1][c] * fx * fy)
        out.append((v >> 6) + (v >> 1) if c < 3 else (v >> 4) + v)
    return out

def modulate(a, b, mode, k):
    m = MOD[mode][k]
    out = [(8 * a[c] + m * (b[c] - a[c])) // 8 for c in range(4)]
    if mode == 1 and k == 2:
        out[3] = 0
    return out

def wsq(p, q):
    return sum(w * (x - y) ** 2 for w, x, y in zip(W, p, q))

def best_index(p, a, b, mode):
    d = [wsq(p, modulate(a, b, mode, k)) for k in range(4)]
    return d.index(min(d)), min(d)

def encode(src, size, padded):
    P = [[src[y % size][x % size] for x in range(padded)] for y in range(padded)]
    r = reduce(P, padded, padded)
    r = reduce(r, padded // 2, padded // 2)
    nb = padded // 4
    q = [[[bits(t[0], TO5), bits(t[1], TO5), bits(t[2], TO5), bits(t[3], TO4)] for t in row] for row in r]
    pred = [[upscale(q, x, y, padded, padded) for x in range(padded)] for y in range(padded)]
    A = [[None] * nb for _ in range(nb)]
    B = [[None] * nb for _ in range(nb)]
    for by in range(nb):
        for bx in range(nb):
            lo, hi, ls, hs = None, None, 1000000, -1000000
            for i in range(16):
                x, y = 4 * bx + i % 4, 4 * by + i // 4
                d = [P[y][x][c] - pred[y][x][c] for c in range(4)]
                s = sum(w * v for w, v in zip(W, d))
                if s < ls:
                    ls, lo = s, d
                if s > hs:
                    hs, hi = s, d
            t = q[by][bx]
            base = [t[0] << 3 | t[0] >> 2, t[1] << 3 | t[1] >> 2, t[2] << 3 | t[2] >> 2, t[3] * 17]
            ca = [min(max(base[c] + lo[c], 0), 255) for c in range(4)]
            cb = [min(max(base[c] + hi[c], 0), 255) for c in range(4)]
            A[by][bx] = [bits(ca[0], TO5), bits(ca[1], TO5), bits(ca[2], TO5), bits(ca[3], TO4)]
            B[by][bx] = [bits(cb[0], TO5), bits(cb[1], TO5), bits(cb[2], TO5), bits(cb[3], TO4)]
    def block_error(bx, by, mode):
        e = 0
        for i in range(16):
            x, y = 4 * bx + i % 4, 4 * by + i // 4
            e += best_index(P[y][x], upscale(A, x, y, padded, padded), upscale(B, x, y, padded, padded), mode)[1]
        return e
    for by in range(nb):
        for bx in range(nb):
            e0, e1 = block_error(bx, by, 0), block_error(bx, by, 1)
            mode = 1 if e1 <= e0 else 0
            best = min(e0, e1)
            ta, tb = A[by][bx], B[by][bx]
            ba, bb = ta, tb
            st = [max(abs(tb[c] - ta[c]) >> 3, 1) for c in range(3)]
            cl = lambda v: min(max(v, 0), 31)
            for a in range(5):
                for b in range(3):
                    for c in range(5):
                        for d in range(3):
                            A[by][bx] = [cl(ta[0] + (a - b - 1) * st[0]), cl(ta[1] + (a - c) * st[1]), cl(ta[2] + (a - d - 1) * st[2]), ta[3]]
                            B[by][bx] = [cl(tb[0] + (a + b - 3) * st[0]), cl(tb[1] + (a + c - 4) * st[1]), cl(tb[2] + (a + d - 3) * st[2]), tb[3]]
                            e = block_error(bx, by, mode)
                            if e < best:
                                best, ba, bb = e, A[by][bx], B[by][bx]
            A[by][bx], B[by][bx] = ba, bb
    bits_n = nb.bit_length() - 1
    out = bytearray(8 * nb * nb)
    for by in range(nb):
        for bx in range(nb):
            mode = 1 if block_error(bx, by, 1) <= block_error(bx, by, 0) else 0
            word = 0
            for i in range(16):
                x, y = 4 * bx + i % 4, 4 * by + i // 4
                word |= best_index(P[y][x], upscale(A, x, y, padded, padded), upscale(B, x, y, padded, padded), mode)[0] << (2 * i)
            a, b = A[by][bx], B[by][bx]
            if a[3] == 15:
                ca = 0x8000 | a[0] << 10 | a[1] << 5 | (a[2] >> 1) << 1 | mode
            else:
                ca = (a[3] >> 1) << 12 | (a[0] >> 1) << 8 | (a[1] >> 1) << 4 | (a[2] >> 2) << 1 | mode
            if b[3] == 15:
                cb = 0x8000 | b[0] << 10 | b[1] << 5 | b[2]
            else:
                cb = (b[3] >> 1) << 12 | (b[0] >> 1) << 8 | (b[1] >> 1) << 4 | b[2] >> 1
            index = 0
            for k in range(bits_n):
                index |= (by >> k & 1) << (2 * k) | (bx >> k & 1) << (2 * k + 1)
            out[8 * index:8 * index + 8] = struct.pack('<IHH', word, ca, cb)
    return bytes(out)

def main():
    rng = random.Random(int(sys.argv[1]))
    for size, padded in ((4, 8), (8, 8), (16, 16)):
        cs = [[rng.randrange(256) for _ in range(4)] for _ in range(3)]
        src = [[[min(max(cs[0][c] + (x * (cs[1][c] - 128) + y * (cs[2][c] - 128)) // (2 * size) + rng.randrange(-20, 21), 0), 255)
                 for c in range(4)] for x in range(size)] for y in range(size)]
        if size == 8:
            for row in src:
                for p in row:
                    p[3] = 255
        flat = bytes(v for row in src for p in row for v in p)
        sys.stdout.write('%d %d %s %s\n' % (size, padded, flat.hex(), encode(src, size, padded).hex()))

main()
)py";

std::vector<unsigned char> fromHex(const std::string &hex) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(ImageFormatPvr, EncoderWritesTheBlocksOfItsModel) {
    std::string script = testing::TempDir() + "pvr_model_" + std::to_string(getpid()) + ".py";
    std::ofstream(script) << PVR_MODEL;
    ProcessResult model = runProgram({"python3", script, "1"}, {.timeout_ms = TOOL_TIMEOUT_MS});
    ASSERT_EQ(model.status, 0) << model.output;
    std::string output = model.output;
    std::remove(script.c_str());
    std::istringstream lines(output);
    int size, padded, count = 0;
    std::string input, expected;
    while (lines >> size >> padded >> input >> expected) {
        std::vector<unsigned char> pixels = fromHex(input), blocks(size_t(padded * padded / 2));
        ImageFormat::encode_pvr4(blocks.data(), pixels.data(), padded, padded, size, size,
                                 ImageFormat::WEIGHTS);
        EXPECT_EQ(blocks, fromHex(expected)) << size << " padded to " << padded;
        count++;
    }
    EXPECT_EQ(count, 3);
}

double pvrRoundTrip(const std::vector<unsigned char> &rgba, int size, int padded) {
    std::vector<unsigned char> blocks(size_t(padded * padded / 2), 0);
    ImageFormat::encode_pvr4(blocks.data(), rgba.data(), padded, padded, size, size,
                             ImageFormat::WEIGHTS);
    std::vector<unsigned char> decoded(rgba.size() + 64, 0x5a); // with a guard after the level
    ImageFormat::decode_pvr4(decoded.data(), blocks.data(), size, size, padded, padded);
    for (size_t i = rgba.size(); i < decoded.size(); i++)
        EXPECT_EQ(decoded[i], 0x5a) << "written past the level";
    decoded.resize(rgba.size());
    return psnr(rgba, decoded, 4);
}

// A 4x4 level goes into 8x8 padded blocks (the level tiled) and decodes back to 4x4 pixels,
// nothing written past them.
TEST(ImageFormatPvr, FourByFourLevelPaddedToEightByEight) {
    EXPECT_GE(pvrRoundTrip(photo(4), 4, 8), 28.89); // 28.99 dB today
}

// The floors sit 0.1 dB under what the encoder reaches today (29.49 and 24.35 dB: the
// gradient's wrap from 255 back to 0 at the level's edges costs the most).
TEST(ImageFormatPvr, RoundTripQualityFloors) {
    EXPECT_GE(pvrRoundTrip(photo(64), 64, 64), 29.39);
    EXPECT_GE(pvrRoundTrip(gradient(64), 64, 64), 24.25);
}

// Padded sizes that are not powers of two of at least 8, or smaller than the level, are
// refused: nothing is read or written.
TEST(ImageFormatPvr, RefusesLevelsOutsideThePaddedBounds) {
    std::vector<unsigned char> blocks(512, 0x33), rgba(64 * 4, 0x44);
    struct Case {
        int padded_width, padded_height, width, height;
    } cases[] = {{12, 12, 8, 8}, {4, 4, 4, 4}, {8, 8, 16, 8}, {8, 8, 0, 8}};
    for (const Case &c : cases) {
        ImageFormat::encode_pvr4(blocks.data(), rgba.data(), c.padded_width, c.padded_height,
                                 c.width, c.height, ImageFormat::WEIGHTS);
        ImageFormat::decode_pvr4(rgba.data(), blocks.data(), c.width, c.height, c.padded_width,
                                 c.padded_height);
    }
    EXPECT_EQ(blocks, std::vector<unsigned char>(512, 0x33));
    EXPECT_EQ(rgba, std::vector<unsigned char>(64 * 4, 0x44));
}

} // namespace
