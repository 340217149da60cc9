// Fuzz target: the bytes as a user-interface file that a script loads with
// engine.gui.addUserInterface, once without a prefix and once with "p_", in an interpreter that
// holds the core library and the GUI script module alone, over the engine's Gui of the null back
// end. The script declares a few variables and callback functions of names a file may use (of 0
// to 3 arguments), walks the records through UserInterface, fires every event of every widget
// and lets the module run them, then removes both. Every call must end with the value stack
// empty, and the Gui must hold as many widgets as before.

#include "fuzz/FuzzGuiModule.h"
#include "fuzz/ReusedInterpreter.h"

#include <string>

namespace {

constexpr const char *UI_SCRIPT_INPUT = "fuzz_gui_user_interface.ui";

const char *const UI_SCRIPT_PROGRAM = R"(
Widget main; Widget p_main; Widget button; Widget p_button; int level = 3; int p_level = 4;
UserInterface a; UserInterface b; int calls = 0;
void on_click() { calls++; }
void on_click(Widget w) { if(w != 0) calls += strlen(w.getTypeName()); }
void on_click(Widget w, string s) { calls += strlen(s); }
void on_click(Widget w, string s, int v) { calls += v; }
void p_on_click(int x) { if(p_main != 0) p_main.setEnabled(x); }
void on_delete() { engine.gui.removeUserInterface(a); }
void load() {
	a = engine.gui.addUserInterface(engine.getGui(), "fuzz_gui_user_interface.ui");
	b = engine.gui.addUserInterface(engine.getGui(), "fuzz_gui_user_interface.ui", "p_");
}
void fire(UserInterface ui) {
	if(ui == 0) return;
	ui.updateWidgets();
	for(int i = 0; i < ui.getNumWidgets(); i++) {
		Widget w = ui.getWidget(i);
		string name = ui.getWidgetName(i) + ui.getWidgetExport(i);
		for(int e = 0; e < 13; e++) w.runCallback(e);
	}
}
void fireBoth() { fire(a); fire(b); }
void unload() {
	engine.gui.removeUserInterface(a);
	engine.gui.removeUserInterface(b, "p_");
}
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ReusedInterpreter reused(&setUpFuzzGuiModule);
    Interpreter *interpreter = &reused.next();
    fuzzBufferFile(UI_SCRIPT_INPUT, data, size);
    Gui *gui = engine_globals.gui;
    GuiInterpreter *module = fuzzGuiModuleOwner().module;
    const int before = gui->getNumWidgets();
    FUZZ_CHECK(interpreter->compile(UI_SCRIPT_PROGRAM, "ui.cpp") == 1);
    for (const char *step : {"load", "fireBoth", "run", "fireBoth", "run", "unload"}) {
        if (std::string(step) == "run") {
            gui->render(0, 0, 0, 0);
            module->run_callbacks();
        } else {
            Variable ret;
            fuzzGuiModuleOwner().begin();
            interpreter->runFunction(ret, step);
            fuzzGuiModuleOwner().end();
        }
        FUZZ_CHECK(interpreter->getStackDepth() == 0);
    }
    module->clear();
    FUZZ_CHECK(gui->getNumWidgets() == before);
    return 0;
}
