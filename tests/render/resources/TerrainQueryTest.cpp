// Terrain queries: positions and samples against hand-made cells and numpy, segment hits and
// vertical hits against Embree on the same triangles, images against numpy and ImageMagick,
// regions and their triangles.
#include "image/Image.h"
#include "image/ImageFilePNG.h"
#include "math/Vec3.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainRegion.h"
#include "tests/render/resources/MeshTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/render/resources/TerrainTestUtil.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/EmbreeTerrain.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Rolling hills with some roughness, and a few blocks of hole cells.
void fillHills(Terrain &terrain, bool holes) {
    for (int y = 0; y < terrain.getSizeY(); y++) {
        for (int x = 0; x < terrain.getSizeX(); x++) {
            unsigned noise = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u);
            terrain.setHeight(x, y,
                              30.0f +
                                  12.0f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f) +
                                  float((noise >> 9) % 200) * 0.01f);
            if (holes && (x / 8 + y / 8) % 9 == 0)
                terrain.setHole(x, y, 1);
        }
    }
    terrain.update();
}

float distance(const vec3 &a, const vec3 &b) {
    return length(a - b);
}

} // namespace

// A terrain of 2 x 2 surfaces whose one cell (3, 4) is shaped by hand: corners 00 = 1, 10 = 5,
// 01 = 2, 11 = 3, so that its two triangles slope differently.
class TerrainPositions : public testing::Test {
protected:
    void SetUp() override {
        terrain.setHeight(3, 4, 1.0f);
        terrain.setHeight(4, 4, 5.0f);
        terrain.setHeight(3, 5, 2.0f);
        terrain.setHeight(4, 5, 3.0f);
        terrain.update();
    }
    Terrain terrain{513, 513, 0.5f, SCALE};
};

TEST_F(TerrainPositions, HeightsAndNormalsOfBothTriangles) {
    struct Case {
        float fx, fy, height;
        vec3 normal;
    };
    // (00, 10, 11): 5 + (1 - 5)(1 - fx) + fy (3 - 5); (00, 11, 01): 2 + (1 - 2)(1 - fy) + fx.
    vec3 lower = normalize(cross(vec3(0.5f, 0.0f, 4.0f), vec3(0.5f, 0.5f, 2.0f)));
    vec3 upper = normalize(cross(vec3(0.5f, 0.5f, 2.0f), vec3(0.0f, 0.5f, 1.0f)));
    const Case cases[] = {
        {0.75f, 0.25f, 5.0f - 4.0f * 0.25f - 2.0f * 0.25f, lower},
        {0.25f, 0.75f, 2.0f - 0.25f + 0.25f, upper},
        {0.5f, 0.5f, 2.0f, lower}, // the tie goes to the first triangle
        {0.0f, 0.0f, 1.0f, lower},
    };
    for (const Case &c : cases) {
        float x = (3.0f + c.fx) * 0.5f, y = (4.0f + c.fy) * 0.5f;
        EXPECT_FLOAT_EQ(terrain.getHeight(x, y), c.height) << c.fx << " " << c.fy;
        vec3 n = terrain.getNormal(x, y);
        EXPECT_NEAR(distance(n, c.normal), 0.0f, 1e-6f) << c.fx << " " << c.fy;
        float h = -1.0f;
        vec4 n4(-1.0f);
        ASSERT_EQ(terrain.getHeightNormal(x, y, h, n4), 1);
        EXPECT_EQ(h, terrain.getHeight(x, y));
        EXPECT_EQ(vec3(n4.x, n4.y, n4.z), n);
        EXPECT_EQ(n4.w, 0.0f);
    }
    EXPECT_GT(distance(lower, upper), 0.1f);
}

