// Fuzz target of the bitmap font. The input becomes a TGA image of 16 x 8 character cells that
// FontTextureGlyphs measures; a font that loads measures a text of every kind of character
// within its cells.
#include "fuzz/FuzzInput.h"
#include "gui/FontTextureGlyphs.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile file(data, size, "tga");
    FontTextureGlyphs glyphs(file.get());
    int width = 0;
    int height = 0;
    glyphs.getSize("0123456789 Ag\t\xc3\xa9\x1b[1m|\r\n\x7f", width, height);
    FUZZ_CHECK(height == 2 * glyphs.getHeight());
    const unsigned int codes[] = {'W', 0x3a9, 127, 0xffffffffu, 0};
    glyphs.getSize(codes, width, height);
    int cell = glyphs.getCellSize();
    FUZZ_CHECK(cell >= 1);
    for (int code = 0; code < FontTextureGlyphs::NUM_CODES; code++)
        FUZZ_CHECK(glyphs.getGlyph(code).width <= cell);
    FUZZ_CHECK(glyphs.get_scale(16) > 0.0f);
    return 0;
}
