// The script class Widget and the box and paned containers over a Gui of the null back end: the
// fields as each setter keeps them, every set/get pair the rows list against the widgets' C++
// members, the event and child indices refused, class_cast asking the widget itself, handles of
// widgets the engine deletes, the paned split against Python; and the script callbacks of
// widget events through the Gui's frame and the module's queue: arities, stored values,
// replacement, deletion during the queue's pass, disabled widgets, a world's callbacks around
// the world's update and after the world has gone.

#include "bindings/gui/GuiInterpreter.h"
#include "editor/WidgetManipulatorTranslator.h"
#include "engine/World.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetDialog.h"
#include "gui/WidgetDialogColor.h"
#include "gui/WidgetDialogFile.h"
#include "gui/WidgetDialogImage.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetEditText.h"
#include "gui/WidgetGridBox.h"
#include "gui/WidgetGroupBox.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetHPaned.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetMenuBox.h"
#include "gui/WidgetScroll.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSpacer.h"
#include "gui/WidgetSpinBox.h"
#include "gui/WidgetSpriteMaterial.h"
#include "gui/WidgetSpriteNode.h"
#include "gui/WidgetSpriteVideo.h"
#include "gui/WidgetTabBox.h"
#include "gui/WidgetTreeBox.h"
#include "gui/WidgetVBox.h"
#include "gui/WidgetVPaned.h"
#include "gui/WidgetWindow.h"
#include "platform/EngineGlobals.h"
#include "script/VariableToType.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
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
    // Forwards the arguments in the base's order, type first, with the id unchecked, so one class
    // can stand for a widget of any type without the class that normally carries that id.
    GuiTypedWidget(Gui *gui, int type) : Widget(type, gui) {}
};

