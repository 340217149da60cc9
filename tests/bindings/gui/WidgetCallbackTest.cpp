// Widget callbacks in the GUI module's queue, driven frame by frame over a Gui of the null back
// end (the Gui's frame queues, the script's hooked update runs the queue): replacement and
// deletion while queued, deletions by the running callbacks themselves, a world's callbacks on
// the system script's widgets before and after the world goes, a module deleted before the
// widgets that hold its callbacks. Then the widget values: class_cast asks the widget itself,
// the engine keeps what it hands out, handles of widgets the engine deletes read null for every
// widget class, the Gui rows that take and give widgets; and the paned split against Python.

#include "bindings/gui/GuiInterpreter.h"
#include "engine/World.h"
#include "gui/WidgetVBox.h"
#include "platform/EngineGlobals.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

// A box of a class of the engine's own, which no table binds.
class GuiOwnBox : public WidgetVBox {
public:
    using WidgetVBox::WidgetVBox;
};

namespace {

class WidgetCallbacks : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        load(PROGRAM);
    }

    // Runs a function of the program without the hooks (the script code between frames).
    void run(const char *function) {
        Variable ret;
        script->getInterpreter()->runFunction(ret, function);
    }

    static constexpr const char *PROGRAM = R"(
WidgetVBox a;
WidgetVBox b;
WidgetVBox c;
void note(string text) { log.message("%s\n", text); }
void none() { note("none"); }
void one(int x) { note("one " + x); }
void killSelf() { delete a; note("killed a"); }
void killLater() { delete c; note("killed c"); }
void setUp() {
	a = new WidgetVBox(engine.getGui());
	b = new WidgetVBox(engine.getGui());
	c = new WidgetVBox(engine.getGui());
}
void fireAll() { a.runCallback(GUI_CLICKED); b.runCallback(GUI_CLICKED); c.runCallback(GUI_CLICKED); }
void replaceA() { a.setCallback(GUI_CLICKED, "one", 2); }
void deleteB() { delete b; }
int update() { return 1; }
)";
};

TEST_F(WidgetCallbacks, ReplacedOrDeletedWhileQueuedTheyNeverRun) {
    load(std::string(PROGRAM) + "void arm() { setUp(); a.setCallback(GUI_CLICKED, \"none\");\n"
                                "b.setCallback(GUI_CLICKED, \"one\", 1); fireAll(); }\n");
    run("arm");
    gui->render(0, 0, 0, 0);
    run("replaceA");
    run("deleteB");
    EXPECT_EQ(frame(*script), "");
    // The new callback runs once it fires.
    run("fireAll");
    EXPECT_EQ(frame(*script), "one 2\n");
}

// The function of a callback may delete widgets, its own among them: no callback that went is
// touched again, and every other queued one runs once.
TEST_F(WidgetCallbacks, CallbacksThatDeleteWidgetsLeaveTheRestOfThePass) {
    load(std::string(PROGRAM) + "void arm() { setUp(); a.setCallback(GUI_CLICKED, \"killSelf\");\n"
                                "b.setCallback(GUI_CLICKED, \"killLater\");\n"
                                "c.setCallback(GUI_CLICKED, \"none\"); fireAll(); }\n");
    run("arm");
    EXPECT_EQ(frame(*script), "killed a\nkilled c\n");
    EXPECT_EQ(gui->getNumWidgets(), 2); // the root and b
    EXPECT_EQ(frame(*script), "");
}

TEST_F(WidgetCallbacks, DisabledWidgetsAndEventsRaiseNothingUntilEnabled) {
    load(std::string(PROGRAM) + R"(
int step = 0;
void arm() { setUp(); a.setCallback(GUI_CLICKED, "none"); }
void next() {
	step++;
	if(step == 1) { a.setEnabled(0); a.runCallback(GUI_CLICKED); }
	if(step == 2) { a.setEnabled(1); a.setCallbackEnabled(GUI_CLICKED, 0); a.runCallback(GUI_CLICKED); }
	if(step == 3) { b.addChild(a); b.setEnabled(0); a.setCallbackEnabled(GUI_CLICKED, 1); a.runCallback(GUI_CLICKED); }
	if(step == 4) { b.setEnabled(1); a.runCallback(GUI_CLICKED); }
	if(step == 5) { a.setCallback(GUI_CLICKED, 0); note("enabled " + a.isCallbackEnabled(GUI_CLICKED)); a.runCallback(GUI_CLICKED); }
}
)");
    run("arm");
    const char *const expected[] = {"", "", "", "none\n", "enabled 1\n"};
    for (const char *text : expected) {
        log.clear();
        run("next");
        std::string during = log.messages;
        EXPECT_EQ(during + frame(*script), text);
    }
}

