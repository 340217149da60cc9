// Noise against an independent model in Python that rounds to single precision wherever the
// engine computes in it, and the properties the engine's users rely on: reproducible seeds,
// zeros on the lattice, bounded and continuous values, the octave frequencies and tiling.

#include "math/Noise.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Prints "<function> <arguments...> <value>" for random points, frequencies and periods.
const char *const ORACLE = R"py(
import math, random, struct, sys

def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]

class Noise:
    def __init__(self, seed):
        self.state = (seed or 1) & 0xffffffff
        def step():
            self.state = (self.state * 1664525 + 1013904223) % 2**32 & 0x7fffffff
            return self.state
        def draw():
            return f32(f32(step()) * 2.0**-30 - 1.0)
        def unit(v):
            square = 0.0
            for c in v:
                square = f32(square + f32(c * c))
            length = f32(math.sqrt(square))
            return [f32(c / length) for c in v]
        self.p, self.g1, self.g2, self.g3 = [], [], [], []
        for i in range(256):
            self.p.append(i)
            self.g1.append(draw())
            g2 = [draw(), draw()]
            g3 = [draw(), draw(), draw()]
            self.g2.append(unit(g2))
            self.g3.append(unit(g3))
        for i in range(256):
            j = (step() >> 16) & 255
            self.p[i], self.p[j] = self.p[j], self.p[i]
        for table in (self.p, self.g1, self.g2, self.g3):
            table.extend(table[:258])

    @staticmethod
    def lattice(v):
        t = f32(v + 4096.0)
        i = int(t)
        return i & 255, (i + 1) & 255, t - i, t - i - 1.0

    @staticmethod
    def fade(t):
        return t * t * t * (t * (t * 6 - 15) + 10)

    def get1(self, x):
        b0, b1, r0, r1 = self.lattice(x)
        u, w = r0 * self.g1[self.p[b0]], r1 * self.g1[self.p[b1]]
        return u + (w - u) * self.fade(r0)

    def get(self, *coords):
        # Gradient noise of any dimension from the corners' hashed gradients.
        if len(coords) == 1:
            return self.get1(coords[0])
        table = self.g2 if len(coords) == 2 else self.g3
        axes = [self.lattice(c) for c in coords]
        n = len(coords)
        values = {}
        for corner in range(1 << n):
            bits = [(corner >> a) & 1 for a in range(n)]
            h = self.p[axes[0][bits[0]]]
            for a in range(1, n):
                h = self.p[h + axes[a][bits[a]]] if a < n - 1 else h + axes[a][bits[a]]
            if n == 2:
                h = self.p[h]
            offsets = [axes[a][2 + bits[a]] for a in range(n)]
            values[tuple(bits)] = sum(g * o for g, o in zip(table[h], offsets))
        for a in range(n):
            s = self.fade(axes[a][2])
            merged = {}
            for bits, value in values.items():
                key = bits[1:]
                if bits[0] == 0:
                    merged[key] = value + (values[(1,) + key] - value) * s
            values = merged
        return values[()]

    def octaves(self, term, frequency):
        total, f = 0.0, frequency
        while f >= 1:
            total = f32(total + f32(term(float(f)) / f))
            f >>= 1
        return total

    def tileable(self, coords, periods):
        wrapped = []
        for v, p in zip(coords, periods):
            w = f32(v - f32(p * math.trunc(f32(v / p))))
            if w < 0:
                w = f32(w + p)
            wrapped.append(((w, p - w), (f32(w - p), w)))
        n = len(coords)
        total = 0.0
        for corner in range(1 << n):
            picks = [wrapped[a][(corner >> a) & 1] for a in range(n)]
            weight = math.prod(w for _, w in picks)
            total += self.get(*[at for at, _ in picks]) * weight
        return total / math.prod(periods)