namespace {

using WidgetClasses = GuiFixture;

// Each setter keeps what its field holds: 16-bit fonts spacings and box spacings and paddings,
// 8-bit flags, sizes and spaces at least 0, the paned value in its range.
TEST_F(WidgetClasses, SettersKeepWhatTheirFieldsHold) {
    // One row becomes one small script: a widget of class cls is made, the set call is applied to
    // it and the get expression is read back. The expected text carries the value's type as well
    // as its value, or starts with "error: " when the setter must refuse its argument.
    struct Case {
        const char *cls;
        const char *set;
        const char *get;
        std::string expected;
    };
    // A font colour of all zeros and a font size below zero read back as the Gui's own defaults,
    // so these two expectations are taken from the Gui instead of being written out as numbers.
    // They would follow a change of the defaults.
    const std::string fonts = BindingsFixture::infoOf(gui->getDefaultColor());
    const std::string size = BindingsFixture::infoOf(gui->getDefaultSize());
    // Fields that wrap keep the low bits: 70000 - 65536 = 4464 for the outline, 40000 - 65536 =
    // -25536 for the spacing, and 256 leaves 0 in eight bits. Spaces clamp below, so setSpace(-5,
    // 3) gives 0 * 10 + 3 = 3, but a space of 40000 or a padding of 70000 is an error and does not
    // wrap. Paned values clamp to 32767 on both sides of zero. Rows that combine getters check two
    // fields at once, as 3 * 100 + 12 = 312 for type and value.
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
        {"WidgetVBox", "setSpace(32767, 0)", "w.getSpaceX()", "int: 32767"},
        {"WidgetVBox", "setSpace(40000, 0)", "w.getSpaceX()",
         "error: WidgetVBox::setSpace(): bad space 40000 0\n"},
        {"WidgetVBox", "setPadding(-2, 0, 0, 0)", "w.getPaddingLeft()", "int: -2"},
        {"WidgetVBox", "setPadding(-32768, 1, 2, 3)", "w.getPaddingLeft()", "int: -32768"},
        {"WidgetVBox", "setPadding(70000, 1, 2, 3)", "w.getPaddingLeft()",
         "error: WidgetVBox::setPadding(): bad padding 70000 1 2 3\n"},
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
        // The getter is evaluated into r before the delete, because the widget has to be alive
        // when it is read. When a setter is refused the script ends there, and the error text
        // takes the place of the value.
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

// Each widget here is the same C++ class and differs from the others in its id alone, so a right
// name can come only from the id and not from the object's real class.
TEST_F(WidgetClasses, TypeNamesAreTheClassNamesOfTheTypeIds) {
    // Adding an int to a string appends its digits, so one returned string checks the name and the
    // id together, as in "WidgetHPaned 3".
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
        // The widget lives for one pass of the loop and is destroyed before the next one is made.
        // The script function receives it as an argument and keeps no global handle to it.
        GuiTypedWidget widget(gui.get(), c.type);
        // The cast gives the pointer the type that the string "Widget" names, so that the argument
        // and its declared class agree.
        EXPECT_EQ(callWith("name", "Widget", static_cast<Widget *>(&widget)),
                  std::string("string: \"") + c.expected + "\"");
    }
}

/* Every one-argument set/get pair that a class's own rows list reaches the widget's member:
 * what the script sets is what the member holds and what the getter returns, twice over.
 */
TEST_F(WidgetClasses, EverySetGetPairTheRowsListReachesTheMember) {
    using Reader = std::function<std::string(const Widget *)>;
    // This cast and the two after it are unchecked downcasts. Each is right only for a widget of
    // its class, which holds because the loop below picks the widget by the class part of the same
    // key that picks the reader.
    auto box = [](const Widget *w) { return static_cast<const WidgetVBox *>(w); };
    auto paned = [](const Widget *w) { return static_cast<const WidgetVPaned *>(w); };
    auto manipulator = [](const Widget *w) { return static_cast<const WidgetManipulator *>(w); };
    // Keys are "Class.Field", spelled as the class and setter appear in the module's rows:
    // setFontSize of Widget is "Widget.FontSize". A reader fetches the value straight from the C++
    // object and formats it as script values are formatted, so the two texts can be compared. The
    // key set must equal the set of pairs found in the rows, so a newly bound pair of a tested
    // type needs an entry here.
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
        // The two lists are written into the dialog's buffer on each read.
        {"WidgetDialogFile.Tabs",
         [](const Widget *w) {
             // Casting const away is well defined here because the widgets the readers get were
             // created as non-const objects. The constness comes from the reader's signature
             // alone.
             auto *file = const_cast<WidgetDialogFile *>(static_cast<const WidgetDialogFile *>(w));
             return BindingsFixture::infoOf(file->getTabs());
         }},
        {"WidgetDialogColor.PaletteColors",
         [](const Widget *w) {
             auto *color =
                 const_cast<WidgetDialogColor *>(static_cast<const WidgetDialogColor *>(w));
             return BindingsFixture::infoOf(color->getPaletteColors());
         }},
#define WIDGET_PAIR_READER(CLASS, FIELD, GET)                                                      \
    {                                                                                              \
#CLASS "." #FIELD,                                                                         \
            [](const Widget                                                                        \
                   *w) { return BindingsFixture::infoOf(static_cast<const CLASS *>(w)->GET()); }   \
    }
        WIDGET_PAIR_READER(WidgetLabel, Text, getText),
        WIDGET_PAIR_READER(WidgetIcon, Toggleable, isToggleable),
        WIDGET_PAIR_READER(WidgetIcon, Toggled, isToggled),
        WIDGET_PAIR_READER(WidgetIcon, Texture, getTexture),
        WIDGET_PAIR_READER(WidgetIcon, TextAlign, getTextAlign),
        WIDGET_PAIR_READER(WidgetIcon, Text, getText),
        WIDGET_PAIR_READER(WidgetButton, Background, getBackground),
        WIDGET_PAIR_READER(WidgetButton, Toggleable, isToggleable),
        WIDGET_PAIR_READER(WidgetButton, Toggled, isToggled),
        WIDGET_PAIR_READER(WidgetButton, Texture, getTexture),
        WIDGET_PAIR_READER(WidgetButton, TextAlign, getTextAlign),
        WIDGET_PAIR_READER(WidgetButton, Text, getText),
        WIDGET_PAIR_READER(WidgetCheckBox, Checked, isChecked),
        WIDGET_PAIR_READER(WidgetCheckBox, Text, getText),
        WIDGET_PAIR_READER(WidgetComboBox, CurrentItem, getCurrentItem),
        WIDGET_PAIR_READER(WidgetComboBox, Texture, getTexture),
        WIDGET_PAIR_READER(WidgetMenuBox, Texture, getTexture),
        WIDGET_PAIR_READER(WidgetListBox, MultiSelection, isMultiSelection),
        WIDGET_PAIR_READER(WidgetListBox, Texture, getTexture),
        WIDGET_PAIR_READER(WidgetListBox, CurrentItem, getCurrentItem),
        WIDGET_PAIR_READER(WidgetTreeBox, Editable, isEditable),
        WIDGET_PAIR_READER(WidgetTreeBox, MultiSelection, isMultiSelection),
        WIDGET_PAIR_READER(WidgetTreeBox, Texture, getTexture),
        WIDGET_PAIR_READER(WidgetTreeBox, CurrentItem, getCurrentItem),
        WIDGET_PAIR_READER(WidgetGridBox, NumColumns, getNumColumns),
        WIDGET_PAIR_READER(WidgetGroupBox, Stencil, getStencil),
        WIDGET_PAIR_READER(WidgetGroupBox, Background, getBackground),
        WIDGET_PAIR_READER(WidgetGroupBox, Text, getText),
        WIDGET_PAIR_READER(WidgetTabBox, Texture, getTexture),
        WIDGET_PAIR_READER(WidgetTabBox, CurrentTab, getCurrentTab),
        WIDGET_PAIR_READER(WidgetScrollBox, Border, getBorder),
        WIDGET_PAIR_READER(WidgetScrollBox, VScrollEnabled, isVScrollEnabled),
        WIDGET_PAIR_READER(WidgetScrollBox, VScrollHidden, isVScrollHidden),
        WIDGET_PAIR_READER(WidgetScrollBox, VScrollValue, getVScrollValue),
        WIDGET_PAIR_READER(WidgetScrollBox, HScrollEnabled, isHScrollEnabled),
        WIDGET_PAIR_READER(WidgetScrollBox, HScrollHidden, isHScrollHidden),
        WIDGET_PAIR_READER(WidgetScrollBox, HScrollValue, getHScrollValue),
        WIDGET_PAIR_READER(WidgetWindow, Moveable, isMoveable),
        WIDGET_PAIR_READER(WidgetWindow, Sizeable, isSizeable),
        WIDGET_PAIR_READER(WidgetWindow, Titleable, isTitleable),
        WIDGET_PAIR_READER(WidgetWindow, Blendable, isBlendable),
        WIDGET_PAIR_READER(WidgetWindow, Floatable, isFloatable),
        WIDGET_PAIR_READER(WidgetWindow, SnapDistance, getSnapDistance),
        WIDGET_PAIR_READER(WidgetWindow, TextAlign, getTextAlign),
        WIDGET_PAIR_READER(WidgetWindow, Text, getText),
        WIDGET_PAIR_READER(WidgetDialog, OkText, getOkText),
        WIDGET_PAIR_READER(WidgetDialog, CancelText, getCancelText),
        WIDGET_PAIR_READER(WidgetSpacer, Orientation, getOrientation),
        WIDGET_PAIR_READER(WidgetSlider, Orientation, getOrientation),
        WIDGET_PAIR_READER(WidgetSlider, ButtonWidth, getButtonWidth),
        WIDGET_PAIR_READER(WidgetSlider, ButtonHeight, getButtonHeight),
        WIDGET_PAIR_READER(WidgetSlider, MinValue, getMinValue),
        WIDGET_PAIR_READER(WidgetSlider, MaxValue, getMaxValue),
        WIDGET_PAIR_READER(WidgetSlider, Value, getValue),
        WIDGET_PAIR_READER(WidgetScroll, Orientation, getOrientation),
        WIDGET_PAIR_READER(WidgetScroll, ObjectSize, getObjectSize),
        WIDGET_PAIR_READER(WidgetScroll, FrameSize, getFrameSize),
        WIDGET_PAIR_READER(WidgetScroll, StepSize, getStepSize),
        WIDGET_PAIR_READER(WidgetScroll, Value, getValue),
        WIDGET_PAIR_READER(WidgetSpinBox, MinValue, getMinValue),
        WIDGET_PAIR_READER(WidgetSpinBox, MaxValue, getMaxValue),
        WIDGET_PAIR_READER(WidgetSpinBox, Value, getValue),
        WIDGET_PAIR_READER(WidgetEditLine, Editable, isEditable),
        WIDGET_PAIR_READER(WidgetEditLine, Password, isPassword),
        WIDGET_PAIR_READER(WidgetEditLine, Validator, getValidator),
        WIDGET_PAIR_READER(WidgetEditLine, Background, getBackground),
        WIDGET_PAIR_READER(WidgetEditLine, Capacity, getCapacity),
        WIDGET_PAIR_READER(WidgetEditLine, Cursor, getCursor),
        WIDGET_PAIR_READER(WidgetEditLine, Selection, getSelection),
        WIDGET_PAIR_READER(WidgetEditLine, Text, getText),
        WIDGET_PAIR_READER(WidgetEditText, Editable, isEditable),
        WIDGET_PAIR_READER(WidgetEditText, Background, getBackground),
        WIDGET_PAIR_READER(WidgetEditText, Text, getText),
        WIDGET_PAIR_READER(WidgetDialogMessage, MessageHidden, isMessageHidden),
        WIDGET_PAIR_READER(WidgetDialogMessage, MessageText, getMessageText),
        WIDGET_PAIR_READER(WidgetDialogFile, Path, getPath),
        WIDGET_PAIR_READER(WidgetDialogFile, File, getFile),
        WIDGET_PAIR_READER(WidgetDialogFile, Filter, getFilter),
        WIDGET_PAIR_READER(WidgetDialogColor, Color, getColor),
        WIDGET_PAIR_READER(WidgetDialogColor, WebColor, getWebColor),
        WIDGET_PAIR_READER(WidgetDialogImage, Texture, getTexture),
        WIDGET_PAIR_READER(WidgetSpriteVideo, Loop, getLoop),
        WIDGET_PAIR_READER(WidgetSpriteVideo, YUV, getYUV),
        WIDGET_PAIR_READER(WidgetSpriteMaterial, TextureWidth, getTextureWidth),
        WIDGET_PAIR_READER(WidgetSpriteMaterial, TextureHeight, getTextureHeight),
        WIDGET_PAIR_READER(WidgetSpriteMaterial, Primitive, getPrimitive),
#define WIDGET_VIEWPORT_READERS(CLASS)                                                             \
    WIDGET_PAIR_READER(CLASS, TextureWidth, getTextureWidth),                                      \
        WIDGET_PAIR_READER(CLASS, TextureHeight, getTextureHeight),                                \
        WIDGET_PAIR_READER(CLASS, ViewportMask, getViewportMask),                                  \
        WIDGET_PAIR_READER(CLASS, ReflectionMask, getReflectionMask),                              \
        WIDGET_PAIR_READER(CLASS, Materials, getMaterials),                                        \
        WIDGET_PAIR_READER(CLASS, Shadows, getShadows)
        WIDGET_VIEWPORT_READERS(WidgetSpriteViewport),
        WIDGET_VIEWPORT_READERS(WidgetSpriteNode),
#undef WIDGET_VIEWPORT_READERS
#undef WIDGET_PAIR_READER
    };
    // A widget of each class the pairs name; the rows of Widget and the boxes run on a box.
    using Maker = std::function<std::unique_ptr<Widget>(Gui *)>;
    // Makers are looked up by the class part of a pair's name, and a class without an entry falls
    // back to a vertical box. Where a class is used as a base, the maker may build a derived one:
    // WidgetManipulator is tested on a translator. The edit line starts with six characters so
    // that the cursor positions 2 and 5 and the selections 1 and 3 lie inside its text.
    const std::map<std::string, Maker> makers = {
        {"WidgetVPaned", [](Gui *g) { return std::make_unique<WidgetVPaned>(g); }},
        {"WidgetManipulator",
         [](Gui *g) { return std::make_unique<WidgetManipulatorTranslator>(g); }},
        {"WidgetLabel", [](Gui *g) { return std::make_unique<WidgetLabel>(g); }},
        {"WidgetIcon", [](Gui *g) { return std::make_unique<WidgetIcon>(g); }},
        {"WidgetButton", [](Gui *g) { return std::make_unique<WidgetButton>(g); }},
        {"WidgetCheckBox", [](Gui *g) { return std::make_unique<WidgetCheckBox>(g); }},
        {"WidgetComboBox", [](Gui *g) { return std::make_unique<WidgetComboBox>(g); }},
        {"WidgetMenuBox", [](Gui *g) { return std::make_unique<WidgetMenuBox>(g); }},
        {"WidgetListBox", [](Gui *g) { return std::make_unique<WidgetListBox>(g); }},
        {"WidgetTreeBox", [](Gui *g) { return std::make_unique<WidgetTreeBox>(g); }},
        {"WidgetGridBox", [](Gui *g) { return std::make_unique<WidgetGridBox>(g); }},
        {"WidgetGroupBox", [](Gui *g) { return std::make_unique<WidgetGroupBox>(g); }},
        {"WidgetTabBox",
         [](Gui *g) {
             // The box needs two tabs before the test starts, because the values tried for
             // CurrentTab are 0 and 1.
             auto tabs = std::make_unique<WidgetTabBox>(g);
             tabs->addTab("a");
             tabs->addTab("b");
             return tabs;
         }},
        {"WidgetScrollBox", [](Gui *g) { return std::make_unique<WidgetScrollBox>(g); }},
        {"WidgetWindow", [](Gui *g) { return std::make_unique<WidgetWindow>(g); }},
        {"WidgetDialog", [](Gui *g) { return std::make_unique<WidgetDialog>(g); }},
        {"WidgetSpacer", [](Gui *g) { return std::make_unique<WidgetSpacer>(g); }},
        {"WidgetSlider", [](Gui *g) { return std::make_unique<WidgetSlider>(g); }},
        {"WidgetScroll", [](Gui *g) { return std::make_unique<WidgetScroll>(g); }},
        {"WidgetSpinBox", [](Gui *g) { return std::make_unique<WidgetSpinBox>(g); }},
        {"WidgetEditLine", [](Gui *g) { return std::make_unique<WidgetEditLine>(g, "abcdef"); }},
        {"WidgetEditText", [](Gui *g) { return std::make_unique<WidgetEditText>(g); }},
        {"WidgetDialogMessage", [](Gui *g) { return std::make_unique<WidgetDialogMessage>(g); }},
        {"WidgetDialogFile", [](Gui *g) { return std::make_unique<WidgetDialogFile>(g); }},
        {"WidgetDialogColor", [](Gui *g) { return std::make_unique<WidgetDialogColor>(g); }},
        {"WidgetDialogImage", [](Gui *g) { return std::make_unique<WidgetDialogImage>(g); }},
        {"WidgetSpriteVideo", [](Gui *g) { return std::make_unique<WidgetSpriteVideo>(g, nullptr); }},
        {"WidgetSpriteMaterial",
         [](Gui *g) { return std::make_unique<WidgetSpriteMaterial>(g, 8, 8); }},
        {"WidgetSpriteViewport",
         [](Gui *g) { return std::make_unique<WidgetSpriteViewport>(g, 8, 8); }},
        {"WidgetSpriteNode", [](Gui *g) { return std::make_unique<WidgetSpriteNode>(g, 8, 8); }},
    };
    // The mask keeps three bits: values that differ there.
    const std::map<std::string, std::vector<std::string>> field_values = {
        {"WidgetManipulator.Mask", {"13", "2"}},
        {"WidgetTabBox.CurrentTab", {"0", "1"}},
        {"WidgetEditLine.Cursor", {"2", "5"}},
        {"WidgetEditLine.Selection", {"1", "3"}},
        // Font sizes and grid columns are bounded below 40000.
        {"Widget.FontSize", {"4000", "0"}},
        {"WidgetGridBox.NumColumns", {"4000", "0"}},
        // Directories and files of the test's data; colours Gui::getColor reads.
        {"WidgetDialogFile.Path", {"\"bindings\"", "\"bindings/gui\""}},
        {"WidgetDialogFile.File",
         {"\"bindings/objects_base.png\"", "\"bindings/objects_other.png\""}},
        {"WidgetDialogFile.Tabs",
         {"\"bindings/objects_base.png;bindings/objects_other.png;bindings/objects_base.png\"",
          "\"bindings/gui_dictionary.xml;bindings/objects_base.png;bindings/objects_base.png\""}},
        {"WidgetDialogColor.WebColor", {"\"ff8000\"", "\"00ff0080\""}},
        {"WidgetDialogColor.PaletteColors", {"\"#102030;\"", "\"405060;#708090\""}},
    };
    // Fallback values by the type written in the row; a pair whose type is absent here is left out
    // of the test. The two values of a type must still differ after the field has cut them down:
    // 40000 in eight bits is 40000 - 156 * 256 = 64, which is not 0. Its lowest three bits are all
    // clear, though, so a field of three bits could not tell it from 0 and needs values of its own
    // above.
    const std::map<std::string, std::vector<std::string>> values = {
        {"int", {"40000", "0"}},
        {"vec4", {"vec4(0.25f,0.5f,0.75f,1.0f)", "vec4(1.0f,0.0f,0.0f,1.0f)"}},
        {"string", {"\"first\"", "\"second\""}},
    };
    // The pairs, from the own rows of each class of the block: "\tvoid setX(T);" with
    // "\tT getX();" or "\tint isX();".
    std::set<std::string> listed;
    std::map<std::string, std::pair<std::string, std::string>> pairs; // class.X: type, getter
    // Name of the widget class whose rows are being read; empty between classes and inside classes
    // that are not widgets, which makes their rows pass by uncollected.
    std::string cls;
    // The rows of the current class without their leading tab. They are gathered first and matched
    // when the class ends, so it does not matter whether a getter is listed before or after its
    // setter.
    std::set<std::string> rows;
    // Matches the setters of the class just read with their getters and empties the row set for
    // the next class. It relies on cls still holding the class name, so it has to run before the
    // name is cleared.
    auto close = [&] {
        for (const std::string &row : rows) {
            // A comma means more than one argument, as in setSpace, and such setters have no
            // single value to read back.
            if (row.rfind("void set", 0) != 0 || row.find(',') != std::string::npos)
                continue;
            // "void set" is eight characters long, so the name starts at offset 8. For "void
            // setWidth(int);" this gives the name "Width" and the type "int", and the loop below
            // then looks for "int getWidth();" and "int isWidth();".
            std::string name = row.substr(8, row.find('(') - 8);
            std::string type = row.substr(row.find('(') + 1, row.find(')') - row.find('(') - 1);
            for (const char *get : {"get", "is"}) {
                // The whole row has to match, so a getter that takes an argument or returns
                // another type than the setter accepts does not make a pair.
                if (rows.count(type + " " + get + name + "();"))
                    pairs[cls + "." + name] = {type, get + name};
            }
        }
        // Without this the rows of one class would be paired again under the name of the next.
        rows.clear();
    };
    // The rows come from the module's own listing of its classes, so the pairs under test follow
    // what is bound and are not a list kept by hand.
    for (const std::string &line : moduleBlockOf([](EngineInterpreterOwner *owner) {
             return std::make_unique<GuiInterpreter>(owner);
         })) {
        // The prefix is tested first, which also ensures that the line is not empty when its last
        // character is read.
        if (line.rfind("class Widget", 0) == 0 && line.back() == '{') {
            // The name starts after "class " at offset 6 and ends at the first space or brace, so
            // the same expression serves a class with a base and one without.
            cls = line.substr(6, line.find_first_of(" {", 6) - 6);
        } else if (line == "};") {
            // This also runs at the end of classes that are not widgets. No rows were collected
            // for them, so it adds no pairs.
            close();
            cls.clear();
        } else if (!cls.empty() && line[0] == '\t') {
            // Dropping the tab leaves the row in the form that the pairing code searches for,
            // beginning with its type.
            rows.insert(line.substr(1));
        }
    }
    // The picture widgets' pairs, keyed by layers and items, are SpriteClassTest's.
    const std::set<std::string> elsewhere = {"WidgetSprite", "WidgetCanvas"};
    // found holds the pairs the module binds and tabled the pairs that have a reader.
    std::set<std::string> found, tabled;
    for (const auto &[name, pair] : pairs) {
        // Two filters apply: the type must have test values, and the class, which is the part
        // before the dot, must not be one of those tested elsewhere.
        if (values.count(pair.first) && !elsewhere.count(name.substr(0, name.find('.'))))
            found.insert(name);
    }
    for (const auto &[name, reader] : readers)
        tabled.insert(name);
    // Equality works in both directions: a bound pair without a reader fails, and so does a reader
    // whose pair is no longer bound. A subset check would let newly bound pairs go untested
    // unnoticed.
    EXPECT_EQ(found, tabled);

