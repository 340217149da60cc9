// The script classes of the GUI's leaf widgets: WidgetLabel, WidgetIcon, WidgetButton,
// WidgetCheckBox, WidgetComboBox, WidgetMenuBar, WidgetMenuBox, WidgetListBox and WidgetTreeBox,
// each on Widget.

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
#include "gui/WidgetTreeBox.h"
#include "corelib/VectorStack.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/Variable.h"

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

// Every id of the tree, ascending, into the script's array (emptied first, releasing what its
// elements held).
void treeGetItems(WidgetTreeBox *tree, int id) {
    Vector<Variable> &array = Interpreter::get()->getArrayVector(id);
    VectorStack<int, 128> ids;
    tree->getItems(ids);
    script_check_size("WidgetTreeBox::getItems()", ids.size(), sizeof(Variable));
    for (Variable &value : array)
        value.setInt(0);
    array.resize(ids.size());
    for (int i = 0; i < array.size(); i++)
        array[i].setInt(ids[i]);
}

// Items are named by their ids, which the tree looks up (a parent of -1 is the root); rows,
// child and selection indices index their lists; the current item is stored as given.
void treeBoxRows(ExternClass<WidgetTreeBox> *table) {
    using Tree = WidgetTreeBox;
    addGuiConstructor<Tree>(table);
    table->addFunction("setEditable", &Tree::setEditable);
    table->addFunction("isEditable", &Tree::isEditable);
    table->addFunction("setMultiSelection", &Tree::setMultiSelection);
    table->addFunction("isMultiSelection", &Tree::isMultiSelection);
    addTextureRows(table);
    const auto item = ExternCheck::id(1, "item", &Tree::isItem);
    const auto second = ExternCheck::id(2, "item", &Tree::isItem);
    table->addFunction("clear", &Tree::clearItems);
    table->addFunction("addItem", &Tree::addItem, ",-1");
    table->addFunction("getItems", &treeGetItems, "[]");
    table->addFunction("removeItem", &Tree::removeItem, nullptr, item);
    table->addFunction("getNumItems", &Tree::getNumItems);
    table->addFunction("getItem", &Tree::getItem, nullptr,
                       ExternCheck::index(1, "row", &Tree::getNumItems));
    table->addFunction("setItemText", &Tree::setItemText, nullptr, item);
    table->addFunction("getItemText", &Tree::getItemText, nullptr, item);
    table->addFunction("setItemColor", &Tree::setItemColor, nullptr, item);
    table->addFunction("getItemColor", &Tree::getItemColor, nullptr, item);
    table->addFunction("setItemTexture", &Tree::setItemTexture, nullptr, item);
    table->addFunction("getItemTexture", &Tree::getItemTexture, nullptr, item);
    table->addFunction("setItemHidden", &Tree::setItemHidden, nullptr, item);
    table->addFunction("isItemHidden", &Tree::isItemHidden, nullptr, item);
    table->addFunction("setItemParent", &Tree::setItemParent, nullptr, item, second.orNone());
    table->addFunction("getItemParent", &Tree::getItemParent, nullptr, item);
    table->addFunction("addItemChild", &Tree::addItemChild, nullptr, item, second);
    table->addFunction("removeItemChild", &Tree::removeItemChild, nullptr, item, second);
    table->addFunction("getNumItemChilds", &Tree::getNumItemChilds, nullptr, item);
    table->addFunction("getItemChild", &Tree::getItemChild, nullptr, item,
                       ExternCheck::index(2, "child", &Tree::getNumItemChilds, 1));
    table->addFunction("isItemChild", &Tree::isItemChild, nullptr, item, second);
    table->addFunction("setCurrentItem", &Tree::setCurrentItem);
    table->addFunction("getCurrentItem", &Tree::getCurrentItem);
    table->addFunction("getCurrentItemText", &Tree::getCurrentItemText);
    table->addFunction("getNumSelectedItems", &Tree::getNumSelectedItems);
    table->addFunction("getSelectedItem", &Tree::getSelectedItem, nullptr,
                       ExternCheck::index(1, "selected item", &Tree::getNumSelectedItems));
    table->addFunction("setItemSelected", &Tree::setItemSelected, nullptr, item);
    table->addFunction("isItemSelected", &Tree::isItemSelected, nullptr, item);
    table->addFunction("clearSelection", &Tree::clearSelection);
    table->addFunction("showItem", &Tree::showItem, nullptr, item);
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
    registerWidgetClass(interpreter, "WidgetTreeBox", widget, &treeBoxRows);
}
