// Fuzz target of the HDR reader. The input becomes a file that ImageFileHDR::load reads; a load
// either gives an image or fails with a cleared one.
#include "fuzz/FuzzInput.h"
#include "image/Image.h"
#include "image/ImageFileHDR.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile input(data, size, "hdr");
    Image image;
    int loaded = ImageFileHDR::load(image, input.get());
    FUZZ_CHECK(loaded == image.isLoaded());
    return 0;
}
