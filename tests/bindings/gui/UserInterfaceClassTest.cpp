// User-interface files loaded from script over a Gui of the null back end: a fixture with
// exports and callbacks of widget, string and variable data loaded without a prefix and with
// "main_": the variables of the exported widgets, the callbacks' functions with their values in
// the file's order (the variable's value at load time), removal resetting only its own
// variables and taking its callbacks away, handles of removed widgets and user interfaces
// reading null, one the module did not make left alone, the records through the class
// UserInterface, a null Gui refused, the module's clearing deleting what it loaded, a world's
// user interfaces going with the world while the system script's stay; and updateWidgets
// after a dictionary, against ElementTree's reading of the file and dictionary; a file of every
// element, its exports and calls against ElementTree's reading of it.

#include "engine/World.h"
#include "gui/UserInterface.h"
#include "platform/EngineGlobals.h"
#include "tests/bindings/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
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
int removeOther(UserInterface u) { engine.gui.removeUserInterface(u); return u.getNumWidgets(); }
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

    // A user interface the module did not make stays.
    {
        UserInterface foreign(gui.get(), "gui_script_case.ui");
        EXPECT_EQ(callWith("removeOther", "UserInterface", &foreign), "int: 5");
    }

    // Records out of range are refused; a null Gui before anything is read.
    EXPECT_EQ(step("badName"), "error: UserInterface::getWidgetName(): bad widget 5\n");
    EXPECT_EQ(step("badWidget"), "error: UserInterface::getWidget(): bad widget -1\n");
    EXPECT_EQ(step("nullGui"), "error: GuiInterpreter::addUserInterface(): gui is NULL\n");
    EXPECT_EQ(gui->getNumWidgets(), widgets + 5);

    // Clearing the interpreter clears its module, which deletes what it loaded.
    script->clear();
    EXPECT_EQ(gui->getNumWidgets(), widgets);
}

const char *const UI_TEXTS = R"(<?xml version="1.0" encoding="utf-8"?>
<ui version="1.00">
	<vbox name="root" export="1">
		<label name="caption" export="1"><tooltip>Loudness</tooltip>Volume</label>
		<button name="apply" export="1"><tooltip>Now</tooltip>Apply</button>
		<checkbox name="sound" export="1"><text>Sound</text></checkbox>
		<combobox name="quality" export="1"><text>Low</text><text>Medium</text><text>Kept</text></combobox>
		<listbox name="rows" export="1"><text>Low</text><text>High</text></listbox>
	</vbox>
</ui>
)";

const char *const UI_DICTIONARY = R"(<?xml version="1.0" encoding="utf-8"?>
<dictionary version="1.00">
	<msg><src>Loudness</src><tr>Laut</tr></msg>
	<msg><src>Volume</src><tr>Lautstaerke</tr></msg>
	<msg><src>Now</src><tr>Jetzt</tr></msg>
	<msg><src>Apply</src><tr>Anwenden</tr></msg>
	<msg><src>Sound</src><tr>Ton</tr></msg>
	<msg><src>Low</src><tr>Niedrig</tr></msg>
	<msg><src>Medium</src><tr>Mittel</tr></msg>
	<msg><src>High</src><tr>Hoch</tr></msg>
</dictionary>
)";

// What ElementTree reads of the file, each text mapped through the dictionary: per exported
// widget its text (the element's own or its first "text" child), tool tip and item texts.
const char *const UI_TEXTS_ORACLE = R"(
import sys, xml.etree.ElementTree as tree
words = {m.find('src').text: m.find('tr').text for m in tree.parse(sys.argv[2]).getroot().iter('msg')}
tr = lambda t: words.get(t, t)
for el in tree.parse(sys.argv[1]).getroot().iter():
    if el.get('export') != '1' or el.tag == 'vbox':
        continue
    texts = [t.text for t in el.findall('text')]
    tip = el.find('tooltip')
    own = (el.text or '').strip() or ''.join((t.tail or '').strip() for t in el)
    if el.tag in ('combobox', 'listbox'):
        print(el.get('name'), '|'.join(tr(t) for t in texts), tr(tip.text) if tip is not None else '')
    else:
        print(el.get('name'), tr(own or (texts[0] if texts else '')), tr(tip.text) if tip is not None else '')
)";

