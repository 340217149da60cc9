// The script classes of the box, paned and composite containers: WidgetVBox, WidgetHBox,
// WidgetVPaned, WidgetHPaned, WidgetGridBox, WidgetGroupBox, WidgetTabBox and WidgetScrollBox,
// each after its base.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "gui/WidgetGridBox.h"
#include "gui/WidgetGroupBox.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetHPaned.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetTabBox.h"
#include "gui/WidgetVBox.h"
#include "gui/WidgetVPaned.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

namespace {

// The rows run before the base is added, and HBox and GridBox take this finished table as their
// base. A row added here therefore reaches scripts through those two classes as well, so it must
// make sense for them.
void vboxRows(ExternClass<WidgetVBox> *table) {
    // The default text has one comma-separated slot per argument, and an empty slot marks a
    // required one. Here the Gui must be given and the two ints fall back to 0, so new
    // WidgetVBox(gui) builds with (gui, 0, 0).
    addGuiConstructor<WidgetVBox, int, int>(table, ",0,0");
    addSpacingRows(table);
    table->addFunction("setStencil", &WidgetVBox::setStencil);
    table->addFunction("getStencil", &WidgetVBox::getStencil);
    table->addFunction("setBackground", &WidgetVBox::setBackground);
    table->addFunction("getBackground", &WidgetVBox::getBackground);
}

// Only the constructor is listed, because spacing, stencil and background come with the rows
// copied from the WidgetVBox table. Repeating them here would register them twice for this class.
void hboxRows(ExternClass<WidgetHBox> *table) {
    addGuiConstructor<WidgetHBox, int, int>(table, ",0,0");
}

// No default text is passed, since the constructor takes the Gui alone and that argument is
// required.
void vpanedRows(ExternClass<WidgetVPaned> *table) {
    addGuiConstructor<WidgetVPaned>(table);
    table->addFunction("setValue", &WidgetVPaned::setValue);
    table->addFunction("getValue", &WidgetVPaned::getValue);
}

// setValue and getValue arrive from the WidgetVPaned base, so a horizontal pane is driven by the
// same two script calls.
void hpanedRows(ExternClass<WidgetHPaned> *table) {
    addGuiConstructor<WidgetHPaned>(table);
}

// A count past what a grid holds is the script's error, before anything is sized by it; a
// count below 1 is kept as given.
void gridSetNumColumns(WidgetGridBox *grid, int num) {
    // The comparison is strict, so exactly MAX_COLUMNS is still accepted and MAX_COLUMNS + 1 is
    // the first count refused.
    if (num > WidgetGridBox::MAX_COLUMNS)
        script_error("WidgetGridBox::setNumColumns(): bad columns number %d\n", num);
    grid->setNumColumns(num);
}

void gridRows(ExternClass<WidgetGridBox> *table) {
    using Grid = WidgetGridBox;
    // With ",2,0,0" a script that gives only the Gui gets a grid of 2 columns and 0 for both
    // remaining ints.
    addGuiConstructor<Grid, int, int, int>(table, ",2,0,0");
    // Argument 1 is the first one the script writes, the object itself not counted. The check
    // holds the getter and not a number, because no grid exists at registration and the limit
    // differs from grid to grid.
    const auto column = ExternCheck::index(1, "column", &Grid::getNumColumns);
    // A free function stands in for the member here: its first parameter takes the object, so
    // scripts still write setNumColumns(num).
    table->addFunction("setNumColumns", &gridSetNumColumns);
    table->addFunction("getNumColumns", &Grid::getNumColumns);
    // The nullptr says that no argument has a default. It has to be written out, because checks
    // follow it in the parameter list.
    table->addFunction("setColumnRatio", &Grid::setColumnRatio, nullptr, column);
    table->addFunction("getColumnRatio", &Grid::getColumnRatio, nullptr, column);
}

// This class is registered directly under the widget base and not under WidgetVBox, so it has to
// list spacing, stencil and background itself.
void groupRows(ExternClass<WidgetGroupBox> *table) {
    using Group = WidgetGroupBox;
    addGuiConstructor<Group, const char *, int, int>(table, ",0,0,0");
    addSpacingRows(table);
    table->addFunction("setStencil", &Group::setStencil);
    table->addFunction("getStencil", &Group::getStencil);
    table->addFunction("setBackground", &Group::setBackground);
    table->addFunction("getBackground", &Group::getBackground);
    table->addFunction("setText", &Group::setText);
    table->addFunction("getText", &Group::getText);
}

// Tab numbers index the tabs, setCurrentTab's too; without a current tab the child rows find
// no page (addChild logs, the count is 0).
void tabRows(ExternClass<WidgetTabBox> *table) {
    using Tab = WidgetTabBox;
    addGuiConstructor<Tab, int, int>(table, ",0,0");
    addSpacingRows(table);
    // One check object serves all the rows below that take a tab number. The count is asked
    // through the getter, so it follows addTab and removeTab: after one of 3 tabs is removed,
    // numbers are measured against 2.
    const auto tab = ExternCheck::index(1, "tab", &Tab::getNumTabs);
    table->addFunction("setImage", &Tab::setImage);
    // getImage returns a reference, which a script cannot hold, so this helper binds a row that
    // returns a pointer instead, null while no image is loaded.
    addGuiImageRow<&Tab::getImage>(table, "getImage");
    table->addFunction("setTexture", &Tab::setTexture);
    table->addFunction("getTexture", &Tab::getTexture);
    // The script name differs from the member: scripts call clear, the engine's function is
    // clearTabs.
    table->addFunction("clear", &Tab::clearTabs);
    // Only the second argument may be left out, and it then reaches the engine as -1.
    table->addFunction("addTab", &Tab::addTab, ",-1");
    table->addFunction("removeTab", &Tab::removeTab, nullptr, tab);
    table->addFunction("getNumTabs", &Tab::getNumTabs);
    table->addFunction("setTabHidden", &Tab::setTabHidden, nullptr, tab);
    table->addFunction("isTabHidden", &Tab::isTabHidden, nullptr, tab);
    table->addFunction("setTabText", &Tab::setTabText, nullptr, tab);
    table->addFunction("getTabText", &Tab::getTabText, nullptr, tab);
    table->addFunction("setTabTexture", &Tab::setTabTexture, nullptr, tab);
    table->addFunction("getTabTexture", &Tab::getTabTexture, nullptr, tab);
    table->addFunction("setCurrentTab", &Tab::setCurrentTab, nullptr, tab);
    table->addFunction("getCurrentTab", &Tab::getCurrentTab);
    table->addFunction("getCurrentTabText", &Tab::getCurrentTabText);
}

void scrollRows(ExternClass<WidgetScrollBox> *table) {
    using Scroll = WidgetScrollBox;
    addGuiConstructor<Scroll, int, int>(table, ",0,0");
    addSpacingRows(table);
    table->addFunction("setBorder", &Scroll::setBorder);
    table->addFunction("getBorder", &Scroll::getBorder);
    // Scale, object size, frame size and step size are bound as getters only. Through these rows a
    // script can move, enable or hide the scroll bars, but it reads their measures.
    table->addFunction("getScrollScale", &Scroll::getScrollScale);
    table->addFunction("setVScrollEnabled", &Scroll::setVScrollEnabled);
    table->addFunction("isVScrollEnabled", &Scroll::isVScrollEnabled);
    table->addFunction("setVScrollHidden", &Scroll::setVScrollHidden);
    table->addFunction("isVScrollHidden", &Scroll::isVScrollHidden);
    table->addFunction("getVScrollObjectSize", &Scroll::getVScrollObjectSize);
    table->addFunction("getVScrollFrameSize", &Scroll::getVScrollFrameSize);
    table->addFunction("getVScrollStepSize", &Scroll::getVScrollStepSize);
    table->addFunction("setVScrollValue", &Scroll::setVScrollValue);
    table->addFunction("getVScrollValue", &Scroll::getVScrollValue);
    table->addFunction("setHScrollEnabled", &Scroll::setHScrollEnabled);
    table->addFunction("isHScrollEnabled", &Scroll::isHScrollEnabled);
    table->addFunction("setHScrollHidden", &Scroll::setHScrollHidden);
    table->addFunction("isHScrollHidden", &Scroll::isHScrollHidden);
    table->addFunction("getHScrollObjectSize", &Scroll::getHScrollObjectSize);
    table->addFunction("getHScrollFrameSize", &Scroll::getHScrollFrameSize);
    table->addFunction("getHScrollStepSize", &Scroll::getHScrollStepSize);
    table->addFunction("setHScrollValue", &Scroll::setHScrollValue);
    table->addFunction("getHScrollValue", &Scroll::getHScrollValue);
}

} // namespace

// Order matters: a base's rows are copied when a derived class is registered, so vbox must be
// finished before HBox and GridBox, and vpaned before HPaned. The widget table passed in must be
// complete for the same reason. The C++ class behind each script name is deduced from the type of
// the rows function, so name and function have to be changed together.
void addBoxClasses(Interpreter *interpreter, ExternClassBase *widget) {
    ExternClassBase *vbox = registerWidgetClass(interpreter, "WidgetVBox", widget, &vboxRows);
    registerWidgetClass(interpreter, "WidgetHBox", vbox, &hboxRows);
    ExternClassBase *vpaned = registerWidgetClass(interpreter, "WidgetVPaned", widget, &vpanedRows);
    registerWidgetClass(interpreter, "WidgetHPaned", vpaned, &hpanedRows);
    registerWidgetClass(interpreter, "WidgetGridBox", vbox, &gridRows);
    registerWidgetClass(interpreter, "WidgetGroupBox", widget, &groupRows);
    registerWidgetClass(interpreter, "WidgetTabBox", widget, &tabRows);
    registerWidgetClass(interpreter, "WidgetScrollBox", widget, &scrollRows);
}
