/*
 * Builds a window from two boxes, one for the caller's widgets and one for the OK and Cancel
 * buttons, and turns clicks and keys into a result. Child calls are forwarded to the content box,
 * so the button row is not among the children a caller counts. A click records its outcome in done
 * and result, then runs the dialog's own GUI_CLICKED; keys run the same button callbacks. The
 * message dialog puts a label and a spacer box into the content area.
 */
#include "gui/WidgetDialog.h"

#include "gui/Gui.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetVBox.h"
#include "platform/App.h"

#include <string>

// The dialog is type 9, which no constant names.
WidgetDialog::WidgetDialog(Gui *gui, const char *str, int space_x, int space_y)
    : WidgetWindow(9, gui, str, space_x, space_y), content(new WidgetVBox(gui, 4, 4)),
      buttons(new WidgetHBox(gui, 4, 0)), ok(new WidgetButton(gui, "Ok")),
      cancel(new WidgetButton(gui, "Cancel")) {
    // The base class is named because this class's own addChild forwards to content, which would
    // put the box into itself.
    WidgetWindow::addChild(content, GUI_ALIGN_EXPAND);
    WidgetWindow::addChild(buttons, GUI_ALIGN_BOTTOM | GUI_ALIGN_RIGHT);
    buttons->addChild(ok, GUI_ALIGN_RIGHT);
    buttons->addChild(cancel, GUI_ALIGN_RIGHT);
    const std::string path = gui ? gui->getPath() : "";
    ok->setTexture((path + "dialog_ok.png").c_str());
    cancel->setTexture((path + "dialog_cancel.png").c_str());
    // Arranging comes after the images are set and before the width is read, so OK copies a width
    // that Cancel has from its layout.
    ok->arrange();
    cancel->arrange();
    ok->setWidth(cancel->getWidth());
    setCallback(GUI_SHOW, new WidgetCallbackVoid<WidgetDialog>(this, &WidgetDialog::shown));
    ok->setCallback(GUI_CLICKED,
                    new WidgetCallbackVoid<WidgetDialog>(this, &WidgetDialog::ok_clicked));
    cancel->setCallback(GUI_CLICKED,
                        new WidgetCallbackVoid<WidgetDialog>(this, &WidgetDialog::cancel_clicked));
}

// The children of the content box stay, without a parent.
WidgetDialog::~WidgetDialog() {
    delete cancel;
    delete ok;
    delete buttons;
    delete content;
}

// Reading clears the flag: after one click the first call returns 1 and the next 0, while result
// stays until the next show.
int WidgetDialog::isDone() {
    const int was = done;
    done = 0;
    return was;
}

void WidgetDialog::setOkText(const char *str) {
    ok->setText(str);
}

const char *WidgetDialog::getOkText() const {
    return ok->getText();
}

void WidgetDialog::setCancelText(const char *str) {
    cancel->setText(str);
}

const char *WidgetDialog::getCancelText() const {
    return cancel->getText();
}

void WidgetDialog::addChild(Widget *widget, int flags) {
    content->addChild(widget, flags);
}

void WidgetDialog::removeChild(Widget *widget) {
    content->removeChild(widget);
}

void WidgetDialog::replaceChild(Widget *widget, Widget *old, int flags) {
    content->replaceChild(widget, old, flags);
}

int WidgetDialog::getNumChilds() const {
    return content->getNumChilds();
}

Widget *WidgetDialog::getChild(int num) const {
    return content->getChild(num);
}

/* The dialog's own callbacks.
 */

void WidgetDialog::shown() {
    done = 0;
    result = 0;
    // The focus moves to OK if it already lies in the dialog, so a show takes it from no other
    // widget.
    if (isChild(Gui::getFocus()))
        ok->setFocus();
}

void WidgetDialog::ok_clicked() {
    // Both fields are set before the callback runs, so a listener can already read isOkClicked.
    done = 1;
    result = 1;
    runCallback(GUI_CLICKED);
}

void WidgetDialog::cancel_clicked() {
    result = -1;
    done = 1;
    runCallback(GUI_CLICKED);
}

/* Keys: the App's state of a key is cleared as it is used, so a key closes one dialog.
 */

void WidgetDialog::keyPress(unsigned int key) {
    App *app = App::get();
    Widget *focus = Gui::getFocus();
    if (app && isChild(focus)) {
        // The dialog itself is tested first, because its getKeyActivity answers 1 while the focus
        // is inside and would block Return and Space.
        if (focus == this || focus->getKeyActivity(key) == 0) {
            if (app->clearKeyState(App::KEY_RETURN)) {
                ok->runCallback(GUI_CLICKED);
            } else if (app->clearKeyState(App::KEY_SPACE)) {
                if (ok->isFocused())
                    ok->runCallback(GUI_CLICKED);
                else if (cancel->isFocused())
                    cancel->runCallback(GUI_CLICKED);
            }
        }
        // Escape stands outside the test above, so it cancels even when the focused widget uses
        // the key.
        if (app->clearKeyState(App::KEY_ESC))
            cancel->runCallback(GUI_CLICKED);
    }
    WidgetWindow::keyPress(key);
}

int WidgetDialog::getKeyActivity(unsigned int key) const {
    return isChild(Gui::getFocus()) ? 1 : WidgetWindow::getKeyActivity(key);
}

/* The message dialog.
 */

WidgetDialogMessage::WidgetDialogMessage(Gui *gui, const char *str)
    : WidgetDialog(gui, str ? str : gui ? gui->translate("Message Dialog") : nullptr),
      label(new WidgetLabel(gui, str)), space(new WidgetVBox(gui, 4, 4)) {
    addChild(label, GUI_ALIGN_LEFT);
    addChild(space, 0);
}

WidgetDialogMessage::~WidgetDialogMessage() {
    // These go before the base destructor deletes the content box that holds them.
    delete space;
    delete label;
}

void WidgetDialogMessage::setMessageText(const char *str) {
    label->setText(str);
}

const char *WidgetDialogMessage::getMessageText() const {
    return label->getText();
}

void WidgetDialogMessage::setMessageFont(const char *name) {
    label->setFont(name);
}

void WidgetDialogMessage::setMessageFontSize(int size) {
    label->setFontSize(size);
}

void WidgetDialogMessage::setMessageFontColor(const vec4 &color) {
    label->setFontColor(color);
}

void WidgetDialogMessage::setMessageFontRich(int rich) {
    label->setFontRich(rich);
}

// The spacer is hidden along with the label, so isMessageHidden can ask the label alone.
void WidgetDialogMessage::setMessageHidden(int hidden) {
    label->setHidden(hidden);
    space->setHidden(hidden);
}

int WidgetDialogMessage::isMessageHidden() const {
    return label->isHidden();
}
