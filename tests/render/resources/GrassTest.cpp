/*
 * Grows grass fields on the CPU through RecordingGrass and checks which cells appear, what their
 * vertices hold and when their geometry is created or released. A test sets parameters first,
 * since many setters drop the cells already generated, then calls grow, which runs update and
 * update_cells once per frame, and finally reads cells and vertex copies back by key. Where a
 * FunctionWorld is attached, its masks and surfaces steer the placement, and it logs the
 * rectangles and intersection events it was asked for. Blade positions are random, so the checks
 * use ranges, counts, or byte equality between fields with the same seed.
 */
#include "render/resources/Grass.h"

#include "math/BoundFrustum.h"
#include "tests/render/resources/GrassTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace {

// Camera position over the middle of the 10 x 10 field in GridOfCellsAndSubCells.
const vec3 CENTRE(5.0f, 5.0f, 2.0f);

// The byte of a value in [-1, 1] as the vertices pack it.
int packed(float x) {
    // Truncates rather than rounds: 1 gives 255, 0.5 gives 191 (from 191.25) and 0 gives 127 (from
    // 127.5). Values outside [-1, 1] are clamped to the ends of the byte.
    return std::clamp(int((1.0f + x) * 0.5f * 255.0f), 0, 255);
}

TEST(Grass, DefaultsOfEveryParameter) {
    RecordingGrass g;
    EXPECT_EQ(g.getThinning(), 1);
    EXPECT_EQ(g.getVariation(), 0);
    EXPECT_EQ(g.getOrientation(), 0);
    EXPECT_EQ(g.getIntersection(), 0);
    EXPECT_EQ(g.getNumTextures(), 4);
    EXPECT_EQ(g.getSpawnRate(), 1);
    EXPECT_EQ(g.getSeed(), 0);
    EXPECT_EQ(g.getSizeX(), 1.0f);
    EXPECT_EQ(g.getSizeY(), 1.0f);
    EXPECT_EQ(g.getStep(), 1.0f);
    EXPECT_EQ(g.getSubdivision(), 1);
    EXPECT_EQ(g.getDensity(), 1.0f);
    EXPECT_EQ(g.getThreshold(), 0.5f);
    EXPECT_EQ(g.getAngle(), 0.0f);
    EXPECT_TRUE(compare(g.getProbability(), vec4(1.0f)));
    for (const vec4 *mean : {&g.getMinHeightMean(), &g.getMaxHeightMean(), &g.getAspectMean()})
        EXPECT_TRUE(compare(*mean, vec4(1.0f)));
    // Mean 1 with spread 0.5 is also what the first field bounds in CellAndFieldBounds are derived
    // from.
    for (const vec4 *spread :
         {&g.getMinHeightSpread(), &g.getMaxHeightSpread(), &g.getAspectSpread()})
        EXPECT_TRUE(compare(*spread, vec4(0.5f)));
    EXPECT_TRUE(compare(g.getOffsetMean(), vec4(0.0f)));
    EXPECT_TRUE(compare(g.getOffsetSpread(), vec4(0.0f)));
    // Together with the maximum below, this puts no practical limit on the visible range until a
    // test narrows it.
    EXPECT_EQ(g.getMinVisibleDistance(), -1e9f);
    EXPECT_EQ(g.getMaxVisibleDistance(), 1e9f);
    EXPECT_EQ(g.getMinFadeDistance(), 0.0f);
    EXPECT_EQ(g.getMaxFadeDistance(), 0.0f);
    EXPECT_EQ(g.getWorld(), nullptr);
    EXPECT_EQ(g.getMaterial(), nullptr);
    EXPECT_EQ(g.getCells().size(), 0);
    EXPECT_EQ(g.getNumCells(), 0);
    EXPECT_EQ(g.getNumTriangles(), 0);
}

