// Fuzz target of a Gui's resource file and dictionary readers: the bytes are read as "gui.rc"
// and as a dictionary file. Speeds stay at least 1e-6 (never NaN), every text translates to a
// text, and a collection made after the reading writes a dictionary that reads back.

#include "fuzz/FuzzGuiModule.h"
#include "render/core/NULLGui.h"

#include <cstring>

namespace {

constexpr const char *FUZZ_INPUT = "fuzz_gui_input.xml";
constexpr const char *FUZZ_OUTPUT = "fuzz_gui_output.xml";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzBufferFile(FUZZ_INPUT, data, size);
    NULLGui gui;
    gui.setResource(FUZZ_INPUT);
    for (float speed : {gui.getExposeSpeed(), gui.getFadeInSpeed(), gui.getFadeOutSpeed()})
        FUZZ_CHECK(speed >= 1e-6f);
    if (gui.loadDictionary(FUZZ_INPUT)) {
        for (const char *text : {"", "Open", "msg", "src"})
            FUZZ_CHECK(gui.translate(text) != nullptr);
    }
    fuzzBufferFile(FUZZ_OUTPUT, nullptr, 0);
    FUZZ_CHECK(gui.saveDictionary(FUZZ_OUTPUT) == 1);
    gui.translate("Open");
    gui.clearDictionary();
    FUZZ_CHECK(gui.loadDictionary(FUZZ_OUTPUT) == 1);
    FUZZ_CHECK(strcmp(gui.translate("Open"), "Open") == 0);
    return 0;
}
