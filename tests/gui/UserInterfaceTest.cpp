// User-interface files on the null back end: every fixture file (each passes xmllint) loaded and
// dumped widget by widget (type, parent, name, export, flags, font size, text, items, Tab link,
// attachments, callback records, tooltip) with the loader's reports, against a walk of the same
// file by Python's ElementTree with the loader's rules; then the cases one by one: bad roots,
// document order, the align and font groups, first-wins names, attachment formats, Tab chains,
// accelerators, translation, data and tooltips of containers, deep groups and deletion.

#include "gui/UserInterface.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetEditText.h"
#include "gui/WidgetGridBox.h"
#include "gui/WidgetGroupBox.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetMenuBar.h"
#include "gui/WidgetMenuBox.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetTabBox.h"
#include "gui/WidgetTreeBox.h"
#include "gui/WidgetWindow.h"
#include "gui/WidgetVBox.h"
#include "platform/App.h"
#include "platform/AppWindow.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Adjacent literals are joined by the compiler, so the macro must expand to a string literal. The
// closing slash matters because a fixture's name is appended to this as it stands.
const std::string UI_FIXTURES = VELORIN_SOURCE_DIR "/tests/data/gui/ui/";

// Python's repr of a text, for the texts the fixtures hold (ASCII, quotes and line breaks).
std::string pyRepr(const std::string &text) {
    // Python prefers single quotes and takes double ones only when the text holds a single quote
    // and no double quote. So it's becomes "it's", while a text with both kinds stays in single
    // quotes and has its single quotes escaped.
    const bool single = text.find('\'') == std::string::npos || text.find('"') != std::string::npos;
    const char quote = single ? '\'' : '"';
    std::string out(1, quote);
    for (char c : text) {
        // The quote is escaped only when it is the one that encloses the text. Characters outside
        // these three branches go through unchanged, so a fixture with other control characters
        // would not match what Python prints.
        if (c == '\\' || c == quote)
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + quote;
}

// Joins items with a comma and a space as Python prints a list, and gives "[]" for none. The items
// are not quoted here, so the caller passes text through pyRepr first.
std::string pyList(const std::vector<std::string> &items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); i++)
        out += (i ? ", " : "") + items[i];
    return out + "]";
}

// Picks the cast from the widget's reported type, since getText is reached through the concrete
// classes and static_cast checks nothing at run time. A type without a case gives "", so a new
// widget type with a text needs a case here or the dump shows it as empty.
const char *widgetText(Widget *widget) {
    switch (widget->getType()) {
    case WIDGET_GROUPBOX:
        return static_cast<WidgetGroupBox *>(widget)->getText();
    case WIDGET_WINDOW:
    case 9:
        return static_cast<WidgetWindow *>(widget)->getText();
    case WIDGET_LABEL:
        return static_cast<WidgetLabel *>(widget)->getText();
    case WIDGET_ICON:
    case WIDGET_BUTTON:
        return static_cast<WidgetToggleable *>(widget)->getText();
    case WIDGET_CHECKBOX:
        return static_cast<WidgetCheckBox *>(widget)->getText();
    case WIDGET_EDITLINE:
        return static_cast<WidgetEditLine *>(widget)->getText();
    case WIDGET_EDITTEXT:
        return static_cast<WidgetEditText *>(widget)->getText();
    default:
        return "";
    }
}

// Collects the item texts of the widgets that hold lists, in index order. As in widgetText, a type
// without a case is no failure: it prints as an empty list.
std::vector<std::string> widgetItems(Widget *widget) {
    std::vector<std::string> items;
    switch (widget->getType()) {
    case WIDGET_TABBOX: {
        auto *tabs = static_cast<WidgetTabBox *>(widget);
        for (int i = 0; i < tabs->getNumTabs(); i++)
            items.push_back(tabs->getTabText(i));
        break;
    }
    case WIDGET_COMBOBOX: {
        auto *combo = static_cast<WidgetComboBox *>(widget);
        for (int i = 0; i < combo->getNumItems(); i++)
            items.push_back(combo->getItemText(i));
        break;
    }
    case WIDGET_MENUBAR: {
        auto *bar = static_cast<WidgetMenuBar *>(widget);
        for (int i = 0; i < bar->getNumItems(); i++)
            items.push_back(bar->getItemText(i));
        break;
    }
    case WIDGET_MENUBOX: {
        auto *menu = static_cast<WidgetMenuBox *>(widget);
        for (int i = 0; i < menu->getNumItems(); i++)
            items.push_back(menu->getItemText(i));
        break;
    }
    case WIDGET_LISTBOX: {
        auto *list = static_cast<WidgetListBox *>(widget);
        for (int i = 0; i < list->getNumItems(); i++)
            items.push_back(list->getItemText(i));
        break;
    }
    case WIDGET_TREEBOX: {
        // Tree items are addressed by id and not by a running index, so the loop goes over the ids
        // the tree hands out, in the order it gives them.
        auto *tree = static_cast<WidgetTreeBox *>(widget);
        for (int id : tree->getItems())
            items.push_back(tree->getItemText(id));
        break;
    }
    default:
        break;
    }
    return items;
}

