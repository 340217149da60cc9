// Fuzz target of the DDS reader. The input becomes a file that ImageFileDDS::info, load and
// load from level 1 read; an image that loads is saved (when its type and format can be) and
// must load again with the same bytes.
#include "image/Image.h"
#include "image/ImageFileDDS.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const std::string &inputPath() {
    static const std::string path = "/dev/shm/velorin_fuzz_dds_" + std::to_string(getpid()) + ".dds";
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
    writeInput(data, size);
    Image image;
    ImageFileDDS::info(image, inputPath().c_str());
    ImageFileDDS::load(image, inputPath().c_str(), 1);
    if (ImageFileDDS::load(image, inputPath().c_str()) &&
        ImageFileDDS::save(image, inputPath().c_str())) {
        Image again;
        if (!ImageFileDDS::load(again, inputPath().c_str()) || again.getSize() != image.getSize() ||
            again.getType() != image.getType() || again.getFormat() != image.getFormat() ||
            std::memcmp(again.getPixels(), image.getPixels(), image.getSize()) != 0)
            __builtin_trap();
    }
    return 0;
}