def main():
    noise = Noise(int(sys.argv[1]))
    rng = random.Random(int(sys.argv[1]))
    coord = lambda: f32(rng.uniform(-300.0, 300.0))
    period = lambda: f32(rng.choice([1.0, 7.5, 16.0, 100.0, 256.0, 300.25]))
    def out(name, args, value):
        print(name, *[repr(a) for a in args], repr(value))
    for _ in range(100):
        for n in (1, 2, 3):
            c = [coord() for _ in range(n)]
            out('get%d' % n, c, noise.get(*c))
            f = rng.choice([-2, 0, 1, 3, 6, 8, 16])
            out('octaves%d' % n, c + [f], noise.octaves(
                lambda s: noise.get(*[f32(v * s) for v in c]), f))
            p = [period() for _ in range(n)]
            out('tileable%d' % n, c + p, noise.tileable(c, p))
            out('tileableOctaves%d' % n, c + p + [f], noise.octaves(
                lambda s: noise.tileable([f32(v * s) for v in c], [f32(v * s) for v in p]), f))

main()
)py";

// One parsed line of the script's output. The text "get2 1.5 -3.25 0.125" gives the function get2,
// the arguments {1.5, -3.25} and the value 0.125. The value stays a double because the model
// finishes its interpolation in double precision.
struct OracleLine {
    std::string function;
    std::vector<float> arguments;
    double value;
};

// Runs the model for one seed and parses what it prints. The process id in the file name keeps
// test processes that run at the same time from overwriting each other's script.
std::vector<OracleLine> runOracle(int seed) {
    std::string script = testing::TempDir() + "noise_oracle_" + std::to_string(getpid()) + ".py";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before python3 opens it.
    std::ofstream(script) << ORACLE;
    ProcessResult python = runProgram({"python3", script, std::to_string(seed)});
    EXPECT_EQ(python.status, 0) << python.output;
    std::vector<OracleLine> lines;
    std::istringstream output(python.output);
    for (std::string text; std::getline(output, text);) {
        std::istringstream words(text);
        OracleLine line;
        words >> line.function;
        std::vector<double> numbers;
        // The script prints with repr, whose digits read back to the same double. Its coordinates
        // and periods were already rounded to single precision, so storing them as float arguments
        // loses nothing.
        for (double number; words >> number;)
            numbers.push_back(number);
        line.value = numbers.back();
        line.arguments.assign(numbers.begin(), numbers.end() - 1);
        lines.push_back(line);
    }
    std::remove(script.c_str());
    return lines;
}

using Arguments = const std::vector<float> &;
using Evaluate = std::function<float(const Noise &, Arguments)>;

// Frequencies pass through the float argument list with the coordinates. The script picks whole
// numbers from -2 to 16, which a float holds exactly, so the cast gives back the same number.
int frequency(float value) {
    return static_cast<int>(value);
}

// The keys must equal the names the script prints, and each entry unpacks the arguments in printed
// order: coordinates, then periods, then frequency. For tileableOctaves2 that is x, y, the two
// periods and the frequency in a[0] to a[4].
const std::map<std::string, Evaluate> FUNCTIONS = {
    {"get1", [](const Noise &n, Arguments a) { return n.get1(a[0]); }},
    {"get2", [](const Noise &n, Arguments a) { return n.get2(a[0], a[1]); }},
    {"get3", [](const Noise &n, Arguments a) { return n.get3(a[0], a[1], a[2]); }},
    {"octaves1", [](const Noise &n, Arguments a) { return n.getOctaves1(a[0], frequency(a[1])); }},
    {"octaves2",
     [](const Noise &n, Arguments a) { return n.getOctaves2(a[0], a[1], frequency(a[2])); }},
    {"octaves3",
     [](const Noise &n, Arguments a) { return n.getOctaves3(a[0], a[1], a[2], frequency(a[3])); }},
    {"tileable1", [](const Noise &n, Arguments a) { return n.getTileable1(a[0], a[1]); }},
    {"tileable2",
     [](const Noise &n, Arguments a) { return n.getTileable2(a[0], a[1], a[2], a[3]); }},
    {"tileable3", [](const Noise &n,
                     Arguments a) { return n.getTileable3(a[0], a[1], a[2], a[3], a[4], a[5]); }},
    {"tileableOctaves1",
     [](const Noise &n, Arguments a) {
         return n.getTileableOctaves1(a[0], a[1], frequency(a[2]));
     }},
    {"tileableOctaves2",
     [](const Noise &n, Arguments a) {
         return n.getTileableOctaves2(a[0], a[1], a[2], a[3], frequency(a[4]));
     }},
    {"tileableOctaves3",
     [](const Noise &n, Arguments a) {
         return n.getTileableOctaves3(a[0], a[1], a[2], a[3], a[4], a[5], frequency(a[6]));
     }},
};

