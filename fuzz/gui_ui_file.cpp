// Fuzz target of user-interface files: the bytes are read as a UI file into a Gui of the null
// back end; every top-level widget is added to the Gui, which arranges and draws them over a
// few frames with the mouse pressed and moved over them, then the loader deletes them all. A
// file that loads keeps its records in range: every callback's event is a GUI_* event and its
// widget, when it names one, one the file made; afterwards the Gui holds what it held before.

#include "fuzz/FuzzGuiModule.h"
#include "gui/UserInterface.h"
#include "render/core/NULLGui.h"

#include <set>

namespace {

constexpr const char *UI_FUZZ_INPUT = "fuzz_gui_ui_file.ui";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzBufferFile(UI_FUZZ_INPUT, data, size);
    // The font file is read once per process.
    static NULLGui gui;
    gui.setSize(320, 200);
    const int before = gui.getNumChilds();
    {
        UserInterface ui(&gui, UI_FUZZ_INPUT);
        std::set<const Widget *> made;
        for (int i = 0; i < ui.getNumWidgets(); i++) {
            FUZZ_CHECK(ui.getWidget(i) != nullptr);
            FUZZ_CHECK(made.insert(ui.getWidget(i)).second);
        }
        for (int i = 0; i < ui.getNumWidgets(); i++) {
            for (int j = 0; j < ui.getNumCallbacks(i); j++) {
                FUZZ_CHECK(ui.getCallback(i, j) >= 0 && ui.getCallback(i, j) < GUI_NUM_CALLBACKS);
                Widget *widget = ui.getCallbackWidgetData(i, j);
                FUZZ_CHECK(widget == nullptr || made.count(widget) == 1);
            }
            if (ui.getWidget(i)->getParent() == nullptr)
                gui.addChild(ui.getWidget(i), ui.getWidget(i)->getFlags());
        }
        const int mouse[][3] = {{10, 10, 0}, {40, 20, 1}, {60, 40, 1}, {60, 40, 0}, {160, 100, 0}};
        for (const int *at : mouse) {
            gui.update(0.1f);
            gui.render(at[0], at[1], at[2], 0);
        }
        ui.updateWidgets();
    }
    FUZZ_CHECK(gui.getNumChilds() == before);
    gui.render(300, 190, 0, 0);
    return 0;
}
