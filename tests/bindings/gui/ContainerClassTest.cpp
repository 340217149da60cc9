// The script classes of the grid, group, tab and scroll boxes, windows and dialogs over a Gui of
// the null back end: what each class answers new and after its setters, tab and column numbers
// outside their tables refused, a column count past what a grid holds refused, the tab box's
// GUI_CHANGED events counted by a script callback over the Gui's frames, the grid's column
// widths for ratios against Python, and the children and buttons of containers that go.

#include "gui/WidgetGridBox.h"
#include "tests/bindings/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using ContainerClasses = GuiFixture;

// Each case makes its widget w and others from "G" (the engine's Gui), reads the values listed
// and deletes what it made; the values join with "|".
TEST_F(ContainerClasses, NewAndSetTheyAnswerAsDocumented) {
    // Each row holds the setup script, the expressions read, their joined answers and the deletes
    // for objects other than w. The flags don't share one conversion: a hidden tab set to 5 reads
    // 1, while a group's background of 256 stays 256 and a scroll box's border of 256 reads 0.
    // Negative spaces read 0, so setSpace(-1, 6) gives 0 and 6. A scroll value of 1000 stops at
    // 90, the object size 100 less the frame size 10. Changing the column count drops the ratios:
    // 3 before, 0 after.
    const GuiReadCase cases[] = {
        // grid
        {"WidgetGridBox w = new WidgetGridBox(G);",
         {"w.getNumColumns()", "w.getColumnRatio(0)", "w.getColumnRatio(1)", "w.getSpaceX()",
          "w.getSpaceY()", "w.getType()", "w.getTypeName()"},
         "2|0|0|0|0|4|WidgetGridBox",
         ""},
        {"WidgetGridBox w = new WidgetGridBox(G, 4, 3, 2); w.setColumnRatio(1, 3);"
         "int before = w.getColumnRatio(1); w.setNumColumns(4);",
         {"w.getNumColumns()", "before", "w.getColumnRatio(1)", "w.getSpaceX()", "w.getSpaceY()"},
         "4|3|0|3|2",
         ""},
        {"WidgetGridBox w = new WidgetGridBox(G); w.setColumnRatio(1, 3); w.setNumColumns(5);",
         {"w.getNumColumns()", "w.getColumnRatio(1)", "w.getColumnRatio(4)"},
         "5|0|0",
         ""},
        {"WidgetGridBox w = new WidgetGridBox(G); w.setSpace(-1, 6); w.setPadding(1, 2, 3, 4);"
         "w.setStencil(1); w.setBackground(1);",
         {"w.getSpaceX()", "w.getSpaceY()", "w.getPaddingLeft()", "w.getPaddingBottom()",
          "w.getStencil()", "w.getBackground()"},
         "0|6|1|4|1|1",
         ""},
        {"WidgetGridBox w = new WidgetGridBox(G); w.setNumColumns(4096);"
         "w.setColumnRatio(4095, 2);",
         {"w.getNumColumns()", "w.getColumnRatio(4095)"},
         "4096|2",
         ""},
        {"WidgetGridBox w = new WidgetGridBox(G); w.setNumColumns(0); int none = "
         "w.getNumColumns(); w.setNumColumns(-3);",
         {"none", "w.getNumColumns()"},
         "0|-3",
         ""},
        // group
        {"WidgetGroupBox w = new WidgetGroupBox(G);",
         {"w.getText()", "w.getBackground()", "w.getSpaceX()", "w.getType()", "w.getTypeName()"},
         "|0|0|5|WidgetGroupBox",
         ""},
        {"WidgetGroupBox w = new WidgetGroupBox(G, \"title\", 3, 4); WidgetLabel l = new "
         "WidgetLabel(G); w.addChild(l); w.setBackground(256);"
         "WidgetVBox inner = class_cast(\"WidgetVBox\", l.getParent());",
         {"w.getBackground()", "inner.getBackground()", "w.getText()", "w.getSpaceX()",
          "inner.getSpaceY()", "w.getNumChilds()", "w.isChild(l)"},
         "256|0|title|3|4|1|1",
         "delete l;"},
        {"WidgetGroupBox w = new WidgetGroupBox(G, \"t\"); w.setText(\"other\"); string other = "
         "w.getText(); w.setText(\"\"); w.setSpace(-1, 2); w.setStencil(7);",
         {"other", "w.getText()", "w.getSpaceX()", "w.getSpaceY()", "w.getStencil()"},
         "other||0|2|7",
         ""},
        // tab box
        {"WidgetTabBox w = new WidgetTabBox(G);",
         {"w.getNumTabs()", "w.getCurrentTab()", "w.getCurrentTabText()", "w.getTexture()",
          "w.getType()", "w.getTypeName()", "w.getImage() == 0"},
         "0|-1|||6|WidgetTabBox|1",
         ""},
        {"WidgetTabBox w = new WidgetTabBox(G); int a = w.addTab(\"a\"); int c = "
         "w.getCurrentTab(); int t = w.getTabTexture(0); int b = w.addTab(\"b\", 2);",
         {"a", "c", "t", "b", "w.getCurrentTab()", "w.getTabTexture(1)", "w.getTabTexture(0)",
          "w.getCurrentTabText()", "w.getTabText(0)"},
         "0|0|-1|1|1|2|-1|b|a",
         ""},
        {"WidgetTabBox w = new WidgetTabBox(G); w.addTab(\"a\"); WidgetLabel l = new "
         "WidgetLabel(G); w.addChild(l); w.setPadding(4, 4, 4, 4); w.addTab(\"b\");"
         "WidgetLabel m = new WidgetLabel(G); w.addChild(m);"
         "WidgetVBox old = class_cast(\"WidgetVBox\", l.getParent());"
         "WidgetVBox young = class_cast(\"WidgetVBox\", m.getParent());"
         "int padded = old.getPaddingLeft() * 10 + young.getPaddingLeft();"
         "w.setSpace(6, 6); w.addTab(\"c\"); WidgetLabel n = new WidgetLabel(G); w.addChild(n);"
         "WidgetVBox last = class_cast(\"WidgetVBox\", n.getParent());",
         {"padded", "w.getPaddingLeft()", "w.getPaddingBottom()", "w.getNumChilds()",
          "w.isChild(l)", "old.getSpaceX()", "young.getSpaceY()", "last.getSpaceX()",
          "last.getSpaceY()"},
         "44|4|4|1|1|6|6|6|6",
         "delete l; delete m; delete n;"},
        {"WidgetTabBox w = new WidgetTabBox(G); w.setSpace(-2, 3); w.addTab(\"a\");"
         "w.setTabHidden(0, 5); w.setTabText(0, \"x\"); w.setTabTexture(0, 7);"
         "int hidden = w.isTabHidden(0); w.setTabHidden(0, 0);",
         {"w.getSpaceX()", "w.getSpaceY()", "hidden", "w.isTabHidden(0)", "w.getTabText(0)",
          "w.getTabTexture(0)"},
         "0|3|1|0|x|7",
         ""},
        {"WidgetTabBox w = new WidgetTabBox(G); Image i = new Image(); i.create2D(4, 8,"
         "IMAGE_FORMAT_RGBA8); w.setImage(i); string given = w.getTexture(); Image held = "
         "w.getImage(); int height = held.getHeight(); w.setTexture(\"bindings/objects_base.png\");"
         "string named = w.getTexture(); w.setTexture(0);",
         {"given", "height", "named", "w.getTexture()", "w.getImage() == 0"},
         "|8|bindings/objects_base.png||1",
         "delete i;"},
        {"WidgetTabBox w = new WidgetTabBox(G); w.addTab(\"a\"); w.addTab(\"b\"); w.clear();",
         {"w.getNumTabs()", "w.getCurrentTab()"},
         "0|-1",
         ""},
        // scroll box
        {"WidgetScrollBox w = new WidgetScrollBox(G);",
         {"w.getBorder()", "w.isVScrollEnabled()", "w.isHScrollEnabled()", "w.isVScrollHidden()",
          "w.isHScrollHidden()", "w.getScrollScale()", "w.getVScrollValue()", "w.getHScrollValue()",
          "w.getVScrollObjectSize()", "w.getVScrollFrameSize()", "w.getVScrollStepSize()",
          "w.getHScrollObjectSize()", "w.getType()", "w.getTypeName()"},
         "1|1|1|1|1|32|0|0|100|10|1|100|7|WidgetScrollBox",
         ""},
        {"WidgetScrollBox w = new WidgetScrollBox(G); w.setBorder(256); w.setVScrollEnabled(5);"
         "w.setHScrollHidden(3); w.setVScrollValue(-5); int low = w.getVScrollValue();"
         "w.setVScrollValue(1000); w.setHScrollValue(50); w.setSpace(-3, 2);",
         {"w.getBorder()", "w.isVScrollEnabled()", "w.isHScrollHidden()", "low",
          "w.getVScrollValue()", "w.getHScrollValue()", "w.getSpaceX()", "w.getSpaceY()"},
         "0|5|3|0|90|50|0|2",
         ""},
        // window
        {"WidgetWindow w = new WidgetWindow(G);",
         {"w.isMoveable()", "w.isSizeable()", "w.isTitleable()", "w.isBlendable()",
          "w.isFloatable()", "w.getSnapDistance()", "w.getTextAlign()", "w.getText()",
          "w.getSpaceX()", "w.getSpaceY()", "w.getPaddingLeft()", "w.getPaddingRight()",
          "w.getPaddingTop()", "w.getPaddingBottom()", "w.getType()", "w.getTypeName()"},
         "1|0|0|0|0|0|2||0|0|0|0|0|0|8|WidgetWindow",
         ""},
        {"WidgetWindow w = new WidgetWindow(G, \"title\", 4, 2); int given = w.getSpaceX() * 10"
         "+ w.getSpaceY(); w.setSpace(-5, 3); w.setMoveable(7); w.setTextAlign(1);"
         "w.setSnapDistance(-9); w.setSizeable(2); w.setTitleable(3); w.setBlendable(4);"
         "w.setFloatable(5); w.setPadding(1, 2, 3, 4);",
         {"w.getText()", "given", "w.getSpaceX()", "w.getSpaceY()", "w.isMoveable()",
          "w.getTextAlign()", "w.getSnapDistance()", "w.isSizeable()", "w.isTitleable()",
          "w.isBlendable()", "w.isFloatable()", "w.getPaddingLeft()", "w.getPaddingRight()",
          "w.getPaddingTop()", "w.getPaddingBottom()"},
         "title|42|0|3|7|1|-9|2|3|4|5|1|2|3|4",
         ""},
        // dialog
        {"WidgetDialog w = new WidgetDialog(G); string title = w.getText(); w.setTitleable(1);"
         "w.setText(\"t\");",
         {"w.getOkText()", "w.getCancelText()", "w.isDone()", "w.isOkClicked()",
          "w.isCancelClicked()", "w.getType()", "w.getTypeName()", "title", "w.isTitleable()",
          "w.isMoveable()", "w.getText()"},
         "Ok|Cancel|0|0|0|9|WidgetDialog||1|1|t",
         ""},
        {"WidgetDialog w = new WidgetDialog(G); w.setOkText(\"Go\"); w.setCancelText(\"No\");"
         "WidgetLabel l = new WidgetLabel(G, \"l\"); w.addChild(l); WidgetButton ok = "
         "w.getOkButton(); WidgetButton again = w.getOkButton(); WidgetButton cancel = "
         "w.getCancelButton(); Widget first = w.getChild(0);",
         {"w.getOkText()", "ok.getText()", "cancel.getText()", "ok == again", "w.getNumChilds()",
          "w.isChild(l)", "w.isChild(ok)", "first == l"},
         "Go|Go|No|1|1|1|1|1",
         "delete l;"},
    };
    for (const GuiReadCase &c : cases)
        expectReads(c);
}