// The parameter is the seed, handed to both the engine and the script so that they build the same
// permutation and gradient tables.
class NoiseOracle : public testing::TestWithParam<int> {};

TEST_P(NoiseOracle, AgreesWithTheModel) {
    Noise noise(GetParam());
    std::vector<OracleLine> lines = runOracle(GetParam());
    // The script prints 4 functions for each of 3 dimensions in 100 rounds, so 4 * 3 * 100 = 1200
    // lines. Asserting the count stops a partial run from passing on the few lines it produced.
    ASSERT_EQ(lines.size(), 1200u) << "python3 must be installed";
    for (const OracleLine &line : lines) {
        auto function = FUNCTIONS.find(line.function);
        // This has to be an assertion that ends the test, because the next step dereferences the
        // iterator.
        ASSERT_NE(function, FUNCTIONS.end()) << line.function;
        float value = function->second(noise, line.arguments);
        std::string arguments;
        for (float a : line.arguments)
            arguments += " " + std::to_string(a);
        // The model interpolates in double while the engine returns float, so the two agree only
        // up to rounding, and a tolerance replaces equality.
        ASSERT_NEAR(value, line.value, 1e-5) << line.function << arguments;
    }
}

// The negative seed covers the conversion to an unsigned state: the model masks -7 to 32 bits,
// which gives 4294967289.
INSTANTIATE_TEST_SUITE_P(Noise, NoiseOracle, testing::Values(12345, -7));

// A spread of points that crosses cells, the 256-cell wrap and negative coordinates.
std::vector<float> samplePoints() {
    std::vector<float> points;
    // The ends lie at 600 * 0.4371 = 262.26 on either side of zero, just past the wrap at 256. The
    // uneven step keeps the points off the lattice except at 0, where any seed would give 0.
    for (int i = -600; i <= 600; i++)
        points.push_back(i * 0.4371f);
    return points;
}

// Largest difference between two noises over the sample points in one, two and three dimensions. A
// result of exactly 0 means no sampled value differed. The factors 0.7 and -0.3 make the axes
// cross cells at different rates and in opposite directions.
float maxDifference(const Noise &a, const Noise &b) {
    float largest = 0.0f;
    for (float p : samplePoints()) {
        largest = std::fmax(largest, std::fabs(a.get1(p) - b.get1(p)));
        largest = std::fmax(largest, std::fabs(a.get2(p, 0.7f * p) - b.get2(p, 0.7f * p)));
        largest =
            std::fmax(largest, std::fabs(a.get3(p, -0.3f * p, 1.1f) - b.get3(p, -0.3f * p, 1.1f)));
    }
    return largest;
}

TEST(Noise, SeedDecidesTheNoise) {
    EXPECT_EQ(maxDifference(Noise(99), Noise(99)), 0.0f);
    // Neighbouring seeds must already give clearly different tables, not just differences the size
    // of rounding errors.
    EXPECT_GT(maxDifference(Noise(99), Noise(100)), 0.1f);
    // Seed 0 is taken as 1.
    EXPECT_EQ(maxDifference(Noise(0), Noise(1)), 0.0f);
}

