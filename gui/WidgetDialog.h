/* WidgetDialog: a window with a content area and a row of two buttons, OK and Cancel, that
 * reports which of them closed it; WidgetDialogMessage, a dialog that shows one message.
 *
 * A dialog blocks nothing: whoever shows it adds it to the Gui, then polls isDone (each close
 * is reported once) or listens to its GUI_CLICKED callback, and reads isOkClicked or
 * isCancelClicked. While the dialog holds the focus, Return clicks OK and Space the focused
 * button unless the focused widget uses the key itself, and Escape cancels anywhere in it;
 * every key counts as taken (getKeyActivity). The buttons show the images "dialog_ok.png" and
 * "dialog_cancel.png" of the Gui's directory and are equally wide.
 *
 * The dialog's own behaviour lies in its GUI_SHOW callback (a new show clears the last result)
 * and the two buttons' GUI_CLICKED callbacks: callbacks set there replace it. The dialog's own
 * GUI_CLICKED is the application's.
 *
 * Rules of use:
 * - The children are not owned: deleting the dialog only detaches them.
 * - Main thread only.
 */

#pragma once

#include "gui/WidgetWindow.h"

class WidgetButton;
class WidgetHBox;
class WidgetLabel;
class WidgetVBox;

class WidgetDialog : public WidgetWindow {
public:
    explicit WidgetDialog(Gui *gui, const char *str = nullptr, int space_x = 0, int space_y = 0);
    ~WidgetDialog() override;

    // 1 once after each close.
    int isDone();
    int isOkClicked() const { return result == 1; }
    int isCancelClicked() const { return result == -1; }
    void setOkText(const char *str);
    const char *getOkText() const;
    void setCancelText(const char *str);
    const char *getCancelText() const;
    WidgetButton *getOkButton() const { return ok; }
    WidgetButton *getCancelButton() const { return cancel; }

    void addChild(Widget *widget, int flags = 0) override;
    void removeChild(Widget *widget) override;
    void replaceChild(Widget *widget, Widget *old, int flags = 0) override;
    int getNumChilds() const override;
    Widget *getChild(int num) const override;
    void keyPress(unsigned int key) override;
    int getKeyActivity(unsigned int key) const override;

private:
    void shown();
    void ok_clicked();
    void cancel_clicked();

    WidgetVBox *content;
    WidgetHBox *buttons;
    WidgetButton *ok;
    WidgetButton *cancel;
    int done = 0;
    int result = 0;
};

class WidgetDialogMessage : public WidgetDialog {
public:
    // Without a text the title is the translation of "Message Dialog" and the message empty.
    explicit WidgetDialogMessage(Gui *gui, const char *str = nullptr);
    ~WidgetDialogMessage() override;

    void setMessageText(const char *str);
    const char *getMessageText() const;
    void setMessageFont(const char *name);
    void setMessageFontSize(int size);
    void setMessageFontColor(const vec4 &color);
    void setMessageFontRich(int rich);
    void setMessageHidden(int hidden);
    int isMessageHidden() const;

private:
    WidgetLabel *label;
    WidgetVBox *space;
};
