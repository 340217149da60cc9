// TGA, PSD, HDR and PNM loading from files: ImageFileTGA, ImageFilePSD, ImageFileHDR and
// ImageFilePPM next to stb_image's stbi_load (stbi_loadf for HDR), on the same 512x512 files in
// the same run: a run-length TGA and a run-length HDR that stb_image_write writes, a raw PSD
// that ImageFilePSD writes and a raw P6 PPM.

#include "image/Image.h"
#include "image/ImageFileHDR.h"
#include "image/ImageFilePPM.h"
#include "image/ImageFilePSD.h"
#include "image/ImageFileTGA.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times loading one picture from disk in four formats, each through two loaders, and reports the
// rate in pixels. The first use of files() writes the inputs, later benchmarks reuse them, and
// static destruction deletes them at normal exit. Ours and Stb hold the timed loops, where each
// iteration opens, decodes and frees; the registered functions only choose the loader and the
// path.
constexpr int SIZE = 512;

// Smooth shading with some detail, RGB8.
std::vector<unsigned char> picture() {
    std::vector<unsigned char> rgb(size_t(SIZE) * SIZE * 3);
    unsigned char *p = rgb.data();
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++, p += 3) {
            p[0] = (unsigned char)(x / 2);
            p[1] = (unsigned char)(y / 2);
            // The shift binds tighter than the mask, so blue moves in steps of 16: x = 300, y =
            // 200 gives 60000 >> 8 = 234, masked to 224.
            p[2] = (unsigned char)((x * y) >> 8 & 0xF0);
        }
    return rgb;
}

std::string pathOf(const char *extension) {
    return "/tmp/velorin_bench_" + std::to_string(getpid()) + extension;
}

// The four files, written once and removed at exit.
struct Files {
    std::string tga = pathOf(".tga"), psd = pathOf(".psd"), hdr = pathOf(".hdr");
    std::string ppm = pathOf(".ppm");

    Files() {
        std::vector<unsigned char> rgb = picture();
        stbi_write_tga(tga.c_str(), SIZE, SIZE, 3, rgb.data()); // run-length by default
        std::vector<float> linear(rgb.size());
        // Byte 255 becomes 4.0 and byte 128 about 0.88, so the HDR file holds values above 1.
        for (size_t i = 0; i < rgb.size(); i++)
            linear[i] = std::pow(rgb[i] / 255.0f, 2.2f) * 4.0f;
        stbi_write_hdr(hdr.c_str(), SIZE, SIZE, 3, linear.data());
        Image image;
        image.create2D(SIZE, SIZE, Image::IMAGE_FORMAT_RGB8);
        std::copy(rgb.begin(), rgb.end(), image.getPixels());
        ImageFilePSD::save(image, psd.c_str());
        if (FILE *file = std::fopen(ppm.c_str(), "wb")) {
            // The maximum of 255 means one byte per sample, and the single newline after it ends
            // the header, so the pixels must follow at once.
            std::fprintf(file, "P6\n%d %d\n255\n", SIZE, SIZE);
            std::fwrite(rgb.data(), 1, rgb.size(), file);
            std::fclose(file);
        }
    }
    ~Files() {
        for (const std::string *path : {&tga, &psd, &hdr, &ppm})
            std::remove(path->c_str());
    }
};

const Files &files() {
    static const Files instance;
    return instance;
}

void pixels(benchmark::State &state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * SIZE * SIZE);
}

// The parameter's type picks the overload of load that takes a path, and the choice is fixed at
// compile time.
template <int (*load)(Image &, const char *)>
void Ours(benchmark::State &state, const std::string &path) {
    for (auto _ : state) {
        Image image;
        benchmark::DoNotOptimize(load(image, path.c_str()));
    }
    pixels(state);
}

void Stb(benchmark::State &state, const std::string &path, bool hdr) {
    for (auto _ : state) {
        int w, h, n;
        // Casting both results to void * gives the conditional one type; the final 0 asks
        // stb_image for no channel conversion.
        void *data = hdr ? static_cast<void *>(stbi_loadf(path.c_str(), &w, &h, &n, 0))
                         : static_cast<void *>(stbi_load(path.c_str(), &w, &h, &n, 0));
        benchmark::DoNotOptimize(data);
        stbi_image_free(data);
    }
    pixels(state);
}

void TgaImageFile(benchmark::State &state) {
    // files() runs while the arguments are evaluated, so writing the inputs stays outside the
    // timed loop.
    Ours<ImageFileTGA::load>(state, files().tga);
}
BENCHMARK(TgaImageFile);

void TgaStbImage(benchmark::State &state) {
    Stb(state, files().tga, false);
}
BENCHMARK(TgaStbImage);

void PsdImageFile(benchmark::State &state) {
    Ours<ImageFilePSD::load>(state, files().psd);
}
BENCHMARK(PsdImageFile);

void PsdStbImage(benchmark::State &state) {
    Stb(state, files().psd, false);
}
BENCHMARK(PsdStbImage);

void HdrImageFile(benchmark::State &state) {
    Ours<ImageFileHDR::load>(state, files().hdr);
}
BENCHMARK(HdrImageFile);

void HdrStbImage(benchmark::State &state) {
    Stb(state, files().hdr, true);
}
BENCHMARK(HdrStbImage);

void PpmImageFile(benchmark::State &state) {
    Ours<ImageFilePPM::load>(state, files().ppm);
}
BENCHMARK(PpmImageFile);

void PpmStbImage(benchmark::State &state) {
    Stb(state, files().ppm, false);
}
BENCHMARK(PpmStbImage);

} // namespace

BENCHMARK_MAIN();
