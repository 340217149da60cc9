// The GUI script module in an engine interpreter over a Gui of the null back end: its block of
// extern_info against a golden file with the counts of the interface, the constants against the
// values the GUI's documentation gives, every set/get pair of Gui (and of engine.gui, which
// shares the engine's Gui) against the Gui's C++ members, the process-wide mouse state seen
// through a second Gui, handles of a deleted Gui, the refusals of delete, class_cast,
// class_append and bad child indices, and colours, dictionaries and resource files against
// Python's int() and ElementTree, and a Python count of the listing per class in its order.

#include "bindings/gui/GuiClassTable.h"
#include "bindings/gui/GuiInterpreter.h"
#include "engine/ScreenExterns.h"
#include "gui/Gui.h"
#include "gui/WidgetIcon.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/gui/GuiFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// A widget class of the test's own, for the constructor rule of GUI classes.
class GuiProbeWidget : public Widget {
public:
    GuiProbeWidget(Gui *gui, int size) : Widget(WIDGET_UNKNOWN, gui), size(size) {}
    int size;
};

namespace {

std::vector<std::string> guiModuleBlock() {
    return moduleBlockOf([](EngineInterpreterOwner *owner) {
        return std::make_unique<GuiInterpreter>(owner, &addScreenExterns);
    });
}

int countStarting(const std::vector<std::string> &lines, const std::string &start) {
    int count = 0;
    for (const std::string &line : lines)
        count += line.rfind(start, 0) == 0;
    return count;
}

// The class lines of the block in their order, each class's own method rows, and its constructors.
const std::vector<std::string> GUI_CLASS_LINES = {
    "class Gui {",
    "class UserInterface {",
    "class Widget {",
    "class WidgetVBox : Widget {",
    "class WidgetHBox : WidgetVBox {",
    "class WidgetVPaned : Widget {",
    "class WidgetHPaned : WidgetVPaned {",
    "class WidgetGridBox : WidgetVBox {",
    "class WidgetGroupBox : Widget {",
    "class WidgetTabBox : Widget {",
    "class WidgetScrollBox : Widget {",
    "class WidgetWindow : Widget {",
    "class WidgetDialog : WidgetWindow {",
    "class WidgetLabel : Widget {",
    "class WidgetSprite : Widget {",
    "class WidgetCanvas : Widget {",
    "class WidgetIcon : Widget {",
    "class WidgetButton : Widget {",
    "class WidgetCheckBox : Widget {",
    "class WidgetComboBox : Widget {",
    "class WidgetMenuBar : Widget {",
    "class WidgetMenuBox : Widget {",
    "class WidgetListBox : Widget {",
    "class WidgetTreeBox : Widget {",
    "class WidgetSpacer : Widget {",
    "class WidgetSlider : Widget {",
    "class WidgetScroll : Widget {",
    "class WidgetSpinBox : Widget {",
    "class WidgetEditLine : Widget {",
    "class WidgetEditText : Widget {",
    "class WidgetDialogMessage : WidgetDialog {",
    "class WidgetDialogFile : WidgetDialog {",
    "class WidgetDialogColor : WidgetDialog {",
    "class WidgetDialogImage : WidgetDialog {",
    "class WidgetSpriteVideo : WidgetSprite {",
    "class WidgetSpriteShader : WidgetSprite {",
    "class WidgetSpriteMaterial : WidgetSprite {",
    "class WidgetSpriteViewport : WidgetSprite {",
    "class WidgetSpriteNode : WidgetSprite {",
    "class WidgetFlash : Widget {",
    "class WidgetManipulator : Widget {",
    "class WidgetManipulatorTranslator : WidgetManipulator {",
    "class WidgetManipulatorRotator : WidgetManipulator {",
    "class WidgetManipulatorScaler : WidgetManipulator {"};
const std::pair<const char *, int> GUI_CLASS_ROWS[] = {{"Gui", 78},
                                                       {"UserInterface", 5},
                                                       {"Widget", 66},
                                                       {"WidgetVBox", 12},
                                                       {"WidgetHBox", 0},
                                                       {"WidgetVPaned", 2},
                                                       {"WidgetHPaned", 0},
                                                       {"WidgetGridBox", 4},
                                                       {"WidgetGroupBox", 14},
                                                       {"WidgetTabBox", 25},
                                                       {"WidgetScrollBox", 29},
                                                       {"WidgetWindow", 24},
                                                       {"WidgetDialog", 9},
                                                       {"WidgetLabel", 2},
                                                       {"WidgetSprite", 41},
                                                       {"WidgetCanvas", 73},
                                                       {"WidgetIcon", 12},
                                                       {"WidgetButton", 14},
                                                       {"WidgetCheckBox", 4},
                                                       {"WidgetComboBox", 15},
                                                       {"WidgetMenuBar", 8},
                                                       {"WidgetMenuBox", 21},
                                                       {"WidgetListBox", 25},
                                                       {"WidgetTreeBox", 38},
                                                       {"WidgetSpacer", 2},
                                                       {"WidgetSlider", 12},
                                                       {"WidgetScroll", 10},
                                                       {"WidgetSpinBox", 6},
                                                       {"WidgetEditLine", 18},
                                                       {"WidgetEditText", 22},
                                                       {"WidgetDialogMessage", 8},
                                                       {"WidgetDialogFile", 8},
                                                       {"WidgetDialogColor", 8},
                                                       {"WidgetDialogImage", 4},
                                                       {"WidgetSpriteVideo", 14},
                                                       {"WidgetSpriteShader", 2},
                                                       {"WidgetSpriteMaterial", 13},
                                                       {"WidgetSpriteViewport", 19},
                                                       {"WidgetSpriteNode", 21},
                                                       {"WidgetFlash", 32},
                                                       {"WidgetManipulator", 16},
                                                       {"WidgetManipulatorTranslator", 0},
                                                       {"WidgetManipulatorRotator", 0},
                                                       {"WidgetManipulatorScaler", 0}};
// One constructor a widget class (the icon's two), none for Gui and the two bases.
int guiConstructors(const std::string &cls) {
    return cls == "WidgetIcon"
               ? 2
               : cls.rfind("Widget", 0) == 0 && cls != "Widget" && cls != "WidgetManipulator";
}

using GuiModule = GuiFixture;

TEST_F(GuiModule, ItsBlockIsGoldenInTheOrderOfTheInterface) {
    std::vector<std::string> block = guiModuleBlock();
    expectGolden(block, "gui/gui_module.golden");
    EXPECT_EQ(countStarting(block, "int GUI_"), 58);
    EXPECT_EQ(countStarting(block, "int WIDGET_"), 34);
    int functions = 0;
    for (const char *library :
         {" engine.console.", " engine.splash.", " engine.profiler.", " engine.gui."}) {
        int count = 0;
        for (const std::string &line : block)
            count += line.find(library) != std::string::npos && line.find('(') != std::string::npos;
        functions += count;
    }
    EXPECT_EQ(functions, 23 + 13 + 6 + 39);
    std::vector<std::string> classes;
    for (const std::string &line : block) {
        if (line.rfind("class ", 0) == 0 && line.back() == '{')
            classes.push_back(line);
    }
    EXPECT_EQ(classes, GUI_CLASS_LINES);

    // Scripts make every widget class but the two bases, Widget and WidgetManipulator.
    for (const auto &[name, rows] : GUI_CLASS_ROWS) {
        const std::string cls = name;
        EXPECT_EQ(classRows(block, name), rows) << name;
        EXPECT_EQ(classRows(block, name, true), guiConstructors(cls)) << name;
    }
    // The whole interface.
    int methods = 0, constructors = 0;
    for (const std::string &line : classes) {
        const std::string name = line.substr(6, line.find_first_of(" {", 6) - 6);
        methods += classRows(block, name);
        constructors += classRows(block, name, true);
    }
    EXPECT_EQ(classes.size(), 44u);
    EXPECT_EQ(methods, 736);
    EXPECT_EQ(constructors, 41);

    // The rows that take widgets let a script leave out the flags, in the library and the class.
    Interpreter *interpreter = script->getInterpreter();
    ExternClassBase *table = interpreter->getExternClass("Gui");
    for (const auto &[name, count, args] :
         {std::tuple<const char *, int, const char *>{"addChild", 2, ",0"},
          {"replaceChild", 3, ",,0"},
          {"getChild", 1, ""}}) {
        EXPECT_STREQ(table->get_function_args(table->get_function(name, count)).get(), args);
        EXPECT_STREQ(
            interpreter->getExternFunction(("engine.gui." + std::string(name)).c_str(), count)
                ->get_args()
                .get(),
            args);
    }

    // Every engine interpreter holds the block whole and in its order.
    std::vector<int> at = positions(infoLines(interpreter), block);
    for (size_t i = 0; i < at.size(); i++) {
        ASSERT_NE(at[i], -1) << block[i];
        if (i > 0)
            EXPECT_GT(at[i], at[i - 1]) << block[i];
    }
}

// A Python reading of the listing: per library its functions, per constant family its count,
// per class its base, methods and constructors, in the listing's order, with each base listed
// before every class derived from it.
const char *const GUI_LISTING_COUNT = R"(
import sys, re
lines = open(sys.argv[1]).read().split('\n')
seen, out, cls = set(), [], None
def count(key):
    if out and out[-1].startswith(key + ' '):
        out[-1] = key + ' %d' % (int(out[-1].split()[-1]) + 1)
    else:
        out.append(key + ' 1')
for line in lines:
    m = re.match(r'class (\w+)(?: : (\w+))? \{$', line)
    if m:
        cls = [m.group(1), m.group(2) or '-', 0, 0]
        if m.group(2) and m.group(2) not in seen:
            out.append('base after ' + m.group(1))
        seen.add(m.group(1))
        continue
    if line == '};':
        out.append('class %s %s %d %d' % tuple(cls))
        cls = None
    elif cls and line.startswith('\t'):
        cls[3 if re.match('\t' + cls[0] + r'\(', line) else 2] += 1
    elif m := re.match(r'int ((?:GUI|WIDGET)_)', line):
        count('constants ' + m.group(1))
    elif m := re.search(r' (engine\.\w+)\.\w+\(', line):
        count('library ' + m.group(1))
print('\n'.join(out))
)";

