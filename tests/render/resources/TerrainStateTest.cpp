// A terrain's height field inside a saved state: every sample, hole, surface setting and coarse
// height of a terrain of 2 x 1 surfaces comes back as the file would bring it back, and a state
// that is cut anywhere or claims sizes no terrain has is refused and leaves the terrain as it
// was.

#include "render/resources/Terrain.h"

#include "corelib/Buffer.h"
#include "tests/render/resources/TerrainTestUtil.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float STATE_SCALE = 20.0f;
constexpr float STATE_QUANTUM = STATE_SCALE / 32767.0f;

// 513 x 257 samples of many heights with a hole on the border of the two surfaces, and settings off
// their defaults.
void fillStateTerrain(Terrain &terrain) {
    ASSERT_EQ(terrain.create(513, 257, 0.25f, STATE_SCALE), 1);
    for (int y = 0; y < 257; y++) {
        for (int x = 0; x < 513; x++)
            terrain.setHeight(x, y, float((x * 7 + y * 13) % 1000) * 0.02f);
    }
    terrain.setHole(256, 40, 1);
    terrain.setSurfaceEnabled(1, 0, 0);
    terrain.setSurfaceFlatnessThreshold(0, 0, 7);
}

std::string terrainState(Terrain &terrain) {
    Buffer buffer;
    EXPECT_EQ(terrain.saveState(buffer), 1);
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

int restoreTerrainState(Terrain &terrain, const std::string &bytes) {
    Buffer buffer;
    buffer.write(bytes.data(), 1, bytes.size());
    buffer.seekSet(0);
    return terrain.restoreState(buffer);
}

} // namespace

TEST(TerrainStateTest, TheHeightFieldComesBackWhole) {
    Terrain terrain;
    ASSERT_NO_FATAL_FAILURE(fillStateTerrain(terrain));
    const std::string state = terrainState(terrain);
    EXPECT_EQ(state.size(), size_t(16 + 2 * (5 + 66049 * 2) + 6 * 2));
    Terrain restored(257, 257, 1.0f, 1.0f);
    ASSERT_EQ(restoreTerrainState(restored, state), 1);
    EXPECT_EQ(restored.getSizeX(), 513);
    EXPECT_EQ(restored.getSizeY(), 257);
    EXPECT_EQ(restored.getStep(), 0.25f);
    EXPECT_EQ(restored.getHeight(), STATE_SCALE);
    int wrong = 0;
    for (int y = 0; y < 257; y++) {
        for (int x = 0; x < 513; x++)
            wrong +=
                std::fabs(restored.getHeight(x, y) - terrain.getHeight(x, y)) > STATE_QUANTUM ||
                restored.getHole(x, y) != terrain.getHole(x, y);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(restored.getHole(256, 40), 1);
    EXPECT_EQ(restored.isSurfaceEnabled(1, 0), 0);
    EXPECT_EQ(restored.getSurfaceFlatnessThreshold(0, 0), 7);
    for (int col = 0; col <= 2; col++)
        EXPECT_EQ(restored.getCoarseVertex(col, 1).height, terrain.getCoarseVertex(col, 1).height);
    // Saved again, it is the same state.
    EXPECT_TRUE(terrainState(restored) == state);
}

// At every height scale the stored steps come back exactly, and saving and restoring what was
// restored changes neither a height nor a byte.
TEST(TerrainStateTest, SavingWhatWasRestoredLosesNothing) {
    for (float scale : {1.0f, 7.0f, 255.0f, 1234.5f, 0.3f, 0.001f, 65535.0f, 1e6f}) {
        const std::vector<float> given = stepHeights(scale);
        Terrain terrain(257, 257, 1.0f, scale);
        for (int i = 0; i < TerrainSurface::NUM_SAMPLES; i++)
            terrain.setHeight(i % 257, i / 257, given[i]);
        const std::string state = terrainState(terrain);
        Terrain restored;
        ASSERT_EQ(restoreTerrainState(restored, state), 1);
        const std::vector<float> heights = terrainHeights(restored);
        EXPECT_TRUE(std::equal(given.begin(), given.begin() + 32768, heights.begin())) << scale;
        // The scale and twice the scale are the top step; not a number is 0.
        const float top = TerrainSurface::decode_height(32767, scale);
        EXPECT_EQ(heights[66040], top) << scale;
        EXPECT_EQ(heights[66044], top) << scale;
        EXPECT_EQ(heights.back(), 0.0f) << scale;
        const std::string again = terrainState(restored);
        EXPECT_TRUE(again == state) << scale;
        ASSERT_EQ(restoreTerrainState(restored, again), 1);
        EXPECT_TRUE(terrainHeights(restored) == heights) << scale;
    }
}

TEST(TerrainStateTest, DamagedStatesLeaveTheTerrainAsItWas) {
    Terrain terrain;
    ASSERT_NO_FATAL_FAILURE(fillStateTerrain(terrain));
    const std::string state = terrainState(terrain);
    std::string wide = state, endless = state;
    const int too_wide = 300;
    std::memcpy(wide.data(), &too_wide, 4);
    const float nan = std::nanf("");
    std::memcpy(endless.data() + 8, &nan, 4);
    const struct {
        const char *name;
        std::string bytes;
        const char *error;
    } cases[] = {
        {"empty", "", "Terrain::restoreState(): unexpected end of stream\n"},
        {"cut in a surface", state.substr(0, 1000),
         "Terrain::restoreState(): unexpected end of stream\n"},
        {"cut in the coarse heights", state.substr(0, state.size() - 1),
         "Terrain::restoreState(): unexpected end of stream\n"},
        {"a side of no terrain", wide, "Terrain::create(): bad terrain size 300x257\n"},
        {"a step that is not a number", endless,
         "Terrain::restoreState(): bad terrain step nan or height 20\n"},
    };
    Terrain kept(257, 257, 0.5f, 3.0f);
    kept.setHeight(9, 9, 2.0f);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        EXPECT_EQ(restoreTerrainState(kept, c.bytes), 0);
        EXPECT_EQ(log.errors, c.error);
        EXPECT_EQ(kept.getSizeX(), 257);
        EXPECT_EQ(kept.getStep(), 0.5f);
        EXPECT_EQ(kept.getHeight(9, 9), 2.0f);
    }
    Terrain empty;
    LogRecorder log;
    Buffer buffer;
    EXPECT_EQ(empty.saveState(buffer), 0);
    EXPECT_EQ(log.errors, "Terrain::saveState(): terrain is not loaded\n");
}
