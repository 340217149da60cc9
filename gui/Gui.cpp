#include "gui/Gui.h"

#include "corelib/Log.h"
#include "gui/Font.h"
#include "gui/Widget.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "platform/Ffp.h"
#include "render/resources/TextureImage.h"

#include <algorithm>
#include <cstring>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of six or eight hexadecimal digits; false for any other text.
bool readColor(const char *str, unsigned char (&rgba)[4]) {
    if (str == nullptr)
        return false;
    if (*str == '#')
        str++;
    size_t length = strlen(str);
    if (length != 6 && length != 8)
        return false;
    rgba[3] = 255;
    for (size_t i = 0; i < length; i += 2) {
        int high = hexDigit(str[i]), low = hexDigit(str[i + 1]);
        if (high < 0 || low < 0)
            return false;
        rgba[i / 2] = (unsigned char)(high * 16 + low);
    }
    return true;
}

} // namespace

// The default text colour, #ddddff.
Gui::Gui() : default_color(221.0f / 255.0f, 221.0f / 255.0f, 1.0f, 1.0f) {}

// The shared focus must not outlive the widgets that leave with this GUI.
Gui::~Gui() {
    if (isChild(focus))
        focus = nullptr;
    for (const Child &child : children)
        child.widget->gui = nullptr;
    for (CachedTexture &cached : textures)
        delete cached.texture;
    delete font;
}

int Gui::init() {
    delete font;
    font = create_font((path + "font.ttf").get());
    return 1;
}

void Gui::setSize(int new_width, int new_height) {
    width = new_width > 0 ? new_width : 0;
    height = new_height > 0 ? new_height : 0;
}

void Gui::destroy(int) {
    if (font)
        font->clear();
    for (CachedTexture &cached : textures)
        cached.texture->destroyTexture();
}

void Gui::update(float ifps) {
    for (size_t i = 0; i < children.size(); i++)
        children[i].widget->update(ifps);
    if (!mouse_enabled)
        return;
    if (Widget *widget = getChildAt(mouse_x, mouse_y))
        widget->checkCallbacks(mouse_x - widget->getPositionX(), mouse_y - widget->getPositionY());
}

// The GUI handles the buttons pressed over one of its children or while a widget grabs the
// pointer; the others are the engine's.
void Gui::setMouse(int x, int y, int buttons, int) {
    mouse_x = x;
    mouse_y = y;
    mouse_button = mouse_grab || getChildAt(x, y) ? buttons : 0;
}

Widget *Gui::getChildAt(int x, int y) const {
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        Widget *widget = child->widget;
        int wx = x - widget->getPositionX(), wy = y - widget->getPositionY();
        if (wx >= 0 && wy >= 0 && wx < widget->getWidth() && wy < widget->getHeight())
            return widget;
    }
    return nullptr;
}

void Gui::beginFrame(int new_width, int new_height) {
    setSize(new_width, new_height);
    for (const Child &child : children)
        child.widget->arrange();
}

void Gui::endFrame() {
    translate_x = translate_y = 0;
}

int Gui::keyPress(unsigned int key) {
    return focus ? focus->keyPress(key) : 0;
}

// The child that holds the focus has the character first; every other child sees it too, so
// that a widget without the focus (a closed console running key bindings) can act on it.
void Gui::keyPressUnicode(unsigned int key) {
    std::vector<Child> receivers = children;
    auto holder = std::find_if(receivers.begin(), receivers.end(), [this](const Child &c) {
        return focus && (c.widget == focus || c.widget->isChild(focus));
    });
    Widget *first = holder != receivers.end() ? holder->widget : focus;
    if (first)
        first->keyPressUnicode(key);
    for (const Child &child : receivers) {
        if (child.widget != first && isChild(child.widget))
            child.widget->keyPressUnicode(key);
    }
}

int Gui::getKeyActivity(unsigned int key) const {
    return focus ? focus->getKeyActivity(key) : 0;
}

