// Fuzz target of the DDS reader. The input becomes a file that ImageFileDDS::info, load and
// load from level 1 read; an image that loads is saved (when its type and format can be) and
// must load again with the same bytes.
#include "fuzz/FuzzInput.h"
#include "image/Image.h"
#include "image/ImageFileDDS.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile input(data, size, "dds");
    Image image;
    ImageFileDDS::info(image, input.get());
    ImageFileDDS::load(image, input.get(), 1);
    if (ImageFileDDS::load(image, input.get()) &&
        ImageFileDDS::save(image, input.get())) {
        Image again;
        FUZZ_CHECK(ImageFileDDS::load(again, input.get()));
        FUZZ_CHECK(again.getSize() == image.getSize() && again.getType() == image.getType() &&
                   again.getFormat() == image.getFormat());
        FUZZ_CHECK(std::memcmp(again.getPixels(), image.getPixels(), image.getSize()) == 0);
    }
    return 0;
}
