/*
 * Draws and runs a framed window whose children live in a private content box, to which the child
 * calls are forwarded. In a frame, update moves the blend and float factors, arrange sizes the
 * window from the content, the user's size and the collapse, and render places the window, applies
 * a running drag, then draws the frame, the title and the content. Only after the content has had
 * the mouse does render look for edges and new grabs, so children come before the window. The
 * Gui's mouse grab value tells which gesture is running, while drag_x, drag_y, user_width and
 * user_height carry its unclamped state from frame to frame.
 */
#include "gui/WidgetWindow.h"

#include "gui/Gui.h"
#include "gui/WidgetFocusLoan.h"
#include "gui/WidgetVBox.h"
#include "math/Transform.h"
#include "platform/App.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The band render () draws: everything.
constexpr int WINDOW_EVERYWHERE = 1000000;
// While one of these buttons is down a grab goes on; when none is, move_and_size ends it.
constexpr int WINDOW_BUTTONS = App::BUTTON_LEFT | App::BUTTON_MIDDLE | App::BUTTON_RIGHT |
                               App::BUTTON_AUX_0 | App::BUTTON_AUX_1 | App::BUTTON_AUX_2 |
                               App::BUTTON_AUX_3;
// Grab values: a press that holds the window, one that moves it, and the edge bits of sizing.
constexpr int WINDOW_HELD = 1;
// Held and moving stay below the edge bits, so testing a grab for an edge never matches them.
constexpr int WINDOW_MOVING = 2;
// The edges are separate bits, so a corner is a sum: top and right together are 16 + 128 = 144.
constexpr int WINDOW_TOP = 16;
constexpr int WINDOW_BOTTOM = 32;
constexpr int WINDOW_LEFT = 64;
constexpr int WINDOW_RIGHT = 128;
// How far in from the window's edges a press sizes it.
constexpr int WINDOW_EDGE = 6;
// Factors are compared with limits just short of 1 and 0, so that rounding does not keep a
// finished animation on the slower path.
constexpr float WINDOW_ONE = 0.999999f;
constexpr float WINDOW_NONE = 1e-6f;

float windowClamp(float value, float low, float high) {
    return value > low ? (value < high ? value : high) : low;
}

// A k of 0 gives a, and 1 gives b.
vec4 windowMix(const vec4 &a, const vec4 &b, float k) {
    return a + (b - a) * k;
}

} // namespace

// The Gui's colours while the window draws, kept to be put back.
struct WidgetWindow::Colors {
    Gui *gui;
    vec4 color, focused, disabled;
    float alpha;

    // All four settings are saved before the early return, because the destructor puts them back
    // whether or not they were changed.
    Colors(Gui *gui, float blend) : gui(gui) {
        color = gui->getDefaultColor();
        focused = gui->getFocusedColor();
        disabled = gui->getDisabledColor();
        alpha = gui->getDefaultAlpha();
        if (!gui->isTransparentEnabled())
            return;
        const vec4 &clear = gui->getTransparentColor();
        gui->setDefaultColor(windowMix(clear, color, blend));
        gui->setFocusedColor(windowMix(clear, focused, blend));
        gui->setDisabledColor(windowMix(clear, disabled, blend));
        // With a transparent alpha of 0.5, a default of 1 and a blend of 0.5, the window draws at
        // 0.75.
        gui->setDefaultAlpha(gui->getTransparentAlpha() + (alpha - gui->getTransparentAlpha()) *
                                                              blend);
    }
    ~Colors() {
        gui->setDefaultColor(color);
        gui->setFocusedColor(focused);
        gui->setDisabledColor(disabled);
        gui->setDefaultAlpha(alpha);
    }
};

WidgetWindow::WidgetWindow(Gui *gui, const char *str, int space_x, int space_y)
    : WidgetWindow(WIDGET_WINDOW, gui, str, space_x, space_y) {}

WidgetWindow::WidgetWindow(int type, Gui *gui, const char *str, int space_x, int space_y)
    : Widget(type, gui), text(str ? str : ""), box(new WidgetVBox(gui, space_x, space_y)),
      focus_child(this) {
    // The box expands so that it fills the height arrange offers it. Its parent is the window, but
    // it is in no child list, so the window has to update, lay out and draw it itself.
    box->setFlags(GUI_ALIGN_EXPAND);
    box->setParent(this);
    window_transform.setIdentity();
}

