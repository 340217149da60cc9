// The mesh clutter's grid and seeded scatter: the same copies in a cell however it is reached,
// the nearest-missing order, expected counts with and without a mask, ground and angle, the
// fade share, the collision range, the clamps, and the copies' spread checked by scipy's
// chi-square test.

#include "objects/MeshClutterScatter.h"
#include "image/Image.h"
#include "math/Random.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// Both sides get the same size, and the threshold is set to zero here so that a test which needs
// mask values cut off raises it itself.
MeshClutterParameters clutterParameters(float size, float step, float density) {
    MeshClutterParameters p;
    p.setSize(size, size);
    p.setStep(step);
    p.setDensity(density);
    p.setThreshold(0.0f);
    return p;
}

// The grid is built anew from the parameters on each call, so a test may change them between two
// calls and the next cell follows. The source only points to the parameters, mask and ground,
// which must outlive the call; a null mask or ground means the cell is scattered without one.
MeshClutterCell clutterCell(const MeshClutterParameters &p, int key, Random &random,
                            const Image *mask = nullptr,
                            const MeshClutterGround *ground = nullptr) {
    MeshClutterSource source;
    source.parameters = &p;
    source.mask = mask;
    source.ground = ground;
    source.mesh_sphere = BoundSphere(vec3(0.0f), 0.5f);
    MeshClutterCell cell;
    cell.key = key;
    generateClutterCell(cell, MeshClutterGrid(p), source, random);
    return cell;
}

vec3 clutterPosition(const MeshInstance &instance) {
    return instance.transform.getColumn3(3);
}

// The two runs start from generators with different seeds and visit the 16 cells in opposite
// orders, so the transforms can match only if a cell's copies depend on the parameters' seed and
// the key, not on what the generator drew before.
TEST(MeshClutterScatter, ACellGivesTheSameCopiesInAnyOrder) {
    MeshClutterParameters p = clutterParameters(4.0f, 1.0f, 20.0f);
    p.seed = 7;
    p.setMinScale(0.5f, 0.2f);
    p.setMaxScale(2.0f, 0.3f);
    p.offset_spread = 0.4f;
    p.rotation_spread = vec3(10.0f, 20.0f, 180.0f);
    Random forward(1), backward(99);
    std::vector<MeshClutterCell> first, second;
    for (int key = 0; key < 16; key++)
        first.push_back(clutterCell(p, key, forward));
    // Inserting at the front while the key counts down leaves each cell at the index of its key,
    // as in the first list.
    for (int key = 15; key >= 0; key--)
        second.insert(second.begin(), clutterCell(p, key, backward));
    for (int key = 0; key < 16; key++) {
        // A cell is 1 x 1, so the density of 20 is also the number of copies.
        ASSERT_EQ(first[key].instances.size(), 20);
        for (int i = 0; i < 20; i++)
            EXPECT_TRUE(
                compare(first[key].instances[i].transform, second[key].instances[i].transform))
                << "key " << key << " copy " << i;
    }
    // Key 3 is compared under seeds 7 and 8; since the generator's state does not matter, as shown
    // above, the difference must come from the parameters' seed.
    p.seed = 8;
    Random other(1);
    EXPECT_FALSE(
        compare(clutterCell(p, 3, other).instances[0].transform, first[3].instances[0].transform));
}

TEST(MeshClutterScatter, ExtremeSeedsWrapInsteadOfOverflowing) {
    // 46340 squared is 2147395600, just below the int limit of 2147483647, so the last key still
    // fits but its sum with the largest seed would not. The cell stays 1 x 1, hence two copies at
    // density 2.
    MeshClutterParameters p = clutterParameters(46340.0f, 1.0f, 2.0f);
    p.setSeed(0x7fffffff);
    Random random;
    MeshClutterGrid grid(p);
    int last = grid.getKey(grid.getNumColumns() - 1, grid.getNumRows() - 1);
    EXPECT_EQ(clutterCell(p, last, random).instances.size(), 2);
}