// Each setter's clamp, and whether it ends by dropping every cell (and releasing its geometry).
TEST(Grass, SettersClampAndClearAsListed) {
    // One setter call: set passes a value that is often out of range, stored checks what the
    // getter then returns, and clears tells whether the cell grown beforehand must be gone.
    struct Case {
        const char *name;
        std::function<void(Grass &)> set;
        std::function<bool(const Grass &)> stored;
        bool clears;
    };
    // The rows expected to keep the cell are thinning, the spawn rate and the four visible and
    // fade distances; every other row expects it to be dropped.
    const Case cases[] = {
        {"thinning", [](Grass &g) { g.setThinning(0); },
         [](const Grass &g) { return g.getThinning() == 0; }, false},
        {"variation", [](Grass &g) { g.setVariation(1); },
         [](const Grass &g) { return g.getVariation() == 1; }, true},
        {"orientation", [](Grass &g) { g.setOrientation(1); },
         [](const Grass &g) { return g.getOrientation() == 1; }, true},
        {"intersection", [](Grass &g) { g.setIntersection(1); },
         [](const Grass &g) { return g.getIntersection() == 1; }, true},
        {"textures below 1", [](Grass &g) { g.setNumTextures(0); },
         [](const Grass &g) { return g.getNumTextures() == 1; }, true},
        {"spawn rate below 1", [](Grass &g) { g.setSpawnRate(-3); },
         [](const Grass &g) { return g.getSpawnRate() == 1; }, false},
        {"negative seed", [](Grass &g) { g.setSeed(-7); },
         [](const Grass &g) { return g.getSeed() == 0; }, true},
        {"negative size x", [](Grass &g) { g.setSizeX(-2.0f); },
         [](const Grass &g) { return g.getSizeX() == 0.0f; }, true},
        {"negative size y", [](Grass &g) { g.setSizeY(-2.0f); },
         [](const Grass &g) { return g.getSizeY() == 0.0f; }, true},
        {"step", [](Grass &g) { g.setStep(0.0f); },
         [](const Grass &g) { return g.getStep() == 1e-6f; }, true},
        {"subdivision low", [](Grass &g) { g.setSubdivision(0); },
         [](const Grass &g) { return g.getSubdivision() == 1; }, true},
        {"subdivision high", [](Grass &g) { g.setSubdivision(33); },
         [](const Grass &g) { return g.getSubdivision() == 32; }, true},
        {"negative density", [](Grass &g) { g.setDensity(-1.0f); },
         [](const Grass &g) { return g.getDensity() == 0.0f; }, true},
        {"threshold", [](Grass &g) { g.setThreshold(1.5f); },
         [](const Grass &g) { return g.getThreshold() == 1.0f; }, true},
        {"angle", [](Grass &g) { g.setAngle(-0.5f); },
         [](const Grass &g) { return g.getAngle() == 0.0f; }, true},
        {"probability", [](Grass &g) { g.setProbability(vec4(1.0f, 0.0f, 2.0f, -1.0f)); },
         [](const Grass &g) { return compare(g.getProbability(), vec4(1.0f, 0.0f, 2.0f, -1.0f)); },
         true},
        {"min height",
         [](Grass &g) { g.setMinHeight(vec4(-1.0f, 0.0f, 2.0f, 1e-7f), vec4(-3.0f)); },
         [](const Grass &g) {
             // The floor of 1e-6 applies to each component of the mean on its own: -1, 0 and 1e-7
             // are raised to it while 2 passes. The spread is stored as given, even when negative.
             return compare(g.getMinHeightMean(), vec4(1e-6f, 1e-6f, 2.0f, 1e-6f)) &&
                    compare(g.getMinHeightSpread(), vec4(-3.0f));
         },
         true},
        {"max height", [](Grass &g) { g.setMaxHeight(vec4(-1.0f), vec4(2.0f)); },
         [](const Grass &g) { return g.getMaxHeightMean().z == 1e-6f; }, true},
        {"aspect", [](Grass &g) { g.setAspect(vec4(0.0f), vec4(0.25f)); },
         [](const Grass &g) {
             return g.getAspectMean().x == 1e-6f && g.getAspectSpread().x == 0.25f;
         },
         true},
        {"offset", [](Grass &g) { g.setOffset(vec4(-1.0f), vec4(-2.0f)); },
         [](const Grass &g) {
             // Neither part of an offset is clamped, so negative values survive.
             return g.getOffsetMean().y == -1.0f && g.getOffsetSpread().y == -2.0f;
         },
         true},
        {"min visible", [](Grass &g) { g.setMinVisibleDistance(-5.0f); },
         [](const Grass &g) { return g.getMinVisibleDistance() == -5.0f; }, false},
        {"max visible", [](Grass &g) { g.setMaxVisibleDistance(-5.0f); },
         [](const Grass &g) { return g.getMaxVisibleDistance() == -5.0f; }, false},
        {"min fade", [](Grass &g) { g.setMinFadeDistance(-5.0f); },
         [](const Grass &g) { return g.getMinFadeDistance() == 0.0f; }, false},
        {"max fade", [](Grass &g) { g.setMaxFadeDistance(-5.0f); },
         [](const Grass &g) { return g.getMaxFadeDistance() == 0.0f; }, false},
    };
    for (const Case &c : cases) {
        // A fresh field per case keeps one setter's value from affecting the next.
        RecordingGrass g;
        // The default density of 1 grows no blades, which would leave geometry empty whether or
        // not the setter clears. Density 8 ensures there is a buffer to release.
        g.setDensity(8.0f);
        g.grow(vec3());
        ASSERT_EQ(g.keys().size(), 1u);
        c.set(g);
        EXPECT_TRUE(c.stored(g)) << c.name;
        EXPECT_EQ(g.getCells().size(), c.clears ? 0 : 1) << c.name;
        // The map loses an entry only through release_geometry, so this shows that a clearing
        // setter releases the buffer as well as forgetting the cell.
        EXPECT_EQ(g.geometry.empty(), c.clears) << c.name;
    }
}

