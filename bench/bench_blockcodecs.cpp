// Block compression: the engine's BC1 (DXT1), BC3 (DXT5), BC4 (ATI1) and BC5 (ATI2) encoders and
// decoders next to libsquish's range fit and cluster fit, on the same pictures in one run; the
// ETC1 encoder next to Android's libetc1 (etc1_encode_image); the ETC2, ATC and PVRTC encoders
// on their own, measured against the figures kept in the README.
//
// Two 128 x 128 RGBA8 pictures: "gradient" (smooth ramps in every channel) and "photo"
// (synthetic: soft shading, hard-edged shapes and fine grain, like a photograph's mix of flat
// areas, edges and texture). Speed is in megabytes of RGBA input per second; the rmse counter is
// the root mean square error over the channels the format keeps, each side decoded by its own
// library (libsquish has no BC4/BC5 decoder, so those use ours, which equals the published one).

#include "image/ImageFormat.h"

#include <android/ETC1/etc1.h>
#include <benchmark/benchmark.h>
#include <squish.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// SIZE has to stay a multiple of 4. The block loops step by 4 and have no case for a partial block
// at the right or bottom edge.
constexpr int SIZE = 128;
// Bytes from one picture row to the next, 128 * 4 = 512. The codecs get it as the stride, so a 4x4
// block is read and written in place inside the picture.
constexpr size_t ROW = SIZE * 4;

using Pixels = std::vector<unsigned char>;

// Clamps before rounding, because a cast alone would wrap: 262.3 would become 6 instead of 255.
// Halves round away from zero, so 64.5 gives 65.
unsigned char byte(double value) {
    return static_cast<unsigned char>(std::lround(std::fmin(std::fmax(value, 0.0), 255.0)));
}

Pixels gradient() {
    Pixels rgba(ROW * SIZE);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            unsigned char *p = &rgba[size_t(y) * ROW + size_t(x) * 4];
            // None of the ramps reaches the clamp in byte(): red, green and blue run from 0 to
            // 254, and alpha falls from 255 to 65 at the far corner (255 - 127 - 63.5 = 64.5,
            // rounded up).
            p[0] = byte(x * 2.0);
            p[1] = byte(y * 2.0);
            p[2] = byte((x + y) * 1.0);
            p[3] = byte(255.0 - x - y / 2.0);
        }
    return rgba;
}

Pixels photo() {
    // The fixed seed gives the same picture on every run with one standard library. The algorithm
    // behind normal_distribution is left to the library, so rmse figures from different toolchains
    // may differ slightly.
    std::mt19937 random(2024);
    std::normal_distribution<double> grain(0.0, 6.0);
    Pixels rgba(ROW * SIZE);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            double shade = 110.0 + 60.0 * std::sin(x * 0.05) * std::cos(y * 0.037);
            // Radius 30 around (40, 70), edge excluded: x = 69 on the centre row is inside (841),
            // x = 70 is not (900). The disc ends before the bar starts at x = 81, so the order of
            // the two tests does not matter.
            bool disc = (x - 40) * (x - 40) + (y - 70) * (y - 70) < 900;
            bool bar = x > 80 && x < 110 && y > 10 && y < 120;
            double colour[4] = {shade + 40.0, shade, shade * 0.7, 255.0 - shade / 2.0};
            if (disc) {
                colour[0] = 220.0, colour[1] = 60.0 + y, colour[2] = 40.0, colour[3] = 40.0;
            } else if (bar) {
                colour[0] = 30.0, colour[1] = 90.0, colour[2] = 200.0 - x, colour[3] = 255.0;
            }
            // Each channel draws its own grain, alpha included, and the draws follow the loop
            // order; changing the order of the loops changes the picture. In the bar, alpha starts
            // at 255, so upward grain is cut off by byte().
            for (int c = 0; c < 4; c++)
                rgba[size_t(y) * ROW + size_t(x) * 4 + size_t(c)] = byte(colour[c] + grain(random));
        }
    return rgba;
}

const Pixels &picture(int index) {
    // Both pictures are built on the first call and live until the program ends, so the returned
    // reference stays valid. The index is not checked and must be 0 or 1.
    static const Pixels pictures[2] = {gradient(), photo()};
    return pictures[index];
}

// A format: our block codecs for one 4x4 block of a picture, and libsquish's flag.
struct Format {
    // Bytes per 4x4 block. It sizes the block buffer and moves the block pointer, so it must equal
    // what encode writes and decode reads.
    int block_size;
    // rmse() compares this many leading bytes of each pixel, and the value 3 also makes
    // pictureFor() choose the opaque pictures.
    int channels; // 3 for BC1 (RGB), 4 for BC3, 1 for BC4, 2 for BC5
    // Zero for the formats libsquish is not used with; those may be run with fit 0 but not passed
    // to encodeSquish() or decodeSquish().
    int squish_flags;
    // The RGBA pointer is the block's top left pixel inside a whole picture, with rows ROW bytes
    // apart, not a packed 64-byte block.
    void (*encode)(unsigned char *block, const unsigned char *rgba);
    void (*decode)(unsigned char *rgba, const unsigned char *block);
};

