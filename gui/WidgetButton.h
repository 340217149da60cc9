/* WidgetButton: a push button drawn from the skin, with a caption and an optional image
 * before it, and optionally a toggle.
 *
 * The skin's button image holds the panel in its left half and the highlight (drawn over it
 * as the button takes the focus) in its right half, released in the top half and pressed in
 * the bottom half; the panel's corners are a quarter of the image. The button is as large as
 * its caption, plus the image and a quarter of the font size between them, plus the panel's
 * margins, and at least half the skin image wide; the width set and an expanding place in
 * the flow widen it, and the caption (with the image) is placed in the room by the text
 * alignment. While the button is on or held its content moves a pixel right and down.
 * Without the background it draws no panel and adds no margins.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/WidgetToggleable.h"

class WidgetButton : public WidgetToggleable {
public:
    explicit WidgetButton(Gui *gui, const char *text = nullptr);

    void setBackground(int value) { background = value; }
    int getBackground() const { return background; }

    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

private:
    void widen(int width);

    int background = 1;
    // The caption's box, and what the room given to the button added to its width.
    int text_width = 0;
    int text_height = 0;
    int extra_width = 0;
};
