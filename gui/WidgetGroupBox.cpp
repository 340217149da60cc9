#include "gui/WidgetGroupBox.h"

#include "gui/Gui.h"
#include "gui/WidgetFocusLoan.h"
#include "gui/WidgetVBox.h"
#include "platform/App.h"

#include <algorithm>

namespace {

constexpr int GROUP_BUTTONS = App::BUTTON_LEFT | App::BUTTON_MIDDLE | App::BUTTON_RIGHT |
                              App::BUTTON_AUX_0 | App::BUTTON_AUX_1 | App::BUTTON_AUX_2 |
                              App::BUTTON_AUX_3;

} // namespace

WidgetGroupBox::WidgetGroupBox(Gui *gui, const char *title, int space_x, int space_y)
    : Widget(WIDGET_GROUPBOX, gui), text(title ? title : ""),
      box(new WidgetVBox(gui, space_x, space_y)) {
    box->setFlags(GUI_ALIGN_EXPAND);
    box->setParent(this);
}

// The inner box's children stay, without a parent.
WidgetGroupBox::~WidgetGroupBox() {
    detach(box);
    delete box;
}

/* What the inner box holds.
 */

void WidgetGroupBox::setSpace(int x, int y) {
    box->setSpace(x, y);
}

int WidgetGroupBox::getSpaceX() const {
    return box->getSpaceX();
}

int WidgetGroupBox::getSpaceY() const {
    return box->getSpaceY();
}

void WidgetGroupBox::setPadding(int left, int right, int top, int bottom) {
    box->setPadding(left, right, top, bottom);
}

int WidgetGroupBox::getPaddingLeft() const {
    return box->getPaddingLeft();
}

int WidgetGroupBox::getPaddingRight() const {
    return box->getPaddingRight();
}

int WidgetGroupBox::getPaddingTop() const {
    return box->getPaddingTop();
}

int WidgetGroupBox::getPaddingBottom() const {
    return box->getPaddingBottom();
}

void WidgetGroupBox::setStencil(int value) {
    box->setStencil(value);
}

int WidgetGroupBox::getStencil() const {
    return box->getStencil();
}

void WidgetGroupBox::setBackground(int value) {
    background = value;
    box->setBackground(value);
}

void WidgetGroupBox::addChild(Widget *widget, int flags) {
    box->addChild(widget, flags);
}

void WidgetGroupBox::removeChild(Widget *widget) {
    box->removeChild(widget);
}

void WidgetGroupBox::replaceChild(Widget *widget, Widget *old, int flags) {
    box->replaceChild(widget, old, flags);
}

int WidgetGroupBox::isChild(const Widget *widget) const {
    return widget == this || box->isChild(widget);
}

int WidgetGroupBox::getNumChilds() const {
    return box->getNumChilds();
}

Widget *WidgetGroupBox::getChild(int num) const {
    return box->getChild(num);
}

void WidgetGroupBox::expose(float time) {
    box->expose(time);
    Widget::expose(time);
}

void WidgetGroupBox::update(float ifps) {
    box->update(ifps);
    Widget::update(ifps);
}

void WidgetGroupBox::keyPress(unsigned int key) {
    box->keyPress(key);
    Widget::keyPress(key);
}

int WidgetGroupBox::getKeyActivity(unsigned int key) const {
    return box->getKeyActivity(key);
}

/* Layout: the title sits in the top edge and widens the box to leave a font size of border
 * either side of it.
 */

int WidgetGroupBox::get_title_height() const {
    if (text.empty())
        return 0;
    int tw = 0, th = 0;
    get_text_size(text.get(), tw, th);
    return th;
}

void WidgetGroupBox::arrange() {
    Gui *gui = getGui();
    box->arrange();
    int w = box->getWidth(), h = box->getHeight();
    if (!text.empty()) {
        int tw = 0, th = 0;
        get_text_size(text.get(), tw, th);
        w = std::max(w, tw + 2 * getFontSize());
        h += th;
    }
    if (gui) {
        w += gui->getBorderWidth();
        h += gui->getBorderHeight();
    }
    resize(w, h);
}