// 10 x 10 with step 3: 4 x 4 cells of 2.5; subdivision 2 gives 7 x 7 sub-cells of 10 / 7 over
// the field, and the sub-cells of the last cell column and row beyond the edge grow nothing.
TEST(Grass, GridOfCellsAndSubCells) {
    RecordingGrass g;
    FunctionWorld world;
    g.setWorld(&world);
    g.setSizeX(10.0f);
    g.setSizeY(10.0f);
    g.setStep(3.0f);
    g.setSubdivision(2);
    g.setDensity(20.0f);
    // More than the 16 cells of the field, so a single frame generates them all.
    g.setSpawnRate(100);
    g.grow(CENTRE);

    std::vector<int> expected_keys;
    // Keys run row by row, row * 4 + column, and iterating the cells yields them in ascending
    // order.
    for (int key = 0; key < 16; key++)
        expected_keys.push_back(key);
    EXPECT_EQ(g.keys(), expected_keys);

    const float w = 10.0f / 7.0f;
    std::set<std::pair<int, int>> sub_cells;
    for (const auto &[min, max] : world.rectangles) {
        EXPECT_FLOAT_EQ(max.x - min.x, w);
        EXPECT_FLOAT_EQ(max.y - min.y, w);
        // Sub-cell index 7 would start exactly at 10, so these two checks reject the ones beyond
        // the edge.
        EXPECT_LT(min.x, 10.0f);
        EXPECT_LT(min.y, 10.0f);
        // Recovers the sub-cell's index from its corner: 2.857 / 1.4286 gives 2. Rounding is
        // needed because the float quotient can land just below the whole number.
        sub_cells.insert({int(std::lround(min.x / w)), int(std::lround(min.y / w))});
    }
    // The list counts requests and the set counts distinct sub-cells. Both being 7 * 7 = 49 means
    // none was skipped and none was asked for twice.
    EXPECT_EQ(world.rectangles.size(), 49u) << "each sub-cell once";
    EXPECT_EQ(sub_cells.size(), 49u);

    // Cell (3, 3) holds only sub-cell (6, 6).
    const Grass::Cell *corner = g.cell(15);
    ASSERT_NE(corner, nullptr);
    for (const Grass::Vertex &v : blades(g.vertices(15))) {
        // Vertex positions are relative to the cell's centre, so adding it back gives field
        // coordinates. The cell itself starts at 7.5, but its only sub-cell inside the field
        // starts at 6 * 10 / 7, about 8.57.
        EXPECT_GE(v.xyz[0] + corner->center.x, 6.0f * w - 1e-4f);
        EXPECT_LE(v.xyz[0] + corner->center.x, 10.0f + 1e-4f);
        EXPECT_GE(v.xyz[1] + corner->center.y, 6.0f * w - 1e-4f);
    }
}

