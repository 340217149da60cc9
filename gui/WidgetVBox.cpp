#include "gui/WidgetVBox.h"

#include "corelib/Log.h"
#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

constexpr int BOX_BUTTONS = App::BUTTON_LEFT | App::BUTTON_MIDDLE | App::BUTTON_RIGHT |
                            App::BUTTON_AUX_0 | App::BUTTON_AUX_1 | App::BUTTON_AUX_2 |
                            App::BUTTON_AUX_3;

// Below this expose factor a fading widget is gone.
constexpr float HIDDEN_EXPOSE = 1e-6f;

int layerOf(const Widget *widget) {
    return (widget->getFlags() & GUI_ALIGN_BACKGROUND) != 0;
}

// Removed windows (dialogs among them, type 9) and menu boxes fade out; other widgets go at
// once.
int fadesOut(const Widget *widget) {
    return widget->getType() == WIDGET_WINDOW || widget->getType() == 9 ||
           widget->getType() == WIDGET_MENUBOX;
}

} // namespace

WidgetVBox::WidgetVBox(Gui *gui, int space_x, int space_y)
    : WidgetVBox(WIDGET_VBOX, gui, space_x, space_y,
                 {1, GUI_ALIGN_LEFT, GUI_ALIGN_RIGHT, GUI_ALIGN_BOTTOM, 0}) {}

WidgetVBox::WidgetVBox(int type, Gui *gui, int space_x, int space_y, const Axes &axes)
    : Widget(type, gui),
      axes(axes), space{short(std::max(space_x, 0)), short(std::max(space_y, 0))} {}

// The children stay, without a parent; a focus inside goes while the Gui lives. Fading
// widgets stop fading.
WidgetVBox::~WidgetVBox() {
    Widget *focus = Gui::getFocus();
    if (getGui() && focus && focus != this && isChild(focus))
        focus->removeFocus();
    for (Widget *child : children)
        detach(child);
    children.clear();
    for (Widget *fading : hiding_children) {
        fading->hiding_box = nullptr;
        fading->hiding = 0;
    }
    hiding_children.clear();
}

// The fields are 16 bits: values past them are reported and clamped, so a spacing never turns
// negative.
void WidgetVBox::setSpace(int x, int y) {
    if (x > SHRT_MAX || y > SHRT_MAX)
        Log::error("WidgetVBox::setSpace(): bad space %d %d\n", x, y);
    space[0] = short(std::clamp(x, 0, SHRT_MAX));
    space[1] = short(std::clamp(y, 0, SHRT_MAX));
}

void WidgetVBox::setPadding(int left, int right, int top, int bottom) {
    const int sides[] = {left, right, top, bottom};
    if (std::any_of(std::begin(sides), std::end(sides),
                    [](int side) { return side < SHRT_MIN || side > SHRT_MAX; }))
        Log::error("WidgetVBox::setPadding(): bad padding %d %d %d %d\n", left, right, top,
                   bottom);
    for (int i = 0; i < 4; i++)
        padding[i] = short(std::clamp(sides[i], SHRT_MIN, SHRT_MAX));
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
    if (widget->hiding_box)
        widget->hiding_box->forget_hiding(widget);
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
    if (widget->hiding_box == this) {
        forget_hiding(widget);
        return;
    }
    auto found = std::find(children.begin(), children.end(), widget);
    if (found == children.end()) {
        std::vector<Widget *> passed = children;
        for (Widget *child : passed)
            child->removeChild(widget);
        return;
    }
    Gui *gui = getGui();
    if (gui && gui->isWidget(widget) && (widget->getFlags() & GUI_ALIGN_OVERLAP) &&
        fadesOut(widget))
        start_hiding(widget);
    children.erase(found);
    changes++;
    if (widget->getParent() == this)
        detach(widget);
    widget->runCallback(GUI_HIDE);
}

void WidgetVBox::start_hiding(Widget *widget) {
    if (widget->hiding_box)
        widget->hiding_box->forget_hiding(widget);
    widget->expose(getGui()->getTime());
    widget->hiding = 1;
    widget->hiding_box = this;
    hiding_children.push_back(widget);
}