void Gui::addChild(Widget *widget, int flags) {
    if (widget == nullptr || isChild(widget))
        return;
    // Overlapping children follow the others, so that they are drawn above them.
    if (flags & GUI_ALIGN_OVERLAP)
        children.push_back({widget, flags});
    else
        children.insert(std::find_if(children.begin(), children.end(),
                                     [](const Child &c) { return c.flags & GUI_ALIGN_OVERLAP; }),
                        {widget, flags});
}

void Gui::removeChild(Widget *widget) {
    std::erase_if(children, [widget](const Child &c) { return c.widget == widget; });
}

int Gui::isChild(const Widget *widget) const {
    return widget != nullptr &&
           std::any_of(children.begin(), children.end(), [widget](const Child &c) {
               return c.widget == widget || c.widget->isChild(widget);
           });
}

void Gui::raise(Widget *widget) {
    auto child = std::find_if(children.begin(), children.end(),
                              [widget](const Child &c) { return c.widget == widget; });
    if (child == children.end() || !(child->flags & GUI_ALIGN_OVERLAP))
        return;
    std::rotate(child, child + 1, children.end());
}

Widget *Gui::getChild(int num) const {
    return num >= 0 && num < getNumChildren() ? children[size_t(num)].widget : nullptr;
}

void Gui::forget(const Widget *widget) {
    std::erase_if(children, [widget](const Child &c) { return c.widget == widget; });
    if (focus == widget)
        focus = nullptr;
    if (permanent_focus == widget)
        permanent_focus = nullptr;
}

vec4 Gui::getColor(const char *str) {
    vec4 color(1.0f, 0.0f, 0.0f, 1.0f);
    if (!parseColor(str, color))
        Log::error("Gui::getColor(): bad color format \"%s\"\n", str ? str : "");
    return color;
}

int Gui::parseColor(const char *str, vec4 &color) {
    unsigned char rgba[4];
    if (!readColor(str, rgba))
        return 0;
    color = vec4(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    return 1;
}

TextureImage *Gui::loadTexture(const char *name) {
    if (name == nullptr)
        name = "";
    for (CachedTexture &cached : textures) {
        if (!cached.name.empty() && !strcmp(cached.name.get(), name)) {
            cached.references++;
            return cached.texture;
        }
    }
    Image image;
    if (!image.load(name))
        image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    TextureImage *texture = create_texture(image, 0);
    textures.push_back({String(name), texture, 1});
    return texture;
}

TextureImage *Gui::createTexture(const Image &image) {
    TextureImage *texture = create_texture(image, 0);
    textures.push_back({String(), texture, 1});
    return texture;
}

void Gui::releaseTexture(TextureImage *texture) {
    auto cached = std::find_if(textures.begin(), textures.end(),
                               [texture](const CachedTexture &c) { return c.texture == texture; });
    if (cached == textures.end()) {
        Log::error("Gui::releaseTexture(): unknown texture\n");
        return;
    }
    if (--cached->references > 0)
        return;
    delete cached->texture;
    textures.erase(cached);
}

void Gui::render() {
    Ffp *ffp = Ffp::get();
    if (ffp == nullptr)
        return;
    ffp->enable(0);
    ffp->setOrtho(width, height);
    setBlendFunc(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    // A child may leave the GUI while drawing; the copy keeps the order of this frame.
    std::vector<Child> drawn = children;
    for (const Child &child : drawn) {
        if (isChild(child.widget))
            renderChild(child.widget, child.widget->getPositionX(), child.widget->getPositionY());
    }
    setBlendFunc(BLEND_NONE, BLEND_NONE);
    ffp->disable();
}

void Gui::render(int x, int y, int buttons, int show) {
    setMouse(x, y, buttons, !show);
    render();
}

void Gui::renderChild(Widget *widget, int x, int y) {
    translate(x, y);
    widget->render();
    translate(-x, -y);
}

// A GUI drawn in the world places every widget through its material.
void Gui::translate(int x, int y) {
    translate_x += x;
    translate_y += y;
    if (material != nullptr)
        material->setTransform(::translate(float(translate_x), float(translate_y), 0.0f));
}
