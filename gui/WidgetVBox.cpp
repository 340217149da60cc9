#include "gui/WidgetVBox.h"

#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>

namespace {

constexpr int BOX_BUTTONS = App::BUTTON_LEFT | App::BUTTON_MIDDLE | App::BUTTON_RIGHT |
                            App::BUTTON_AUX_0 | App::BUTTON_AUX_1 | App::BUTTON_AUX_2 |
                            App::BUTTON_AUX_3;

int layerOf(const Widget *widget) {
    return (widget->getFlags() & GUI_ALIGN_BACKGROUND) != 0;
}

} // namespace

WidgetVBox::WidgetVBox(Gui *gui, int space_x, int space_y)
    : WidgetVBox(WIDGET_VBOX, gui, space_x, space_y,
                 {1, GUI_ALIGN_LEFT, GUI_ALIGN_RIGHT, GUI_ALIGN_BOTTOM}) {}

WidgetVBox::WidgetVBox(int type, Gui *gui, int space_x, int space_y, const Axes &axes)
    : Widget(type, gui), axes(axes), space{std::max(space_x, 0), std::max(space_y, 0)} {}

// The children stay, without a parent; a focus inside goes while the Gui lives.
WidgetVBox::~WidgetVBox() {
    Widget *focus = Gui::getFocus();
    if (getGui() && focus && focus != this && isChild(focus))
        focus->removeFocus();
    for (Widget *child : children)
        detach(child);
    children.clear();
}

/* Passes work on a copy of the children, since a child may change the list (or go) while it is
 * visited: once the list changed, a child is visited only while it is still in it.
 */
int WidgetVBox::holds(const Widget *child, unsigned int seen) const {
    return seen == changes || std::find(children.begin(), children.end(), child) != children.end();
}

/* Children.
 */

int WidgetVBox::isFlow(const Widget *widget) {
    return !widget->isHidden() && !(widget->getFlags() & GUI_ALIGN_OVERLAP);
}

int WidgetVBox::isOverlap(const Widget *widget) {
    return !widget->isHidden() && (widget->getFlags() & GUI_ALIGN_OVERLAP);
}

// A widget that holds the box would make a loop.
int WidgetVBox::refuses(const Widget *widget) const {
    return widget == nullptr || widget == this || widget->isChild(this) || refuses_child(widget);
}

void WidgetVBox::addChild(Widget *widget, int flags) {
    if (widget && std::find(children.begin(), children.end(), widget) != children.end()) {
        widget->setFlags(flags);
        raise(widget);
        return;
    }
    if (refuses(widget))
        return;
    widget->setParent(this);
    children.push_back(widget);
    changes++;
    widget->setFlags(flags);
    if (Gui *gui = getGui())
        widget->expose(gui->getTime());
    widget->runCallback(GUI_SHOW);
    if (!(flags & GUI_ALIGN_OVERLAP))
        return;
    if ((flags & GUI_ALIGN_CENTER) && getGui()) {
        widget->arrange();
        widget->setPosition((getGui()->getWidth() - widget->getWidth()) / 2,
                            (getGui()->getHeight() - widget->getHeight()) / 2);
        widget->update(0.0f);
    }
    if (!(flags & GUI_ALIGN_FIXED))
        raise(widget);
}

void WidgetVBox::removeChild(Widget *widget) {
    if (widget == nullptr)
        return;
    Widget *focus = Gui::getFocus();
    if (focus && widget->isChild(focus))
        focus->removeFocus();
    if (Gui *gui = getGui())
        gui->removePermanentFocus(widget);
    auto found = std::find(children.begin(), children.end(), widget);
    if (found == children.end()) {
        std::vector<Widget *> passed = children;
        for (Widget *child : passed)
            child->removeChild(widget);
        return;
    }
    children.erase(found);
    changes++;
    if (widget->getParent() == this)
        detach(widget);
    widget->runCallback(GUI_HIDE);
}