TEST_F(TerrainPositions, OutsideAndHoles) {
    terrain.setHeight(100, 100, 7.0f);
    terrain.setHole(3, 4, 1);
    const float far = 512 * 0.5f;
    const float outside[][2] = {{-0.5f, 3.0f},       {3.0f, -0.001f}, {far, 10.0f}, {10.0f, far},
                                {far + 3.0f, 10.0f}, {1e30f, 1e30f},  {NAN, 1.0f}};
    for (const auto &p : outside) {
        EXPECT_EQ(terrain.getHeight(p[0], p[1]), 0.0f) << p[0] << " " << p[1];
        EXPECT_EQ(terrain.getHole(p[0], p[1]), 0);
        EXPECT_EQ(terrain.getNormal(p[0], p[1]), vec3(0.0f));
        float h = 42.0f;
        vec4 n(42.0f);
        EXPECT_EQ(terrain.getHeightNormal(p[0], p[1], h, n), 0);
        EXPECT_EQ(h, 42.0f);
    }
    // Just inside the far edge still reads the last cell.
    for (int x : {511, 512})
        terrain.setHeight(x, 20, 4.0f), terrain.setHeight(x, 21, 4.0f);
    EXPECT_FLOAT_EQ(terrain.getHeight(far - 0.01f, 10.0f), 4.0f);
    EXPECT_NE(terrain.getNormal(far - 0.01f, 10.0f), vec3(0.0f));
    // Over the hole cell: the hole flag, a height, and no height-normal.
    EXPECT_EQ(terrain.getHole(1.6f, 2.1f), 1);
    EXPECT_EQ(terrain.getHole(2.1f, 2.1f), 0);
    EXPECT_FLOAT_EQ(terrain.getHeight(1.5f, 2.0f), 1.0f);
    float h = 42.0f;
    vec4 n(42.0f);
    EXPECT_EQ(terrain.getHeightNormal(1.6f, 2.1f, h, n), 0);
    EXPECT_EQ(h, 42.0f);
    EXPECT_EQ(n, vec4(42.0f));
}

// Hills over 2 x 2 surfaces with hole blocks, shared by the Embree comparisons.
class TerrainHits : public testing::Test {
protected:
    static void SetUpTestSuite() {
        terrain = new Terrain(513, 513, 1.0f, SCALE);
        fillHills(*terrain, true);
    }
    static void TearDownTestSuite() { delete terrain; }
    static Terrain *terrain;
};
Terrain *TerrainHits::terrain = nullptr;

TEST_F(TerrainHits, HeightNormalEqualsEmbreeVerticalHit) {
    EmbreeTerrain embree(*terrain, true);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(0.0f, 511.99f);
    int compared = 0;
    for (int i = 0; i < 20000; i++) {
        float x = coordinate(random), y = coordinate(random);
        float h = 0.0f;
        vec4 n;
        vec3 point, normal;
        bool theirs = embree.intersect(vec3(x, y, 200.0f), vec3(x, y, -10.0f), point, normal);
        int ours = terrain->getHeightNormal(x, y, h, n);
        ASSERT_EQ(ours, int(theirs)) << x << " " << y;
        if (!ours)
            continue;
        compared++;
        EXPECT_NEAR(h, point.z, 1e-4f) << x << " " << y;
        // On the diagonal both triangles hold the point, and the two sides may choose apart.
        if (std::abs((x - std::floor(x)) - (y - std::floor(y))) < 1e-4f)
            continue;
        EXPECT_NEAR(distance(vec3(n.x, n.y, n.z), normal), 0.0f, 1e-5f) << x << " " << y;
    }
    EXPECT_GT(compared, 15000);
}