// Saved states keep getSeed(); seeding with it again must give back the same noise.
TEST(Noise, SeedingWithGetSeedRestoresTheNoise) {
    for (int seed : {0, 1, -123456, 2147483647}) {
        Noise original(seed);
        // The seed comes back as it was given. For 0 that means 0 and not the 1 it is taken as, so
        // a saved state keeps the caller's own number.
        EXPECT_EQ(original.getSeed(), seed);
        // Starting from another seed makes sure that setSeed rebuilds the tables; leftovers from
        // 42 would show up as a difference.
        Noise restored(42);
        restored.setSeed(original.getSeed());
        EXPECT_EQ(maxDifference(original, restored), 0.0f) << seed;
    }
}

TEST(Noise, DefaultSeedIsTheCalendarTime) {
    // The clock is read before and after the construction, so the test also holds when the second
    // changes in between: the seed may equal either reading or lie between them.
    int before = static_cast<int>(std::time(nullptr));
    Noise noise;
    int after = static_cast<int>(std::time(nullptr));
    EXPECT_GE(noise.getSeed(), before);
    EXPECT_LE(noise.getSeed(), after);
    EXPECT_EQ(maxDifference(noise, Noise(noise.getSeed())), 0.0f);
}

TEST(Noise, ZeroOnTheLattice) {
    Noise noise(2718);
    // At a whole coordinate the offset to the lower corner is 0 and so is the fade weight, so the
    // result is gradient * 0. The loop starts at -4095, where adding the offset of 4096 still
    // gives a positive number, so truncating it equals rounding down.
    for (int i = -4095; i <= 5000; i++)
        ASSERT_EQ(noise.get1(static_cast<float>(i)), 0.0f) << i;
    // The range passes the 256-cell wrap on both sides, and the sum x + y gives the third axis
    // whole coordinates too.
    for (int x = -300; x <= 300; x += 7)
        for (int y = -20; y <= 20; y++) {
            ASSERT_EQ(noise.get2(x, y), 0.0f) << x << " " << y;
            ASSERT_EQ(noise.get3(x, y, x + y), 0.0f) << x << " " << y;
        }
}

// Unit gradients bound gradient noise by sqrt(n) / 2 in n dimensions.
TEST(Noise, StaysWithinItsBounds) {
    // These are sqrt(n) / 2 for n = 1, 2 and 3, about 0.5, 0.707 and 0.866. In one dimension the
    // bound is met halfway between gradients 1 and -1: both corners contribute 0.5 * 1 and -0.5 *
    // -1, so any blend of them is 0.5.
    const float bound1 = 0.5f, bound2 = std::sqrt(0.5f), bound3 = std::sqrt(0.75f);
    const float slack = 1e-5f;
    Noise noise(5);
    float largest[3] = {};
    // The 20000 points run x from -137 to about 137 and y from 0 to about 582, while z swings
    // between -40 and 40, so the samples do not stay on one plane.
    for (int i = 0; i < 20000; i++) {
        float x = i * 0.0137f - 137.0f;
        float y = i * 0.0291f;
        float z = std::sin(i * 0.01f) * 40.0f;
        largest[0] = std::fmax(largest[0], std::fabs(noise.get1(x)));
        largest[1] = std::fmax(largest[1], std::fabs(noise.get2(x, y)));
        largest[2] = std::fmax(largest[2], std::fabs(noise.get3(x, y, z)));
        // A tileable value is a weighted average of get3 values whose weights are not negative and
        // add up to the product of the periods, so it keeps the bound of get3.
        ASSERT_LE(std::fabs(noise.getTileable3(x, y, z, 9.5f, 13.0f, 4.0f)), bound3 + slack);
        // The octaves 16, 8, 4, 2 and 1 are divided by their frequencies, and 1/16 + 1/8 + 1/4 +
        // 1/2 + 1 = 1.9375. That stays below 2, which leaves room for rounding without the slack.
        ASSERT_LE(std::fabs(noise.getOctaves2(x, y, 16)), 2.0f * bound2);
    }
    EXPECT_LE(largest[0], bound1 + slack);
    EXPECT_LE(largest[1], bound2 + slack);
    EXPECT_LE(largest[2], bound3 + slack);
    // The noise is not flat either.
    EXPECT_GT(largest[0], 0.2f);
    EXPECT_GT(largest[1], 0.3f);
    EXPECT_GT(largest[2], 0.3f);
}

