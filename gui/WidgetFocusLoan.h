/* WidgetFocusLoan: a container that holds the focus lends it out while its children get the
 * mouse, so that a child under a press can take it; when no child did, the container takes it
 * back. A container lends it only while the mouse is not grabbed (a grab keeps the focus where
 * the press went).
 */

#pragma once

class Widget;

class WidgetFocusLoan {
public:
    // Lends the focus of widget when lend is non-zero, widget holds it and nothing is grabbed.
    WidgetFocusLoan(Widget *widget, int lend);
    // Takes the focus back when nobody took it; 1 when it had been lent.
    int settle();
    // A container that took the focus by the mouse rules but keeps it only for its own part
    // (a bar, a tab) returns it to the previous holder; when that was the container itself,
    // the focus goes (GUI_FOCUS_OUT), so that a child under the press can take it.
    static void giveBack(Widget *widget, Widget *previous);

private:
    Widget *widget;
    int lent;
};