// The cells of this test have an area of one, so the density is the expected count before it is
// truncated and capped.
struct ClutterCountCase {
    float density;
    int copies;
};

class MeshClutterCount : public testing::TestWithParam<ClutterCountCase> {};

// Passes of 64 run while the expected count exceeds the candidates drawn; the shuffled
// survivors are cut to the expected count.
TEST_P(MeshClutterCount, CutsThePassesToTheExpectedCount) {
    MeshClutterParameters p = clutterParameters(2.0f, 1.0f, GetParam().density);
    Random random;
    // On the 2 x 2 grid key 3 is column 1, row 1, which is why both coordinates must lie in 1 to
    // 2. The upper end is excluded, as it belongs to the next cell.
    MeshClutterCell cell = clutterCell(p, 3, random);
    EXPECT_EQ(cell.instances.size(), GetParam().copies);
    for (const MeshInstance &instance : cell.instances) {
        vec3 position = clutterPosition(instance);
        EXPECT_GE(position.x, 1.0f);
        EXPECT_LT(position.x, 2.0f);
        EXPECT_GE(position.y, 1.0f);
        EXPECT_LT(position.y, 2.0f);
        EXPECT_TRUE(cell.bound_box.inside(instance.bound_sphere.getCenter()));
    }
}

// 0.9 and 100.7 show that the count is truncated, not rounded. 64 is met by exactly one pass, 100
// needs two passes (128 candidates) and 200 needs four (256). A huge density stops at the instance
// cap, and a NaN density places nothing.
INSTANTIATE_TEST_SUITE_P(Densities, MeshClutterCount,
                         testing::Values(ClutterCountCase{0.0f, 0}, ClutterCountCase{0.9f, 0},
                                         ClutterCountCase{64.0f, 64}, ClutterCountCase{100.0f, 100},
                                         ClutterCountCase{100.7f, 100},
                                         ClutterCountCase{200.0f, 200},
                                         ClutterCountCase{1e30f, MESH_CLUTTER_MAX_INSTANCES},
                                         ClutterCountCase{NAN, 0}));

// A mask of one 8-bit channel with the same value in every pixel; tests that need a pattern
// overwrite part of it.
Image clutterMask(int width, int height, int value) {
    Image mask;
    mask.create2D(width, height, Image::IMAGE_FORMAT_R8);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            mask.set2D(x, y, value, 0, 0, 0);
    return mask;
}

// A mask width of zero stands for no mask at all.
struct ClutterExpectedCase {
    float size, step, density;
    int mask_width;
    float expected;
};

class MeshClutterExpected : public testing::TestWithParam<ClutterExpectedCase> {};

TEST_P(MeshClutterExpected, FollowsTheDensityAndTheMaskPixels) {
    const ClutterExpectedCase &c = GetParam();
    MeshClutterParameters p = clutterParameters(c.size, c.step, c.density);
    // The image is created even for the cases without a mask, so its width is raised to at least
    // one; the source then gets a null pointer instead of it.
    Image mask = clutterMask(std::max(c.mask_width, 1), 4, 255);
    MeshClutterSource source;
    source.parameters = &p;
    source.mask = c.mask_width > 0 ? &mask : nullptr;
    MeshClutterGrid grid(p);
    vec2 lo, hi;
    grid.getCell(0, lo, hi);
    EXPECT_FLOAT_EQ(getClutterExpected(source, lo, hi), c.expected);
}

// Without a mask the result is density times cell area: 3 x 1 x 1 = 3, and 2 x 2.5 x 2.5 = 12.5. A
// full white mask over whole pixels leaves the 3 unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cells, MeshClutterExpected,
    testing::Values(ClutterExpectedCase{4.0f, 1.0f, 3.0f, 0, 3.0f},
                    // 10 / 3 gives four cells of 2.5 x 2.5.
                    ClutterExpectedCase{10.0f, 3.0f, 2.0f, 0, 12.5f},
                    ClutterExpectedCase{4.0f, 1.0f, 3.0f, 4, 3.0f},
                    // Eight columns over four pixels: a cell narrower than a pixel.
                    ClutterExpectedCase{8.0f, 1.0f, 3.0f, 4, 0.0f}));

