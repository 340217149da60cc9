// The edit line's text, layout, attachments and drawing; the mouse and the keys are in
// WidgetEditLineInput.cpp.

#include "gui/WidgetEditLine.h"

#include "gui/Gui.h"
#include "gui/WidgetAttach.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSpinBox.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int EDIT_LINE_CAPACITY = 1024;
// The smallest number whose logarithm an attached slider takes.
constexpr double EDIT_LINE_LOG_MIN = 1e-6;

/* A number typed into the field reaches the attached slider or spin box: past a bound whose
 * expand flag is set it moves the bound; past a bound without it the widget clamps it and
 * writes the clamped value back into the field (which must not push it again); inside the
 * range it is taken silently.
 */
template <class Ranged>
void pushValue(Widget *field, Ranged *widget, int n, int flags) {
    int min = widget->getMinValue(), max = widget->getMaxValue();
    int below = n<min, above = n> max;
    if ((below && (flags & GUI_ATTACH_MIN_EXPAND)) || (above && (flags & GUI_ATTACH_MAX_EXPAND))) {
        widget->setCallbackEnabled(GUI_CHANGED, 0);
        if (below)
            widget->setMinValue(n);
        else
            widget->setMaxValue(n);
        widget->setValue(n);
        widget->setCallbackEnabled(GUI_CHANGED, 1);
    } else if (below || above) {
        field->setCallbackEnabled(GUI_CHANGED, 0);
        widget->setValue(n);
        field->setCallbackEnabled(GUI_CHANGED, 1);
    } else {
        widget->setCallbackEnabled(GUI_CHANGED, 0);
        widget->setValue(n);
        widget->setCallbackEnabled(GUI_CHANGED, 1);
    }
}

} // namespace

WidgetEditLine::WidgetEditLine(Gui *gui, const char *str) : Widget(WIDGET_EDITLINE, gui) {
    setWidth(getFontSize() * 4);
    setCapacity(EDIT_LINE_CAPACITY);
    setText(str);
}

void WidgetEditLine::setCapacity(int count) {
    capacity = count < 0 || count == INT_MAX ? 1 : count + 1;
    characters.assign(1, 0);
    text.clear();
    cursor = 0;
    selection = -1;
    cursor_x = 0;
    text_origin = get_text_inset();
}

void WidgetEditLine::setCursor(int position) {
    cursor = std::clamp(position, 0, length());
    selection = -1;
}

void WidgetEditLine::setSelection(int position) {
    selection = std::clamp(position, -1, length());
}

StringStack<256> WidgetEditLine::getSelectionText() const {
    if (!has_selection())
        return StringStack<256>();
    auto [from, to] = std::minmax(selection, cursor);
    std::vector<unsigned int> selected(characters.begin() + from, characters.begin() + to);
    selected.push_back(0);
    return String::unicodeToUtf8(selected.data());
}

void WidgetEditLine::clearSelectionText() {
    if (!has_selection())
        return;
    auto [from, to] = std::minmax(selection, cursor);
    characters.erase(characters.begin() + from, characters.begin() + to);
    cursor = from;
    selection = -1;
    rebuild_text();
}

void WidgetEditLine::setText(const char *str) {
    characters.clear();
    for (const char *s = str ? str : ""; *s && int(characters.size()) < capacity - 1;) {
        unsigned int code;
        s += String::utf8ToUnicode(s, code);
        // A zero decoded from an overlong sequence (C0 C0) would end the text early.
        if (code != '\n' && code != '\r' && code != 0)
            characters.push_back(code);
    }
    characters.push_back(0);
    rebuild_text();
    text_origin = get_text_inset();
    cursor_x = 0;
    selection = -1;
    cursor = length();
    runCallback(GUI_CHANGED);
    if (isCallbackEnabled(GUI_CHANGED))
        update_attaches();
}

int WidgetEditLine::get_border_width() const {
    return getGui() ? getGui()->getBorderWidth() : 0;
}

int WidgetEditLine::get_border_height() const {
    return getGui() ? getGui()->getBorderHeight() : 0;
}

void WidgetEditLine::rebuild_text() {
    text = String::unicodeToUtf8(characters.data());
}

unsigned int WidgetEditLine::get_char(int index) const {
    unsigned int code = characters[size_t(index)];
    return password && code ? PASSWORD_CHAR : code;
}

int WidgetEditLine::get_chars_width(int from, int to) const {
    int width = 0;
    for (int i = from; i < to; i++)
        width += get_glyph_width(get_char(i));
    return width;
}

void WidgetEditLine::run_callback(int event, Widget *widget) {
    if (event == GUI_FOCUS_OUT)
        update_attaches();
    Widget::run_callback(event, widget);
}

/* Attachments.
 */

WidgetSpinBox *WidgetEditLine::get_spinbox() const {
    for (int i = 0; i < getNumAttaches(); i++) {
        if (auto *spinbox = dynamic_cast<WidgetSpinBox *>(getAttachWidget(i)))
            return spinbox;
    }
    return nullptr;
}

void WidgetEditLine::step_spinbox(int step) {
    if (WidgetSpinBox *spinbox = get_spinbox())
        spinbox->setValue(
            WidgetAttach::clampRange((long long)spinbox->getValue() + step, INT_MIN, INT_MAX));
}

