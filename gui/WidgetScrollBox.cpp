/*
 * Shows a movable window onto an inner column, with two bars that hold the scroll state: their
 * frame sizes are the view, their object sizes the content and their values the offset. Calls
 * about children pass to the inner column. Layout runs arrange and then expand when there is more
 * room to fill, and both refresh the bars through update_bars, whose sizes render relies on.
 * updateMouse records the mouse, and render then lets the bars, the content, the drag and the
 * wheel act on it in that order.
 */
#include "gui/WidgetScrollBox.h"

#include "gui/Gui.h"
#include "gui/WidgetFocusLoan.h"
#include "gui/WidgetScroll.h"
#include "gui/WidgetVBox.h"
#include "platform/App.h"

#include <algorithm>
#include <limits>

namespace {

// The buttons that count as a press in update_pan. The wheel bits are kept apart, since a notch
// must neither start a drag nor keep one alive.
constexpr int SCROLL_BOX_BUTTONS = App::BUTTON_LEFT | App::BUTTON_MIDDLE | App::BUTTON_RIGHT |
                                   App::BUTTON_AUX_0 | App::BUTTON_AUX_1 | App::BUTTON_AUX_2 |
                                   App::BUTTON_AUX_3;
constexpr int SCROLL_BOX_WHEEL = App::BUTTON_UP | App::BUTTON_DOWN;
// A wheel notch scrolls this many font sizes.
constexpr int SCROLL_BOX_WHEEL_LINES = 4;
// The mode of a bar that is never shown and takes no room.
constexpr int SCROLL_BOX_NEVER = 3;
// Where the content sees the mouse while it gets none.
constexpr int SCROLL_BOX_NO_MOUSE = -1000000;

// Pixels in the bars' unit; sizes a script sets may pass the int range there.
int scaled(long long pixels) {
    // The product is formed in 64 bits before the clamp: 100 pixels give 3200, while 67108864
    // pixels would give 2147483648, one past the int range, and end at 2147483647.
    return int(std::clamp(pixels * WidgetScrollBox::SCROLL_SCALE,
                          (long long)std::numeric_limits<int>::min(),
                          (long long)std::numeric_limits<int>::max()));
}

} // namespace

WidgetScrollBox::WidgetScrollBox(Gui *gui, int space_x, int space_y)
    : Widget(WIDGET_SCROLLBOX, gui), vscroll(new WidgetScroll(gui)),
      hscroll(new WidgetScroll(gui)), box(new WidgetVBox(gui, space_x, space_y)) {
    vscroll->setOrientation(GUI_VERTICAL);
    hscroll->setOrientation(GUI_HORIZONTAL);
    // Parented directly, because addChild on the scroll box would put them into the inner box as
    // content.
    for (Widget *owned : {(Widget *)vscroll, (Widget *)hscroll, (Widget *)box})
        owned->setParent(this);
    box->setFlags(GUI_ALIGN_EXPAND);
    // The starting size is one skin length of each bar; a requested size set later replaces it.
    setWidth(get_skin_width(Gui::SKIN_HSCROLL));
    setHeight(get_skin_height(Gui::SKIN_VSCROLL));
}

// The inner box's children stay, without a parent.
WidgetScrollBox::~WidgetScrollBox() {
    // The scroll box owns these three through plain pointers, so each is detached from it and then
    // deleted here.
    for (Widget *owned : {(Widget *)vscroll, (Widget *)hscroll, (Widget *)box}) {
        detach(owned);
        delete owned;
    }
}

/* The bars and the inner box.
 */

int WidgetScrollBox::getVScrollObjectSize() const {
    return vscroll->getObjectSize();
}

int WidgetScrollBox::getVScrollFrameSize() const {
    return vscroll->getFrameSize();
}

int WidgetScrollBox::getVScrollStepSize() const {
    return vscroll->getStepSize();
}

int WidgetScrollBox::getVScrollValue() const {
    return vscroll->getValue();
}

// The value is in 1/32 pixel, so a caller that wants 100 pixels passes 3200. No callback is run on
// the scroll box here; render_bar reports only moves made while the bar handles its frame.
void WidgetScrollBox::setVScrollValue(int value) {
    vscroll->setValue(value);
}

int WidgetScrollBox::getHScrollObjectSize() const {
    return hscroll->getObjectSize();
}

