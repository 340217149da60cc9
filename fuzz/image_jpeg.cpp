// Fuzz target of the JPEG reader. The input is loaded as a memory block and as a file; a
// picture that loads is saved and must load again at the same size.
#include "image/Image.h"
#include "image/ImageFileJPEG.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const std::string &inputPath() {
    static const std::string path = "/dev/shm/velorin_fuzz_jpeg_" + std::to_string(getpid()) + ".jpg";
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
    int loaded = ImageFileJPEG::load(image, data, size);
    writeInput(data, size);
    Image from_file;
    if (ImageFileJPEG::load(from_file, inputPath().c_str()) != loaded)
        __builtin_trap();
    if (loaded && image.getSize() <= (1 << 16)) {
        if (!ImageFileJPEG::save(image, inputPath().c_str(), 0.75f))
            __builtin_trap();
        Image again;
        if (!ImageFileJPEG::load(again, inputPath().c_str()) || again.getWidth() != image.getWidth() ||
            again.getHeight() != image.getHeight() || again.getFormat() != image.getFormat())
            __builtin_trap();
    }
    return 0;
}
