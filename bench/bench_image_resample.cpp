// Image resampling next to its peers in the same run, on RGBA8 noise: resize of 4096x4096 to
// 1024x1024 (ours: the box shrink; libvips: shrink by 4; stb_image_resize: its box filter),
// the whole mipmap chain of 2048x2048 (ours through 16-bit channels; libvips and
// stb_image_resize one halving at a time), and the box blur of radius 4 over 2048x2048 (libvips:
// a separable convolution with a 9-wide box mask). libvips runs on one worker thread with its
// operation cache off, so that each iteration does the whole work on the same core count;
// times are wall-clock, as its work runs outside the benchmark's thread. Our
// resize and mipmaps replace the image, so each iteration starts from a copy made off the clock.

#include "bench/BenchImage.h"
#include "image/Image.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image_resize.h>
#include <vips/vips.h>

#include <vector>

namespace {

void pixels(benchmark::State &state, int size) {
    state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}

/******************************************************************************\
 *
 * Ours
 *
\******************************************************************************/

void ResizeImage(benchmark::State &state) {
    const Image source = noiseImage(4096);
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        image = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(image.resize(1024, 1024));
    }
    pixels(state, 4096);
}
BENCHMARK(ResizeImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void MipmapsImage(benchmark::State &state) {
    const Image source = noiseImage(2048);
    Image image;
    for (auto _ : state) {
        state.PauseTiming();
        image = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(image.createMipmaps());
    }
    pixels(state, 2048);
}
BENCHMARK(MipmapsImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BlurImage(benchmark::State &state) {
    Image image = noiseImage(2048);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.blur(4));
    pixels(state, 2048);
}
BENCHMARK(BlurImage)->Unit(benchmark::kMillisecond)->UseRealTime();

/******************************************************************************\
 *
 * libvips
 *
\******************************************************************************/

struct Vips {
    Vips() {
        VIPS_INIT("bench_image_resample");
        vips_cache_set_max(0);
        vips_concurrency_set(1);
    }
};

// A libvips image over the pixels of one of ours; it does not copy them.
VipsImage *wrap(const Image &image) {
    static Vips vips;
    return vips_image_new_from_memory(image.getPixels(), image.getMipmapSize(0),
                                      image.getWidth(), image.getHeight(), 4, VIPS_FORMAT_UCHAR);
}

// Runs the pipeline that ends in out and frees it with the whole chain behind it.
void evaluate(VipsImage *out) {
    size_t size = 0;
    void *memory = vips_image_write_to_memory(out, &size);
    benchmark::DoNotOptimize(memory);
    g_free(memory);
    g_object_unref(out);
}

void ResizeVips(benchmark::State &state) {
    const Image source = noiseImage(4096);
    for (auto _ : state) {
        VipsImage *in = wrap(source), *out = nullptr;
        vips_shrink(in, &out, 4.0, 4.0, nullptr);
        g_object_unref(in);
        evaluate(out);
    }
    pixels(state, 4096);
}
BENCHMARK(ResizeVips)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each level is made in memory from the one before it, as the chain is stored.
void MipmapsVips(benchmark::State &state) {
    const Image source = noiseImage(2048);
    for (auto _ : state) {
        std::vector<unsigned char> level(source.getPixels(),
                                         source.getPixels() + source.getMipmapSize(0));
        for (int size = 2048; size > 1; size /= 2) {
            VipsImage *in = vips_image_new_from_memory(level.data(), level.size(), size, size, 4,
                                                       VIPS_FORMAT_UCHAR);
            VipsImage *out = nullptr;
            vips_shrink(in, &out, 2.0, 2.0, nullptr);
            size_t bytes = 0;
            void *memory = vips_image_write_to_memory(out, &bytes);
            level.assign(static_cast<unsigned char *>(memory),
                         static_cast<unsigned char *>(memory) + bytes);
            g_free(memory);
            g_object_unref(out);
            g_object_unref(in);
        }
        benchmark::DoNotOptimize(level.data());
    }
    pixels(state, 2048);
}
BENCHMARK(MipmapsVips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BlurVips(benchmark::State &state) {
    const Image source = noiseImage(2048);
    VipsImage *mask = vips_image_new_matrix(9, 1);
    for (int i = 0; i < 9; i++)
        *VIPS_MATRIX(mask, i, 0) = 1.0;
    vips_image_set_double(mask, "scale", 9.0);
    for (auto _ : state) {
        VipsImage *in = wrap(source), *out = nullptr;
        vips_convsep(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
        g_object_unref(in);
        evaluate(out);
    }
    g_object_unref(mask);
    pixels(state, 2048);
}
BENCHMARK(BlurVips)->Unit(benchmark::kMillisecond)->UseRealTime();

/******************************************************************************\
 *
 * stb_image_resize
 *
\******************************************************************************/

void boxResize(const unsigned char *in, int size, unsigned char *out, int new_size) {
    stbir_resize_uint8_generic(in, size, size, 0, out, new_size, new_size, 0, 4, 3, 0,
                               STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR,
                               nullptr);
}

void ResizeStb(benchmark::State &state) {
    const Image source = noiseImage(4096);
    std::vector<unsigned char> out(size_t(1024) * 1024 * 4);
    for (auto _ : state) {
        boxResize(source.getPixels(), 4096, out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    pixels(state, 4096);
}
BENCHMARK(ResizeStb)->Unit(benchmark::kMillisecond)->UseRealTime();

void MipmapsStb(benchmark::State &state) {
    const Image source = noiseImage(2048);
    std::vector<unsigned char> chain(source.getMipmapSize(0) * 2);
    for (auto _ : state) {
        const unsigned char *level = source.getPixels();
        unsigned char *next = chain.data();
        for (int size = 2048; size > 1; size /= 2) {
            boxResize(level, size, next, size / 2);
            level = next;
            next += size_t(size / 2) * size_t(size / 2) * 4;
        }
        benchmark::DoNotOptimize(chain.data());
    }
    pixels(state, 2048);
}
BENCHMARK(MipmapsStb)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
