/* WidgetToggleable: what icons and buttons share: an image, a caption with its alignment, and
 * the click rules of a push button that can be made a toggle.
 *
 * The state is 0 off, 1 on, 2 held down from off and -1 held down from on; isToggled reports
 * state > 0, so a toggle held down from off already reads as on, and a plain button reads as
 * on while it is held. A left press that is released inside toggles (GUI_CLICKED, then
 * GUI_CHANGED); released outside, a toggle returns to its previous state without an event. A
 * plain button is clicked (GUI_CLICKED) by a release inside. Every release raises
 * GUI_RELEASED and every frame with a button held GUI_PRESSED; a double click counts as a new
 * left press after GUI_DOUBLE_CLICKED. setToggled raises GUI_CLICKED also when nothing
 * changes, and works on plain buttons too.
 *
 * Accelerators press the widget: a toggle flips (unless it is held down), a plain button is
 * clicked, then the accelerator's own event is raised. Tab does not move the focus from here,
 * and a disabled widget still takes its accelerator keys.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/WidgetTextured.h"

class WidgetToggleable : public WidgetTextured {
public:
    // Also returns the state to off.
    void setToggleable(int value);
    int isToggleable() const { return toggleable; }
    void setToggled(int value);
    int isToggled() const { return state > 0; }

    // GUI_ALIGN_CENTER, GUI_ALIGN_LEFT or GUI_ALIGN_RIGHT; other values put the caption at 0.
    void setTextAlign(int value) { text_align = value; }
    int getTextAlign() const { return text_align; }
    // A null text clears it.
    void setText(const char *str) { text = str ? str : ""; }
    const char *getText() const { return text.get(); }

    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;

protected:
    WidgetToggleable(int type, Gui *gui);

    int getState() const { return state; }
    // Where a caption (and an image before it) of that width starts inside width: centred,
    // or at the margin from the left or right edge; 0 for any other alignment.
    int get_aligned_x(int width, int content, int margin) const;

    String text;

private:
    void update_release(int inside);
    void update_press(int buttons);
    static void press_accelerator(Widget *widget);

    int text_align = GUI_ALIGN_CENTER;
    int toggleable = 0;
    int state = 0;
};
