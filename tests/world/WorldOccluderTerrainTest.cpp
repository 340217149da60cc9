// Terrain occluder: the heights image through the world manager (its own RGB8 copy with cones,
// the shared image left as loaded), the cones of known height fields, the rays that hit, miss
// or start under the ground, the element and the saved record read back by Python.

#include "world/WorldOccluderTerrain.h"
#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"
#include "tests/world/NodeFakes.h"
#include "tests/world/WorldManagerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int TERRAIN_CELLS = Occluder::WIDTH * Occluder::HEIGHT;

class WorldOccluderTerrainTest : public WorldManagerTest {
protected:
    // A 2D image of the format whose texel (x, y) has the channels fill gives.
    void writeHeights(const std::string &name, int width, int height, int format,
                      const std::function<Image::Pixel(int, int)> &fill) const {
        Image image;
        ASSERT_EQ(image.create2D(width, height, format), 1);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++)
                image.set2D(x, y, fill(x, y));
        }
        ASSERT_EQ(image.save(path(name).c_str()), 1);
    }
    void writeFlat(const std::string &name, int width, int height, int red) const {
        writeHeights(name, width, height, Image::IMAGE_FORMAT_R8,
                     [red](int, int) { return Image::Pixel(red, 0, 0, 255); });
    }

    // The buffer after the occluder renders from the camera at eye looking at target.
    std::vector<float> render(WorldOccluderTerrain &terrain, const vec3 &eye, const vec3 &target,
                              const std::function<void(float *)> &before = nullptr,
                              const vec3 &up = vec3(0.0f, 0.0f, 1.0f)) {
        Occluder occluder(projection, mat4_identity);
        occluder.enable();
        if (before)
            before(occluder.getBuffer());
        terrain.renderOccluder(projection, lookAt(eye, target, up), &occluder);
        return std::vector<float>(occluder.getBuffer(), occluder.getBuffer() + TERRAIN_CELLS);
    }

    FakeWorld world;
    Frames frames;
    mat4 projection = perspective(60.0f, 2.0f, 0.5f, 1000.0f);
};

std::vector<int> texelChannels(const Image *image, int x, int y) {
    Image::Pixel p = image->get2D(x, y);
    return {p.i[0], p.i[1], p.i[2]};
}

TEST_F(WorldOccluderTerrainTest, ImageFailures) {
    Image cube;
    ASSERT_EQ(cube.createCube(4, 4, Image::IMAGE_FORMAT_RGBA8), 1);
    ASSERT_EQ(cube.save(path("cube.dds").c_str()), 1);
    writeHeights("float.dds", 4, 4, Image::IMAGE_FORMAT_R32F,
                 [](int, int) { return Image::Pixel(0.5f, 0.0f, 0.0f, 1.0f); });
    writeFlat("good.png", 4, 4, 10);
    init();
    struct Case {
        const char *name;
        const char *error;
    };
    const Case cases[] = {
        {"missing.png",
         "WorldOccluderTerrain::setHeightsImageName(): can't load \"missing.png\" file\n"},
        {"cube.dds", "WorldOccluderTerrain::setHeightsImageName(): bad image type \"Cube\" in "
                     "\"cube.dds\" file\n"},
        {"float.dds", "WorldOccluderTerrain::setHeightsImageName(): bad image format \"R32F\" in "
                      "\"float.dds\" file\n"},
    };
    for (const Case &c : cases) {
        WorldOccluderTerrain terrain;
        ASSERT_EQ(terrain.setHeightsImageName("good.png"), 1);
        LogRecorder log;
        EXPECT_EQ(terrain.setHeightsImageName(c.name), 0);
        EXPECT_TRUE(log.hasError(c.error)) << log.errors;
        EXPECT_STREQ(terrain.getHeightsImageName(), "");
        EXPECT_EQ(terrain.getHeightsImage(), nullptr);
        // Without an image nothing is drawn, and the buffer is not even cleared.
        std::vector<float> cells = render(terrain, vec3(0.5f, 0.5f, 3.0f), vec3(0.5f, 0.5f, 0.0f),
                                          [](float *buffer) { buffer[5] = 3.0f; });
        EXPECT_EQ(cells[5], 3.0f);
    }
    WorldOccluderTerrain terrain;
    EXPECT_EQ(terrain.setHeightsImageName(""), 1);
    EXPECT_EQ(terrain.getHeightsImage(), nullptr);
}

