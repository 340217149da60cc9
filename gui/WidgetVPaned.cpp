/*
 * Implements a container that splits its length between two children with a draggable bar between
 * them. arrange measures the children plus the bar, expand turns the room gained beyond that into
 * extra and shares it out by value, and a drag converts mouse movement back into a value, which
 * shows at the next expand. The second child's position marks where the bar ends, for hit tests
 * and drawing alike, so the layout has to run before the mouse and drawing steps. The paned
 * handles its own mouse first, and the children get theirs from render.
 */
#include "gui/WidgetVPaned.h"

#include "gui/Gui.h"
#include "gui/WidgetFocusLoan.h"
#include "platform/App.h"
#include "render/resources/TextureImage.h"

#include <algorithm>
#include <limits>

/* The vertical paned is written along its axis: "length" runs from the first child to the
 * second (down for the vertical paned, right for the horizontal one), "breadth" across.
 */

WidgetVPaned::WidgetVPaned(Gui *gui) : WidgetVPaned(WIDGET_VPANED, gui, 1) {}

WidgetVPaned::WidgetVPaned(int type, Gui *gui, int along) : Widget(type, gui), along(along) {}

// The children stay, without a parent.
WidgetVPaned::~WidgetVPaned() {
    // isChild counts the paned itself, so its own focus is excluded here. The check walks the
    // child list and must come before the children are detached.
    Widget *focus = Gui::getFocus();
    if (getGui() && focus && focus != this && isChild(focus))
        focus->removeFocus();
    for (Widget *child : children)
        detach(child);
}

// Only stores the value: no callback runs, and the bar moves when expand next shares out the room.
void WidgetVPaned::setValue(int new_value) {
    value = std::clamp(new_value, -MAX_VALUE, MAX_VALUE);
}

// In 64 bits: the product passes the int range once extra passes 65537.
int WidgetVPaned::getShift(int at, int room) {
    // The ends are answered apart because the division falls short of them: at 32767 with a room
    // of 200 it gives 99, while half the room is 100.
    if (at >= MAX_VALUE)
        return room / 2;
    if (at <= -MAX_VALUE)
        return -(room / 2);
    // A value of 16384 with a room of 200 gives 50: the first child gets 50 pixels more than its
    // half and the second 50 fewer.
    return int((long long)at * room / 65535);
}

// The inverse of getShift: an offset of 100 in a room of 200 gives 32767, the whole room for the
// first child. The room must not be 0; update_drag returns before calling this when there is no
// extra.
int WidgetVPaned::getDragValue(long long offset, int room) {
    long long next = offset * 65535 / room;
    return int(std::clamp(next, (long long)-MAX_VALUE, (long long)MAX_VALUE));
}

/* Children.
 */

int WidgetVPaned::refuses(const Widget *widget) const {
    // Asking the widget whether it holds the paned keeps the tree free of loops; without it the
    // recursive passes would never end.
    return widget == nullptr || widget == this || widget->isChild(this) || refuses_child(widget);
}

void WidgetVPaned::addChild(Widget *widget, int flags) {
    // A widget that is already a direct child gets its new flags and is raised, without a second
    // entry in the list and without another GUI_SHOW.
    if (widget && std::find(children.begin(), children.end(), widget) != children.end()) {
        widget->setFlags(flags);
        raise(widget);
        return;
    }
    if (refuses(widget))
        return;
    widget->setParent(this);
    children.push_back(widget);
    widget->setFlags(flags);
    if (Gui *gui = getGui())
        widget->expose(gui->getTime());
    // The callback comes last, so a handler finds the parent, the list and the flags already set.
    widget->runCallback(GUI_SHOW);
}

void WidgetVPaned::removeChild(Widget *widget) {
    if (widget == nullptr)
        return;
    // The focus is given up while the widget's own tree is still whole, because isChild has to
    // find a focused descendant in it.
    Widget *focus = Gui::getFocus();
    if (focus && widget->isChild(focus))
        focus->removeFocus();
    if (Gui *gui = getGui())
        gui->removePermanentFocus(widget);
    auto found = std::find(children.begin(), children.end(), widget);
    if (found == children.end()) {
        // A widget that is not a direct child may sit deeper, so the request goes down the tree.
        // The copy keeps the loop valid if a callback changes the list.
        std::vector<Widget *> passed = children;
        for (Widget *child : passed)
            child->removeChild(widget);
        return;
    }
    children.erase(found);
    // A widget whose parent link already names another container keeps that link.
    if (widget->getParent() == this)
        detach(widget);
    widget->runCallback(GUI_HIDE);
}

