#include "gui/Widget.h"

#include "gui/Font.h"
#include "gui/Gui.h"
#include "platform/Ffp.h"
#include "render/resources/TextureImage.h"

#include <algorithm>

Widget::Widget(int type, Gui *gui)
    : type(type), gui(gui), font_size(gui->getDefaultSize()), font_color(gui->getDefaultColor()) {}

Widget::~Widget() {
    if (gui)
        gui->forget(this);
    delete font;
}

void Widget::setPosition(int x, int y) {
    position_x = x;
    position_y = y;
}

void Widget::setWidth(int value) {
    width = request_width = value > 0 ? value : 0;
}

void Widget::setHeight(int value) {
    height = request_height = value > 0 ? value : 0;
}

void Widget::resize(int new_width, int new_height) {
    width = std::max(new_width, request_width);
    height = std::max(new_height, request_height);
}

void Widget::setFont(const char *name) {
    delete font;
    font = name && *name ? gui->create_font(name) : nullptr;
}

void Widget::setFontSize(int size) {
    font_size = size > 0 ? size : 0;
}

void Widget::setFocus() {
    gui->setFocus(this);
}

void Widget::setPermanentFocus() {
    gui->setPermanentFocus(this);
}

void Widget::removeFocus() {
    if (gui->getFocus() == this)
        gui->setFocus(nullptr);
    if (gui->getPermanentFocus() == this)
        gui->setPermanentFocus(nullptr);
}

int Widget::isChild(const Widget *) const {
    return 0;
}

void Widget::update(float) {}

void Widget::checkCallbacks(int, int) {}

int Widget::keyPress(unsigned int) {
    return 0;
}

void Widget::keyPressUnicode(unsigned int) {}

int Widget::getKeyActivity(unsigned int) const {
    return 0;
}

void Widget::raise(Widget *) {}

void Widget::arrange() {}

void Widget::expand(int new_width, int new_height) {
    width = std::max(width, new_width);
    height = std::max(height, new_height);
}

void Widget::render() {}

Font *Widget::getTextFont() const {
    return font ? font : gui->getFont();
}

void Widget::get_text_size(const char *str, int &text_width, int &text_height) const {
    text_width = text_height = 0;
    if (Font *text_font = getTextFont())
        text_font->getSize(font_size, str, text_width, text_height);
}

template <typename Char>
void Widget::render_any_text(int x, int y, const vec4 &color, const Char *str) {
    Font *text_font = getTextFont();
    if (text_font == nullptr)
        return;
    text_font->setColor(color);
    text_font->setOutline(font_outline);
    text_font->begin(gui->getWidth(), gui->getHeight());
    text_font->render(x + gui->translate_x, y + gui->translate_y, font_size, str);
    text_font->end();
}

void Widget::render_text(int x, int y, const vec4 &color, const char *str) {
    render_any_text(x, y, color, str);
}

void Widget::render_text(int x, int y, const vec4 &color, const unsigned int *str) {
    render_any_text(x, y, color, str);
}

int Widget::get_glyph_width(unsigned int code) const {
    Font *text_font = getTextFont();
    return text_font ? text_font->getWidth(font_size, code) : 0;
}

void Widget::beginTriangles(TextureImage *texture) {
    gui->bind_texture(texture ? texture->getTexture() : nullptr);
    Ffp::beginTriangles();
}

void Widget::endTriangles() {
    Ffp::endTriangles();
    gui->bind_texture(nullptr);
}

void Widget::beginLines() {
    gui->bind_texture(nullptr);
    Ffp::beginLines();
}

void Widget::endLines() {
    Ffp::endLines();
}

void Widget::addLinePoint(int x, int y, const vec4 &color) {
    // Every second point closes a line.
    if (Ffp::getNumVertices() % 2 == 0)
        Ffp::addLineIndices(1);
    Ffp::addVertex(float(x + gui->translate_x), float(y + gui->translate_y), 0.0f);
    Ffp::setColor(color.x, color.y, color.z, color.w);
}

void Widget::addRectangle(int x0, int y0, int x1, int y1, const vec4 &color) {
    const int corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const float texcoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Ffp::addQuadIndices(1);
    for (int i = 0; i < 4; i++) {
        Ffp::addVertex(float(corners[i][0] + gui->translate_x),
                       float(corners[i][1] + gui->translate_y), 0.0f);
        Ffp::setTexCoord(texcoords[i], 2);
        Ffp::setColor(color.x, color.y, color.z, color.w);
    }
}

void Widget::setBlendFunc(int src, int dest) {
    gui->setBlendFunc(src, dest);
}

void Widget::beginTranslate(int x, int y) {
    gui->translate(x, y);
}

void Widget::endTranslate(int x, int y) {
    gui->translate(-x, -y);
}
