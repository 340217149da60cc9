// Fuzz target of the TGA reader. The input becomes a file that ImageFileTGA::load reads; an
// image that loads is saved and must load again with the same bytes.
#include "fuzz/FuzzInput.h"
#include "image/Image.h"
#include "image/ImageFileTGA.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile input(data, size, "tga");
    Image image;
    if (ImageFileTGA::load(image, input.get()) && ImageFileTGA::save(image, input.get())) {
        Image again;
        FUZZ_CHECK(ImageFileTGA::load(again, input.get()));
        FUZZ_CHECK(again.getSize() == image.getSize() && again.getType() == image.getType() &&
                   again.getFormat() == image.getFormat());
        FUZZ_CHECK(std::memcmp(again.getPixels(), image.getPixels(), image.getSize()) == 0);
    }
    return 0;
}