// The content box's children stay, without a parent.
WidgetWindow::~WidgetWindow() {
    // The box is taken off the window before it is deleted, so that it has no parent to leave
    // while the window is being destroyed.
    detach(box);
    delete box;
}

void WidgetWindow::setTitleable(int value) {
    // Any change of this setting opens the window. The time far in the past makes the collapse
    // animation count as finished, so the full height is there at once.
    titleable = value;
    collapsed = 0;
    collapse_time = -1e9f;
}

/* What the content box holds.
 */

void WidgetWindow::setSpace(int x, int y) {
    box->setSpace(x, y);
}

int WidgetWindow::getSpaceX() const {
    return box->getSpaceX();
}

int WidgetWindow::getSpaceY() const {
    return box->getSpaceY();
}

void WidgetWindow::setPadding(int left, int right, int top, int bottom) {
    box->setPadding(left, right, top, bottom);
}

int WidgetWindow::getPaddingLeft() const {
    return box->getPaddingLeft();
}

int WidgetWindow::getPaddingRight() const {
    return box->getPaddingRight();
}

int WidgetWindow::getPaddingTop() const {
    return box->getPaddingTop();
}

int WidgetWindow::getPaddingBottom() const {
    return box->getPaddingBottom();
}

void WidgetWindow::addChild(Widget *widget, int flags) {
    box->addChild(widget, flags);
}

void WidgetWindow::removeChild(Widget *widget) {
    box->removeChild(widget);
}

void WidgetWindow::replaceChild(Widget *widget, Widget *old, int flags) {
    box->replaceChild(widget, old, flags);
}

int WidgetWindow::isChild(const Widget *widget) const {
    // The window counts as its own child, so a focus on the window itself also passes the tests
    // that ask whether the focus is inside.
    return widget == this || box->isChild(widget);
}

int WidgetWindow::getNumChilds() const {
    return box->getNumChilds();
}

Widget *WidgetWindow::getChild(int num) const {
    return box->getChild(num);
}

void WidgetWindow::expose(float time) {
    // Box and window are exposed at the same time; render_content relies on their expose factors
    // being equal.
    box->expose(time);
    Widget::expose(time);
}

void WidgetWindow::keyPress(unsigned int key) {
    box->keyPress(key);
    Widget::keyPress(key);
}

int WidgetWindow::getKeyActivity(unsigned int key) const {
    return box->getKeyActivity(key);
}

/* The frame: the factors, then the content box.
 */

void WidgetWindow::update(float ifps) {
    Gui *gui = getGui();
    const int holds = isChild(Gui::getFocus());
    const float in = ifps * gui->getFadeInSpeed(), out = ifps * gui->getFadeOutSpeed();
    // A blendable window without the focus fades towards the transparent colours, others towards
    // their own. With ifps 0.1 and a fade-in speed of 2, each frame adds 0.2.
    blend = windowClamp(blend + (!blendable || holds ? in : -out), 0.0f, 1.0f);
    // The float effect runs the other way: it grows to at most 0.5 while a floatable window lacks
    // the focus, and shrinks once the focus is inside.
    float_factor = windowClamp(float_factor + (!floatable || holds ? -in : out), 0.0f, 0.5f);
    // Outside a drag the drag position follows the real one, so the next drag starts where the
    // window stands.
    if (!isFocused() || Gui::getMouseGrab() == 0) {
        moved = 0;
        drag_x = getPositionX();
        drag_y = getPositionY();
    }
    box->update(ifps);
    Widget::update(ifps);
}

int WidgetWindow::get_skin_w() const {
    return get_skin_width(Gui::SKIN_WINDOW);
}

int WidgetWindow::get_skin_h() const {
    return get_skin_height(Gui::SKIN_WINDOW);
}

float WidgetWindow::get_collapse() const {
    // The share of the content height that is shown: 1 when open, 0 when collapsed, in between
    // while the animation runs.
    return get_animation(collapse_time, !collapsed);
}