// Each interpreter's module holds the callbacks its script sets: a world's runs around the
// world's update; once the world is gone its callback on a system widget fires into nothing.
TEST_F(WidgetCallbacks, AWorldsCallbacksRunInTheWorldAndGoWithIt) {
    load(std::string(PROGRAM) + "void arm() { setUp(); engine.gui.addChild(a);\n"
                                "a.setCallback(GUI_CHANGED, \"none\"); }\n"
                                "void fire() { a.runCallback(GUI_CLICKED); "
                                "a.runCallback(GUI_CHANGED); }\n");
    run("arm");
    std::ofstream(folder + "bindings/gui_world.world")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.17\"/>\n";
    std::ofstream(folder + "bindings/gui_world.cpp")
        << "void clicked(Widget w, string text) { log.message(\"world %s %d\\n\", text,\n"
           "  w == engine.gui.getChild(0)); }\n"
           "int init() { Widget w = engine.gui.getChild(0);\n"
           "  w.setCallback(GUI_CLICKED, \"clicked\", w, \"copied\"); return 1; }\n"
           "int update() { return 1; }\n";
    World *world = engine_globals.world;
    ASSERT_EQ(world->loadWorld("bindings/gui_world", nullptr), 1) << log.errors;
    run("fire");
    gui->render(0, 0, 0, 0);
    log.clear();
    script->runFunction("update", 1);
    EXPECT_EQ(log.messages, "none\n"); // the system's own callback only
    log.clear();
    world->update();
    EXPECT_EQ(log.messages, "world copied 1\n");

    world->clear();
    run("fire");
    EXPECT_EQ(frame(*script), "none\n");
    world->update();
    EXPECT_TRUE(log.errors.empty()) << log.errors;
}

// A module that goes before the widgets holding its callbacks detaches them: they release
// their values in its interpreter and fire into nothing; the widgets delete them later.
TEST_F(WidgetCallbacks, AModuleDeletedFirstLeavesItsCallbacksDetached) {
    WidgetVBox box(gui.get());
    {
        EngineInterpreter other;
        ASSERT_EQ(other.getInterpreter()->compile(
                      "WidgetVBox held; void none() { log.message(\"none\\n\"); }\n"
                      "int arm(WidgetVBox w) { held = new WidgetVBox(engine.getGui());\n"
                      "w.setCallback(GUI_CLICKED, \"none\", held, \"text\"); return 1; }\n"
                      "int update() { return 1; }\n",
                      "other.cpp"),
                  1);
        Variable ret;
        other.getInterpreter()->runFunction(ret, "arm", 1, "WidgetVBox", &box);
        box.runCallback(GUI_CLICKED);
        gui->render(0, 0, 0, 0);
    }
    box.runCallback(GUI_CLICKED);
    gui->render(0, 0, 0, 0);
    EXPECT_EQ(log.messages.find("none"), std::string::npos);
    EXPECT_EQ(gui->getNumWidgets(), 2); // the root and the box: held went with its interpreter
}

