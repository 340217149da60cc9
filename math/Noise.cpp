#include "math/Noise.h"

#include "math/Random.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

namespace {

// Shifting every coordinate by 16 lattice periods keeps the usual range of coordinates positive,
// so truncation finds the cell below them; in single precision it also resolves the offset
// within a cell to 1/2048.
constexpr float OFFSET = 4096.0f;

// One corner pair of the lattice along an axis: the two cells around the coordinate and the
// offsets of the coordinate from each.
struct Lattice {
    int cell0;
    int cell1;
    float offset0;
    float offset1;
};

// Only the low 8 bits of the cell index matter. Beyond the int range every float is a whole
// number, so those bits come from an exact remainder instead of an undefined conversion.
int latticeCell(float whole) {
    if (std::fabs(whole) < 2147483648.0f)
        return static_cast<int>(whole);
    return std::isfinite(whole) ? static_cast<int>(std::fmod(whole, 256.0f)) : 0;
}

Lattice lattice(float v) {
    float t = v + OFFSET;
    float whole = std::trunc(t);
    int cell = latticeCell(whole) & 255;
    float offset = t - whole;
    return {cell, (cell + 1) & 255, offset, offset - 1.0f};
}

float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

float dot(const float (&g)[2], float x, float y) {
    return g[0] * x + g[1] * y;
}

float dot(const float (&g)[3], float x, float y, float z) {
    return g[0] * x + g[1] * y + g[2] * z;
}

template <int N>
void normalise(float (&v)[N]) {
    float square = 0.0f;
    for (float c : v)
        square += c * c;
    float length = std::sqrt(square);
    for (float &c : v)
        c /= length;
}

// The octave loop shared by the plain and the tileable sums: term(f) is the noise at the
// coordinates (and periods) scaled by f.
template <class Term>
float sumOctaves(int frequency, Term term) {
    float sum = 0.0f;
    for (int f = frequency; f >= 1; f >>= 1) {
        float scale = static_cast<float>(f);
        sum += term(scale) / scale;
    }
    return sum;
}

// A coordinate wrapped into [0, period) and the same point one period back, with the linear
// weights that blend their noise: each sample weighs the distance of the other one from its
// own end of the period, so the blend meets itself across the period boundary.
struct Wrapped {
    float at[2];
    float weight[2];
};

Wrapped wrap(float v, float period) {
    float w = v - period * std::trunc(v / period);
    if (w < 0.0f)
        w += period;
    return {{w, w - period}, {period - w, w}};
}

} // namespace

Noise::Noise() : Noise(static_cast<int>(std::time(nullptr))) {}

Noise::Noise(int seed) {
    setSeed(seed);
}

// The seed is kept as given rather than the generator state left by the table building, so
// seeding again with getSeed() rebuilds the same tables.
void Noise::setSeed(int value) {
    seed = value;
    Random random(value == 0 ? 1 : value);
    drawGradients(random);
    shufflePermutation(random);
    repeatEntries();
}

int Noise::getSeed() const {
    return seed;
}

void Noise::drawGradients(Random &random) {
    // A draw maps the next state to [-1, 1).
    auto draw = [&random] {
        return static_cast<float>(random.next()) * (2.0f / 2147483648.0f) - 1.0f;
    };
    for (int i = 0; i < CELLS; i++) {
        permutation[i] = i;
        gradients1[i] = draw();
        for (float &c : gradients2[i])
            c = draw();
        for (float &c : gradients3[i])
            c = draw();
        normalise(gradients2[i]);
        normalise(gradients3[i]);
    }
}

void Noise::shufflePermutation(Random &random) {
    for (int i = 0; i < CELLS; i++) {
        int j = static_cast<int>((random.next() >> 16) & 255);
        std::swap(permutation[i], permutation[j]);
    }
}

void Noise::repeatEntries() {
    for (int k = 0; k < ENTRIES - CELLS; k++) {
        permutation[CELLS + k] = permutation[k];
        gradients1[CELLS + k] = gradients1[k];
        std::copy(gradients2[k], gradients2[k] + 2, gradients2[CELLS + k]);
        std::copy(gradients3[k], gradients3[k] + 3, gradients3[CELLS + k]);
    }
}

float Noise::get1(float x) const {
    Lattice lx = lattice(x);
    float u = lx.offset0 * gradients1[permutation[lx.cell0]];
    float w = lx.offset1 * gradients1[permutation[lx.cell1]];
    return lerp(u, w, fade(lx.offset0));
}

