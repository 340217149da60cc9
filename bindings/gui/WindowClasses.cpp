// The script classes of the GUI's top-level frames: WidgetWindow, then WidgetDialog on it; and
// the standard dialogs on WidgetDialog: WidgetDialogMessage, WidgetDialogFile, WidgetDialogColor
// and WidgetDialogImage.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetDialog.h"
#include "gui/WidgetDialogColor.h"
#include "gui/WidgetDialogFile.h"
#include "gui/WidgetDialogImage.h"
#include "gui/WidgetWindow.h"
#include "image/Image.h"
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

void messageRows(ExternClass<WidgetDialogMessage> *table) {
    using Message = WidgetDialogMessage;
    addGuiConstructor<Message, const char *>(table, ",0");
    table->addFunction("setMessageHidden", &Message::setMessageHidden);
    table->addFunction("isMessageHidden", &Message::isMessageHidden);
    table->addFunction("setMessageFont", &Message::setMessageFont);
    table->addFunction("setMessageFontSize", &Message::setMessageFontSize);
    table->addFunction("setMessageFontColor", &Message::setMessageFontColor);
    table->addFunction("setMessageFontRich", &Message::setMessageFontRich);
    table->addFunction("setMessageText", &Message::setMessageText);
    table->addFunction("getMessageText", &Message::getMessageText);
}

// getTabs answers the dialog's buffer, which the result copies into the script's string.
void fileRows(ExternClass<WidgetDialogFile> *table) {
    using File = WidgetDialogFile;
    addGuiConstructor<File, const char *>(table, ",0");
    table->addFunction("setPath", &File::setPath);
    table->addFunction("getPath", &File::getPath);
    table->addFunction("setFile", &File::setFile);
    table->addFunction("getFile", &File::getFile);
    table->addFunction("setTabs", &File::setTabs);
    table->addFunction("getTabs", &File::getTabs);
    table->addFunction("setFilter", &File::setFilter);
    table->addFunction("getFilter", &File::getFilter);
}

// The colour's setters raise the dialog's GUI_CHANGED before they return.
void colorRows(ExternClass<WidgetDialogColor> *table) {
    using Color = WidgetDialogColor;
    addGuiConstructor<Color, const char *>(table, ",0");
    table->addFunction("setGamma", &Color::setGamma);
    table->addFunction("getGamma", &Color::getGamma);
    table->addFunction("setColor", &Color::setColor);
    table->addFunction("getColor", &Color::getColor);
    table->addFunction("setWebColor", &Color::setWebColor);
    table->addFunction("getWebColor", &Color::getWebColor);
    table->addFunction("setPaletteColors", &Color::setPaletteColors);
    table->addFunction("getPaletteColors", &Color::getPaletteColors);
}

// The image is the dialog's own, empty or not: the script's Image value refers to it.
Image *dialogImage(WidgetDialogImage *dialog) {
    return const_cast<Image *>(&dialog->getImage());
}

void imageRows(ExternClass<WidgetDialogImage> *table) {
    using Dialog = WidgetDialogImage;
    addGuiConstructor<Dialog, const char *>(table, ",0");
    table->addFunction("setImage", &Dialog::setImage, nullptr, ExternCheck::object(1, "image"));
    table->addFunction("getImage", &dialogImage, nullptr, ExternCheck::kept());
    table->addFunction("setTexture", &Dialog::setTexture);
    table->addFunction("getTexture", &Dialog::getTexture);
}

} // namespace

void addWindowClasses(Interpreter *interpreter, ExternClassBase *widget) {
    ExternClassBase *window = registerWidgetClass(interpreter, "WidgetWindow", widget, &windowRows);
    registerWidgetClass(interpreter, "WidgetDialog", window, &dialogRows);
}

void addDialogClasses(Interpreter *interpreter) {
    ExternClassBase *dialog = interpreter->getExternClass("WidgetDialog");
    registerWidgetClass(interpreter, "WidgetDialogMessage", dialog, &messageRows);
    registerWidgetClass(interpreter, "WidgetDialogFile", dialog, &fileRows);
    registerWidgetClass(interpreter, "WidgetDialogColor", dialog, &colorRows);
    registerWidgetClass(interpreter, "WidgetDialogImage", dialog, &imageRows);
}
