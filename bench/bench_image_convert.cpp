// Format conversion: convertToFormat next to pixman on the same 1024x1024 picture in one run,
// RGB8 to RGBA8 (alpha added) and RGBA8 to R5G6B5 (packed); DXT5 compress of a 2048x2048
// picture next to libsquish's CompressImage (its default cluster fit and its range fit).
//
// convertToFormat allocates its new buffer and frees the old one each time, as it does in use;
// pixman composites into a destination made once. libsquish's CompressImage runs its blocks on
// OpenMP threads: it is held to one thread, as our compress runs, and the compress benchmarks
// count wall-clock time. The pictures are a smooth shading with
// hard-edged shapes and fine grain, so neither side meets only flat blocks.

#include "image/Image.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <pixman.h>
#include <squish.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int CONVERT_SIZE = 1024;
constexpr int COMPRESS_SIZE = 2048;

unsigned char byte(double value) {
    return static_cast<unsigned char>(std::lround(std::fmin(std::fmax(value, 0.0), 255.0)));
}

// An RGBA8 picture of size x size: soft shading, a disc and a bar, grain, an alpha of its own.
Image photo(int size, int format) {
    std::mt19937 random(2024);
    std::normal_distribution<double> grain(0.0, 6.0);
    Image image;
    image.create2D(size, size, Image::IMAGE_FORMAT_RGBA8);
    unsigned char *p = image.getPixels();
    double scale = 128.0 / size;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++, p += 4) {
            double u = x * scale, v = y * scale;
            double shade = 110.0 + 60.0 * std::sin(u * 0.05) * std::cos(v * 0.037);
            double colour[4] = {shade + 40.0, shade, shade * 0.7, 255.0 - shade / 2.0};
            if ((u - 40) * (u - 40) + (v - 70) * (v - 70) < 900)
                colour[0] = 220.0, colour[1] = 60.0 + v, colour[2] = 40.0, colour[3] = 40.0;
            else if (u > 80 && u < 110 && v > 10 && v < 120)
                colour[0] = 30.0, colour[1] = 90.0, colour[2] = 200.0 - u, colour[3] = 255.0;
            for (int c = 0; c < 4; c++)
                p[c] = byte(colour[c] + grain(random));
        }
    image.convertToFormat(format);
    return image;
}

const Image &source(int format) {
    static const Image rgb = photo(CONVERT_SIZE, Image::IMAGE_FORMAT_RGB8);
    static const Image rgba = photo(CONVERT_SIZE, Image::IMAGE_FORMAT_RGBA8);
    return format == Image::IMAGE_FORMAT_RGB8 ? rgb : rgba;
}

void bytesOf(benchmark::State &state, const Image &image) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.getSize()));
}

void ConvertToFormat(benchmark::State &state, int from, int to) {
    const Image &original = source(from);
    for (auto _ : state) {
        state.PauseTiming();
        Image image = original;
        state.ResumeTiming();
        image.convertToFormat(to);
        benchmark::DoNotOptimize(image.getPixels());
    }
    bytesOf(state, original);
}

/* pixman's formats name bits of a native word: on this little-endian machine b8g8r8 holds the
 * bytes R, G, B and a8b8g8r8 R, G, B, A, which are our RGB8 and RGBA8; r5g6b5 is our R5G6B5.
 */
void Pixman(benchmark::State &state, int from, pixman_format_code_t source_format,
            pixman_format_code_t target_format, int target_bytes) {
    const Image &original = source(from);
    auto *pixels = reinterpret_cast<uint32_t *>(const_cast<unsigned char *>(original.getPixels()));
    int source_stride = CONVERT_SIZE * original.getPixelSize();
    int target_stride = (CONVERT_SIZE * target_bytes + 3) / 4 * 4;
    std::vector<uint32_t> target(size_t(target_stride / 4) * CONVERT_SIZE);
    pixman_image_t *src =
        pixman_image_create_bits(source_format, CONVERT_SIZE, CONVERT_SIZE, pixels, source_stride);
    pixman_image_t *dst = pixman_image_create_bits(target_format, CONVERT_SIZE, CONVERT_SIZE,
                                                   target.data(), target_stride);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, CONVERT_SIZE,
                                 CONVERT_SIZE);
        benchmark::DoNotOptimize(target.data());
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
    bytesOf(state, original);
}

void BM_Rgb8ToRgba8_Velorin(benchmark::State &state) {
    ConvertToFormat(state, Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA8);
}
BENCHMARK(BM_Rgb8ToRgba8_Velorin);

void BM_Rgb8ToRgba8_Pixman(benchmark::State &state) {
    Pixman(state, Image::IMAGE_FORMAT_RGB8, PIXMAN_b8g8r8, PIXMAN_a8b8g8r8, 4);
}
BENCHMARK(BM_Rgb8ToRgba8_Pixman);

void BM_Rgba8ToR5G6B5_Velorin(benchmark::State &state) {
    ConvertToFormat(state, Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_FORMAT_R5G6B5);
}
BENCHMARK(BM_Rgba8ToR5G6B5_Velorin);

void BM_Rgba8ToR5G6B5_Pixman(benchmark::State &state) {
    Pixman(state, Image::IMAGE_FORMAT_RGBA8, PIXMAN_a8b8g8r8, PIXMAN_r5g6b5, 2);
}
BENCHMARK(BM_Rgba8ToR5G6B5_Pixman);

const Image &compressSource() {
    static const Image image = photo(COMPRESS_SIZE, Image::IMAGE_FORMAT_RGBA8);
    return image;
}

void BM_Dxt5Compress2048_Velorin(benchmark::State &state) {
    const Image &original = compressSource();
    for (auto _ : state) {
        state.PauseTiming();
        Image image = original;
        state.ResumeTiming();
        image.compress(Image::IMAGE_FORMAT_DXT5);
        benchmark::DoNotOptimize(image.getPixels());
    }
    bytesOf(state, original);
}
BENCHMARK(BM_Dxt5Compress2048_Velorin)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void Squish(benchmark::State &state, int fit) {
    const Image &original = compressSource();
    std::vector<unsigned char> blocks(size_t(COMPRESS_SIZE / 4) * (COMPRESS_SIZE / 4) * 16);
    for (auto _ : state) {
        squish::CompressImage(original.getPixels(), COMPRESS_SIZE, COMPRESS_SIZE, blocks.data(),
                              squish::kDxt5 | fit);
        benchmark::DoNotOptimize(blocks.data());
    }
    bytesOf(state, original);
}

void BM_Dxt5Compress2048_SquishClusterFit(benchmark::State &state) {
    Squish(state, squish::kColourClusterFit);
}
BENCHMARK(BM_Dxt5Compress2048_SquishClusterFit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

void BM_Dxt5Compress2048_SquishRangeFit(benchmark::State &state) {
    Squish(state, squish::kColourRangeFit);
}
BENCHMARK(BM_Dxt5Compress2048_SquishRangeFit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    omp_set_num_threads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
