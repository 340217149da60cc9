// Fuzz target of the JPEG reader. The input is loaded as a memory block and as a file; a
// picture that loads is saved and must load again at the same size.
//
// A file that ends early still loads (the reader completes it), so a few hundred bytes can
// announce a 65500 x 65500 picture and have it allocated; inputs whose frame header asks for
// more than 16 million pixels are skipped, as they would only measure the allocator.
#include "fuzz/FuzzInput.h"
#include "image/Image.h"
#include "image/ImageFileJPEG.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The size of the first frame header, found as libjpeg finds it: marker segments from the
// start, skipping stray bytes between them.
uint64_t framePixels(const uint8_t *data, size_t size) {
    size_t at = 2;
    while (at + 9 <= size) {
        uint8_t marker = data[at + 1];
        if (data[at] != 0xFF || marker == 0xFF) {
            at++;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC)
            return uint64_t(data[at + 5] << 8 | data[at + 6]) * (data[at + 7] << 8 | data[at + 8]);
        at += marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)
                  ? 2
                  : 2 + size_t(data[at + 2] << 8 | data[at + 3]);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (framePixels(data, size) > (1u << 24))
        return 0;
    Image image;
    int loaded = ImageFileJPEG::load(image, data, size);
    TempFile input(data, size, "jpg");
    Image from_file;
    FUZZ_CHECK(ImageFileJPEG::load(from_file, input.get()) == loaded);
    if (loaded && image.getSize() <= (1 << 16)) {
        FUZZ_CHECK(ImageFileJPEG::save(image, input.get(), 0.75f));
        Image again;
        FUZZ_CHECK(ImageFileJPEG::load(again, input.get()));
        FUZZ_CHECK(again.getWidth() == image.getWidth() && again.getHeight() == image.getHeight() &&
                   again.getFormat() == image.getFormat());
    }
    return 0;
}
