#include "math/Random.h"

#include <bit>
#include <ctime>

namespace {

// Small ranges take their value from the upper 15 bits of the state, which are far more random
// than the low bits of a power-of-two modulus generator.
constexpr int SMALL_RANGE = 32767;
constexpr int LARGEST_STATE = 2147483647;

} // namespace

Random::Random() : state(static_cast<unsigned int>(std::time(nullptr))) {}

Random::Random(int seed) : state(static_cast<unsigned int>(seed)) {}

void Random::setSeed(int seed) {
    state = static_cast<unsigned int>(seed);
}

int Random::getSeed() const {
    return static_cast<int>(state);
}

unsigned int Random::next() {
    state = (state * 1664525u + 1013904223u) & 0x7fffffffu;
    return state;
}

int Random::getInt(int from, int to) {
    // A span wider than an int can hold wraps to a negative range and gives from, as no draw
    // could cover it.
    int range = static_cast<int>(static_cast<unsigned int>(to) - static_cast<unsigned int>(from));
    if (range <= 1)
        return from;
    unsigned int value;
    if (range > SMALL_RANGE) {
        // Rejecting the states above the last whole multiple of range keeps every value equally
        // likely (up to the single accepted state equal to that multiple).
        unsigned int limit = LARGEST_STATE / range * range;
        value = next();
        while (value > limit)
            value = next();
    } else {
        unsigned int limit = SMALL_RANGE / range * range;
        value = next() >> 16;
        while (value > limit)
            value = next() >> 16;
    }
    return from + static_cast<int>(value % static_cast<unsigned int>(range));
}

float Random::getFloat(float from, float to) {
    // The low 23 bits become the mantissa of a float in [1, 2), so the result never reaches to.
    float unit = std::bit_cast<float>((next() & 0x7fffffu) | 0x3f800000u) - 1.0f;
    return from + (to - from) * unit;
}

double Random::getDouble(double from, double to) {
    constexpr double SCALE = 1.0 / LARGEST_STATE;
    return from + (to - from) * (next() * SCALE);
}