    // For each pair the script sets a value and returns what the getter gives, then the C++ reader
    // looks at the same object. Set and get agreeing with each other would not be enough, since
    // both could be wired to the wrong member.
    for (const auto &[name, reader] : readers) {
        SCOPED_TRACE(name);
        const auto &[type, getter] = pairs[name];
        std::string cls_name = name.substr(0, name.find('.'));
        std::string field = name.substr(name.find('.') + 1);
        auto maker = makers.find(cls_name);
        // A fresh widget is made for each pair, so no value set for one field can influence the
        // test of another. It is destroyed at the end of the pass.
        std::unique_ptr<Widget> made = maker != makers.end()
                                           ? maker->second(gui.get())
                                           : std::make_unique<WidgetVBox>(gui.get());
        Widget *widget = made.get();
        // The script function's parameter must be declared with a class the object really is.
        // "Widget.Flags" has no maker, so it runs on a box and is declared as WidgetVBox, which
        // also shows that the inherited rows are reachable through a derived class.
        const char *script_class = maker != makers.end() ? maker->first.c_str() : "WidgetVBox";
        // The member's text after the previous value. It starts empty, which no formatted value
        // equals, so the difference check begins to matter with the second value.
        std::string before;
        // Textures name image files of the test's data.
        const std::vector<std::string> textures = {"\"bindings/objects_base.png\"",
                                                   "\"bindings/objects_other.png\""};
        auto own = field_values.find(name);
        // The choice runs from the most specific to the most general: values for this exact pair,
        // then image files for any field called Texture, then the values of the type.
        // "WidgetIcon.Texture" is a string pair but takes the image files and not "first" and
        // "second".
        const std::vector<std::string> &given = own != field_values.end() ? own->second
                                                : field == "Texture"      ? textures
                                                                          : values.at(type);
        for (const std::string &value : given) {
            // The setter and the getter run in one generated function. For "Widget.Width" and the
            // value 40000 it reads: int setThen(WidgetVBox w) { w.setWidth(40000); return
            // w.getWidth(); }.
            load(std::string("int setThen(") + script_class + " w) { w.set" + field + "(" + value +
                 "); return w." + getter + "(); }\n");
            std::string got = callWith("setThen", script_class, widget);
            // The result is compared with the member and not with the value passed in, because a
            // narrow field may legitimately keep something else: a font spacing given 40000 holds
            // -25536, and the getter has to report that.
            EXPECT_EQ(got, reader(widget)) << value;
            // This catches a setter that does nothing. Getter and member would still agree with
            // each other then, but the member would not change between the two values.
            EXPECT_NE(reader(widget), before) << value;
            before = reader(widget);
        }
    }
}