int WidgetScrollBox::getHScrollFrameSize() const {
    return hscroll->getFrameSize();
}

int WidgetScrollBox::getHScrollStepSize() const {
    return hscroll->getStepSize();
}

int WidgetScrollBox::getHScrollValue() const {
    return hscroll->getValue();
}

void WidgetScrollBox::setHScrollValue(int value) {
    hscroll->setValue(value);
}

void WidgetScrollBox::setSpace(int x, int y) {
    box->setSpace(x, y);
}

int WidgetScrollBox::getSpaceX() const {
    return box->getSpaceX();
}

int WidgetScrollBox::getSpaceY() const {
    return box->getSpaceY();
}

void WidgetScrollBox::setPadding(int left, int right, int top, int bottom) {
    box->setPadding(left, right, top, bottom);
}

int WidgetScrollBox::getPaddingLeft() const {
    return box->getPaddingLeft();
}

int WidgetScrollBox::getPaddingRight() const {
    return box->getPaddingRight();
}

int WidgetScrollBox::getPaddingTop() const {
    return box->getPaddingTop();
}

int WidgetScrollBox::getPaddingBottom() const {
    return box->getPaddingBottom();
}

// Children go to the inner box, so getNumChilds and getChild list them and not the bars.
void WidgetScrollBox::addChild(Widget *widget, int flags) {
    box->addChild(widget, flags);
}

void WidgetScrollBox::removeChild(Widget *widget) {
    box->removeChild(widget);
}

void WidgetScrollBox::replaceChild(Widget *widget, Widget *old, int flags) {
    box->replaceChild(widget, old, flags);
}

// The scroll box and its bars count as their own family: render uses this to decide whether the
// focus is inside, and the wheel then works with the focus on any of them. Null gives 0.
int WidgetScrollBox::isChild(const Widget *widget) const {
    return widget && (widget == this || widget == vscroll || widget == hscroll ||
                      box->isChild(widget));
}

int WidgetScrollBox::getNumChilds() const {
    return box->getNumChilds();
}

Widget *WidgetScrollBox::getChild(int num) const {
    return box->getChild(num);
}

void WidgetScrollBox::expose(float time) {
    box->expose(time);
    Widget::expose(time);
}

// The bars and the inner box are called by hand, since getChild does not list them.
void WidgetScrollBox::update(float ifps) {
    vscroll->update(ifps);
    hscroll->update(ifps);
    box->update(ifps);
    Widget::update(ifps);
}

void WidgetScrollBox::keyPress(unsigned int key) {
    vscroll->keyPress(key);
    hscroll->keyPress(key);
    box->keyPress(key);
    Widget::keyPress(key);
}

int WidgetScrollBox::getKeyActivity(unsigned int key) const {
    return vscroll->getKeyActivity(key) || hscroll->getKeyActivity(key) ||
           box->getKeyActivity(key);
}

/* Layout.
 */

int WidgetScrollBox::get_border_width() const {
    // Both halves of the frame together; the view starts half of this in from the outer corner.
    // Without a Gui there is no border size to ask for, so it counts as 0.
    return border && getGui() ? getGui()->getBorderWidth() : 0;
}

int WidgetScrollBox::get_border_height() const {
    return border && getGui() ? getGui()->getBorderHeight() : 0;
}

// The content is measured first. An axis that scrolls asks only for its requested size, one that
// does not must hold the whole content: with content 300 wide, 100 requested and a vertical bar of
// 16, the width is 116 plus the border with horizontal scrolling on, and 316 plus the border with
// it off.
void WidgetScrollBox::arrange() {
    box->arrange();
    box->expand(box->getWidth(), box->getHeight());
    vscroll->arrange();
    hscroll->arrange();
    int w = hscroll_enabled ? getRequestedWidth() : std::max(box->getWidth(), getRequestedWidth());
    int h =
        vscroll_enabled ? getRequestedHeight() : std::max(box->getHeight(), getRequestedHeight());
    // Room for a bar is reserved even if it later turns out not to be needed; update_bars then
    // gives that room to the view.
    if (vscroll_enabled && vscroll_hidden != SCROLL_BOX_NEVER)
        w += vscroll->getWidth();
    if (hscroll_enabled && hscroll_hidden != SCROLL_BOX_NEVER)
        h += hscroll->getHeight();
    resize(w + get_border_width(), h + get_border_height());
    update_bars();
}

