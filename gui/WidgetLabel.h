/* WidgetLabel: a line of text in the widget's font and font colour.
 *
 * arrange sizes it to its text, at least one font size high, and never below the size set;
 * expand widens it only when it has GUI_ALIGN_EXPAND in the flow. A label without click
 * callbacks only notices the mouse entering and leaving, so a click never focuses it.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/Widget.h"

class WidgetLabel : public Widget {
public:
    explicit WidgetLabel(Gui *gui, const char *str = nullptr);

    void setText(const char *str);
    const char *getText() const { return text.get(); }

    void updateMouse(int x, int y) override;
    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

private:
    String text;
};
