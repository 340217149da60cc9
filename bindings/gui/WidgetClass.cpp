// The script class Widget: the 66 rows every widget class answers through its base link.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "bindings/gui/GuiInterpreter.h"
#include "gui/Gui.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

namespace {

// The module of the interpreter whose script sets the callback holds it.
void widgetSetCallback(Widget *widget, int event, const char *name, const Variable &value0,
                       const Variable &value1, const Variable &value2, const Variable &value3) {
    GuiInterpreter *module = GuiInterpreter::current();
    if (module == nullptr)
        script_error("Widget::setCallback(): GUI module is NULL\n");
    module->set_callback(widget, event, name, value0, value1, value2, value3);
}

using WidgetTable = ExternClass<Widget>;

void addStateRows(WidgetTable *table) {
    table->addFunction("getType", &Widget::getType);
    table->addFunction("getTypeName",
                       static_cast<const char *(Widget::*)() const>(&Widget::getTypeName));
    table->addFunction("getGui", &Widget::getGui);
    table->addFunction("getParentGui", &Widget::getParentGui);
    table->addFunction("getParent", &Widget::getParent);
    table->addFunction("setFlags", &Widget::setFlags);
    table->addFunction("getFlags", &Widget::getFlags);
    table->addFunction("setEnabled", &Widget::setEnabled);
    table->addFunction("isEnabled", &Widget::isEnabled);
    table->addFunction("setHidden", &Widget::setHidden);
    table->addFunction("isHidden", &Widget::isHidden);
    table->addFunction("setData", &Widget::setData);
    table->addFunction("getData", &Widget::getData);
}

void addFocusRows(WidgetTable *table) {
    table->addFunction("setFocus", &Widget::setFocus);
    table->addFunction("setPermanentFocus", &Widget::setPermanentFocus);
    table->addFunction("removeFocus", &Widget::removeFocus);
    table->addFunction("isFocused", &Widget::isFocused);
    table->addFunction("setNextFocus", &Widget::setNextFocus);
    table->addFunction("getNextFocus", &Widget::getNextFocus);
}

void addPlaceRows(WidgetTable *table) {
    table->addFunction("setPosition", &Widget::setPosition);
    table->addFunction("getPositionX", &Widget::getPositionX);
    table->addFunction("getPositionY", &Widget::getPositionY);
    table->addFunction("getScreenPositionX", &Widget::getScreenPositionX);
    table->addFunction("getScreenPositionY", &Widget::getScreenPositionY);
    table->addFunction("setWidth", &Widget::setWidth);
    table->addFunction("setHeight", &Widget::setHeight);
    table->addFunction("getWidth", &Widget::getWidth);
    table->addFunction("getHeight", &Widget::getHeight);
    table->addFunction("getMouseX", &Widget::getMouseX);
    table->addFunction("getMouseY", &Widget::getMouseY);
    table->addFunction("setMouseCursor", &Widget::setMouseCursor);
    table->addFunction("getMouseCursor", &Widget::getMouseCursor);
}

void addFontRows(WidgetTable *table) {
    table->addFunction("setFont", &Widget::setFont);
    table->addFunction("setFontSize", &Widget::setFontSize);
    table->addFunction("getFontSize", &Widget::getFontSize);
    table->addFunction("setFontColor", &Widget::setFontColor);
    table->addFunction("getFontColor", &Widget::getFontColor);
    table->addFunction("setFontOutline", &Widget::setFontOutline);
    table->addFunction("getFontOutline", &Widget::getFontOutline);
    table->addFunction("setFontHSpacing", &Widget::setFontHSpacing);
    table->addFunction("getFontHSpacing", &Widget::getFontHSpacing);
    table->addFunction("setFontVSpacing", &Widget::setFontVSpacing);
    table->addFunction("getFontVSpacing", &Widget::getFontVSpacing);
    table->addFunction("setFontRich", &Widget::setFontRich);
    table->addFunction("getFontRich", &Widget::getFontRich);
    table->addFunction("setFontWrap", &Widget::setFontWrap);
    table->addFunction("getFontWrap", &Widget::getFontWrap);
    table->addFunction("setToolTip", &Widget::setToolTip);
    table->addFunction("getToolTip", &Widget::getToolTip);
}

// The event id indexes the widget's 13 slots: any other is the script's error.
void addCallbackRows(WidgetTable *table) {
    const auto event = ExternCheck::index(1, "event", GUI_NUM_CALLBACKS);
    table->addFunction("setCallback", &widgetSetCallback, ",,0,0,0,0", event);
    table->addFunction("setCallbackAccel", &Widget::setCallbackAccel, nullptr, event);
    table->addFunction("isCallbackAccel", &Widget::isCallbackAccel);
    table->addFunction("setCallbackEnabled", &Widget::setCallbackEnabled, nullptr, event);
    table->addFunction("isCallbackEnabled", &Widget::isCallbackEnabled, nullptr, event);
    table->addFunction("runCallback", &Widget::runCallback, nullptr, event);
    table->addFunction("addAttach", &Widget::addAttach, ",0,1,0");
    table->addFunction("removeAttach", &Widget::removeAttach);
}

// The widget's own virtual operations: a container's answer, or the base's nothing.
void addChildRows(WidgetTable *table) {
    table->addFunction("addChild", &Widget::addChild, ",0");
    table->addFunction("removeChild", &Widget::removeChild);
    table->addFunction("replaceChild", &Widget::replaceChild, ",,0");
    table->addFunction("isChild", &Widget::isChild);
    table->addFunction("getNumChilds", &Widget::getNumChilds);
    table->addFunction("getChild", &Widget::getChild, nullptr,
                       ExternCheck::index(1, "child", &Widget::getNumChilds));
    table->addFunction("getKeyActivity", &Widget::getKeyActivity);
    table->addFunction("raise", &Widget::raise);
    table->addFunction("arrange", &Widget::arrange);
}

} // namespace

// No constructor: scripts make widgets through the widget classes.
ExternClassBase *addWidgetClass(Interpreter *interpreter) {
    WidgetTable *table = widgetTable<Widget>();
    addStateRows(table);
    addFocusRows(table);
    addPlaceRows(table);
    addFontRows(table);
    addCallbackRows(table);
    addChildRows(table);
    interpreter->addExternClass("Widget", table);
    return table;
}
