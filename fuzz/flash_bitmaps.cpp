// Fuzz target of the bitmap readers. The input is a movie's data after its 8-byte header
// (version 6): the JPEG clean-up first runs in place over a copy of the whole input, then the
// null back end's renderer loads it (JPEGTables, DefineBits, DefineBitsJPEG2 to 4 and
// DefineBitsLossless 1 and 2). Every bitmap that decoded holds a 2D image of one mipmap; the
// readers that add alpha leave RGBA8.
#include "flash/FlashCharacterBitmap.h"
#include "fuzz/FuzzFlash.h"
#include "render/core/NULLFlash.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<unsigned char> copy(data, data + size);
    FlashCharacterBitmap::parse_jpeg_data(copy.data(), static_cast<int>(copy.size()));
    FuzzMovie movie(data, size, 6);
    NULLFlash flash;
    flash.load(movie.get());
    for (int id = 0; id < 65536; id++) {
        FlashCharacter *character = flash.getCharacter(id);
        if (!character || character->getType() != FlashCharacter::TYPE_BITMAP)
            continue;
        const Image &image = static_cast<FlashCharacterBitmap *>(character)->getImage();
        if (!image.isLoaded())
            continue;
        FUZZ_CHECK(image.getType() == Image::IMAGE_2D && image.getNumMipmaps() == 1);
        FUZZ_CHECK(image.getWidth() >= 1 && image.getHeight() >= 1);
    }
    return 0;
}