TEST(MeshClutterScatter, MaskValuesBelowTheThresholdPlaceNothing) {
    MeshClutterParameters p = clutterParameters(2.0f, 2.0f, 10.0f);
    p.setThreshold(0.5f);
    Image mask = clutterMask(8, 8, 255);
    // The left four of eight columns get 64, about 0.25 of full scale and so under the threshold
    // of 0.5. The mask spans two units, which puts the edge at x = 1.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 4; x++)
            mask.set2D(x, y, 64, 0, 0, 0);
    Random random;
    MeshClutterCell cell = clutterCell(p, 0, random, &mask);
    // Without this check an empty cell would pass the loop below without testing anything.
    ASSERT_GT(cell.instances.size(), 0);
    // The limits 0.8 here and 1.2 after the flip leave a slack of less than one mask pixel (0.25
    // units) around the edge at x = 1.
    for (const MeshInstance &instance : cell.instances)
        EXPECT_GT(clutterPosition(instance).x, 0.8f);
    // Flipping mirrors the mask along x, so the copies must now fall in the other half.
    p.flip_x = 1;
    cell = clutterCell(p, 0, random, &mask);
    ASSERT_GT(cell.instances.size(), 0);
    for (const MeshInstance &instance : cell.instances)
        EXPECT_LT(clutterPosition(instance).x, 1.2f);
}

// A slope rising along x: height 2 + x, tilted more the farther from x = 0.
class ClutterSlope : public MeshClutterGround {
public:
    // Returning 0 means no ground at this point, so no copy may stand beyond y = 1.5. The normal
    // does not follow from the height: its z is 1 / sqrt(1 + x * x), which turns a limit on the
    // angle into a limit on x.
    int getGround(float x, float y, vec3 &point, vec3 &normal) const override {
        if (y > 1.5f)
            return 0;
        point = vec3(x, y, 2.0f + x);
        normal = normalize(vec3(-x, 0.0f, 1.0f));
        return 1;
    }
};

TEST(MeshClutterScatter, CopiesSitOnTheGroundWithinTheAngle) {
    MeshClutterParameters p = clutterParameters(2.0f, 2.0f, 64.0f);
    // The limit is compared with the z of the unit normal, so 0.9 is a cosine and not an angle in
    // degrees.
    p.setAngle(0.9f);
    // Orientation aligns the copy's z axis with the ground normal, which lets the test read the
    // normal back from column 2; normalizing removes the scale.
    p.orientation = 1;
    ClutterSlope slope;
    Random random;
    MeshClutterCell cell = clutterCell(p, 0, random, nullptr, &slope);
    ASSERT_GT(cell.instances.size(), 0);
    for (const MeshInstance &instance : cell.instances) {
        vec3 position = clutterPosition(instance);
        EXPECT_NEAR(position.z, 2.0f + position.x, 1e-5f);
        EXPECT_LE(position.y, 1.5f);
        vec3 up = normalize(instance.transform.getColumn3(2));
        EXPECT_GE(up.z, 0.9f - 1e-5f);
        // Solving 1 / sqrt(1 + x * x) >= 0.9 for x gives x <= sqrt(1 / 0.81 - 1), about 0.484, so
        // the steeper rest of the cell stays empty.
        EXPECT_LE(position.x, std::sqrt(1.0f / 0.81f - 1.0f) + 1e-4f);
    }
}