// The default visible distance of 1e9 reaches every cell: its squared reach in cells does not
// fit 32 bits, which must not empty the candidate disc.
TEST(Grass, DefaultReachGeneratesEveryCell) {
    RecordingGrass g;
    g.setSizeX(6.0f);
    g.setSizeY(4.0f);
    g.setStep(1.0f);
    // Above the 6 * 4 = 24 cells, so the budget cannot be what limits the count.
    g.setSpawnRate(1000);
    g.grow(vec3());
    // Density is left at 1, so these cells hold no blades; cells are stored and counted all the
    // same.
    EXPECT_EQ(g.keys().size(), 24u);
}

// Spawn rate cells per frame, the missing cell nearest the camera cell first, ties in scan order.
TEST(Grass, GenerationIsNearestFirstWithinTheBudget) {
    RecordingGrass g;
    g.setSizeX(5.0f);
    g.setSizeY(5.0f);
    g.setDensity(8.0f);
    g.setSpawnRate(2);
    g.setMaxVisibleDistance(1.0f);
    const vec3 camera(2.5f, 2.5f, 0.0f); // cell (2, 2), key 12
    g.grow(camera);
    // The camera cell 12 is at distance 0 and goes first. Cells 7, 11, 13 and 17 tie at distance
    // 1, and the scan meets row 1 first, so 7 takes the second place.
    EXPECT_EQ(g.keys(), (std::vector<int>{7, 12}));
    g.grow(camera);
    // The next two of the tied cells follow in scan order, leaving 17 for a later frame.
    EXPECT_EQ(g.keys(), (std::vector<int>{7, 11, 12, 13}));
    // Ten frames could generate 20 cells but only 5 are still missing, so the final set shows the
    // limit of the disc, not of the budget. A diagonal neighbour has d^2 = 2 and is in; a cell two
    // steps away has d^2 = 4 and is out.
    g.grow(camera, 10);
    // r = 1, m = 2: the disc d^2 < 4 is the 3 x 3 block around the camera cell.
    EXPECT_EQ(g.keys(), (std::vector<int>{6, 7, 8, 11, 12, 13, 16, 17, 18}));
}

TEST(Grass, SameSeedSameCellsOtherSeedOtherCells) {
    // Turns on variation, offsets with a spread and several sub-cells, so that a seed dependence
    // in any of them shows in the bytes. The spawn rate of 4 covers the 2 x 2 cells in one frame.
    auto field = [](RecordingGrass &g, int seed) {
        g.setSizeX(4.0f);
        g.setSizeY(4.0f);
        g.setStep(2.0f);
        g.setSubdivision(3);
        g.setDensity(30.0f);
        g.setVariation(1);
        g.setOffset(vec4(0.1f), vec4(0.05f));
        g.setSeed(seed);
        g.setSpawnRate(4);
        g.grow(vec3(1.0f, 1.0f, 0.0f));
    };
    RecordingGrass a, b, c;
    field(a, 17);
    field(b, 17);
    field(c, 18);
    ASSERT_EQ(a.keys(), (std::vector<int>{0, 1, 2, 3}));
    for (int key : a.keys()) {
        // Two empty buffers would compare equal and prove nothing.
        ASSERT_FALSE(a.bytes(key).empty());
        EXPECT_EQ(a.bytes(key), b.bytes(key)) << key;
        // Checked per key, so the seed has to reach each cell and not just the first.
        EXPECT_NE(a.bytes(key), c.bytes(key)) << key;
        EXPECT_TRUE(a.cell(key)->bound_box.compare(b.cell(key)->bound_box));
    }
}

