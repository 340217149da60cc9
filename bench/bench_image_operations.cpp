// Image editing next to its peers in the same run: flips, quarter turns and blending of a
// 4096x4096 RGBA8 image next to pixman (nearest transforms with its rotation fast paths, OVER
// of premultiplied a8r8g8b8), and the packing of 1,000 rectangles by ImageAtlas next to
// stb_rect_pack, with the share of the atlas each fills.

#include "bench/BenchImage.h"
#include "image/Image.h"
#include "image/ImageAtlas.h"

#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stb/stb_rect_pack.h>

#include <random>
#include <vector>

namespace {

constexpr int SIZE = 4096;

void bytes(benchmark::State &state) {
    state.SetBytesProcessed(state.iterations() * int64_t(SIZE) * SIZE * 4);
}

void FlipYImage(benchmark::State &state) {
    Image image = noiseImage(SIZE);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.flipY());
    bytes(state);
}
BENCHMARK(FlipYImage);

void FlipXImage(benchmark::State &state) {
    Image image = noiseImage(SIZE);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.flipX());
    bytes(state);
}
BENCHMARK(FlipXImage);

void RotateImage(benchmark::State &state) {
    Image image = noiseImage(SIZE);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.rotate(int(state.range(0))));
    bytes(state);
}
BENCHMARK(RotateImage)->Arg(1)->Arg(-1)->Arg(2);

void BlendImage(benchmark::State &state) {
    Image dst = noiseImage(SIZE);
    dst.convertToFormat(Image::IMAGE_FORMAT_RGB8);
    Image src = noiseImage(SIZE);
    for (auto _ : state)
        benchmark::DoNotOptimize(dst.blend(src, 0, 0, 0, 0, SIZE, SIZE));
    bytes(state);
}
BENCHMARK(BlendImage);

// A pixman image over a buffer of its own; the destination of every composite.
struct PixmanImage {
    explicit PixmanImage(pixman_format_code_t format) : pixels(size_t(SIZE) * SIZE) {
        std::mt19937 random(2);
        for (uint32_t &p : pixels)
            p = random();
        image = pixman_image_create_bits(format, SIZE, SIZE, pixels.data(), SIZE * 4);
    }
    ~PixmanImage() { pixman_image_unref(image); }

    std::vector<uint32_t> pixels;
    pixman_image_t *image;
};

// The matrix maps destination pixel centres to source ones.
void pixmanTransform(benchmark::State &state, const pixman_transform_t &transform) {
    PixmanImage src(PIXMAN_a8r8g8b8), dst(PIXMAN_a8r8g8b8);
    pixman_image_set_transform(src.image, &transform);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0,
                                 SIZE, SIZE);
        benchmark::DoNotOptimize(dst.pixels.data());
    }
    bytes(state);
}

constexpr pixman_fixed_t ONE = pixman_fixed_1;
constexpr pixman_fixed_t FAR = SIZE * pixman_fixed_1;

void FlipYPixman(benchmark::State &state) {
    pixmanTransform(state, {{{ONE, 0, 0}, {0, -ONE, FAR}, {0, 0, ONE}}});
}
BENCHMARK(FlipYPixman);

void FlipXPixman(benchmark::State &state) {
    pixmanTransform(state, {{{-ONE, 0, FAR}, {0, ONE, 0}, {0, 0, ONE}}});
}
BENCHMARK(FlipXPixman);

void RotatePixman(benchmark::State &state) {
    switch (state.range(0)) {
    case 1: // new (x, y) from old (y, H - 1 - x)
        return pixmanTransform(state, {{{0, ONE, 0}, {-ONE, 0, FAR}, {0, 0, ONE}}});
    case -1: // new (x, y) from old (W - 1 - y, x)
        return pixmanTransform(state, {{{0, -ONE, FAR}, {ONE, 0, 0}, {0, 0, ONE}}});
    default:
        return pixmanTransform(state, {{{-ONE, 0, FAR}, {0, -ONE, FAR}, {0, 0, ONE}}});
    }
}
BENCHMARK(RotatePixman)->Arg(1)->Arg(-1)->Arg(2);

void BlendPixman(benchmark::State &state) {
    PixmanImage src(PIXMAN_a8r8g8b8), dst(PIXMAN_x8r8g8b8);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0,
                                 SIZE, SIZE);
        benchmark::DoNotOptimize(dst.pixels.data());
    }
    bytes(state);
}
BENCHMARK(BlendPixman);

/******************************************************************************\
 *
 * Atlas packing
 *
\******************************************************************************/

constexpr int RECTANGLES = 1000;
constexpr int ATLAS_MAXIMUM = 4096;

struct Rectangles {
    std::vector<int> widths, heights;
    int64_t area = 0;

    Rectangles() {
        std::mt19937 random(3);
        for (int i = 0; i < RECTANGLES; i++) {
            widths.push_back(8 + int(random() % 57));
            heights.push_back(8 + int(random() % 57));
            area += int64_t(widths.back()) * heights.back();
        }
    }
};

const Rectangles &rectangles() {
    static const Rectangles r;
    return r;
}

void fill(benchmark::State &state, int side, int placed) {
    state.counters["side"] = side;
    state.counters["placed"] = placed;
    state.counters["fill"] = double(rectangles().area) / (double(side) * side);
}

// Packs and copies R8 images into a new atlas on every call.
void AtlasImageAtlas(benchmark::State &state) {
    ImageAtlas atlas(Image::IMAGE_FORMAT_R8, 0);
    const Rectangles &r = rectangles();
    for (int i = 0; i < RECTANGLES; i++) {
        Image image;
        image.create2D(r.widths[size_t(i)], r.heights[size_t(i)], Image::IMAGE_FORMAT_R8);
        atlas.addImage(i, image);
    }
    int side = 0;
    for (auto _ : state) {
        std::unique_ptr<Image> image = atlas.create(ATLAS_MAXIMUM);
        side = image ? image->getWidth() : 0;
    }
    int placed = 0;
    for (int i = 0; i < RECTANGLES; i++)
        placed += atlas.isPlaced(i);
    fill(state, side, placed);
}
BENCHMARK(AtlasImageAtlas)->Unit(benchmark::kMillisecond);

// stb_rect_pack into the first side of the same series (2^k, then 2^k * 3 / 2) whose area
// holds the rectangles and that holds them all; 0 when none does.
int stbPack(std::vector<stbrp_rect> &rects, std::vector<stbrp_node> &nodes) {
    const Rectangles &r = rectangles();
    for (int c = 1; c < ATLAS_MAXIMUM; c *= 2) {
        for (int side : {c, c * 3 / 2}) {
            if (int64_t(side) * side < r.area)
                continue;
            for (int i = 0; i < RECTANGLES; i++)
                rects[size_t(i)] = {i, r.widths[size_t(i)], r.heights[size_t(i)], 0, 0, 0};
            stbrp_context context;
            stbrp_init_target(&context, side, side, nodes.data(), side);
            if (stbrp_pack_rects(&context, rects.data(), RECTANGLES))
                return side;
        }
    }
    return 0;
}

void AtlasStbRectPack(benchmark::State &state) {
    std::vector<stbrp_rect> rects(RECTANGLES);
    std::vector<stbrp_node> nodes(ATLAS_MAXIMUM);
    int side = 0;
    for (auto _ : state) {
        side = stbPack(rects, nodes);
        benchmark::DoNotOptimize(rects.data());
    }
    fill(state, side, side ? RECTANGLES : 0);
}
BENCHMARK(AtlasStbRectPack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