// The dump the walk prints, one line per widget.
std::vector<std::string> dumpUi(const UserInterface &ui) {
    // Every widget is numbered before the first line is built, because a Tab link, an attachment
    // or a callback can point to a widget further down the file.
    std::map<const Widget *, int> numbers;
    for (int i = 0; i < ui.getNumWidgets(); i++)
        numbers[ui.getWidget(i)] = i;
    // Gives "-" both for null and for a widget that the loader does not count among its own.
    auto number = [&numbers](const Widget *widget) {
        auto found = numbers.find(widget);
        return found == numbers.end() ? std::string("-") : std::to_string(found->second);
    };
    std::vector<std::string> lines;
    for (int i = 0; i < ui.getNumWidgets(); i++) {
        Widget *widget = ui.getWidget(i);
        const Widget *parent = widget->getParent();
        // Climbs past parents that are not in the loader's list to the nearest one that is. A
        // top-level widget ends at null and prints "parent=-".
        while (parent && !numbers.count(parent))
            parent = parent->getParent();
        std::vector<std::string> items;
        for (const std::string &item : widgetItems(widget))
            items.push_back(pyRepr(item));
        std::vector<std::string> attaches;
        for (int k = 0; k < widget->getNumAttaches(); k++)
            attaches.push_back("(" + number(widget->getAttachWidget(k)) + ", " +
                               pyRepr(widget->getAttachFormat(k)) + ", " +
                               std::to_string(widget->getAttachMultiplier(k)) + ", " +
                               std::to_string(widget->getAttachFlags(k)) + ")");
        std::vector<std::string> callbacks;
        for (int j = 0; j < ui.getNumCallbacks(i); j++) {
            // The pointer is kept in a variable because the line below uses it twice, and a second
            // read of the record could report a missing widget again. A null prints as '-' with
            // its quotes, unlike the bare - that number() gives.
            Widget *data = ui.getCallbackWidgetData(i, j);
            callbacks.push_back("(" + std::to_string(ui.getCallback(i, j)) + ", " +
                                pyRepr(ui.getCallbackName(i, j)) + ", " +
                                (data ? number(data) : "'-'") + ", " +
                                pyRepr(ui.getCallbackStringData(i, j)) + ", " +
                                pyRepr(ui.getCallbackVariableData(i, j)) + ")");
        }
        // The field order, spaces and labels are a contract with ui_walk.py: the lines are
        // compared as whole strings, so a change here needs the same change in the script.
        lines.push_back(std::to_string(i) + " " + widget->getTypeName() +
                        " parent=" + (parent ? number(parent) : "-") +
                        " name=" + pyRepr(ui.getWidgetName(i).get()) +
                        " export=" + std::to_string(ui.getWidgetExport(i)) +
                        " flags=" + std::to_string(widget->getFlags()) +
                        " size=" + std::to_string(widget->getFontSize()) +
                        " text=" + pyRepr(widgetText(widget)) + " items=" + pyList(items) +
                        " next=" + number(widget->getNextFocus()) +
                        " attaches=" + pyList(attaches) + " callbacks=" + pyList(callbacks) +
                        " tooltip=" + pyRepr(widget->getToolTip()));
    }
    return lines;
}

// The loader's own reports, as the walk prints them.
std::vector<std::string> uiReports(const LogRecorder &log) {
    std::vector<std::string> lines;
    for (const std::string &report : log.reports) {
        // The first character of a report is its kind and the message starts at index 1; 15 is the
        // length of "UserInterface::". Reports from the widgets themselves are left out. An empty
        // report would make compare throw, so each needs its leading letter.
        if (report.compare(1, 15, "UserInterface::") != 0)
            continue;
        lines.push_back(std::string(report[0] == 'e' ? "error " : "warning ") +
                        pyRepr(report.substr(1)));
    }
    return lines;
}

// A line break at the end adds no empty last line: "a\nb\n" gives two lines. Empty lines in the
// middle are kept and would count in the comparison.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The fixture's callback names appear as data of the "callback" elements; callbacks whose
// widget is missing report when their record is read, so the dump reads each record once.
class UiFixtures : public testing::TestWithParam<const char *> {};

} // namespace

TEST_P(UiFixtures, LoadEqualsTheElementTreeWalk) {
    const std::string path = UI_FIXTURES + GetParam();
    // A fixture that fails the lint marks the test as failed, but the comparison still runs. Both
    // helper programs are called by absolute path, so they have to be installed there.
    ProcessResult lint = runProgram({"/usr/bin/xmllint", "--noout", path});
    EXPECT_EQ(lint.status, 0) << lint.output;

    FixedFontGui gui;
    // The recorder has to exist before the loader, since the loader reads the file in its
    // constructor and reports while doing so.
    LogRecorder log;
    UserInterface ui(&gui, path.c_str());
    // The dump comes before uiReports because reading the callback records can add reports of its
    // own. Taken the other way round, those would be lost from our side.
    std::vector<std::string> ours = dumpUi(ui);
    for (const std::string &line : uiReports(log))
        ours.push_back(line);

    // The script has no Gui to ask, so it is given the default font size, which widgets without a
    // size of their own show in the dump.
    ProcessResult walked =
        runProgram({"/usr/bin/python3", VELORIN_SOURCE_DIR "/tests/gui/scripts/ui_walk.py", path,
                    std::to_string(gui.getDefaultSize())});
    // Without the walk's output there is nothing to compare, so this one stops the test.
    ASSERT_EQ(walked.status, 0) << walked.output;
    const std::vector<std::string> theirs = splitLines(walked.output);
    EXPECT_EQ(ours.size(), theirs.size());
    // Runs to the longer of the two lists and puts "" for a missing line, so surplus lines on
    // either side are shown with their index instead of being cut off.
    for (size_t i = 0; i < std::max(ours.size(), theirs.size()); i++)
        EXPECT_EQ(i < ours.size() ? ours[i] : "", i < theirs.size() ? theirs[i] : "") << i;
}