/* Layout: the content, at least the size the user gave it when sizeable, shortened by the
 * collapse, under the title, inside the frame.
 */

void WidgetWindow::arrange() {
    title_width = title_height = 0;
    box->arrange();
    // The content's own size is taken before the box is expanded; resize_edge needs it as the
    // limit below which the window stops shrinking.
    min_width = box->getWidth();
    min_height = box->getHeight();
    int width = min_width, height = min_height;
    if (!text.empty())
        get_text_size(text.get(), title_width, title_height);
    if (sizeable) {
        // A requested size includes the frame, so that is taken off: 300 with a skin image 64 wide
        // leaves 268. The request is then cleared, or it would undo the user's sizing at every
        // later arrange.
        if (getRequestedWidth()) {
            user_width = getRequestedWidth() - get_skin_w() / 2;
            setWidth(0);
        }
        if (getRequestedHeight()) {
            user_height = getRequestedHeight() - get_skin_h() - title_height;
            setHeight(0);
        }
        // A user size below the content's own has no effect here, though user_width and
        // user_height keep it.
        width = std::max(width, user_width);
        height = std::max(height, user_height);
    }
    // Only the content shrinks with the collapse; the title is added afterwards and keeps its
    // height.
    if (titleable)
        height = int(float(height) * get_collapse());
    width = std::max(width, title_width);
    height += title_height;
    box->expand(width, height - title_height);
    // The frame takes a quarter of the image's width on each side and half its height at the top
    // and bottom. For an image of 64 by 32, content of 200 by 100 and a title 20 high, the window
    // is 232 by 152.
    resize(width + get_skin_w() / 2, height + get_skin_h());
}

/* The mouse, mapped back through the float effect; a change of size raises GUI_PRESSED.
 */

void WidgetWindow::updateMouse(int x, int y) {
    if (float_factor > WINDOW_NONE) {
        const vec2 at = getFloatInverse(window_transform, getWidth(), getHeight(), float(x),
                                        float(y));
        // Rounding down keeps a point just outside the window outside: -0.5 becomes -1, where a
        // plain cast would give 0.
        x = int(std::floor(at.x));
        y = int(std::floor(at.y));
    }
    Widget::updateMouse(x, y);
    // Sizes are compared with those last seen, so a change made by the layout raises the callback
    // as well as one made by dragging.
    if (getWidth() != seen_width || getHeight() != seen_height) {
        runCallback(GUI_PRESSED);
        seen_width = getWidth();
        seen_height = getHeight();
    }
}

/* Drawing.
 */

void WidgetWindow::render() {
    render(-WINDOW_EVERYWHERE, -WINDOW_EVERYWHERE, WINDOW_EVERYWHERE, WINDOW_EVERYWHERE);
}

// At least m pixels of the window stay inside the area.
void WidgetWindow::keep_reachable(int &x, int &y, int x0, int y0, int x1, int y1) const {
    // With m = 16, a window 200 wide in an area from 0 to 800 may stand anywhere from -184 to 784.
    // The margin comes from the image's width for both axes.
    const int m = get_skin_w() / 4;
    const int low_x = x0 + m - getWidth(), high_x = x1 - m - x0;
    const int low_y = y0 + m - getHeight(), high_y = y1 - m - y0;
    x = x < low_x ? low_x : std::min(x, high_x);
    y = y < low_y ? low_y : std::min(y, high_y);
}