const Format BC1 = {8, 3, squish::kDxt1,
                    [](unsigned char *block, const unsigned char *rgba) {
                        ImageFormat::encode_dxt(block, rgba, 4, 4, 4, ROW, ImageFormat::WEIGHTS);
                    },
                    [](unsigned char *rgba, const unsigned char *block) {
                        ImageFormat::decode_dxt(rgba, block, 4, 4, 4, ROW);
                    }};
const Format BC3 = {16, 4, squish::kDxt5,
                    [](unsigned char *block, const unsigned char *rgba) {
                        // A BC3 block is two 8-byte halves: alpha first, read from the fourth byte
                        // of each pixel, then the colour at offset 8.
                        ImageFormat::encode_alpha8(block, rgba + 3, 4, 4, 4, ROW);
                        ImageFormat::encode_dxt(block + 8, rgba, 4, 4, 4, ROW,
                                                ImageFormat::WEIGHTS);
                    },
                    [](unsigned char *rgba, const unsigned char *block) {
                        // Colour goes first and alpha second, so the value from the alpha half is
                        // the one left in the fourth byte whatever the colour decoder puts there.
                        ImageFormat::decode_dxt(rgba, block + 8, 4, 4, 4, ROW, 1);
                        ImageFormat::decode_alpha8(rgba + 3, block, 4, 4, 4, ROW);
                    }};
const Format BC4 = {8, 1, squish::kBc4,
                    [](unsigned char *block, const unsigned char *rgba) {
                        // The single channel is red, since the pointer is not offset. rmse() looks
                        // at one channel here, so the other three bytes do not count.
                        ImageFormat::encode_alpha8(block, rgba, 4, 4, 4, ROW);
                    },
                    [](unsigned char *rgba, const unsigned char *block) {
                        ImageFormat::decode_alpha8(rgba, block, 4, 4, 4, ROW);
                    }};
const Format BC5 = {16, 2, squish::kBc5,
                    [](unsigned char *block, const unsigned char *rgba) {
                        // Red goes to the first 8 bytes and green to the next 8, each as an
                        // independent one-channel block.
                        ImageFormat::encode_alpha8(block, rgba, 4, 4, 4, ROW);
                        ImageFormat::encode_alpha8(block + 8, rgba + 1, 4, 4, 4, ROW);
                    },
                    [](unsigned char *rgba, const unsigned char *block) {
                        ImageFormat::decode_alpha8(rgba, block, 4, 4, 4, ROW);
                        ImageFormat::decode_alpha8(rgba + 1, block + 8, 4, 4, 4, ROW);
                    }};

// The RGB colour blocks: ETC1 and ETC2 (RGB8 in), ATC.
template <void (*encode)(unsigned char *, const unsigned char *, int, int, int, size_t,
                         const ImageFormat::Weights &),
          void (*decode)(unsigned char *, const unsigned char *, int, int, int, size_t)>
constexpr Format colourBlock() {
    // The codecs come in as template arguments, so the lambdas can call them without capturing
    // anything. That is what lets them convert to the plain function pointers in Format.
    return {
        8, 3, 0,
        [](unsigned char *block, const unsigned char *rgba) {
            encode(block, rgba, 4, 4, 4, ROW, ImageFormat::WEIGHTS);
        },
        [](unsigned char *rgba, const unsigned char *block) { decode(rgba, block, 4, 4, 4, ROW); }};
}

const Format ETC1 = colourBlock<ImageFormat::encode_etc1, ImageFormat::decode_etc1>();
const Format ETC2 = colourBlock<ImageFormat::encode_etc2, ImageFormat::decode_etc2>();
const Format ATC = colourBlock<ImageFormat::encode_atc, ImageFormat::decode_atc>();

size_t blockBytes(const Format &format) {
    // 32 * 32 = 1024 blocks: 8192 bytes for the 8-byte formats and 16384 for BC3 and BC5.
    return size_t(SIZE / 4) * size_t(SIZE / 4) * size_t(format.block_size);
}

void encodeOurs(const Format &format, const Pixels &rgba, std::vector<unsigned char> &blocks) {
    // Blocks are packed left to right, then top to bottom, with no gaps. The other block loops
    // here use the same order, which is what lets one library's output be decoded by the other.
    unsigned char *block = blocks.data();
    for (int y = 0; y < SIZE; y += 4)
        for (int x = 0; x < SIZE; x += 4, block += format.block_size)
            format.encode(block, &rgba[size_t(y) * ROW + size_t(x) * 4]);
}