void WidgetScrollBox::expand(int width, int height) {
    if ((getFlags() & GUI_ALIGN_OVERLAP) || !(getFlags() & GUI_ALIGN_EXPAND))
        return;
    // Expanding only grows the box. The bars must be updated before the inner box is expanded,
    // because the view size handed to it is read back from their frame sizes.
    resize(std::max(getWidth(), width), std::max(getHeight(), height));
    update_bars();
    box->expand(hscroll->getFrameSize() / SCROLL_SCALE, vscroll->getFrameSize() / SCROLL_SCALE);
}

// A bar shows when the content does not fit beside it; when both could show and the content
// fits without either, neither does.
void WidgetScrollBox::update_bars() {
    const int bw = get_border_width(), bh = get_border_height();
    const int vw = vscroll->getWidth(), hh = hscroll->getHeight();
    const int cw = box->getWidth(), ch = box->getHeight();
    // d and c are the view's width and height, starting with the room of every enabled bar taken
    // off. Each bar that stays away gives its thickness back to the other axis.
    int d = getWidth() - bw - (vscroll_enabled ? vw : 0);
    int c = getHeight() - bh - (hscroll_enabled ? hh : 0);
    hscroll_shown = vscroll_shown = 0;
    auto horizontal = [&] {
        if (hscroll_hidden == 1 && cw > d)
            hscroll_shown = 1;
        else
            c += hh;
    };
    auto vertical = [&] {
        if (vscroll_hidden == 1 && ch > c)
            vscroll_shown = 1;
        else
            d += vw;
    };
    // Deciding the bars one after the other would let each be needed only because of the other's
    // room. With a 200 by 100 box without border and bars of 16, d is 184 and c is 84; content of
    // 190 by 90 exceeds both, yet fits 200 by 100, so neither bar shows.
    if (hscroll_enabled && vscroll_enabled && hscroll_hidden && vscroll_hidden &&
        cw <= d + vw && ch <= c + hh) {
        d += vw;
        c += hh;
    } else {
        // The horizontal bar is decided first, so the vertical test sees the final height. In the
        // same box, content of 180 by 150 hides the horizontal bar, c grows to 100, and 150 still
        // exceeds it, so the vertical bar shows.
        if (hscroll_enabled)
            horizontal();
        if (vscroll_enabled)
            vertical();
    }
    const int step = scaled(getFontSize());
    hscroll->setWidth(bw + d);
    hscroll->setFrameSize(scaled(d));
    hscroll->setObjectSize(scaled(cw));
    vscroll->setHeight(bh + c);
    vscroll->setFrameSize(scaled(c));
    vscroll->setObjectSize(scaled(ch));
    for (WidgetScroll *bar : {hscroll, vscroll}) {
        bar->setStepSize(step);
        // Setting the value to itself clamps it to the new sizes. If content shrinks from 500 to
        // 300 pixels in a view of 100, an offset of 400 (12800) drops to 200 (6400); otherwise the
        // view would stay past the end.
        bar->setValue(bar->getValue());
        bar->arrange();
    }
}

/* The mouse: the scroll box's own rules here, the bars' and the content's in render, where the
 * content is seen from the view's corner.
 */

void WidgetScrollBox::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    // From here on getMouseX and getMouseY count from the view's corner. render_bar adds the half
    // border back, since the bars are placed from the outer corner.
    store_mouse(x - get_border_width() / 2, y - get_border_height() / 2);
}

// The view moves just enough to show the point; the point goes on as it lay in the view
// before, kept inside the scroll box, so that enclosing scroll boxes show it too.
Widget *WidgetScrollBox::showPosition(Widget *from, int x, int y, int horizontal,
                                      int vertical) {
    // A point from the content is in content coordinates and needs the offset taken off; one from
    // a bar is passed on without scrolling the view.
    if (from != hscroll && from != vscroll) {
        // Both distances are taken before a bar moves, and in 64 bits because the difference of
        // two ints can leave the int range. Divided by 32 they fit again.
        const long long e = scaled(x) - (long long)hscroll->getValue();
        const long long f = scaled(y) - (long long)vscroll->getValue();
        if (horizontal)
            show_along(hscroll, scaled(x), e);
        if (vertical)
            show_along(vscroll, scaled(y), f);
        x = int(e / SCROLL_SCALE);
        y = int(f / SCROLL_SCALE);
    }
    // The inner max keeps the upper bound at 0 for an empty box, as std::clamp needs its bounds in
    // order.
    x = std::clamp(x, 0, std::max(getWidth() - 1, 0));
    y = std::clamp(y, 0, std::max(getHeight() - 1, 0));
    return Widget::showPosition(from, x, y, horizontal, vertical);
}