void WidgetGroupBox::expand(int width, int height) {
    Gui *gui = getGui();
    expand_frame(width, height);
    const int bw = gui ? gui->getBorderWidth() : 0, bh = gui ? gui->getBorderHeight() : 0;
    box->expand(getWidth() - bw, getHeight() - get_title_height() - bh);
}

// Without a background the group box is only a frame for the mouse.
void WidgetGroupBox::updateMouse(int x, int y) {
    store_mouse(x, y);
    if (background)
        Widget::updateMouse(x, y);
}

/* Drawing.
 */

void WidgetGroupBox::render() {
    render(0, 0, getWidth(), getHeight());
}

void WidgetGroupBox::render(int x0, int y0, int x1, int y1) {
    Gui *gui = getGui();
    if (gui == nullptr)
        return;
    const float e = get_expose();
    const int bw = gui->getBorderWidth(), bh = gui->getBorderHeight();
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    pushTransform();
    scaleTransform((e + 1.0f) * 0.5f, 0.25f * e + 0.75f);
    WidgetFocusLoan loan(this, background);
    int tw = 0, th = 0;
    if (!text.empty())
        get_text_size(text.get(), tw, th);
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(Gui::SKIN_BORDER));
    if (text.empty())
        renderFrame(bw, bh, 0, 0, getWidth(), getHeight(), get_color(1));
    else
        render_titled_frame(tw, th);
    endTriangles();
    if (!text.empty())
        render_text(getFontSize(), 0, get_font_color(get_hover_animation(), 1), text.get());
    popTransform();
    const int dx = bw / 2, dy = th + bh / 2;
    translateTransform(dx, dy);
    box->updateMouse(getMouseX() - dx, getMouseY() - dy);
    box->render(x0 - dx, y0 - dy, std::min(x1 - dx, getWidth()), std::min(y1 - dy, getHeight()));
    if (background) {
        loan.settle();
        update_grab();
    }
    popTransform();
    Widget::render();
}

// The top edge is lowered to the title's middle and broken for the title, half a font size
// clear of it on either side; the edges stretch the border image's middle texels.
void WidgetGroupBox::render_titled_frame(int tw, int th) {
    const int W = getWidth(), H = getHeight(), fs = getFontSize();
    const int bw = getGui()->getBorderWidth(), bh = getGui()->getBorderHeight();
    const int top = th / 2;
    const float e = bw > 0 ? 0.5f / float(bw) : 0.0f, f = bh > 0 ? 0.5f / float(bh) : 0.0f;
    const vec4 color = get_color(1);
    auto column = [&](int x) { return 0.5f - e + 2.0f * e * float(x) / float(std::max(W, 1)); };
    renderQuad(0, top, 0.0f, 0.0f, bw, bh + top, 0.5f, 0.5f, color);
    renderQuad(W - bw, top, 0.5f, 0.0f, W, bh + top, 1.0f, 0.5f, color);
    renderQuad(0, H - bh, 0.0f, 0.5f, bw, H, 0.5f, 1.0f, color);
    renderQuad(W - bw, H - bh, 0.5f, 0.5f, W, H, 1.0f, 1.0f, color);
    const int gap0 = fs / 2, gap1 = tw + 3 * fs / 2;
    renderQuad(bw, top, 0.5f - e, 0.0f, gap0, bh + top, column(gap0), 0.5f, color);
    renderQuad(gap1, top, column(gap1), 0.0f, W - bw, bh + top, 0.5f + e, 0.5f, color);
    renderQuad(bw, H - bh, 0.5f - e, 0.5f, W - bw, H, 0.5f + e, 1.0f, color);
    renderQuad(0, bh + top, 0.0f, 0.5f - f, bw, H - bh, 0.5f, 0.5f + f, color);
    renderQuad(W - bw, bh + top, 0.5f, 0.5f - f, W, H - bh, 1.0f, 0.5f + f, color);
}

// A focused group box with a background holds the mouse while a button is down over it.
void WidgetGroupBox::update_grab() {
    if (!isFocused())
        return;
    const int buttons = Gui::getMouseButton() & GROUP_BUTTONS;
    const int x = getMouseX(), y = getMouseY();
    if (Gui::getMouseGrab() && !buttons)
        Gui::setMouseGrab(0);
    else if (buttons && x >= 0 && x < getWidth() && y >= 0 && y < getHeight())
        Gui::setMouseGrab(1);
}
