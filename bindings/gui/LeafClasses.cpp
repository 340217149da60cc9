// The script classes of the GUI's leaf widgets: WidgetLabel, WidgetIcon, WidgetButton,
// WidgetCheckBox, WidgetComboBox, WidgetMenuBar, WidgetMenuBox and WidgetListBox, each on Widget.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetIcon.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetMenuBar.h"
#include "gui/WidgetMenuBox.h"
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

// The item list's first rows, alike in combo, menu and list boxes: clear, addItem (no icon by
// default), removeItem, getNumItems, setItemText and getItemText; positions index the list.
template <class T>
ExternCheckSpec<T> addItemRows(ExternClass<T> *table) {
    const auto item = ExternCheck::index(1, "item", &T::getNumItems);
    table->addFunction("clear", &T::clearItems);
    table->addFunction("addItem", &T::addItem, ",-1");
    table->addFunction("removeItem", &T::removeItem, nullptr, item);
    table->addFunction("getNumItems", &T::getNumItems);
    table->addFunction("setItemText", &T::setItemText, nullptr, item);
    table->addFunction("getItemText", &T::getItemText, nullptr, item);
    return item;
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
    const auto item = addItemRows(table);
    table->addFunction("setItemTexture", &Combo::setItemTexture, nullptr, item);
    table->addFunction("getItemTexture", &Combo::getItemTexture, nullptr, item);
    table->addFunction("setCurrentItem", &Combo::setCurrentItem);
    table->addFunction("getCurrentItem", &Combo::getCurrentItem);
    table->addFunction("getCurrentItemText", &Combo::getCurrentItemText);
}

// A menu bar item names its menu box, or none.
void menuBarRows(ExternClass<WidgetMenuBar> *table) {
    using Bar = WidgetMenuBar;
    addGuiConstructor<Bar>(table);
    const auto item = ExternCheck::index(1, "item", &Bar::getNumItems);
    table->addFunction("clear", &Bar::clearItems);
    table->addFunction("addItem", &Bar::addItem, ",0");
    table->addFunction("removeItem", &Bar::removeItem, nullptr, item);
    table->addFunction("getNumItems", &Bar::getNumItems);
    table->addFunction("setItemText", &Bar::setItemText, nullptr, item);
    table->addFunction("getItemText", &Bar::getItemText, nullptr, item);
    table->addFunction("setItemMenu", &Bar::setItemMenu, nullptr, item);
    table->addFunction("getItemMenu", &Bar::getItemMenu, nullptr, item);
}

void menuBoxRows(ExternClass<WidgetMenuBox> *table) {
    using Box = WidgetMenuBox;
    addGuiConstructor<Box, int, int>(table, ",0,0");
    table->addFunction("setSpace", &Box::setSpace);
    table->addFunction("getSpaceX", &Box::getSpaceX);
    table->addFunction("getSpaceY", &Box::getSpaceY);
    addTextureRows(table);
    const auto item = addItemRows(table);
    table->addFunction("setItemEnabled", &Box::setItemEnabled, nullptr, item);
    table->addFunction("isItemEnabled", &Box::isItemEnabled, nullptr, item);
    table->addFunction("setItemTexture", &Box::setItemTexture, nullptr, item);
    table->addFunction("getItemTexture", &Box::getItemTexture, nullptr, item);
    table->addFunction("setItemSeparator", &Box::setItemSeparator, nullptr, item);
    table->addFunction("isItemSeparator", &Box::isItemSeparator, nullptr, item);
    table->addFunction("getCurrentItem", &Box::getCurrentItem);
    table->addFunction("getCurrentItemText", &Box::getCurrentItemText);
}

// Item positions index the list, selection indices the selection; the current item is stored
// as given.
void listBoxRows(ExternClass<WidgetListBox> *table) {
    using List = WidgetListBox;
    addGuiConstructor<List>(table);
    table->addFunction("setMultiSelection", &List::setMultiSelection);
    table->addFunction("isMultiSelection", &List::isMultiSelection);
    addTextureRows(table);
    const auto item = addItemRows(table);
    table->addFunction("setItemColor", &List::setItemColor, nullptr, item);
    table->addFunction("getItemColor", &List::getItemColor, nullptr, item);
    table->addFunction("setItemTexture", &List::setItemTexture, nullptr, item);
    table->addFunction("getItemTexture", &List::getItemTexture, nullptr, item);
    table->addFunction("setCurrentItem", &List::setCurrentItem);
    table->addFunction("getCurrentItem", &List::getCurrentItem);
    table->addFunction("getCurrentItemText", &List::getCurrentItemText);
    table->addFunction("getNumSelectedItems", &List::getNumSelectedItems);
    table->addFunction("getSelectedItem", &List::getSelectedItem, nullptr,
                       ExternCheck::index(1, "selected item", &List::getNumSelectedItems));
    table->addFunction("setItemSelected", &List::setItemSelected, nullptr, item);
    table->addFunction("isItemSelected", &List::isItemSelected, nullptr, item);
    table->addFunction("clearSelection", &List::clearSelection);
    table->addFunction("showItem", &List::showItem, nullptr, item);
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
    registerWidgetClass(interpreter, "WidgetMenuBar", widget, &menuBarRows);
    registerWidgetClass(interpreter, "WidgetMenuBox", widget, &menuBoxRows);
    registerWidgetClass(interpreter, "WidgetListBox", widget, &listBoxRows);
}
