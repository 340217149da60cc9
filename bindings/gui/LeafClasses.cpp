// The script classes of the GUI's leaf widgets: WidgetLabel, WidgetIcon, WidgetButton,
// WidgetCheckBox and WidgetComboBox, each on Widget.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetLabel.h"
#include "script/Interpreter.h"

namespace {

// The picture of a textured widget: setImage, getImage (a null Image value while it holds no
// texture), setTexture and getTexture.
template <class T>
void addTextureRows(ExternClass<T> *table) {
    table->addFunction("setImage", &T::setImage);
    addGuiImageRow<&T::getImage>(table, "getImage");
    table->addFunction("setTexture", &T::setTexture);
    table->addFunction("getTexture", &T::getTexture);
}

// The toggle, picture, alignment and text of icons and buttons.
template <class T>
void addToggleRows(ExternClass<T> *table) {
    table->addFunction("setToggleable", &T::setToggleable);
    table->addFunction("isToggleable", &T::isToggleable);
    table->addFunction("setToggled", &T::setToggled);
    table->addFunction("isToggled", &T::isToggled);
    addTextureRows(table);
    table->addFunction("setTextAlign", &T::setTextAlign);
    table->addFunction("getTextAlign", &T::getTextAlign);
    table->addFunction("setText", &T::setText);
    table->addFunction("getText", &T::getText);
}

void labelRows(ExternClass<WidgetLabel> *table) {
    addGuiConstructor<WidgetLabel, const char *>(table, ",0");
    table->addFunction("setText", &WidgetLabel::setText);
    table->addFunction("getText", &WidgetLabel::getText);
}

void iconRows(ExternClass<WidgetIcon> *table) {
    addGuiConstructor<WidgetIcon>(table);
    addGuiConstructor<WidgetIcon, const char *>(table);
    addToggleRows(table);
}

void buttonRows(ExternClass<WidgetButton> *table) {
    addGuiConstructor<WidgetButton, const char *>(table, ",0");
    table->addFunction("setBackground", &WidgetButton::setBackground);
    table->addFunction("getBackground", &WidgetButton::getBackground);
    addToggleRows(table);
}

void checkBoxRows(ExternClass<WidgetCheckBox> *table) {
    addGuiConstructor<WidgetCheckBox, const char *>(table, ",0");
    table->addFunction("setChecked", &WidgetCheckBox::setChecked);
    table->addFunction("isChecked", &WidgetCheckBox::isChecked);
    table->addFunction("setText", &WidgetCheckBox::setText);
    table->addFunction("getText", &WidgetCheckBox::getText);
}

// Item positions index the list; the current item is stored as given, checked or not.
void comboBoxRows(ExternClass<WidgetComboBox> *table) {
    using Combo = WidgetComboBox;
    addGuiConstructor<Combo>(table);
    addTextureRows(table);
    const auto item = ExternCheck::index(1, "item", &Combo::getNumItems);
    table->addFunction("clear", &Combo::clearItems);
    table->addFunction("addItem", &Combo::addItem, ",-1");
    table->addFunction("removeItem", &Combo::removeItem, nullptr, item);
    table->addFunction("getNumItems", &Combo::getNumItems);
    table->addFunction("setItemText", &Combo::setItemText, nullptr, item);
    table->addFunction("getItemText", &Combo::getItemText, nullptr, item);
    table->addFunction("setItemTexture", &Combo::setItemTexture, nullptr, item);
    table->addFunction("getItemTexture", &Combo::getItemTexture, nullptr, item);
    table->addFunction("setCurrentItem", &Combo::setCurrentItem);
    table->addFunction("getCurrentItem", &Combo::getCurrentItem);
    table->addFunction("getCurrentItemText", &Combo::getCurrentItemText);
}

} // namespace

void addLabelClass(Interpreter *interpreter, ExternClassBase *widget) {
    registerWidgetClass(interpreter, "WidgetLabel", widget, &labelRows);
}

void addButtonClasses(Interpreter *interpreter, ExternClassBase *widget) {
    registerWidgetClass(interpreter, "WidgetIcon", widget, &iconRows);
    registerWidgetClass(interpreter, "WidgetButton", widget, &buttonRows);
    registerWidgetClass(interpreter, "WidgetCheckBox", widget, &checkBoxRows);
    registerWidgetClass(interpreter, "WidgetComboBox", widget, &comboBoxRows);
}
