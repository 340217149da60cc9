// The script classes of the GUI's value widgets and text editors: WidgetSpacer, WidgetSlider,
// WidgetScroll, WidgetSpinBox, WidgetEditLine and WidgetEditText, each on Widget.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetEditText.h"
#include "gui/WidgetScroll.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSpacer.h"
#include "gui/WidgetSpinBox.h"
#include "script/Interpreter.h"

namespace {

template <class T>
void addOrientationRows(ExternClass<T> *table) {
    table->addFunction("setOrientation", &T::setOrientation);
    table->addFunction("getOrientation", &T::getOrientation);
}

// The range and the value of sliders and spin boxes, which the widget keeps in its range.
template <class T>
void addRangeRows(ExternClass<T> *table) {
    table->addFunction("setMinValue", &T::setMinValue);
    table->addFunction("getMinValue", &T::getMinValue);
    table->addFunction("setMaxValue", &T::setMaxValue);
    table->addFunction("getMaxValue", &T::getMaxValue);
    table->addFunction("setValue", &T::setValue);
    table->addFunction("getValue", &T::getValue);
}

void spacerRows(ExternClass<WidgetSpacer> *table) {
    addGuiConstructor<WidgetSpacer>(table);
    addOrientationRows(table);
}

void sliderRows(ExternClass<WidgetSlider> *table) {
    using Slider = WidgetSlider;
    addGuiConstructor<Slider, int, int, int>(table, ",0,100,0");
    addOrientationRows(table);
    table->addFunction("setButtonWidth", &Slider::setButtonWidth);
    table->addFunction("getButtonWidth", &Slider::getButtonWidth);
    table->addFunction("setButtonHeight", &Slider::setButtonHeight);
    table->addFunction("getButtonHeight", &Slider::getButtonHeight);
    addRangeRows(table);
}

void scrollBarRows(ExternClass<WidgetScroll> *table) {
    using Scroll = WidgetScroll;
    addGuiConstructor<Scroll, int, int, int, int>(table, ",100,10,1,0");
    addOrientationRows(table);
    table->addFunction("setObjectSize", &Scroll::setObjectSize);
    table->addFunction("getObjectSize", &Scroll::getObjectSize);
    table->addFunction("setFrameSize", &Scroll::setFrameSize);
    table->addFunction("getFrameSize", &Scroll::getFrameSize);
    table->addFunction("setStepSize", &Scroll::setStepSize);
    table->addFunction("getStepSize", &Scroll::getStepSize);
    table->addFunction("setValue", &Scroll::setValue);
    table->addFunction("getValue", &Scroll::getValue);
}

void spinBoxRows(ExternClass<WidgetSpinBox> *table) {
    addGuiConstructor<WidgetSpinBox, int, int, int>(table, ",0,100,0");
    addRangeRows(table);
}

// Positions count code points; texts cross as UTF-8.
void editLineRows(ExternClass<WidgetEditLine> *table) {
    using Line = WidgetEditLine;
    addGuiConstructor<Line, const char *>(table, ",0");
    table->addFunction("setEditable", &Line::setEditable);
    table->addFunction("isEditable", &Line::isEditable);
    table->addFunction("setPassword", &Line::setPassword);
    table->addFunction("isPassword", &Line::isPassword);
    table->addFunction("setValidator", &Line::setValidator);
    table->addFunction("getValidator", &Line::getValidator);
    table->addFunction("setBackground", &Line::setBackground);
    table->addFunction("getBackground", &Line::getBackground);
    table->addFunction("setCapacity", &Line::setCapacity);
    table->addFunction("getCapacity", &Line::getCapacity);
    table->addFunction("setCursor", &Line::setCursor);
    table->addFunction("getCursor", &Line::getCursor);
    table->addFunction("setSelection", &Line::setSelection);
    table->addFunction("getSelection", &Line::getSelection);
    table->addFunction("getSelectionText", &Line::getSelectionText);
    table->addFunction("clearSelectionText", &Line::clearSelectionText);
    table->addFunction("setText", &Line::setText);
    table->addFunction("getText", &Line::getText);
}

// Line numbers index the lines; the cursor and the mark are clamped by the editor.
void editTextRows(ExternClass<WidgetEditText> *table) {
    using Text = WidgetEditText;
    addGuiConstructor<Text, const char *>(table, ",0");
    const auto line = ExternCheck::index(1, "line", &Text::getNumLines);
    table->addFunction("setEditable", &Text::setEditable);
    table->addFunction("isEditable", &Text::isEditable);
    table->addFunction("setBackground", &Text::setBackground);
    table->addFunction("getBackground", &Text::getBackground);
    table->addFunction("setTokenColor", &Text::setTokenColor);
    table->addFunction("setTokensColor", &Text::setTokensColor);
    table->addFunction("getTokenColor", &Text::getTokenColor);
    table->addFunction("setCursor", &Text::setCursor);
    table->addFunction("getCursorPosition", &Text::getCursorPosition);
    table->addFunction("getCursorLine", &Text::getCursorLine);
    table->addFunction("setSelection", &Text::setSelection);
    table->addFunction("getSelectionPosition", &Text::getSelectionPosition);
    table->addFunction("getSelectionLine", &Text::getSelectionLine);
    table->addFunction("getSelectionText", &Text::getSelectionText);
    table->addFunction("clearSelectionText", &Text::clearSelectionText);
    table->addFunction("addLine", &Text::addLine, "0");
    table->addFunction("removeLine", &Text::removeLine, nullptr, line);
    table->addFunction("getNumLines", &Text::getNumLines);
    table->addFunction("getLineText", &Text::getLineText, nullptr, line);
    table->addFunction("setLineText", &Text::setLineText, nullptr, line);
    table->addFunction("setText", &Text::setText);
    table->addFunction("getText", &Text::getText);
}

} // namespace

void addValueClasses(Interpreter *interpreter, ExternClassBase *widget) {
    registerWidgetClass(interpreter, "WidgetSpacer", widget, &spacerRows);
    registerWidgetClass(interpreter, "WidgetSlider", widget, &sliderRows);
    registerWidgetClass(interpreter, "WidgetScroll", widget, &scrollBarRows);
    registerWidgetClass(interpreter, "WidgetSpinBox", widget, &spinBoxRows);
    registerWidgetClass(interpreter, "WidgetEditLine", widget, &editLineRows);
    registerWidgetClass(interpreter, "WidgetEditText", widget, &editTextRows);
}