// A floating window drifts back inside the area by a part of the way each frame.
void WidgetWindow::drift(int &x, int &y, int x0, int y0, int x1, int y1) const {
    // The bounds are those of the window as last drawn: window_transform still holds the previous
    // frame's float effect, because render resets it after this call.
    vec2 low(1e30f), high(-1e30f);
    for (const vec2 &corner : {vec2(0.0f), vec2(float(getWidth()), 0.0f),
                               vec2(0.0f, float(getHeight())),
                               vec2(float(getWidth()), float(getHeight()))}) {
        const vec4 p = window_transform * vec4(corner.x, corner.y, 0.0f, 1.0f);
        // The transform can be a perspective one, so points are divided by w, unless it is too
        // close to 0.
        const float w = std::fabs(p.w) > WINDOW_NONE ? p.w : 1.0f;
        low = vec2(std::min(low.x, p.x / w), std::min(low.y, p.y / w));
        high = vec2(std::max(high.x, p.x / w), std::max(high.y, p.y / w));
    }
    auto toward = [this](int at, int target) {
        // At a factor of 0.5, a distance of 100 shrinks by 50, then by 25. The cast drops
        // fractions, so the drift stops once a step is less than a pixel.
        return at + int(float(target - at) * float_factor);
    };
    const int tx = x < x0 - int(low.x) ? x0 - int(low.x) : std::min(x, x1 - int(high.x) - x0);
    const int ty = y < y0 - int(low.y) ? y0 - int(low.y) : std::min(y, y1 - int(high.y) - y0);
    x = toward(x, tx);
    y = toward(y, ty);
}

// Dragging an edge changes the user's content size; the left or top edge also moves the
// window, only while the size is above the content's own (the slack), when moveable.
void WidgetWindow::resize_edge(int edge_low, int edge_high, int delta, int &user, int minimum,
                               int &origin) {
    const int grab = Gui::getMouseGrab();
    if (grab & edge_low) {
        // Slack is how far the user's size lies above the minimum, negative once the mouse has
        // gone past it. With user 150 and minimum 100, a left edge dragged by 80 moves the origin
        // by only 50 and leaves user at 70. Dragged back by 50, the first 30 only make up the
        // shortfall, so the origin moves by -20 and user is 120; the right edge has stayed in
        // place.
        const int slack = user - minimum;
        if (moveable) {
            if (delta <= 0) {
                if (slack > 0)
                    origin += delta;
                else if (delta < slack)
                    origin += delta - slack;
            } else if (delta < slack) {
                origin += delta;
            } else if (slack > 0) {
                origin += slack;
            }
        }
        // The size changes even when the window is not moveable; its origin then stays and the
        // opposite edge moves instead.
        user -= delta;
    }
    if (grab & edge_high)
        user += delta;
}

void WidgetWindow::set_edge_cursor(Widget *widget, int grab) {
    // Opposite corners share a diagonal, so two of the four pairs are tested and the others take
    // the second cursor. Without an edge bit the cursor is left alone.
    const int across = grab & (WINDOW_LEFT | WINDOW_RIGHT);
    const int along = grab & (WINDOW_TOP | WINDOW_BOTTOM);
    if (across && along)
        widget->setMouseCursor(grab == (WINDOW_RIGHT | WINDOW_TOP) ||
                                       grab == (WINDOW_LEFT | WINDOW_BOTTOM)
                                   ? GUI_CURSOR_NESW
                                   : GUI_CURSOR_NWSE);
    else if (across)
        widget->setMouseCursor(GUI_CURSOR_WIDTH);
    else if (along)
        widget->setMouseCursor(GUI_CURSOR_HEIGHT);
}