TEST_F(TerrainHits, SegmentsAgreeWithEmbree) {
    for (int holes : {0, 1}) {
        EmbreeTerrain embree(*terrain, holes);
        std::mt19937 random(11 + holes);
        std::uniform_real_distribution<float> across(-30.0f, 543.0f), up(-10.0f, 70.0f),
            reach(-1.0f, 1.0f), span(0.0f, 1.0f);
        int hits = 0, misses = 0, far = 0;
        for (int i = 0; i < 100000; i++) {
            vec3 p0(across(random), across(random), up(random));
            float length = i % 4 == 0 ? 600.0f : 60.0f * span(random);
            vec3 p1 = p0 + normalize(vec3(reach(random), reach(random), reach(random))) * length;
            vec3 ours, theirs, normal;
            vec4 plane;
            int hit = terrain->getIntersection(p0, p1, holes, ours, plane);
            ASSERT_EQ(hit, int(embree.intersect(p0, p1, theirs, normal)))
                << holes << " " << p0.x << " " << p0.y << " " << p0.z << " to " << p1.x << " "
                << p1.y << " " << p1.z;
            (hit ? hits : misses)++;
            if (!hit)
                continue;
            // Both sides round the point to floats of up to 512, spaced 3e-5 apart, and along a
            // segment that grazes the surface a small height error becomes a long way: a point
            // apart by more than 1e-4 is rare, and the tolerance grows as the segment grazes.
            float apart = distance(ours, theirs);
            float grazing = std::abs(dot(normal, normalize(p1 - p0)));
            far += apart > 1e-4f;
            ASSERT_LE(apart * std::min(grazing, 0.5f), 1e-4f)
                << i << ": " << p0.x << " " << p0.y << " " << p0.z << " to " << p1.x << " " << p1.y
                << " " << p1.z;
            EXPECT_NEAR(distance(vec3(plane.x, plane.y, plane.z), normal), 0.0f, 1e-5f);
            EXPECT_NEAR(dot(vec3(plane.x, plane.y, plane.z), ours) + plane.w, 0.0f, 1e-3f);
        }
        EXPECT_GT(hits, 10000);
        EXPECT_GT(misses, 20000);
        EXPECT_LE(far, hits / 1000) << holes;
    }
}

TEST_F(TerrainHits, OneSidedAndHoles) {
    vec3 point;
    vec4 plane;
    // From below, straight up through the terrain: no hit; the same segment reversed hits.
    vec3 below(100.5f, 100.25f, -5.0f), above(100.5f, 100.25f, 90.0f);
    EXPECT_EQ(terrain->getIntersection(below, above, 0, point, plane), 0);
    ASSERT_EQ(terrain->getIntersection(above, below, 0, point, plane), 1);
    EXPECT_NEAR(point.z, terrain->getHeight(100.5f, 100.25f), 1e-4f);
    // Cell (0, 0) is a hole: with holes set the segment passes through it.
    ASSERT_EQ(terrain->getHole(0, 0), 1);
    vec3 top(0.5f, 0.25f, 90.0f), bottom(0.5f, 0.25f, -5.0f);
    EXPECT_EQ(terrain->getIntersection(top, bottom, 0, point, plane), 1);
    EXPECT_EQ(terrain->getIntersection(top, bottom, 1, point, plane), 0);
    // A point is no segment.
    EXPECT_EQ(terrain->getIntersection(top, top, 0, point, plane), 0);
}

// Sample normals and the normal image of a window crossing surface borders and the far edges,
// against numpy.
TEST(TerrainNormals, SamplesAndImageMatchNumpy) {
    Terrain terrain(513, 513, 0.75f, SCALE);
    fillHills(terrain, false);
    std::vector<float> heights, normals;
    for (int y = 0; y < 513; y++) {
        for (int x = 0; x < 513; x++) {
            heights.push_back(terrain.getHeight(x, y));
            vec3 n = terrain.getNormal(x, y);
            normals.insert(normals.end(), {n.x, n.y, n.z});
        }
    }
    Image image;
    ASSERT_EQ(terrain.getNormals(200, 240, 320, 280, image), 1);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RG8);
    ASSERT_EQ(image.getWidth(), 320);
    std::string h = tempPath("normal_heights.f32"), s = tempPath("normal_samples.f32"),
                i = tempPath("normal_image.rg8");
    std::ofstream(h, std::ios::binary)
        .write(reinterpret_cast<const char *>(heights.data()), std::streamsize(heights.size() * 4));
    std::ofstream(s, std::ios::binary)
        .write(reinterpret_cast<const char *>(normals.data()), std::streamsize(normals.size() * 4));
    std::ofstream(i, std::ios::binary)
        .write(reinterpret_cast<const char *>(image.getPixels()), 320 * 280 * 2);
    ProcessResult r = runProgram({"/usr/bin/python3", scriptPath("terrain_normals.py"), h, "513",
                                  "513", "0.75", s, "200", "240", "320", "280", i},
                                 {.errors_too = true});
    EXPECT_EQ(r.output, "ok\n");
    for (const std::string &path : {h, s, i})
        std::filesystem::remove(path);
    // Indices beyond the terrain read the nearest sample.
    EXPECT_EQ(terrain.getNormal(-4, 7), terrain.getNormal(0, 7));
    EXPECT_EQ(terrain.getNormal(600, 900), terrain.getNormal(512, 512));
}

