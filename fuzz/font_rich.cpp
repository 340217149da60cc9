// Fuzz target of rich text. Four leading bytes choose the scale (0 not a number, 1 infinite,
// else n / 32), the wrapping width (two bytes; wrapping is off at 0xffff), and the base size
// and spacings; the rest is the markup. Whatever the markup, the layout's records index only
// what exists, sizes stay in their 16-bit field, the extent is never negative, and drawing
// (grid lines included) gives the font only non-empty runs.
#include "fuzz/FuzzFont.h"
#include "gui/FontRich.h"
#include "math/Vec4.h"
#include "render/core/NULLFfp.h"

#include <cmath>
#include <limits>

namespace {

void fuzzCheckRich(const FontRich &rich) {
    const auto &glyphs = rich.getGlyphs();
    const auto &words = rich.getWords();
    const auto &tables = rich.getTables();
    for (const FontRich::Glyph &glyph : glyphs)
        FUZZ_CHECK(glyph.font != nullptr && glyph.size >= 0 && glyph.size <= FontRich::MAX_SIZE);
    for (const FontRich::Word &word : words)
        FUZZ_CHECK(word.first >= 0 && word.first <= word.end && word.end <= glyphs.size());
    for (const FontRich::Line &line : rich.getLines()) {
        FUZZ_CHECK(line.first >= 0 && line.first <= line.end && line.end <= words.size());
        FUZZ_CHECK(line.table >= -1 && line.table < tables.size());
        if (line.table != -1) {
            const FontRich::Table &table = tables[line.table];
            FUZZ_CHECK(line.row >= 0 && line.row < table.rows.size());
            FUZZ_CHECK(line.column >= 0 && line.column < table.columns.size());
        }
    }
    for (int i = 0; i < tables.size(); i++)
        FUZZ_CHECK(tables[i].index == i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static NULLFfp ffp;
    FuzzInput input(data, size);
    const unsigned char scale_byte = input.byte();
    const float scale = scale_byte == 0   ? std::numeric_limits<float>::quiet_NaN()
                        : scale_byte == 1 ? std::numeric_limits<float>::infinity()
                                          : float(scale_byte) / 32.0f;
    const int wrap = input.byte() | input.byte() << 8;
    const unsigned char options = input.byte();
    const std::string markup = input.rest();

    FuzzFont font;
    FontRich rich(nullptr);
    rich.setHSpacing(int(options & 3) - 1);
    rich.setVSpacing(int(options >> 2 & 3) - 1);
    int width = wrap == 0xffff ? -7 : wrap, height = -9;
    rich.parse(&font, (options >> 4) * 5, scale, wrap != 0xffff, vec4(1.0f), markup.c_str(),
               width, height);
    fuzzCheckRich(rich);
    if (rich.getGlyphs().size() != 0)
        FUZZ_CHECK(width >= 0 && height >= 0);
    int x = 0, y = 0, box_width = -1, box_height = -1;
    rich.getBounds(x, y, box_width, box_height);
    FUZZ_CHECK(box_width >= 0 && box_height >= 0);
    ffp.enable(0);
    rich.modulateColor(vec4(0.5f));
    rich.render(3, 4);
    ffp.disable();
    return 0;
}
