// Fuzz target of the PSD reader. The input becomes a file that ImageFilePSD::load reads; an
// image that loads is saved and must load again with the same bytes.
#include "fuzz/FuzzInput.h"
#include "image/Image.h"
#include "image/ImageFilePSD.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile input(data, size, "psd");
    Image image;
    if (ImageFilePSD::load(image, input.get()) && ImageFilePSD::save(image, input.get())) {
        Image again;
        FUZZ_CHECK(ImageFilePSD::load(again, input.get()));
        FUZZ_CHECK(again.getSize() == image.getSize() && again.getType() == image.getType() &&
                   again.getFormat() == image.getFormat());
        FUZZ_CHECK(std::memcmp(again.getPixels(), image.getPixels(), image.getSize()) == 0);
    }
    return 0;
}