// A grey image gets its cones in the occluder's copy; a mask that shares the file still reads
// the file's own pixels. An RGB8 image keeps its green and blue as its cones.
TEST_F(WorldOccluderTerrainTest, HeightsCopyAndSharedImage) {
    writeHeights("grey.png", 5, 1, Image::IMAGE_FORMAT_R8, [](int x, int) {
        const int red[5] = {0, 10, 0, 0, 50};
        return Image::Pixel(red[x], 0, 0, 255);
    });
    writeHeights("coloured.png", 3, 2, Image::IMAGE_FORMAT_RGB8,
                 [](int x, int y) { return Image::Pixel(x * 40, 7 + y, 200 - x, 255); });
    init();
    WorldSharedPtr<Image> mask = manager->loadImage("grey.png");
    ASSERT_NE(mask.get(), nullptr);
    Image before(*mask.get());

    WorldOccluderTerrain terrain;
    ASSERT_EQ(terrain.setHeightsImageName("grey.png"), 1);
    EXPECT_STREQ(terrain.getHeightsImageName(), "grey.png");
    const Image *heights = terrain.getHeightsImage();
    ASSERT_NE(heights, nullptr);
    EXPECT_EQ(heights->getFormat(), Image::IMAGE_FORMAT_RGB8);
    EXPECT_EQ(texelChannels(heights, 0, 0), (std::vector<int>{0, 4, 50}));
    EXPECT_EQ(texelChannels(heights, 4, 0), (std::vector<int>{50, 0, 0}));

    frames.next();
    EXPECT_TRUE(samePixels(*mask.get(), before));
    EXPECT_EQ(mask.get()->getFormat(), Image::IMAGE_FORMAT_R8);

    WorldOccluderTerrain coloured;
    ASSERT_EQ(coloured.setHeightsImageName("coloured.png"), 1);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) {
            EXPECT_EQ(texelChannels(coloured.getHeightsImage(), x, y),
                      (std::vector<int>{x * 40, 7 + y, 200 - x}));
        }
    }
}