// A 16-bit ImageMagick plasma becomes a terrain; its height image gives the PNG back within 1.
TEST(TerrainImages, HeightsOfAPlasmaWithinOneOfThePng) {
    std::string png = tempPath("query_plasma.png");
    ProcessResult made = runProgram({"convert", "-size", "513x513", "-seed", "3", "plasma:fractal",
                                     "-colorspace", "gray", "-depth", "16", "-define",
                                     "png:color-type=0", "-define", "png:bit-depth=16", png},
                                    {.errors_too = true});
    ASSERT_EQ(made.status, 0) << made.output;
    Image source;
    ASSERT_EQ(ImageFilePNG::load(source, png.c_str()), 1);
    std::filesystem::remove(png);
    Terrain terrain(source, 2.0f, SCALE);
    Image heights;
    ASSERT_EQ(terrain.getHeights(0, 0, 513, 513, heights), 1);
    ASSERT_EQ(heights.getFormat(), Image::IMAGE_FORMAT_R16);
    int worst = 0;
    for (int y = 0; y < 513; y++) {
        for (int x = 0; x < 513; x++)
            worst = std::max(worst, std::abs(heights.get2D(x, y).i[0] - source.get2D(x, y).i[0]));
    }
    EXPECT_LE(worst, 1);
}

// The height image truncates: pixel (i, j) is trunc(height / terrain height * 65535) in float
// arithmetic, clamped to 0..65535, for every sample of a window of hills with heights below 0
// and above the terrain's height, as numpy computes it in 32-bit floats; where rounding would
// give one more, the image keeps the lower value.
TEST(TerrainImages, HeightsTruncateAsNumpy) {
    Terrain terrain(257, 257, 1.0f, SCALE);
    fillHills(terrain, false);
    terrain.setHeight(3, 4, -2.0f);
    terrain.setHeight(5, 6, SCALE * 2.0f);
    terrain.update();
    Image image;
    ASSERT_EQ(terrain.getHeights(2, 3, 50, 40, image), 1);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R16);
    std::vector<float> samples;
    std::vector<unsigned short> pixels;
    for (int y = 0; y < 40; y++) {
        for (int x = 0; x < 50; x++) {
            samples.push_back(terrain.getHeight(2 + x, 3 + y));
            pixels.push_back((unsigned short)image.get2D(x, y).i[0]);
        }
    }
    std::string h = tempPath("truncated_heights.f32"), i = tempPath("truncated_image.u16");
    std::ofstream(h, std::ios::binary)
        .write(reinterpret_cast<const char *>(samples.data()), std::streamsize(samples.size() * 4));
    std::ofstream(i, std::ios::binary)
        .write(reinterpret_cast<const char *>(pixels.data()), std::streamsize(pixels.size() * 2));
    const std::string script = R"(
import sys
import numpy as np
heights = np.fromfile(sys.argv[1], dtype=np.float32)
image = np.fromfile(sys.argv[2], dtype=np.uint16)
scaled = heights / np.float32(sys.argv[3]) * np.float32(65535)
expected = np.clip(np.trunc(scaled), 0, 65535).astype(np.uint16)
rounded = np.clip(np.round(scaled), 0, 65535).astype(np.uint16)
print('ok' if (image == expected).all() and (rounded != expected).any() and
      image.min() == 0 and image.max() == 65535 else 'differ at %s' % np.nonzero(image != expected))
)";
    ProcessResult r = runProgram({"/usr/bin/python3", "-c", script, h, i, std::to_string(SCALE)},
                                 {.errors_too = true});
    EXPECT_EQ(r.output, "ok\n");
    for (const std::string &path : {h, i})
        std::filesystem::remove(path);
}

