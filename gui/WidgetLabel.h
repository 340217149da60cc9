/* WidgetLabel: a text in the widget's font settings (plain, wrapped or rich).
 *
 * arrange sizes it to its text, laid out within the width it has (so a wrapped label that a
 * container widened wraps to that width next time), and never below the size set; expand
 * widens it only when it has GUI_ALIGN_EXPAND in the flow, and never heightens it. setText
 * raises GUI_CHANGED every time, also for the same text. A label without click callbacks only
 * notices the mouse entering and leaving, so a click never focuses it. It draws no background.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/Widget.h"

class WidgetLabel : public Widget {
public:
    explicit WidgetLabel(Gui *gui, const char *str = nullptr);

    // A null text clears it.
    void setText(const char *str);
    const char *getText() const { return text.get(); }

    void updateMouse(int x, int y) override;
    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

private:
    // The text box: the measured text, grown by expand and by the size set.
    int text_width = 0;
    int text_height = 0;
    String text;
};
