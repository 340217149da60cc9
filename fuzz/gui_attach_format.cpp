// Fuzz target of attachment formats: after two option bytes (multiplier, flags) and four
// values of four bytes, the rest is a format that a slider and a spin box then use to write
// the values into an attached label and edit line. A format the exchange cannot use falls
// back to "%d"; every value writes some text, except where the format itself writes none for
// the value 0 (an integer conversion of precision 0, as in C).

#include "fuzz/FuzzInput.h"
#include "gui/WidgetAttach.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSpinBox.h"
#include "render/core/NULLGui.h"

#include <climits>
#include <cstring>

namespace {

constexpr int FUZZ_ATTACH_VALUES = 4;

int fuzzInt(FuzzInput &input) {
    unsigned int value = 0;
    for (int i = 0; i < 4; i++)
        value = value << 8 | input.byte();
    return int(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int multiplier = static_cast<signed char>(input.byte());
    int flags = input.byte() & (GUI_ATTACH_LOG10 | GUI_ATTACH_MIN_EXPAND | GUI_ATTACH_MAX_EXPAND);
    int values[FUZZ_ATTACH_VALUES];
    for (int &value : values)
        value = fuzzInt(input);
    std::string format = input.rest();

    NULLGui gui;
    WidgetSlider slider(&gui, INT_MIN, INT_MAX, 0);
    WidgetSpinBox spinbox(&gui, INT_MIN, INT_MAX, 0);
    WidgetLabel label(&gui);
    WidgetEditLine line(&gui);
    slider.addAttach(&label, format.c_str(), multiplier, flags);
    slider.addAttach(&line, format.c_str(), multiplier, flags);
    spinbox.addAttach(&line, format.c_str(), multiplier, flags);
    FUZZ_CHECK(WidgetAttach::isFormat(slider.getAttachFormat(0)));
    FUZZ_CHECK(std::strcmp(slider.getAttachFormat(0), label.getAttachFormat(0)) == 0);
    const bool zero_is_empty = WidgetAttach::format(slider.getAttachFormat(0), 0.0)[0] == '\0';
    for (int value : values) {
        slider.setValue(value);
        FUZZ_CHECK(slider.getValue() == value);
        FUZZ_CHECK(label.getText()[0] != '\0' || zero_is_empty);
        spinbox.setValue(value);
        FUZZ_CHECK(line.getText()[0] != '\0' || zero_is_empty);
    }
    return 0;
}
