// Fuzz target of the GUI's colour texts: any text gives a colour of components in 0..1, the
// ones that are not six or eight hexadecimal digits (after an optional "#") opaque red.
#include "fuzz/FuzzInput.h"
#include "gui/Gui.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    vec4 color = Gui::getColor(text.c_str());
    for (float c : {color.x, color.y, color.z, color.w})
        FUZZ_CHECK(c >= 0.0f && c <= 1.0f);
    return 0;
}
