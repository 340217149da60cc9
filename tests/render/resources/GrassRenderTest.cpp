#include "render/resources/Grass.h"

#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/render/resources/GrassTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

const vec3 EYE(5.0f, 5.0f, 20.0f);

mat4 projection() {
    return perspective(90.0f, 1.0f, 0.1f, 1000.0f);
}

// A camera at eye looking at target.
BoundFrustum view(const vec3 &eye, const vec3 &target) {
    return BoundFrustum(projection(), lookAt(eye, target, vec3(0.0f, 1.0f, 0.0f)));
}

// A 10 x 10 field of 4 x 4 cells with blades in every cell, all generated from above.
class GrassField : public testing::Test {
protected:
    void SetUp() override {
        grass.setSizeX(10.0f);
        grass.setSizeY(10.0f);
        grass.setStep(2.5f);
        grass.setDensity(4.0f);
        grass.setSpawnRate(100);
        grass.setMaterial(&material);
        grass.update();
    }

    std::vector<std::string> drawCalls() const {
        std::vector<std::string> calls;
        for (const std::string &call : grass.calls) {
            if (call.rfind("create", 0) != 0)
                calls.push_back(call);
        }
        return calls;
    }

    RecordingGrass grass;
    RecordingGrassMaterial material;
};

// The update selection generates every cell in reach and draws them nearest first, between
// render_begin and render_end, giving the material each cell centre first.
TEST_F(GrassField, RenderUpdateDrawsEveryCellNearestFirst) {
    const int triangles = grass.renderUpdate(view(EYE, vec3(5.0f, 5.0f, 0.0f)));
    ASSERT_EQ(grass.keys().size(), 16u);
    const auto &visible = grass.getVisibleCells();
    ASSERT_EQ(visible.size(), 16);
    int expected = 0;
    std::vector<std::string> calls = {"begin"};
    for (int i = 0; i < visible.size(); i++) {
        if (i > 0) {
            EXPECT_LE(visible[i - 1]->distance, visible[i]->distance);
        }
        EXPECT_TRUE(compare(material.positions[i], visible[i]->center));
        expected += visible[i]->num_vertices / 2;
        calls.push_back("render " + std::to_string(visible[i]->key));
    }
    calls.push_back("end");
    EXPECT_EQ(drawCalls(), calls);
    EXPECT_EQ(triangles, expected);
    EXPECT_EQ(grass.getNumTriangles(), expected);
    EXPECT_EQ(grass.getNumCells(), 16);
    // The four middle cells are nearest to a camera above the centre.
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(visible[i]->key == 5 || visible[i]->key == 6 || visible[i]->key == 9 ||
                    visible[i]->key == 10);
}

// Only the update selections grow cells; the others draw what the last update left.
TEST_F(GrassField, OnlyUpdateSelectionsGenerate) {
    const BoundFrustum frustum = view(EYE, vec3(5.0f, 5.0f, 0.0f));
    EXPECT_EQ(grass.renderVisible(EYE, frustum), 0);
    EXPECT_EQ(grass.renderLight(EYE, BoundSphere(vec3(), 100.0f), frustum), 0);
    EXPECT_TRUE(grass.keys().empty());
    EXPECT_GT(grass.renderUpdateLight(BoundSphere(vec3(), 1e4f), frustum), 0);
    EXPECT_EQ(grass.keys().size(), 16u);
    EXPECT_GT(grass.renderVisible(EYE, frustum), 0);
    EXPECT_EQ(grass.getNumCells(), 16);
}