TEST_F(GuiModule, APythonCountOfTheListingFollowsTheOrderOfRegistration) {
    const std::vector<std::string> block = guiModuleBlock();
    {
        std::ofstream file("gui_module_listing.txt");
        for (const std::string &line : block)
            file << line << "\n";
    }
    std::string expected = "constants GUI_ 58\nconstants WIDGET_ 34\nlibrary engine.console 23\n"
                           "library engine.splash 13\nlibrary engine.profiler 6\n"
                           "library engine.gui 39\n";
    size_t at = 0;
    for (const auto &[name, rows] : GUI_CLASS_ROWS) {
        const std::string &line = GUI_CLASS_LINES[at++];
        const size_t colon = line.find(" : ");
        const std::string base =
            colon == std::string::npos ? "-" : line.substr(colon + 3, line.size() - colon - 5);
        expected += "class " + std::string(name) + " " + base + " " + std::to_string(rows) + " " +
                    std::to_string(guiConstructors(name)) + "\n";
    }
    EXPECT_EQ(python(GUI_LISTING_COUNT, {"gui_module_listing.txt"}), expected);
}

// Each class's table lists its own rows, in the block's order, then every row of its base's
// table: a dialog answers its 9, the window's 24, then Widget's.
TEST_F(GuiModule, BaseRowsFollowEachClassesOwnRows) {
    Interpreter *interpreter = script->getInterpreter();
    std::string cls, base;
    std::vector<std::string> own;
    int checked = 0;
    for (const std::string &line : guiModuleBlock()) {
        if (line.rfind("class ", 0) == 0 && line.back() == '{') {
            size_t colon = line.find(" : ");
            cls = line.substr(6, line.find_first_of(" {", 6) - 6);
            base =
                colon == std::string::npos ? "" : line.substr(colon + 3, line.size() - colon - 5);
            own.clear();
        } else if (!cls.empty() && line[0] == '\t' && line.rfind("\t" + cls + "(", 0) != 0) {
            size_t open = line.find('(');
            size_t space = line.rfind(' ', open);
            own.push_back(line.substr(space + 1, open - space - 1));
        } else if (line == "};" && !base.empty()) {
            ExternClassBase *table = interpreter->getExternClass(cls.c_str());
            ExternClassBase *inherited = interpreter->getExternClass(base.c_str());
            std::vector<std::string> names, expected = own;
            for (int i = 0; i < table->get_num_functions(); i++)
                names.push_back(table->get_function_name(i).get());
            for (int i = 0; i < inherited->get_num_functions(); i++)
                expected.push_back(inherited->get_function_name(i).get());
            EXPECT_EQ(names, expected) << cls;
            checked++;
            cls.clear();
        }
    }
    EXPECT_GT(checked, 20);
    EXPECT_EQ(interpreter->getExternClass("WidgetDialog")->get_num_functions(), 9 + 24 + 66);
}