// Script errors must name the method and the number given. Indices are tried below the range and
// past its end, and the largest int shows that a very big value is refused as well.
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
        // Widget b has exactly one child, w, so index 1 is the first one past its end, while w has
        // no children and refuses even index 0. If the statement were wrongly accepted, the script
        // would run through and return 1, which differs from the expected error text.
        std::string body = "WidgetVPaned w = new WidgetVPaned(engine.getGui());\n"
                           "WidgetVBox b = new WidgetVBox(engine.getGui()); b.addChild(w);\n"
                           "int done = 0; " +
                           std::string(c.statement) + "; done = 1; delete w; delete b; return 1;";
        EXPECT_EQ(call(body), std::string("error: ") + c.error) << c.statement;
        script->clear(); // deletes the widgets the failed run made
        // The one widget left is the Gui's root. This keeps the cases independent of each other,
        // as each starts again from an empty Gui.
        EXPECT_EQ(gui->getNumWidgets(), 1);
    }
    // The accepted counterpart: index 0 hands back the very widget that was added, and isChild is
    // true for the direct child and also when a widget is asked about itself. The comparisons are
    // stored in r before the deletes, while both widgets are alive.
    EXPECT_EQ(call("WidgetVBox b = new WidgetVBox(engine.getGui()); WidgetHBox h = new "
                   "WidgetHBox(engine.getGui());\nb.addChild(h); Widget c = b.getChild(0);\n"
                   "int r = c == h && b.getNumChilds() == 1 && b.isChild(h) && h.isChild(h);\n"
                   "delete h; delete b; return r;"),
              "int: 1");
}

} // namespace