TEST(MeshClutterScatter, MissingCellsComeNearestFirstInRowMajorOrder) {
    MeshClutterParameters p = clutterParameters(5.0f, 1.0f, 1.0f);
    MeshClutterGrid grid(p);
    // The reach is far larger than the grid, so all 25 cells are wanted and only the order is
    // tested.
    MeshClutterWindow window = grid.getWindow(vec3(2.5f, 2.5f, 0.0f), 1e9f);
    EXPECT_EQ(window.ci, 2);
    EXPECT_EQ(window.cj, 2);
    std::set<int> cells;
    auto has = [&](int key) { return cells.count(key) != 0; };
    // Three per rebuild: the camera cell, then the nearer neighbours in row-major order.
    std::vector<int> order;
    for (int i = 0; i < 6; i++) {
        // The search does not remember what it returned; the key must be inserted before the next
        // call, or the same cell comes back.
        int key = grid.findMissing(window, has);
        ASSERT_GE(key, 0);
        cells.insert(key);
        order.push_back(key);
    }
    // Keys are row * 5 + column, so the camera's cell (2, 2) is 12. Its four side neighbours 7,
    // 11, 13 and 17 lie at distance 1, and 6 is the first of the diagonal ones.
    EXPECT_EQ(order, (std::vector<int>{12, 7, 11, 13, 17, 6}));
    for (int i = 6; i < 25; i++)
        cells.insert(grid.findMissing(window, has));
    EXPECT_EQ(grid.findMissing(window, has), -1);
}

TEST(MeshClutterScatter, FarCellsAreNeverGenerated) {
    MeshClutterParameters p = clutterParameters(1.0f, 1.0f, 1.0f);
    p.setSize(2000.0f, 1.0f);
    MeshClutterGrid grid(p);
    MeshClutterWindow window = grid.getWindow(vec3(0.0f), 1e9f);
    // With every key below 999 present the search still offers cell 999, but it gives up at 1000.
    // Being wanted has no such bound: cell 1999 counts as wanted although the search never offers
    // it.
    EXPECT_EQ(grid.findMissing(window, [](int key) { return key < 999; }), 999);
    EXPECT_EQ(grid.findMissing(window, [](int key) { return key < 1000; }), -1);
    EXPECT_TRUE(grid.isWanted(1999, window));
    // A small reach keeps the circle small.
    window = grid.getWindow(vec3(10.5f, 0.0f, 0.0f), 1.0f);
    // The camera is in cell 10. Cell 9 is one away and inside the radius of 2, while cell 8 is
    // exactly two away and already outside.
    EXPECT_EQ(window.radius, 2.0);
    EXPECT_TRUE(grid.isWanted(9, window));
    EXPECT_FALSE(grid.isWanted(8, window));
}

// A camera off the grid keeps its own cell (truncated toward zero): only the cells its circle
// reaches are wanted and generated, not those around the nearest edge cell.
struct ClutterOffGridCase {
    vec3 camera;
    float reach;
    std::vector<int> wanted;
};

class MeshClutterOffGrid : public testing::TestWithParam<ClutterOffGridCase> {};

// Two separate paths must agree on the same set: asking for each key in turn, and searching until
// nothing is missing.
TEST_P(MeshClutterOffGrid, WantsOnlyTheCellsTheCircleReaches) {
    MeshClutterParameters p = clutterParameters(4.0f, 1.0f, 1.0f);
    MeshClutterGrid grid(p);
    MeshClutterWindow window = grid.getWindow(GetParam().camera, GetParam().reach);
    std::vector<int> wanted, order;
    for (int key = 0; key < 16; key++) {
        if (grid.isWanted(key, window))
            wanted.push_back(key);
    }
    EXPECT_EQ(wanted, GetParam().wanted);
    std::set<int> cells;
    auto has = [&](int key) { return cells.count(key) != 0; };
    for (int key = grid.findMissing(window, has); key >= 0; key = grid.findMissing(window, has)) {
        cells.insert(key);
        order.push_back(key);
    }
    // The search returns the nearest cells first, while the expected keys are listed in ascending
    // order.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, GetParam().wanted);
}