void WidgetVBox::forget_hiding(Widget *widget) {
    auto found = std::find(hiding_children.begin(), hiding_children.end(), widget);
    if (found != hiding_children.end())
        hiding_children.erase(found);
    widget->hiding = 0;
    widget->hiding_box = nullptr;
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
    // A widget that is a child here already leaves its own place: it takes the old one's.
    if (auto own = std::find(children.begin(), children.end(), widget); own != children.end())
        children.erase(own);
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
    // Overlapping children are drawn at their anchors; the flow children where the box placed
    // them (a flow child's right or bottom alignment is already in its position).
    auto give = [&](Widget *child) {
        if (!holds(child, seen))
            return;
        const int overlap = isOverlap(child);
        child->updateMouse(x - (overlap ? anchor_x(child) : 0) - child->getPositionX(),
                           y - (overlap ? anchor_y(child) : 0) - child->getPositionY());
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

/* Layout. Padding sides are left, right, top, bottom: the along axis of a column starts at the
 * top (side 2), that of a row at the left (side 0).
 */

int WidgetVBox::length(const Widget *widget, int axis) {
    return axis ? widget->getHeight() : widget->getWidth();
}

void WidgetVBox::resize_axes(long long along, long long across) {
    if (axes.along)
        resize(across, along);
    else
        resize(along, across);
}

int WidgetVBox::inner_across() const {
    const int c = 1 - axes.along;
    return length(this, c) - 2 * space[c] - padding[2 * c] - padding[2 * c + 1];
}

// Sums of child sizes run in long long: many children of the largest size pass an int.
void WidgetVBox::arrange() {
    long long along = 0;
    int across = 0;
    const int a = axes.along, c = 1 - a;
    // Every child first: arranging a grid may resize the grids it shares columns with.
    for (Widget *child : children) {
        if (!child->isHidden())
            child->arrange();
    }
    for (Widget *child : children) {
        if (!isFlow(child))
            continue;
        across = std::max(across, length(child, c));
        along += length(child, a) + space[a];
    }
    if (along == 0)
        along = space[a];
    resize_axes(along + padding[2 * a] + padding[2 * a + 1] + space[a],
                across + padding[2 * c] + padding[2 * c + 1] + 2 * space[c]);
    place();
}

void WidgetVBox::expand(int width, int height) {
    const int a = axes.along, c = 1 - a;
    const int room[2] = {width, height};
    // The extra room is measured from the arranged size, so a size asked for goes to the
    // expanding children too.
    int before = a ? getArrangedHeight() : getArrangedWidth();
    if (!(getFlags() & GUI_ALIGN_OVERLAP)) {
        int along = length(this, a);
        if (getFlags() & GUI_ALIGN_EXPAND)
            along = std::max(along, room[a]);
        resize_axes(along, std::max(length(this, c), room[c]));
    }
    resize_axes(length(this, a), length(this, c));

    int expanding = int(std::count_if(children.begin(), children.end(), [](const Widget *child) {
        return isFlow(child) && (child->getFlags() & GUI_ALIGN_EXPAND);
    }));
    int extra = length(this, a) - before;
    int inner = inner_across();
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

int WidgetVBox::place_across(const Widget *child) const {
    const int c = 1 - axes.along;
    const int start = padding[2 * c], end = padding[2 * c + 1];
    int flags = child->getFlags();
    if (flags & axes.start_flag)
        return start + space[c];
    if (flags & axes.end_flag)
        return length(this, c) - end - space[c] - length(child, c);
    return (length(this, c) - end - start - length(child, c)) / 2 + start;
}

int WidgetVBox::place_along(size_t index, int running) const {
    const int a = axes.along;
    const Widget *child = children[index];
    const int start = padding[2 * a], end = padding[2 * a + 1];
    int flags = child->getFlags();
    int centred = flags & GUI_ALIGN_CENTER;
    int far = (flags & axes.far_flag) && (axes.far_first || !centred);
    if (far) {
        long long tail = 0;
        for (size_t j = index; j < children.size(); j++) {
            if (isFlow(children[j]))
                tail += length(children[j], a) + space[a];
        }
        return clampSize(length(this, a) - end - tail);
    }
    if (centred)
        return (length(this, a) - end - start - length(child, a)) / 2 + start;
    return running;
}

void WidgetVBox::place() {
    const int a = axes.along, c = 1 - a;
    int running = padding[2 * a] + space[a];
    for (size_t i = 0; i < children.size(); i++) {
        Widget *child = children[i];
        if (!isFlow(child))
            continue;
        int at[2];
        at[c] = place_across(child);
        at[a] = running = place_along(i, running);
        child->setPosition(at[0], at[1]);
        if (length(child, a) > 0)
            running = clampSize((long long)running + length(child, a) + space[a]);
    }
}

/* Drawing.
 */

void WidgetVBox::render() {
    render(0, 0, getWidth(), getHeight());
}

// A box without children and background draws nothing, unless a window still fades in it.
void WidgetVBox::render(int x0, int y0, int x1, int y1) {
    if (children.empty() && hiding_children.empty() && !background)
        return;
    render_box(x0, y0, x1, y1);
}

vec2 WidgetVBox::expose_scale(float e) const {
    return vec2((e + 1.0f) * 0.5f, 0.25f * e + 0.75f);
}

// The background layer, then the foreground: in each, the flow children inside the rectangle
// (the one holding the focus last), then the overlapping children, the topmost last; then the
// widgets that fade out.
void WidgetVBox::render_box(int x0, int y0, int x1, int y1) {
    Gui *gui = getGui();
    const float e = get_expose();
    const float alpha = gui ? gui->getDefaultAlpha() : 1.0f;
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    vec2 scale = expose_scale(e);
    scaleTransform(scale.x, scale.y);
    if (gui)
        gui->setDefaultAlpha(alpha * e);
    if (stencil) {
        beginStencil();
        incrementStencil();
        stencil_rectangle();
        testStencil();
    }
    if (background)
        render_background(alpha * e * e);
    std::vector<Widget *> drawn = children;
    unsigned int seen = changes;
    for (int layer : {1, 0}) {
        render_flow(drawn, seen, layer, x0, y0, x1, y1);
        for (Widget *child : drawn) {
            if (holds(child, seen) && isOverlap(child) && layerOf(child) == layer)
                render_overlap(child, x0, y0, x1, y1);
        }
    }
    render_hiding(x0, y0, x1, y1);
    if (stencil) {
        decrementStencil();
        stencil_rectangle();
        testStencil();
        endStencil();
    }
    if (gui)
        gui->setDefaultAlpha(alpha);
    popTransform();
    Widget::render();
}

void WidgetVBox::stencil_rectangle() {
    beginTriangles(nullptr);
    renderQuad(0, 0, getWidth(), getHeight(), vec4(1.0f));
    endTriangles();
}

void WidgetVBox::render_background(float alpha) {
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(getGui() ? getGui()->getTexture(Gui::SKIN_BACKGROUND) : nullptr);
    renderQuad(0, 0, getWidth(), getHeight(), vec4(alpha));
    endTriangles();
}

void WidgetVBox::render_flow(const std::vector<Widget *> &drawn, unsigned int seen, int layer,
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
        if (!holds(*child, seen) || !isFlow(*child) || layerOf(*child) != layer)
            continue;
        if (focus && (*child)->isChild(focus))
            holder = *child;
        else
            draw(*child);
    }
    if (holder && holds(holder, seen))
        draw(holder);
}

void WidgetVBox::render_overlap(Widget *child, int x0, int y0, int x1, int y1) {
    pushTransform();
    translateTransform(anchor_x(child), anchor_y(child));
    child->render(std::max(x0, 0), std::max(y0, 0), std::min(x1, getWidth()),
                  std::min(y1, getHeight()));
    popTransform();
}

// Fading widgets are drawn over the rest until they are gone; one deleted meanwhile has left
// the list by itself.
void WidgetVBox::render_hiding(int x0, int y0, int x1, int y1) {
    Gui *gui = getGui();
    if (gui == nullptr || hiding_children.empty())
        return;
    std::vector<Widget *> fading = hiding_children;
    for (Widget *child : fading) {
        if (child->hiding_box == this && gui->isWidget(child) && isOverlap(child)) {
            child->arrange();
            render_overlap(child, x0, y0, x1, y1);
        }
    }
    for (size_t i = hiding_children.size(); i-- > 0;) {
        if (i >= hiding_children.size())
            continue;
        Widget *child = hiding_children[i];
        if (!gui->isWidget(child))
            hiding_children.erase(hiding_children.begin() + long(i));
        else if (!child->isHidden() && child->get_expose() < HIDDEN_EXPOSE)
            removeChild(child);
    }
}
