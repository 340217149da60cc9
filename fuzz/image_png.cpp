// Fuzz target of the PNG reader. The input is loaded as a memory block and as a file; a
// picture that loads is saved and must load again with the same pixels.
#include "fuzz/FuzzInput.h"
#include "image/Image.h"
#include "image/ImageFilePNG.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Image image;
    int loaded = ImageFilePNG::load(image, data, size);
    TempFile input(data, size, "png");
    Image from_file;
    FUZZ_CHECK(ImageFilePNG::load(from_file, input.get()) == loaded);
    if (loaded && image.getSize() <= (1 << 20)) {
        FUZZ_CHECK(ImageFilePNG::save(image, input.get()));
        Image again;
        FUZZ_CHECK(ImageFilePNG::load(again, input.get()));
        FUZZ_CHECK(again.getSize() == image.getSize() &&
                   std::memcmp(again.getPixels(), image.getPixels(), image.getSize()) == 0);
    }
    return 0;
}