void WidgetVBox::replaceChild(Widget *widget, Widget *old, int flags) {
    auto found = std::find(children.begin(), children.end(), old);
    if (found == children.end()) {
        std::vector<Widget *> passed = children;
        for (Widget *child : passed) {
            if (child != widget)
                child->replaceChild(widget, old, flags);
        }
        return;
    }
    if (old == widget || refuses(widget))
        return;
    Widget *focus = Gui::getFocus();
    int focused = focus == old;
    int permanent = getGui() && getGui()->getPermanentFocus() == old;
    widget->setParent(this);
    // Taking the widget from its previous parent may have moved the old one.
    found = std::find(children.begin(), children.end(), old);
    if (found == children.end())
        return;
    *found = widget;
    changes++;
    if (old->getParent() == this)
        detach(old);
    widget->setFlags(flags);
    if (focused || permanent)
        old->removeFocus();
    if (permanent)
        widget->setPermanentFocus();
    else if (focused)
        widget->setFocus();
    old->runCallback(GUI_HIDE);
    widget->runCallback(GUI_SHOW);
}

int WidgetVBox::isChild(const Widget *widget) const {
    if (widget == nullptr)
        return 0;
    return widget == this ||
           std::any_of(children.begin(), children.end(),
                       [widget](const Widget *child) { return child->isChild(widget); });
}

int WidgetVBox::getNumChilds() const {
    return int(children.size());
}

Widget *WidgetVBox::getChild(int num) const {
    return num >= 0 && num < int(children.size()) ? children[size_t(num)] : nullptr;
}

void WidgetVBox::raise(Widget *widget) {
    auto found = std::find(children.begin(), children.end(), widget);
    if (found != children.end() && ((*found)->getFlags() & GUI_ALIGN_OVERLAP) &&
        !((*found)->getFlags() & GUI_ALIGN_FIXED)) {
        std::rotate(found, found + 1, children.end());
        changes++;
    }
    Widget::raise(this);
}

/* The frame.
 */

void WidgetVBox::expose(float time) {
    std::vector<Widget *> passed = children;
    for (Widget *child : passed) {
        if (!child->isHidden())
            child->expose(time);
    }
    Widget::expose(time);
}

void WidgetVBox::update(float ifps) {
    std::vector<Widget *> passed = children;
    unsigned int seen = changes;
    for (Widget *child : passed) {
        if (holds(child, seen) && !child->isHidden())
            child->update(ifps);
    }
}

// The holder of the focus first: overlapping children, then the flow; then the box's own
// Tab and accelerators.
void WidgetVBox::keyPress(unsigned int key) {
    Widget *focus = Gui::getFocus();
    std::vector<Widget *> passed = children;
    unsigned int seen = changes;
    Widget *first = nullptr;
    for (Widget *child : passed) {
        if (isOverlap(child) && focus && child->isChild(focus)) {
            first = child;
            child->keyPress(key);
            break;
        }
    }
    for (Widget *child : passed) {
        if (child != first && holds(child, seen) && !child->isHidden())
            child->keyPress(key);
    }
    Widget::keyPress(key);
}

int WidgetVBox::getKeyActivity(unsigned int key) const {
    return std::any_of(children.begin(), children.end(), [key](const Widget *child) {
        return !child->isHidden() && child->getKeyActivity(key) != 0;
    });
}

int WidgetVBox::anchor_x(const Widget *child) const {
    return child->getFlags() & GUI_ALIGN_RIGHT ? getWidth() - child->getWidth() : 0;
}

int WidgetVBox::anchor_y(const Widget *child) const {
    return child->getFlags() & GUI_ALIGN_BOTTOM ? getHeight() - child->getHeight() : 0;
}

/* The box takes no focus by click and raises no events of its own: it gives the mouse to the
 * overlapping children of the foreground and then the background, each from the top down, the
 * holder of the focus first, and then to the flow children, which it placed while expanding.
 */