// Each selection's tests: frustum, second frustum, light sphere, occluder.
TEST_F(GrassField, SelectionsApplyTheirTests) {
    const BoundFrustum down = view(EYE, vec3(5.0f, 5.0f, 0.0f));
    grass.renderUpdate(down);
    ASSERT_EQ(grass.getNumCells(), 16);

    const BoundFrustum up = view(EYE, vec3(5.0f, 5.0f, 40.0f));
    EXPECT_EQ(grass.renderVisible(EYE, up), 0);
    EXPECT_EQ(grass.renderUpdate(up), 0);

    // A narrow view of the corner cell (0, 0) as the second frustum.
    const BoundFrustum corner(
        perspective(10.0f, 1.0f, 0.1f, 1000.0f),
        lookAt(vec3(1.25f, 1.25f, 30.0f), vec3(1.25f, 1.25f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
    grass.renderVisible(EYE, down, corner);
    const int narrow = grass.getNumCells();
    EXPECT_GE(narrow, 1);
    EXPECT_LT(narrow, 16);
    for (const Grass::Cell *cell : grass.getVisibleCells())
        EXPECT_NE(cell->key, 15);

    // A light around the corner cell reaches only the cells its sphere touches.
    const Grass::Cell *first = grass.cell(0);
    const Grass::Cell *last = grass.cell(15);
    const BoundSphere light(first->bound_sphere.getCenter(), 0.1f);
    grass.renderLight(EYE, light, down);
    const int lit = grass.getNumCells();
    EXPECT_GE(lit, 1);
    EXPECT_LT(lit, 16);
    for (const Grass::Cell *cell : grass.getVisibleCells())
        EXPECT_NE(cell, last);
    EXPECT_EQ(grass.renderLight(EYE, light, down, up), 0);
    grass.renderUpdateLight(light, down);
    EXPECT_EQ(grass.getNumCells(), lit);

    // An occluder wall between the camera and the field hides every cell.
    Occluder wall(projection(), lookAt(EYE, vec3(5.0f, 5.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
    const vec3 quad[4] = {vec3(-100.0f, -100.0f, 10.0f), vec3(100.0f, -100.0f, 10.0f),
                          vec3(100.0f, 100.0f, 10.0f), vec3(-100.0f, 100.0f, 10.0f)};
    const unsigned short indices[12] = {0, 1, 2, 2, 3, 0, 0, 2, 1, 2, 0, 3}; // both faces
    wall.addTriangles(quad, 4, indices, 12);
    EXPECT_EQ(grass.renderUpdate(down, wall), 0);
    EXPECT_EQ(grass.renderUpdateLight(BoundSphere(EYE, 1e4f), down, wall), 0);
    const Occluder open(projection(), lookAt(EYE, vec3(5.0f, 5.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
    grass.renderUpdate(down, open);
    EXPECT_EQ(grass.getNumCells(), 16);
}

// A cell whose thinning leaves nothing is drawn but not counted.
TEST_F(GrassField, CellsThinnedToNothingAreNotCounted) {
    grass.setMinVisibleDistance(100.0f);
    EXPECT_EQ(grass.renderUpdate(view(EYE, vec3(5.0f, 5.0f, 0.0f))), 0);
    EXPECT_EQ(grass.getNumCells(), 0);
    EXPECT_EQ(grass.getVisibleCells().size(), 16);
}

// Cells beyond max visible + max fade distance are neither generated nor drawn.
TEST_F(GrassField, CellsBeyondReachAreNeitherGrownNorDrawn) {
    grass.setMaxVisibleDistance(1.0f);
    grass.setMaxFadeDistance(1.5f);
    const vec3 eye(1.0f, 1.0f, 1.0f);
    grass.renderUpdate(view(eye, vec3(1.0f, 1.0f, 0.0f)));
    // r = ceil(2.5 / 2.5) = 1: cells (0..1, 0..1) around the camera cell.
    EXPECT_EQ(grass.keys(), (std::vector<int>{0, 1, 4, 5}));
    for (const Grass::Cell *cell : grass.getVisibleCells())
        EXPECT_LE(cell->distance, 2.5f);
}

// Thinning: the whole cell within the visible range, nothing beyond it, and the square of the
// fade factor between.
TEST(GrassThinning, FadeFactorSquared) {
    Grass::Cell cell = {};
    cell.bound_sphere.set(vec3(), 1.0f);
    cell.num_vertices = 400;
    const vec3 camera(10.0f, 0.0f, 0.0f); // near 9, far 11
    struct Case {
        int thinning;
        float min_visible, max_visible, min_fade, max_fade;
        int expected;
    };
    const Case cases[] = {
        {0, 50.0f, 1.0f, 0.0f, 0.0f, 400}, // no thinning
        {1, -1e9f, 1e9f, 0.0f, 0.0f, 400}, // within
        {1, 12.0f, 1e9f, 0.0f, 0.0f, 0},   // far below min visible
        {1, -1e9f, 5.0f, 0.0f, 2.0f, 0},   // near beyond max visible + fade
        {1, -1e9f, 5.0f, 0.0f, 8.0f, 100}, // half the max fade: a quarter
        {1, -1e9f, 7.0f, 0.0f, 8.0f, 4 * int(0.5625f * 100.0f)},
        {1, 10.0f, 1e9f, 2.0f, 0.0f, 100}, // half the min fade
        {1, 10.0f, 1e9f, 0.0f, 0.0f, 400}, // no min fade: far reaches min visible
    };
    for (const Case &c : cases) {
        RecordingGrass g;
        g.setThinning(c.thinning);
        g.setMinVisibleDistance(c.min_visible);
        g.setMaxVisibleDistance(c.max_visible);
        g.setMinFadeDistance(c.min_fade);
        g.setMaxFadeDistance(c.max_fade);
        EXPECT_EQ(g.get_num_vertices(cell, camera), c.expected)
            << c.min_visible << " " << c.max_visible << " " << c.min_fade << " " << c.max_fade;
    }
}

std::string oracle(const std::string &mode, const std::string &text, const void *bytes,
                   size_t size) {
    const std::string base = testing::TempDir() + "grass_oracle_" + mode;
    std::ofstream(base + ".txt") << text;
    std::ofstream(base + ".bin", std::ios::binary)
        .write(static_cast<const char *>(bytes), std::streamsize(size));
    ProcessResult r = runProgram(
        {"/usr/bin/python3", scriptPath("grass_oracle.py"), mode, base + ".txt", base + ".bin"},
        {.errors_too = true});
    return r.status == 0 ? std::string() : r.output + " (status " + std::to_string(r.status) + ")";
}

// Python's struct reads the vertex bytes of one cell of 8000 blades; scipy's
// Kolmogorov-Smirnov tests find the roots uniform over the cell and the heights uniform over
// the height distribution.
TEST(GrassOracle, VertexBytesRootsAndHeights) {
    RecordingGrass g;
    g.setSizeX(3.0f);
    g.setSizeY(3.0f);
    g.setStep(1.5f);
    g.setDensity(890.0f); // 2000 per layer on a sub-cell of 1.5 x 1.5
    g.setSpawnRate(4);
    g.setNumTextures(3);
    g.setMaxHeight(vec4(1.0f), vec4(0.5f));
    g.setAspect(vec4(0.3f), vec4(0.1f));
    g.update();
    g.update_cells(vec3(2.0f, 2.0f, 0.0f));
    const Grass::Cell *cell = g.cell(3);
    ASSERT_NE(cell, nullptr);
    auto bytes = g.bytes(3);
    ASSERT_GT(bytes.size(), 32u * 4 * 7000);
    char text[256];
    std::snprintf(text, sizeof(text),
                  "center %.9g %.9g %.9g\narea 1.5 3 1.5 3\nheight 0.5 1.5\ntextures 3\n",
                  cell->center.x, cell->center.y, cell->center.z);
    EXPECT_EQ(oracle("grass", text, bytes.data(), bytes.size()), "");
}

} // namespace
