// Fuzz target of word-wrapped text. Two leading bytes choose the wrapping width and one the
// size; the rest is the text. Words cover only the glyphs that exist, in order, each on the
// layout's lines at x 0 or more; the extent is never negative; drawing gives the font only
// non-empty runs.
#include "fuzz/FuzzFont.h"
#include "gui/FontWrap.h"
#include "math/Vec4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int width = input.byte() | input.byte() << 8;
    const int pixels = input.byte();
    const std::string text = input.rest();

    FuzzFont font;
    FontWrap wrap;
    int height = 0;
    wrap.parse(&font, pixels, vec4(1.0f), text.c_str(), width, height);
    FUZZ_CHECK(width >= 0 && height >= 0);
    int end = 0;
    for (const FontWrap::Word &word : wrap.getWords()) {
        FUZZ_CHECK(word.first >= end && word.first < word.end);
        FUZZ_CHECK(word.end <= wrap.getGlyphs().size() && word.x >= 0 && word.y >= 0);
        end = word.end;
    }
    wrap.setColor(vec4(0.25f));
    wrap.render(&font, -5, 7);
    return 0;
}