void WidgetVBox::updateMouse(int x, int y) {
    store_mouse(x, y);
    if (isFocused() && Gui::getMouseGrab() && !(Gui::getMouseButton() & BOX_BUTTONS))
        Gui::setMouseGrab(0);
    Widget *focus = Gui::getFocus();
    std::vector<Widget *> passed = children;
    unsigned int seen = changes;
    auto give = [&](Widget *child) {
        if (holds(child, seen))
            child->updateMouse(x - anchor_x(child) - child->getPositionX(),
                               y - anchor_y(child) - child->getPositionY());
    };
    auto layer = [&](auto wanted, auto begin, auto end) {
        auto holder = std::find_if(begin, end, [&](Widget *child) {
            return wanted(child) && focus && child->isChild(focus);
        });
        if (holder != end)
            give(*holder);
        for (auto child = begin; child != end; ++child) {
            if (child != holder && wanted(*child))
                give(*child);
        }
    };
    for (int background : {0, 1})
        layer([background](Widget *child) { return isOverlap(child) && layerOf(child) == background; },
              passed.rbegin(), passed.rend());
    layer([](Widget *child) { return isFlow(child); }, passed.begin(), passed.end());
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
        if (child->isHidden())
            continue;
        child->arrange();
        if (!isFlow(child))
            continue;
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
    if (!(getFlags() & GUI_ALIGN_OVERLAP)) {
        int along = before;
        if (getFlags() & GUI_ALIGN_EXPAND)
            along = std::max(along, room[a]);
        resize_axes(along, std::max(length(this, c), room[c]));
    }
    resize_axes(length(this, a), length(this, c));

    int expanding = int(std::count_if(children.begin(), children.end(), [](const Widget *child) {
        return isFlow(child) && (child->getFlags() & GUI_ALIGN_EXPAND);
    }));
    int extra = length(this, a) - before;
    int inner = length(this, c) - 2 * space[c];
    for (Widget *child : children) {
        if (isOverlap(child)) {
            child->expand(child->getWidth(), child->getHeight());
            continue;
        }
        if (child->isHidden())
            continue;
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
        if (!isFlow(child))
            continue;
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
            for (size_t j = i; j < children.size(); j++) {
                if (isFlow(children[j]))
                    tail += length(children[j], a) + space[a];
            }
            running = length(this, a) - tail;
        }
        at[a] = running;
        child->setPosition(at[0], at[1]);
        if (length(child, a) > 0)
            running += length(child, a) + space[a];
    }
}

void WidgetVBox::render() {
    render(0, 0, getWidth(), getHeight());
}

// The background layer, then the foreground: in each, the flow children inside the rectangle
// (the one holding the focus last), then the overlapping children, the topmost last.
void WidgetVBox::render(int x0, int y0, int x1, int y1) {
    if (children.empty())
        return;
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    std::vector<Widget *> drawn = children;
    unsigned int seen = changes;
    for (int background : {1, 0}) {
        render_flow(drawn, seen, background, x0, y0, x1, y1);
        render_overlap(drawn, seen, background, x0, y0, x1, y1);
    }
    popTransform();
    Widget::render();
}

void WidgetVBox::render_flow(const std::vector<Widget *> &drawn, unsigned int seen, int background,
                             int x0, int y0, int x1, int y1) {
    const int w = getWidth(), h = getHeight();
    Widget *focus = Gui::getFocus();
    Widget *holder = nullptr;
    auto draw = [&](Widget *child) {
        int cx = child->getPositionX(), cy = child->getPositionY();
        if (cx + child->getWidth() < x0 || cx >= x1 || cy + child->getHeight() < y0 || cy >= y1)
            return;
        child->render(std::max(x0 - cx, 0), std::max(y0 - cy, 0), std::min(x1 - cx, w),
                      std::min(y1 - cy, h));
    };
    for (auto child = drawn.rbegin(); child != drawn.rend(); ++child) {
        if (!holds(*child, seen) || !isFlow(*child) || layerOf(*child) != background)
            continue;
        if (focus && (*child)->isChild(focus))
            holder = *child;
        else
            draw(*child);
    }
    if (holder && holds(holder, seen))
        draw(holder);
}

void WidgetVBox::render_overlap(const std::vector<Widget *> &drawn, unsigned int seen,
                                int background, int x0, int y0, int x1, int y1) {
    const int w = getWidth(), h = getHeight();
    for (Widget *child : drawn) {
        if (!holds(child, seen) || !isOverlap(child) || layerOf(child) != background)
            continue;
        pushTransform();
        translateTransform(anchor_x(child), anchor_y(child));
        child->render(std::max(x0, 0), std::max(y0, 0), std::min(x1, w), std::min(y1, h));
        popTransform();
    }
}
