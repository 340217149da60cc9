/*
 * Drives a cloud simulation through its public calls and checks the bytes it saves. One update
 * runs one stage and seven stages make a step, so the number of updates decides which stage comes
 * next. Most tests save a state, run some stages or patch the bytes and restore them, then compare
 * the result with expected pixels, a second simulation or a Python model fed through standard
 * input. The rest cover the random bit tables and the error messages of refused calls. Byte
 * offsets into the state are computed by hand, so a change to the saved layout has to be repeated
 * here and in the scripts.
 */
#include "render/resources/Clouds.h"

#include "corelib/Buffer.h"
#include "image/Image.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The saved state's bytes: a 4-byte seed and six ints, then grids, accumulator and image.
constexpr size_t HEADER_BYTES = 28;

// Writing leaves the buffer position at the end, so it is rewound before the bytes are read back.
std::string saved(const Clouds &clouds) {
    Buffer buffer;
    EXPECT_EQ(clouds.saveState(buffer), 1);
    std::string bytes(size_t(buffer.getSize()), '\0');
    buffer.seekSet(0);
    buffer.read(bytes.data(), 1, bytes.size());
    return bytes;
}

// Passes on the result of restoreState, 1 or 0, so callers can test refusals as well as successes.
int restore(Clouds &clouds, const std::string &bytes) {
    Buffer buffer;
    buffer.write(bytes.data(), 1, bytes.size());
    buffer.seekSet(0);
    return clouds.restoreState(buffer);
}

// Counts updates, not steps: 7 calls finish one step, and 7 * n + s calls from a fresh start stop
// just before stage s.
void run(Clouds &clouds, int calls, float ifps = 0.016f) {
    for (int i = 0; i < calls; i++)
        clouds.update(ifps);
}

// The input may hold raw binary including zero bytes; it travels as a string with its own length.
ProcessResult python(const std::string &script, const std::string &input) {
    ProcessOptions options;
    options.input = input;
    return runProgram({"/usr/bin/python3", "-c", script}, options);
}

// Each layer's set bits over all levels and columns, against the probability of every entry:
// humidity P = E[(int)(k - f)] / 256 with f uniform in [0, d), extinction
// P = E[(int)(k / 2 + g)] / 256 with g uniform in [0, d / 2), d = k * i / (depth - 1).
TEST(CloudsTest, TableBitsFollowTheirProbabilities) {
    Clouds clouds;
    clouds.setSeed(105);
    ASSERT_EQ(clouds.create(16, 16, 8, 4), 1);
    std::ostringstream input;
    input << 8 << "\n";
    // Humidity goes first because the script picks the formula by row: 0 for humidity, 1 for
    // extinction.
    for (const uint32_t *table : {clouds.getHumidityTable(), clouds.getExtinctionTable()}) {
        uint32_t above = 0;
        for (int i = 0; i < 8; i++) {
            long long set = 0;
            for (int e = 0; e < Clouds::TABLE_SIZE; e++)
                set += (table[e] >> i) & 1;
            input << set << " ";
        }
        // Only the low 8 bits stand for levels when the depth is 8, so the bits above must be
        // clear in every entry.
        for (int e = 0; e < Clouds::TABLE_SIZE; e++)
            above |= table[e] >> 8;
        EXPECT_EQ(above, 0u);
        input << "\n";
    }
    // The expectation over the uniform variable is averaged over 4096 midpoints. Each entry is
    // treated as an independent yes or no draw, 256 for each k, giving a mean and deviation for
    // the count. At level 0 of the humidity table d is 0, so p = k / 256 and the mean is 0 + 1 +
    // ... + 255 = 32640. A level fails when its two-sided p-value is 0.001 or less.
    const char *script = R"(
import sys, numpy as np
from scipy import stats
data = sys.stdin.read().split()
depth = int(data[0])
counts = np.array(data[1:], dtype=np.float64).reshape(2, depth)
u = (np.arange(4096) + 0.5) / 4096
k = np.arange(256, dtype=np.float64)[:, None]
for table in range(2):
    for i in range(depth):
        d = k * (i / (depth - 1))
        if table == 0:
            p = np.floor(k - u * d).mean(axis=1) / 256
        else:
            p = np.floor(np.floor(k / 2) + u * d / 2).mean(axis=1) / 256
        mean = 256 * p.sum()
        sd = np.sqrt(256 * (p * (1 - p)).sum())
        z = (counts[table, i] - mean) / sd if sd > 0 else 0.0
        pvalue = 2 * stats.norm.sf(abs(z))
        print(table, i, 'ok' if pvalue > 0.001 else 'bad p=%g z=%g' % (pvalue, z))
)";
    ProcessResult result = python(script, input.str());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find("bad"), std::string::npos) << result.output;
    // One line for each of 2 tables and 8 levels; without this, a script that printed nothing
    // would pass the search for "bad".
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 16);
}