void decodeOurs(const Format &format, const std::vector<unsigned char> &blocks, Pixels &rgba) {
    // The output must already have the full picture size, because the codecs write through raw
    // pointers into it.
    const unsigned char *block = blocks.data();
    for (int y = 0; y < SIZE; y += 4)
        for (int x = 0; x < SIZE; x += 4, block += format.block_size)
            format.decode(&rgba[size_t(y) * ROW + size_t(x) * 4], block);
}

bool squishDecodes(const Format &format) {
    // A format with flags 0 passes this test too, so the caller must first know that the blocks
    // came from libsquish; Encode() does this by testing fit before it.
    return !(format.squish_flags & (squish::kBc4 | squish::kBc5));
}

// libsquish block by block (its whole-image calls spread over OpenMP threads; both sides here
// run on one thread).
void encodeSquish(const Format &format, int fit, const Pixels &rgba,
                  std::vector<unsigned char> &blocks) {
    unsigned char *block = blocks.data();
    // libsquish takes 16 packed RGBA pixels, 64 bytes, so four runs of 16 bytes are gathered from
    // rows 512 bytes apart. The copy is part of the time measured for libsquish.
    unsigned char pixels[64];
    for (int y = 0; y < SIZE; y += 4)
        for (int x = 0; x < SIZE; x += 4, block += format.block_size) {
            for (int row = 0; row < 4; row++)
                std::memcpy(pixels + 16 * row, &rgba[size_t(y + row) * ROW + size_t(x) * 4], 16);
            // The format and the fit are separate bits of one flags word, so they can be joined
            // with an or.
            squish::Compress(pixels, block, format.squish_flags | fit);
        }
}

void decodeSquish(const Format &format, const std::vector<unsigned char> &blocks, Pixels &rgba) {
    const unsigned char *block = blocks.data();
    unsigned char pixels[64];
    for (int y = 0; y < SIZE; y += 4)
        for (int x = 0; x < SIZE; x += 4, block += format.block_size) {
            squish::Decompress(pixels, block, format.squish_flags);
            for (int row = 0; row < 4; row++)
                std::memcpy(&rgba[size_t(y + row) * ROW + size_t(x) * 4], pixels + 16 * row, 16);
        }
}

// BC1 pictures are opaque: DXT1 encoders treat alpha below 128 as transparent pixels.
const Pixels &pictureFor(const Format &format, int index) {
    // The copies are made once, on the first call, which the benchmarks make before their timed
    // loop. The gradient needs this most: its alpha falls to 65, well into the range DXT1 would
    // treat as transparent.
    static const Pixels opaque[2] = {[] {
                                         Pixels p = picture(0);
                                         for (size_t i = 3; i < p.size(); i += 4)
                                             p[i] = 255;
                                         return p;
                                     }(),
                                     [] {
                                         Pixels p = picture(1);
                                         for (size_t i = 3; i < p.size(); i += 4)
                                             p[i] = 255;
                                         return p;
                                     }()};
    // BC4 and BC5 keep the original picture, as alpha is not among the channels they code or
    // compare.
    return format.channels == 3 ? opaque[index] : picture(index);
}

double rmse(const Format &format, const Pixels &original, const Pixels &decoded) {
    double sum = 0.0;
    for (size_t i = 0; i < original.size(); i++)
        if (int(i % 4) < format.channels) {
            double d = double(original[i]) - double(decoded[i]);
            sum += d * d;
        }
    // Divides by the samples compared, not by all bytes: 16384 pixels * 3 = 49152 for BC1. An
    // error of 2 in every kept sample therefore gives exactly 2 for any channel count.
    return std::sqrt(sum / double(original.size() / 4 * size_t(format.channels)));
}

