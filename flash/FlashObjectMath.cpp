/*
 * Puts the C library's math behind script calls. Constructing a Math object fills its own table
 * with small functors that read their arguments as doubles, call a plain function pointer and wrap
 * the result, and then stores the constants as members. The random generator is a single static,
 * shared by all movies.
 */
#include "flash/FlashObjectMath.h"

#include "flash/FlashFunction.h"

#include <cmath>
#include <random>

namespace {

// A one-argument function of doubles, as the natives' adapter calls it.
struct FlashMathUnary {
    double (*function)(double);
    FlashVariable operator()(const FlashVariable &x) const {
        return FlashVariable(function(x.getDoubleSafe()));
    }
};

// A two-argument function of doubles, which logs under its own name for another count.
struct FlashMathBinary {
    const char *name;
    double (*function)(double, double);
    // Takes the whole argument list so that a wrong count can be seen and logged; the call then
    // yields a default FlashVariable.
    FlashVariable operator()(const Vector<FlashVariable> &arguments) const {
        if (arguments.size() != 2) {
            Log::error("%s(): bad number of arguments\n", name);
            return FlashVariable();
        }
        return FlashVariable(function(arguments[0].getDoubleSafe(), arguments[1].getDoubleSafe()));
    }
};

FlashVariable flash_math_random(const Vector<FlashVariable> &) {
    return FlashVariable(FlashObjectMath::random() * 3.051850947599719e-05);
}

struct FlashMathConstant {
    const char *name;
    double value;
};

constexpr FlashMathConstant FLASH_MATH_CONSTANTS[] = {
    {"E", 2.71828182845905},      {"PI", 3.141592653589793},      {"LN2", 0.6931471805599453},
    {"LN10", 2.302585092994046},  {"LOG2E", 1.4426950408889634},  {"LOG10E", 0.4342944819032518},
    {"SQRT2", 1.4142135623730951}, {"SQRT1_2", 0.7071067811865476},
};

void buildMathNatives(FlashNatives &table) {
    // The lambdas passed below must capture nothing, since only then do they convert to the
    // function pointers stored here.
    auto unary = [&](const char *name, double (*function)(double)) {
        table.add(name, makeFlashFunction<41>(FlashMathUnary{function}));
    };
    auto binary = [&](const char *name, const char *log_name, double (*function)(double, double)) {
        table.add(name, makeFlashFunction<42>(FlashMathBinary{log_name, function}));
    };
    unary("abs", [](double x) { return std::fabs(x); });
    unary("ceil", [](double x) { return std::ceil(x); });
    unary("floor", [](double x) { return std::floor(x); });
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives floor(-2.0), which is -2, where
    // std::round would give -3.
    unary("round", [](double x) { return std::floor(x + 0.5); });
    unary("sqrt", [](double x) { return std::sqrt(x); });
    binary("pow", "flash_math_pow", [](double x, double y) { return std::pow(x, y); });
    unary("exp", [](double x) { return std::exp(x); });
    unary("log", [](double x) { return std::log(x); });
    unary("sin", [](double x) { return std::sin(x); });
    unary("cos", [](double x) { return std::cos(x); });
    unary("tan", [](double x) { return std::tan(x); });
    unary("asin", [](double x) { return std::asin(x); });
    unary("acos", [](double x) { return std::acos(x); });
    unary("atan", [](double x) { return std::atan2(x, 1.0); });
    binary("atan2", "flash_math_atan2", [](double y, double x) { return std::atan2(y, x); });
    // A comparison with NaN is false and picks b: max(NaN, 2) is 2 and max(2, NaN) is NaN.
    binary("max", "flash_math_max", [](double a, double b) { return b < a ? a : b; });
    binary("min", "flash_math_min", [](double a, double b) { return b > a ? a : b; });
    table.add("random", makeFlashFunction<42>(&flash_math_random));
}

} // namespace

FlashObjectMath::FlashObjectMath(Flash *movie)
    : FlashObject(TYPE_MATH, movie), table(std::make_unique<FlashNatives>()) {
    buildMathNatives(*table);
    setNatives(table.get());
    for (const FlashMathConstant &constant : FLASH_MATH_CONSTANTS)
        setMember(constant.name, FlashVariable(constant.value));
}

// Detaches the table before the unique_ptr frees it, which happens ahead of the base destructor.
FlashObjectMath::~FlashObjectMath() {
    setNatives(nullptr);
}

int FlashObjectMath::random() {
    // Default seeding repeats the same sequence in each run: the first value is 48271, whose
    // remainder by 32768 is 15503, and flash_math_random scales that to about 0.473.
    static std::minstd_rand generator;
    return int(generator() % 32768u);
}
