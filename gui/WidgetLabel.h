/* WidgetLabel: a line of text in the widget's font and font colour.
 *
 * arrange sizes it to its text, at least one font size high, and never below the size set.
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

    void arrange() override;
    void render() override;

private:
    String text;
};
