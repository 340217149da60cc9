/*
 * Wraps one double as a script object and writes it as text, either in short decimal form or as
 * whole digits in a chosen radix. The constructors take the shared native table and the destructor
 * gives it back; toString chooses between the two forms by argument count and finiteness.
 */
#include "flash/FlashObjectNumber.h"

#include "flash/FlashFunction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const char *const FLASH_DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";

FlashObjectNumber *flashNumber(const FlashRef<FlashObject> &self) {
    return static_cast<FlashObjectNumber *>(self.get());
}

// floor(value) in the radix, exactly: the magnitude is an integer of at most 1024 bits, held
// in 32-bit limbs and divided by the radix limb by limb for each digit.
StringStack<256> flashRadixText(double value, int radix) {
    double v = std::floor(value);
    int exponent = 0;
    double fraction = std::frexp(std::fabs(v), &exponent);
    // The fraction is 0 or in [0.5, 1), so scaling by 2^53 gives a whole number without rounding;
    // the magnitude is then mantissa times 2^exponent, once 53 is taken off.
    uint64_t mantissa = uint64_t(std::ldexp(fraction, 53));
    exponent -= 53;
    Vector<uint32_t> limbs;
    if (exponent < 0) {
        // Only zero bits are shifted out, as v is whole. The guard avoids a shift by 64 or more,
        // which is undefined.
        uint64_t whole = exponent <= -64 ? 0 : mantissa >> -exponent;
        limbs.append(uint32_t(whole));
        limbs.append(uint32_t(whole >> 32));
    } else {
        limbs.resize(exponent / 32 + 3);
        std::fill(limbs.begin(), limbs.end(), 0u);
        int shift = exponent % 32, at = exponent / 32;
        // 53 bits shifted by up to 31 need 84, hence the wide type and three limbs.
        unsigned __int128 wide = (unsigned __int128)mantissa << shift;
        for (int i = 0; i < 3; i++)
            limbs[at + i] = uint32_t(wide >> (32 * i));
    }
    String digits;
    auto nonzero = [&] {
        return std::any_of(limbs.begin(), limbs.end(), [](uint32_t limb) { return limb != 0; });
    };
    // Digits come lowest first: -2.5 in radix 2 floors to -3, whose magnitude gives 1 and 1; the
    // sign follows, and the reversal below writes -11.
    while (nonzero()) {
        uint64_t rest = 0;
        for (int i = limbs.size() - 1; i >= 0; i--) {
            uint64_t part = (rest << 32) | limbs[i];
            limbs[i] = uint32_t(part / unsigned(radix));
            rest = part % unsigned(radix);
        }
        digits.append(FLASH_DIGITS[rest]);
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
    // Radix 1 would never shrink the limbs and 0 would divide by zero; FLASH_DIGITS ends at 36
    // digits.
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
    // The object drops its pointer before it gives up its claim on the table.
    setNatives(nullptr);
    number_natives.release();
}

StringStack<256> FlashObjectNumber::getText() const {
    // Six significant digits: 1234567 reads 1.23457e+06, while valueOf keeps the full double.
    return String::format("%lg", value);
}