void WidgetVPaned::replaceChild(Widget *widget, Widget *old, int flags) {
    if (std::find(children.begin(), children.end(), old) == children.end()) {
        std::vector<Widget *> passed = children;
        for (Widget *child : passed) {
            // The incoming widget is left out, so it is not asked to put itself in place of
            // something inside itself.
            if (child != widget)
                child->replaceChild(widget, old, flags);
        }
        return;
    }
    if (old == widget || refuses(widget))
        return;
    // Both kinds of focus are noted before the tree changes, since they are handed on afterwards.
    // Only a focus on the old widget itself counts, not one on its descendants.
    Widget *focus = Gui::getFocus();
    int focused = focus == old;
    int permanent = getGui() && getGui()->getPermanentFocus() == old;
    widget->setParent(this);
    // A widget that is a child here already leaves its own place: it takes the old one's.
    if (auto own = std::find(children.begin(), children.end(), widget); own != children.end())
        children.erase(own);
    // Taking the widget from its previous parent may have moved the old one.
    auto found = std::find(children.begin(), children.end(), old);
    if (found == children.end())
        return;
    *found = widget;
    if (old->getParent() == this)
        detach(old);
    widget->setFlags(flags);
    if (focused || permanent)
        old->removeFocus();
    // The permanent focus is tested first: when the old widget held both kinds, the new one takes
    // the permanent one.
    if (permanent)
        widget->setPermanentFocus();
    else if (focused)
        widget->setFocus();
    old->runCallback(GUI_HIDE);
    widget->runCallback(GUI_SHOW);
}

int WidgetVPaned::isChild(const Widget *widget) const {
    // The paned counts as its own child, and the search covers the whole tree below it. Null is
    // never a child.
    return widget && (widget == this || std::any_of(children.begin(), children.end(),
                                                    [widget](const Widget *child) {
                                                        return child->isChild(widget);
                                                    }));
}

int WidgetVPaned::getNumChilds() const {
    return int(children.size());
}

Widget *WidgetVPaned::getChild(int num) const {
    return num >= 0 && num < int(children.size()) ? children[size_t(num)] : nullptr;
}

// Hidden children too: the paned has no hiding of its own.
void WidgetVPaned::expose(float time) {
    // The passes run on a copy because a child's step may run callbacks that add or remove
    // children.
    std::vector<Widget *> passed = children;
    for (Widget *child : passed)
        child->expose(time);
    Widget::expose(time);
}

void WidgetVPaned::update(float ifps) {
    std::vector<Widget *> passed = children;
    for (Widget *child : passed)
        child->update(ifps);
    Widget::update(ifps);
}

void WidgetVPaned::keyPress(unsigned int key) {
    std::vector<Widget *> passed = children;
    for (Widget *child : passed)
        child->keyPress(key);
    Widget::keyPress(key);
}

int WidgetVPaned::getKeyActivity(unsigned int key) const {
    return std::any_of(children.begin(), children.end(),
                       [key](const Widget *child) { return child->getKeyActivity(key) != 0; });
}

/* Layout.
 */

int WidgetVPaned::length(const Widget *widget) const {
    return along ? widget->getHeight() : widget->getWidth();
}

int WidgetVPaned::breadth(const Widget *widget) const {
    return along ? widget->getWidth() : widget->getHeight();
}

void WidgetVPaned::resize_axes(int l, int b) {
    if (along)
        resize(b, l);
    else
        resize(l, b);
}

int WidgetVPaned::get_thickness() const {
    return along ? get_skin_height(Gui::SKIN_VPANED) : get_skin_width(Gui::SKIN_HPANED);
}

void WidgetVPaned::arrange() {
    // Children 100 and 60 long with a bar of 8 make a length of 168; the breadth is that of the
    // broader child.
    int l = get_thickness(), b = 0;
    if (is_working()) {
        for (Widget *child : children) {
            child->arrange();
            l += length(child);
            b = std::max(b, breadth(child));
        }
    }
    resize_axes(l, b);
}

