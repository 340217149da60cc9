// The OpenGL terrain over random heights on Mesa's llvmpipe, drawn through the base's patch
// batches. A 3 x 3 block of patches seen in perspective from above leaves no background pixel in
// the window, which lies inside the block's footprint, for every level code of the centre patch:
// a vertex of a finer edge that its coarser neighbour skipped would stand off the neighbour's
// edge at its own height and open a crack. Seen straight down, the drawn depth equals numpy's
// height field at the level drawn, each cell interpolated over its two triangles (split from its
// lower-left to its upper-right sample), within one step of the 24-bit depth buffer.

#include "render/gl/GLTerrain.h"

#include "render/gl/GLExt.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainRenderList.h"
#include "render/resources/TerrainSurface.h"
#include "tests/render/gl/GLMeshPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sample column, row and height (0..65535) into the view: perspective.x is the inverse of the
// camera's height over the ground (0 looks straight down from infinity); the depth is the
// height over 65535, linear after the division, and drawn where it is greater: the top is seen.
// Depths near 0 keep the interpolation's rounding far below one step of the depth buffer.
const char *const TERRAIN_HEIGHTS_SHADER = R"(
#ifdef VERTEX
##version 150
uniform vec4 view; // ground centre x, y; half the window's ground width, height
uniform vec4 perspective;
in vec4 s_attribute_0;
void main() {
    float w = 1.0 - s_attribute_0.z * perspective.x;
    vec2 xy = (s_attribute_0.xy - view.xy) / view.zw;
    gl_Position = vec4(xy, (s_attribute_0.z / 32767.5 - 1.0) * w, w);
}
#endif
#ifdef FRAGMENT
##version 150
out vec4 s_frag_color;
void main() { s_frag_color = vec4(1.0); }
#endif
)";

// argv: heights (257 x 257 unsigned shorts), drawn depth (floats, rows from the bottom), width,
// height, level, ground centre x, y, half width, half height. Prints the pixels more than one
// depth step off, then the largest difference in steps.
const char *const TERRAIN_DEPTH_ORACLE = R"(
import sys
import numpy as np
heights = np.fromfile(sys.argv[1], np.uint16).reshape(257, 257).astype(np.float64)
width, height, level = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
drawn = np.fromfile(sys.argv[2], np.float32).reshape(height, width).astype(np.float64)
cx, cy, hx, hy = [float(a) for a in sys.argv[6:10]]
b = 1 << level
ys, xs = np.mgrid[0:height, 0:width] + 0.5
u = cx + (xs * 2.0 / width - 1.0) * hx
v = cy + (ys * 2.0 / height - 1.0) * hy
i = (np.floor(u / b) * b).astype(int)
j = (np.floor(v / b) * b).astype(int)
fx, fy = (u - i) / b, (v - j) / b
h00, h10 = heights[j, i], heights[j, i + b]
h01, h11 = heights[j + b, i], heights[j + b, i + b]
z = np.where(fx > fy, h00 + fx * (h10 - h00) + fy * (h11 - h10),
             h00 + fy * (h01 - h00) + fx * (h11 - h01))
steps = np.abs(drawn - z / 65535.0) * (2 ** 24 - 1)
print(np.count_nonzero(steps > 1.0), steps.max())
)";

constexpr int TERRAIN_HEIGHTS_SIZE = TerrainSurface::SIZE;
constexpr int TERRAIN_HEIGHTS_PATCHES = TerrainPatch::NUM_PATCHES;
// The centre patch of the block; the window sees the ground from 8 samples into each neighbour.
constexpr int TERRAIN_HEIGHTS_CENTRE = 7;
const vec4 TERRAIN_HEIGHTS_VIEW(120.0f, 120.0f, 16.0f, 12.0f);
constexpr int TERRAIN_HEIGHTS_TILES = 4;

class GLTerrainHeights : public GLMeshPixels {
protected:
    static constexpr int TILE_WIDTH = PIXELS_WIDTH / 2;
    static constexpr int TILE_HEIGHT = PIXELS_HEIGHT / 2;

    const char *shaderText() const override { return TERRAIN_HEIGHTS_SHADER; }

