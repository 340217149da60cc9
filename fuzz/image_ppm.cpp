// Fuzz target of the PPM reader. The input becomes a file that ImageFilePPM::load reads; a load
// either gives an image or fails with a cleared one.
#include "fuzz/FuzzInput.h"
#include "image/Image.h"
#include "image/ImageFilePPM.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile input(data, size, "ppm");
    Image image;
    int loaded = ImageFilePPM::load(image, input.get());
    FUZZ_CHECK(loaded == image.isLoaded());
    return 0;
}