// The values in registration order, as the interface documents them: events, orientations,
// validators, attachments, alignment, colour masks, blend factors, cursors; then the widget
// type ids (the canvas's 12 before the sprite's 11, no 9), primitives and manipulator masks.
TEST_F(GuiModule, ConstantsHoldTheirDocumentedValues) {
    std::vector<int> expected = {0,   1,  2, 3, 4, 5,  6, 7, 8, 9, 10, 11, 12, 0,  1,
                                 0,   1,  2, 3, 1, 2,  4, 1, 2, 4, 8,  16, 32, 64, 128,
                                 256, 1,  2, 4, 8, 15, 0, 1, 2, 3, 4,  5,  6,  7,  8,
                                 9,   10, 0, 1, 2, 3,  4, 5, 6, 7, 8,  9,  10};
    for (int id : {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 11, 13, 14, 15, 16, 17,
                   18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 0,  1,  2,  1,  2,  4,  7})
        expected.push_back(id);
    Interpreter *interpreter = script->getInterpreter();
    std::vector<int> values;
    for (const std::string &line : guiModuleBlock()) {
        if (line.rfind("int ", 0) != 0 || line.find('(') != std::string::npos)
            continue;
        Variable value;
        Interpreter::Entry entry(interpreter);
        interpreter->getExternVariable(line.substr(4, line.size() - 5).c_str())->get_value(value);
        values.push_back(value.getInt());
    }
    EXPECT_EQ(values, expected);
}

