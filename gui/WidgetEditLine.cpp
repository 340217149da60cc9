#include "gui/WidgetEditLine.h"

#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>

namespace {

constexpr float EDIT_LINE_BACKGROUND_ALPHA = 0.25f;
constexpr float EDIT_LINE_SELECTION_ALPHA = 0.5f;

} // namespace

WidgetEditLine::WidgetEditLine(Gui *gui, const char *str) : Widget(WIDGET_EDITLINE, gui) {
    setText(str);
}

void WidgetEditLine::setText(const char *str) {
    text.clear();
    for (const char *s = str ? str : ""; *s;) {
        unsigned int code;
        s += String::utf8ToUnicode(s, code);
        text.push_back(code);
    }
    cursor = int(text.size());
    selection = -1;
    changed();
}

void WidgetEditLine::setCursor(int position) {
    cursor = std::clamp(position, 0, int(text.size()));
}

void WidgetEditLine::setSelection(int position) {
    selection = position < 0 ? -1 : std::min(position, int(text.size()));
}

// Printable characters are all but the control characters and the named keys' codes.
int WidgetEditLine::isPrintable(unsigned int key) {
    return key >= 32 && key != 127 && (key < App::KEY_ESC || key >= App::NUM_KEYS);
}

int WidgetEditLine::isEditing(unsigned int key) {
    switch (key) {
    case App::KEY_BACKSPACE:
    case App::KEY_DELETE:
    case App::KEY_LEFT:
    case App::KEY_RIGHT:
    case App::KEY_HOME:
    case App::KEY_END:
        return 1;
    default:
        return 0;
    }
}

int WidgetEditLine::getKeyActivity(unsigned int key) const {
    return isFocused() && (isPrintable(key) || isEditing(key));
}

int WidgetEditLine::removeSelection() {
    if (selection < 0 || selection == cursor) {
        selection = -1;
        return 0;
    }
    auto [from, to] = std::minmax(selection, cursor);
    text.erase(text.begin() + from, text.begin() + to);
    cursor = from;
    selection = -1;
    return 1;
}

// Tab and accelerators first, as for every widget; then the edit, while focused.
void WidgetEditLine::keyPress(unsigned int key) {
    Widget::keyPress(key);
    if (isFocused() && edit(key))
        changed();
}

int WidgetEditLine::edit(unsigned int key) {
    int size = int(text.size());
    if (isPrintable(key)) {
        removeSelection();
        text.insert(text.begin() + cursor++, key);
    } else if (key == App::KEY_BACKSPACE) {
        if (!removeSelection() && cursor > 0)
            text.erase(text.begin() + --cursor);
    } else if (key == App::KEY_DELETE) {
        if (!removeSelection() && cursor < size)
            text.erase(text.begin() + cursor);
    } else if (isEditing(key)) {
        selection = -1;
        if (key == App::KEY_LEFT)
            cursor = std::max(cursor - 1, 0);
        else if (key == App::KEY_RIGHT)
            cursor = std::min(cursor + 1, size);
        else
            cursor = key == App::KEY_HOME ? 0 : size;
        return 0;
    } else {
        return 0;
    }
    return 1;
}

void WidgetEditLine::changed() {
    std::vector<unsigned int> terminated(text);
    terminated.push_back(0);
    utf8 = String::unicodeToUtf8(terminated.data()).get();
}

// At least one font size high; as wide as was set, since the container stretches the line.
void WidgetEditLine::arrange() {
    resize(0, getFontSize());
}

void WidgetEditLine::expand(int width, int height) {
    resize(std::max(getArrangedWidth(), width), std::max(getArrangedHeight(), height));
}

int WidgetEditLine::offset(int position) const {
    int x = 0;
    for (int i = 0; i < position; i++)
        x += get_glyph_width(text[size_t(i)]);
    return x;
}

void WidgetEditLine::render() {
    vec4 color = getFontColor();
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    beginTriangles(nullptr);
    if (background) {
        vec4 back = color;
        back.w *= EDIT_LINE_BACKGROUND_ALPHA;
        renderQuad(0, 0, getWidth(), getHeight(), back);
    }
    if (selection >= 0 && selection != cursor) {
        vec4 selected = color;
        selected.w *= EDIT_LINE_SELECTION_ALPHA;
        auto [from, to] = std::minmax(selection, cursor);
        renderQuad(offset(from), 0, offset(to), getHeight(), selected);
    }
    endTriangles();
    render_text(0, 0, color, getText());
    if (isFocused()) {
        int x = offset(cursor);
        beginLines();
        addLinePoint(x, 0, color);
        addLinePoint(x, getHeight(), color);
        endLines();
    }
    popTransform();
    Widget::render();
}
