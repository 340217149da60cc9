/*
 * Turns the integer value of a slider or spin box into text for its attached widgets, and moves
 * that value within its range. A format is parsed to its end before it reaches the formatter,
 * because the conversion found decides whether an int or a double is passed. writeAttaches scales
 * the value for an attachment, formats it and hands it to a label or an edit line; changeValue
 * stores a new value and raises the event.
 */
#include "gui/WidgetAttach.h"

#include "corelib/Log.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetLabel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int FORMAT_MAX_DIGITS = 3;

// Skips up to FORMAT_MAX_DIGITS digits; null when there are more.
const char *skipDigits(const char *s) {
    // The limit is tested on meeting a digit: "123" passes, "1234" gives null at its fourth digit,
    // and no digits at all is accepted.
    for (int i = 0; String::isdigit(*s); s++, i++) {
        if (i == FORMAT_MAX_DIGITS)
            return nullptr;
    }
    return s;
}

// The conversion byte of the one conversion starting after '%', or 0 when it is refused.
char parseConversion(const char *&s) {
    // strchr also matches the terminating zero, so testing *s first keeps the scan inside the
    // string.
    while (*s && std::strchr("-+ #0", *s))
        s++;
    if ((s = skipDigits(s)) == nullptr)
        return 0;
    if (*s == '.' && (s = skipDigits(s + 1)) == nullptr)
        return 0;
    char conversion = *s;
    if (conversion == 0 || !std::strchr("diuoxXfFeEgGaA", conversion))
        return 0;
    s++;
    return conversion;
}

// The conversion byte of an accepted format, 0 for a refused one.
char formatConversion(const char *format) {
    if (format == nullptr)
        return 0;
    char found = 0;
    for (const char *s = format; *s;) {
        if (*s++ != '%')
            continue;
        if (*s == '%') {
            s++;
            continue;
        }
        char conversion = parseConversion(s);
        // "%d%%" is accepted, while "%d %d" stops here at its second conversion. A failed parse
        // can leave s null, so the scan must not go on.
        if (conversion == 0 || found)
            return 0;
        found = conversion;
    }
    return found;
}

} // namespace

int WidgetAttach::isFormat(const char *format) {
    return formatConversion(format) != 0;
}

StringStack<256> WidgetAttach::format(const char *format, double value) {
    char conversion = formatConversion(format);
    if (conversion == 0)
        return String::format(DEFAULT_FORMAT, toInt(value));
    if (std::strchr("diuoxX", conversion))
        return String::format(format, toInt(value));
    return String::format(format, value);
}

int WidgetAttach::toInt(double value) {
    if (std::isnan(value))
        return 0;
    // Casting a double outside the int range is undefined, so both ends are cut off before the
    // cast.
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

int WidgetAttach::clampRange(long long value, int min, int max) {
    long long low = std::min(min, max), high = std::max(min, max);
    return int(value < low ? low : value > high ? high : value);
}

int WidgetAttach::changeValue(Widget *owner, int &value, long long next, int min, int max) {
    int clamped = clampRange(next, min, max);
    if (clamped == value)
        return 0;
    // Stored before the event is raised, so that a callback reading the value finds the new one.
    value = clamped;
    owner->runCallback(GUI_CHANGED);
    return 1;
}

void WidgetAttach::writeEditLine(WidgetEditLine *line, const char *text) {
    line->setCallbackEnabled(GUI_CHANGED, 0);
    line->setText(text);
    line->setCallbackEnabled(GUI_CHANGED, 1);
    line->runCallback(GUI_PRESSED);
}

void WidgetAttach::writeAttaches(Widget *owner, int value) {
    const int slider = owner->getType() == WIDGET_SLIDER;
    for (int i = 0; i < owner->getNumAttaches(); i++) {
        Widget *widget = owner->getAttachWidget(i);
        const int multiplier = owner->getAttachMultiplier(i);
        // Value 7 with multiplier 2 gives 3.5, which "%d" shows as 3 and "%.1f" as 3.5.
        double shown = multiplier == 1 ? double(value) : double(value) / multiplier;
        // Value 200 with multiplier 100 gives 10^2 = 100.
        if (slider && (owner->getAttachFlags(i) & GUI_ATTACH_LOG10))
            shown = std::pow(10.0, double(value) / multiplier);
        StringStack<256> text = format(owner->getAttachFormat(i), shown);
        auto *label = slider ? dynamic_cast<WidgetLabel *>(widget) : nullptr;
        auto *line = dynamic_cast<WidgetEditLine *>(widget);
        if (label)
            label->setText(text.get());
        else if (line)
            writeEditLine(line, text.get());
        else
            reportType(owner, widget);
    }
}

void WidgetAttach::reportType(const Widget *owner, const Widget *widget) {
    Log::error("%s::update_attaches(): can't handle attach to %s\n", owner->getTypeName(),
               widget->getTypeName());
}