// Tab and column numbers outside their tables are the script's error, setCurrentTab's too; a
// count of columns past what a grid holds is refused before anything is allocated.
TEST_F(ContainerClasses, TabAndColumnNumbersOutsideTheirTablesAreRefused) {
    // Put in front of each statement, so no case sees another's changes. Tabs and columns both run
    // from 0 to 2, which makes 3 the first number past either table and -1 the last one before it.
    const std::string make = "WidgetTabBox t = new WidgetTabBox(engine.getGui());"
                             "t.addTab(\"a\"); t.addTab(\"b\"); t.addTab(\"c\");"
                             "WidgetGridBox g = new WidgetGridBox(engine.getGui(), 3);";
    // One refused call and the message it must give.
    struct Case {
        // Script text without its closing semicolon, which the loop adds. It may hold several
        // statements, as in the row that sets the column count to 0 first.
        std::string statement;
        // The message after the "error: " prefix, with its newline, since the whole answer is
        // compared.
        std::string error;
    };
    // The last row fixes the limit from above: 4097 columns are refused here, while 4096 are
    // accepted in the test of getters and setters. The row with setNumColumns(0) shows that the
    // check follows the present count, since column 0 was good while the grid had three columns.
    const Case cases[] = {
        {"t.setTabText(3, \"x\")", "WidgetTabBox::setTabText(): bad tab 3\n"},
        {"t.removeTab(-1)", "WidgetTabBox::removeTab(): bad tab -1\n"},
        {"t.setTabHidden(3, 1)", "WidgetTabBox::setTabHidden(): bad tab 3\n"},
        {"t.isTabHidden(2147483647)", "WidgetTabBox::isTabHidden(): bad tab 2147483647\n"},
        {"t.getTabText(-2)", "WidgetTabBox::getTabText(): bad tab -2\n"},
        {"t.setTabTexture(3, 0)", "WidgetTabBox::setTabTexture(): bad tab 3\n"},
        {"t.getTabTexture(9)", "WidgetTabBox::getTabTexture(): bad tab 9\n"},
        {"t.setCurrentTab(3)", "WidgetTabBox::setCurrentTab(): bad tab 3\n"},
        {"t.setCurrentTab(-1)", "WidgetTabBox::setCurrentTab(): bad tab -1\n"},
        {"g.setColumnRatio(3, 1)", "WidgetGridBox::setColumnRatio(): bad column 3\n"},
        {"g.getColumnRatio(-1)", "WidgetGridBox::getColumnRatio(): bad column -1\n"},
        {"g.setNumColumns(0); g.getColumnRatio(0)",
         "WidgetGridBox::getColumnRatio(): bad column 0\n"},
        {"g.setNumColumns(2147483647)",
         "WidgetGridBox::setNumColumns(): bad columns number 2147483647\n"},
        {"g.setNumColumns(1000000000)",
         "WidgetGridBox::setNumColumns(): bad columns number 1000000000\n"},
        {"g.setNumColumns(4097)", "WidgetGridBox::setNumColumns(): bad columns number 4097\n"},
    };
    for (const Case &c : cases) {
        // The trailing return makes a missing refusal visible: a statement that is accepted lets
        // the script run on to its end and answer 1 instead of the error text.
        EXPECT_EQ(call(make + c.statement + "; delete t; delete g; return 1;"), "error: " + c.error)
            << c.statement;
        // The error ends the script before its own delete statements, so without this call t and g
        // would stay into the next case.
        script->clear(); // deletes the widgets the failed run made
    }
    // Without a current tab the child rows find no page.
    load("int orphan() { WidgetTabBox t = new WidgetTabBox(engine.getGui()); WidgetLabel l = new "
         "WidgetLabel(engine.getGui()); t.addChild(l); int r = t.getNumChilds() * 10 +"
         "(l.getParent() == 0); delete t; delete l; return r; }");
    // This refusal is only a logged message, not a script error: the script goes on, deletes both
    // widgets and returns. The 1 is 0 children times 10 plus 1 for the label's null parent.
    EXPECT_EQ(callBare("orphan"), "int: 1\nWidgetTabBox::addChild(): there is no current tab\n");
    // Asking for a child without a current tab does stop the script, unlike adding one. The
    // message names Widget, not WidgetTabBox.
    EXPECT_EQ(call("WidgetTabBox t = new WidgetTabBox(engine.getGui()); t.getChild(0); return 1;"),
              "error: Widget::getChild(): bad child 0\n");
    // The script above has no delete, so its tab box is left to this call.
    script->clear();
}