// A world's user interfaces go when the world is cleared; the system script's stay.
TEST_F(UserInterfaces, AWorldsUserInterfacesGoWithTheWorld) {
    std::ofstream("gui_script_case.ui") << UI_FIXTURE;
    const int widgets = gui->getNumWidgets();
    load("WidgetVBox root; WidgetLabel caption; WidgetCheckBox sound; int level = 1;\n"
         "UserInterface a;\n"
         "int open() { a = engine.gui.addUserInterface(engine.getGui(), "
         "\"gui_script_case.ui\"); return a.getNumWidgets(); }\n"
         "string text() { return caption.getText(); }\n");
    Variable ret;
    script->getInterpreter()->runFunction(ret, "open");
    EXPECT_EQ(typeInfo(ret), "int: 5") << log.errors;
    std::ofstream(folder + "bindings/gui_ui_world.world")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.17\"/>\n";
    std::ofstream(folder + "bindings/gui_ui_world.cpp")
        << "WidgetVBox w_root; WidgetLabel w_caption; WidgetCheckBox w_sound; int w_level = 2;\n"
           "UserInterface ui;\n"
           "int init() { ui = engine.gui.addUserInterface(engine.getGui(), "
           "\"gui_script_case.ui\", \"w_\"); return 1; }\n"
           "int update() { return 1; }\n";
    World *world = engine_globals.world;
    ASSERT_EQ(world->loadWorld("bindings/gui_ui_world", nullptr), 1) << log.errors;
    EXPECT_EQ(gui->getNumWidgets(), widgets + 10);
    world->clear();
    EXPECT_EQ(gui->getNumWidgets(), widgets + 5);
    log.clear();
    script->getInterpreter()->runFunction(ret, "text");
    EXPECT_EQ(typeInfo(ret), "string: \"Volume\"") << log.errors;
}

// A dictionary loaded after the file: updateWidgets gives every text, tool tip and item its
// translation, as ElementTree's reading of the two files says.
TEST_F(UserInterfaces, UpdateWidgetsTranslatesWhatTheFileGave) {
    std::ofstream("gui_script_texts.ui") << UI_TEXTS;
    std::ofstream("gui_script_texts.xml") << UI_DICTIONARY;
    load(R"(
WidgetVBox root; WidgetLabel caption; WidgetButton apply; WidgetCheckBox sound;
WidgetComboBox quality; WidgetListBox rows; UserInterface ui;
string items(Widget w, int count, int list) {
	string r = "";
	for(int i = 0; i < count; i++) {
		if(i) r += "|";
		if(list) { WidgetListBox l = class_cast("WidgetListBox", w); r += l.getItemText(i); }
		else { WidgetComboBox c = class_cast("WidgetComboBox", w); r += c.getItemText(i); }
	}
	return r;
}
string texts() {
	string r = "caption " + caption.getText() + " " + caption.getToolTip() + "
";
	r += "apply " + apply.getText() + " " + apply.getToolTip() + "
";
	r += "sound " + sound.getText() + " " + sound.getToolTip() + "
";
	r += "quality " + items(quality, quality.getNumItems(), 0) + " " + quality.getToolTip() + "
";
	r += "rows " + items(rows, rows.getNumItems(), 1) + " " + rows.getToolTip() + "
";
	return r;
}
string translated() {
	ui = engine.gui.addUserInterface(engine.getGui(), "gui_script_texts.ui");
	string before = texts();
	engine.gui.loadDictionary("gui_script_texts.xml");
	ui.updateWidgets();
	string after = texts();
	engine.gui.removeUserInterface(ui);
	return before + "--
" + after;
}
)");
    log.clear();
    Variable ret;
    script->getInterpreter()->runFunction(ret, "translated");
    ASSERT_EQ(log.errors, "");
    const std::string shown = ret.getString().get();
    const std::string empty = "<dictionary version=\"1.00\"/>\n";
    std::ofstream("gui_script_none.xml") << empty;
    const std::string before =
        python(UI_TEXTS_ORACLE, {"gui_script_texts.ui", "gui_script_none.xml"});
    const std::string after =
        python(UI_TEXTS_ORACLE, {"gui_script_texts.ui", "gui_script_texts.xml"});
    EXPECT_EQ(shown, before + "--\n" + after);
    EXPECT_NE(after.find("quality Niedrig|Mittel|Kept"), std::string::npos) << after;
    EXPECT_NE(after.find("caption Lautstaerke Laut"), std::string::npos) << after;
}