// Each name is appended to UI_FIXTURES and becomes a test of its own. A new fixture file is not
// compared until it is listed here.
INSTANTIATE_TEST_SUITE_P(Files, UiFixtures,
                         testing::Values("forms.ui", "focus.ui", "faults.ui", "groups.ui"));

/* The cases one by one, from files written for each test.
 */

namespace {

// Gives each test a temporary folder of its own and a Gui. The Gui is a member, so it outlives the
// loaders that the test bodies declare as locals, and a loader can still take its widgets out of
// it when it ends.
class UiFiles : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's final name over the six X characters in place, so they have
        // to come last and the buffer has to be writable. The slash is added afterwards, for
        // write() to append a file name.
        std::string pattern = testing::TempDir() + "velorin-ui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string write(const std::string &name, const std::string &text) const {
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete when its path is returned. Writing the same name again replaces the
        // content, which the tests with loops depend on.
        std::ofstream(folder + name) << text;
        return folder + name;
    }
    // The widget of that name.
    static Widget *named(const UserInterface &ui, const char *name) {
        // Searches in document order, so of two widgets with one name the first is found. The
        // callers use the result without a null check: a wrong name in a test crashes it rather
        // than failing an expectation.
        for (int i = 0; i < ui.getNumWidgets(); i++) {
            if (ui.getWidgetName(i) == name)
                return ui.getWidget(i);
        }
        return nullptr;
    }

    std::string folder;
    FixedFontGui gui;
};

} // namespace

// The three roots are well-formed XML and differ in the element's name or its version. Each holds
// a label, so a count of 0 shows that the children were not parsed either.
TEST_F(UiFiles, BadRootsMakeNothing) {
    const char *const roots[] = {
        "<gui version=\"1\"><label/></gui>",
        "<ui><label/></ui>",
        "<ui version=\"\"><label/></ui>",
    };
    for (const char *root : roots) {
        const std::string path = write("bad.ui", root);
        LogRecorder log;
        UserInterface ui(&gui, path.c_str());
        EXPECT_EQ(ui.getNumWidgets(), 0) << root;
        EXPECT_TRUE(log.hasError("UserInterface::load(): bad ui file \"" + path + "\"\n"))
            << root << log.errors;
    }
    // The label is never closed, so the XML itself fails to parse. The loader reports this with
    // the same "can't open" message as for a file that does not exist.
    const std::string broken = write("broken.ui", "<ui version=\"1\"><label>");
    {
        LogRecorder log;
        UserInterface ui(&gui, broken.c_str());
        EXPECT_EQ(ui.getNumWidgets(), 0);
        EXPECT_TRUE(log.hasError("UserInterface::load(): can't open \"" + broken + "\" file\n"));
    }
    LogRecorder log;
    UserInterface missing(&gui, (folder + "nothing.ui").c_str());
    EXPECT_EQ(missing.getNumWidgets(), 0);
    EXPECT_TRUE(
        log.hasError("UserInterface::load(): can't open \"" + folder + "nothing.ui\" file\n"));
    // A null path returns 0 instead of being followed.
    EXPECT_EQ(missing.load(nullptr), 0);
}

TEST_F(UiFiles, WidgetsComeInDocumentOrder) {
    // The path is a temporary string that lives until the end of this declaration. That is long
    // enough because the constructor does the loading.
    UserInterface ui(&gui, write("order.ui", R"(<ui version="1">
        <window><vbox><button>a</button><button>b</button></vbox></window>
        <label>c</label></ui>)")
                               .c_str());
    ASSERT_EQ(ui.getNumWidgets(), 5);
    // Numbers follow the opening tags: window 0, its column 1, the buttons 2 and 3, and the label
    // after the window 4. The other tests index widgets by the same count.
    const int types[] = {WIDGET_WINDOW, WIDGET_VBOX, WIDGET_BUTTON, WIDGET_BUTTON, WIDGET_LABEL};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(ui.getWidget(i)->getType(), types[i]) << i;
    EXPECT_EQ(ui.getWidget(0)->getChild(0), ui.getWidget(1));
    EXPECT_EQ(ui.getWidget(1)->getChild(1), ui.getWidget(3));
    // Top-level widgets have no parent after loading. The loader does not add them to the Gui; a
    // test that wants them shown does so itself.
    EXPECT_EQ(ui.getWidget(0)->getParent(), nullptr);
    EXPECT_EQ(ui.getWidget(4)->getParent(), nullptr);
}