// The tab box's GUI_CHANGED events, counted by a script callback over the Gui's frames: adding
// runs none, removing a tab at or before the current one runs one (the last tab current), a
// later one none; setCurrentTab runs one unless the tab is current already; clear none.
TEST_F(ContainerClasses, TabEventsReachTheScriptCallbackOnce) {
    // Each call of next() does one step and leaves the box for the following one. In fill(), every
    // addTab makes the new tab current, so the current tab ends as count - 1 and setCurrentTab is
    // called only for another number. A fill to an earlier tab therefore runs one event of its
    // own, and a fill to the last tab runs none. The callback logs the number and text it finds
    // when it runs, not those at the time of the change.
    load(R"(
WidgetTabBox tabs;
int step = 0;
void changed() { log.message("changed %d '%s'\n", tabs.getCurrentTab(), tabs.getCurrentTabText()); }
void fill(int count, int current) {
	tabs.clear();
	for(int i = 0; i < count; i++) tabs.addTab("t" + i);
	if(current != count - 1) tabs.setCurrentTab(current);
}
void next() {
	step++;
	if(step == 1) {
		tabs = new WidgetTabBox(engine.getGui());
		tabs.setCallback(GUI_CHANGED, "changed");
		tabs.addTab("a");
		tabs.addTab("b", 2);
	}
	if(step == 2) fill(3, 1);
	if(step == 3) tabs.removeTab(0);
	if(step == 4) fill(3, 0);
	if(step == 5) tabs.removeTab(2);
	if(step == 6) { fill(1, 0); tabs.removeTab(0); }
	if(step == 7) { fill(2, 1); tabs.setCurrentTab(1); }
	if(step == 8) tabs.setCurrentTab(0);
	if(step == 9) tabs.clear();
}
int update() { return 1; }
)");
    // One text for each step, in order, so a new step in the script needs its text at the same
    // place here. Step 3 removes t0 from t0, t1, t2 with t1 current: t1 and t2 move to 0 and 1,
    // and the last becomes current, hence "changed 1 't2'". Step 6 fills one tab silently and then
    // removes it, which leaves -1 and no text.
    const char *const expected[] = {
        "",
        "changed 1 't1'\n",
        "changed 1 't2'\n",
        "changed 0 't0'\n",
        "",
        "changed -1 ''\n",
        "",
        "changed 0 't0'\n",
        "",
    };
    Variable ret;
    for (const char *text : expected) {
        // The step itself runs outside the frame. Only the text of the frame after it is compared,
        // so a callback has to run there to be counted.
        script->getInterpreter()->runFunction(ret, "next");
        EXPECT_EQ(frame(*script), text);
    }
    // The script never deletes its tab box, which is still there after the last step.
    script->clear();
}