    void SetUp() override {
        GLMeshPixels::SetUp();
        terrain = std::make_unique<GLTerrain>();
        shader->setParameterFloat("view", &TERRAIN_HEIGHTS_VIEW.x, 4);
    }
    void TearDown() override {
        terrain.reset();
        GLMeshPixels::TearDown();
    }

    // A terrain of one surface, its height scale 65535 so that the vertices keep the heights
    // exactly, with random heights of 0..highest and its patch buffer made.
    void makeTerrain(int highest) {
        ASSERT_EQ(terrain->create(TERRAIN_HEIGHTS_SIZE, TERRAIN_HEIGHTS_SIZE, 1.0f, 65535.0f), 1);
        std::mt19937 random(114);
        std::uniform_int_distribution<int> sample(0, highest);
        heights.resize(size_t(TERRAIN_HEIGHTS_SIZE) * TERRAIN_HEIGHTS_SIZE);
        for (int y = 0; y < TERRAIN_HEIGHTS_SIZE; y++) {
            for (int x = 0; x < TERRAIN_HEIGHTS_SIZE; x++) {
                unsigned short h = (unsigned short)sample(random);
                heights[size_t(y) * TERRAIN_HEIGHTS_SIZE + x] = h;
                terrain->setHeight(x, y, float(h));
            }
        }
        surface = terrain->getSurface(0, 0);
        surface->create_patch_tree();
        surface->create_patch_buffer();
    }

    void setPerspective(float inverse_camera_height) {
        const vec4 perspective(inverse_camera_height, 0.0f, 0.0f, 0.0f);
        shader->setParameterFloat("perspective", &perspective.x, 4);
    }

    using Levels = std::array<std::array<int, 3>, 3>;

    // The block around the centre patch of level code set: its four neighbours at the code's
    // levels, the corners at another level so that they are stitched too.
    static Levels centreCode(int set) {
        const int own = set % 5, left = set / 5 % 5, right = set / 25 % 5;
        const int down = set / 125 % 5, up = set / 625;
        const int corner = 4 - own;
        return {{{corner, down, corner}, {left, own, right}, {corner, up, corner}}};
    }

    // Draws the block with levels[row][column] (row 0 lowest); each patch's code names its
    // neighbours' levels, its own on the block's outer sides. The centre goes first, so the
    // patches before it in the buffer open batches of their own.
    void drawBlock(const Levels &levels) {
        TerrainRenderList list;
        for (int k = 0; k < 9; k++) {
            int c = (k + 4) % 9 % 3;
            int r = (k + 4) % 9 / 3;
            auto level = [&](int dc, int dr) {
                bool inside = c + dc >= 0 && c + dc < 3 && r + dr >= 0 && r + dr < 3;
                return char(inside ? levels[r + dr][c + dc] : levels[r][c]);
            };
            int patch = (TERRAIN_HEIGHTS_CENTRE - 1 + r) * TERRAIN_HEIGHTS_PATCHES +
                        TERRAIN_HEIGHTS_CENTRE - 1 + c;
            list.patches.push_back(
                {surface->patches[patch],
                 surface,
                 patch * TerrainPatch::SIZE * TerrainPatch::SIZE,
                 {level(0, 0), level(-1, 0), level(1, 0), level(0, -1), level(0, 1)},
                 0});
        }
        terrain->renderPatches(list);
    }