TEST_F(UiFiles, AlignAndFontGroups) {
    UserInterface ui(&gui, write("groups.ui", R"(<ui version="1">
        <align align="right"><label name="r">a</label><label name="t" align="top">b</label>
          <font size="20" color="#00ff00"><label name="big">c</label>
            <font><label name="inner">d</label></font><label name="again">e</label></font>
        </align><label name="none">f</label></ui>)")
                               .c_str());
    EXPECT_EQ(named(ui, "r")->getFlags(), GUI_ALIGN_RIGHT);
    // The widget's own align replaces that of the group: the result is GUI_ALIGN_TOP alone, not
    // combined with the right alignment around it.
    EXPECT_EQ(named(ui, "t")->getFlags(), GUI_ALIGN_TOP);
    EXPECT_EQ(named(ui, "none")->getFlags(), 0);
    EXPECT_EQ(named(ui, "big")->getFontSize(), 20);
    // A font element without attributes does not inherit the 20 from the one around it but goes
    // back to the Gui's defaults, for the size and for the colour.
    EXPECT_EQ(named(ui, "inner")->getFontSize(), gui.getDefaultSize());
    // "again" follows the closed inner font, so it shows that leaving a group restores the one
    // outside: size 20 and the colour #00ff00, which is x 0 and y 1.
    EXPECT_EQ(named(ui, "again")->getFontSize(), 20);
    const vec4 green = named(ui, "again")->getFontColor();
    EXPECT_EQ(green.y, 1.0f);
    EXPECT_EQ(green.x, 0.0f);
    const vec4 inner = named(ui, "inner")->getFontColor();
    const vec4 plain = gui.getDefaultColor();
    EXPECT_EQ(inner.x, plain.x);
    EXPECT_EQ(inner.y, plain.y);
    // Only the six labels count; align and font elements are not widgets and take no number.
    EXPECT_EQ(ui.getNumWidgets(), 6);
}

// The first widget of a name keeps it: "next", attachments and callback widgets find it.
TEST_F(UiFiles, DuplicateNamesResolveToTheFirst) {
    LogRecorder log;
    UserInterface ui(&gui, write("twins.ui", R"(<ui version="1"><vbox>
        <editline name="twin"/><editline name="twin"/>
        <button name="b" next="twin"><callback type="clicked" widget="twin">f</callback>
          <attach>twin</attach>B</button></vbox></ui>)")
                               .c_str());
    EXPECT_TRUE(log.has("UserInterface::load(): \"twin\" name is already defined\n"));
    // The column is 0, the two edit lines are 1 and 2 and the button is 3, so index 1 is the first
    // "twin" and the callback is read from widget 3.
    Widget *first = ui.getWidget(1);
    EXPECT_EQ(named(ui, "b")->getNextFocus(), first);
    EXPECT_EQ(ui.getCallbackWidgetData(3, 0), first);
    ASSERT_EQ(named(ui, "b")->getNumAttaches(), 1);
    EXPECT_EQ(named(ui, "b")->getAttachWidget(0), first);
}

// With multiplier 10 and no format an attachment shows "%g" of value / 10; without a
// multiplier "%d".
TEST_F(UiFiles, AttachmentFormats) {
    UserInterface ui(&gui, write("attach.ui", R"(<ui version="1"><vbox>
        <hslider name="s" min="0" max="100" value="25"><attach multiplier="10">e</attach>
          <attach>f</attach><attach format="%x" multiplier="1">g</attach>
          <attach format="%s" multiplier="1">h</attach></hslider>
        <editline name="e"/><editline name="f"/><editline name="g"/><editline name="h"/>
        </vbox></ui>)")
                               .c_str());
    // The edit lines stand after the slider in the file, so this also shows that attachments may
    // name widgets that come later.
    auto *slider = static_cast<WidgetSlider *>(named(ui, "s"));
    ASSERT_EQ(slider->getNumAttaches(), 4);
    EXPECT_STREQ(slider->getAttachFormat(0), "%g");
    EXPECT_EQ(slider->getAttachMultiplier(0), 10);
    EXPECT_STREQ(slider->getAttachFormat(1), "%d");
    EXPECT_STREQ(slider->getAttachFormat(2), "%x");
    // A format that is no number's is refused for the default.
    EXPECT_STREQ(slider->getAttachFormat(3), "%d");
    // The file already set 25, so the change to 26 is what the texts have to show: 26 / 10 gives
    // "2.6", "%d" gives "26", and in hexadecimal 26 is 16 + 10, "1a".
    slider->setValue(25);
    slider->setValue(26);
    EXPECT_STREQ(static_cast<WidgetEditLine *>(named(ui, "e"))->getText(), "2.6");
    EXPECT_STREQ(static_cast<WidgetEditLine *>(named(ui, "f"))->getText(), "26");
    EXPECT_STREQ(static_cast<WidgetEditLine *>(named(ui, "g"))->getText(), "1a");
}