/* A dialog's result through the Gui's frame (which runs the engine's callbacks): the Ok
 * button's GUI_CLICKED sets it Ok and runs the dialog's own GUI_CLICKED, whose script callback
 * reads it; isDone answers 1 once; Cancel's click afterwards makes it Cancel.
 */
TEST_F(ContainerClasses, DialogButtonsCloseItWithTheirResult) {
    // The digits after "read" are Ok, Cancel and then isDone twice, so the pair at the end shows
    // whether the first question uses the answer up. Because each sum starts with a text, the
    // numbers are appended as digits and not added. Step 2 reads the Ok result before it clicks
    // Cancel, otherwise the first result would be lost.
    load(R"(
WidgetDialog dialog;
int step = 0;
void note(string text) { log.message("%s\n", text); }
void clicked() { note("clicked " + dialog.isOkClicked() + dialog.isCancelClicked()); }
void read() { note("read " + dialog.isOkClicked() + dialog.isCancelClicked() + dialog.isDone() + dialog.isDone()); }
void next() {
	step++;
	if(step == 1) {
		dialog = new WidgetDialog(engine.getGui(), "d");
		dialog.setCallback(GUI_CLICKED, "clicked");
		WidgetButton ok = dialog.getOkButton();
		ok.runCallback(GUI_CLICKED);
	}
	if(step == 2) {
		read();
		WidgetButton cancel = dialog.getCancelButton();
		cancel.runCallback(GUI_CLICKED);
	}
	if(step == 3) { read(); delete dialog; }
}
int update() { return 1; }
)");
    // "read 1010" is Ok set, Cancel not, done once and then no more. "read 0110" after the second
    // click shows that Cancel clears Ok and that isDone can answer 1 again for a new click.
    const char *const expected[] = {"clicked 10\n", "read 1010\nclicked 01\n", "read 0110\n"};
    Variable ret;
    for (const char *text : expected) {
        // Messages of the previous step's frame must not count as this step's.
        log.clear();
        script->getInterpreter()->runFunction(ret, "next");
        // Copied before the frame runs, because read() logs directly from the step while the
        // click's callback logs in the frame. Joined in this order they give "read 1010" before
        // "clicked 01".
        std::string during = log.messages;
        EXPECT_EQ(during + frame(*script), text);
    }
}

