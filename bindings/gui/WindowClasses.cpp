// The script classes of the GUI's top-level frames: WidgetWindow, then WidgetDialog on it.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetDialog.h"
#include "gui/WidgetWindow.h"
#include "script/Interpreter.h"

namespace {

// Every flag and distance is kept whole; only the inner box's space and padding are clamped.
void windowRows(ExternClass<WidgetWindow> *table) {
    using Window = WidgetWindow;
    addGuiConstructor<Window, const char *, int, int>(table, ",0,0,0");
    table->addFunction("setMoveable", &Window::setMoveable);
    table->addFunction("isMoveable", &Window::isMoveable);
    table->addFunction("setSizeable", &Window::setSizeable);
    table->addFunction("isSizeable", &Window::isSizeable);
    table->addFunction("setTitleable", &Window::setTitleable);
    table->addFunction("isTitleable", &Window::isTitleable);
    table->addFunction("setBlendable", &Window::setBlendable);
    table->addFunction("isBlendable", &Window::isBlendable);
    table->addFunction("setFloatable", &Window::setFloatable);
    table->addFunction("isFloatable", &Window::isFloatable);
    table->addFunction("setSnapDistance", &Window::setSnapDistance);
    table->addFunction("getSnapDistance", &Window::getSnapDistance);
    addSpacingRows(table);
    table->addFunction("setTextAlign", &Window::setTextAlign);
    table->addFunction("getTextAlign", &Window::getTextAlign);
    table->addFunction("setText", &Window::setText);
    table->addFunction("getText", &Window::getText);
}

// The buttons are the dialog's: a script's handles of them read as null once it is deleted.
void dialogRows(ExternClass<WidgetDialog> *table) {
    using Dialog = WidgetDialog;
    addGuiConstructor<Dialog, const char *, int, int>(table, ",0,0,0");
    table->addFunction("isDone", &Dialog::isDone);
    table->addFunction("isOkClicked", &Dialog::isOkClicked);
    table->addFunction("setOkText", &Dialog::setOkText);
    table->addFunction("getOkText", &Dialog::getOkText);
    table->addFunction("getOkButton", &Dialog::getOkButton);
    table->addFunction("isCancelClicked", &Dialog::isCancelClicked);
    table->addFunction("setCancelText", &Dialog::setCancelText);
    table->addFunction("getCancelText", &Dialog::getCancelText);
    table->addFunction("getCancelButton", &Dialog::getCancelButton);
}

} // namespace

void addWindowClasses(Interpreter *interpreter, ExternClassBase *widget) {
    ExternClassBase *window = registerWidgetClass(interpreter, "WidgetWindow", widget, &windowRows);
    registerWidgetClass(interpreter, "WidgetDialog", window, &dialogRows);
}
