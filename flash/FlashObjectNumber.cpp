#include "flash/FlashObjectNumber.h"

#include "flash/FlashFunction.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

FlashVariable flash_number_to_string(FlashSelf self, FlashArguments args) {
    auto *number = static_cast<FlashObjectNumber *>(self.get());
    double v = std::floor(number->getValue());
    if (args.size() != 1 || !std::isfinite(v))
        return FlashVariable(number->getText().get());
    int radix = std::clamp(args[0].getIntSafe(), 2, 36);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    // At most 1024 digits: a finite double is below 2^1024.
    for (double rest = std::fabs(v); rest >= 1.0; rest = std::floor(rest / radix))
        text += digits[static_cast<int>(std::fmod(rest, double(radix)))];
    if (v < 0.0)
        text += '-';
    std::reverse(text.begin(), text.end());
    return FlashVariable(text.c_str());
}

FlashVariable flash_number_value_of(FlashSelf self) {
    return FlashVariable(static_cast<FlashObjectNumber *>(self.get())->getValue());
}

void flashNumberNatives(FlashObjectNatives &table) {
    table.add("toString", flashFunction(flash_number_to_string));
    table.add("valueOf", flashFunction(flash_number_value_of));
}

FlashSharedNatives flash_number_natives(flashNumberNatives);

} // namespace

FlashObjectNumber::FlashObjectNumber(Flash *movie, double value)
    : FlashObject(TYPE_NUMBER, movie), value(value) {
    setNatives(flash_number_natives.acquire());
}

FlashObjectNumber::FlashObjectNumber(Flash *movie, const Vector<FlashVariable> &args)
    : FlashObjectNumber(movie, args.size() == 1 ? args[0].getDoubleSafe() : 0.0) {}

FlashObjectNumber::~FlashObjectNumber() {
    setNatives(nullptr);
    flash_number_natives.release();
}

StringStack<256> FlashObjectNumber::getText() const {
    return String::format("%lg", value);
}

int FlashObjectNumber::getNumObjects() {
    return flash_number_natives.getCount();
}
