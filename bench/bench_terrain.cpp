// Loading a 4097 x 4097 terrain and touching every surface (so that every surface record is read
// and decoded) next to libpng reading the same heights as a 16-bit grey PNG, in the same run.

#include "render/resources/Terrain.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 4097;
constexpr float SCALE = 200.0f;

// A repeatable height pattern, wrapped to 16 bits. At x = 100, y = 200 it is 3700 + 18200 + 312 =
// 22212. The largest sum, at x = y = 4096, is 786432, well within an int before the mask.
unsigned short sample(int x, int y) {
    return (unsigned short)((x * 37 + y * 91 + ((x * y) >> 6)) & 0xFFFF);
}

struct Files {
    std::string terrain;
    std::string png;

    Files() {
        // The process id keeps two runs at the same time from sharing files.
        std::string base = "/tmp/velorin_bench_" + std::to_string(getpid());
        terrain = base + ".terrain";
        png = base + ".png";
        std::vector<unsigned short> pixels(size_t(SIZE) * SIZE);
        Terrain t(SIZE, SIZE, 1.0f, SCALE);
        for (int y = 0; y < SIZE; y++) {
            for (int x = 0; x < SIZE; x++) {
                pixels[size_t(y) * SIZE + x] = sample(x, y);
                // Maps 0 to 65535 onto 0 to SCALE, so both files hold the same heights.
                t.setHeight(x, y, float(sample(x, y)) * SCALE / 65535.0f);
            }
        }
        t.save(terrain.c_str());
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = image.height = SIZE;
        image.format = PNG_FORMAT_LINEAR_Y;
        png_image_write_to_file(&image, png.c_str(), 0, pixels.data(), 0, nullptr);
    }
    ~Files() {
        std::remove(terrain.c_str());
        std::remove(png.c_str());
        // Also removes the names with 0000 to 003f appended. Removing a name that does not exist
        // only returns an error, which is ignored.
        for (int n = 0; n < 64; n++) {
            char digits[8];
            std::snprintf(digits, sizeof(digits), "%04x", n);
            std::remove((terrain + digits).c_str());
        }
    }
};

const Files &files() {
    // Made on the first call and shared by both benchmarks; its destructor deletes the files at
    // normal exit.
    static const Files made;
    return made;
}

void samples(benchmark::State &state) {
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

void TerrainLoadAndTouch(benchmark::State &state) {
    const Files &f = files();
    for (auto _ : state) {
        // Built inside the loop, so every iteration loads again, and destruction is timed too.
        Terrain terrain(f.terrain.c_str());
        float sum = 0.0f;
        for (int y = 0; y < SIZE; y += 256) {
            for (int x = 0; x < SIZE; x += 256)
                sum += terrain.getHeight(x + 1, y + 1);
        }
        benchmark::DoNotOptimize(sum);
    }
    samples(state);
}
BENCHMARK(TerrainLoadAndTouch)->Unit(benchmark::kMillisecond);

void TerrainLibpngRead(benchmark::State &state) {
    const Files &f = files();
    std::vector<unsigned short> pixels(size_t(SIZE) * SIZE);
    for (auto _ : state) {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_file(&image, f.png.c_str());
        // The begin call fills in the file's own format, so the wanted 16-bit linear grey must be
        // set after it and before the finish call.
        image.format = PNG_FORMAT_LINEAR_Y;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    samples(state);
}
BENCHMARK(TerrainLibpngRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
