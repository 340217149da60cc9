// The widgets of a world script and the world's saved state, which holds none: a restore ends
// the widgets the script had made (none stays in the GUI), the script's variables come back
// while its widget variables read as null, and a restore function that makes its widgets again
// leaves exactly those in the GUI.

#include "engine/EngineInterpreter.h"
#include "gui/Gui.h"
#include "script/Interpreter.h"
#include "tests/engine/ScriptWorldState.h"
#include "tests/support/FixedFontGui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char *const WIDGET_WORLD = "<world version=\"1.17\"/>\n";

// make() adds a label to the GUI; restore makes it again while remake is set.
const char *const WIDGET_SCRIPT = R"(
WidgetLabel label;
int made = 0;
int remake = 0;

int make() {
	label = new WidgetLabel(engine.getGui(), "made");
	engine.gui.addChild(label, GUI_ALIGN_OVERLAP);
	made++;
	return 1;
}
int restore(Stream stream) {
	if(remake) make();
	return 1;
}
int setRemake() { remake = 1; return 1; }
int which() { return made; }
int text() { return label.getText() == "made"; }
)";

class WorldWidgetState : public ScriptWorldState {
protected:
    WorldWidgetState() : ScriptWorldState("widgets", WIDGET_SCRIPT, WIDGET_WORLD) {}

    void SetUp() override {
        engine_globals.gui = &gui;
        ScriptWorldState::SetUp();
    }
    int run(const char *function) {
        Variable ret;
        engine.world->getInterpreter()->getInterpreter()->runFunction(ret, function);
        return ret.getType() == Variable::INT ? ret.getInt() : -1;
    }

    FixedFontGui gui;
};

TEST_F(WorldWidgetState, AStateHoldsNoWidgetsAndARestoreMakesThemAgain) {
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_EQ(run("make"), 1) << log.errors;
    ASSERT_EQ(gui.getNumChilds(), 1);
    EXPECT_EQ(run("text"), 1) << log.errors;
    const std::string plain = save();
    log.clear();
    ASSERT_EQ(restore(plain), 1) << log.errors;
    EXPECT_EQ(gui.getNumChilds(), 0);
    EXPECT_EQ(run("which"), 1);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
    EXPECT_EQ(run("text"), 0);
    EXPECT_NE(log.errors.find("is NULL"), std::string::npos) << log.errors;

    ASSERT_EQ(run("setRemake"), 1);
    ASSERT_EQ(run("make"), 1);
    const std::string remade = save();
    log.clear();
    ASSERT_EQ(restore(remade), 1) << log.errors;
    ASSERT_EQ(gui.getNumChilds(), 1);
    EXPECT_EQ(run("which"), 3);
    EXPECT_EQ(run("text"), 1) << log.errors;
}

} // namespace