// Stages 1 to 4 of one step, from the state saved after stage 0, equal a numpy model of the
// bit grids: forget the oldest slice, the automaton, add the new slice, the density bytes.
TEST(CloudsTest, StagesOneToFourEqualNumpyModel) {
    Clouds clouds;
    clouds.setSeed(7);
    ASSERT_EQ(clouds.create(16, 16, 8, 4), 1);
    clouds.setHumidity(1.0f);
    clouds.setTransition(0.5f);
    clouds.setExtinction(0.2f);
    // Five whole steps fill the grids, and one more update runs stage 0, so the saved stage is 1,
    // which the script asserts.
    run(clouds, 7 * 5 + 1);
    std::string before = saved(clouds);
    run(clouds, 4);
    std::string after = saved(clouds);
    // Slot T of each grid is the one the stages read; slots 0 to T - 1 form a ring, and k1 is the
    // slice being replaced. Its counts must leave the accumulator before the slot is overwritten.
    // A cell counts the 8 bits at its corners, wrapping sideways but with an empty layer above the
    // top. With T = 4 the sum reaches at most 32, and 32 * 32 / 4 = 256 is capped to 255.
    const char *script = R"(
import sys, struct, numpy as np
raw = sys.stdin.buffer.read()
n = struct.unpack_from('<I', raw, 0)[0]
a, b = raw[4:4 + n], raw[4 + n:]
W, H, D, T, count, stage = struct.unpack_from('<6i', a, 4)
assert stage == 1, stage
def parse(s):
    o = 28
    grids = []
    for _ in range(3):
        grids.append(np.frombuffer(s, '<u4', W * H * (T + 1), o).reshape(T + 1, H, W).copy())
        o += W * H * (T + 1) * 4
    acc = np.frombuffer(s, '<u2', W * H * D, o).reshape(H, W, D).copy()
    o += W * H * D * 2
    img = np.frombuffer(s, np.uint8, W * H * D * 2, o).reshape(D, H, W, 2).copy()
    return grids, acc, img
(hum, act, cld), acc, img = parse(a)
k1 = (count + 1) % T
def counts(words):
    bits = np.stack([(words >> z) & 1 for z in range(D)] + [np.zeros_like(words)], axis=-1)
    s = bits + np.roll(bits, -1, 1) + np.roll(bits, -1, 0) + np.roll(np.roll(bits, -1, 0), -1, 1)
    return (s[..., :D] + s[..., 1:]).astype(np.uint16)
acc = acc - counts(cld[k1])
h = act[T]
f = (h >> 1) | (h >> 2) | (h << 1)
for d in (-2, -1, 1, 2):
    f |= np.roll(h, -d, 1) | np.roll(h, -d, 0)
hum[k1] = hum[T] & ~h
act[k1] = f & ~h & hum[T]
cld[k1] = cld[T] | h
acc = acc + counts(cld[k1])
dens = np.where(acc < 510, acc // 2, 255) if T == 64 else np.minimum(acc.astype(np.int64) * 32 // T, 255)
img[..., 1] = dens.transpose(2, 0, 1)
(hum2, act2, cld2), acc2, img2 = parse(b)
print('hum', np.array_equal(hum, hum2), 'act', np.array_equal(act, act2), 'cld', np.array_equal(cld, cld2),
      'acc', np.array_equal(acc, acc2), 'img', np.array_equal(img, img2), 'clouds', int(acc.sum() > 0))
)";
    // The first state's length goes in front, as 4 bytes, so the script can split the two states
    // that follow.
    std::string input(4, '\0');
    uint32_t size = uint32_t(before.size());
    std::memcpy(input.data(), &size, 4);
    ProcessResult result = python(script, input + before + after);
    // The final "clouds 1" requires a non-empty accumulator, so the grids cannot match merely by
    // all being zero.
    EXPECT_EQ(result.output, "hum True act True cld True acc True img True clouds 1\n");
}

