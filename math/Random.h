/* Random: the engine's pseudo-random generator, a 31-bit linear congruential generator.
 *
 * Every draw first steps the state, state = (state * 1664525 + 1013904223) mod 2^32 with the
 * top bit cleared, and then maps the new state to the requested range. The whole state is one
 * integer: getSeed() returns it and setSeed() with that value continues the same sequence, which
 * is how saved states stay reproducible. The default constructor seeds from the calendar time.
 *
 * Rules of use:
 * - getInt(from, to) gives [from, to) and returns from without drawing when the range is at most
 *   1; getFloat(from, to) gives [from, to); getDouble(from, to) reaches both ends.
 * - The generator does no locking; an owner shared between threads guards it itself.
 * - It is fast and reproducible, not unpredictable: never use it for secrets.
 */

#pragma once

class Random {
public:
    Random();
    explicit Random(int seed);

    void setSeed(int seed);
    int getSeed() const;

    int getInt(int from, int to);
    float getFloat(float from, float to);
    double getDouble(double from, double to);

private:
    // Noise builds its tables from the raw states of the same generator.
    friend class Noise;

    unsigned int next();

    unsigned int state;
};
