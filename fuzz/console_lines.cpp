// Fuzz target of the text printed into the on-screen console (log reports, script prints): the
// first bytes choose the window width, the font size and the colour slot; the rest is printed.
// Whatever the text and however narrow the column, printing ends, and text without carriage
// returns, line feeds or escapes is only broken into lines: joined again, it is the text, less
// the sequences that decode to 0.

#include "engine/WidgetConsole.h"
#include "fuzz/FuzzInput.h"
#include "render/core/NULLGui.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int width = input.byte() * 4;
    int font_size = 4 + input.byte() % 29;
    int color = input.byte() % 6;
    std::string text = input.rest();

    // The GUI keeps the fonts it has loaded: the font file is read once per process.
    static NULLGui gui;
    gui.setSize(width, 480);
    WidgetConsole console(&gui, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font_size);
    console.addLine(text.c_str(), color);

    std::string joined;
    for (int i = 0; i < console.getNumLines(); i++)
        joined += console.getLineText(i);
    std::vector<unsigned int> codes;
    for (const char *s = text.c_str(); *s;) {
        unsigned int code;
        s += String::utf8ToUnicode(s, code);
        if (code == '\r' || code == '\n' || code == 27)
            return 0;
        if (code != 0)
            codes.push_back(code);
    }
    codes.push_back(0);
    FUZZ_CHECK(joined == String::unicodeToUtf8(codes.data()).get());
    return 0;
}