    void clearBuffers() {
        vec4 black(0.0f);
        state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH, &black, 0.0f, 0);
    }

    // The window holds 2 x 2 tiles, each a whole view at half the size, so one read checks four.
    void tileViewport(int tile) {
        state->setViewport(tile % 2 * TILE_WIDTH, tile / 2 * TILE_HEIGHT, TILE_WIDTH, TILE_HEIGHT);
    }

    static int tileBackground(const std::vector<unsigned char> &pixels, int tile) {
        int background = 0;
        for (int y = tile / 2 * TILE_HEIGHT; y < (tile / 2 + 1) * TILE_HEIGHT; y++) {
            for (int x = tile % 2 * TILE_WIDTH; x < (tile % 2 + 1) * TILE_WIDTH; x++)
                background += pixels[(size_t(y) * PIXELS_WIDTH + x) * 3] == 0;
        }
        return background;
    }

    // numpy's count of pixels more than one depth step off the height field at level, and its
    // largest difference in steps; {-1, 0} when the oracle failed.
    std::pair<long, double> depthDifference(int level) {
        std::vector<float> depth(size_t(PIXELS_WIDTH) * PIXELS_HEIGHT);
        gl.glReadPixels(0, 0, PIXELS_WIDTH, PIXELS_HEIGHT, GL_DEPTH_COMPONENT, GL_FLOAT,
                        depth.data());
        std::string heights_path = pixelPath("terrain_heights.raw");
        std::string depth_path = pixelPath("terrain_depth.raw");
        std::ofstream(heights_path, std::ios::binary)
            .write(reinterpret_cast<const char *>(heights.data()),
                   std::streamsize(heights.size() * sizeof(heights[0])));
        std::ofstream(depth_path, std::ios::binary)
            .write(reinterpret_cast<const char *>(depth.data()),
                   std::streamsize(depth.size() * sizeof(depth[0])));
        const vec4 &v = TERRAIN_HEIGHTS_VIEW;
        ProcessResult oracle = runProgram(
            {"/usr/bin/python3", "-c", TERRAIN_DEPTH_ORACLE, heights_path, depth_path,
             std::to_string(PIXELS_WIDTH), std::to_string(PIXELS_HEIGHT), std::to_string(level),
             std::to_string(v.x), std::to_string(v.y), std::to_string(v.z), std::to_string(v.w)},
            {.errors_too = true});
        std::remove(heights_path.c_str());
        std::remove(depth_path.c_str());
        EXPECT_EQ(oracle.status, 0) << oracle.output;
        std::pair<long, double> difference{-1, 0.0};
        if (oracle.status == 0)
            std::istringstream(oracle.output) >> difference.first >> difference.second;
        return difference;
    }

    std::unique_ptr<GLTerrain> terrain;
    TerrainSurface *surface = nullptr;
    std::vector<unsigned short> heights;
};

TEST_F(GLTerrainHeights, NoLevelCodeOpensACrackInPerspective) {
    // The camera four height scales up: points at the top stand a third further out than the
    // ground under them.
    makeTerrain(65535);
    setPerspective(1.0f / (4.0f * 65535.0f));
    std::vector<std::string> cracked;
    for (int first = 0; first < 3125; first += TERRAIN_HEIGHTS_TILES) {
        int tiles = std::min(TERRAIN_HEIGHTS_TILES, 3125 - first);
        clearBuffers();
        for (int t = 0; t < tiles; t++) {
            tileViewport(t);
            drawBlock(centreCode(first + t));
        }
        std::vector<unsigned char> pixels = readWindow(PIXELS_WIDTH, PIXELS_HEIGHT);
        for (int t = 0; t < tiles; t++) {
            if (int background = tileBackground(pixels, t))
                cracked.push_back(std::to_string(first + t) + ": " + std::to_string(background));
        }
    }
    EXPECT_EQ(cracked, std::vector<std::string>{});
    EXPECT_FALSE(GLExt::checkErrors());
}

TEST_F(GLTerrainHeights, DepthFollowsTheHeightFieldAtEachLevel) {
    // Heights of 0..255: on steeper slopes the rasteriser's rounding of a pixel's position alone
    // moves its depth by more than a step, while a wrong diagonal, level or height is still off
    // by thousands of steps.
    makeTerrain(255);
    setPerspective(0.0f);
    state->setDepthFunc(RenderState::DEPTH_GREATER);
    for (int level : {0, 2, 4}) {
        SCOPED_TRACE(level);
        clearBuffers();
        drawBlock({{{level, level, level}, {level, level, level}, {level, level, level}}});
        std::pair<long, double> difference = depthDifference(level);
        EXPECT_EQ(difference.first, 0) << "largest difference in steps: " << difference.second;
    }
    EXPECT_FALSE(GLExt::checkErrors());
}

} // namespace