// Tab goes 1, 2, 3, 1 through three edit lines of one column; two lines directly on a tab page
// are not linked, two in a column on it are.
TEST_F(UiFiles, TabCyclesThroughTheEditLines) {
    // In document order the window is 0, its content 1 to 4 and the tab box 5, the index used at
    // the end of the test.
    UserInterface ui(&gui, write("tab.ui", R"(<ui version="1"><window>
        <editline name="l1"/><vbox><editline name="l2"/></vbox><editline name="l3"/>
        </window><tabbox><tab><editline name="d1"/><editline name="d2"/></tab>
        <tab><vbox><editline name="c1"/><editline name="c2"/></vbox></tab></tabbox></ui>)")
                               .c_str());
    gui.setSize(300, 200);
    gui.addChild(ui.getWidget(0), GUI_ALIGN_OVERLAP);
    named(ui, "l1")->setFocus();
    AppWindow app(1);
    std::vector<std::string> order;
    // The focus is noted before each key press, so four rounds see the start and three moves: l1,
    // l2, l3 and l1 again. If no line or more than one had the focus, the list would have the
    // wrong length.
    for (int i = 0; i < 4; i++) {
        for (const char *name : {"l1", "l2", "l3"}) {
            if (named(ui, name)->isFocused())
                order.push_back(name);
        }
        // The key's state is set again in every round, before the Gui is told of the press.
        app.setKeyState(App::KEY_TAB, 1);
        gui.keyPress(App::KEY_TAB);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"l1", "l2", "l3", "l1"}));
    EXPECT_EQ(named(ui, "d1")->getNextFocus(), nullptr);
    EXPECT_EQ(named(ui, "d2")->getNextFocus(), nullptr);
    EXPECT_EQ(named(ui, "c1")->getNextFocus(), named(ui, "c2"));
    EXPECT_EQ(named(ui, "c2")->getNextFocus(), named(ui, "c1"));
    // The tab box keeps its current tab.
    ASSERT_EQ(ui.getWidget(5)->getType(), WIDGET_TABBOX);
    // Indices start at 0 and the box has two tabs, so after loading the second one is current.
    EXPECT_EQ(static_cast<WidgetTabBox *>(ui.getWidget(5))->getCurrentTab(), 1);
    gui.removeChild(ui.getWidget(0));
}

// "clicked pressed" with "S": two records, two accelerators of "s".
TEST_F(UiFiles, OneCallbackElementForTwoEvents) {
    UserInterface ui(&gui, write("accel.ui", R"(<ui version="1">
        <label name="b"><callback type="clicked pressed" accel_key="S" accel_ctrl="1"
          string="x" variable="v">on_b</callback>B</label>
        <button name="c"><callback type="released" accel_key="f12">on_c</callback>C</button>
        </ui>)")
                               .c_str());
    // The two words of "type" make two records in the order they are written, and both carry the
    // same function name, string and variable. No widget is named, so that data reads as null.
    ASSERT_EQ(ui.getNumCallbacks(0), 2);
    EXPECT_EQ(ui.getCallback(0, 0), GUI_CLICKED);
    EXPECT_EQ(ui.getCallback(0, 1), GUI_PRESSED);
    for (int j = 0; j < 2; j++) {
        EXPECT_STREQ(ui.getCallbackName(0, j), "on_b");
        EXPECT_STREQ(ui.getCallbackStringData(0, j), "x");
        EXPECT_STREQ(ui.getCallbackVariableData(0, j), "v");
        EXPECT_EQ(ui.getCallbackWidgetData(0, j), nullptr);
    }
    Widget *b = ui.getWidget(0);
    // The capital "S" of the file is stored as the lower-case key: 's' with Ctrl matches, while
    // 'S' with Ctrl does not, nor does 's' without it.
    EXPECT_TRUE(b->isCallbackAccel('s', 1, 0, 0));
    EXPECT_FALSE(b->isCallbackAccel('S', 1, 0, 0));
    EXPECT_FALSE(b->isCallbackAccel('s', 0, 0, 0));
    // Key names are matched without regard to case here too: "f12" in the file becomes
    // App::KEY_F12.
    EXPECT_TRUE(ui.getWidget(1)->isCallbackAccel(App::KEY_F12, 0, 0, 0));
    // The accelerators: the key runs the first enabled event of its key (the App's state of the
    // key is used up then), so with clicks disabled it runs the press.
    int clicked = 0, pressed = 0;
    struct Count {
        static void run(void *data) { ++*static_cast<int *>(data); }
    };
    // These handlers count the runs. The accelerators read from the file stay in force when a
    // handler is set, as the key presses below depend on them.
    b->setCallback(GUI_CLICKED, makeWidgetCallback(&Count::run, &clicked));
    b->setCallback(GUI_PRESSED, makeWidgetCallback(&Count::run, &pressed));
    gui.addChild(b, GUI_ALIGN_OVERLAP);
    AppWindow app(1);
    app.setKeyState(App::KEY_CTRL, 1);
    // In the first round the click is enabled and takes the key, so clicked becomes 1. In the
    // second it is disabled and the press gets it, so pressed becomes 1. A key that ran both would
    // leave pressed at 2.
    for (int clicks : {1, 0}) {
        b->setCallbackEnabled(GUI_CLICKED, clicks);
        app.setKeyState('s', 1);
        gui.keyPress('s');
        gui.render(0, 0, 0, 0);
    }
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(pressed, 1);
    app.setKeyState(App::KEY_CTRL, 0);
    gui.removeChild(b);
}