TEST(TerrainImages, HolesAndWindows) {
    Terrain terrain(257, 257, 1.0f, SCALE);
    terrain.setHole(10, 20, 1);
    terrain.setHole(256, 256, 1);
    terrain.setHeight(0, 0, 50.0f);
    Image holes;
    ASSERT_EQ(terrain.getHoles(8, 18, 4, 4, holes), 1);
    ASSERT_EQ(holes.getFormat(), Image::IMAGE_FORMAT_R8);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(holes.get2D(x, y).i[0], x == 2 && y == 2 ? 255 : 0);
    }
    // Beyond the far edge the edge sample is read; a negative origin starts at the terrain.
    ASSERT_EQ(terrain.getHoles(255, 255, 3, 3, holes), 1);
    EXPECT_EQ(holes.get2D(2, 2).i[0], 255);
    Image heights;
    ASSERT_EQ(terrain.getHeights(-5, -9, 2, 2, heights), 1);
    EXPECT_EQ(heights.get2D(0, 0).i[0], 32767);
    // Windows of no size, or too large to make, are refused and leave the image alone.
    LogRecorder log;
    for (auto [w, h] : {std::pair{0, 4}, {4, -1}, {16385, 1}, {1, 1 << 30}}) {
        EXPECT_EQ(terrain.getHeights(0, 0, w, h, heights), 0) << w << " " << h;
        EXPECT_EQ(terrain.getNormals(0, 0, w, h, heights), 0) << w << " " << h;
    }
    EXPECT_EQ(heights.getWidth(), 2);
    std::vector<std::string> errors = log.texts("e");
    ASSERT_EQ(errors.size(), 8u);
    EXPECT_EQ(errors[1], "Terrain::getNormals(): bad window size 0x4\n");
}

namespace {

bool holdsInline(const TerrainRegion &region, const void *data) {
    auto *p = static_cast<const char *>(data);
    return p >= reinterpret_cast<const char *>(&region) &&
           p < reinterpret_cast<const char *>(&region + 1);
}

} // namespace

// Hills over 2 x 2 surfaces of half-metre cells, with hole blocks.
class TerrainRegions : public testing::Test {
protected:
    void SetUp() override { fillHills(terrain, true); }
    Terrain terrain{513, 513, 0.5f, SCALE};
};

TEST_F(TerrainRegions, WindowHoldsTheSamplesUnderTheBoxAndTwoMore) {
    struct Case {
        vec3 min, max;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {{125.2f, 50.3f, 0.0f}, {131.1f, 55.0f, 99.0f}, 249, 99, 265, 112},    // across a border
        {{-3.0f, -1.0f, 0.0f}, {0.2f, 0.4f, 99.0f}, 0, 0, 3, 3},               // clamped low
        {{255.0f, 250.0f, 0.0f}, {300.0f, 256.0f, 99.0f}, 508, 498, 513, 513}, // clamped high
        {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 99.0f}, 0, 0, 4, 4},                 // a point
    };
    TerrainRegion region;
    for (const Case &c : cases) {
        ASSERT_EQ(terrain.getRegion(BoundBox(c.min, c.max), region), 1) << c.x0;
        EXPECT_EQ(region.x0, c.x0);
        EXPECT_EQ(region.y0, c.y0);
        EXPECT_EQ(region.x1, c.x1);
        EXPECT_EQ(region.y1, c.y1);
        EXPECT_EQ(region.step, 0.5f);
        int w = region.x1 - region.x0, holes = 0, wrong = 0;
        ASSERT_EQ(region.heights.size(), w * (region.y1 - region.y0));
        ASSERT_EQ(region.hole_flags.size(), region.heights.size());
        for (int i = 0; i < region.heights.size(); i++) {
            int x = region.x0 + i % w, y = region.y0 + i / w;
            wrong += region.heights[i] != terrain.getHeight(x, y);
            wrong += region.hole_flags[i] != terrain.getHole(x, y);
            holes |= terrain.getHole(x, y);
        }
        EXPECT_EQ(wrong, 0) << c.x0;
        EXPECT_EQ(region.holes, holes) << c.x0;
    }
}