float Noise::get2(float x, float y) const {
    Lattice lx = lattice(x);
    Lattice ly = lattice(y);
    int i = permutation[lx.cell0];
    int j = permutation[lx.cell1];
    const float(&g00)[2] = gradients2[permutation[i + ly.cell0]];
    const float(&g10)[2] = gradients2[permutation[j + ly.cell0]];
    const float(&g01)[2] = gradients2[permutation[i + ly.cell1]];
    const float(&g11)[2] = gradients2[permutation[j + ly.cell1]];
    float sx = fade(lx.offset0);
    float a = lerp(dot(g00, lx.offset0, ly.offset0), dot(g10, lx.offset1, ly.offset0), sx);
    float b = lerp(dot(g01, lx.offset0, ly.offset1), dot(g11, lx.offset1, ly.offset1), sx);
    return lerp(a, b, fade(ly.offset0));
}

float Noise::get3(float x, float y, float z) const {
    Lattice lx = lattice(x);
    Lattice ly = lattice(y);
    Lattice lz = lattice(z);
    int i = permutation[lx.cell0];
    int j = permutation[lx.cell1];
    int b00 = permutation[i + ly.cell0];
    int b10 = permutation[j + ly.cell0];
    int b01 = permutation[i + ly.cell1];
    int b11 = permutation[j + ly.cell1];
    float sx = fade(lx.offset0);
    float sy = fade(ly.offset0);
    // The four corners of one z layer, blended along x and then y.
    auto layer = [&](int bz, float rz) {
        float a = lerp(dot(gradients3[b00 + bz], lx.offset0, ly.offset0, rz),
                       dot(gradients3[b10 + bz], lx.offset1, ly.offset0, rz), sx);
        float b = lerp(dot(gradients3[b01 + bz], lx.offset0, ly.offset1, rz),
                       dot(gradients3[b11 + bz], lx.offset1, ly.offset1, rz), sx);
        return lerp(a, b, sy);
    };
    return lerp(layer(lz.cell0, lz.offset0), layer(lz.cell1, lz.offset1), fade(lz.offset0));
}

float Noise::getOctaves1(float x, int frequency) const {
    return sumOctaves(frequency, [&](float f) { return get1(x * f); });
}

float Noise::getOctaves2(float x, float y, int frequency) const {
    return sumOctaves(frequency, [&](float f) { return get2(x * f, y * f); });
}

float Noise::getOctaves3(float x, float y, float z, int frequency) const {
    return sumOctaves(frequency, [&](float f) { return get3(x * f, y * f, z * f); });
}

float Noise::getTileable1(float x, float width) const {
    Wrapped wx = wrap(x, width);
    float sum = 0.0f;
    for (int cx = 0; cx < 2; cx++)
        sum += get1(wx.at[cx]) * wx.weight[cx];
    return sum / width;
}

float Noise::getTileable2(float x, float y, float width, float height) const {
    Wrapped wx = wrap(x, width);
    Wrapped wy = wrap(y, height);
    float sum = 0.0f;
    for (int cy = 0; cy < 2; cy++)
        for (int cx = 0; cx < 2; cx++)
            sum += get2(wx.at[cx], wy.at[cy]) * (wx.weight[cx] * wy.weight[cy]);
    return sum / (width * height);
}

float Noise::getTileable3(float x, float y, float z, float width, float height, float depth) const {
    Wrapped wx = wrap(x, width);
    Wrapped wy = wrap(y, height);
    Wrapped wz = wrap(z, depth);
    float sum = 0.0f;
    for (int cz = 0; cz < 2; cz++)
        for (int cy = 0; cy < 2; cy++)
            for (int cx = 0; cx < 2; cx++)
                sum += get3(wx.at[cx], wy.at[cy], wz.at[cz]) *
                       (wx.weight[cx] * wy.weight[cy] * wz.weight[cz]);
    return sum / (width * height * depth);
}

float Noise::getTileableOctaves1(float x, float width, int frequency) const {
    return sumOctaves(frequency, [&](float f) { return getTileable1(x * f, width * f); });
}

float Noise::getTileableOctaves2(float x, float y, float width, float height, int frequency) const {
    return sumOctaves(frequency,
                      [&](float f) { return getTileable2(x * f, y * f, width * f, height * f); });
}

float Noise::getTileableOctaves3(float x, float y, float z, float width, float height, float depth,
                                 int frequency) const {
    return sumOctaves(frequency, [&](float f) {
        return getTileable3(x * f, y * f, z * f, width * f, height * f, depth * f);
    });
}