// A translatable text takes the dictionary's translation at each updateWidgets; one with
// "translate" false keeps its text.
TEST_F(UiFiles, TranslatedAndKeptTexts) {
    const std::string dictionary = write("de.dict", R"(<dictionary version="1.00">
        <msg><src>Open</src><tr>Öffnen</tr></msg><msg><src>Tip</src><tr>Hinweis</tr></msg>
        <msg><src>One</src><tr>Eins</tr></msg><msg><src>Page</src><tr>Seite</tr></msg>
        </dictionary>)");
    UserInterface ui(&gui, write("texts.ui", R"(<ui version="1">
        <button name="t"><tooltip>Tip</tooltip><text>Open</text></button>
        <button name="k"><tooltip translate="0">Tip</tooltip><text translate="0">Open</text>
        </button>
        <listbox name="l"><text>One</text><text translate="0">One</text></listbox>
        <tabbox name="p"><tab><text>Page</text></tab><tab><text translate="0">Page</text></tab>
        </tabbox></ui>)")
                               .c_str());
    // The cast holds for the two buttons of this file only; the list and the tab box are read
    // through their own types below.
    auto text = [&ui](const char *name) {
        return std::string(static_cast<WidgetButton *>(named(ui, name))->getText());
    };
    EXPECT_EQ(text("t"), "Open");
    ASSERT_EQ(gui.loadDictionary(dictionary.c_str()), 1);
    // Loading a dictionary does not by itself promise new texts, so the test asks for them with
    // updateWidgets before it reads any.
    ui.updateWidgets();
    EXPECT_EQ(text("t"), "Öffnen");
    EXPECT_STREQ(named(ui, "t")->getToolTip(), "Hinweis");
    EXPECT_EQ(text("k"), "Open");
    EXPECT_STREQ(named(ui, "k")->getToolTip(), "Tip");
    auto *list = static_cast<WidgetListBox *>(named(ui, "l"));
    // "translate" belongs to the single text, not to the widget: both items have the source "One"
    // and only the first is translated. The same goes for the tabs.
    EXPECT_STREQ(list->getItemText(0), "Eins");
    EXPECT_STREQ(list->getItemText(1), "One");
    auto *tabs = static_cast<WidgetTabBox *>(named(ui, "p"));
    EXPECT_STREQ(tabs->getTabText(0), "Seite");
    EXPECT_STREQ(tabs->getTabText(1), "Page");
    gui.clearDictionary();
    // With the dictionary gone the button shows "Open" again, so the source text has to be kept
    // beside the shown one. Translating the shown "Öffnen" would have no way back.
    ui.updateWidgets();
    EXPECT_EQ(text("t"), "Open");
}

// The children "data" and "tooltip" of a container are its own and no unknown nodes; a widget
// inside a leaf is not made and its attributes are reported as unread.
TEST_F(UiFiles, DataTooltipsAndUnreadElements) {
    LogRecorder log;
    UserInterface ui(&gui, write("data.ui", R"(<ui version="1"><vbox name="v">
        <data><item key="1">one</item></data><tooltip>A <b>bold</b> tip</tooltip>
        <button name="b"><label name="in_button" width="3">no</label></button></vbox></ui>)")
                               .c_str());
    // The column and the button are the two widgets; the label inside the button is not made.
    EXPECT_EQ(ui.getNumWidgets(), 2);
    // The data text keeps its enclosing data element, while the tooltip holds only what is inside
    // its element, markup included.
    EXPECT_STREQ(named(ui, "v")->getData(), "<data><item key=\"1\">one</item></data>");
    EXPECT_STREQ(named(ui, "v")->getToolTip(), "A <b>bold</b> tip");
    EXPECT_FALSE(log.has("unknown node"));
    EXPECT_NE(log.warnings.find("\"name=in_button\" in \"label\" node"), std::string::npos)
        << log.warnings;
    EXPECT_NE(log.warnings.find("\"width=3\" in \"label\" node"), std::string::npos);
}

// Groups nested deeper than their stacks are reported and skipped with what they hold.
TEST_F(UiFiles, DeepGroupsAreSkipped) {
    for (const char *group : {"font", "align"}) {
        std::string text = "<ui version=\"1\">";
        // Each level opens a group and puts one label in it, so label n sits at depth n. With 33
        // levels the last label lies one level too deep, which leaves 32 widgets.
        for (int i = 0; i < 33; i++)
            text += std::string("<") + group + "><label>l</label>";
        for (int i = 0; i < 33; i++)
            text += std::string("</") + group + ">";
        text += "</ui>";
        LogRecorder log;
        UserInterface ui(&gui, write("deep.ui", text).c_str());
        EXPECT_EQ(ui.getNumWidgets(), 32) << group;
        EXPECT_TRUE(log.has(std::string("UserInterface::parse(): \"") + group +
                            "\" nests deeper than 32 levels\n"))
            << log.errors;
    }
    // As deep as the reader goes, the widgets nest.
    std::string text = "<ui version=\"1\">";
    // The limit of 32 is one of the font and align groups alone: a thousand boxes, each inside the
    // one before, are all made.
    for (int i = 0; i < 1000; i++)
        text += "<vbox>";
    for (int i = 0; i < 1000; i++)
        text += "</vbox>";
    text += "</ui>";
    UserInterface deep(&gui, write("boxes.ui", text).c_str());
    EXPECT_EQ(deep.getNumWidgets(), 1000);
}