TEST_F(WidgetCallbacks, ClassCastAsksTheWidgetAndTheEngineKeepsWhatItHandsOut) {
    GuiOwnBox own(gui.get());
    gui->addChild(&own);
    struct Case {
        const char *body;
        const char *result;
    } cases[] = {
        {"WidgetHBox h = new WidgetHBox(engine.getGui()); Widget w = class_cast(\"Widget\", h);\n"
         "WidgetVBox v = class_cast(\"WidgetVBox\", w); int r = v.getType(); delete h; return r;",
         "int: 1"},
        {"WidgetHBox h = new WidgetHBox(engine.getGui()); Widget w = class_cast(\"Widget\", h);\n"
         "WidgetVPaned p = class_cast(\"WidgetVPaned\", w); return 1;",
         "error: Variable::setExternClassType(): can't convert Widget to WidgetVPaned\n"},
        {"Widget w = engine.gui.getChild(0); WidgetVBox v = class_cast(\"WidgetVBox\", w);\n"
         "v.setSpace(3, 0); return v.getSpaceX();",
         "int: 3"},
        {"Widget w = engine.gui.getChild(0); WidgetHBox h = class_cast(\"WidgetHBox\", w);"
         "return 1;",
         "error: Variable::setExternClassType(): can't convert Widget to WidgetHBox\n"},
        {"Widget w = engine.gui.getChild(0); class_append(w); return 1;",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
        {"Widget w = engine.gui.getChild(0); delete w; return 1;",
         "error: ExternClass::destructor(): object is not constructed in \"class Widget *\" "
         "class\n"},
        {"Widget w = engine.gui.getFocus(); return w.getType();",
         "error: ExternClass::run_function(): object is NULL in \"class Widget *\" class\n"},
        {"Widget w = engine.gui.getChild(0); w.setFocus(); Gui g = engine.getGui();\n"
         "Widget f = g.getFocus(); Widget e = engine.gui.getFocus(); w.removeFocus();\n"
         "return f == e && e == w && engine.gui.isChild(w);",
         "int: 1"},
        {"WidgetVBox b = new WidgetVBox(engine.getGui()); engine.gui.addChild(b);\n"
         "int flags = b.getFlags(); engine.gui.replaceChild(b, engine.gui.getChild(0));\n"
         "int r = flags * 10 + engine.gui.getNumChilds(); delete b; return r;",
         "int: 1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(c.body), c.result) << c.body;
    EXPECT_EQ(gui->getNumChilds(), 0); // the replaced box left, the added one was deleted
}

/* For every widget class the module binds that scripts can make: a widget the script made and
 * handed back, held as its class and as Widget, is deleted by engine code; both values then read
 * null.
 */
TEST_F(WidgetCallbacks, HandlesOfWidgetsTheEngineDeletesReadNullForEveryClass) {
    std::vector<std::string> classes;
    std::string current;
    for (const std::string &line : infoLines(script->getInterpreter())) {
        if (line.rfind("class ", 0) == 0)
            current = line.rfind("class Widget", 0) == 0 && line.find(" : ") != std::string::npos
                          ? line.substr(6, line.find(' ', 6) - 6)
                          : "";
        else if (!current.empty() && line.rfind("\t" + current + "(", 0) == 0)
            classes.push_back(current);
    }
    EXPECT_GE(classes.size(), 4u);
    // Arguments without defaults: the video's file, the texture size of the sprites that
    // render into one, the movie's file.
    const std::map<std::string, std::string> more = {{"WidgetSpriteVideo", ", 0"},
                                                     {"WidgetFlash", ", \"none.swf\""},
                                                     {"WidgetSpriteMaterial", ", 8, 8"},
                                                     {"WidgetSpriteViewport", ", 8, 8"},
                                                     {"WidgetSpriteNode", ", 8, 8"}};
    for (const std::string &cls : classes) {
        SCOPED_TRACE(cls);
        load(cls + " own; Widget base;\n" + cls + " make() { own = new " + cls +
             "(engine.getGui()" + (more.count(cls) ? more.at(cls) : "") +
             "); class_remove(own);\nbase = class_cast(\"Widget\", own);"
             " return own; }\n"
             "int own_width() { return own.getWidth(); }\n"
             "int base_width() { return base.getWidth(); }\n");
        Variable made;
        Interpreter *interpreter = script->getInterpreter();
        interpreter->runFunction(made, "make");
        ASSERT_EQ(made.getType(), Variable::EXTERN_CLASS) << log.errors;
        Widget *widget;
        {
            Interpreter::Entry entry(interpreter);
            widget = static_cast<Widget *>(interpreter->extern_class(made.getClassId())
                                               ->get_object(made.getObjectId(), made.getSerial()));
        }
        ASSERT_NE(widget, nullptr);
        delete widget;
        log.clear();
        Variable ret;
        interpreter->runFunction(ret, "own_width");
        EXPECT_EQ(log.errors,
                  "ExternClass::run_function(): object is NULL in \"class " + cls + " *\" class\n");
        log.clear();
        interpreter->runFunction(ret, "base_width");
        EXPECT_EQ(log.errors,
                  "ExternClass::run_function(): object is NULL in \"class Widget *\" class\n");
    }
}

// Two boxes of fixed sizes in a paned whose own size leaves S spare pixels: after the Gui's
// frame each child is its size, half the spare room and the value's share of it, as Python
// computes the share.
TEST_F(WidgetCallbacks, PanedChildrenShareTheSpareRoomAsPythonComputes) {
    const int spares[] = {0, 1, 99, 100, 1000};
    const int values[] = {0, 1, -1, 16384, -16384, 32766, -32766, 32767, -32767};
    std::string input;
    for (int spare : spares) {
        for (int value : values)
            input += std::to_string(spare) + " " + std::to_string(value) + " 0\n";
    }
    ProcessResult oracle =
        runProgram({"/usr/bin/python3", VELORIN_SOURCE_DIR "/tests/gui/scripts/paned_shift.py"},
                   {.input = input});
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    load(R"(
Widget paned(int horizontal, int spare, int value) {
	Widget p;
	if(horizontal) p = new WidgetHPaned(engine.getGui());
	else p = new WidgetVPaned(engine.getGui());
	WidgetVBox first = new WidgetVBox(engine.getGui());
	WidgetVBox second = new WidgetVBox(engine.getGui());
	first.setWidth(20); first.setHeight(30);
	second.setWidth(40); second.setHeight(10);
	p.addChild(first, GUI_ALIGN_EXPAND); p.addChild(second, GUI_ALIGN_EXPAND);
	WidgetVPaned split = class_cast("WidgetVPaned", p);
	split.setValue(value);
	p.arrange();
	if(horizontal) p.setWidth(p.getWidth() + spare); else p.setHeight(p.getHeight() + spare);
	engine.gui.addChild(p, GUI_ALIGN_OVERLAP);
	return p;
}
int along(Widget p, int horizontal, int child) {
	Widget w = p.getChild(child);
	return horizontal ? w.getWidth() : w.getHeight();
}
)");
    struct Made {
        int horizontal, spare, value;
        Variable paned;
    };
    std::vector<Made> made;
    Interpreter *interpreter = script->getInterpreter();
    for (int horizontal : {0, 1}) {
        for (int spare : spares) {
            for (int value : values) {
                made.push_back({horizontal, spare, value, Variable()});
                Variable h, s, v;
                h.setInt(horizontal), s.setInt(spare), v.setInt(value);
                interpreter->runFunction(made.back().paned, "paned", 3, "*,*,*", &h, &s, &v);
            }
        }
    }
    gui->render(0, 0, 0, 0);
    std::istringstream shifts(oracle.output);
    std::vector<int> expected_shift;
    for (int shift, drag; shifts >> shift >> drag;)
        expected_shift.push_back(shift);
    ASSERT_EQ(expected_shift.size(), std::size(spares) * std::size(values));
    for (size_t i = 0; i < made.size(); i++) {
        const Made &m = made[i];
        SCOPED_TRACE(std::to_string(m.horizontal) + " " + std::to_string(m.spare) + " " +
                     std::to_string(m.value));
        int shift = expected_shift[i % expected_shift.size()];
        int half = m.spare / 2;
        int sizes[2] = {m.horizontal ? 20 : 30, m.horizontal ? 40 : 10};
        for (int child : {0, 1}) {
            Variable h, c, ret;
            h.setInt(m.horizontal), c.setInt(child);
            interpreter->runFunction(ret, "along", 3, "*,*,*", &m.paned, &h, &c);
            EXPECT_EQ(ret.getInt(), sizes[child] + half + (child == 0 ? shift : -shift))
                << "child " << child;
        }
    }
    made.clear();
    script->clear();
}

} // namespace
