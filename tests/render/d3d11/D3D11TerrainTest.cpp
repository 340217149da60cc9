// The Direct3D 11 terrain on a real device of Wine's: a surface of random heights drawn as
// stitched patches of two levels and as its coarse quad equals the OpenGL terrain's picture in
// the same program with the twin program reading the unsigned values, with the same triangle and
// draw counts; the patch ring made once, batches written behind earlier ones, empty batches and
// failed maps drawing nothing, the tessellation topology, memory against the buffers the device
// describes, and the same picture after device loss.

#include "render/d3d11/D3D11Terrain.h"
#include "render/gl/GLTerrain.h"
#include "tests/render/d3d11/D3D11GeometryFixture.h"
#include "tests/support/OpenGLQuad.h"

namespace d3d11_geometry_test {
namespace {

using namespace geometry_scenes;

class D3D11TerrainTest : public D3D11GeometryFixture {
protected:
    // A batch of the given indices over the bound patch buffer.
    static void patchBatch(Terrain &terrain, const std::vector<unsigned short> &indices) {
        unsigned short *scratch = terrain.render_patch_begin();
        ASSERT_NE(scratch, nullptr);
        std::copy(indices.begin(), indices.end(), scratch);
        terrain.render_patch_end(0, scratch + indices.size());
    }
};

TEST_F(D3D11TerrainTest, TwoLevelsAndTheCoarseGridEqualOpenGLsAndComeBackAfterDeviceLoss) {
    TerrainDrawn expected;
    std::string gl_text = programText("gl/terrain.glsl");
    std::vector<unsigned char> reference =
        drawOpenGLProgram(SIZE, SIZE, gl_text.c_str(), [&](Shader &shader) {
            GLTerrain terrain;
            makeTerrain(terrain);
            expected = drawTerrain(terrain, shader);
        });
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected[4], 2);
    EXPECT_EQ(expected[3], 1);

    D3D11Shader &shader = useProgram("terrain");
    D3D11Terrain terrain;
    makeTerrain(terrain);
    TerrainDrawn drawn = drawTerrain(terrain, shader);
    std::vector<unsigned char> pixels = read();
    EXPECT_EQ(maxDifference(pixels, reference), 0);
    EXPECT_GT(covered(pixels), SIZE * SIZE * 3 / 4);
    EXPECT_EQ(drawn, expected);

    // Device loss releases every buffer; the base makes the surface's again on demand.
    std::vector<CreatedBuffer> first = records().created;
    terrain.destroy();
    EXPECT_EQ(terrain.getMemoryUsage(), 0u);
    records().created.clear();
    clearTarget();
    terrain.getSurface(0, 0)->create_patch_buffer();
    terrain.getSurface(0, 0)->create_surface_buffer();
    EXPECT_EQ(drawTerrain(terrain, shader), drawn);
    EXPECT_EQ(records().created, first);
    EXPECT_EQ(read(), pixels);
}

TEST_F(D3D11TerrainTest, BuffersAreMadeOnceAndMemoryIsTheirSizesWithTheSharesDivided) {
    D3D11Shader &shader = useProgram("terrain");
    auto terrain = std::make_unique<D3D11Terrain>();
    auto other = std::make_unique<D3D11Terrain>();
    makeTerrain(*terrain);
    records() = {};
    drawTerrain(*terrain, shader);
    drawTerrain(*terrain, shader);
    // The patch buffer and the surface mesh's.
    const UINT patch_vertices = (256 + 1) * 17 * 17 * 16;
    UINT stitched = 0;
    for (const CreatedBuffer &b : records().created) {
        if (b.usage == D3D11_USAGE_IMMUTABLE && b.bind == D3D11_BIND_INDEX_BUFFER)
            stitched = b.bytes;
    }
    // The stitched lists, the patch ring, the coarse grid's vertices and its ring (a surface of
    // 3 coarse indices: four times that).
    EXPECT_EQ(records().created, (std::vector<CreatedBuffer>{
                                     {stitched, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER},
                                     {2 * 2097152, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER},
                                     {4 * 8, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER},
                                     {4 * 12, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER}}));
    EXPECT_GT(stitched, 0u);
    size_t shared = stitched + 2 * 2097152 + 4 * 12;
    EXPECT_EQ(terrain->getMemoryUsage(), patch_vertices + 32 + shared / 2);
    EXPECT_EQ(other->getMemoryUsage(), shared / 2);
    other.reset();
    EXPECT_EQ(terrain->getMemoryUsage(), patch_vertices + 32 + shared);
    EXPECT_EQ(size_t(boundIndexBytes()), 4 * 12u);
}

TEST_F(D3D11TerrainTest, BatchesFollowEachOtherAndEmptyOrFailedOnesDrawNothing) {
    useProgram("terrain");
    D3D11Terrain terrain;
    makeTerrain(terrain);
    terrain.render_surface_begin();
    terrain.bind_vertex_buffer(terrain.getSurface(0, 0)->patch_buffer);
    const D3D11_MAP append = D3D11_MAP_WRITE_NO_OVERWRITE;
    patchBatch(terrain, {0, 1, 17});
    patchBatch(terrain, {});
    patchBatch(terrain, {1, 18, 17, 1, 2, 18});
    EXPECT_EQ(records().draws, (std::vector<DrawCall>{{3, 0, 0}, {6, 3, 0}}));
    EXPECT_EQ(records().maps, (std::vector<D3D11_MAP>{append, append}));
    EXPECT_EQ(terrain.getNumTriangles(), 3);
    EXPECT_EQ(terrain.getNumDips(), 2);

    LogRecorder log;
    records().draws.clear();
    records().map_result = E_FAIL;
    patchBatch(terrain, {0, 1, 17});
    unsigned int *coarse = terrain.render_coarse_begin(-1);
    EXPECT_EQ(coarse, nullptr);
    records().map_result = S_OK;
    EXPECT_TRUE(records().draws.empty());
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{
                  "D3D11Terrain:::render_patch_end(): can't map patch indices buffer\n"});
    patchBatch(terrain, {0, 1, 17});
    EXPECT_EQ(records().draws, (std::vector<DrawCall>{{3, 9, 0}}));
}

TEST_F(D3D11TerrainTest, AnEmptyCoarseBatchDrawsNothingAndLeavesTheRing) {
    useProgram("terrain");
    D3D11Terrain terrain;
    makeTerrain(terrain);
    TerrainRenderList empty;
    EXPECT_EQ(terrain.renderCoarse(empty), 0);
    EXPECT_EQ(terrain.renderCoarse(terrainList(terrain)), 2);
    EXPECT_EQ(terrain.renderCoarse(empty), 0);
    EXPECT_EQ(terrain.renderCoarse(terrainList(terrain)), 2);
    EXPECT_EQ(records().draws, (std::vector<DrawCall>{{6, 0, 0}, {6, 6, 0}}));
    EXPECT_EQ(records().maps.size(), 2u);
}

TEST_F(D3D11TerrainTest, TessellationDrawsPatchListsOfThreePoints) {
    D3D11Terrain terrain;
    const std::pair<int, D3D11_PRIMITIVE_TOPOLOGY> rows[] = {
        {1, D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST},
        {0, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST}};
    for (auto [patches, topology] : rows) {
        terrain.setPatches(patches);
        EXPECT_EQ(terrain.isPatches(), patches);
        terrain.render_surface_begin();
        D3D11_PRIMITIVE_TOPOLOGY bound = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
        device->context->IAGetPrimitiveTopology(&bound);
        EXPECT_EQ(bound, topology);
    }
}

} // namespace
} // namespace d3d11_geometry_test
