// Fuzz target of the SGI reader. The input becomes a file that ImageFileSGI::load reads; a load
// either gives an image or fails with a cleared one.
#include "fuzz/FuzzInput.h"
#include "image/Image.h"
#include "image/ImageFileSGI.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile input(data, size, "sgi");
    Image image;
    int loaded = ImageFileSGI::load(image, input.get());
    FUZZ_CHECK(loaded == image.isLoaded());
    return 0;
}