// Coordinates are resolved to 1/2048 of a cell (the offset of 4096 keeps 11 fractional bits),
// so a step changes the noise by its slope (at most a few units) times the step plus one such
// quantum.
TEST(Noise, SmallStepsGiveSmallChanges) {
    const float step = 1.0f / 256.0f;
    // With these numbers the limit is 4 * (0.00390625 + 0.00048828), about 0.0176. The 4000 steps
    // cover about 15.6 cells along x, so many cell borders are crossed.
    const float limit = 4.0f * (step + 1.0f / 2048.0f);
    Noise noise(8080);
    for (int i = 0; i < 4000; i++) {
        float x = -7.3f + i * step, y = 3.1f + 0.6f * i * step, z = 100.2f - 0.8f * i * step;
        float next = x + step;
        ASSERT_LE(std::fabs(noise.get1(next) - noise.get1(x)), limit) << x;
        ASSERT_LE(std::fabs(noise.get2(next, y) - noise.get2(x, y)), limit) << x;
        // Swapping the arguments puts the step on another axis while the rest stay fixed, so a
        // jump along one axis cannot hide behind the others.
        ASSERT_LE(std::fabs(noise.get2(y, next) - noise.get2(y, x)), limit) << x;
        ASSERT_LE(std::fabs(noise.get3(next, y, z) - noise.get3(x, y, z)), limit) << x;
        ASSERT_LE(std::fabs(noise.get3(y, next, z) - noise.get3(y, x, z)), limit) << x;
        ASSERT_LE(std::fabs(noise.get3(z, y, next) - noise.get3(z, y, x)), limit) << x;
    }
}

// Frequencies halve with truncation: 6 sums the octaves 6, 3 and 1.
TEST(Noise, OctavesHalveTheFrequency) {
    Noise noise(31);
    for (float x : {0.37f, -12.81f, 200.5f}) {
        float y = x * 0.5f + 1.3f, z = 3.7f - x;
        // Octaves are added only while the frequency is at least 1, so zero and negative
        // frequencies leave the empty sum, exactly 0.
        for (int frequency : {0, -1, -8})
            EXPECT_EQ(noise.getOctaves3(x, y, z, frequency), 0.0f);
        // Frequency 1 is a single octave that multiplies and divides by 1, so exact equality
        // holds. The longer sums below may round differently and are compared with
        // EXPECT_FLOAT_EQ.
        EXPECT_EQ(noise.getOctaves1(x, 1), noise.get1(x));
        EXPECT_FLOAT_EQ(noise.getOctaves1(x, 6),
                        noise.get1(x * 6) / 6 + noise.get1(x * 3) / 3 + noise.get1(x));
        EXPECT_FLOAT_EQ(noise.getOctaves2(x, y, 4), noise.get2(x * 4, y * 4) / 4 +
                                                        noise.get2(x * 2, y * 2) / 2 +
                                                        noise.get2(x, y));
        // The period is scaled along with the coordinate. At frequency 3 the tile is 15 wide in
        // scaled units, which is still 5 in the caller's units, so every octave repeats with the
        // same period.
        EXPECT_FLOAT_EQ(noise.getTileableOctaves1(x, 5.0f, 3),
                        noise.getTileable1(x * 3, 15.0f) / 3 + noise.getTileable1(x, 5.0f));
    }
}

struct Periods {
    float width, height, depth;
};

class NoiseTiling : public testing::TestWithParam<Periods> {};