// Every element of the file format, each widget named, most exported; callbacks with every
// mix of widget, string and variable data on widgets of several kinds.
const char *const UI_EVERY = R"(<?xml version="1.0" encoding="utf-8"?>
<ui version="1.00">
	<font size="14" color="#ff0000">
	<align align="left">
	<vbox name="vb" export="1" space="2" padding="1">
		<hbox name="hb" export="1">
			<label name="lb" export="1"><tooltip>Tip</tooltip>Title</label>
			<button name="bt" export="1" toggleable="1">
				<data>payload</data>
				<callback type="clicked" widget="lb" string="go">on_wide</callback>
				<callback type="pressed">on_none</callback>
				<text align="center">Run</text>
			</button>
		</hbox>
		<vpaned name="vp" export="1" value="10"><label name="l1">A</label><label name="l2">B</label></vpaned>
		<hpaned name="hp" value="20"><label name="l3">C</label><label name="l4">D</label></hpaned>
		<gridbox name="gb" export="1" columns="2"><icon name="ic" export="1" toggleable="1">I</icon>
			<checkbox name="cb" export="1" checked="1">
				<callback type="changed" string="level" variable="level">on_var</callback>
				<text>Check</text></checkbox></gridbox>
		<groupbox name="gr" export="1"><text>Group</text><canvas name="cv" export="1"/></groupbox>
		<tabbox name="tb" export="1">
			<tab><text>One</text><sprite name="sp" export="1"><layer/></sprite></tab>
			<tab><text>Two</text><combobox name="co" export="1"><text>x</text><text>y</text></combobox></tab>
		</tabbox>
		<scrollbox name="sb" export="1" henabled="1"><listbox name="li" export="1"><text>r</text></listbox>
			<treebox name="tr" export="1"><text>t</text></treebox></scrollbox>
		<menubar name="mb" export="1"><menu><text>File</text><menubox name="mx"><text>Open</text></menubox></menu></menubar>
		<vspacer name="vs" export="1"/><hspacer name="hs"/>
		<vslider name="vl" export="1" max="50" value="5">
			<callback type="changed" widget="vl" variable="level">on_widevar</callback>
			<attach>sn</attach></vslider>
		<hslider name="hl" export="1"/>
		<vscroll name="vc" export="1"/><hscroll name="hc"/>
		<spinbox name="sn" export="1" value="3">
			<callback type="changed" widget="sn" string="spin" variable="level">on_all</callback></spinbox>
		<editline name="el" export="1">
			<callback type="key_pressed" string="line">on_str</callback>Line</editline>
		<edittext name="et" export="1">Text</edittext>
	</vbox>
	</align>
	</font>
	<menubox name="mn" export="1" space="2"><text>Cut</text></menubox>
	<window name="wi" export="1"><text>Win</text><label name="wl">In</label></window>
	<dialog name="di" export="1"><text>Dlg</text><button name="db" export="1">
		<callback type="released" widget="di">on_widget</callback>OK</button></dialog>
</ui>
)";

// What ElementTree reads of it: the exports with their classes, and for each widget in the
// file's order and each event id, the callback functions with their arguments.
const char *const UI_EVERY_ORACLE = R"(
import sys, xml.etree.ElementTree as tree
prefix, level = sys.argv[2], sys.argv[3]
classes = dict(vbox='WidgetVBox', hbox='WidgetHBox', vpaned='WidgetVPaned', hpaned='WidgetHPaned',
    gridbox='WidgetGridBox', groupbox='WidgetGroupBox', tabbox='WidgetTabBox',
    scrollbox='WidgetScrollBox', window='WidgetWindow', dialog='WidgetDialog', label='WidgetLabel',
    sprite='WidgetSprite', canvas='WidgetCanvas', icon='WidgetIcon', button='WidgetButton',
    checkbox='WidgetCheckBox', combobox='WidgetComboBox', menubar='WidgetMenuBar',
    menubox='WidgetMenuBox', listbox='WidgetListBox', treebox='WidgetTreeBox',
    vspacer='WidgetSpacer', hspacer='WidgetSpacer', vslider='WidgetSlider', hslider='WidgetSlider',
    vscroll='WidgetScroll', hscroll='WidgetScroll', spinbox='WidgetSpinBox',
    editline='WidgetEditLine', edittext='WidgetEditText')
events = ['show', 'hide', 'focus_in', 'focus_out', 'changed', 'clicked', 'double_clicked',
    'pressed', 'released', 'key_pressed', 'enter', 'leave', 'drag_drop']