// fit: 0 for our encoder, else libsquish with that fit flag.
void Encode(benchmark::State &state, const Format &format, int fit) {
    // The benchmark's argument picks the picture, 0 or 1, matching DenseRange(0, 1) in the
    // registrations.
    const Pixels &rgba = pictureFor(format, int(state.range(0)));
    std::vector<unsigned char> blocks(blockBytes(format));
    for (auto _ : state) {
        if (fit)
            encodeSquish(format, fit, rgba, blocks);
        else
            encodeOurs(format, rgba, blocks);
        // The pointer escape and the memory clobber together make the compiler treat the blocks as
        // read, so the encoding cannot be dropped as dead work.
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    Pixels decoded(rgba.size(), 0);
    // Decoding happens after the timed loop and affects only the rmse counter. It uses the blocks
    // of the last iteration, which encoded the same picture as the others.
    if (fit && squishDecodes(format))
        decodeSquish(format, blocks, decoded);
    else
        decodeOurs(format, blocks, decoded);
    state.counters["rmse"] = rmse(format, rgba, decoded);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
    state.SetLabel(state.range(0) ? "photo" : "gradient");
}

void Decode(benchmark::State &state, const Format &format, bool squish) {
    const Pixels &rgba = pictureFor(format, int(state.range(0)));
    std::vector<unsigned char> blocks(blockBytes(format));
    // Both decoders are timed on the same blocks, made by libsquish's range fit, so a difference
    // in speed does not come from different input. It also means Decode() needs a format with
    // libsquish flags.
    encodeSquish(format, squish::kColourRangeFit, rgba, blocks);
    Pixels decoded(rgba.size(), 0);
    for (auto _ : state) {
        if (squish)
            decodeSquish(format, blocks, decoded);
        else
            decodeOurs(format, blocks, decoded);
        benchmark::DoNotOptimize(decoded.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
    state.SetLabel(state.range(0) ? "photo" : "gradient");
}

// libetc1 encodes a whole RGB image; ours decodes its blocks (which Mesa decodes alike).
void EncodeEtc1Libetc1(benchmark::State &state) {
    const Pixels &rgba = pictureFor(ETC1, int(state.range(0)));
    Pixels rgb;
    // Alpha is dropped before timing starts, leaving 49152 bytes of packed RGB.
    for (size_t i = 0; i < rgba.size(); i++)
        if (i % 4 < 3)
            rgb.push_back(rgba[i]);
    std::vector<unsigned char> blocks(blockBytes(ETC1));
    for (auto _ : state) {
        etc1_encode_image(rgb.data(), SIZE, SIZE, 3, SIZE * 3, blocks.data());
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    // libetc1 writes blocks row by row as well
    Pixels decoded(rgba.size(), 0);
    decodeOurs(ETC1, blocks, decoded);
    state.counters["rmse"] = rmse(ETC1, rgba, decoded);
    // Counts the 65536 bytes of the RGBA picture although libetc1 reads the smaller RGB copy, so
    // that the speed compares directly with Encode() on ETC1.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
    state.SetLabel(state.range(0) ? "photo" : "gradient");
}

// PVRTC codes the whole 128 x 128 level at once (no padding needed).
void EncodePvr4(benchmark::State &state) {
    const Pixels &rgba = picture(int(state.range(0)));
    // Half a byte per pixel, 8192 bytes for the level.
    std::vector<unsigned char> blocks(size_t(SIZE) * SIZE / 2);
    for (auto _ : state) {
        ImageFormat::encode_pvr4(blocks.data(), rgba.data(), SIZE, SIZE, SIZE, SIZE,
                                 ImageFormat::WEIGHTS);
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    Pixels decoded(rgba.size(), 0);
    ImageFormat::decode_pvr4(decoded.data(), blocks.data(), SIZE, SIZE, SIZE, SIZE);
    // BC3 lends only its channel count of 4 here; its codecs are not called.
    state.counters["rmse"] = rmse(BC3, rgba, decoded); // four channels
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
    state.SetLabel(state.range(0) ? "photo" : "gradient");
}

// The last line has no semicolon, so each use supplies it. NAME is pasted into the benchmark's
// name and also passed as the Format object, so it must be the name of one.
#define ENCODERS(NAME)                                                                             \
    BENCHMARK_CAPTURE(Encode, NAME##_Velorin, NAME, 0)->DenseRange(0, 1);                          \
    BENCHMARK_CAPTURE(Encode, NAME##_SquishRangeFit, NAME, squish::kColourRangeFit)                \
        ->DenseRange(0, 1);                                                                        \
    BENCHMARK_CAPTURE(Encode, NAME##_SquishClusterFit, NAME, squish::kColourClusterFit)            \
        ->DenseRange(0, 1);                                                                        \
    BENCHMARK_CAPTURE(Decode, NAME##_Velorin, NAME, false)->DenseRange(0, 1)

ENCODERS(BC1);
ENCODERS(BC3);
ENCODERS(BC4);
ENCODERS(BC5);
// Registered apart from the macro, which also serves BC4 and BC5.
BENCHMARK_CAPTURE(Decode, BC1_Squish, BC1, true)->DenseRange(0, 1);
BENCHMARK_CAPTURE(Decode, BC3_Squish, BC3, true)->DenseRange(0, 1);

// These formats have no libsquish flags, hence fit 0 and no Decode() run, whose blocks come from
// libsquish.
BENCHMARK_CAPTURE(Encode, ETC1_Velorin, ETC1, 0)->DenseRange(0, 1);
BENCHMARK(EncodeEtc1Libetc1)->DenseRange(0, 1);
BENCHMARK_CAPTURE(Encode, ETC2_Velorin, ETC2, 0)->DenseRange(0, 1);
BENCHMARK_CAPTURE(Encode, ATC_Velorin, ATC, 0)->DenseRange(0, 1);
BENCHMARK(EncodePvr4)->DenseRange(0, 1);

} // namespace

BENCHMARK_MAIN();