/* Children of known widths in a grid of three columns with ratios 0, 1 and 3: each column
 * starts where Python's model puts it (the column of ratio 0 as wide as its widest child, the
 * others unit x ratio, the unit the largest quotient of a column's width by its ratio).
 */
TEST_F(ContainerClasses, GridColumnsTakeTheirRatiosOfTheUnit) {
    // Six widths fill two rows of three, so numbers i and i + 3 share a column. In the first table
    // the columns need 14, 9 and 20; the unit is the larger of 9 / 1 and 20 / 3, so 9, and the
    // widths are 14, 9 and 27. In the second table the column of ratio 3 decides instead.
    const std::vector<std::vector<int>> tables = {
        {10, 7, 20, 14, 9, 5}, {3, 4, 31, 5, 2, 8}, {1, 1, 1, 1, 1, 1}, {40, 1, 2, 1, 13, 1}};
    // One line for each table, so that the model's output lines come in the order of the tables.
    std::string input;
    for (const std::vector<int> &widths : tables) {
        for (int w : widths)
            input += std::to_string(w) + " ";
        input += "\n";
    }
    // The division drops the remainder, and that can leave a column narrower than its child: the
    // second table needs 31 for ratio 3, the unit is 31 // 3 = 10 and the column gets 30. Each
    // printed line holds the three starts and then the whole width, "0 14 23 50" for the first
    // table.
    const std::string model = R"(
import sys
ratios = [0, 1, 3]
for line in sys.stdin:
    w = [int(x) for x in line.split()]
    content = [max(w[c], w[c + 3]) for c in range(3)]
    unit = max(content[c] // ratios[c] for c in range(3) if ratios[c])
    widths = [content[c] if ratios[c] == 0 else unit * ratios[c] for c in range(3)]
    print(0, widths[0], widths[0] + widths[1], sum(widths))
)";
    std::vector<std::string> words = {"/usr/bin/python3", "-c", model};
    ProcessResult oracle = runProgram(words, {.input = input});
    // Without the model's lines there is nothing to compare with, so the test stops here and shows
    // what Python printed.
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    // Building and reading are separate functions so that the Gui can render between them.
    // starts() reads the first three children, one for each column, and subtracts the grid's own
    // position, so it doesn't matter where the Gui puts the grid. It then deletes the children
    // itself, since a grid that goes leaves them alive. The children array has six places, which
    // limits the length of a table.
    load(R"(
WidgetGridBox grid;
WidgetVBox children[6];
int count = 0;
void make() {
	count = 0;
	grid = new WidgetGridBox(engine.getGui(), 3);
	grid.setColumnRatio(1, 1);
	grid.setColumnRatio(2, 3);
	engine.gui.addChild(grid, GUI_ALIGN_OVERLAP);
}
void add(int width) {
	WidgetVBox child = new WidgetVBox(engine.getGui());
	child.setWidth(width);
	child.setHeight(4);
	grid.addChild(child);
	children[count++] = child;
}
string starts() {
	string r = "";
	for(int c = 0; c < 3; c++) {
		Widget child = grid.getChild(c);
		r += "" + (child.getScreenPositionX() - grid.getScreenPositionX()) + " ";
	}
	r += grid.getWidth();
	for(int i = 0; i < count; i++) delete children[i];
	engine.gui.removeChild(grid);
	delete grid;
	return r;
}
)");
    std::istringstream lines(oracle.output);
    for (const std::vector<int> &widths : tables) {
        std::string text, expected;
        // The widths as text serve only to name the table when the comparison fails.
        for (int w : widths)
            text += (text.empty() ? "" : " ") + std::to_string(w);
        // Reads the line of this table without its newline; the lines must be taken one for each
        // table, in step with the loop.
        std::getline(lines, expected);
        Variable ret;
        script->getInterpreter()->runFunction(ret, "make");
        for (int w : widths)
            script->getInterpreter()->runFunction(ret, "add", 1, "int", &w);
        // Has to stand after the last add and before starts(), which reads the positions and the
        // width of the grid.
        gui->render(0, 0, 0, 0);
        // starts() also takes the grid out of the Gui and deletes it, so the next table begins
        // with a grid and a count of its own.
        EXPECT_EQ(callBare("starts"), "string: \"" + expected + "\"\n") << text;
    }
}

