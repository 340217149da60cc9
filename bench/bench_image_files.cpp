// PNG and JPEG loading from memory: ImageFilePNG and ImageFileJPEG next to libpng's and
// libjpeg's own simplest use and stb_image, on the same 512x512 pictures in the same run. Every
// side allocates the pixels it decodes into on each load, as ours creates its image.

#include "image/Image.h"
#include "image/ImageFileJPEG.h"
#include "image/ImageFilePNG.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Times decoding of one PNG and one JPEG from byte arrays. picture() encodes each through a
// temporary file, and png() and jpeg() keep the bytes until the process ends, so the decoders of a
// format all read the same input. Each iteration also creates and releases its output, and the
// rate is counted in pixels.
constexpr int SIZE = 512;

// A smooth picture with some detail, saved by our writers and read back as file bytes.
Bytes picture(bool jpeg) {
    Image image;
    image.create2D(SIZE, SIZE, Image::IMAGE_FORMAT_RGB8);
    unsigned char *p = image.getPixels();
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++, p += 3) {
            p[0] = (unsigned char)(x / 2);
            p[1] = (unsigned char)(y / 2);
            // The shifted product reaches 1020 at x = y = 511 and the cast keeps its low 8 bits,
            // 252, so blue wraps round across the picture.
            p[2] = (unsigned char)((x * y) >> 8);
        }
    std::string path = "/tmp/velorin_bench_" + std::to_string(getpid()) + (jpeg ? ".jpg" : ".png");
    if (jpeg)
        ImageFileJPEG::save(image, path.c_str(), 0.9f);
    else
        ImageFilePNG::save(image, path.c_str());
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration, and {} makes
    // the end-of-stream iterator.
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());
    return bytes;
}

const Bytes &png() {
    static const Bytes bytes = picture(false);
    return bytes;
}

const Bytes &jpeg() {
    static const Bytes bytes = picture(true);
    return bytes;
}

void pixels(benchmark::State &state) {
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

void PngImageFile(benchmark::State &state) {
    for (auto _ : state) {
        Image image;
        benchmark::DoNotOptimize(ImageFilePNG::load(image, png().data(), png().size()));
    }
    pixels(state);
}
BENCHMARK(PngImageFile);

void PngLibpng(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<unsigned char> buffer(SIZE * SIZE * 3);
        // libpng's simplified API requires the opaque pointer to be null and the version set
        // before the read begins.
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png().data(), png().size());
        // The output format is chosen between the two calls: the first has read the header, the
        // second converts to what is set here.
        image.format = PNG_FORMAT_RGB;
        // Stride 0 means rows packed without padding, 512 * 3 = 1536 bytes each, which fills the
        // buffer exactly.
        png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
    pixels(state);
}
BENCHMARK(PngLibpng);

void PngStbImage(benchmark::State &state) {
    for (auto _ : state) {
        int w, h, n;
        unsigned char *data = stbi_load_from_memory(png().data(), int(png().size()), &w, &h, &n, 0);
        benchmark::DoNotOptimize(data);
        stbi_image_free(data);
    }
    pixels(state);
}
BENCHMARK(PngStbImage);

void JpegImageFile(benchmark::State &state) {
    for (auto _ : state) {
        Image image;
        benchmark::DoNotOptimize(ImageFileJPEG::load(image, jpeg().data(), jpeg().size()));
    }
    pixels(state);
}
BENCHMARK(JpegImageFile);

void JpegLibjpeg(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<unsigned char> buffer(SIZE * SIZE * 3);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr error;
        // The error manager must be in place before the decompressor is created, since creation
        // can already report through it; the standard one ends the process on a fatal error.
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg().data(), jpeg().size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // output_scanline counts the rows already delivered, so row 2 starts at 2 * 512 * 3 =
            // 3072; the step relies on a picture 512 wide with three channels.
            JSAMPROW row = buffer.data() + size_t(cinfo.output_scanline) * SIZE * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(buffer.data());
    }
    pixels(state);
}
BENCHMARK(JpegLibjpeg);

void JpegStbImage(benchmark::State &state) {
    for (auto _ : state) {
        int w, h, n;
        unsigned char *data =
            stbi_load_from_memory(jpeg().data(), int(jpeg().size()), &w, &h, &n, 0);
        benchmark::DoNotOptimize(data);
        stbi_image_free(data);
    }
    pixels(state);
}
BENCHMARK(JpegStbImage);

} // namespace

BENCHMARK_MAIN();
