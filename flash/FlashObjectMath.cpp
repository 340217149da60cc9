#include "flash/FlashObjectMath.h"

#include "flash/FlashFunction.h"

#include <cmath>

int flashRandom() {
    static unsigned int state = 1;
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & 0x7fff);
}

namespace {

double flashMathNumber(FlashArgument value) {
    return value.getDoubleSafe();
}

#define FLASH_MATH_UNARY(NAME, EXPRESSION)                                                      \
    FlashVariable NAME(FlashArgument argument) {                                               \
        double x = flashMathNumber(argument);                                                  \
        return FlashVariable(static_cast<double>(EXPRESSION));                                 \
    }

FLASH_MATH_UNARY(flash_math_abs, std::fabs(x))
FLASH_MATH_UNARY(flash_math_ceil, std::ceil(x))
FLASH_MATH_UNARY(flash_math_floor, std::floor(x))
FLASH_MATH_UNARY(flash_math_round, std::floor(x + 0.5))
FLASH_MATH_UNARY(flash_math_sqrt, std::sqrt(x))
FLASH_MATH_UNARY(flash_math_exp, std::exp(x))
FLASH_MATH_UNARY(flash_math_log, std::log(x))
FLASH_MATH_UNARY(flash_math_sin, std::sin(x))
FLASH_MATH_UNARY(flash_math_cos, std::cos(x))
FLASH_MATH_UNARY(flash_math_tan, std::tan(x))
FLASH_MATH_UNARY(flash_math_asin, std::asin(x))
FLASH_MATH_UNARY(flash_math_acos, std::acos(x))
FLASH_MATH_UNARY(flash_math_atan, std::atan2(x, 1.0))

#undef FLASH_MATH_UNARY

#define FLASH_MATH_BINARY(NAME, EXPRESSION)                                                     \
    FlashVariable NAME(FlashArguments args) {                                                  \
        if (args.size() != 2) {                                                                \
            Log::error(#NAME "(): bad number of arguments\n");                                  \
            return FlashVariable();                                                            \
        }                                                                                      \
        double a = flashMathNumber(args[0]), b = flashMathNumber(args[1]);                     \
        return FlashVariable(static_cast<double>(EXPRESSION));                                 \
    }

FLASH_MATH_BINARY(flash_math_pow, std::pow(a, b))
FLASH_MATH_BINARY(flash_math_atan2, std::atan2(a, b))
FLASH_MATH_BINARY(flash_math_min, b > a ? a : b)
FLASH_MATH_BINARY(flash_math_max, b < a ? a : b)

#undef FLASH_MATH_BINARY

FlashVariable flash_math_random(FlashArguments) {
    return FlashVariable(flashRandom() * (1.0 / 32767.0));
}

} // namespace

FlashObjectMath::FlashObjectMath(Flash *movie)
    : FlashObject(TYPE_MATH, movie), table(std::make_unique<FlashObjectNatives>()) {
    static const struct {
        const char *name;
        double value;
    } constants[] = {
        {"E", 2.71828182845905},         {"PI", 3.141592653589793},
        {"LN2", 0.6931471805599453},     {"LN10", 2.302585092994046},
        {"LOG2E", 1.4426950408889634},   {"LOG10E", 0.4342944819032518},
        {"SQRT2", 1.4142135623730951},   {"SQRT1_2", 0.7071067811865476},
    };
    for (const auto &constant : constants)
        setMember(constant.name, FlashVariable(constant.value));
    table->add("abs", flashFunction(flash_math_abs));
    table->add("ceil", flashFunction(flash_math_ceil));
    table->add("floor", flashFunction(flash_math_floor));
    table->add("round", flashFunction(flash_math_round));
    table->add("sqrt", flashFunction(flash_math_sqrt));
    table->add("pow", flashFunction(flash_math_pow));
    table->add("exp", flashFunction(flash_math_exp));
    table->add("log", flashFunction(flash_math_log));
    table->add("sin", flashFunction(flash_math_sin));
    table->add("cos", flashFunction(flash_math_cos));
    table->add("tan", flashFunction(flash_math_tan));
    table->add("asin", flashFunction(flash_math_asin));
    table->add("acos", flashFunction(flash_math_acos));
    table->add("atan", flashFunction(flash_math_atan));
    table->add("atan2", flashFunction(flash_math_atan2));
    table->add("max", flashFunction(flash_math_max));
    table->add("min", flashFunction(flash_math_min));
    table->add("random", flashFunction(flash_math_random));
    setNatives(table.get());
}

FlashObjectMath::~FlashObjectMath() {
    setNatives(nullptr);
}
