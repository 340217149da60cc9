// The widget's drawing: text in its font settings, tints and animations, the Gui's batches,
// shapes, transforms and clipping, and the placing of its tooltip.

#include "gui/Widget.h"

#include "gui/Font.h"
#include "gui/FontRich.h"
#include "gui/FontWrap.h"
#include "gui/Gui.h"
#include "platform/App.h"
#include "render/resources/TextureImage.h"

#include <algorithm>
#include <vector>
#include <cmath>

namespace {

// A NaN fails the first comparison and so gives 0, which keeps a broken time from reaching a
// colour.
float clamp01(float value) {
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// The test for "no colour set" in get_text_color. Alpha counts too, so opaque black (0, 0, 0, 1)
// is still a colour of its own, while a fully zero one is replaced.
bool isZeroColor(const vec4 &color) {
    const float e = 1e-6f;
    return std::fabs(color.x) <= e && std::fabs(color.y) <= e && std::fabs(color.z) <= e &&
           std::fabs(color.w) <= e;
}

vec4 mulColor(const vec4 &a, const vec4 &b) {
    return vec4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

// Lists, trees and edit texts that fill their container show their tooltip at the mouse.
int followsMouse(int type, int flags) {
    return (type == WIDGET_LISTBOX || type == WIDGET_TREEBOX || type == WIDGET_EDITTEXT) &&
           (flags & GUI_ALIGN_EXPAND);
}

} // namespace

/* Text.
 */

void Widget::get_text_size(const char *str, int &text_width, int &text_height,
                           int keep_width) const {
    text_height = 0;
    // The width goes into the parsers by reference, so with keep_width the caller's value reaches
    // them as the layout width; otherwise they start from 0.
    if (!keep_width)
        text_width = 0;
    Font *text_font = getFont();
    // Nothing to measure is no text at all: a kept width would otherwise stay as the last
    // layout left it, and the layouts that shrink it before measuring would shrink it on.
    if (text_font == nullptr || str == nullptr) {
        text_width = 0;
        return;
    }
    // The spacings are set on the font before every measurement and every drawing, because the
    // font object keeps whatever the last user set. Measuring and drawing have to use the same
    // values, or the text would not fit the size laid out for it.
    text_font->setHSpacing(font_hspacing);
    text_font->setVSpacing(font_vspacing);
    int size = getFontSize();
    if (font_rich) {
        FontRich *rich = Gui::getFontRich();
        rich->setOutline(font_outline);
        rich->setHSpacing(font_hspacing);
        rich->setVSpacing(font_vspacing);
        rich->parse(text_font, size, 1.0f, font_wrap, getFontColor(), str, text_width,
                    text_height);
    } else if (font_wrap) {
        Gui::getFontWrap()->parse(text_font, size, getFontColor(), str, text_width, text_height);
    } else {
        // Plain text has no layout width: a font that measures nothing gives no width.
        text_width = 0;
        text_font->getSize(size, str, text_width, text_height);
    }
}

/* Rich and wrapped text carry their own colours: the widget's colour tints them only while the
 * widget is disabled. Plain text sits a quarter of the size higher, as the layouts place it.
 */
void Widget::render_text(int x, int y, const vec4 &color, const char *str, int text_width,
                         int text_height) {
    Font *text_font = getFont();
    if (text_font == nullptr || str == nullptr)
        return;
    text_font->setOutline(font_outline);
    text_font->setHSpacing(font_hspacing);
    text_font->setVSpacing(font_vspacing);
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    int size = getFontSize();
    if (font_rich) {
        FontRich *rich = Gui::getFontRich();
        rich->setOutline(font_outline);
        rich->setHSpacing(font_hspacing);
        rich->setVSpacing(font_vspacing);
        // The parser is reached through a static getter and holds one text at a time, so the text
        // is parsed again here instead of relying on the earlier measurement. The order is fixed:
        // parse, then tint, then render. The sizes are by-value parameters, so what parse writes
        // to them does not reach the caller.
        rich->parse(text_font, size, 1.0f, font_wrap, getFontColor(), str, text_width,
                    text_height);
        if (!isEnabled())
            rich->modulateColor(color);
        rich->render(x, y);
    } else if (font_wrap) {
        FontWrap *wrap = Gui::getFontWrap();
        wrap->parse(text_font, size, getFontColor(), str, text_width, text_height);
        if (!isEnabled())
            wrap->modulateColor(color);
        wrap->render(text_font, x, y);
    } else {
        render_plain(x, y, color, str);
    }
}

// Measures code points as plain text, whatever the rich and wrap settings are. Both sizes are
// cleared first, so a missing font or string gives 0 by 0.
void Widget::get_unicode_size(const unsigned int *str, int &text_width, int &text_height) const {
    text_width = text_height = 0;
    Font *text_font = getFont();
    if (text_font == nullptr || str == nullptr)
        return;
    text_font->setHSpacing(font_hspacing);
    text_font->setVSpacing(font_vspacing);
    text_font->getSize(getFontSize(), str, text_width, text_height);
}

// The counterpart of get_unicode_size: it ignores rich and wrap as well, so a text measured there
// is drawn with the same spacings here.
void Widget::render_unicode(int x, int y, const vec4 &color, const unsigned int *str) {
    Font *text_font = getFont();
    if (text_font == nullptr || str == nullptr)
        return;
    text_font->setOutline(font_outline);
    text_font->setHSpacing(font_hspacing);
    text_font->setVSpacing(font_vspacing);
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    render_plain(x, y, color, str);
}

// Shared by the UTF-8 and the code-point path. The callers have already checked the font and the
// string and set the outline, spacings and blending; only the colour is set here.
template <class Char>
void Widget::render_plain(int x, int y, const vec4 &color, const Char *str) {
    Font *text_font = getFont();
    int size = getFontSize();
    text_font->setColor(color);
    // The division is in integers: at size 16 the text moves up by 4 - 1 = 3 pixels, at size 10 by
    // 2 - 1 = 1.
    text_font->render(x, y - size / 4 + 1, size, str);
}

int Widget::get_font_height() const {
    Font *text_font = getFont();
    return text_font ? text_font->getHeight(getFontSize()) : 0;
}

// Asks for a length of half the skin image and nothing across; arrange_bar takes the thickness
// from the image itself. A horizontal bar with an image 128 wide asks for 64.
void Widget::set_bar_size(int horizontal, int hid, int vid) {
    setWidth(horizontal ? get_skin_width(hid) / 2 : 0);
    setHeight(horizontal ? 0 : get_skin_height(vid) / 2);
}

// The thickness is a quarter of the skin image, the same quarter that BAR_CELL cuts out of the
// texture. The length never falls below a quarter of the image, even when a smaller one was asked
// for.
void Widget::arrange_bar(int horizontal, int hid, int vid) {
    if (horizontal)
        resize(std::max(get_skin_width(hid) / 4, width), get_skin_height(hid) / 4);
    else
        resize(get_skin_width(vid) / 4, std::max(get_skin_height(vid) / 4, height));
}

// Grows only along the bar and never shrinks it. It starts from the arranged size, so arrange_bar
// has to run first.
void Widget::expand_bar(int horizontal, int new_width, int new_height) {
    if (!(flags & GUI_ALIGN_EXPAND) || (flags & GUI_ALIGN_OVERLAP))
        return;
    if (horizontal)
        resize(std::max(arranged_width, new_width), arranged_height);
    else
        resize(arranged_width, std::max(arranged_height, new_height));
}

// Unlike a bar, a frame takes the offered width even without GUI_ALIGN_EXPAND; only the height
// depends on the flag. A frame of 100 by 40 offered 200 by 90 becomes 200 by 40, or 200 by 90 with
// the flag.
void Widget::expand_frame(int new_width, int new_height) {
    if (flags & GUI_ALIGN_OVERLAP)
        return;
    const int h = flags & GUI_ALIGN_EXPAND ? std::max(getHeight(), new_height) : getHeight();
    resize(std::max(getWidth(), new_width), h);
}

// A missing Gui or image counts as size 0, so the layouts built on it shrink and do not fail.
int Widget::get_skin_width(int id) const {
    const TextureImage *image = gui ? gui->getSkinImage(id) : nullptr;
    return image ? image->getWidth() : 0;
}

int Widget::get_skin_height(int id) const {
    const TextureImage *image = gui ? gui->getSkinImage(id) : nullptr;
    return image ? image->getHeight() : 0;
}

Texture *Widget::get_skin_texture(int id) const {
    return gui ? gui->getTexture(id) : nullptr;
}

// The edit line adds these widths up to place its selection and to find which characters are in
// view.
int Widget::get_glyph_width(unsigned int code) const {
    Font *text_font = getFont();
    return text_font ? text_font->getWidth(getFontSize(), code) : 0;
}

int Widget::get_text_inset() const {
    return getFontSize() / 4;
}

/* Tints and animations, on the Gui clock.
 */

float Widget::get_expose() const {
    if (gui == nullptr)
        return 1.0f;
    // The time is this widget's own, even when an ancestor is the one that hides. With a speed of
    // 4, a widget is at 0.4 after 0.1 s, or at 0.6 while it or an ancestor is hiding.
    float e = (gui->getTime() - expose_time) * gui->getExposeSpeed();
    for (const Widget *above = this; above; above = above->parent) {
        if (above->hiding) {
            e = 1.0f - e;
            // Only the nearest hiding widget counts: a second inversion under nested hiding
            // ancestors would cancel the first. Clamping waits until after the loop, so a long
            // elapsed time still turns into 0 when hiding.
            break;
        }
    }
    return clamp01(e);
}

// start is the time of the last change of state. With both speeds at 2, a quarter of a second
// after the change gives 0.5 either way, rising when active and falling when not. A disabled
// widget drops to 0 at once, without a fade.
float Widget::get_animation(float start, int active) const {
    if (gui == nullptr || !isEnabled())
        return 0.0f;
    float a = gui->getTime() - start;
    return clamp01(active ? a * gui->getFadeInSpeed() : 1.0f - gui->getFadeOutSpeed() * a);
}

float Widget::get_focus_animation() const {
    // A focused widget counts as active even when the mouse is elsewhere; without the focus, the
    // mouse being on it decides.
    return get_animation(focus_time, isFocused() ? 1 : entered);
}

float Widget::get_hover_animation() const {
    return get_animation(hover_time, hovered);
}

// The widget must have a Gui here, unlike in get_expose. Brightness and alpha both take the Gui's
// factors, but exposure scales alpha alone: factors of 1 and 0.5 on a disabled, half exposed
// widget give (0.5, 0.5, 0.5, 0.25).
vec4 Widget::get_color(int active) const {
    float a = gui->getDefaultAlpha();
    if (!isEnabled() || !active)
        a *= gui->getDisabledAlpha();
    return vec4(a, a, a, a * get_expose());
}

vec4 Widget::get_focused_color(float factor, int active) const {
    // Zero alpha makes the highlight vanish under source-alpha blending, so callers can draw it
    // without asking whether the widget is enabled.
    if (!isEnabled() || !active)
        return vec4(0.0f);
    float f = gui->getFocusedAlpha();
    return vec4(f, f, f, f * factor * get_expose());
}

// The factor moves the brightness between 75 % and 100 % of the default alpha, so an idle button
// stays visible: 0 gives 0.75, 0.5 gives 0.875.
vec4 Widget::get_button_color(float factor, int active) const {
    float a = gui->getDefaultAlpha() * (0.25f * factor + 0.75f);
    if (!isEnabled() || !active)
        a *= gui->getDisabledAlpha();
    return vec4(a, a, a, a * get_expose());
}

vec4 Widget::get_text_color(const vec4 &color, float factor, int active) const {
    vec4 ret = color;
    // Only an unset colour follows the focus: it runs from the font colour at factor 0 to the
    // focused colour at 1. A colour that was given stays as it is, apart from the disabled tint
    // and the fade below.
    if (isZeroColor(ret)) {
        float k = float(gui->isFocusedEnabled()) * factor;
        vec4 base = getFontColor();
        const vec4 &focused = gui->getFocusedColor();
        ret = vec4(base.x + (focused.x - base.x) * k, base.y + (focused.y - base.y) * k,
                   base.z + (focused.z - base.z) * k, base.w + (focused.w - base.w) * k);
    }
    // While some widget holds the permanent focus, everything outside it is tinted as disabled
    // even though it is still enabled.
    Widget *permanent = gui->getPermanentFocus();
    int outside = permanent && !isInside(permanent);
    if (gui->isDisabledEnabled() && (!isEnabled() || !active || outside))
        ret = mulColor(ret, gui->getDisabledColor());
    ret.w *= gui->getDefaultAlpha() * get_expose();
    return ret;
}

vec4 Widget::get_font_color(float factor, int active) const {
    // Passes the raw member, not getFontColor(), so that an unset colour is recognised as such and
    // takes the focus blend.
    return get_text_color(font_color, factor, active);
}

/* The Gui's batches, shapes, transforms and clipping.
 */

void Widget::beginTriangles(Texture *texture) {
    // The forwarding calls from here on use the Gui without a check: a widget may draw only while
    // it has one. Shapes go between a begin and its matching end.
    gui->beginTriangles(texture);
}

void Widget::endTriangles() {
    gui->endTriangles();
}

void Widget::beginLines() {
    gui->beginLines();
}

void Widget::endLines() {
    gui->endLines();
}

void Widget::setBlendFunc(int src, int dest) {
    gui->setBlendFunc(src, dest);
}

void Widget::setBufferMask(int mask) {
    gui->setBufferMask(mask);
}

void Widget::renderQuad(int x0, int y0, int x1, int y1, const vec4 &color) {
    renderQuad(x0, y0, 0.0f, 0.0f, x1, y1, 1.0f, 1.0f, color);
}

void Widget::renderQuad(int x0, int y0, float s0, float t0, int x1, int y1, float s1, float t1,
                        const vec4 &color) {
    renderQuad(x0, y0, s0, t0, color, color, x1, y1, s1, t1, color, color);
}

// The colours run around the quad: c00 at (x0, y0), c01 at (x0, y1), c11 at (x1, y1), c10 at (x1,
// y0). The two gradients below depend on this order.
void Widget::renderQuad(int x0, int y0, float s0, float t0, const vec4 &c00, const vec4 &c01,
                        int x1, int y1, float s1, float t1, const vec4 &c11, const vec4 &c10) {
    gui->renderQuad(float(x0), float(y0), s0, t0, c00, c01, float(x1), float(y1), s1, t1, c11,
                    c10);
}

void Widget::renderHGradient(int x0, int y0, float s0, float t0, const vec4 &c0, int x1, int y1,
                             float s1, float t1, const vec4 &c1) {
    renderQuad(x0, y0, s0, t0, c0, c0, x1, y1, s1, t1, c1, c1);
}

void Widget::renderVGradient(int x0, int y0, float s0, float t0, const vec4 &c0, int x1, int y1,
                             float s1, float t1, const vec4 &c1) {
    // c1 goes to the second and third corners, both at y1, which makes the blend run from y0 to
    // y1.
    renderQuad(x0, y0, s0, t0, c0, c1, x1, y1, s1, t1, c1, c0);
}

void Widget::renderTriangle(const vec2 &p0, const vec2 &t0, const vec4 &c0, const vec2 &p1,
                            const vec2 &t1, const vec4 &c1, const vec2 &p2, const vec2 &t2,
                            const vec4 &c2) {
    gui->renderTriangle(p0, t0, c0, p1, t1, c1, p2, t2, c2);
}

void Widget::renderQuad(const vec2 &p0, const vec4 &c0, const vec2 &p1, const vec4 &c1,
                        const vec2 &p2, const vec4 &c2, const vec2 &p3, const vec4 &c3) {
    gui->renderQuad(p0, c0, p1, c1, p2, c2, p3, c3);
}

void Widget::renderLine(const vec2 &p0, const vec4 &c0, const vec2 &p1, const vec4 &c1) {
    gui->renderLine(p0, c0, p1, c1);
}

void Widget::addLinePoint(int x, int y, const vec4 &color) {
    gui->addLinePoint(float(x), float(y), color);
}

void Widget::renderLineStrip(const vec3 *points, int num, const vec4 &color) {
    gui->renderLineStrip(points, num, color);
}

void Widget::renderFan(const GuiCorner *corners, int num, const vec4 &color) {
    gui->renderFan(corners, num, color);
}

void Widget::renderBox(int a, int b, int w, int h, float s0, float t0, float s1, float t1,
                       const vec4 &color) {
    gui->renderBox(a, b, w, h, s0, t0, s1, t1, color);
}

// The frame of a full-image skin: corners from the quarters, edges stretched from the
// one-texel cross (half a texel each side of the middle); a frame thinner than a pixel takes
// the middle line.
void Widget::renderFrame(int a, int b, int x0, int y0, int x1, int y1, const vec4 &color) {
    // A corner takes half the image, so the image is taken to be 2a wide and half a texel is 0.25
    // / a. For a = 8 that is 0.03125, and the horizontal edges sample 0.46875 to 0.53125. The
    // check avoids a division by zero.
    const float e = a > 0 ? 0.25f / float(a) : 0.0f;
    const float f = b > 0 ? 0.25f / float(b) : 0.0f;
    renderQuad(x0, y0, 0.0f, 0.0f, x0 + a, y0 + b, 0.5f, 0.5f, color);
    renderQuad(x1 - a, y0, 0.5f, 0.0f, x1, y0 + b, 1.0f, 0.5f, color);
    renderQuad(x0, y1 - b, 0.0f, 0.5f, x0 + a, y1, 0.5f, 1.0f, color);
    renderQuad(x1 - a, y1 - b, 0.5f, 0.5f, x1, y1, 1.0f, 1.0f, color);
    // The four edges fill the gaps between the corners. The middle is not drawn, so a background
    // has to be drawn separately, as the edit line does before its border.
    renderQuad(x0 + a, y0, 0.5f - e, 0.0f, x1 - a, y0 + b, 0.5f + e, 0.5f, color);
    renderQuad(x0 + a, y1 - b, 0.5f - e, 0.5f, x1 - a, y1, 0.5f + e, 1.0f, color);
    renderQuad(x0, y0 + b, 0.0f, 0.5f - f, x0 + a, y1 - b, 0.5f, 0.5f + f, color);
    renderQuad(x1 - a, y0 + b, 0.5f, 0.5f - f, x1, y1 - b, 1.0f, 0.5f + f, color);
}

/* A bar along one axis: segments along it from the bar's start, each with its texture range
 * along the cell (from the cell's start); across, the whole thickness takes the cell's quarter.
 */
namespace {

struct BarSegment {
    int from, to;
    float u0, u1;
};

// All pieces share one scale: a quarter of the cap covers 1/32 of the texture and the grip, one
// cap long, covers 1/8. They are unstretched when the texture is eight caps long.
constexpr float BAR_CAP = 1.0f / 32.0f;
constexpr float BAR_END = 1.0f / 16.0f;
constexpr float BAR_GRIP = 0.25f;
constexpr float BAR_GRIP_END = 0.375f;
constexpr float BAR_CELL = 0.25f;

std::vector<BarSegment> barSegments(int cap, int length) {
    std::vector<BarSegment> segments{{0, cap / 4, 0.0f, BAR_CAP}};
    // Below one and a half caps the grip would run into the end pieces. With a cap of 32 the limit
    // is 48, where the grip starts at 24 - 16 = 8, just where the first end piece stops. A length
    // of 40 gives 0..8, 8..32 and 32..40.
    if (length < 3 * cap / 2) {
        segments.push_back({cap / 4, length - cap / 4, BAR_CAP, BAR_CAP});
    } else {
        const int grip = length / 2 - cap / 2;
        // Equal texture coordinates at both ends stretch a single line of the texture, so the fill
        // shows no pattern at any length. For a cap of 32 and a length of 100 the pieces meet at
        // 8, 34, 66 and 92.
        segments.push_back({cap / 4, grip, BAR_CAP, BAR_CAP});
        segments.push_back({grip, length / 2 + cap / 2, BAR_GRIP, BAR_GRIP_END});
        segments.push_back({length / 2 + cap / 2, length - cap / 4, BAR_CAP, BAR_CAP});
    }
    segments.push_back({length - cap / 4, length, BAR_CAP, BAR_END});
    return segments;
}

} // namespace

void Widget::renderHBar(int a, int b, int x, int y, int l, float s, float t, const vec4 &color) {
    for (const BarSegment &segment : barSegments(a, l))
        renderQuad(x + segment.from, y, s + segment.u0, t, x + segment.to, y + b, s + segment.u1,
                   t + BAR_CELL, color);
}

// The vertical bar swaps the roles: b is the cap along the bar and a the thickness.
void Widget::renderVBar(int a, int b, int x, int y, int l, float s, float t, const vec4 &color) {
    for (const BarSegment &segment : barSegments(b, l))
        renderQuad(x, y + segment.from, s, t + segment.u0, x + a, y + segment.to, s + BAR_CELL,
                   t + segment.u1, color);
}

void Widget::renderTrack(int horizontal, int from, int to, int cap, int thickness, float across,
                         const vec4 &c0, const vec4 &c1) {
    // The two caps keep an eighth of the texture each and the middle stretches the remaining three
    // quarters.
    const int stops[4] = {from, from + cap, to - cap, to};
    const float texture[4] = {0.0f, 0.125f, 0.875f, 1.0f};
    auto mix = [&](int at) {
        // Colours are taken at the stops, so the gradient runs evenly over all three quads. From 0
        // to 200 with a cap of 20, the stops 0, 20, 180 and 200 mix at 0, 0.1, 0.9 and 1. An empty
        // track takes c0 and avoids dividing by zero.
        float f = to > from ? float(at - from) / float(to - from) : 0.0f;
        return vec4(c0.x + (c1.x - c0.x) * f, c0.y + (c1.y - c0.y) * f,
                    c0.z + (c1.z - c0.z) * f, c0.w + (c1.w - c0.w) * f);
    };
    for (int i = 0; i < 3; i++) {
        if (horizontal)
            renderHGradient(stops[i], 0, texture[i], across, mix(stops[i]), stops[i + 1],
                            thickness, texture[i + 1], across + 0.25f, mix(stops[i + 1]));
        else
            renderVGradient(0, stops[i], across, texture[i], mix(stops[i]), thickness,
                            stops[i + 1], across + 0.25f, texture[i + 1], mix(stops[i + 1]));
    }
}

void Widget::pushTransform() {
    // Each push needs its pop, or the translations made in between carry over to whatever is drawn
    // next.
    gui->pushTransform();
}

void Widget::popTransform() {
    gui->popTransform();
}

void Widget::mulTransform(const mat4 &m) {
    gui->mulTransform(m);
}

void Widget::translateTransform(int x, int y) {
    gui->translateTransform(x, y);
}

void Widget::scaleTransform(float x, float y) {
    gui->scaleTransform(x, y);
}

// WidgetEditLine::render_clip shows the order for clipping: begin, increment, draw the mask, test,
// draw the content, then decrement, draw the same mask again, test and end. The two masks have to
// cover the same area for the count to return to its old value.
void Widget::beginStencil() {
    gui->beginStencil();
}

void Widget::endStencil() {
    gui->endStencil();
}

void Widget::enableStencil() {
    gui->enableStencil();
}

void Widget::disableStencil() {
    gui->disableStencil();
}

void Widget::incrementStencil() {
    gui->incrementStencil();
}

void Widget::decrementStencil() {
    gui->decrementStencil();
}

void Widget::testStencil() {
    gui->testStencil();
}

/* The drawing slots: the base only places the tooltip.
 */

void Widget::render() {
    // A widget that overrides this has to call the base as well to keep its tooltip.
    // WidgetEditLine does so after popping its transform.
    place_tooltip();
}

void Widget::render(int, int, int, int) {
    // The rectangle is ignored and the virtual render() is called, so a widget that overrides only
    // that one is still drawn.
    render();
}

/* The tooltip shows once the mouse rested on the widget for the tooltip time without a button:
 * below the widget (at the mouse for lists, trees and edit texts that fill their container),
 * kept inside the Gui's width, above the widget when it would pass the Gui's bottom.
 */
void Widget::place_tooltip() {
    Gui *top = getParentGui();
    if (tooltip.empty() || top == nullptr)
        return;
    // A press disarms the tooltip, and it is armed again only once the mouse is off the widget
    // with nothing grabbed. After a click it therefore stays away until the mouse leaves and
    // returns.
    if (Gui::getMouseButton())
        tooltip_armed = 0;
    else if (!Gui::getMouseGrab() && !entered)
        tooltip_armed = 1;
    if (!tooltip_armed || !entered || get_time() - focus_time <= top->getToolTipTime()) {
        // Forgetting the place makes the next showing compute it afresh, as the widget or its text
        // may have changed by then.
        tooltip_x = tooltip_y = TOOLTIP_UNPLACED;
        return;
    }
    int follow = followsMouse(type, flags);
    // A tooltip below the widget is placed once and then stays put; one at the mouse is placed
    // again on each call.
    if (follow || tooltip_x == TOOLTIP_UNPLACED) {
        FontRich *rich = Gui::getFontRich();
        // The rich text parser still has the settings of the last widget that used it, so they are
        // cleared before measuring.
        rich->setOutline(0);
        rich->setHSpacing(0);
        rich->setVSpacing(0);
        int s = top->getToolTipSize(), w = 0, h = 0;
        if (top->getFont())
            rich->parse(top->getFont(), s, 1.0f, 0, top->getToolTipColor(), tooltip.get(), w, h);
        const TextureImage *box = top->getSkinImage(Gui::SKIN_TOOLTIP);
        int hw = box ? box->getWidth() / 2 : 0, hh = box ? box->getHeight() / 2 : 0;
        int x = top->getMouseX() - w / 2;
        int y = follow ? top->getMouseY() + s / 2 + 16
                       : getScreenPositionY() + arranged_height + s / 2;
        // The left margin is applied last and wins when the text is too wide. In a Gui 800 wide
        // with hw = 8, a text 100 wide starts at 692 at most; one 900 wide gives -108 first and
        // then 8.
        x = std::max(std::min(x, top->getWidth() - hw - w), hw);
        // With a Gui 600 high, s = 16, hh = 8 and h = 20, a widget at 570 that is 20 high gives y
        // = 598; 626 passes the bottom, so the tooltip moves to 570 - 8 - 20 = 542.
        if (y + hh + h > top->getHeight())
            y = getScreenPositionY() - s / 2 - h;
        tooltip_x = x;
        tooltip_y = y;
        // Moving the mouse takes a following tooltip away at once, since the check below sees the
        // cleared flag, and it stays away until the mouse has left the widget.
        if (follow && (top->getMouseDX() || top->getMouseDY()))
            tooltip_armed = 0;
    }
    if (tooltip_armed)
        top->setToolTip(tooltip_x, tooltip_y, tooltip.get());
}