TEST(CloudsTest, ZeroStepLeavesTheGridsAndCountsFinishedSteps) {
    Clouds clouds;
    clouds.setSeed(3);
    ASSERT_EQ(clouds.create(8, 8, 4, 4), 1);
    clouds.setHumidity(1.0f);
    clouds.setTransition(1.0f);
    run(clouds, 7 * 3);
    std::string before = saved(clouds);
    int finished = 0;
    for (int i = 0; i < 7; i++)
        finished += clouds.update(0.0f);
    EXPECT_EQ(finished, 1);
    std::string after = saved(clouds);
    // The image moves (density and lighting run), the grids and accumulator do not.
    size_t grids = before.size() - 8 * 8 * 4 * 2;
    EXPECT_TRUE(before.substr(HEADER_BYTES, grids - HEADER_BYTES) ==
                after.substr(HEADER_BYTES, grids - HEADER_BYTES));
    // The step count is the fifth int after the seed, at 4 + 4 * 4 = 20.
    int count_before, count_after;
    std::memcpy(&count_before, before.data() + 20, 4);
    std::memcpy(&count_after, after.data() + 20, 4);
    EXPECT_EQ(count_after, count_before + 1);
}

// With 64 steps an accumulated count a gives density a / 2 below 510 and 255 from there on.
TEST(CloudsTest, DensityOfAccumulatedCounts) {
    Clouds clouds;
    ASSERT_EQ(clouds.create(4, 4, 4, 64), 1);
    std::string state = saved(clouds);
    // Skips three grids of 64 + 1 slices of 4 * 4 words. The accumulator stores a column's levels
    // next to each other, so z * 2 walks up column (0, 0), while the image stores whole layers,
    // hence z * 4 * 4 * 2 below.
    size_t acc = HEADER_BYTES + 3 * 4 * 4 * 65 * 4;
    const uint16_t values[4] = {509, 510, 2000, 7};
    for (int z = 0; z < 4; z++)
        std::memcpy(state.data() + acc + z * 2, &values[z], 2);
    // The stage is the last header int, at offset 24; setting it to 4 makes the next update
    // compute densities from the patched counts.
    const int stage = 4;
    std::memcpy(state.data() + 24, &stage, 4);
    ASSERT_EQ(restore(clouds, state), 1);
    clouds.update(0.016f);
    const unsigned char *pixels = clouds.getImage()->getPixels();
    const int expected[4] = {254, 255, 255, 3};
    for (int z = 0; z < 4; z++)
        EXPECT_EQ(pixels[z * 4 * 4 * 2 + 1], expected[z]) << z;
}

// Light straight up through a uniform density 100 (transparency 155): a half-resolution cell
// multiplies the transparencies of every second cell above it (a step is two cells), at most
// six, each product shifted by 8.
TEST(CloudsTest, LightingMarchesTowardsTheLight) {
    Clouds clouds;
    ASSERT_EQ(clouds.create(4, 4, 8, 4), 1);
    clouds.setLightDirection(vec4(0.0f, 0.0f, 2.0f, 0.0f));
    std::string state = saved(clouds);
    size_t image = state.size() - 4 * 4 * 8 * 2;
    // Density is the second byte of each pixel, so the loop starts at image + 1 and leaves the
    // light bytes alone.
    for (size_t i = image + 1; i < state.size(); i += 2)
        state[i] = char(100);
    const int stage = 5;
    std::memcpy(state.data() + 24, &stage, 4);
    ASSERT_EQ(restore(clouds, state), 1);
    // Stage 5 is not the last of the step, so the update reports no finished step.
    EXPECT_EQ(clouds.update(0.016f), 0);
    const unsigned char *pixels = clouds.getImage()->getPixels();
    // Levels 0 to 3 have one sample above them: 255 * 155 >> 8 = 154. From level 4 up the first
    // sample is already outside, leaving 255. The same stage fades density at the bottom and top:
    // 0 at the outermost levels, half at the next, full inside.
    for (int z = 0; z < 8; z++) {
        int t = 255;
        for (int above = z / 2 + 2; above < 4; above += 2)
            t = t * 155 >> 8;
        int green = z == 0 || z == 7 ? 0 : (z == 1 || z == 6 ? 50 : 100);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(pixels[(z * 16 + i) * 2], t) << z;
            EXPECT_EQ(pixels[(z * 16 + i) * 2 + 1], green) << z;
        }
    }
}