// For x = -1.5 the camera's column is -1, so column 0 is one away and rows 0 to 2 are reached:
// keys 0, 4 and 8. For x = 5.5 the last column, 3, is two away and nothing is wanted. A camera
// with a huge or NaN coordinate wants nothing either, even with an enormous reach.
INSTANTIATE_TEST_SUITE_P(
    Cameras, MeshClutterOffGrid,
    testing::Values(ClutterOffGridCase{vec3(-10.5f, 1.5f, 0.0f), 1.0f, {}},
                    ClutterOffGridCase{vec3(-1.5f, 1.5f, 0.0f), 1.0f, {0, 4, 8}},
                    ClutterOffGridCase{vec3(1.5f, -3.5f, 0.0f), 1.0f, {}},
                    ClutterOffGridCase{vec3(5.5f, 1.5f, 0.0f), 1.0f, {}},
                    ClutterOffGridCase{vec3(4.5f, 1.5f, 0.0f), 1.0f, {3, 7, 11}},
                    ClutterOffGridCase{vec3(1.5f, 5.5f, 0.0f), 2.0f, {12, 13, 14, 15}},
                    ClutterOffGridCase{vec3(1e30f, NAN, 0.0f), 1e9f, {}}));

TEST(MeshClutterScatter, GridSidesStayWithinIntKeys) {
    // The size over the step would ask for about 1e36 columns; the cap on each side keeps the
    // largest key positive instead of overflowing.
    MeshClutterParameters p = clutterParameters(1e30f, 1e-6f, 1.0f);
    MeshClutterGrid grid(p);
    EXPECT_EQ(grid.getNumColumns(), MeshClutterGrid::MAX_CELLS);
    EXPECT_GT(grid.getKey(grid.getNumColumns() - 1, grid.getNumRows() - 1), 0);
    MeshClutterWindow window = grid.getWindow(vec3(0.0f, 1e30f, 0.0f), 1e30f);
    EXPECT_TRUE(grid.isWanted(grid.getKey(0, grid.getNumRows() - 1), window));
    EXPECT_GE(grid.findMissing(window, [](int) { return 0; }), 0);
}

// Columns c0 to c1 and rows r0 to r1, with the ends excluded: a box from 3.5 to 4 on the four-cell
// side gives 3 to 4.
struct ClutterRangeCase {
    vec3 min, max;
    int c0, c1, r0, r1;
};

class MeshClutterRange : public testing::TestWithParam<ClutterRangeCase> {};

TEST_P(MeshClutterRange, CoversTheCellsUnderTheBox) {
    MeshClutterParameters p = clutterParameters(4.0f, 1.0f, 1.0f);
    const ClutterRangeCase &c = GetParam();
    int c0, c1, r0, r1;
    MeshClutterGrid(p).getRange(BoundBox(c.min, c.max), c0, c1, r0, r1);
    EXPECT_EQ(c0, c.c0);
    EXPECT_EQ(c1, c.c1);
    EXPECT_EQ(r0, c.r0);
    EXPECT_EQ(r1, c.r1);
}

// The second box lies right of and below the grid: its columns are held at the last one, but its
// rows are 0 to 0, an empty range. In the third, a box ending exactly at x = 2 does not take in
// column 2.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MeshClutterRange,
    testing::Values(ClutterRangeCase{vec3(3.5f, 3.5f, 0.0f), vec3(4.0f, 4.0f, 1.0f), 3, 4, 3, 4},
                    ClutterRangeCase{vec3(5.0f, -3.0f, 0.0f), vec3(6.0f, -2.0f, 1.0f), 3, 4, 0, 0},
                    ClutterRangeCase{vec3(0.5f, 1.0f, 0.0f), vec3(2.0f, 2.5f, 1.0f), 0, 2, 1, 3}));