// A cell not wanted for 65 frames is released and dropped, then grows back identically.
TEST(Grass, IdleCellsAreEvictedAndRegrowIdentically) {
    RecordingGrass g;
    g.setSizeX(20.0f);
    g.setSizeY(1.0f);
    g.setDensity(12.0f);
    // With so short a reach, cell 0 is not wanted while the camera stands over cell 19 at the
    // other end.
    g.setMaxVisibleDistance(0.5f);
    g.setSpawnRate(10);
    const vec3 near(0.5f, 0.5f, 0.0f);
    const vec3 away(19.5f, 0.5f, 0.0f);
    g.grow(near);
    ASSERT_NE(g.cell(0), nullptr);
    // A copy is needed because releasing the geometry erases the recorded buffer, and the id below
    // is saved because the cell it is read from disappears.
    const auto before = g.bytes(0);
    const int id = g.cell(0)->geometry_id;
    ASSERT_FALSE(before.empty());

    g.grow(away, 64);
    EXPECT_NE(g.cell(0), nullptr) << "64 frames idle: kept";
    g.grow(away);
    EXPECT_EQ(g.cell(0), nullptr) << "65 frames idle: dropped";
    // The buffer must be released exactly once, with the id it was created under.
    EXPECT_EQ(std::count(g.calls.begin(), g.calls.end(), "release " + std::to_string(id)), 1);

    g.grow(near);
    ASSERT_NE(g.cell(0), nullptr);
    // The regrown cell gets a new geometry id but the same bytes, so its content does not depend
    // on when or in which order it is generated.
    EXPECT_EQ(g.bytes(0), before);
}

// Density 1 on a unit cell expects 4 / (4 + 1e-6) blades per layer, which truncates to none;
// density 2 keeps one blade of each layer.
TEST(Grass, DensityDecidesTheBladesPerLayer) {
    RecordingGrass empty;
    empty.grow(vec3());
    // A cell without blades is still stored; it is marked by geometry id -1 and an invalid bound
    // box.
    ASSERT_NE(empty.cell(0), nullptr);
    EXPECT_EQ(empty.cell(0)->geometry_id, -1);
    EXPECT_EQ(empty.cell(0)->num_vertices, 0);
    EXPECT_TRUE(empty.geometry.empty());
    EXPECT_FALSE(empty.cell(0)->bound_box.isValid());
    BoundFrustum none;
    // Such a cell must not reach the visible list, where it would have no buffer to draw.
    empty.renderUpdate(none);
    EXPECT_TRUE(empty.getVisibleCells().size() == 0);

    RecordingGrass one;
    one.setDensity(2.0f);
    one.grow(vec3());
    std::multiset<int> layers;
    // A multiset keeps duplicates, so a second blade in one layer would be noticed.
    for (const Grass::Vertex &v : blades(one.vertices(0)))
        layers.insert(v.layer);
    EXPECT_EQ(layers, (std::multiset<int>{0, 1, 2, 3}));
    // Four layers with one blade each, at four vertices per blade.
    EXPECT_EQ(one.cell(0)->num_vertices, 16);
}