TEST(CloudsTest, StateRoundTripContinuesTheSameSimulation) {
    // The tables come from the generator at creation, so both start from the same seed.
    Clouds a, b;
    a.setSeed(11);
    b.setSeed(11);
    ASSERT_EQ(a.create(8, 8, 8, 8), 1);
    ASSERT_EQ(b.create(8, 8, 8, 8), 1);
    for (Clouds *c : {&a, &b}) {
        c->setHumidity(0.8f);
        c->setTransition(0.3f);
        c->setLightDirection(vec4(1.0f, 0.5f, 1.0f, 7.0f));
    }
    // 17 updates stop a in the middle of a step, and b is at another point, so the restore has to
    // replace grids, count and stage alike.
    run(a, 17);
    run(b, 3);
    ASSERT_EQ(restore(b, saved(a)), 1);
    run(a, 30);
    run(b, 30);
    EXPECT_TRUE(saved(a) == saved(b));
    EXPECT_FLOAT_EQ(a.getLightDirection().w, 7.0f);
    // The direction (1, 0.5, 1) has length 1.5 and is normalised, while w is kept as given.
    EXPECT_NEAR(a.getLightDirection().x, 1.0f / 1.5f, 1e-6f);

    Clouds small;
    ASSERT_EQ(small.create(4, 8, 8, 8), 1);
    LogRecorder log;
    std::string wrong = saved(small);
    EXPECT_EQ(restore(a, wrong), 0);
    // 100 bytes still contain the whole header, so the dimension check refuses this state before
    // the missing grids matter.
    EXPECT_EQ(restore(a, wrong.substr(0, 100)), 0);
    EXPECT_EQ(log.errors, "Clouds::restoreState(): bad clouds dimension\n"
                          "Clouds::restoreState(): bad clouds dimension\n");
}

TEST(CloudsTest, RefusedSizesImagesAndCalls) {
    Clouds clouds;
    LogRecorder log;
    EXPECT_EQ(clouds.update(0.1f), 0);
    Buffer buffer;
    EXPECT_EQ(clouds.saveState(buffer), 0);
    EXPECT_EQ(clouds.restoreState(buffer), 0);
    EXPECT_EQ(log.errors, "Clouds::update(): clouds is not created\n"
                          "Clouds::saveState(): clouds is not created\n"
                          "Clouds::restoreState(): clouds is not created\n");
    // Odd width, odd height, depths 6, 0 and 36, and zero width are refused; depth 32, which fills
    // a grid word with one bit per level, is accepted below.
    const int sizes[][3] = {{7, 8, 8}, {8, 9, 8}, {8, 8, 6}, {8, 8, 0}, {8, 8, 36}, {0, 8, 8}};
    for (const auto &s : sizes) {
        EXPECT_EQ(clouds.create(s[0], s[1], s[2], 4), 0) << s[0] << " " << s[1] << " " << s[2];
        EXPECT_FALSE(clouds.isCreated());
    }
    EXPECT_EQ(clouds.create(8, 8, 32, 4), 1);

    clouds.setHumidity(2.0f);
    clouds.setTransition(-1.0f);
    EXPECT_EQ(clouds.getHumidity(), 1.0f);
    EXPECT_EQ(clouds.getTransition(), 0.0f);

    log.errors.clear();
    // Each of the first two images breaks one rule: rgba is a volume in the wrong format, flat has
    // the right format but is not a volume.
    Image rgba, flat, volume;
    rgba.create3D(4, 4, 4, Image::IMAGE_FORMAT_RGBA8);
    flat.create2D(4, 4, Image::IMAGE_FORMAT_RGB8);
    volume.create3D(4, 4, 4, Image::IMAGE_FORMAT_RGB8);
    EXPECT_EQ(clouds.setDensityImage(rgba), 0);
    EXPECT_EQ(clouds.setDensityImage(flat), 0);
    EXPECT_EQ(log.errors, std::string("Clouds::setDensityImage(): bad image format ") +
                              rgba.getFormatName() +
                              "\nClouds::setDensityImage(): bad image type " +
                              flat.getTypeName() + "\n");
    EXPECT_EQ(clouds.getDensityImage(), nullptr);
    EXPECT_EQ(clouds.setDensityImage(volume), 1);
    ASSERT_NE(clouds.getDensityImage(), nullptr);
    run(clouds, 7);
    // An empty image removes the density image and counts as success, unlike the refused ones
    // above.
    EXPECT_EQ(clouds.setDensityImage(Image()), 1);
    EXPECT_EQ(clouds.getDensityImage(), nullptr);
}

}  // namespace