namespace {

using LeafWidgets = GuiFixture;

// The events of the leaf widgets through the Gui's frame and the script's queue (each callback
// once a frame, in the order first raised): a toggle set twice, a combo box's current item moved
// past its items, a group of three attached check boxes, a label's text.
TEST_F(LeafWidgets, TheirEventsReachScriptCallbacksInOrder) {
    // Each call of next performs one step, and the test runs a frame after each, so the events of
    // one step are never mixed with those of another. The three check boxes form a group through
    // the two addAttach calls on the first of them.
    load(R"(
WidgetIcon icon;
WidgetButton button;
WidgetComboBox combo;
WidgetLabel label;
WidgetCheckBox checks[3];
int step = 0;
void note(string text) { log.message("%s\n", text); }
void watch(Widget w, string name) {
	w.setCallback(GUI_CLICKED, "note", name + " CLICKED");
	w.setCallback(GUI_CHANGED, "note", name + " CHANGED");
}
void arm() {
	icon = new WidgetIcon(engine.getGui());
	button = new WidgetButton(engine.getGui(), "b");
	combo = new WidgetComboBox(engine.getGui());
	label = new WidgetLabel(engine.getGui(), "l");
	watch(icon, "icon"); watch(button, "button"); watch(combo, "combo"); watch(label, "label");
	for(int i = 0; i < 3; i++) {
		checks[i] = new WidgetCheckBox(engine.getGui(), "c" + i);
		watch(checks[i], "check" + i);
	}
	checks[0].addAttach(checks[1]);
	checks[0].addAttach(checks[2]);
}
void next() {
	step++;
	if(step == 1 || step == 2) icon.setToggled(1);
	if(step == 3 || step == 4) button.setToggled(1);
	if(step == 5) {
		combo.addItem("a");
		combo.addItem("b", 3);
		note("current " + combo.getCurrentItem());
		combo.setCurrentItem(7);
		note("current " + combo.getCurrentItem() + " '" + combo.getCurrentItemText() + "'");
	}
	if(step == 6) checks[1].setChecked(1);
	if(step == 7) {
		checks[2].setChecked(1);
		note("checked " + checks[0].isChecked() + checks[1].isChecked() + checks[2].isChecked());
	}
	if(step == 8) { label.setText("l"); note("icon " + icon.isToggled() + button.isToggled()); }
}
int update() { return 1; }
)");
    Variable ret;
    script->getInterpreter()->runFunction(ret, "arm");
    // This frame runs whatever the creation and the attaching may have queued, so that the first
    // compared frame shows the events of step 1 alone.
    frame(*script);
    // Setting a toggle to the state it already has raises CLICKED but not CHANGED, hence the
    // shorter second and fourth entries. In step 7 checking the third box unchecks the second, so
    // both raise their two events, the unchecked one first, and the states read 001. Step 8 sets
    // the label to the text it already has, and CHANGED is raised all the same.
    const char *const expected[] = {
        "icon CLICKED\nicon CHANGED\n",
        "icon CLICKED\n",
        "button CLICKED\nbutton CHANGED\n",
        "button CLICKED\n",
        "current 0\ncurrent 7 ''\ncombo CHANGED\n",
        "check1 CLICKED\ncheck1 CHANGED\n",
        "checked 001\ncheck1 CLICKED\ncheck1 CHANGED\ncheck2 CLICKED\ncheck2 CHANGED\n",
        "icon 11\nlabel CHANGED\n",
    };
    for (const char *text : expected) {
        log.clear();
        script->getInterpreter()->runFunction(ret, "next");
        // Notes logged by next itself are copied before the frame runs, so they come ahead of the
        // callbacks' lines. Errors are appended too, which makes a failing script break the
        // comparison instead of passing silently.
        std::string during = log.messages + log.errors;
        EXPECT_EQ(during + frame(*script), text);
    }
}

// Item positions index the combo box's items; the current item is stored as given.
TEST_F(LeafWidgets, ComboItemsOutsideTheListAreRefused) {
    // Two items: "a" is given no texture index and "b" is given 3, so the valid positions are 0
    // and 1 and position 2 is the first one refused.
    const std::string make = "WidgetComboBox c = new WidgetComboBox(engine.getGui());"
                             "c.addItem(\"a\"); c.addItem(\"b\", 3);";
    struct Case {
        const char *body;
        const char *expected;
    };
    // The first case joins "b", 3 and -1 into "b3-1", where -1 is the texture of an item added
    // without one. After clear there are no items and the current item is -1, so 0 * 10 - 1 = -1.
    // Setting the current item is different from the other calls: -5 is neither refused nor
    // clamped.
    const Case cases[] = {
        {"return c.getItemText(1) + c.getItemTexture(1) + c.getItemTexture(0);",
         "string: \"b3-1\""},
        {"c.removeItem(2); return 1;", "error: WidgetComboBox::removeItem(): bad item 2\n"},
        {"return c.getItemText(-1);", "error: WidgetComboBox::getItemText(): bad item -1\n"},
        {"c.setItemText(2, \"x\"); return 1;",
         "error: WidgetComboBox::setItemText(): bad item 2\n"},
        {"c.setItemTexture(9, 0); return 1;",
         "error: WidgetComboBox::setItemTexture(): bad item 9\n"},
        {"return c.getItemTexture(2147483647);",
         "error: WidgetComboBox::getItemTexture(): bad item 2147483647\n"},
        {"c.removeItem(1); c.clear(); return c.getNumItems() * 10 + c.getCurrentItem();",
         "int: -1"},
        {"c.setCurrentItem(-5); return c.getCurrentItem();", "int: -5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(make + c.body + " delete c;"), c.expected) << c.body;
}

// Menus and list boxes: item positions and selection indices outside their lists are the
// script's error; a bar hands out its item's menu box as itself and forgets one deleted; any
// non-zero flag selects a list item once; selected positions above a removed item move down.
TEST_F(LeafWidgets, MenusAndListsKeepTheirItemsInRange) {
    // The shared start of the menu and list cases: a bar whose item 0 opens box and whose item 1
    // has no menu, a box of two items, and a list of four rows, r0 to r3, that allows several
    // selections.
    const std::string make = "WidgetMenuBar bar = new WidgetMenuBar(engine.getGui());"
                             "WidgetMenuBox box = new WidgetMenuBox(engine.getGui());"
                             "WidgetListBox list = new WidgetListBox(engine.getGui());"
                             "bar.addItem(\"file\", box); bar.addItem(\"edit\");"
                             "box.addItem(\"open\"); box.addItem(\"quit\", 2);"
                             "for(int i = 0; i < 4; i++) list.addItem(\"r\" + i);"
                             "list.setMultiSelection(1);";
    struct Case {
        const char *body;
        const char *expected;
    };
    // Each sum packs several answers into digits. Selecting rows 1 and 3, with row 1 given twice,
    // makes 2 * 100 + 1 * 10 + 3 + 1000 = 1213, so the repeat added no second entry. Removing row
    // 2 turns the selection 1, 3 into 1, 2, which reads 12. The enabled flag comes back as the 7
    // it was given and a new menu box has the current item -1: 7 * 10 + 1 - 1 = 70. The list's
    // current item is stored without a range check, as with the combo box.
    const Case cases[] = {
        {"return (bar.getItemMenu(0) == box) * 10 + (bar.getItemMenu(1) == 0);", "int: 11"},
        {"delete box; return bar.getItemMenu(0) == 0;", "int: 1"},
        {"bar.removeItem(2); return 1;", "error: WidgetMenuBar::removeItem(): bad item 2\n"},
        {"bar.setItemMenu(-1, box); return 1;",
         "error: WidgetMenuBar::setItemMenu(): bad item -1\n"},
        {"return bar.getItemText(1) + box.getItemText(1) + box.getItemTexture(1);",
         "string: \"editquit2\""},
        {"box.setItemEnabled(1, 7); box.setItemSeparator(0, 1);"
         "return box.isItemEnabled(1) * 10 + box.isItemSeparator(0) + box.getCurrentItem();",
         "int: 70"},
        {"return box.isItemEnabled(2);", "error: WidgetMenuBox::isItemEnabled(): bad item 2\n"},
        {"box.removeItem(-1); return 1;", "error: WidgetMenuBox::removeItem(): bad item -1\n"},
        {"list.setItemSelected(1, 5); list.setItemSelected(3, -2); list.setItemSelected(1, 1);"
         "return list.getNumSelectedItems() * 100 + list.getSelectedItem(0) * 10 +"
         "list.getSelectedItem(1) + list.isItemSelected(1) * 1000;",
         "int: 1213"},
        {"list.setItemSelected(1, 1); list.setItemSelected(3, 1); list.removeItem(2);"
         "return list.getSelectedItem(0) * 10 + list.getSelectedItem(1);",
         "int: 12"},
        {"return list.getSelectedItem(0);",
         "error: WidgetListBox::getSelectedItem(): bad selected item 0\n"},
        {"list.setItemSelected(4, 1); return 1;",
         "error: WidgetListBox::setItemSelected(): bad item 4\n"},
        {"list.setItemColor(4, vec4(1.0f)); return 1;",
         "error: WidgetListBox::setItemColor(): bad item 4\n"},
        {"list.showItem(-1); return 1;", "error: WidgetListBox::showItem(): bad item -1\n"},
        {"list.setCurrentItem(9); return list.getCurrentItem();", "int: 9"},
        {"list.setItemText(0, \"x\"); return list.getItemText(0) + list.getCurrentItemText();",
         "string: \"x\""},
    };
    for (const Case &c : cases) {
        // The setup and the case are compiled as one script, so each case builds its own bar, box
        // and list and does not depend on the changes an earlier case made.
        EXPECT_EQ(call(make + c.body + " delete list; delete bar; delete box;"), c.expected)
            << c.body;
    }
}

// Tree items are named by ids the tree looks up (sparse once items go): unknown ids are the
// script's error, a parent of -1 is the root; getItems fills an array with every id ascending,
// replacing what it held; a parent inside the item's own subtree is refused.
TEST_F(LeafWidgets, TreeIdsAreLookedUpAndListedIntoArrays) {
    // Items 0 to 4 are added and 1 is removed, leaving the ids 0, 2, 3 and 4 with a gap. Then 2
    // goes under 0 and 3 under 2, which makes the chain 0, 2, 3 beside the root item 4.
    const std::string make = "WidgetTreeBox t = new WidgetTreeBox(engine.getGui());"
                             "for(int i = 0; i < 5; i++) t.addItem(\"n\" + i);"
                             "t.removeItem(1); t.addItemChild(0, 2); t.addItemChild(2, 3);";
    struct Case {
        const char *body;
        const char *expected;
    };
    // The first case joins the ids 0, 2, 3, 4 and the array's size 4 into "02344", with the old
    // elements 7, "x" and 9 gone. Putting 0 under 3 would close the chain into a loop; it raises
    // no error and leaves the parent at -1. isItemChild also counts deeper descendants while
    // getNumItemChilds counts direct ones: 1 * 100 + 1 * 10 + 2 = 112. Row 1 holds id 2 because of
    // the gap, so 4 * 10 + 2 = 42. After clear the ids start again at 0.
    const Case cases[] = {
        {"int ids[] = (7, \"x\", 9); t.getItems(ids); string s;"
         "foreach(int id; ids) s += id; return s + ids.size();",
         "string: \"02344\""},
        {"return t.getItemText(1);", "error: WidgetTreeBox::getItemText(): bad item 1\n"},
        {"t.setItemText(12, \"x\"); return 1;",
         "error: WidgetTreeBox::setItemText(): bad item 12\n"},
        {"t.removeItem(-1); return 1;", "error: WidgetTreeBox::removeItem(): bad item -1\n"},
        {"t.setItemParent(3, -1); return t.getItemParent(3) * 10 + t.getItemParent(2);",
         "int: -10"},
        {"t.setItemParent(0, 3); return t.getItemParent(0);", "int: -1"},
        {"t.setItemParent(4, 5); return 1;", "error: WidgetTreeBox::setItemParent(): bad item 5\n"},
        {"t.addItemChild(4, -1); return 1;", "error: WidgetTreeBox::addItemChild(): bad item -1\n"},
        {"return t.isItemChild(0, 3) * 100 + t.getNumItemChilds(0) * 10 + t.getItemChild(0, 0);",
         "int: 112"},
        {"return t.getItemChild(0, 1);", "error: WidgetTreeBox::getItemChild(): bad child 1\n"},
        {"t.setItemSelected(3, 9); return t.getNumSelectedItems() * 10 + t.getSelectedItem(0);",
         "int: 13"},
        {"return t.getSelectedItem(0);",
         "error: WidgetTreeBox::getSelectedItem(): bad selected item 0\n"},
        {"t.arrange(); return t.getNumItems() * 10 + t.getItem(1);", "int: 42"},
        {"t.arrange(); return t.getItem(4);", "error: WidgetTreeBox::getItem(): bad row 4\n"},
        {"t.setCurrentItem(77); return t.getCurrentItem();", "int: 77"},
        {"t.clear(); return t.addItem(\"again\");", "int: 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(make + c.body), c.expected) << c.body;
    // An array with keys is refused, since getItems fills a plain vector by position.
    EXPECT_EQ(call(make + "int ids[] = (\"k\": 1); t.getItems(ids); return 1;"),
              "error: UserArray::getVector(): is not a vector array\n");
}

/* 2000 random operations on a list box and on a tree box per seed (adding, removing, texts,
 * colours, icons, selection, current items, clearing; for the tree also parents, children,
 * folding and layouts), made by a script that tests/gui/scripts/list_tree_ops.py writes and
 * mirrored by its model of the boxes' rules: every 50 operations the rows, the tree's ids, the
 * selections and the current items and texts the script logs equal the model's.
 */
TEST_F(LeafWidgets, RandomOperationsOnListsAndTreesFollowTheModel) {
    // Two fixed seeds give two different sequences of operations that are the same on each run, so
    // a failure can be repeated from the seed in its message.
    for (const char *seed : {"3", "17"}) {
        // The Python program prints the script to run, a line of four dashes, and then the log
        // lines its model expects. It is also given the path of the skin's settings file.
        ProcessResult made = runProgram({"/usr/bin/python3",
                                         VELORIN_SOURCE_DIR "/tests/gui/scripts/list_tree_ops.py",
                                         seed, "2000", GUI_SKIN "gui.rc"});
        ASSERT_EQ(made.status, 0) << made.output;
        // The separator is six characters long, counting both line breaks. The script is the text
        // up to split + 1, which keeps its last line break, and the expected lines start at split
        // + 6.
        const size_t split = made.output.find("\n----\n");
        ASSERT_NE(split, std::string::npos);
        load(made.output.substr(0, split + 1));
        // Both boxes are new for each seed, so the model and the real boxes start from the same
        // empty state and tree ids count from 0 again. They are C++ objects that the script
        // borrows as arguments, and they are destroyed at the end of the pass.
        WidgetListBox list(gui.get());
        WidgetTreeBox tree(gui.get());
        // Clearing after the load leaves nothing but what run itself writes, so logged messages
        // and expected lines can be matched by position.
        log.clear();
        Variable ret;
        script->getInterpreter()->runFunction(ret, "run", 2, "WidgetListBox,WidgetTreeBox", &list,
                                              &tree);
        // An operation the script is refused would show up here, so the model has to produce calls
        // the boxes accept.
        EXPECT_EQ(log.errors, "") << "seed " << seed;
        std::istringstream want(made.output.substr(split + 6));
        std::vector<std::string> logged = log.texts("m");
        size_t checks = 0;
        for (std::string line; std::getline(want, line); checks++) {
            // This has to stop the test and not merely record a failure, because the next
            // statement indexes the log with the same position.
            ASSERT_LT(checks, logged.size()) << "seed " << seed;
            // getline strips the line break that each logged message ends with, so it is added
            // back. Stopping at the first difference keeps the report to the earliest check where
            // boxes and model part, as later ones would mostly repeat it.
            ASSERT_EQ(logged[checks], line + "\n") << "seed " << seed << ", check " << checks;
        }
        // The loop ends with the expected lines, so this is what catches extra messages from the
        // script.
        EXPECT_EQ(checks, logged.size());
        // 2000 operations with a check at every 50th make 40 checks, and each check logs two
        // lines, 80 in all. The fixed count keeps the test from passing on an empty or shortened
        // output.
        EXPECT_EQ(checks, 2u * 40u);
    }
}

// The pictures of icons, buttons and combo boxes: none until one is given, a file's pixels as
// ImageMagick reads them, one texture for one file however many widgets name it, and the GUI's
// 2 x 2 red placeholder for a file that does not load.
TEST_F(LeafWidgets, TexturesComeFromFilesSharedByName) {
    const std::string file = folder + "icon.png";
    // The picture is wider than it is high and its two marked points, (1,0) and (3,1), are not
    // mirror images of each other across a single axis, so swapped axes or a flipped row order
    // would show. The PNG32 prefix makes the file store four 8-bit channels.
    ProcessResult made = runProgram({"convert", "-size", "4x2", "xc:#102030", "-fill", "#f08040",
                                     "-draw", "point 1,0", "-draw", "point 3,1", "PNG32:" + file});
    ASSERT_EQ(made.status, 0) << made.output;
    // ImageMagick lists the file it has just written, one pixel per line with 8-bit values, which
    // gives expectations that do not depend on the engine's own image loader.
    ProcessResult text = runProgram({"convert", file, "-depth", "8", "txt:-"});
    ASSERT_EQ(text.status, 0) << text.output;

    WidgetIcon icon(gui.get());
    WidgetButton button(gui.get());
    WidgetComboBox combo(gui.get());
    load("Image image(WidgetIcon w) { return w.getImage(); }\n"
         "int size(WidgetIcon w, string name) { w.setTexture(name); Image i = w.getImage();\n"
         "  return i.getWidth() * 10 + i.getHeight(); }\n"
         "int none(WidgetComboBox c) { return c.getImage() == 0; }\n");
    // Without a texture the two sides differ in form: the script sees a null image, while the C++
    // member still returns an Image, one that is not loaded.
    EXPECT_EQ(callWith("none", "WidgetComboBox", &combo), "int: 1");
    EXPECT_EQ(icon.getImage().isLoaded(), 0);
    Variable ret;
    // The script sets the texture and measures the image in one call: 4 * 10 + 2 = 42 for the 4 x
    // 2 file.
    script->getInterpreter()->runFunction(ret, "size", 2, "WidgetIcon,string", &icon, file.c_str());
    EXPECT_EQ(typeInfo(ret), "int: 42") << log.errors;
    // Every pixel against ImageMagick's listing ("x,y: (r,g,b,a)").
    const Image &image = icon.getImage();
    // The return value is the number of pixels compared. 4 * 2 = 8 shows that the listing was read
    // in full and that the check did not pass over nothing.
    EXPECT_EQ(expectListedPixels(image, text.output), 8);

    button.setTexture(file.c_str());
    // Comparing addresses and not contents proves the sharing: two separate loads of the file
    // would have equal pixels but distinct Image objects.
    EXPECT_EQ(&button.getImage(), &icon.getImage());
    // A null name gives the texture back. The button still holds it, so the checks that follow
    // expect the pixels to remain readable there while the icon has no picture again.
    icon.setTexture(nullptr);
    // Point (1,0) was drawn in #f08040, whose first channel is 0xf0; the background would give
    // 0x10.
    EXPECT_EQ(button.getImage().get2D(1, 0).i[0], 0xf0);
    EXPECT_EQ(icon.getImage().isLoaded(), 0);

    // A script's Image of a texture reads as null once the last widget released the texture.
    load("Image held;\n"
         "int hold(WidgetButton w) { held = w.getImage(); return held.getWidth(); }\n"
         "int width() { return held.getWidth(); }\n");
    // The script keeps the image in a global, so its handle outlives the call and can be tried
    // again after the release below.
    EXPECT_EQ(callWith("hold", "WidgetButton", &button), "int: 4");
    // The icon let go of the texture earlier, so this is the last release. Were another widget
    // still naming the file, the held image would stay valid and the error expected below would
    // not come.
    button.setTexture(nullptr);
    log.clear();
    script->getInterpreter()->runFunction(ret, "width");
    EXPECT_EQ(log.errors, "ExternClass::run_function(): object is NULL in \"class Image *\" "
                          "class\n");

    log.clear();
    icon.setTexture("missing.png");
    const Image &placeholder = icon.getImage();
    // 2 * 10 + 2 = 22 checks both sides in one number. It is an assertion because the loop below
    // reads four pixels at fixed positions and needs an image of that size.
    ASSERT_EQ(placeholder.getWidth() * 10 + placeholder.getHeight(), 22);
    for (int at = 0; at < 4; at++) {
        // The counter 0 to 3 maps to (0,0), (1,0), (0,1) and (1,1), row by row.
        Image::Pixel p = placeholder.get2D(at % 2, at / 2);
        // A full first channel and a full alpha are checked at each of the four pixels; the two
        // channels between them are not compared.
        EXPECT_EQ(p.i[0], 255);
        EXPECT_EQ(p.i[3], 255);
    }
}

} // namespace
