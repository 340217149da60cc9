/* WidgetCheckBox: a check box with a caption, or a radio button once check boxes are attached
 * to each other.
 *
 * Alone, the box holds any int as its checked value (setChecked (5) stores 5) and a press
 * toggles it between 0 and 1. Attached boxes form a radio group in which every member knows
 * all the others: checking one (to 1) unchecks the rest, whose events are queued first, and a
 * press only checks, so a radio button is cleared only by checking another. Each change raises
 * GUI_CLICKED then GUI_CHANGED and starts a cross-fade between the unchecked and the checked
 * cell that lasts one second (its speed is the Gui's fade speeds'). The skin's check box image
 * holds the check box in its left half and the radio button in its right half, unchecked on
 * top and checked below.
 *
 * Accelerators press the box as the mouse does, then raise their own event; Tab does not move
 * the focus from here, and a disabled box still takes its accelerator keys.
 *
 * Other widgets may attach a check box as they attach any widget; the box keeps no record of
 * its own for them (it exchanges no value) but remembers them, so that its end undoes their
 * records as any widget's end does.
 *
 * Rules of use: attaching a check box to itself does nothing. A deleted box leaves its group.
 * Main thread only.
 */

#pragma once

#include "gui/Widget.h"

#include <vector>

class WidgetCheckBox : public Widget {
public:
    explicit WidgetCheckBox(Gui *gui, const char *text = nullptr);
    ~WidgetCheckBox() override;

    void setChecked(int value);
    int isChecked() const { return checked; }
    // A null text clears it.
    void setText(const char *str) { text = str ? str : ""; }
    const char *getText() const { return text.get(); }
    // The other members of the radio group, in the order they joined.
    const std::vector<WidgetCheckBox *> &getGroup() const { return group; }

    // Only check boxes join: the format, multiplier and flags are not used. Another widget is
    // only remembered.
    void addAttach(Widget *widget, const char *format = nullptr, int multiplier = 1,
                   int flags = 0) override;
    // This box leaves its group when the widget is a member of it, and forgets another widget.
    void removeAttach(Widget *widget) override;
    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;
    void arrange() override;
    using Widget::render;
    void render() override;

private:
    // What a press does: a lone box toggles, a radio button checks.
    void press();
    void change(int value);
    void leave_group();
    int in_group(const WidgetCheckBox *box) const;
    int holds_record(const Widget *widget) const;

    String text;
    int checked = 0;
    float change_time = -1e9f;
    std::vector<WidgetCheckBox *> group;
    // The widgets other than check boxes whose attachment records name this box.
    std::vector<Widget *> holders;
};