TEST_F(TerrainRegions, HeightRangeAndDisabledSurfaces) {
    TerrainRegion region;
    // Above or below every height of the window: nothing.
    for (float z : {80.0f, -20.0f}) {
        EXPECT_EQ(terrain.getRegion(BoundBox(vec3(20.0f, 20.0f, z), vec3(22.0f, 22.0f, z + 5.0f)),
                                    region),
                  0);
        EXPECT_EQ(region.heights.size(), 0);
        EXPECT_EQ(region.x1, 0);
    }
    // Over disabled surfaces only: nothing; across an enabled one: their samples are holes of 0.
    terrain.setSurfaceEnabled(1, 0, 0);
    terrain.setSurfaceEnabled(1, 1, 0);
    EXPECT_EQ(
        terrain.getRegion(BoundBox(vec3(150.0f, 20.0f, 0.0f), vec3(160.0f, 30.0f, 99.0f)), region),
        0);
    EXPECT_EQ(region.heights.size(), 0);
    ASSERT_EQ(
        terrain.getRegion(BoundBox(vec3(126.0f, 20.0f, 0.0f), vec3(130.0f, 22.0f, 99.0f)), region),
        1);
    EXPECT_EQ(region.holes, 1);
    int w = region.x1 - region.x0, wrong = 0;
    for (int i = 0; i < region.heights.size(); i++) {
        int x = region.x0 + i % w, y = region.y0 + i / w;
        bool disabled = x >= 256; // the shared column is written last by the disabled surface
        wrong += region.heights[i] != (disabled ? 0.0f : terrain.getHeight(x, y));
        wrong += region.hole_flags[i] != (disabled ? 1 : terrain.getHole(x, y));
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TerrainRegions, TrianglesOfTheWindow) {
    TerrainRegion region;
    ASSERT_EQ(
        terrain.getRegion(BoundBox(vec3(100.2f, 80.1f, 0.0f), vec3(102.0f, 82.0f, 99.0f)), region),
        1);
    int w = region.x1 - region.x0, h = region.y1 - region.y0;
    ASSERT_EQ(w, 7); // 199 .. 205
    ASSERT_EQ(h, 7); // 159 .. 165
    ASSERT_EQ(region.hole_flags[2], 0);
    region.hole_flags[2] = 1; // the cell over vertex 2 is dropped
    region.createTriangles();
    ASSERT_EQ(region.vertices.size(), w * h);
    ASSERT_EQ(region.normals.size(), w * h);
    EXPECT_TRUE(holdsInline(region, region.heights.get()));
    EXPECT_TRUE(holdsInline(region, region.vertices.get()));
    EXPECT_TRUE(holdsInline(region, region.normals.get()));
    int kept = 0;
    for (int y = 0; y + 1 < h; y++) {
        for (int x = 0; x + 1 < w; x++)
            kept += region.hole_flags[y * w + x] == 0;
    }
    EXPECT_GT(kept, 5);
    EXPECT_LT(kept, (w - 1) * (h - 1) - 5);
    ASSERT_EQ(region.indices.size(), 6 * kept);
    const unsigned first[6] = {0, 1, 8, 8, 7, 0};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(region.indices[k], first[k]);
    for (int k = 0; k < region.indices.size(); k += 6)
        EXPECT_NE(region.indices[k], 2u);
    for (int i = 0; i < w * h; i++) {
        int x = region.x0 + i % w, y = region.y0 + i / w;
        EXPECT_EQ(region.vertices[i],
                  vec4(float(x) * 0.5f, float(y) * 0.5f, terrain.getHeight(x, y), 1.0f));
        // Inside the window the six triangles around a vertex are those of the sample normal.
        if (i % w == 0 || i % w == w - 1 || i / w == 0 || i / w == h - 1)
            continue;
        vec3 n = terrain.getNormal(x, y);
        EXPECT_NEAR(
            distance(vec3(region.normals[i].x, region.normals[i].y, region.normals[i].z), n), 0.0f,
            1e-5f)
            << i;
    }
}
