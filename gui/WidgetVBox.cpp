#include "gui/WidgetVBox.h"

#include "gui/Gui.h"

#include <algorithm>

WidgetVBox::WidgetVBox(Gui *gui, int space_x, int space_y)
    : WidgetVBox(WIDGET_VBOX, gui, space_x, space_y,
                 {1, GUI_ALIGN_LEFT, GUI_ALIGN_RIGHT, GUI_ALIGN_BOTTOM}) {}

WidgetVBox::WidgetVBox(int type, Gui *gui, int space_x, int space_y, const Axes &axes)
    : Widget(type, gui), axes(axes), space{std::max(space_x, 0), std::max(space_y, 0)} {}

void WidgetVBox::addChild(Widget *widget, int flags) {
    if (widget == nullptr || widget == this || isChild(widget))
        return;
    widget->setFlags(flags);
    children.push_back(widget);
}

int WidgetVBox::isChild(const Widget *widget) const {
    if (widget == nullptr)
        return 0;
    return widget == this ||
           std::any_of(children.begin(), children.end(), [widget](const Widget *child) {
               return child == widget || child->isChild(widget);
           });
}

void WidgetVBox::update(float ifps) {
    for (Widget *child : children)
        child->update(ifps);
}

void WidgetVBox::checkCallbacks(int x, int y) {
    for (Widget *child : children)
        child->checkCallbacks(x - child->getPositionX(), y - child->getPositionY());
}

void WidgetVBox::keyPressUnicode(unsigned int key) {
    for (Widget *child : children)
        child->keyPressUnicode(key);
}

int WidgetVBox::getKeyActivity(unsigned int key) const {
    return std::any_of(children.begin(), children.end(),
                       [key](const Widget *child) { return child->getKeyActivity(key) != 0; });
}

int WidgetVBox::length(const Widget *widget, int axis) {
    return axis ? widget->getHeight() : widget->getWidth();
}

void WidgetVBox::resize_axes(int along, int across) {
    if (axes.along)
        resize(across, along);
    else
        resize(along, across);
}

void WidgetVBox::arrange() {
    int along = 0, across = 0;
    const int a = axes.along, c = 1 - a;
    for (Widget *child : children) {
        child->arrange();
        across = std::max(across, length(child, c));
        along += length(child, a) + space[a];
    }
    if (along == 0)
        along = space[a];
    resize_axes(along + space[a], across + 2 * space[c]);
    place();
}

void WidgetVBox::expand(int width, int height) {
    const int a = axes.along, c = 1 - a;
    const int room[2] = {width, height};
    int before = length(this, a);
    int along = before;
    if (getFlags() & GUI_ALIGN_EXPAND)
        along = std::max(along, room[a]);
    resize_axes(along, std::max(length(this, c), room[c]));

    int expanding = int(std::count_if(children.begin(), children.end(), [](const Widget *child) {
        return child->getFlags() & GUI_ALIGN_EXPAND;
    }));
    int extra = length(this, a) - before;
    int inner = length(this, c) - 2 * space[c];
    for (Widget *child : children) {
        int offer[2];
        int old = length(child, a);
        offer[c] = inner;
        offer[a] = old;
        if (child->getFlags() & GUI_ALIGN_EXPAND) {
            offer[a] += extra / expanding;
            child->expand(offer[0], offer[1]);
            extra -= length(child, a) - old;
            expanding--;
        } else {
            child->expand(offer[0], offer[1]);
        }
    }
    place();
}

void WidgetVBox::place() {
    const int a = axes.along, c = 1 - a;
    int running = space[a];
    for (size_t i = 0; i < children.size(); i++) {
        Widget *child = children[i];
        int flags = child->getFlags();
        int at[2];
        if (flags & axes.start_flag)
            at[c] = space[c];
        else if (flags & axes.end_flag)
            at[c] = length(this, c) - space[c] - length(child, c);
        else
            at[c] = (length(this, c) - length(child, c)) / 2;
        if (flags & axes.far_flag) {
            int tail = 0;
            for (size_t j = i; j < children.size(); j++)
                tail += length(children[j], a) + space[a];
            running = length(this, a) - tail;
        }
        at[a] = running;
        child->setPosition(at[0], at[1]);
        if (length(child, a) > 0)
            running += length(child, a) + space[a];
    }
}

void WidgetVBox::render() {
    for (Widget *child : children) {
        beginTranslate(child->getPositionX(), child->getPositionY());
        child->render();
        endTranslate(child->getPositionX(), child->getPositionY());
    }
}