// A point before the view lands on its start, one beyond it on its end, and one inside moves
// nothing. With value 3200, frame 6400 and point 11200, before is 8000, so the value becomes 4800.
void WidgetScrollBox::show_along(WidgetScroll *bar, int point, long long before) {
    if (before < 0)
        bar->setValue(point);
    else if (before > bar->getFrameSize())
        bar->setValue(point - bar->getFrameSize());
}

/* Drawing.
 */

void WidgetScrollBox::render() {
    render(0, 0, getWidth(), getHeight());
}

// The rectangle asked for is ignored: the view is drawn whole.
void WidgetScrollBox::render(int, int, int, int) {
    Gui *gui = getGui();
    if (gui == nullptr)
        return;
    const int bw = get_border_width(), bh = get_border_height();
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    const int a = hscroll->getFrameSize() / SCROLL_SCALE, b = vscroll->getFrameSize() / SCROLL_SCALE;
    box->expand(a, b);
    if (border) {
        setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
        beginTriangles(get_skin_texture(Gui::SKIN_BORDER));
        renderFrame(bw, bh, 0, 0, a + bw, b + bh, get_color(1));
        endTriangles();
    }
    // Read before the bars and the content handle the mouse, so that the wheel step at the end
    // goes by the focus this frame began with.
    Widget *focus = Gui::getFocus();
    const int contains_focus = focus && isChild(focus);
    WidgetFocusLoan loan(this, 1);
    // A focused bar would take the wheel for its own steps, so the wheel bits are hidden while the
    // bars run. They return before the content is drawn, which may use them first, and
    // update_wheel gets what is left.
    const int wheel = Gui::getMouseButton() & SCROLL_BOX_WHEEL;
    Gui::setMouseButton(Gui::getMouseButton() & ~wheel);
    const int vw = vscroll->getWidth(), hh = hscroll->getHeight();
    // A disabled axis keeps offset 0, whatever value its bar still holds.
    int h_offset = 0, v_offset = 0;
    if (hscroll_enabled) {
        // When both bars show, each stops short of the other and the corner between them stays
        // free.
        hscroll->setWidth(getWidth() - (vscroll_shown ? vw : 0));
        h_offset = render_bar(hscroll, hscroll_shown, 0, b + bh);
    }
    if (vscroll_enabled) {
        vscroll->setHeight(getHeight() - (hscroll_shown ? hh : 0));
        v_offset = render_bar(vscroll, vscroll_shown, a + bw, 0);
    }
    Gui::setMouseButton(Gui::getMouseButton() | wheel);
    translateTransform(bw / 2, bh / 2);
    // The view's rectangle raises the stencil count and the test limits the content to it. The
    // nested count is what lets a scroll box inside another be clipped by both.
    beginStencil();
    incrementStencil();
    stencil_rectangle(a, b);
    testStencil();
    pushTransform();
    translateTransform(-h_offset, -v_offset);
    render_content(a, b, h_offset, v_offset);
    loan.settle();
    // The drag and the wheel come after the content, so a widget inside has the first chance at
    // the press or notch. The offsets of this frame are already used, so what they change shows at
    // the next render.
    update_pan(a, b, h_offset, v_offset);
    if (contains_focus)
        update_wheel(v_offset);
    popTransform();
    // The same rectangle must be drawn again to lower the count, or widgets drawn later would meet
    // a raised stencil.
    decrementStencil();
    stencil_rectangle(a, b);
    testStencil();
    endStencil();
    popTransform();
    Widget::render();
}

int WidgetScrollBox::render_bar(WidgetScroll *bar, int shown, int x, int y) {
    // A hidden bar is still arranged and still gives its offset, so a box in mode 3 can be
    // scrolled by the wheel, by dragging or by setting the value.
    bar->arrange();
    if (shown) {
        const int before = bar->getValue();
        bar->setPosition(x, y);
        bar->updateMouse(getMouseX() + get_border_width() / 2 - x,
                         getMouseY() + get_border_height() / 2 - y);
        bar->render();
        // The bar is internal, so its movement is reported as a change of the scroll box.
        if (bar->getValue() != before)
            runCallback(GUI_CHANGED);
    }
    return bar->getValue() / SCROLL_SCALE;
}