void WidgetWindow::move_and_size(int x0, int y0, int x1, int y1) {
    if (!isFocused() || Gui::getMouseGrab() == 0)
        return;
    if (!(Gui::getMouseButton() & WINDOW_BUTTONS)) {
        // The callback runs before the grab is cleared, so a handler can still read which gesture
        // has ended.
        runCallback(GUI_RELEASED);
        Gui::setMouseGrab(0);
        return;
    }
    Gui *top = getParentGui();
    const int dx = top ? top->getMouseDX() : 0, dy = top ? top->getMouseDY() : 0;
    // The grab is kept in a local because the callback on the next line may change it.
    const int grab = Gui::getMouseGrab();
    runCallback(GUI_PRESSED);
    if (grab == WINDOW_MOVING) {
        // The drag position adds up the raw mouse steps. Clamping and snapping work on a copy
        // further down, so a snapped window comes loose once the mouse has gone far enough.
        drag_x += dx;
        drag_y += dy;
        // Once set, this lasts until the drag ends, so a press without movement does not show the
        // move cursor.
        moved |= dx != 0 || dy != 0;
        if (moved)
            setMouseCursor(GUI_CURSOR_MOVE);
    } else if (grab != WINDOW_HELD) {
        if (grab & (WINDOW_LEFT | WINDOW_RIGHT)) {
            resize_edge(WINDOW_LEFT, WINDOW_RIGHT, dx, user_width, min_width, drag_x);
            // The new size is laid out at once, because the clamping below uses the window's width
            // and height.
            arrange();
        }
        if (grab & (WINDOW_TOP | WINDOW_BOTTOM)) {
            resize_edge(WINDOW_TOP, WINDOW_BOTTOM, dy, user_height, min_height, drag_y);
            arrange();
        }
        set_edge_cursor(this, grab);
    }
    // A window in the flow is placed by its container, so only an overlapping one takes the drag
    // position.
    if (!(getFlags() & GUI_ALIGN_OVERLAP))
        return;
    int x = drag_x, y = drag_y;
    keep_reachable(x, y, x0, y0, x1, y1);
    if (grab == WINDOW_MOVING && snap_distance > 0) {
        const int right = x1 - x0 - getWidth(), bottom = y1 - y0 - getHeight();
        // With a snap distance of 10, an x of 7 becomes 0 and an x of 12 stays. The far edge is
        // tested second, so it wins when both are within reach.
        if (std::abs(x) < snap_distance)
            x = 0;
        if (std::abs(right - x) < snap_distance)
            x = right;
        if (std::abs(y) < snap_distance)
            y = 0;
        if (std::abs(bottom - y) < snap_distance)
            y = bottom;
    }
    setPosition(x, y);
}

void WidgetWindow::render(int x0, int y0, int x1, int y1) {
    Gui *gui = getGui();
    if (gui == nullptr)
        return;
    int x = getPositionX(), y = getPositionY();
    // The position is corrected before the drag is applied; a running drag of an overlapping
    // window then replaces it with its own clamped one.
    keep_reachable(x, y, x0, y0, x1, y1);
    if (float_factor > WINDOW_NONE)
        drift(x, y, x0, y0, x1, y1);
    setPosition(x, y);
    move_and_size(x0, y0, x1, y1);
    pushTransform();
    // The position is read again here, since move_and_size may have changed it.
    translateTransform(getPositionX(), getPositionY());
    window_transform.setIdentity();
    if (float_factor > WINDOW_NONE) {
        window_transform = getFloatTransform(getPositionX(), getPositionY(), getWidth(),
                                             getHeight(), x0, y0, x1, y1, float_factor);
        mulTransform(window_transform);
    }
    {
        // The block limits how long the blended colours last: they are put back at its end, before
        // the base class renders.
        Colors colors(gui, blend);
        // The root makes the growth quick at first: an expose factor of 0.0625 already gives half
        // the size.
        const float appear = std::pow(get_expose(), 0.25f);
        const int w = getWidth(), h = getHeight();
        // Appearing, the frame grows from the window's middle.
        pushTransform();
        if (appear < WINDOW_ONE) {
            const int sw = int(float(w) * appear), sh = int(float(h) * appear);
            // At half size a window 200 wide draws a frame of 100, shifted by 50 to stay centred.
            translateTransform((w - sw) / 2, (h - sh) / 2);
            render_frame(sw, sh, title_height, get_color(1));
        } else {
            render_frame(w, h, title_height, get_color(1));
        }
        popTransform();
        if (!text.empty()) {
            const int m = get_skin_w() / 4;
            const int tx = text_align == GUI_ALIGN_CENTER ? (w - title_width) / 2
                           : text_align == GUI_ALIGN_LEFT ? m
                           : text_align == GUI_ALIGN_RIGHT ? w - m - title_width
                                                           : 0;
            pushTransform();
            scaleTransform(appear, appear);
            // A quarter of the image's height down is where render_frame starts the title band.
            render_text(tx, get_skin_h() / 4, get_font_color(get_focus_animation(), 1),
                        text.get());
            popTransform();
        }
        render_content(appear, titleable ? get_collapse() : 1.0f, title_height);
        Widget *focus = Gui::getFocus();
        // The last focused child is remembered, so that it can get the focus back when the window
        // itself ends up holding it.
        if (focus && focus != this && isChild(focus))
            focus_child = focus;
        // The edges are found before the grab, which uses them to choose between sizing and
        // moving.
        hover_edges();
        grab_mouse();
        // The child is looked for among the window's before it is used: it may be gone.
        if (isFocused() && Gui::getMouseGrab() == 0 && focus_child != this &&
            isChild(focus_child))
            focus_child->setFocus();
        // In a collapsed window the focus stays on the window itself, so a child that is not shown
        // does not keep it.
        if (collapsed && isChild(Gui::getFocus()))
            setFocus();
    }
    popTransform();
    Widget::render();
}