// The room beyond the arranged length is the extra that the value shares out; across, the
// paned always takes the room offered, along only when it expands.
void WidgetVPaned::expand(int width, int height) {
    // With children of 100 and 60, a bar of 8 and an offered length of 268, extra is 100. At value
    // 16384 the shift is 25, so the first child gets 100 + 25 + 50 = 175, the second 60 + 50 - 25
    // = 85, and the second starts at 175 + 8 = 183.
    const int before = along ? getArrangedHeight() : getArrangedWidth();
    const int b = std::max(breadth(this), along ? width : height);
    int l = length(this);
    if (getFlags() & GUI_ALIGN_EXPAND)
        l = std::max(l, along ? height : width);
    resize_axes(l, b);
    if (!is_working()) {
        extra = 0;
        return;
    }
    extra = l - before;
    const int s = getShift(value, extra), half = extra / 2;
    Widget *first = children[0], *second = children[1];
    const int l0 = length(first);
    const int l1 = length(second);
    if (along) {
        first->expand(b, l0 + s + half);
        second->expand(b, l1 + half - s);
    } else {
        first->expand(l0 + s + half, b);
        second->expand(l1 + half - s, b);
    }
    first->setPosition(0, 0);
    const int at = l0 + s + half + get_thickness();
    second->setPosition(along ? 0 : at, along ? at : 0);
}

/* The mouse: the paned's own rules for the bar here, the children's in render.
 */

int WidgetVPaned::is_on_bar(int at) const {
    // The bar lies just before the second child: with that child at 183 and a thickness of 8,
    // positions 175 to 182 hit it. Two children must be present.
    const Widget *second = children[1];
    const int end = along ? second->getPositionY() : second->getPositionX();
    return at >= end - get_thickness() && at < end;
}

void WidgetVPaned::updateMouse(int x, int y) {
    if (!is_working()) {
        store_mouse(x, y);
        return;
    }
    // The holder of the focus is read before the base class handles the mouse, which may move the
    // focus here; the loan needs it to give the focus back.
    Widget *previous = Gui::getFocus();
    Widget::updateMouse(x, y);
    const int at = along ? y : x;
    if (isFocused() && isEnabled()) {
        int button = Gui::getMouseButton();
        if ((button & App::BUTTON_DCLICK) && is_on_bar(at)) {
            // The bit is cleared so that a widget handled later does not take the same double
            // click.
            Gui::setMouseButton(button & ~App::BUTTON_DCLICK);
            runCallback(GUI_DOUBLE_CLICKED);
        }
        update_drag(at, previous);
    } else if (isFocused()) {
        // A paned that is disabled while it holds the focus ends its drag and passes the focus
        // back.
        Gui::setMouseGrab(0);
        WidgetFocusLoan::giveBack(this, previous);
    }
    update_cursor(x, y);
}

void WidgetVPaned::update_drag(int at, Widget *previous) {
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    const int cursor = along ? GUI_CURSOR_HEIGHT : GUI_CURSOR_WIDTH;
    // Without a grab the mouse is hovering or just pressing; with one, the left button decides
    // between dragging on and releasing.
    if (!Gui::getMouseGrab()) {
        if (!is_on_bar(at)) {
            WidgetFocusLoan::giveBack(this, previous);
        } else if (left) {
            // The anchor is where the mouse would be at shift 0, so the bar does not jump when
            // grabbed: pressed at 130 with a shift of 20 it is 110, and moving to 140 gives an
            // offset of 30.
            long long start = (long long)at - getShift(value, extra);
            anchor = int(std::clamp(start, (long long)std::numeric_limits<int>::min(),
                                (long long)std::numeric_limits<int>::max()));
            Gui::setMouseGrab(1);
        }
    } else if (left) {
        setMouseCursor(cursor);
        // With no extra room there is nothing to share, and getDragValue would divide by 0.
        if (extra == 0)
            return;
        int next = getDragValue((long long)at - anchor, extra);
        if (next != value) {
            value = next;
            runCallback(GUI_CHANGED);
        }
    } else {
        // The grab ends before the callback, so a handler finds the mouse free.
        Gui::setMouseGrab(0);
        runCallback(GUI_CLICKED);
    }
}