// A container that goes leaves the children a script added alive and usable; a dialog that
// goes takes its buttons, and the script's handles of them read as null.
TEST_F(ContainerClasses, ChildrenOutliveTheirContainersButButtonsDoNot) {
    // Constructor calls that are pasted after "new" in the script, where G is a local variable.
    // The tab box is not among them because it takes a child only once it has a tab; it has its
    // own script below.
    const char *containers[] = {
        "WidgetGridBox(G)",       "WidgetGroupBox(G)", "WidgetScrollBox(G)",
        "WidgetWindow(G, \"w\")", "WidgetDialog(G)",
    };
    for (const char *made : containers) {
        // The answer "1kept!1" reads as: the label had a parent before, its text could still be
        // read and changed after the container went, and its parent is null by then. The first
        // digit guards against a child that was never taken in, which would pass the last check
        // for the wrong reason.
        std::string body =
            "Gui G = engine.getGui(); Widget c = new " + std::string(made) +
            "; WidgetLabel l = new WidgetLabel(G, \"kept\"); c.addChild(l);"
            "int before = l.getParent() != 0; delete c;"
            "l.setText(l.getText() + \"!\"); string r = \"\" + before + l.getText() +"
            "(l.getParent() == 0); delete l; return r;";
        EXPECT_EQ(call(body), "string: \"1kept!1\"") << made;
    }
    // Two ways for a page to go: m loses its parent when its tab is removed, l when the whole box
    // is deleted. Each digit is a null parent and each letter the text of the label that lived on.
    EXPECT_EQ(call("Gui G = engine.getGui(); WidgetTabBox t = new WidgetTabBox(G); t.addTab(\"a\");"
                   "WidgetLabel l = new WidgetLabel(G, \"x\"); t.addChild(l); t.addTab(\"b\");"
                   "WidgetLabel m = new WidgetLabel(G, \"y\"); t.addChild(m); t.removeTab(1);"
                   "string r = \"\" + (m.getParent() == 0) + m.getText(); delete t;"
                   "r += \"\" + (l.getParent() == 0) + l.getText(); delete l; delete m; return r;"),
              "string: \"1y1x\"");
    // Taken before the dialogs are made, as the measure for the check at the end.
    const int widgets = gui->getNumWidgets();
    // The handle ok is global, so it is still there to be read after make() has deleted the dialog
    // that owned the button.
    load("WidgetButton ok;\n"
         "int make() { WidgetDialog d = new WidgetDialog(engine.getGui()); ok = d.getOkButton();\n"
         "  int r = ok.getText() == \"Ok\"; delete d; return r; }\n"
         "string read() { return ok.getText(); }\n"
         "int append() { WidgetDialog d = new WidgetDialog(engine.getGui());\n"
         "  class_append(d.getCancelButton()); delete d; return 1; }\n");
    // The 1 shows that the handle reached a live button while the dialog existed, so the null read
    // next comes from the delete.
    EXPECT_EQ(callBare("make"), "int: 1\n");
    EXPECT_EQ(callBare("read"),
              "int: 0\nExternClass::run_function(): object is NULL in \"class WidgetButton *\" "
              "class\n");
    // append() would answer 1 if it reached its end, so 0 means that it was stopped. Only the
    // seven characters of "int: 0" and its newline are compared, which leaves the wording of the
    // message open.
    EXPECT_EQ(callBare("append").substr(0, 7), "int: 0\n");
    // Must come before the count, since a stopped script may not have reached its own delete.
    script->clear();
    // An equal count shows that the dialogs took their buttons with them and that no widget stayed
    // behind.
    EXPECT_EQ(gui->getNumWidgets(), widgets);
}

} // namespace