/* The two-variant frame of the skin's window image: its left half with a title, its right half
 * without; corners, a title band and borders at the image's pixel sizes, the rest stretched
 * from single texels; the background image over the content.
 */
void WidgetWindow::render_frame(int w, int h, int title_h, const vec4 &color) {
    const int ws = get_skin_w(), hs = get_skin_h(), m = ws / 4;
    // Horizontally the title variant uses 0 to 0.5 of the image and the plain one 0.5 to 1; um is
    // the middle of the chosen half.
    const float u0 = text.empty() ? 0.5f : 0.0f, u1 = u0 + 0.5f, um = u0 + 0.25f;
    // Half a texel on each side of a middle line makes the stretched parts sample a span one texel
    // wide, so they show no gradient from the borders.
    const float du = ws > 0 ? 0.5f / float(ws) : 0.0f, dv = hs > 0 ? 0.5f / float(hs) : 0.0f;
    const float us[4] = {u0, um - du, um + du, u1};
    const int xs[4] = {0, m, w - m, w};
    // Rows: the top border, the title band, the band under the title, the content, the bottom.
    const int ys[6] = {0, hs / 4, hs / 4 + title_h, hs / 2 + title_h, h - hs / 2, h};
    const float vs[6][2] = {{0.0f, 0.25f}, {0.25f - dv, 0.25f + dv}, {0.25f, 0.5f},
                            {0.5f - dv, 0.5f + dv}, {0.5f, 1.0f}};
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(Gui::SKIN_WINDOW));
    for (int row = 0; row < 5; row++) {
        // Rows without height are skipped: the title band without a title, and the content row
        // when the window is fully collapsed.
        if (ys[row + 1] <= ys[row])
            continue;
        for (int column = 0; column < 3; column++) {
            const float s0 = column == 1 ? us[1] : us[column == 0 ? 0 : 2];
            const float s1 = column == 1 ? us[2] : us[column == 0 ? 1 : 3];
            renderQuad(xs[column], ys[row], s0, vs[row][0], xs[column + 1], ys[row + 1], s1,
                       vs[row][1], color);
        }
    }
    endTriangles();
    beginTriangles(get_skin_texture(Gui::SKIN_BACKGROUND));
    renderQuad(m, hs / 2 + title_h, w - m, h - hs / 2, color);
    endTriangles();
}

// The content box at the content origin, lent the focus, shrunk by the appearing and the
// collapse; while floating it sees no mouse.
void WidgetWindow::render_content(float appear, float collapse, int title_h) {
    // This origin matches the borders that arrange adds and render_frame draws; the three have to
    // change together.
    const int m = get_skin_w() / 4, top = get_skin_h() / 2 + title_h;
    pushTransform();
    translateTransform(m, top);
    WidgetFocusLoan loan(this, 1);
    // A fully collapsed window neither draws its content nor passes it the mouse.
    if (!titleable || collapse > WINDOW_NONE) {
        if (appear < WINDOW_ONE) {
            // The content box appears with the window: its expose factor is the window's.
            const float e = get_expose();
            scaleTransform(appear, appear);
            // The box also scales itself by its expose factor. This divides that growth out, so
            // only the window's own scale remains: at e = 0.5, by 0.75 and 0.875.
            scaleTransform(1.0f / ((e + 1.0f) * 0.5f), 1.0f / (e * 0.25f + 0.75f));
        }
        if (collapse < WINDOW_ONE)
            scaleTransform(1.0f, collapse);
        if (float_factor > WINDOW_NONE)
            box->updateMouse(-WINDOW_EVERYWHERE, -WINDOW_EVERYWHERE);
        else
            box->updateMouse(getMouseX() - m, getMouseY() - top);
        // Only when nothing is animated is the box given its exact rectangle, which lets it skip
        // children outside it.
        if (appear > WINDOW_ONE && collapse > WINDOW_ONE && float_factor < WINDOW_NONE)
            box->render(0, 0, box->getWidth(), box->getHeight());
        else
            box->render();
    }
    // The loan is settled before render goes on to the edges and the grab, which both depend on
    // who holds the focus.
    loan.settle();
    popTransform();
}