// The loader's widgets go with it, also out of the Gui they were added to.
TEST_F(UiFiles, DeletingTheLoaderDeletesItsWidgets) {
    // Held by a plain pointer so that the test can end the loader in the middle and look at the
    // Gui afterwards.
    auto *ui = new UserInterface(&gui, write("gone.ui", R"(<ui version="1">
        <window name="w"><vbox><button>b</button></vbox></window>
        <menubar><menu><text>File</text><menubox><text>Open</text></menubox></menu></menubar>
        </ui>)")
                                           .c_str());
    ASSERT_EQ(ui->getNumWidgets(), 5);
    auto *bar = static_cast<WidgetMenuBar *>(ui->getWidget(3));
    // The menu box is linked to the bar's item and is not a child of the bar, so its parent is
    // null and the loader has to delete it on its own account.
    EXPECT_EQ(bar->getItemMenu(0), ui->getWidget(4));
    EXPECT_EQ(ui->getWidget(4)->getParent(), nullptr);
    // Compared with a count taken beforehand, since the Gui may hold children of its own.
    const int before = gui.getNumChilds();
    gui.addChild(ui->getWidget(0), GUI_ALIGN_OVERLAP);
    gui.addChild(ui->getWidget(3), 0);
    EXPECT_EQ(gui.getNumChilds(), before + 2);
    delete ui;
    EXPECT_EQ(gui.getNumChilds(), before);
    // A frame after the deletion would touch any pointer to a deleted widget that the Gui still
    // kept.
    gui.render(0, 0, 0, 0);
}

// The loader deletes its widgets in document order, so a check box goes before or after the
// slider attached to it, whichever side named the other.
TEST_F(UiFiles, AttachmentsToACheckBoxEndWithTheLoader) {
    // The first two files have the slider name the check box, from after it and from before it; in
    // the third the check box names the slider. Together they cover both deletion orders and both
    // directions of the link.
    const char *const files[] = {
        R"(<ui version="1"><checkbox name="c"/><vslider><attach>c</attach></vslider></ui>)",
        R"(<ui version="1"><vslider><attach>c</attach></vslider><checkbox name="c"/></ui>)",
        R"(<ui version="1"><checkbox><attach>s</attach></checkbox><vslider name="s"/></ui>)",
    };
    const int before = gui.getNumChilds();
    for (const char *file : files) {
        SCOPED_TRACE(file);
        auto ui = std::make_unique<UserInterface>(&gui, write("check.ui", file).c_str());
        ASSERT_EQ(ui->getNumWidgets(), 2);
        for (int i = 0; i < ui->getNumWidgets(); i++)
            gui.addChild(ui->getWidget(i), GUI_ALIGN_OVERLAP);
        gui.render(5, 5, 0, 0);
        // The widgets are deleted while they are attached to each other and still children of the
        // Gui, which then has to be back at its earlier count.
        ui.reset();
        EXPECT_EQ(gui.getNumChilds(), before);
    }
}