void WidgetEditLine::update_attaches() {
    for (int i = 0; i < getNumAttaches(); i++) {
        Widget *widget = getAttachWidget(i);
        int multiplier = getAttachMultiplier(i), flags = getAttachFlags(i);
        if (auto *slider = dynamic_cast<WidgetSlider *>(widget)) {
            double value = String::atod(text.get());
            if (flags & GUI_ATTACH_LOG10)
                value = std::log10(std::max(value, EDIT_LINE_LOG_MIN));
            pushValue(this, slider, WidgetAttach::toInt(value * multiplier), flags);
        } else if (auto *spinbox = dynamic_cast<WidgetSpinBox *>(widget)) {
            double value = String::atof(text.get());
            pushValue(this, spinbox, WidgetAttach::toInt(value * multiplier), flags);
        } else {
            WidgetAttach::reportType(this, widget);
        }
    }
}

// Attached spin boxes that overlap in the same container sit inside the field's right end.
void WidgetEditLine::arrange_attaches() {
    for (int i = 0; i < getNumAttaches(); i++) {
        Widget *widget = getAttachWidget(i);
        if (dynamic_cast<WidgetSpinBox *>(widget) && (widget->getFlags() & GUI_ALIGN_OVERLAP) &&
            widget->getParent() == getParent())
            widget->setPosition(getPositionX() + getArrangedWidth() - widget->getWidth(),
                                getPositionY() + get_border_height() / 2);
    }
}

/* Layout.
 */

void WidgetEditLine::arrange() {
    std::vector<unsigned int> shown;
    for (int i = 0; i <= length(); i++)
        shown.push_back(get_char(i));
    int width, height;
    get_unicode_size(shown.data(), width, height);
    resize(getRequestedWidth() + get_border_width(),
           height + getFontSize() / 8 + get_border_height());
    arrange_attaches();
}

void WidgetEditLine::expand(int width, int) {
    if (!(getFlags() & GUI_ALIGN_EXPAND) || (getFlags() & GUI_ALIGN_OVERLAP))
        return;
    resize(std::max(getArrangedWidth(), width), getArrangedHeight());
    arrange_attaches();
}

/* Drawing, in the field's coordinates; the text inside the border, clipped to it.
 */

void WidgetEditLine::render() {
    const float fade = get_focus_animation();
    const int inset = get_text_inset();
    const int limit = getArrangedWidth() - inset - get_border_width();
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    if (background)
        render_background(fade);
    translateTransform(get_border_width() / 2, get_border_height() / 2);
    render_clip(0);
    render_selection(fade);
    int text_end = render_characters(fade);
    render_caret(fade);
    // An unfocused, scrolled field slides back until its text ends at the right margin.
    if (!isFocused() && text_end < limit && text_origin < inset)
        text_origin = std::min(text_origin + limit - text_end, inset);
    render_clip(1);
    popTransform();
    Widget::render();
}

// The editor image holds the unfocused look in its left half, the focused in its right.
void WidgetEditLine::render_background(float fade) {
    const vec4 color = get_color(1);
    const int width = getArrangedWidth(), height = getArrangedHeight();
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(Gui::SKIN_EDITOR));
    renderQuad(0, 0, fade / 2.0f, 0.0f, width, height, fade / 2.0f + 0.5f, 1.0f, color);
    endTriangles();
    beginTriangles(get_skin_texture(Gui::SKIN_BORDER));
    renderFrame(get_border_width(), get_border_height(), 0, 0, width, height, color);
    endTriangles();
}

void WidgetEditLine::render_clip(int erase) {
    if (!erase) {
        beginStencil();
        incrementStencil();
    } else {
        decrementStencil();
    }
    beginTriangles(nullptr);
    renderQuad(0, 0, getArrangedWidth() - get_border_width(),
               getArrangedHeight() - get_border_height(), vec4(1.0f));
    endTriangles();
    testStencil();
    if (erase)
        endStencil();
}

void WidgetEditLine::render_selection(float fade) {
    if (!has_selection())
        return;
    auto [from, to] = std::minmax(selection, cursor);
    int x0 = text_origin + get_chars_width(0, from);
    int x1 = x0 + get_chars_width(from, to);
    beginTriangles(get_skin_texture(Gui::SKIN_SELECTION));
    renderQuad(x0, 0, 0.0f, 0.0f, x1, getArrangedHeight() - get_border_height(), 0.5f, 1.0f,
               get_button_color(fade, 1));
    endTriangles();
}

// Characters wholly left of the field are skipped; the walk ends at the first one starting
// right of it.
int WidgetEditLine::render_characters(float fade) {
    std::vector<unsigned int> shown;
    int x = text_origin, start = text_origin;
    for (int i = 0; i < length(); i++) {
        int width = get_glyph_width(get_char(i));
        if (x > getArrangedWidth())
            break;
        if (x + width < 0)
            start = x + width;
        else
            shown.push_back(get_char(i));
        x += width;
    }
    shown.push_back(0);
    render_unicode(start, 0, get_font_color(fade, 1), shown.data());
    return x;
}

// Visible while the integer part of three times the clock is odd: a blink of 2/3 s.
void WidgetEditLine::render_caret(float fade) {
    if (!isEnabled() || !isFocused() || !editable || getGui() == nullptr)
        return;
    vec4 color = get_font_color(fade, 1);
    color.w *= float(int(3.0f * getGui()->getTime()) % 2);
    render_text(cursor_x + (get_text_inset() - get_glyph_width('|')) / 2, 0, color, "|");
}