// With threshold 0.5 a mask of 0.4 grows nothing; at 0.75 a blade's height is halfway between
// the min and max height distributions.
TEST(Grass, MaskThresholdAndHeights) {
    auto grown = [](float mask) {
        auto g = std::make_unique<RecordingGrass>();
        auto world = std::make_unique<FunctionWorld>();
        world->mask = [mask](const vec2 &, int) { return mask; };
        g->setWorld(world.get());
        g->setDensity(40.0f);
        // Zero spreads remove the randomness from sizes, so the checks below can expect exact
        // values.
        g->setMinHeight(vec4(1.0f), vec4(0.0f));
        g->setMaxHeight(vec4(3.0f), vec4(0.0f));
        g->setAspect(vec4(0.5f), vec4(0.0f));
        g->grow(vec3());
        // Copied while the world is still attached, so the result does not depend on what changing
        // the world does to the cells.
        auto v = g->vertices(0);
        // world is declared after g and therefore destroyed first; detaching it keeps the field
        // from holding a dangling pointer in its own destructor.
        g->setWorld(nullptr);
        return v;
    };
    EXPECT_TRUE(grown(0.4f).empty());
    auto half = grown(0.75f);
    ASSERT_FALSE(half.empty());
    for (const Grass::Vertex &v : half) {
        // Mask 0.75 lies halfway between the threshold 0.5 and 1, so the size lies halfway between
        // the heights 1 and 3.
        EXPECT_FLOAT_EQ(v.size, 2.0f);
        EXPECT_EQ(v.height, 255);
        EXPECT_EQ(v.width, packed(0.5f));
    }
}

// The rectangle mask scales the expected count per layer; getNumChannels limits the layers.
TEST(Grass, WorldMaskAndChannelsShapeTheLayers) {
    RecordingGrass g;
    FunctionWorld world;
    // Layers 2 and 3 have a rectangle mask of 1, so only the channel count can keep them empty.
    world.channels = 2;
    world.rectangle_mask = vec4(1.0f, 0.5f, 1.0f, 1.0f);
    g.setWorld(&world);
    g.setDensity(100.0f); // 99.99998 expected per layer
    g.grow(vec3());
    int count[4] = {};
    for (const Grass::Vertex &v : blades(g.vertices(0)))
        count[v.layer]++;
    // The expected count is truncated: 99.99998 gives 99, and half of it, 49.99999, gives 49.
    EXPECT_EQ(count[0], 99);
    EXPECT_EQ(count[1], 49);
    EXPECT_EQ(count[2] + count[3], 0);
}

// With intersection on, blades stand on the surface, only where its normal's z reaches the
// angle; with orientation on they take its normal.
TEST(Grass, SurfaceSlopeLimitAndOrientation) {
    const vec3 steep = normalize(vec3(1.0f, 0.0f, 0.95f));  // z about 0.69
    const vec3 gentle = normalize(vec3(1.0f, 0.0f, 1.05f)); // z about 0.72
    RecordingGrass g;
    FunctionWorld world;
    // The surface is too steep for x below 0.5 and reports no hit for y from 0.9 up, so blades may
    // stand only in the remaining corner of the cell.
    world.surface = [&](const vec2 &p, GrassWorldBase::Intersection &hit) {
        hit.point = vec3(p.x, p.y, 2.0f);
        hit.normal = p.x < 0.5f ? steep : gentle;
        return p.y < 0.9f;
    };
    g.setWorld(&world);
    g.setIntersection(1);
    g.setOrientation(1);
    // Lies between the two normals' z values, 0.69 and 0.72, so it separates the halves of the
    // surface.
    g.setAngle(0.7f);
    g.setDensity(200.0f);
    g.grow(vec3());
    const Grass::Cell *cell = g.cell(0);
    ASSERT_NE(cell, nullptr);
    auto grown = blades(g.vertices(0));
    // Guards the loop below against passing on a handful of blades.
    ASSERT_GT(grown.size(), 100u);
    for (const Grass::Vertex &v : grown) {
        EXPECT_GE(v.xyz[0] + cell->center.x, 0.5f);
        EXPECT_LT(v.xyz[1] + cell->center.y, 0.9f);
        EXPECT_NEAR(v.xyz[2] + cell->center.z, 2.0f, 1e-5f);
        // The gentle normal packs to x 215 and z 219, the steep one to x 219 and z 215, so the
        // bytes tell the two apart.
        EXPECT_EQ(v.normal[0], packed(gentle.x));
        EXPECT_EQ(v.normal[2], packed(gentle.z));
    }
    // The world is bracketed once for the whole cell, not once per blade.
    EXPECT_EQ(world.events, (std::vector<std::string>{"begin", "end"}));
}