// Without a band all copies are drawn up to the limit and none past it. Halfway through a band of
// 10 only 25 of 100 remain, a quarter rather than half.
TEST(MeshClutterScatter, FadeBandDrawsAShrinkingShare) {
    EXPECT_EQ(getClutterFadeCount(10.0f, 10.0f, 0.0f, 100), 100);
    EXPECT_EQ(getClutterFadeCount(10.5f, 10.0f, 0.0f, 100), 0);
    EXPECT_EQ(getClutterFadeCount(15.0f, 10.0f, 10.0f, 100), 25);
    EXPECT_EQ(getClutterFadeCount(25.0f, 10.0f, 10.0f, 100), 0);
}

// The scale means and the step are kept above zero, while a spread may exceed its mean. NaN must
// end up as zero rather than pass through, since it fails every ordered comparison in a clamp.
TEST(MeshClutterScatter, SettersApplyTheirClamps) {
    MeshClutterParameters p;
    p.setMinScale(0.0f, 0.0f);
    p.setMaxScale(-1.0f, 2.0f);
    p.setStep(0.0f);
    p.setThreshold(2.0f);
    p.setAngle(NAN);
    p.setDensity(NAN);
    p.setSize(-1.0f, NAN);
    p.setSeed(-5);
    EXPECT_FLOAT_EQ(p.min_scale_mean, 1e-6f);
    EXPECT_FLOAT_EQ(p.max_scale_mean, 1e-6f);
    EXPECT_FLOAT_EQ(p.max_scale_spread, 2.0f);
    EXPECT_FLOAT_EQ(p.step, 1e-6f);
    EXPECT_FLOAT_EQ(p.threshold, 1.0f);
    EXPECT_FLOAT_EQ(p.angle, 0.0f);
    EXPECT_FLOAT_EQ(p.density, 0.0f);
    EXPECT_FLOAT_EQ(p.size_x, 0.0f);
    EXPECT_FLOAT_EQ(p.size_y, 0.0f);
    EXPECT_EQ(p.seed, 0);
}

// The copies kept from one pass of 64 spread evenly across the cell over many seeds: each row
// of candidates jitters over the whole width. (The shuffle of count / 2 random swaps leaves
// about one candidate in seven in place, so along y the first rows keep a larger share.)
TEST(MeshClutterScatter, KeptCopiesSpreadEvenlyAcrossTheCell) {
    // Each seed keeps 40 of the 64 candidates, so 10000 seeds give 400000 copies, about 20000 for
    // each of the 20 bins.
    MeshClutterParameters p = clutterParameters(1.0f, 1.0f, 40.0f);
    std::vector<int> bins(20, 0);
    Random random;
    for (int seed = 0; seed < 10000; seed++) {
        p.setSeed(seed);
        // The loop may run over a member of the temporary cell because binding to a data member
        // keeps the whole cell alive until the loop ends.
        for (const MeshInstance &instance : clutterCell(p, 0, random).instances)
            bins[std::min(int(clutterPosition(instance).x * 20.0f), 19)]++;
    }
    // The process id keeps test processes that run at the same time from sharing one script file.
    std::string script = testing::TempDir() + "clutter_chi2_" + std::to_string(getpid()) + ".py";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Python opens it. Given only the counts, chisquare tests them against equal
    // frequencies.
    std::ofstream(script) << "import sys\nfrom scipy.stats import chisquare\n"
                             "counts = [int(v) for v in sys.stdin.read().split()]\n"
                             "print(chisquare(counts).pvalue)\n";
    std::ostringstream input;
    for (int count : bins)
        input << count << ' ';
    ProcessOptions options;
    options.input = input.str();
    ProcessResult python = runProgram({"/usr/bin/python3", script}, options);
    // The status is checked first because stod throws on output that does not start with a number,
    // such as an error message.
    ASSERT_EQ(python.status, 0) << python.output;
    // A truly even spread would fall below this p-value only about once in 10000 samples, so a
    // failure points to a real bias.
    EXPECT_GT(std::stod(python.output), 1e-4) << python.output;
    unlink(script.c_str());
}

} // namespace