widgets = [el for el in tree.parse(sys.argv[1]).getroot().iter() if el.tag in classes]
kind = {el.get('name'): classes[el.tag] for el in widgets}
for el in widgets:
    if el.get('export') == '1':
        print('export', prefix + el.get('name'), kind[el.get('name')])
for el in widgets:
    for event in range(len(events)):
        for c in el.findall('callback'):
            if c.get('type') != events[event]:
                continue
            args = []
            if c.get('widget') is not None: args.append(kind[c.get('widget')])
            if c.get('string') is not None: args.append(c.get('string'))
            if c.get('variable') is not None: args.append(level)
            print('call', prefix + c.text.strip(), ' '.join(args))
)";

// Loaded with "" and "main_": the script shows each export's class and fires every event of
// every widget it recorded; both equal the oracle's reading.
TEST_F(UserInterfaces, EveryElementOfTheFileExportsAndCallsAsItsReadingSays) {
    std::ofstream("gui_script_every.ui") << UI_EVERY;
    const std::string plain = python(UI_EVERY_ORACLE, {"gui_script_every.ui", "", "4"});
    const std::string main = python(UI_EVERY_ORACLE, {"gui_script_every.ui", "main_", "6"});
    std::string source = "int level = 4; int main_level = 6;\nUserInterface a; UserInterface b;\n";
    std::string show = "string shown() { string r = \"\";\n";
    for (const std::string &listing : {plain, main}) {
        std::istringstream lines(listing);
        for (std::string word, name, kind; lines >> word && word == "export";) {
            lines >> name >> kind;
            source += kind + " " + name + ";\n";
            show += "r += \"export " + name + " \" + " + name + ".getTypeName() + \"\\n\";\n";
        }
    }
    source += show + "return r; }\n";
    for (const std::string p : {"", "main_"}) {
        const std::string say = "{ log.message(\"call " + p;
        source += "void " + p + "on_wide(Widget w, string s) " + say +
                  "on_wide %s %s\\n\", w.getTypeName(), s); }\n";
        source += "void " + p + "on_none() " + say + "on_none \\n\"); }\n";
        source += "void " + p + "on_var(string s, int v) " + say + "on_var %s %d\\n\", s, v); }\n";
        source += "void " + p + "on_widevar(Widget w, int v) " + say +
                  "on_widevar %s %d\\n\", w.getTypeName(), v); }\n";
        source += "void " + p + "on_all(Widget w, string s, int v) " + say +
                  "on_all %s %s %d\\n\", w.getTypeName(), s, v); }\n";
        source += "void " + p + "on_str(string s) " + say + "on_str %s\\n\", s); }\n";
        source +=
            "void " + p + "on_widget(Widget w) " + say + "on_widget %s\\n\", w.getTypeName()); }\n";
    }
    source += R"(
void fireAll(UserInterface ui) {
	for(int i = 0; i < ui.getNumWidgets(); i++) {
		Widget w = ui.getWidget(i);
		for(int e = 0; e < 13; e++) w.runCallback(e);
	}
}
string loadBoth() {
	a = engine.gui.addUserInterface(engine.getGui(), "gui_script_every.ui");
	b = engine.gui.addUserInterface(engine.getGui(), "gui_script_every.ui", "main_");
	return shown();
}
void fire() { fireAll(a); fireAll(b); }
void removeBoth() { engine.gui.removeUserInterface(a); engine.gui.removeUserInterface(b, "main_"); }
int update() { return 1; }
)";
    load(source);
    const int widgets = gui->getNumWidgets();
    log.clear();
    Variable ret;
    script->getInterpreter()->runFunction(ret, "loadBoth");
    ASSERT_EQ(log.errors, "");
    auto only = [](const std::string &listing, const std::string &word) {
        std::istringstream lines(listing);
        std::string kept;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(word, 0) == 0)
                kept += line + "\n";
        return kept;
    };
    EXPECT_EQ(ret.getString().get(), only(plain, "export") + only(main, "export"));
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 28 + 7) << plain;
    // Trailing blanks of calls without arguments are the same on both sides.
    script->getInterpreter()->runFunction(ret, "fire");
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(frame(*script), only(plain, "call") + only(main, "call"));
    EXPECT_NE(plain.find("call on_all WidgetSpinBox spin 4"), std::string::npos) << plain;
    script->getInterpreter()->runFunction(ret, "removeBoth");
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(gui->getNumWidgets(), widgets);
}

} // namespace