// Variation mirrors about half the blades (a negative width); without it none.
TEST(Grass, VariationMirrorsAboutHalf) {
    for (int variation : {0, 1}) {
        RecordingGrass g;
        g.setVariation(variation);
        // The spread is small against the mean, so an unmirrored width stays positive.
        g.setAspect(vec4(0.5f), vec4(0.1f));
        g.setDensity(1000.0f);
        g.grow(vec3());
        auto grown = blades(g.vertices(0));
        ASSERT_GT(grown.size(), 3000u);
        // A width of zero packs to 127, so a byte below 127 means a negative width.
        size_t mirrored = std::count_if(grown.begin(), grown.end(),
                                        [](const Grass::Vertex &v) { return v.width < 127; });
        if (variation)
            EXPECT_NEAR(double(mirrored) / double(grown.size()), 0.5, 0.05);
        else
            EXPECT_EQ(mirrored, 0u);
    }
}

// The offsets lift blades along their normals; cell bounds reach the blade tips; the field
// bounds start from the distributions, grow with the cells and shrink back when they go.
TEST(Grass, CellAndFieldBounds) {
    RecordingGrass g;
    g.setSizeX(3.0f);
    // The default height and aspect reach 1 + 0.5 = 1.5 each, so half the widest blade is 1.5 *
    // 1.5 * 0.5 = 1.125. That is added on every side of the 3 x 1 field, and z runs from 0 to 1.5.
    EXPECT_TRUE(g.getBoundBox().compare(
        BoundBox(vec3(-1.125f, -1.125f, 0.0f), vec3(4.125f, 2.125f, 1.5f))));
    g.setOffset(vec4(1.0f), vec4(0.25f));
    g.setMinHeight(vec4(0.5f), vec4(0.0f));
    g.setMaxHeight(vec4(2.0f), vec4(0.0f));
    g.setAspect(vec4(1.0f), vec4(0.0f));
    g.setDensity(50.0f);
    // v = 1 * 0.5 * 2, o = 1.25, top = 2
    const BoundBox base(vec3(-1.0f, -1.0f, -1.25f), vec3(4.0f, 2.0f, 3.25f));
    EXPECT_TRUE(g.getBoundBox().compare(base));

    g.setSpawnRate(3);
    g.grow(vec3());
    const Grass::Cell *cell = g.cell(1);
    ASSERT_NE(cell, nullptr);
    auto grown = blades(g.vertices(1));
    ASSERT_FALSE(grown.empty());
    float low = 1e9f, high = -1e9f;
    for (const Grass::Vertex &v : grown) {
        float z = v.xyz[2] + cell->center.z;
        // Without a world the roots start at z = 0, and the offset of 1 plus or minus 0.25 lifts
        // them.
        EXPECT_GE(z, 0.75f);
        EXPECT_LE(z, 1.25f);
        // With no mask to lower it, a blade takes the full maximum height.
        EXPECT_FLOAT_EQ(v.size, 2.0f);
        low = std::min(low, z);
        high = std::max(high, z);
    }
    // Distance from a root to a blade's far corner: half the width is 1 and the height is 2, so
    // sqrt(1 + 4), about 2.236.
    const float reach = std::sqrt(2.0f * 2.0f * 0.25f + 2.0f * 2.0f);
    const BoundBox &box = cell->bound_box;
    // The reach is applied below the lowest root as well as above the highest. The box can thus
    // extend to 0.75 - 2.236 = -1.486, past the base bounds, which is why the field's bounds must
    // grow.
    EXPECT_NEAR(box.getMin().z, low - reach, 1e-5f);
    EXPECT_NEAR(box.getMax().z, high + reach, 1e-5f);
    EXPECT_TRUE(cell->bound_sphere.compare(BoundSphere(box)));
    for (int key : g.keys())
        EXPECT_TRUE(g.getBoundBox().insideAll(g.cell(key)->bound_box)) << key;
    EXPECT_TRUE(g.getBoundBox().insideAll(base));
    EXPECT_TRUE(g.getBoundSphere().compare(BoundSphere(g.getBoundBox())));

    g.clear();
    // Equality, not containment: the growth must be undone completely once the cells are gone.
    EXPECT_TRUE(g.getBoundBox().compare(base));
}

