// Fuzz target of the TrueType face. The first byte chooses a pixel size (1 to 64); the rest
// becomes a ".ttf" file that FontTTFFace opens through FreeType. A face that opens measures a
// text of every kind of character; an unloaded one measures nothing. Drawing renders and packs
// the glyphs of both text forms, colour sequences among them.
#include "fuzz/FuzzInput.h"
#include "render/core/NULLFontTTF.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int pixels = input.byte() % 64 + 1;
    TempFile file(input.remaining(), input.left(), "ttf");
    NULLFontTTFFace face(file.get());
    int width = -1;
    int height = -1;
    face.getSize(pixels, "Ag\t\xc3\xa9\x1b[31m|\r\n \xe2\x82\xac", width, height);
    if (!face.isLoaded())
        FUZZ_CHECK(width == -1 && height == -1 && face.getHeight(pixels) == 0);
    else
        FUZZ_CHECK(width >= 0 && height > 0);
    const unsigned int codes[] = {'W', 0x3a9, 0x10ffff, 0xffffffffu, 0};
    face.getSize(pixels, codes, width, height);
    face.getWidth(pixels, 0x20ac);
    const unsigned char color[4] = {255, 128, 0, 255};
    face.setOutline(1);
    face.render(3, 4, pixels, color, "Ag\t\xc3\xa9\x1b[31m|\x1b[99999999999m\r\n 0189\x1b");
    face.render(0, 0, pixels, color, codes);
    face.clear();
    return 0;
}