void WidgetScrollBox::render_content(int a, int b, int h_offset, int v_offset) {
    Widget *focus = Gui::getFocus();
    const int x = getMouseX(), y = getMouseY();
    // A widget inside that holds the grab keeps getting the mouse beyond the view's edge; without
    // this, dragging a slider there would stop at the edge.
    const int held = focus && box->isChild(focus) && Gui::getMouseGrab();
    if (held || (x >= 0 && x < a && y >= 0 && y < b)) {
        // The offset turns view coordinates into content coordinates: mouse 10 at offset 100 is
        // content point 110.
        box->updateMouse(x + h_offset, y + v_offset);
        box->render(h_offset, v_offset, h_offset + a, v_offset + b);
        return;
    }
    // The content's flow children get the mouse as the box draws them.
    const MouseAway away(x + h_offset - SCROLL_BOX_NO_MOUSE, y + v_offset - SCROLL_BOX_NO_MOUSE);
    box->updateMouse(SCROLL_BOX_NO_MOUSE, SCROLL_BOX_NO_MOUSE);
    box->render(h_offset, v_offset, h_offset + a, v_offset + b);
}

// A left press on the empty view drags the content with the mouse until the release.
void WidgetScrollBox::update_pan(int a, int b, int h_offset, int v_offset) {
    if (!isFocused())
        return;
    const int buttons = Gui::getMouseButton() & SCROLL_BOX_BUTTONS;
    const int grab = Gui::getMouseGrab();
    const int x = getMouseX(), y = getMouseY();
    // Grab 2 means the content is being dragged, grab 1 that a press was taken without a drag.
    // Either ends once no button is down.
    if (grab && !buttons) {
        Gui::setMouseGrab(0);
    } else if (grab == 2) {
        Gui *top = getParentGui();
        // The content follows the mouse, so moving 5 to the right lowers the offset by 5. The bars
        // clamp but pan_x and pan_y do not: after dragging 30 past the start, the mouse must come
        // back 30 before the view moves.
        pan_x -= top ? top->getMouseDX() : 0;
        pan_y -= top ? top->getMouseDY() : 0;
        hscroll->setValue(scaled(pan_x));
        vscroll->setValue(scaled(pan_y));
    } else if (!grab && isEntered() && buttons) {
        const int inside = x >= 0 && x < a && y >= 0 && y < b;
        if ((buttons & App::BUTTON_LEFT) && inside) {
            pan_x = h_offset;
            pan_y = v_offset;
            Gui::setMouseGrab(2);
        } else {
            // Taking the grab here keeps a press on the border, or with another button, from
            // turning into a drag when the mouse later enters the view.
            Gui::setMouseGrab(1);
        }
    }
}

// The innermost scroll box around the focus takes the wheel: it draws its content, and with
// it the scroll boxes inside, before it looks.
void WidgetScrollBox::update_wheel(int v_offset) {
    const int button = Gui::getMouseButton();
    const long long lines = (long long)SCROLL_BOX_WHEEL_LINES * getFontSize();
    if (button & App::BUTTON_UP) {
        // Clearing the bit stops enclosing scroll boxes from scrolling too, even when this one is
        // already at its end. With font size 16 a notch is 64 pixels: offset 100 goes to 36, and
        // offset 40 to -24, which the bar clamps to 0.
        Gui::setMouseButton(Gui::getMouseButton() & ~App::BUTTON_UP);
        vscroll->setValue(scaled(v_offset - lines));
    }
    if (button & App::BUTTON_DOWN) {
        Gui::setMouseButton(Gui::getMouseButton() & ~App::BUTTON_DOWN);
        vscroll->setValue(scaled(v_offset + lines));
    }
}

// Drawn once to raise and once to lower the stencil count, so both calls in render must pass the
// same size.
void WidgetScrollBox::stencil_rectangle(int a, int b) {
    beginTriangles(nullptr);
    renderQuad(0, 0, a, b, vec4(1.0f));
    endTriangles();
}
