// User-interface files loaded from script over a Gui of the null back end: a fixture with
// exports and callbacks of widget, string and variable data loaded without a prefix and with
// "main_": the variables of the exported widgets, the callbacks' functions with their values in
// the file's order (the variable's value at load time), removal resetting only its own
// variables and taking its callbacks away, handles of removed widgets and user interfaces
// reading null, the records through the class UserInterface, a null Gui refused, and the
// module's clearing deleting what it loaded.

#include "tests/bindings/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using UserInterfaces = GuiFixture;

const char *const UI_FIXTURE = R"(<?xml version="1.0" encoding="utf-8"?>
<ui version="1.00">
	<vbox name="root" export="1">
		<label name="caption" export="1">Volume</label>
		<button name="apply">
			<callback type="clicked" widget="caption" string="now">on_apply</callback>Apply</button>
		<checkbox name="sound" export="1">
			<callback type="changed" string="level" variable="level">on_sound</callback>
			<callback type="clicked">on_plain</callback>
			<text>Sound</text>
		</checkbox>
		<label>Unnamed</label>
	</vbox>
</ui>
)";

const char *const UI_SCRIPT = R"(
WidgetVBox root; WidgetLabel caption; WidgetCheckBox sound;
WidgetVBox main_root; WidgetLabel main_caption; WidgetCheckBox main_sound;
int level = 7; int main_level = 9;
UserInterface a; UserInterface b;
void on_apply(Widget w, string s) { log.message("on_apply %s %s\n", w.getTypeName(), s); }
void main_on_apply(Widget w, string s) { log.message("main_on_apply %s %s\n", w.getTypeName(), s); }
void on_sound(string s, int v) { log.message("on_sound %s %d\n", s, v); }
void main_on_sound(string s, int v) { log.message("main_on_sound %s %d\n", s, v); }
void on_plain(int x) { log.message("on_plain %d\n", x); }
void main_on_plain(int x) { log.message("main_on_plain %d\n", x); }
int load() {
	a = engine.gui.addUserInterface(engine.getGui(), "gui_script_case.ui");
	level = 8;
	main_level = 10;
	b = engine.gui.addUserInterface(engine.getGui(), "gui_script_case.ui", "main_");
	return a.getNumWidgets() * 10 + b.getNumWidgets();
}
void fire(UserInterface ui) {
	for(int i = 0; i < ui.getNumWidgets(); i++) {
		Widget w = ui.getWidget(i);
		w.runCallback(GUI_CLICKED);
		w.runCallback(GUI_CHANGED);
	}
}
void fireBoth() { fire(a); fire(b); }
string names() {
	string r = "";
	for(int i = 0; i < a.getNumWidgets(); i++) r += a.getWidgetName(i) + ":" + a.getWidgetExport(i) + " ";
	return r;
}
int exports() { return root.getNumChilds() * 100 + (root != main_root) * 10 + strlen(caption.getText()); }
string soundText() { return sound.getText(); }
string buttonType() { Widget w = a.getWidget(2); return w.getTypeName(); }
string removeB() { WidgetLabel held = main_caption; engine.gui.removeUserInterface(b, "main_"); return held.getText(); }
int nulls() { return (main_root == 0) * 100 + (main_caption == 0) * 10 + (main_sound == 0) + (root != 0) * 1000; }
void fireA() { fire(a); }
int removedCount() { return b.getNumWidgets(); }
int removeAgain() { engine.gui.removeUserInterface(b, "main_"); return 1; }
string badName() { return a.getWidgetName(5); }
Widget badWidget() { return a.getWidget(-1); }
int nullGui() { engine.gui.addUserInterface(0, "gui_script_case.ui"); return 1; }
int update() { return 1; }
)";

TEST_F(UserInterfaces, ExportsAndCallbacksFollowTheFileUnderThePrefix) {
    std::ofstream("gui_script_case.ui") << UI_FIXTURE;
    load(UI_SCRIPT);
    auto step = [&](const char *function) {
        log.clear();
        Variable ret;
        script->getInterpreter()->runFunction(ret, function);
        return log.errors.empty() ? typeInfo(ret) : "error: " + log.errors;
    };
    const int widgets = gui->getNumWidgets();
    EXPECT_EQ(step("load"), "int: 55");
    EXPECT_EQ(gui->getNumWidgets(), widgets + 10);
    EXPECT_EQ(step("names"), "string: \"root:1 caption:1 apply:0 sound:1 :0 \"");
    // The exports are values of their own classes; the prefixed ones are other widgets.
    EXPECT_EQ(step("exports"), "int: 416");
    EXPECT_EQ(step("soundText"), "string: \"Sound\"");
    EXPECT_EQ(step("buttonType"), "string: \"WidgetButton\"");

    // Each callback with its data in the file's order: the widget, the string, the variable's
    // value when the file was loaded; values the file does not give are 0.
    step("fireBoth");
    EXPECT_EQ(frame(*script), "on_apply WidgetLabel now\n"
                              "on_plain 0\n"
                              "on_sound level 7\n"
                              "main_on_apply WidgetLabel now\n"
                              "main_on_plain 0\n"
                              "main_on_sound level 10\n");

    // Removing b nulls only its own variables and takes its callbacks away; a handle of one of
    // its widgets then reads null.
    EXPECT_EQ(step("removeB"), "error: ExternClass::run_function(): object is NULL in \"class "
                               "WidgetLabel *\" class\n");
    EXPECT_EQ(step("nulls"), "int: 1111");
    EXPECT_EQ(gui->getNumWidgets(), widgets + 5);
    step("fireA");
    EXPECT_EQ(frame(*script), "on_apply WidgetLabel now\non_plain 0\non_sound level 7\n");
    // The removed user interface's handle reads null: removing it again does nothing.
    EXPECT_EQ(step("removedCount"), "error: ExternClass::run_function(): object is NULL in "
                                    "\"class UserInterface *\" class\n");
    EXPECT_EQ(step("removeAgain"), "int: 1");

    // Records out of range are refused; a null Gui before anything is read.
    EXPECT_EQ(step("badName"), "error: UserInterface::getWidgetName(): bad widget 5\n");
    EXPECT_EQ(step("badWidget"), "error: UserInterface::getWidget(): bad widget -1\n");
    EXPECT_EQ(step("nullGui"), "error: GuiInterpreter::addUserInterface(): gui is NULL\n");
    EXPECT_EQ(gui->getNumWidgets(), widgets + 5);

    // Clearing the interpreter clears its module, which deletes what it loaded.
    script->clear();
    EXPECT_EQ(gui->getNumWidgets(), widgets);
}

} // namespace
