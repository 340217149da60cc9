#include "gui/WidgetFocusLoan.h"

#include "gui/Gui.h"

WidgetFocusLoan::WidgetFocusLoan(Widget *widget, int lend)
    : widget(widget), lent(lend && widget->isFocused() && !Gui::getMouseGrab()) {
    if (lent)
        Gui::setFocus(nullptr);
}

int WidgetFocusLoan::settle() {
    if (lent && Gui::getFocus() == nullptr)
        Gui::setFocus(widget);
    return lent;
}

void WidgetFocusLoan::giveBack(Widget *widget, Widget *previous) {
    if (previous != widget) {
        Gui::setFocus(previous);
    } else if (widget->isFocused()) {
        Gui::setFocus(nullptr);
        widget->runCallback(GUI_FOCUS_OUT);
    }
}
