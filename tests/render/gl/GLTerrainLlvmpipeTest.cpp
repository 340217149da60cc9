// The OpenGL terrain's stitched lists on Mesa's llvmpipe: a patch of 17 x 17 vertices drawn in
// one colour through the shared static index buffer covers its whole square for every one of
// the 3125 level codes, so no level combination leaves a hole inside a patch.

#include "render/gl/GLTerrain.h"

#include "render/gl/GLExt.h"
#include "tests/render/gl/GLMeshPixels.h"
#include "tests/render/gl/GLTestProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Grid column and row of the patch's vertices, as unsigned shorts, fill the viewport.
const std::string TERRAIN_PATCH_SHADER = whiteShaderText("s_attribute_0.xy / 8.0 - 1.0");

constexpr int TERRAIN_PATCH_GRID = 17;

class GLTerrainLlvmpipe : public GLMeshPixels {
protected:
    const char *shaderText() const override { return TERRAIN_PATCH_SHADER.c_str(); }
};

TEST_F(GLTerrainLlvmpipe, EveryLevelCodeCoversItsWholePatch) {
    GLTerrain terrain;
    std::vector<unsigned short> vertices;
    for (int y = 0; y < TERRAIN_PATCH_GRID; y++) {
        for (int x = 0; x < TERRAIN_PATCH_GRID; x++) {
            const unsigned short vertex[8] = {(unsigned short)x, (unsigned short)y};
            vertices.insert(vertices.end(), vertex, vertex + 8);
        }
    }
    int id = terrain.create_vertex_buffer(vertices.data(), int(vertices.size() * 2), 0);
    terrain.render_surface_begin();
    std::vector<std::string> holed;
    for (int set = 0; set < 3125; set++) {
        const char code[5] = {char(set % 5), char(set / 5 % 5), char(set / 25 % 5),
                              char(set / 125 % 5), char(set / 625)};
        ASSERT_EQ(Terrain::get_patch_code(code), set);
        clearWindow();
        terrain.render_surface(id, code);
        std::vector<unsigned char> pixels = readWindow(PIXELS_WIDTH, PIXELS_HEIGHT);
        int background = 0;
        for (size_t i = 0; i < pixels.size(); i += 3)
            background += pixels[i] == 0;
        if (background)
            holed.push_back(std::to_string(set) + ": " + std::to_string(background));
    }
    EXPECT_EQ(holed, std::vector<std::string>{});
    EXPECT_EQ(terrain.getNumDips(), 3125);
    EXPECT_FALSE(GLExt::checkErrors());
}

} // namespace