// The edges under the mouse of a sizeable window that may take it.
void WidgetWindow::hover_edges() {
    // The edges are worked out anew each frame and stay 0 during a grab; by then the grab value
    // itself carries them.
    edges = 0;
    Widget *focus = Gui::getFocus();
    Gui *gui = getGui();
    Widget *overlapped = gui ? gui->getOverlappedFocus() : nullptr;
    if (!sizeable || !isEnabled() || Gui::getMouseGrab() != 0 ||
        !((focus && isInside(focus)) || (overlapped && isInside(overlapped))))
        return;
    const int x = getMouseX(), y = getMouseY(), w = getWidth(), h = getHeight();
    if (x < 0 || x >= w || y < 0 || y >= h)
        return;
    // In a window 200 wide, x from 0 to 5 is the left edge and 194 to 199 the right one. In a very
    // narrow window the left edge wins.
    if (x < WINDOW_EDGE)
        edges |= WINDOW_LEFT;
    else if (x >= w - WINDOW_EDGE)
        edges |= WINDOW_RIGHT;
    // A collapsed window can be sized only across, since its height is not the user's.
    if (!collapsed) {
        if (y < WINDOW_EDGE)
            edges |= WINDOW_TOP;
        else if (y >= h - WINDOW_EDGE)
            edges |= WINDOW_BOTTOM;
    }
    set_edge_cursor(this, edges);
}

// A double click collapses a titleable window; a press takes the mouse: at an edge to size,
// else to move (or only to hold a window that is not moveable).
void WidgetWindow::grab_mouse() {
    Gui *gui = getGui();
    const int button = Gui::getMouseButton();
    const int x = getMouseX(), y = getMouseY();
    const int inside = x >= 0 && x < getWidth() && y >= 0 && y < getHeight();
    if ((button & App::BUTTON_DCLICK) && isChild(Gui::getFocus()) && inside) {
        // The double click is used up here, but the other button bits remain, so the same press
        // can still start a grab below.
        Gui::setMouseButton(button & ~App::BUTTON_DCLICK);
        runCallback(GUI_DOUBLE_CLICKED);
        Gui::setMouseGrab(0);
        if (titleable) {
            collapsed = !collapsed;
            // The animation starts from this moment; arrange and render_content both read it
            // through get_collapse.
            collapse_time = gui->getTime();
        }
    }
    auto reset = [this]() {
        // A gesture has to start from what is on screen. The height is taken over only from a
        // fully open window; otherwise the shortened box would replace the height to return to on
        // opening.
        drag_x = getPositionX();
        drag_y = getPositionY();
        user_width = box->getWidth();
        if (get_collapse() > WINDOW_ONE)
            user_height = box->getHeight();
    };
    if (!isFocused()) {
        reset();
        return;
    }
    // The grab is read again because the double click above may have ended it. A running grab is
    // never replaced by a new press.
    if (!inside || Gui::getMouseGrab() != 0 || !(Gui::getMouseButton() & WINDOW_BUTTONS))
        return;
    if (Gui::getMouseButton() & App::BUTTON_LEFT) {
        reset();
        // Edges come first, so a press in a corner sizes both ways even when the window is
        // moveable.
        Gui::setMouseGrab(edges ? edges : moveable ? WINDOW_MOVING : WINDOW_HELD);
        raise(this);
    } else {
        // Other buttons hold the mouse without moving or sizing the window.
        Gui::setMouseGrab(WINDOW_HELD);
    }
}