// Counts, sizes and positions past what a widget holds are reported and bounded: the grid's
// columns, the spacing and padding of the 16-bit fields, sizes and positions within
// Widget::MAX_SIZE, font sizes within Widget::MAX_FONT_SIZE, items and tabs within
// Widget::MAX_ITEMS; the widgets then lay out and draw (the test build traps on an int that
// overflows) and sums of many children or of huge ratios stay within the bound.
TEST_F(UiFiles, OutsizedCountsAndSizesAreBounded) {
    const int most = Widget::MAX_SIZE;
    auto repeat = [](const std::string &text, int count) {
        std::string out;
        for (int i = 0; i < count; i++)
            out += text;
        return out;
    };
    // One file body, the exact text of the errors that loading it gives, and the checks of the
    // loaded widgets. The errors are compared as a whole, so "" means that no error may appear.
    struct Case {
        std::string body;
        std::string errors;
        std::function<void(const UserInterface &)> check;
    };
    const Case cases[] = {
        {R"(<gridbox columns="2147483647"/>)",
         "WidgetGridBox::setNumColumns(): bad columns number 2147483647\n",
         [](const UserInterface &ui) {
             EXPECT_EQ(static_cast<WidgetGridBox *>(ui.getWidget(0))->getNumColumns(),
                       WidgetGridBox::MAX_COLUMNS);
         }},
        {R"(<gridbox columns="4096"/>)", "",
         [](const UserInterface &ui) {
             EXPECT_EQ(static_cast<WidgetGridBox *>(ui.getWidget(0))->getNumColumns(), 4096);
         }},
        {R"(<vbox space_x="70000" space_y="32767" padding_l="-40000" padding_r="40000"/>)",
         "WidgetVBox::setSpace(): bad space 70000 32767\n"
         "WidgetVBox::setPadding(): bad padding -40000 40000 0 0\n",
         [](const UserInterface &ui) {
             // Both arguments of a call are reported as they were passed, then each is bounded by
             // itself: 70000 becomes 32767 while 32767 stays, and the padding -40000 and 40000 end
             // at -32768 and 32767.
             auto *box = static_cast<WidgetVBox *>(ui.getWidget(0));
             EXPECT_EQ(box->getSpaceX(), 32767);
             EXPECT_EQ(box->getSpaceY(), 32767);
             EXPECT_EQ(box->getPaddingLeft(), -32768);
             EXPECT_EQ(box->getPaddingRight(), 32767);
         }},
        {R"(<label width="2147483647" height="536870912" pos_x="-2147483648" pos_y="5"/>)",
         "Widget::setPosition(): bad position -2147483648 0\n"
         "Widget::setWidth(): bad width 2147483647\n",
         [most](const UserInterface &ui) {
             // The height 536870912 is accepted without a report and equals the bound, while the
             // width past it is reported and cut. The position report shows y as 0 because x is
             // set first, and the 5 arrives afterwards.
             EXPECT_EQ(ui.getWidget(0)->getWidth(), most);
             EXPECT_EQ(ui.getWidget(0)->getHeight(), most);
             EXPECT_EQ(ui.getWidget(0)->getPositionX(), -most);
             EXPECT_EQ(ui.getWidget(0)->getPositionY(), 5);
         }},
        {R"(<label><text size="2147483647">a</text></label><label><text size="4096">b</text></label>)",
         "Widget::setFontSize(): bad font size 2147483647\n",
         [](const UserInterface &ui) {
             // The larger size is cut to the maximum with a report, while 4096 is still within the
             // range and passes silently.
             EXPECT_EQ(ui.getWidget(0)->getFontSize(), Widget::MAX_FONT_SIZE);
             EXPECT_EQ(ui.getWidget(1)->getFontSize(), 4096);
         }},
        {"<vbox>" + repeat(R"(<label height="536870912"/>)", 200) + "</vbox><hbox>" +
             repeat(R"(<label width="536870912"/>)", 200) + "</hbox>",
         "",
         [most](const UserInterface &ui) {
             // 200 labels of 536870912 add up to about 107 thousand million, far past an int, and
             // still the box ends at the bound. The column is 0 and its labels 1 to 200, so the
             // row is 201.
             ui.getWidget(0)->arrange();
             EXPECT_EQ(ui.getWidget(0)->getHeight(), most);
             ui.getWidget(201)->arrange();
             EXPECT_EQ(ui.getWidget(201)->getWidth(), most);
         }},
        {R"(<gridbox columns="3" ratio="1 2147483647 -2147483648"><label width="100"/>
            <label width="536870912"/><label width="536870912"/></gridbox>)",
         "",
         [most](const UserInterface &ui) {
             // The second and third ratios are the extremes of an int, and the widths beside them
             // are at the bound, so a plain product of the two would overflow.
             ui.getWidget(0)->arrange();
             EXPECT_EQ(ui.getWidget(0)->getWidth(), most);
         }},
        {"<listbox>" + repeat("<text>i</text>", Widget::MAX_ITEMS + 1) + "</listbox>",
         "WidgetListBox::addItem(): too many items\n",
         [](const UserInterface &ui) {
             EXPECT_EQ(static_cast<WidgetListBox *>(ui.getWidget(0))->getNumItems(),
                       Widget::MAX_ITEMS);
         }},
        {"<menubox>" + repeat("<text texture=\"1\">i</text>", Widget::MAX_ITEMS + 1) +
             "</menubox>",
         "WidgetMenuBox::addItem(): too many items\n",
         [](const UserInterface &ui) {
             // One item more than the limit gives exactly one error, so the refused item's texture
             // must not add a second one.
             EXPECT_EQ(static_cast<WidgetMenuBox *>(ui.getWidget(0))->getNumItems(),
                       Widget::MAX_ITEMS);
         }},
        {"<tabbox>" + repeat("<tab><text texture=\"1\">t</text></tab>", Widget::MAX_ITEMS + 1) +
             "</tabbox>",
         "WidgetTabBox::addTab(): too many tabs\n",
         [](const UserInterface &ui) {
             EXPECT_EQ(static_cast<WidgetTabBox *>(ui.getWidget(0))->getNumTabs(),
                       Widget::MAX_ITEMS);
         }},
    };
    gui.setSize(320, 200);
    for (const Case &c : cases) {
        // Some bodies repeat an element more than Widget::MAX_ITEMS times, so only the first 80
        // characters go into the trace.
        SCOPED_TRACE(c.body.substr(0, 80));
        LogRecorder log;
        UserInterface ui(&gui, write("outsized.ui", "<ui version=\"1\">" + c.body + "</ui>").c_str());
        ASSERT_GT(ui.getNumWidgets(), 0);
        EXPECT_EQ(log.errors, c.errors);
        // The checks run before the widgets join the Gui, so they see the values from loading, or
        // from the arrange() that a check calls itself.
        c.check(ui);
        for (int i = 0; i < ui.getNumWidgets(); i++) {
            // Only widgets without a parent are added; the others are drawn as part of the one
            // that holds them.
            if (ui.getWidget(i)->getParent() == nullptr)
                gui.addChild(ui.getWidget(i), GUI_ALIGN_OVERLAP);
        }
        // The first frame lays out and draws with the mouse over the widgets, and the second
        // presses the left button at the same point, so mouse handling also meets the bounded
        // sizes.
        gui.render(10, 10, 0, 0);
        gui.render(10, 10, App::BUTTON_LEFT, 0);
    }
}
