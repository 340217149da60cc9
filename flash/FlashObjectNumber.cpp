#include "flash/FlashObjectNumber.h"

#include "flash/FlashFunction.h"

#include <algorithm>
#include <cmath>

namespace {

const char *const FLASH_DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";

FlashObjectNumber *flashNumber(const FlashRef<FlashObject> &self) {
    return static_cast<FlashObjectNumber *>(self.get());
}

// floor(value) in the radix. Each digit divides the magnitude by the radix, so even the
// largest double ends after about a thousand digits.
StringStack<256> flashRadixText(double value, int radix) {
    double v = std::floor(value);
    double magnitude = std::fabs(v);
    String digits;
    while (magnitude >= 1.0) {
        int digit = int(std::fmod(magnitude, double(radix)));
        digits.append(FLASH_DIGITS[digit]);
        magnitude = std::floor(magnitude / radix);
    }
    if (v < 0.0)
        digits.append('-');
    StringStack<256> text;
    for (int i = digits.size() - 1; i >= 0; i--)
        text.append(digits[i]);
    return text;
}

FlashVariable flash_number_to_string(const FlashRef<FlashObject> &self,
                                     const Vector<FlashVariable> &arguments) {
    const FlashObjectNumber *number = flashNumber(self);
    if (arguments.size() != 1 || !std::isfinite(number->getValue()))
        return FlashVariable(number->getText());
    int radix = std::clamp(arguments[0].getIntSafe(), 2, 36);
    return FlashVariable(flashRadixText(number->getValue(), radix));
}

FlashVariable flash_number_value_of(const FlashRef<FlashObject> &self) {
    return FlashVariable(flashNumber(self)->getValue());
}

void buildNumberNatives(FlashNatives &table) {
    table.add("toString", makeFlashFunction<52>(&flash_number_to_string));
    table.add("valueOf", makeFlashFunction<50>(&flash_number_value_of));
}

FlashSharedNatives number_natives(&buildNumberNatives);

} // namespace

FlashObjectNumber::FlashObjectNumber(Flash *movie, double value)
    : FlashObject(TYPE_NUMBER, movie), value(value) {
    setNatives(number_natives.acquire());
}

FlashObjectNumber::FlashObjectNumber(Flash *movie, const Vector<FlashVariable> &arguments)
    : FlashObjectNumber(movie, arguments.size() == 1 ? arguments[0].getDoubleSafe() : 0.0) {}

FlashObjectNumber::~FlashObjectNumber() {
    setNatives(nullptr);
    number_natives.release();
}

StringStack<256> FlashObjectNumber::getText() const {
    return String::format("%lg", value);
}