// Points with few mantissa bits wrap exactly, so whole periods apart they give the same value.
TEST_P(NoiseTiling, RepeatsWithItsPeriods) {
    const Periods &p = GetParam();
    Noise noise(1999);
    for (int i = -40; i <= 40; i++) {
        // The coordinates are multiples of 1/8 and the tested periods multiples of 1/4, so adding
        // whole periods does not round. Only then can exact equality be asked for below.
        float x = i * 0.625f, y = i * -0.375f + 2.0f, z = i * 0.125f;
        // The remainder takes the sign of i, so dx spans -2 to 2 periods and dy -1 to 1, covering
        // shifts in both directions as well as none.
        float dx = p.width * (i % 3), dy = -p.height * (i % 2), dz = p.depth;
        EXPECT_EQ(noise.getTileable1(x, p.width), noise.getTileable1(x + dx, p.width)) << x;
        EXPECT_EQ(noise.getTileable2(x, y, p.width, p.height),
                  noise.getTileable2(x + dx, y + dy, p.width, p.height))
            << x;
        EXPECT_EQ(noise.getTileable3(x, y, z, p.width, p.height, p.depth),
                  noise.getTileable3(x + dx, y + dy, z + dz, p.width, p.height, p.depth))
            << x;
        // Frequency 4 scales points and periods by 4, 2 and 1. Powers of two keep the products
        // exact, so equality holds here as well.
        EXPECT_EQ(noise.getTileableOctaves2(x, y, p.width, p.height, 4),
                  noise.getTileableOctaves2(x + dx, y + dy, p.width, p.height, 4))
            << x;
    }
}

// Approaching the period from below meets the values just after 0, so tiles join smoothly.
TEST_P(NoiseTiling, IsContinuousAcrossThePeriod) {
    const Periods &p = GetParam();
    // The two points lie 1/256 apart across the seam. Just below the period nearly all the weight
    // falls on the copy shifted down by one period: with a period of 1 and a coordinate of 511/512
    // the result is almost the noise at -1/512, next to the noise at 1/512.
    const float near = 1.0f / 512.0f, limit = 0.02f;
    Noise noise(1999);
    for (int i = 0; i < 50; i++) {
        float y = i * 0.173f, z = i * 0.311f;
        EXPECT_NEAR(noise.getTileable1(p.width - near, p.width), noise.getTileable1(near, p.width),
                    limit);
        EXPECT_NEAR(noise.getTileable2(p.width - near, y, p.width, p.height),
                    noise.getTileable2(near, y, p.width, p.height), limit)
            << y;
        // Here the seam is crossed along the third axis, and y and z merely serve as the first two
        // coordinates.
        EXPECT_NEAR(noise.getTileable3(y, z, p.depth - near, p.width, p.height, p.depth),
                    noise.getTileable3(y, z, near, p.width, p.height, p.depth), limit)
            << y;
    }
}

// The sets cover a tile of a single cell, fractional periods that do not line up with the lattice,
// and a width equal to the 256-cell repeat of the tables.
INSTANTIATE_TEST_SUITE_P(Noise, NoiseTiling,
                         testing::Values(Periods{1.0f, 1.0f, 1.0f}, Periods{7.5f, 3.25f, 16.0f},
                                         Periods{256.0f, 100.0f, 40.0f}));

// Far outside the usual range every float is a whole number, so the noise lies on the lattice
// along that axis; it must not depend on an out-of-range conversion.
TEST(Noise, HugeAndInvalidCoordinates) {
    Noise noise(77);
    // All four values exceed the range of a 32-bit int, and 1e30 that of a 64-bit one, so a plain
    // cast of them would be undefined.
    for (float huge : {3e9f, -3e9f, 1e30f, -1e30f}) {
        EXPECT_EQ(noise.get1(huge), 0.0f);
        // Only the huge axis lies on the lattice. The other one is halfway through a cell, so the
        // value need not be 0 and only the general bound applies.
        EXPECT_LE(std::fabs(noise.get2(huge, 0.5f)), std::sqrt(0.5f));
        EXPECT_LE(std::fabs(noise.get3(0.25f, huge, 0.5f)), std::sqrt(0.75f));
    }
    EXPECT_TRUE(std::isnan(noise.get1(NAN)));
    EXPECT_TRUE(std::isnan(noise.get2(INFINITY, 0.5f)));
    // A period of 0 leaves nothing to wrap into, and the result must be a visible NaN instead of a
    // plausible number.
    EXPECT_TRUE(std::isnan(noise.getTileable1(0.5f, 0.0f)));
}

} // namespace