// The bar shows its cursor under the mouse while the paned or a container around it holds the
// focus (or the overlapping widget the mouse is over).
void WidgetVPaned::update_cursor(int x, int y) {
    Gui *gui = getGui();
    // During a grab the cursor is left to the drag, which sets it even when the mouse has left the
    // bar.
    if (gui == nullptr || !isEnabled() || Gui::getMouseGrab())
        return;
    Widget *focus = Gui::getFocus(), *overlapped = gui->getOverlappedFocus();
    if (!(focus && isInside(focus)) && !(overlapped && isInside(overlapped)))
        return;
    const int across = along ? x : y;
    if (across >= 0 && across < breadth(this) && is_on_bar(along ? y : x))
        setMouseCursor(along ? GUI_CURSOR_HEIGHT : GUI_CURSOR_WIDTH);
}

/* Drawing.
 */

void WidgetVPaned::render() {
    render(0, 0, getWidth(), getHeight());
}

void WidgetVPaned::render(int x0, int y0, int x1, int y1) {
    if (!is_working())
        return;
    Gui *gui = getGui();
    const float e = get_expose();
    const float alpha = gui ? gui->getDefaultAlpha() : 1.0f;
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    // While appearing, the paned grows from half its breadth and three quarters of its length: at
    // e = 0.5 the scales are 0.75 and 0.875, at 1 both are 1.
    const float grow = (e + 1.0f) * 0.5f, settle = 0.25f * e + 0.75f;
    scaleTransform(along ? grow : settle, along ? settle : grow);
    // The faded alpha goes into the Gui's default so that the children fade along; the saved one
    // is put back below.
    if (gui)
        gui->setDefaultAlpha(alpha * e);
    Widget *focus = Gui::getFocus();
    // The child that holds the focus gets the mouse before the other one. Positions are passed
    // relative to each child's corner.
    Widget *holder = focus && children[1]->isChild(focus) ? children[1] : children[0];
    for (Widget *child : {holder, holder == children[0] ? children[1] : children[0]})
        child->updateMouse(getMouseX() - child->getPositionX(),
                           getMouseY() - child->getPositionY());
    // The mouse step may have changed the children.
    if (is_working() && gui) {
        render_bar();
        Widget *first = children[0], *second = children[1];
        render_child(along ? second : first, x0, y0, x1, y1);
        render_child(along ? first : second, x0, y0, x1, y1);
    }
    if (gui)
        gui->setDefaultAlpha(alpha);
    popTransform();
    Widget::render();
}

// The caps keep their pixels; the middle stretches the two centre texel columns (rows).
void WidgetVPaned::render_bar() {
    const int image = along ? Gui::SKIN_VPANED : Gui::SKIN_HPANED;
    // With an image 32 wide, d is 1/32 and the middle quad samples from 15/32 to 17/32, however
    // wide the paned is. An image of size 0 gives d = 0 instead of a division by 0.
    const int w = get_skin_width(image), h = get_skin_height(image);
    const vec4 color = get_color(1);
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(image));
    if (along) {
        // The bar is placed from the second child's position, as in is_on_bar, so the picture and
        // the area that takes the mouse coincide.
        const int y = children[1]->getPositionY() - h, W = getWidth();
        const float d = w > 0 ? 1.0f / float(w) : 0.0f;
        renderQuad(0, y, 0.0f, 0.0f, w / 2, y + h, 0.5f + d, 1.0f, color);
        renderQuad(W - w / 2, y, 0.5f - d, 0.0f, W, y + h, 1.0f, 1.0f, color);
        renderQuad(w / 2, y, 0.5f - d, 0.0f, W - w / 2, y + h, 0.5f + d, 1.0f, color);
    } else {
        const int x = children[1]->getPositionX() - w, H = getHeight();
        const float d = h > 0 ? 1.0f / float(h) : 0.0f;
        renderQuad(x, 0, 0.0f, 0.0f, x + w, h / 2, 1.0f, 0.5f + d, color);
        renderQuad(x, H - h / 2, 0.0f, 0.5f - d, x + w, H, 1.0f, 1.0f, color);
        renderQuad(x, h / 2, 0.0f, 0.5f - d, x + w, H - h / 2, 1.0f, 0.5f + d, color);
    }
    endTriangles();
}

void WidgetVPaned::render_child(Widget *child, int x0, int y0, int x1, int y1) {
    // The rectangle to draw moves into the child's coordinates: for a child at y 183, the rows 0
    // to 268 become 0 to 85.
    const int cx = child->getPositionX(), cy = child->getPositionY();
    child->render(std::max(x0 - cx, 0), std::max(y0 - cy, 0), std::min(x1 - cx, getWidth()),
                  std::min(y1 - cy, getHeight()));
}
