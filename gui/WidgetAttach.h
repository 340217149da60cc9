/* WidgetAttach: how attached widgets exchange their value.
 *
 * Sliders and spin boxes write their value as text into attached labels and edit lines; an
 * edit line reads its number back into them. An attachment format is literal text, "%%" and
 * exactly one integer (d i u o x X) or floating (f F e E g G a A) conversion with flags
 * (- + space # 0), a width and a precision of at most three digits each; nothing else reaches
 * the formatter, so a format from a UI file or a script can neither read past its one argument
 * nor read it as another type. The conversion decides the argument: an integer one gets the
 * value truncated toward zero and saturated to the int range, a floating one the double.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "corelib/String.h"

class Widget;
class WidgetEditLine;

class WidgetAttach {
public:
    // The format of an attachment that names none or a refused one.
    static constexpr const char *DEFAULT_FORMAT = "%d";

    static int isFormat(const char *format);
    // The text of the value in a format that isFormat accepts.
    static StringStack<256> format(const char *format, double value);
    // Truncated toward zero into the int range; NaN gives 0.
    static int toInt(double value);
    // Into min .. max, or max .. min when min >= max.
    static int clampRange(long long value, int min, int max);
    // Moves the value of a slider or a spin box to next clamped into its range: 1 when that
    // changed it, after raising GUI_CHANGED.
    static int changeValue(Widget *owner, int &value, long long next, int min, int max);
    // Writes the value of a slider or a spin box into the widgets attached to it, in list
    // order: the slider's labels and edit lines (GUI_ATTACH_LOG10 showing 10^(value / m)), the
    // spin box's edit lines (value / m); the others are reported.
    static void writeAttaches(Widget *owner, int value);
    // The error of an attachment its owner cannot handle.
    static void reportType(const Widget *owner, const Widget *widget);

private:
    // Writes into an edit line without it writing back, then raises GUI_PRESSED on it.
    static void writeEditLine(WidgetEditLine *line, const char *text);
};
