// The script class Widget and the box and paned containers over a Gui of the null back end: the
// fields as each setter keeps them, every set/get pair the rows list against the widgets' C++
// members, the event and child indices refused, class_cast asking the widget itself, handles of
// widgets the engine deletes, the paned split against Python; and the script callbacks of
// widget events through the Gui's frame and the module's queue: arities, stored values,
// replacement, deletion during the queue's pass, disabled widgets, a world's callbacks around
// the world's update and after the world has gone.

#include "bindings/gui/GuiInterpreter.h"
#include "engine/World.h"
#include "editor/WidgetManipulatorTranslator.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetHPaned.h"
#include "gui/WidgetVBox.h"
#include "gui/WidgetVPaned.h"
#include "platform/EngineGlobals.h"
#include "script/VariableToType.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A box of a class of the engine's own, which no table binds.
class GuiEngineBox : public WidgetVBox {
public:
    using WidgetVBox::WidgetVBox;
};

// A widget of any type id.
class GuiTypedWidget : public Widget {
public:
    GuiTypedWidget(Gui *gui, int type) : Widget(type, gui) {}
};

namespace {

using WidgetClasses = GuiFixture;

// Each setter keeps what its field holds: 16-bit fonts spacings and box spacings and paddings,
// 8-bit flags, sizes and spaces at least 0, the paned value in its range.
TEST_F(WidgetClasses, SettersKeepWhatTheirFieldsHold) {
    struct Case {
        const char *cls;
        const char *set;
        const char *get;
        std::string expected;
    };
    const std::string fonts = BindingsFixture::infoOf(gui->getDefaultColor());
    const std::string size = BindingsFixture::infoOf(gui->getDefaultSize());
    const Case cases[] = {
        {"WidgetVBox", "setWidth(-5)", "w.getWidth()", "int: 0"},
        {"WidgetVBox", "setHeight(37)", "w.getHeight()", "int: 37"},
        {"WidgetVBox", "setFontOutline(200)", "w.getFontOutline()", "int: 200"},
        {"WidgetVBox", "setFontOutline(70000)", "w.getFontOutline()", "int: 4464"},
        {"WidgetVBox", "setFontHSpacing(40000)", "w.getFontHSpacing()", "int: -25536"},
        {"WidgetVBox", "setFontVSpacing(-40000)", "w.getFontVSpacing()", "int: 25536"},
        {"WidgetVBox", "setFontRich(256)", "w.getFontRich()", "int: 0"},
        {"WidgetVBox", "setFontWrap(-1)", "w.getFontWrap()", "int: -1"},
        {"WidgetVBox", "setFontColor(vec4(0.0f))", "w.getFontColor()", fonts},
        {"WidgetVBox", "setFontColor(vec4(0.5f))", "w.getFontColor()", "vec4: 0.5 0.5 0.5 0.5"},
        {"WidgetVBox", "setFontSize(-3)", "w.getFontSize()", size},
        {"WidgetVBox", "setData(0)", "w.getData()", "string: \"\""},
        {"WidgetVBox", "setFlags(GUI_ALIGN_EXPAND | GUI_ALIGN_RIGHT)", "w.getFlags()", "int: 36"},
        {"WidgetVBox", "setSpace(-5, 3)", "w.getSpaceX() * 10 + w.getSpaceY()", "int: 3"},
        {"WidgetVBox", "setSpace(40000, 0)", "w.getSpaceX()", "int: -25536"},
        {"WidgetVBox", "setPadding(-2, 0, 0, 0)", "w.getPaddingLeft()", "int: -2"},
        {"WidgetVBox", "setPadding(70000, 1, 2, 3)", "w.getPaddingLeft()", "int: 4464"},
        {"WidgetVBox", "setPadding(0, 1, 2, 3)",
         "w.getPaddingRight() * 100 + w.getPaddingTop() * 10 + w.getPaddingBottom()", "int: 123"},
        {"WidgetVBox", "setStencil(256)", "w.getStencil()", "int: 0"},
        {"WidgetVBox", "setBackground(-1)", "w.getBackground()", "int: -1"},
        {"WidgetHBox", "setSpace(8, 0)", "w.getSpaceX()", "int: 8"},
        {"WidgetHBox", "setStencil(1)", "w.getType() * 10 + w.getStencil()", "int: 11"},
        {"WidgetVPaned", "setValue(40000)", "w.getValue()", "int: 32767"},
        {"WidgetVPaned", "setValue(-40000)", "w.getValue()", "int: -32767"},
        {"WidgetHPaned", "setValue(-40000)", "w.getValue()", "int: -32767"},
        {"WidgetHPaned", "setValue(12)", "w.getType() * 100 + w.getValue()", "int: 312"},
    };
    for (const Case &c : cases) {
        std::string body = std::string(c.cls) + " w = new " + c.cls + "(engine.getGui()); w." +
                           c.set + "; int r = " + c.get + "; delete w; return r;";
        // a getter of another type than int makes r that value
        EXPECT_EQ(call(body), c.expected) << c.cls << "." << c.set;
    }
    // New widgets: the spaces given, everything else 0.
    EXPECT_EQ(call("WidgetVBox b = new WidgetVBox(engine.getGui(), 4, 2);\n"
                   "int r = b.getSpaceX() * 10 + b.getSpaceY() + b.getPaddingLeft() + "
                   "b.getPaddingBottom() + b.getStencil() + b.getBackground();\n"
                   "WidgetVPaned p = new WidgetVPaned(engine.getGui()); r = r * 10 + p.getValue();"
                   "delete b; delete p; return r;"),
              "int: 420");
}

TEST_F(WidgetClasses, TypeNamesAreTheClassNamesOfTheTypeIds) {
    load("string name(Widget w) { return w.getTypeName() + \" \" + w.getType(); }\n");
    struct Case {
        int type;
        const char *expected;
    } cases[] = {
        {WIDGET_VBOX, "WidgetVBox 0"},
        {WIDGET_HPANED, "WidgetHPaned 3"},
        {9, "WidgetDialog 9"},
        {WIDGET_CANVAS, "WidgetCanvas 12"},
        {WIDGET_EDITTEXT, "WidgetEditText 26"},
        {WIDGET_UNKNOWN, "WidgetUnknown 27"},
    };
    for (const Case &c : cases) {
        GuiTypedWidget widget(gui.get(), c.type);
        EXPECT_EQ(callWith("name", "Widget", static_cast<Widget *>(&widget)),
                  std::string("string: \"") + c.expected + "\"");
    }
}

/* Every one-argument set/get pair that a class's own rows list reaches the widget's member:
 * what the script sets is what the member holds and what the getter returns, twice over.
 */
TEST_F(WidgetClasses, EverySetGetPairTheRowsListReachesTheMember) {
    using Reader = std::function<std::string(const Widget *)>;
    auto box = [](const Widget *w) { return static_cast<const WidgetVBox *>(w); };
    auto paned = [](const Widget *w) { return static_cast<const WidgetVPaned *>(w); };
    auto manipulator = [](const Widget *w) { return static_cast<const WidgetManipulator *>(w); };
    const std::map<std::string, Reader> readers = {
        {"Widget.Flags", [](const Widget *w) { return BindingsFixture::infoOf(w->getFlags()); }},
        {"Widget.Enabled", [](const Widget *w) { return BindingsFixture::infoOf(w->isEnabled()); }},
        {"Widget.Hidden", [](const Widget *w) { return BindingsFixture::infoOf(w->isHidden()); }},
        {"Widget.Data", [](const Widget *w) { return BindingsFixture::infoOf(w->getData()); }},
        {"Widget.Width", [](const Widget *w) { return BindingsFixture::infoOf(w->getWidth()); }},
        {"Widget.Height", [](const Widget *w) { return BindingsFixture::infoOf(w->getHeight()); }},
        {"Widget.MouseCursor",
         [](const Widget *w) { return BindingsFixture::infoOf(w->getMouseCursor()); }},
        {"Widget.FontSize",
         [](const Widget *w) { return BindingsFixture::infoOf(w->getFontSize()); }},
        {"Widget.FontColor",
         [](const Widget *w) { return BindingsFixture::infoOf(w->getFontColor()); }},
        {"Widget.FontOutline",
         [](const Widget *w) { return BindingsFixture::infoOf(w->getFontOutline()); }},
        {"Widget.FontHSpacing",
         [](const Widget *w) { return BindingsFixture::infoOf(w->getFontHSpacing()); }},
        {"Widget.FontVSpacing",
         [](const Widget *w) { return BindingsFixture::infoOf(w->getFontVSpacing()); }},
        {"Widget.FontRich",
         [](const Widget *w) { return BindingsFixture::infoOf(w->getFontRich()); }},
        {"Widget.FontWrap",
         [](const Widget *w) { return BindingsFixture::infoOf(w->getFontWrap()); }},
        {"Widget.ToolTip",
         [](const Widget *w) { return BindingsFixture::infoOf(w->getToolTip()); }},
        {"WidgetVBox.Stencil",
         [box](const Widget *w) { return BindingsFixture::infoOf(box(w)->getStencil()); }},
        {"WidgetVBox.Background",
         [box](const Widget *w) { return BindingsFixture::infoOf(box(w)->getBackground()); }},
        {"WidgetVPaned.Value",
         [paned](const Widget *w) { return BindingsFixture::infoOf(paned(w)->getValue()); }},
        {"WidgetManipulator.Mask",
         [manipulator](const Widget *w) {
             return BindingsFixture::infoOf(manipulator(w)->getMask());
         }},
        {"WidgetManipulator.Size",
         [manipulator](const Widget *w) {
             return BindingsFixture::infoOf(manipulator(w)->getSize());
         }},
        {"WidgetManipulator.Color",
         [manipulator](const Widget *w) {
             return BindingsFixture::infoOf(manipulator(w)->getColor());
         }},
    };
    // The mask keeps three bits: values that differ there.
    const std::map<std::string, std::vector<std::string>> field_values = {
        {"WidgetManipulator.Mask", {"13", "2"}},
    };
    const std::map<std::string, std::vector<std::string>> values = {
        {"int", {"40000", "0"}},
        {"vec4", {"vec4(0.25f,0.5f,0.75f,1.0f)", "vec4(1.0f,0.0f,0.0f,1.0f)"}},
        {"string", {"\"first\"", "\"second\""}},
    };
    // The pairs, from the own rows of each class of the block: "\tvoid setX(T);" with
    // "\tT getX();" or "\tint isX();".
    std::set<std::string> listed;
    std::map<std::string, std::pair<std::string, std::string>> pairs; // class.X: type, getter
    std::string cls;
    std::set<std::string> rows;
    auto close = [&] {
        for (const std::string &row : rows) {
            if (row.rfind("void set", 0) != 0 || row.find(',') != std::string::npos)
                continue;
            std::string name = row.substr(8, row.find('(') - 8);
            std::string type = row.substr(row.find('(') + 1, row.find(')') - row.find('(') - 1);
            for (const char *get : {"get", "is"}) {
                if (rows.count(type + " " + get + name + "();"))
                    pairs[cls + "." + name] = {type, get + name};
            }
        }
        rows.clear();
    };
    for (const std::string &line : moduleBlockOf([](EngineInterpreterOwner *owner) {
             return std::make_unique<GuiInterpreter>(owner);
         })) {
        if (line.rfind("class Widget", 0) == 0 && line.back() == '{') {
            cls = line.substr(6, line.find_first_of(" {", 6) - 6);
        } else if (line == "};") {
            close();
            cls.clear();
        } else if (!cls.empty() && line[0] == '\t') {
            rows.insert(line.substr(1));
        }
    }
    // The picture widgets' pairs, keyed by layers and items, are SpriteClassTest's.
    const std::set<std::string> elsewhere = {"WidgetSprite", "WidgetCanvas"};
    std::set<std::string> found, tabled;
    for (const auto &[name, pair] : pairs) {
        if (values.count(pair.first) && !elsewhere.count(name.substr(0, name.find('.'))))
            found.insert(name);
    }
    for (const auto &[name, reader] : readers)
        tabled.insert(name);
    EXPECT_EQ(found, tabled);

    for (const auto &[name, reader] : readers) {
        SCOPED_TRACE(name);
        const auto &[type, getter] = pairs[name];
        std::string cls_name = name.substr(0, name.find('.'));
        std::string field = name.substr(name.find('.') + 1);
        WidgetVBox vbox(gui.get());
        WidgetVPaned vpaned(gui.get());
        WidgetManipulatorTranslator translator(gui.get());
        Widget *widget = &vbox;
        std::string script_class = "WidgetVBox";
        if (cls_name == "WidgetVPaned" || cls_name == "WidgetManipulator") {
            widget = cls_name == "WidgetVPaned" ? static_cast<Widget *>(&vpaned) : &translator;
            script_class = cls_name;
        }
        std::string before;
        auto own = field_values.find(name);
        for (const std::string &value : own != field_values.end() ? own->second : values.at(type)) {
            load(std::string("int setThen(") + script_class + " w) { w.set" + field + "(" + value +
                 "); return w." + getter + "(); }\n");
            std::string got = callWith("setThen", script_class.c_str(), widget);
            EXPECT_EQ(got, reader(widget)) << value;
            EXPECT_NE(reader(widget), before) << value;
            before = reader(widget);
        }
    }
}

TEST_F(WidgetClasses, EventIdsAndChildIndicesOutsideTheirRangeAreRefused) {
    struct Case {
        const char *statement;
        const char *error;
    } cases[] = {
        {"w.setCallback(13, \"f\")", "Widget::setCallback(): bad event 13\n"},
        {"w.setCallback(-1, \"f\")", "Widget::setCallback(): bad event -1\n"},
        {"w.setCallbackAccel(13, 115, 1, 0, 0)", "Widget::setCallbackAccel(): bad event 13\n"},
        {"w.setCallbackEnabled(-1, 1)", "Widget::setCallbackEnabled(): bad event -1\n"},
        {"w.isCallbackEnabled(2147483647)", "Widget::isCallbackEnabled(): bad event 2147483647\n"},
        {"w.runCallback(13)", "Widget::runCallback(): bad event 13\n"},
        {"w.getChild(0)", "Widget::getChild(): bad child 0\n"},
        {"b.getChild(1)", "Widget::getChild(): bad child 1\n"},
        {"b.getChild(-1)", "Widget::getChild(): bad child -1\n"},
    };
    for (const Case &c : cases) {
        std::string body = "WidgetVPaned w = new WidgetVPaned(engine.getGui());\n"
                           "WidgetVBox b = new WidgetVBox(engine.getGui()); b.addChild(w);\n"
                           "int done = 0; " +
                           std::string(c.statement) + "; done = 1; delete w; delete b; return 1;";
        EXPECT_EQ(call(body), std::string("error: ") + c.error) << c.statement;
        script->clear(); // deletes the widgets the failed run made
        EXPECT_EQ(gui->getNumWidgets(), 1);
    }
    EXPECT_EQ(call("WidgetVBox b = new WidgetVBox(engine.getGui()); WidgetHBox h = new "
                   "WidgetHBox(engine.getGui());\nb.addChild(h); Widget c = b.getChild(0);\n"
                   "int r = c == h && b.getNumChilds() == 1 && b.isChild(h) && h.isChild(h);\n"
                   "delete h; delete b; return r;"),
              "int: 1");
}

} // namespace