// Parameters that no generation could satisfy still finish: a huge density on a mask that
// refuses every candidate, a height spread that is not a number, a field too fine for int keys.
TEST(Grass, HopelessParametersStillFinish) {
    RecordingGrass refused;
    FunctionWorld world;
    world.channels = 1;
    world.mask = [](const vec2 &, int) { return 0.0f; };
    refused.setWorld(&world);
    // The expected count is far beyond an int and the mask accepts nothing, so generation can end
    // only through a limit on its attempts.
    refused.setDensity(1e30f);
    refused.grow(vec3());
    ASSERT_NE(refused.cell(0), nullptr);
    EXPECT_EQ(refused.cell(0)->geometry_id, -1);

    RecordingGrass unsized;
    // Any height drawn with this spread is not a number, so redrawing never yields a usable one
    // and the mean has to stand in.
    unsized.setMaxHeight(vec4(1.5f), vec4(NAN));
    unsized.setAspect(vec4(0.5f), vec4(0.0f));
    unsized.setDensity(8.0f);
    unsized.grow(vec3());
    auto grown = blades(unsized.vertices(0));
    ASSERT_FALSE(grown.empty());
    for (const Grass::Vertex &v : grown)
        EXPECT_EQ(v.size, 1.5f) << "the mean after the last redraw";

    RecordingGrass vast;
    vast.setSizeX(1e9f);
    vast.setSizeY(1e9f);
    // The size and step would ask for 1e15 cells along each side; the grid is capped at MAX_CELLS
    // per side so that row * n + column still fits an int.
    vast.setStep(1e-6f);
    vast.setDensity(1e-6f);
    vast.setMaxVisibleDistance(1.0f);
    vast.grow(vec3(5e8f, 5e8f, 0.0f));
    const int n = Grass::MAX_CELLS;
    const int key = n / 2 * n + n / 2;
    // The spawn rate is left at 1, so one frame generates just the camera's cell, in the middle
    // row and column.
    ASSERT_EQ(vast.keys(), std::vector<int>{key});
    const Grass::Cell *cell = vast.cell(key);
    EXPECT_GT(cell->num_vertices, 0);
    EXPECT_NEAR(cell->center.x, 5e8f, 1e9f / float(n));
}

TEST(Grass, ClearReleasesEveryGeometryDestroyForgetsThem) {
    RecordingGrass g;
    g.setSizeX(3.0f);
    g.setDensity(8.0f);
    g.setSpawnRate(3);
    g.grow(vec3());
    ASSERT_EQ(g.geometry.size(), 3u);
    // Drops the cells without a call to release_geometry, so the recorded buffers stay behind.
    g.destroy();
    EXPECT_EQ(g.getCells().size(), 0);
    EXPECT_EQ(g.geometry.size(), 3u) << "nothing released";
    // The recorder's ids continue after 0 to 2, so the regrown cells own 3, 4 and 5.
    g.grow(vec3());
    // Removes the earlier create entries so that the log holds only what clear does.
    g.calls.clear();
    g.clear();
    EXPECT_EQ(g.calls, (std::vector<std::string>{"release 3", "release 4", "release 5"}));
}

} // namespace
