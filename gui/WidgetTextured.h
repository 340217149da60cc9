/* WidgetTextured: the base of widgets that show one image of their own (icons, buttons, combo
 * boxes, menu boxes): the image's sources as scripts and engine code set them. What the image
 * is, and how a strip of icon cells is read from it, is WidgetTexture's; item lists take
 * rows as high as the font or an icon.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/Widget.h"
#include "gui/WidgetTexture.h"

#include <algorithm>
#include <vector>

class Image;

class WidgetTextured : public Widget {
public:
    // A texture of the image's copy; forgets the name and the resource.
    void setImage(const Image &image) { texture.setImage(getGui(), image); }
    // An empty image without a texture.
    const Image &getImage() const { return texture.getImage(); }
    // The image file, through the Gui's cache; forgets the resource.
    void setTexture(const char *name) { texture.setName(getGui(), name); }
    const char *getTexture() const { return texture.getName(); }
    // An embedded image, through the Gui's cache; forgets the name.
    void setResource(const char **resource) { texture.setResource(getGui(), resource); }
    const char **getResource() const { return texture.getResource(); }

protected:
    WidgetTextured(int type, Gui *gui) : Widget(type, gui) {}

    // The row of a list of items with icons: the font size or the icon side, and at least 1
    // pixel (a Gui's default font size may be 0), since rows are counted by dividing by it;
    // at most MAX_FONT_SIZE, so that the rows of MAX_ITEMS items add up in an int.
    int get_row() const {
        return std::clamp(std::max(getFontSize(), texture.getWidth()), 1, MAX_FONT_SIZE);
    }
    // The text of item num, null out of range.
    template <class Item>
    static const char *get_item_text(const std::vector<Item> &items, int num) {
        return num >= 0 && num < int(items.size()) ? items[size_t(num)].text.get() : nullptr;
    }

    WidgetTexture texture;
};
