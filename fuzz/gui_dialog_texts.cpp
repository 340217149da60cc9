// Fuzz target of the texts the GUI's dialogs read: the input's first line goes to the colour
// dialog's web colour, the rest to its palette. Every colour stays in 0..1, the web colour is
// six or eight hexadecimal digits that read back to themselves, and the palette text lists 16
// entries of "#" and six or eight digits.

#include "fuzz/FuzzInput.h"
#include "gui/WidgetDialogColor.h"
#include "render/core/NULLGui.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool dialogHexDigits(const std::string &text) {
    if (text.size() != 6 && text.size() != 8)
        return false;
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The dialog and its font are made once per process.
    static NULLGui gui;
    static WidgetDialogColor dialog(&gui);
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t line = input.find('\n');
    const std::string web = input.substr(0, line);
    const std::string palette = line == std::string::npos ? "" : input.substr(line + 1);

    dialog.setWebColor(web.c_str());
    for (int c = 0; c < 4; c++)
        FUZZ_CHECK(dialog.getColor()[c] >= 0.0f && dialog.getColor()[c] <= 1.0f);
    const std::string shown = dialog.getWebColor();
    FUZZ_CHECK(dialogHexDigits(shown));
    dialog.setWebColor(shown.c_str());
    FUZZ_CHECK(shown == dialog.getWebColor());

    dialog.setPaletteColors(palette.c_str());
    const std::string text = dialog.getPaletteColors();
    size_t at = 0;
    for (int i = 0; i < WidgetDialogColor::NUM_SWATCHES; i++) {
        const size_t end = text.find(';', at);
        FUZZ_CHECK(end != std::string::npos && text[at] == '#');
        FUZZ_CHECK(dialogHexDigits(text.substr(at + 1, end - at - 1)));
        at = end + 1;
    }
    FUZZ_CHECK(at == text.size());
    return 0;
}