// The cones of small height fields, worked by hand: green is the distance of the texel that
// rises most steeply (by distance * 255 / rise in integers), blue its rise.
TEST(WorldOccluderTerrainCones, KnownFields) {
    struct Case {
        int width, height;
        std::vector<int> red;
        std::vector<std::vector<int>> green_blue;
    };
    const Case cases[] = {
        // Texel 0: texel 4 (4 * 255 / 50 = 20) beats texel 1 (1 * 255 / 10 = 25).
        {5, 1, {0, 10, 0, 0, 50}, {{4, 50}, {3, 40}, {2, 50}, {1, 50}, {0, 0}}},
        // A flat field has no higher neighbour anywhere.
        {3, 2, {9, 9, 9, 9, 9, 9}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        // The diagonal peak of (0, 0) lies in neither its row nor its column: the rectangle that
        // the lower rises of (1, 0) and (0, 1) open finds it.
        {2, 2, {0, 5, 5, 100}, {{1, 100}, {1, 95}, {1, 95}, {0, 0}}},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> pixels;
        for (int red : c.red)
            pixels.insert(pixels.end(), {(unsigned char)red, 77, 77});
        WorldOccluderTerrain::computeCones(pixels.data(), c.width, c.height);
        for (size_t i = 0; i < c.red.size(); i++) {
            EXPECT_EQ(pixels[3 * i], c.red[i]);
            EXPECT_EQ((std::vector<int>{pixels[3 * i + 1], pixels[3 * i + 2]}), c.green_blue[i])
                << "texel " << i;
        }
    }
}

// Over texels without cones (an RGB8 image is taken as it is) the ray steps one texel at a
// time and finds the wall where it stands; with the cones of the grey image it finds the same
// wall in fewer steps. A segment shorter than a texel in x and y finds nothing.
TEST_F(WorldOccluderTerrainTest, Tracing) {
    auto wall = [](int x, int) { return Image::Pixel(x == 20 ? 255 : 0, 0, 0, 255); };
    writeHeights("walk.png", 32, 4, Image::IMAGE_FORMAT_RGB8, wall);
    writeHeights("wall.png", 32, 4, Image::IMAGE_FORMAT_R8, wall);
    init();
    WorldOccluderTerrain walk(vec3(32.0f, 4.0f, 1.0f)), cones(vec3(32.0f, 4.0f, 1.0f));
    ASSERT_EQ(walk.setHeightsImageName("walk.png"), 1);
    ASSERT_EQ(cones.setHeightsImageName("wall.png"), 1);
    vec3 scale(1.0f, 1.0f, 255.0f);
    // Along x at half height from texel 2: texels 2 .. 19 are free, 20 is the wall.
    int steps = 0;
    float t = walk.traceHeights(vec3(2.5f, 1.5f, 0.5f), vec3(28.0f, 0.0f, 0.0f), scale, &steps);
    EXPECT_FLOAT_EQ(t, 18.0f / 28.0f);
    EXPECT_EQ(steps, 18);
    int cone_steps = 0;
    t = cones.traceHeights(vec3(2.5f, 1.5f, 0.5f), vec3(28.0f, 0.0f, 0.0f), scale, &cone_steps);
    EXPECT_GE(t * 28.0f, 17.5f);
    EXPECT_LE(t * 28.0f, 18.0f);
    EXPECT_LT(cone_steps, 8);
    for (const WorldOccluderTerrain *terrain : {&walk, &cones}) {
        // Away from the wall nothing is hit.
        EXPECT_EQ(terrain->traceHeights(vec3(19.5f, 1.5f, 0.5f), vec3(-19.0f, 0.0f, 0.0f), scale),
                  1e9f);
        // Below the surface at the start: a hit at once.
        EXPECT_EQ(terrain->traceHeights(vec3(20.5f, 1.5f, 0.5f), vec3(5.0f, 0.0f, 0.0f), scale),
                  0.0f);
        // Straight down onto the wall, shorter than a texel across.
        EXPECT_EQ(terrain->traceHeights(vec3(20.5f, 1.5f, 1.0f), vec3(0.5f, 0.3f, -1.0f), scale),
                  1e9f);
        // Not finite: no hit, no endless loop.
        EXPECT_EQ(terrain->traceHeights(vec3(NAN, 1.5f, 0.5f), vec3(5.0f, 0.0f, 0.0f), scale),
                  1e9f);
    }
}

// A camera under the ground: every ray starts below the surface, so every cell takes the depth
// of the ray's start, twice the near distance in front of the eye. (The texels are small
// enough for the steepest ray to cross more than one before it leaves the box.)
TEST_F(WorldOccluderTerrainTest, CameraBelowTheSurface) {
    writeFlat("high.png", 128, 128, 200);
    init();
    WorldOccluderTerrain terrain(vec3(100.0f, 100.0f, 10.0f));
    ASSERT_EQ(terrain.setHeightsImageName("high.png"), 1);
    std::vector<float> cells = render(terrain, vec3(50.0f, 50.0f, 5.0f), vec3(80.0f, 60.0f, 5.0f));
    float n = 0.5f, f = 1000.0f;
    float expected = 100.0f * (1.0f - n / (f - n));
    for (int i = 0; i < TERRAIN_CELLS; i++)
        ASSERT_NEAR(cells[i], expected, 1e-3f) << "cell " << i;
}

// Looking straight down on a coarse image, the rays cross less than a texel inside the box and
// hit nothing.
TEST_F(WorldOccluderTerrainTest, SubTexelSegments) {
    writeFlat("coarse.png", 2, 2, 255);
    init();
    WorldOccluderTerrain terrain(vec3(100.0f, 100.0f, 1.0f));
    ASSERT_EQ(terrain.setHeightsImageName("coarse.png"), 1);
    std::vector<float> cells = render(terrain, vec3(50.0f, 50.0f, 50.0f), vec3(50.0f, 50.0f, 0.0f),
                                      nullptr, vec3(0.0f, 1.0f, 0.0f));
    for (int i = 0; i < TERRAIN_CELLS; i++)
        ASSERT_EQ(cells[i], 0.0f) << "cell " << i;
}

// From outside the box, rays that pass beside it leave their cells as they were; the others
// take the nearer of their depth and what the cell held.
TEST_F(WorldOccluderTerrainTest, RaysBesideTheBox) {
    writeFlat("ground.png", 64, 64, 128);
    init();
    WorldOccluderTerrain terrain(vec3(100.0f, 100.0f, 4.0f));
    terrain.setWorldTransform(translate(-100.0f, -50.0f, 0.0f));
    ASSERT_EQ(terrain.setHeightsImageName("ground.png"), 1);
    // Above the box's right edge, looking down and along it: the left half of the view sees
    // the ground, the right half the empty plane beside it.
    auto mark = [](float *buffer) {
        for (int i = 0; i < TERRAIN_CELLS; i++)
            buffer[i] = 0.25f;
    };
    std::vector<float> cells =
        render(terrain, vec3(0.0f, -80.0f, 60.0f), vec3(0.0f, 0.0f, 0.0f), mark);
    int hits = 0;
    for (int y = 0; y < Occluder::HEIGHT; y++) {
        for (int x = 0; x < Occluder::WIDTH; x++) {
            float cell = cells[y * Occluder::WIDTH + x];
            if (x >= 66) {
                ASSERT_EQ(cell, 0.25f) << x << " " << y;
            } else if (x < 62 && cell != 0.25f) {
                ASSERT_GT(cell, 0.25f);
                hits++;
            }
        }
    }
    EXPECT_GT(hits, 62 * 20);
}

TEST_F(WorldOccluderTerrainTest, ElementAndState) {
    writeFlat("ground.png", 8, 8, 30);
    init();
    WorldOccluderTerrain plain;
    Xml none("node");
    ASSERT_EQ(plain.saveWorld(&none), 1);
    EXPECT_EQ(none.getNumChilds(), 1);

    WorldOccluderTerrain terrain(vec3(10.0f, -2.0f, 3.0f));
    terrain.setRadius(-1.0f);
    EXPECT_EQ(terrain.getRadius(), 0.0f);
    terrain.setRadius(500.0f);
    terrain.setDistance(-5.0f);
    ASSERT_EQ(terrain.setHeightsImageName("ground.png"), 1);
    EXPECT_EQ(terrain.getBoundBox().getMax(), vec3(10.0f, 0.0f, 3.0f));
    EXPECT_EQ(terrain.getBoundBox().getMin(), vec3(0.0f));

    Xml xml("node");
    ASSERT_EQ(terrain.saveWorld(&xml), 1);
    std::vector<std::string> names;
    for (int i = 0; i < xml.getNumChilds(); i++)
        names.push_back(xml.getChild(i)->getName().get());
    EXPECT_EQ(names, (std::vector<std::string>{"size", "radius", "distance", "heights_image",
                                               "transform"}));
    WorldOccluderTerrain loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    EXPECT_EQ(loaded.getSize(), vec3(10.0f, 0.0f, 3.0f));
    EXPECT_EQ(loaded.getRadius(), 500.0f);
    EXPECT_EQ(loaded.getDistance(), 0.0f);
    EXPECT_STREQ(loaded.getHeightsImageName(), "ground.png");
    EXPECT_NE(loaded.getHeightsImage(), nullptr);

    Buffer buffer;
    ASSERT_EQ(terrain.saveState(buffer), 1);
    ProcessOptions options;
    options.input = std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
    ProcessResult python =
        runProgram({"python3", "-c", recordReader("print(*take('3fffB'), text())\n")}, options);
    EXPECT_EQ(python.output, "10.0 0.0 3.0 500.0 0.0 1 ground.png\n");
    buffer.seekSet(0);
    // The saved node gives up its id, which the restored node takes back.
    ASSERT_EQ(terrain.setID(terrain.getID() ^ 1), 1);
    WorldOccluderTerrain restored;
    ASSERT_EQ(restored.restoreState(buffer), 1);
    EXPECT_EQ(restored.getRadius(), 500.0f);
    EXPECT_STREQ(restored.getHeightsImageName(), "ground.png");

    std::unique_ptr<Node> clone(terrain.clone());
    auto *copy = dynamic_cast<WorldOccluderTerrain *>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSize(), vec3(10.0f, 0.0f, 3.0f));
    EXPECT_STREQ(copy->getHeightsImageName(), "ground.png");
    EXPECT_TRUE(samePixels(*copy->getHeightsImage(), *terrain.getHeightsImage()));

    std::unique_ptr<Node> made(Node::createNode("WorldOccluderTerrain"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), Node::WORLD_OCCLUDER_TERRAIN);
}

} // namespace
