// DDS loading: ImageFileDDS next to OpenImageIO on the same files in the same run, a plain
// RGBA8 1024x1024 picture with its 11 mipmap levels and a DXT5 one; both sides read every level
// into memory allocated for the load. (OpenImageIO decodes the DXT5 blocks, we keep them, so the
// second pair measures different work and is shown for scale only.)

#include "image/Image.h"
#include "image/ImageFileDDS.h"

#include <OpenImageIO/imageio.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 1024;
constexpr int LEVELS = 11;

std::string save(int format) {
    Image image;
    image.create2D(SIZE, SIZE, format, LEVELS);
    unsigned char *data = image.getPixels();
    for (size_t i = 0; i < image.getSize(); i++)
        data[i] = (unsigned char)(i * 7 + (i >> 12));
    std::string path =
        "/tmp/velorin_bench_" + std::to_string(getpid()) + "_" + image.getFormatName() + ".dds";
    ImageFileDDS::save(image, path.c_str());
    return path;
}

const std::string &plain() {
    static const std::string path = save(Image::IMAGE_FORMAT_RGBA8);
    return path;
}

const std::string &compressed() {
    static const std::string path = save(Image::IMAGE_FORMAT_DXT5);
    return path;
}

void pixels(benchmark::State &state) {
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

void loadImageFile(benchmark::State &state, const std::string &path) {
    for (auto _ : state) {
        Image image;
        benchmark::DoNotOptimize(ImageFileDDS::load(image, path.c_str()));
    }
    pixels(state);
}

// OpenImageIO reads one mipmap level per call: every level, one after another, as RGBA8.
void loadOpenImageIO(benchmark::State &state, const std::string &path) {
    size_t total = 0;
    for (int level = 0; level < LEVELS; level++)
        total += size_t(SIZE >> level) * size_t(SIZE >> level) * 4;
    for (auto _ : state) {
        std::vector<unsigned char> buffer(total);
        auto input = OIIO::ImageInput::open(path);
        unsigned char *data = buffer.data();
        for (int level = 0; level < LEVELS; level++) {
            if (!input->read_image(0, level, 0, -1, OIIO::TypeDesc::UINT8, data))
                state.SkipWithError("OpenImageIO can't read a level");
            data += size_t(SIZE >> level) * size_t(SIZE >> level) * 4;
        }
        input->close();
        benchmark::DoNotOptimize(buffer.data());
    }
    pixels(state);
}

void DdsPlainImageFile(benchmark::State &state) {
    loadImageFile(state, plain());
}
BENCHMARK(DdsPlainImageFile);

void DdsPlainOpenImageIO(benchmark::State &state) {
    loadOpenImageIO(state, plain());
}
BENCHMARK(DdsPlainOpenImageIO);

void DdsDxt5ImageFile(benchmark::State &state) {
    loadImageFile(state, compressed());
}
BENCHMARK(DdsDxt5ImageFile);

void DdsDxt5OpenImageIO(benchmark::State &state) {
    loadOpenImageIO(state, compressed());
}
BENCHMARK(DdsDxt5OpenImageIO);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(plain().c_str());
    std::remove(compressed().c_str());
    return 0;
}