/* Every set/get pair of the class, found in its rows, against the Gui's own members: what a
 * script sets is what the member reads, and what the member sets is what the script reads;
 * pairs that engine.gui shares go both ways between the library and a Gui value as well.
 */
struct GuiPair {
    std::string name;
    std::string getter;
    std::vector<std::string> literals; // the two values as script text
    std::function<std::string(const Gui &)> read;
    std::function<void(Gui &, int)> write; // the member sets value 0 or 1
};

template <class T>
GuiPair guiPair(const char *name, const char *getter, const T (&values)[2],
                const char *const (&literals)[2], T (*read)(const Gui &),
                void (*write)(Gui &, const T &)) {
    GuiPair pair{name, getter, {literals[0], literals[1]}, {}, {}};
    pair.read = [read](const Gui &gui) { return BindingsFixture::infoOf(read(gui)); };
    pair.write = [write, values](Gui &gui, int num) { write(gui, values[num]); };
    return pair;
}

TEST_F(GuiModule, EverySetGetPairReachesTheGuiMembers) {
    // Every pair the rows hold, and which of them engine.gui has too.
    std::vector<std::string> block = guiModuleBlock();
    std::map<std::string, bool> listed;
    bool inside = false;
    for (const std::string &line : block) {
        if (line.rfind("class ", 0) == 0 && line.back() == '{')
            inside = line == "class Gui {";
        if (inside && line.rfind("\tvoid set", 0) == 0 && line.find(',') == std::string::npos)
            listed[line.substr(9, line.find('(') - 9)] = false;
    }
    const std::string library = "void engine.gui.set";
    for (const std::string &line : block) {
        if (line.rfind(library, 0) == 0)
            listed[line.substr(library.size(), line.find('(') - library.size())] = true;
    }
    listed.erase("MouseSprite");      // takes a WidgetSprite, a class of its own
    listed.erase("KeyPressCallback"); // the module's own, without a getter

    const int ints[2] = {0, 1};
    const char *const int_texts[2] = {"0", "1"};
    const float floats[2] = {0.375f, 2.5f};
    const char *const float_texts[2] = {"0.375f", "2.5f"};
    const vec4 colors[2] = {vec4(0.125f, 0.25f, 0.5f, 1.0f), vec4(1.0f, 0.5f, 0.25f, 0.0f)};
    const char *const color_texts[2] = {"vec4(0.125f,0.25f,0.5f,1.0f)",
                                        "vec4(1.0f,0.5f,0.25f,0.0f)"};
#define GUI_INT_PAIR(NAME, GET)                                                                    \
    guiPair<int>(                                                                                  \
        #NAME, #GET, ints, int_texts, [](const Gui &g) { return int(g.GET##NAME()); },             \
        [](Gui &g, const int &v) { g.set##NAME(v); })
#define GUI_FLOAT_PAIR(NAME)                                                                       \
    guiPair<float>(                                                                                \
        #NAME, "get", floats, float_texts, [](const Gui &g) { return g.get##NAME(); },             \
        [](Gui &g, const float &v) { g.set##NAME(v); })
#define GUI_COLOR_PAIR(NAME)                                                                       \
    guiPair<vec4>(                                                                                 \
        #NAME, "get", colors, color_texts, [](const Gui &g) { return g.get##NAME(); },             \
        [](Gui &g, const vec4 &v) { g.set##NAME(v); })
    std::vector<GuiPair> pairs = {
        GUI_INT_PAIR(Enabled, is),
        GUI_INT_PAIR(Hidden, is),
        GUI_FLOAT_PAIR(ExposeSpeed),
        GUI_FLOAT_PAIR(FadeInSpeed),
        GUI_FLOAT_PAIR(FadeOutSpeed),
        GUI_INT_PAIR(DefaultSize, get),
        GUI_COLOR_PAIR(DefaultColor),
        GUI_FLOAT_PAIR(DefaultAlpha),
        GUI_INT_PAIR(FocusedEnabled, is),
        GUI_COLOR_PAIR(FocusedColor),
        GUI_FLOAT_PAIR(FocusedAlpha),
        GUI_INT_PAIR(DisabledEnabled, is),
        GUI_COLOR_PAIR(DisabledColor),
        GUI_FLOAT_PAIR(DisabledAlpha),
        GUI_INT_PAIR(TransparentEnabled, is),
        GUI_COLOR_PAIR(TransparentColor),
        GUI_FLOAT_PAIR(TransparentAlpha),
        GUI_INT_PAIR(ToolTipSize, get),
        GUI_COLOR_PAIR(ToolTipColor),
        GUI_FLOAT_PAIR(ToolTipAlpha),
        GUI_FLOAT_PAIR(ToolTipTime),
        GUI_INT_PAIR(MouseEnabled, is),
        GUI_INT_PAIR(MouseCursor, get),
        GUI_INT_PAIR(MouseButton, get),
        GUI_INT_PAIR(MouseGrab, get),
    };
#undef GUI_INT_PAIR
#undef GUI_FLOAT_PAIR
#undef GUI_COLOR_PAIR

    std::map<std::string, bool> tabled;
    for (const GuiPair &pair : pairs) {
        SCOPED_TRACE(pair.name);
        tabled[pair.name] = listed.count(pair.name) && listed[pair.name];
        std::string get = pair.getter + pair.name + "()";
        for (int num = 0; num < 2; num++) {
            const std::string &value = pair.literals[size_t(num)];
            ASSERT_EQ(
                call("Gui g = engine.getGui(); g.set" + pair.name + "(" + value + "); return 1;"),
                "int: 1");
            std::string member = pair.read(*gui);
            EXPECT_EQ(call("Gui g = engine.getGui(); return g." + get + ";"), member);
            pair.write(*gui, 1 - num);
            EXPECT_EQ(call("Gui g = engine.getGui(); return g." + get + ";"), pair.read(*gui));
            EXPECT_NE(pair.read(*gui), member);
            if (!tabled[pair.name])
                continue;
            // The library's row and the class's row act on the one Gui.
            call("engine.gui.set" + pair.name + "(" + value + ");");
            EXPECT_EQ(pair.read(*gui), member);
            EXPECT_EQ(call("return engine.gui." + get + ";"), member);
        }
    }
    EXPECT_EQ(tabled, listed);
}

// Speeds are at least 1e-6, whatever the script asks.
// "default" names the font the engine ships in its GUI folder, on the null back end too: after
// engine.gui.setFont("default") a label still measures its text, as it did with the font the
// Gui started with.
TEST_F(GuiModule, TheDefaultFontIsTheOneTheEngineShips) {
    const std::string label = "WidgetLabel l = new WidgetLabel(engine.getGui(), \"Wide text\");"
                              "l.setFontSize(20); l.arrange(); int w = l.getWidth(); delete l;";
    const std::string before = call(label + "return w;");
    EXPECT_NE(before, "int: 0");
    EXPECT_EQ(call("int r = engine.gui.setFont(\"default\");" + label + "return r * 1000000 + w;"),
              "int: " + std::to_string(1000000 + std::stoi(before.substr(5))));
}

TEST_F(GuiModule, SpeedsBelowTheLeastAreStoredAsIt) {
    for (const char *speed : {"ExposeSpeed", "FadeInSpeed", "FadeOutSpeed"}) {
        for (const char *value : {"0", "-1", "0.0f", "-1.0f"}) {
            std::string set = std::string("Gui g = engine.getGui(); g.set") + speed + "(" + value +
                              "); return g.get" + speed + "();";
            EXPECT_EQ(call(set), call("return 1e-6f;")) << speed << " " << value;
        }
    }
}

// The focus, the mouse button and the grab belong to the process: a second Gui (a GUI object's)
// sees what the engine's sets and the other way round. Handles of a Gui deleted behind the
// script read as null; the engine's own Gui cannot be deleted or taken over.
TEST_F(GuiModule, ASecondGuiSharesTheMouseAndGoesNullWhenDeleted) {
    std::unique_ptr<Gui> second(render_manager.createGui(GUI_SKIN));
    load(
        "Gui held;\n"
        "int keep(Gui g) { held = g; return g.getWidth(); }\n"
        "int fromSecond(Gui g) { g.setMouseButton(5); g.setMouseGrab(1);\n"
        "  Gui e = engine.getGui(); return engine.gui.getMouseButton() * 10 + e.getMouseGrab(); }\n"
        "int fromEngine(Gui g) { engine.gui.setMouseButton(2); Gui e = engine.getGui();\n  "
        "e.setMouseGrab(0);\n"
        "  return held.getMouseButton() * 10 + g.getMouseGrab(); }\n"
        "int same(Gui g) { return g == held && engine.getGui() != held; }\n"
        "Gui engineGui(Gui g) { return engine.getGui(); }\n"
        "int width(Gui g) { return held.getWidth(); }\n");
    second->setSize(320, 200);
    EXPECT_EQ(callWith("keep", second.get()), "int: 320");
    EXPECT_EQ(callWith("fromSecond", second.get()), "int: 51");
    EXPECT_EQ(callWith("fromEngine", second.get()), "int: 20");
    EXPECT_EQ(callWith("same", second.get()), "int: 1");
    // The engine's Gui comes back as one object of the class, whichever call returns it.
    Variable first, again;
    script->getInterpreter()->runFunction(first, "engineGui", 1, "Gui", second.get());
    script->getInterpreter()->runFunction(again, "engineGui", 1, "Gui",
                                          static_cast<Gui *>(nullptr));
    ASSERT_EQ(first.getType(), Variable::EXTERN_CLASS);
    EXPECT_EQ(first.getClassId(), again.getClassId());
    EXPECT_EQ(first.getObjectId(), again.getObjectId());
    second.reset();
    EXPECT_EQ(callWith("width", static_cast<Gui *>(nullptr)),
              "error: ExternClass::run_function(): object is NULL in \"class Gui *\" class\n");
}

TEST_F(GuiModule, RefusalsRaiseTheirMessages) {
    struct Case {
        const char *body;
        const char *result;
    } cases[] = {
        {"delete engine.getGui(); return 1;",
         "error: ExternClass::destructor(): object is not constructed in \"class Gui *\" class\n"},
        {"class_append(engine.getGui()); return 1;",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
        {"Gui g = class_cast(\"Image\", engine.getGui()); return 1;",
         "error: Variable::setExternClassType(): can't convert Gui to Image\n"},
        {"Gui g = class_cast(\"Gui\", engine.getGui()); return g.getWidth() > 0;", "int: 1"},
        {"return engine.gui.getChild(0);", "error: Gui::getChild(): bad child 0\n"},
        {"Gui g = engine.getGui(); return g.getChild(-1);",
         "error: Gui::getChild(): bad child -1\n"},
        {"return engine.gui.getNumChilds();", "int: 0"},
        {"return engine.gui.setSkin(0);", "int: 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(c.body), c.result) << c.body;

    // An interpreter made while the engine has no Gui: the library refuses to run, and the Gui
    // value is a null one.
    engine_globals.gui = nullptr;
    EngineInterpreter without;
    EXPECT_EQ(run(without, "return engine.gui.isEnabled();"),
              "error: ExternObjectFunction::run(): object is NULL\n");
    EXPECT_EQ(run(without, "return engine.gui.getChild(0);"),
              "error: ExternObjectFunction::run(): object is NULL\n");
    EXPECT_EQ(run(without, "Gui g = engine.getGui(); return g.getWidth();"),
              "error: ExternClass::run_function(): object is NULL in \"class Gui *\" class\n");
    engine_globals.gui = gui.get();
}

// The colour texts of the GUI read as Python reads their hexadecimal pairs; any other text is
// reported and reads as opaque red.
TEST_F(GuiModule, ColorsAreThePairsPythonReads) {
    const std::vector<std::string> texts = {
        "#ff0000", "00ff0080", "ABCDEF",  "#abcdef12", "#09fA3c",   "red",       "",
        "#",       "12345",    "1234567", "#1234567",  "#12345678", "123456789", "zz0000",
        "#12345g", "12 456",   "+f0000",  "##123456",  "0x1234",    "ffffff00",  "#00000000"};
    std::string oracle = R"(
import string, sys
for text in sys.argv[1:]:
    digits = text[1:] if text.startswith('#') else text
    if len(digits) in (6, 8) and all(c in string.hexdigits for c in digits):
        rgba = [int(digits[i:i + 2], 16) / 255 for i in range(0, len(digits), 2)]
        print(' '.join('%.9f' % c for c in rgba + [1.0] * (4 - len(rgba))))
    else:
        print('bad')
)";
    std::istringstream expected(python(oracle, texts));
    load("vec4 library(string text) { return engine.gui.getColor(text); }\n"
         "vec4 method(string text) { Gui g = engine.getGui(); return g.getColor(text); }\n");
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        std::string line;
        std::getline(expected, line);
        bool bad = line == "bad";
        vec4 want(1.0f, 0.0f, 0.0f, 1.0f);
        if (!bad)
            std::istringstream(line) >> want.x >> want.y >> want.z >> want.w;
        for (const char *function : {"library", "method"}) {
            log.clear();
            Variable ret;
            script->getInterpreter()->runFunction(ret, function, 1, "string", text.c_str());
            vec4 got = ret.getVec4();
            EXPECT_NEAR(got.x, want.x, 1e-6f);
            EXPECT_NEAR(got.y, want.y, 1e-6f);
            EXPECT_NEAR(got.z, want.z, 1e-6f);
            EXPECT_NEAR(got.w, want.w, 1e-6f);
            EXPECT_EQ(log.errors,
                      bad ? "Gui::getColor(): bad color format \"" + text + "\"\n" : "");
        }
    }
}

// What translate collects is written as msg pairs that ElementTree reads back; a dictionary
// file translates as ElementTree reads its pairs; bad files give their messages.
TEST_F(GuiModule, DictionariesAreTheFilesElementTreeReads) {
    const std::string pairs = R"(
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
print(root.tag, root.get('version'))
for msg in root.findall('msg'):
    src, tr = msg.find('src'), msg.find('tr')
    if src is not None and tr is not None:
        print((src.text or '') + '\t' + (tr.text or ''))
)";
    // Collecting: every non-empty text is its own translation, returned as it is.
    std::string collected = folder + "collected.xml";
    load("int collect(string file) { return engine.gui.saveDictionary(file); }\n"
         "int clear() { Gui g = engine.getGui(); g.clearDictionary(); return 1; }\n"
         "string translate(string text) { return engine.gui.translate(text); }\n"
         "int load(string file) { return engine.gui.loadDictionary(file); }\n");
    EXPECT_EQ(callText("collect", collected.c_str()), "int: 1\n");
    for (const char *text : {"Open", "Save & quit", "<b>", "Grüße", "", "Open"})
        EXPECT_EQ(callText("translate", text), "string: \"" + std::string(text) + "\"\n");
    Variable ret;
    script->getInterpreter()->runFunction(ret, "clear");
    EXPECT_EQ(typeInfo(ret), "int: 1");
    EXPECT_EQ(python(pairs, {collected}), "dictionary 1.00\n<b>\t<b>\nGrüße\tGrüße\n"
                                          "Open\tOpen\nSave & quit\tSave & quit\n");

    // Loading: the pairs ElementTree finds translate; a text without one comes back.
    std::string file = "bindings/gui_dictionary.xml";
    std::string read = python(pairs, {file});
    ASSERT_EQ(read.substr(0, read.find('\n')), "dictionary 1.00");
    EXPECT_EQ(callText("load", file.c_str()),
              "int: 1\n"
              "Xml::getChild(): can't find \"src\" child\n"
              "Gui::loadDictionary(): can't find message source\n"
              "Xml::getChild(): can't find \"tr\" child\n"
              "Gui::loadDictionary(): can't find message translation\n"
              "Gui::loadDictionary(): unknown node \"note\"\n");
    std::istringstream lines(read.substr(read.find('\n') + 1));
    int translated = 0;
    for (std::string line; std::getline(lines, line); translated++) {
        std::string src = line.substr(0, line.find('\t'));
        std::string tr = line.substr(line.find('\t') + 1);
        EXPECT_EQ(callText("translate", src.c_str()), "string: \"" + tr + "\"\n") << src;
    }
    EXPECT_EQ(translated, 3);
    EXPECT_EQ(callText("translate", "Unknown"), "string: \"Unknown\"\n");

    EXPECT_EQ(callText("load", "bindings/missing.xml"),
              "int: 0\nXml::load(): can't open \"bindings/missing.xml\" file\n"
              "Gui::loadDictionary(): can't open \"bindings/missing.xml\" file\n");
    EXPECT_EQ(callText("load", "bindings/gui_resource.rc"),
              "int: 0\nGui::loadDictionary(): bad dictionary file \"bindings/gui_resource.rc\"\n");
}

// A resource file sets what ElementTree finds in it, leaves the rest, and reports what it does
// not know; files that are not resource files give their messages and change nothing.
TEST_F(GuiModule, ResourceFilesSetWhatElementTreeReads) {
    // The getter of each attribute of each element, and how Python reads the attribute.
    const std::string oracle = R"(
import sys, xml.etree.ElementTree as tree
getters = {
    'animation': [('expose', 'getExposeSpeed'), ('fade_in', 'getFadeInSpeed'),
                  ('fade_out', 'getFadeOutSpeed')],
    'default': [('size', 'getDefaultSize'), ('color', 'getDefaultColor'),
                ('alpha', 'getDefaultAlpha')],
    'focused': [('enabled', 'isFocusedEnabled'), ('color', 'getFocusedColor'),
                ('alpha', 'getFocusedAlpha')],
    'disabled': [('enabled', 'isDisabledEnabled'), ('color', 'getDisabledColor'),
                 ('alpha', 'getDisabledAlpha')],
    'transparent': [('enabled', 'isTransparentEnabled'), ('color', 'getTransparentColor'),
                    ('alpha', 'getTransparentAlpha')],
    'tooltip': [('size', 'getToolTipSize'), ('color', 'getToolTipColor'),
                ('alpha', 'getToolTipAlpha'), ('time', 'getToolTipTime')],
}
def value(name, text):
    if name == 'color':
        digits = text.lstrip('#')
        rgba = [int(digits[i:i + 2], 16) / 255 for i in range(0, len(digits), 2)]
        return ' '.join('%.9f' % c for c in rgba + [1.0] * (4 - len(rgba)))
    if name in ('size', 'enabled'):
        return str(int(text))
    return '%.9f' % float(text)
for element in tree.parse(sys.argv[1]).getroot():
    for name, getter in getters.get(element.tag, []):
        if name in element.attrib:
            print(getter, value(name, element.get(name)))
)";
    std::map<std::string, std::string> set;
    std::istringstream lines(python(oracle, {"bindings/gui_resource.rc"}));
    for (std::string line; std::getline(lines, line);)
        set[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    EXPECT_EQ(set.size(), 15u);

    const std::vector<std::string> getters = {
        "getExposeSpeed",       "getFadeInSpeed",      "getFadeOutSpeed",     "getDefaultSize",
        "getDefaultColor",      "getDefaultAlpha",     "isFocusedEnabled",    "getFocusedColor",
        "getFocusedAlpha",      "isDisabledEnabled",   "getDisabledColor",    "getDisabledAlpha",
        "isTransparentEnabled", "getTransparentColor", "getTransparentAlpha", "getToolTipSize",
        "getToolTipColor",      "getToolTipAlpha",     "getToolTipTime"};
    // Every getter's value as the oracle prints it.
    auto values = [&] {
        std::map<std::string, std::string> read;
        for (const std::string &getter : getters) {
            Variable ret;
            script->getInterpreter()->runFunction(ret, getter.c_str());
            char text[160];
            if (ret.getType() == Variable::INT)
                snprintf(text, sizeof(text), "%d", ret.getInt());
            else if (ret.getType() == Variable::FLOAT)
                snprintf(text, sizeof(text), "%.9f", double(ret.getFloat()));
            else
                snprintf(text, sizeof(text), "%.9f %.9f %.9f %.9f", double(ret.getVec4().x),
                         double(ret.getVec4().y), double(ret.getVec4().z), double(ret.getVec4().w));
            read[getter] = text;
        }
        return read;
    };
    std::string program = "int load(string file) { return engine.gui.setResource(file); }\n";
    for (const std::string &getter : getters)
        program += "int " + getter + "() { Gui g = engine.getGui(); return g." + getter + "(); }\n";
    load(program);
    std::map<std::string, std::string> before = values();

    EXPECT_EQ(callText("load", "bindings/gui_resource.rc"),
              "int: 1\nGui::setResource(): unknown node \"shadow\"\n");
    std::map<std::string, std::string> after = values();
    for (const std::string &getter : getters) {
        SCOPED_TRACE(getter);
        if (set.count(getter)) {
            std::istringstream want(set[getter]), got(after[getter]);
            for (double w, g; want >> w && got >> g;)
                EXPECT_NEAR(g, w, 1e-6);
        } else {
            EXPECT_EQ(after[getter], before[getter]);
        }
    }

    EXPECT_EQ(callText("load", "bindings/missing.rc"),
              "int: 0\nXml::load(): can't open \"bindings/missing.rc\" file\n"
              "Gui::setResource(): can't open \"bindings/missing.rc\" file\n");
    EXPECT_EQ(callText("load", "bindings/gui_dictionary.xml"),
              "int: 0\nGui::setResource(): bad resource file \"bindings/gui_dictionary.xml\"\n");
    EXPECT_EQ(values(), after);
}

// The rules every GUI class shares: a constructor refuses a null Gui, a GUI value is never taken
// over, and an image getter answers a null Image while the widget holds no image.
TEST_F(GuiModule, GuiClassTablesRefuseNullGuisAndHandOutHeldImages) {
    ExternClass<GuiProbeWidget> *table = guiTable<GuiProbeWidget>();
    addGuiConstructor<GuiProbeWidget, int>(table, ",8");
    table->addFunction(
        "getSize", +[](GuiProbeWidget *probe) { return probe->size; });
    script->getInterpreter()->addExternClass("GuiProbeWidget", table);
    int widgets = gui->getNumWidgets();
    struct Case {
        const char *body;
        const char *result;
    } cases[] = {
        {"GuiProbeWidget p = new GuiProbeWidget(engine.getGui(), 3); int s = p.getSize();\n"
         "delete p; return s;",
         "int: 3"},
        {"GuiProbeWidget p = new GuiProbeWidget(engine.getGui()); int s = p.getSize();\n"
         "delete p; return s;",
         "int: 8"},
        {"GuiProbeWidget p = new GuiProbeWidget(0, 3); return 1;",
         "error: GuiProbeWidget::GuiProbeWidget(): gui is NULL\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(c.body), c.result) << c.body;
    EXPECT_EQ(gui->getNumWidgets(), widgets);

    WidgetIcon icon(gui.get(), nullptr);
    EXPECT_EQ(GuiImageRow<&WidgetTextured::getImage>::row(&icon), nullptr);
    Image image;
    image.create2D(4, 2, Image::IMAGE_FORMAT_RGBA8);
    icon.setImage(image);
    Image *held = GuiImageRow<&WidgetTextured::getImage>::row(&icon);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held, &icon.getImage());
    EXPECT_EQ(held->getWidth(), 4);
}

} // namespace
