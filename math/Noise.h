/* Noise: seeded gradient noise in one, two and three dimensions.
 *
 * A seed builds a permutation of the 256 lattice cells and one random unit gradient per cell
 * (a slope in one dimension); the noise at a point blends the gradients of the cell corners
 * around it with the quintic fade 6t^5 - 15t^4 + 10t^3, so it is smooth, 0 at every integer
 * lattice point and repeats every 256 units. The same seed always gives the same noise, and
 * getSeed() returns the seed, so a saved seed restores the noise exactly.
 *
 * Beside the plain values:
 * - getOctaves*(..., frequency) sums noise(p * f) / f for f = frequency, frequency / 2, ... down
 *   to 1 (integer halving); a frequency below 1 gives 0.
 * - getTileable*(..., periods) blends the noise at the point wrapped into [0, period) and at the
 *   same point one period back, so the result repeats with the given periods and textures made
 *   from it tile seamlessly; getTileableOctaves* sums those like getOctaves*.
 *
 * Rules of use: the tables live inside the object (about 14 KB), so keep a Noise where it is
 * made rather than copying it around. Only setSeed changes it; the noise functions may be called
 * from any number of threads at once.
 */

#pragma once

class Random;

class Noise {
public:
    Noise();
    explicit Noise(int seed);

    void setSeed(int seed);
    int getSeed() const;

    float get1(float x) const;
    float get2(float x, float y) const;
    float get3(float x, float y, float z) const;

    float getOctaves1(float x, int frequency) const;
    float getOctaves2(float x, float y, int frequency) const;
    float getOctaves3(float x, float y, float z, int frequency) const;

    float getTileable1(float x, float width) const;
    float getTileable2(float x, float y, float width, float height) const;
    float getTileable3(float x, float y, float z, float width, float height, float depth) const;

    float getTileableOctaves1(float x, float width, int frequency) const;
    float getTileableOctaves2(float x, float y, float width, float height, int frequency) const;
    float getTileableOctaves3(float x, float y, float z, float width, float height, float depth,
                              int frequency) const;

private:
    // 256 cells, then entries 0 to 257 once more: a table value plus a cell index (at most 510)
    // indexes the tables without a second wrap.
    static constexpr int CELLS = 256;
    static constexpr int ENTRIES = CELLS + CELLS + 2;

    void drawGradients(Random &random);
    void shufflePermutation(Random &random);
    void repeatEntries();

    int seed;
    int permutation[ENTRIES];
    float gradients1[ENTRIES];
    float gradients2[ENTRIES][2];
    float gradients3[ENTRIES][3];
};
