/* The fixture of the leaf widget tests: a FixedFontGui of 300 x 200 with the tests' skin,
 * widgets placed over the flow in 16-pixel text (characters 8 x 16) with the events of a mask
 * logged, and frames of the mouse that return the events that ran in them.
 */

#pragma once

#include "image/Image.h"
#include "platform/App.h"
#include "tests/gui/GuiEvents.h"
#include "tests/support/FixedFontGui.h"

#include <gtest/gtest.h>

#include <string>

class GuiWidgetFixture : public testing::Test {
protected:
    explicit GuiWidgetFixture(int mask) : mask(mask) {}

    void SetUp() override { gui.setSize(300, 200); }

    void place(Widget &widget, const std::string &name, int x, int y) {
        widget.setPosition(x, y);
        widget.setFontSize(16);
        gui.addChild(&widget, GUI_ALIGN_OVERLAP);
        events.watch(widget, name, mask);
    }

    // A frame with the mouse at (x, y): the events that ran in it.
    Events frame(int x, int y, int buttons) {
        gui.render(x, y, buttons, 0);
        return events.take();
    }

    // A left press and its release at (x, y): the events of the release.
    Events click(int x, int y) {
        frame(x, y, App::BUTTON_LEFT);
        return frame(x, y, 0);
    }

    // An image of that size (its texels do not matter).
    static Image image(int width, int height) {
        Image made;
        made.create2D(width, height, Image::IMAGE_FORMAT_RGBA8);
        return made;
    }

    FixedFontGui gui;
    GuiEvents events;

private:
    int mask;
};
