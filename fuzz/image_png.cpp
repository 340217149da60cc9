// Fuzz target of the PNG reader. The input is loaded as a memory block and as a file; a
// picture that loads is saved and must load again with the same pixels.
#include "image/Image.h"
#include "image/ImageFilePNG.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const std::string &inputPath() {
    static const std::string path = "/dev/shm/velorin_fuzz_png_" + std::to_string(getpid()) + ".png";
    return path;
}

void writeInput(const uint8_t *data, size_t size) {
    FILE *file = std::fopen(inputPath().c_str(), "wb");
    if (!file)
        __builtin_trap();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Image image;
    int loaded = ImageFilePNG::load(image, data, size);
    writeInput(data, size);
    Image from_file;
    if (ImageFilePNG::load(from_file, inputPath().c_str()) != loaded)
        __builtin_trap();
    if (loaded && image.getSize() <= (1 << 20)) {
        if (!ImageFilePNG::save(image, inputPath().c_str()))
            __builtin_trap();
        Image again;
        if (!ImageFilePNG::load(again, inputPath().c_str()) || again.getSize() != image.getSize() ||
            std::memcmp(again.getPixels(), image.getPixels(), image.getSize()) != 0)
            __builtin_trap();
    }
    return 0;
}
