/*
 * Checks what a terrain draws for a given camera. A test builds a DrawingTerrain, calls update(),
 * lets findVisible() sort what the camera sees into the patches, surfaces and coarse lists of a
 * TerrainRenderList, then runs a render pass and compares the recorded draws with counts worked
 * out by hand. The lod distance moves a surface from patches to a mesh of its own and on to the
 * coarse mesh, so tests change it to reach each path. findVisible() refills its list, while
 * recorded draws pile up until a test clears them.
 */
#include "render/resources/Terrain.h"

#include "image/Image.h"
#include "math/BoundFrustum.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainRenderList.h"
#include "render/resources/TerrainSurface.h"

#include "tests/render/resources/MeshTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/render/resources/TerrainDrawUtil.h"
#include "tests/render/resources/TerrainTestUtil.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// A patch has 17 x 17 vertices for its 16 x 16 cells, and patch k of a surface starts at vertex k
// * 289 of the patch buffer. The 256 patches of a surface make 73984 vertices.
constexpr int PATCH_VERTICES = 289;

// The whole terrain seen from high above.
BoundFrustum topView(const Terrain &terrain) {
    // The box reaches side units either way from the centre, twice the terrain's width, so the
    // frustum culls nothing and the lists depend on distance. For a 513 x 257 terrain of step 1, x
    // runs from -256.5 to 769.5.
    float side = float(std::max(terrain.getSizeX(), terrain.getSizeY())) * terrain.getStep();
    vec3 centre(side * 0.5f, side * 0.5f, 0.0f);
    return BoundFrustum(ortho(-side, side, -side, side, 1.0f, 1e5f),
                        lookAt(centre + vec3(0.0f, 0.0f, 5e4f), centre, vec3(0.0f, 1.0f, 0.0f)));
}

// Heights that are flat in some patches and rough in others, in 0..SCALE.
void fillHeights(Terrain &terrain) {
    for (int y = 0; y < terrain.getSizeY(); y++) {
        for (int x = 0; x < terrain.getSizeX(); x++) {
            // Roughness runs from 0 to 5 and is constant within a patch. Its square scales the
            // bump, so patch (0, 0) has none and patch (5, 0) up to 99 * 1e-4 * 25 = 0.2475. This
            // spread gives the patches their different minimum levels.
            int roughness = (x / 16 + 3 * (y / 16)) % 6;
            unsigned h = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u);
            float bump = float((h >> 7) % 100) * 1e-4f * float(roughness * roughness);
            terrain.setHeight(x, y, 20.0f + 0.5f * std::sin(float(x) * 0.02f) + bump);
        }
    }
    terrain.setHeight(40, 40, 1000.0f); // above the scale: clamped
    terrain.update();
}

// The count is in elements, not bytes, and values go out in the machine's own byte order. The
// stream closes on return, so a script started afterwards sees the whole file.
template <class Data>
void writeFile(const std::string &path, const Data *data, size_t count) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(count * sizeof(Data)));
}

// Only the output comes back, not the exit status, so a failing script has to show as text other
// than the expected "ok".
std::string morphOracle(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3", scriptPath("terrain_morph.py")});
    ProcessResult r = runProgram(args, {"", "", true});
    return r.output;
}

TEST(TerrainDraw, PatchBufferHeightsMorphsAndFlatnessMatchNumpy) {
    // A script gets the packed buffer, the samples it was made from and the minimum level of each
    // patch, and works out the same values on its own. The "100" and "30" passed to it must match
    // SCALE and the flatness threshold set here.
    DrawingTerrain terrain(257, 257, 1.0f, SCALE);
    fillHeights(terrain);
    terrain.setFlatnessThreshold(30);
    TerrainRenderList list;
    terrain.findVisible(list, vec3(128.0f, 128.0f, 50.0f), 1e9f, topView(terrain));
    TerrainSurface *surface = terrain.getSurface(0, 0);
    ASSERT_NE(surface->patch_buffer, -1);
    std::vector<unsigned short> buffer = terrain.buffer(surface->patch_buffer);
    ASSERT_EQ(buffer.size(), size_t(73984 * 8));
    unsigned char minimum[256];
    std::set<int> levels;
    for (int p = 0; p < 256; p++)
        levels.insert(minimum[p] = surface->patches[p]->min_level);
    EXPECT_GE(levels.size(), 3u); // flat, middling and rough patches
    std::string vertices = tempPath("patch_vertices.bin"), heights = tempPath("heights.bin"),
                mins = tempPath("minimum.bin");
    writeFile(vertices, buffer.data(), buffer.size());
    writeFile(heights, surface->heights.get(), TerrainSurface::NUM_SAMPLES);
    writeFile(mins, minimum, 256);
    EXPECT_EQ(morphOracle({"patch", vertices, heights, "100", "30", mins}), "ok\n");
    for (const std::string &path : {vertices, heights, mins})
        std::filesystem::remove(path);
    // Every patch is drawn at its minimum level: the lod distance is still the default 1e9.
    for (const TerrainPatchItem &item : list.patches)
        EXPECT_EQ(item.code[0], item.patch->min_level);
}

// The surface-level mesh takes its heights from resident samples, or else from the stored
// samples every 16 cells, which agree with them but for the lowest bit.
TEST(TerrainDraw, SurfaceBufferFromHeightsOrFromTheRecord) {
    std::string name = tempPath("surface_level.terrain");
    DrawingTerrain resident(257, 257, 1.0f, SCALE);
    fillHeights(resident);
    ASSERT_EQ(resident.save(name.c_str()), 1);
    DrawingTerrain stored(name.c_str());
    for (DrawingTerrain *terrain : {&resident, &stored}) {
        terrain->update();
        terrain->setLodDistance(50.0f);
        TerrainRenderList list;
        // The camera is 1744 units from the nearest edge of the terrain, far past the lod distance
        // of 50, so the surface is drawn as one mesh instead of patches.
        terrain->findVisible(list, vec3(2000.0f, 0.0f, 0.0f), 1e9f, topView(*terrain));
        ASSERT_EQ(list.surfaces.size(), 1u);
        EXPECT_EQ(terrain->getSurface(0, 0)->level, 4);
        // The length is given because the first character is zero and would otherwise end the
        // string. The mesh is drawn at level 0 with its four sides at 4, although the surface
        // itself counts as level 4.
        EXPECT_EQ(std::string(list.surfaces[0].code, 5), std::string("\0\4\4\4\4", 5));
    }
    EXPECT_EQ(stored.getSurface(0, 0)->heights, nullptr); // never read
    std::vector<unsigned short> a = resident.buffer(resident.getSurface(0, 0)->surface_buffer);
    std::vector<unsigned short> b = stored.buffer(stored.getSurface(0, 0)->surface_buffer);
    ASSERT_EQ(a.size(), size_t(289 * 8));
    ASSERT_EQ(b.size(), a.size());
    for (int v = 0; v < 289; v++) {
        // Vertex v is every 16th sample of the surface: v = 20 is sample (48, 16). The spike that
        // fillHeights() puts at (40, 40) is not on this grid.
        float h = storedHeight(resident, 0, 0, v % 17 * 16, v / 17 * 16);
        // Heights are packed as 16-bit fractions of the scale, rounded down: 50 at scale 100 gives
        // 32767.5 and is kept as 32767.
        double exact = std::clamp(std::trunc(65535.0 / SCALE * double(h)), 0.0, 65535.0);
        EXPECT_EQ(a[v * 8 + 2], exact) << v;
        // The file has 32767 steps for the whole scale, so one of them is about two of the
        // buffer's. Rounding down twice can part the two copies by slightly more than that.
        EXPECT_NEAR(b[v * 8 + 2], a[v * 8 + 2], 3) << v;
    }
    std::string path = tempPath("surface_vertices.bin");
    for (const std::vector<unsigned short> *buffer : {&a, &b}) {
        writeFile(path, buffer->data(), buffer->size());
        EXPECT_EQ(morphOracle({"surface", path}), "ok\n");
    }
    std::filesystem::remove(path);
    std::filesystem::remove(name);
    std::filesystem::remove(name + "0000");
}

// A terrain that cannot read its heights draws them as 0, and a failed record read as zeros.
TEST(TerrainDraw, UnreadableHeightsDrawAtZero) {
    // No height is set and nothing was saved, so there is neither a sample in memory nor a file to
    // read one from.
    DrawingTerrain terrain(257, 257, 1.0f, SCALE);
    terrain.update();
    TerrainRenderList list;
    LogRecorder log;
    terrain.findVisible(list, vec3(0.0f), 1e9f, topView(terrain));
    std::vector<unsigned short> patch = terrain.buffer(terrain.getSurface(0, 0)->patch_buffer);
    for (size_t v = 0; v < patch.size(); v += 8)
        ASSERT_EQ(patch[v + 2], 0);
    terrain.setLodDistance(50.0f);
    terrain.getSurface(0, 0)->heights.reset();
    terrain.findVisible(list, vec3(2000.0f, 0.0f, 0.0f), 1e9f, topView(terrain));
    std::vector<unsigned short> surface = terrain.buffer(terrain.getSurface(0, 0)->surface_buffer);
    for (size_t v = 0; v < surface.size(); v += 8)
        ASSERT_EQ(surface[v + 2], 0);
}

// The cells a patch draw covers, by their lower-left vertex inside the patch.
std::set<int> drawnCells(const std::vector<unsigned int> &indices, int first) {
    std::set<int> cells;
    for (size_t t = 0; t < indices.size(); t += 3) {
        // The smallest index of a triangle names its cell, and both triangles of a cell give the
        // same number. The subtraction is unsigned and turns negative only on conversion to int:
        // for a vertex 100 and first = 18207 it gives -18107, which the range check drops, as it
        // drops vertices past the patch.
        int lo = std::min({indices[t], indices[t + 1], indices[t + 2]}) - first;
        if (lo >= 0 && lo < PATCH_VERTICES)
            cells.insert(lo);
    }
    return cells;
}

TEST(TerrainDraw, HolePatchDrawsAtLevelZeroWithoutItsCell) {
    // Two surfaces wide, so that one neighbour of the hole patch lies in the other surface. The
    // neighbours must meet its level along the shared side, or the seam would not close.
    DrawingTerrain terrain(513, 257, 1.0f, SCALE);
    terrain.setHole(250, 53, 1); // surface (0, 0), patch (15, 3), cell (10, 5)
    terrain.update();
    TerrainRenderList list;
    terrain.findVisible(list, vec3(0.0f), 1e9f, topView(terrain));
    ASSERT_EQ(list.patches.size(), 512u);
    int drawn = terrain.renderPatches(list);
    // Flat, so every other patch is at level 4; the hole patch's four neighbours stitch to
    // level 0.
    int expected = 0;
    for (const TerrainPatchItem &item : list.patches) {
        // Numbers the patches across both surfaces, 256 to a surface and 16 to a row. The hole
        // patch is 63, and its neighbour on the right is patch (0, 3) of surface 1, number 304.
        int index = item.surface->col * 256 + item.patch->y * 16 + item.patch->x;
        std::string code(item.code, 5);
        if (index == 3 * 16 + 15) {
            EXPECT_EQ(code, std::string("\0\4\4\4\4", 5));
            EXPECT_TRUE(item.holes);
            // Level 0 has 16 * 16 * 2 = 512 triangles, and the hole takes away the two of its
            // cell.
            expected += 510;
        } else {
            EXPECT_FALSE(item.holes);
            EXPECT_EQ(item.code[0], 4);
            // The side facing the hole patch, across the surface border on the right.
            int neighbour = (index == 256 + 3 * 16) ? 1 : (index == 3 * 16 + 14) ? 2
                          : (index == 4 * 16 + 15) ? 3 : (index == 2 * 16 + 15) ? 4 : 0;
            // Sides 1 to 4 of a code face -x, +x, -y and +y. Patch 62 is left of the hole patch,
            // so its side 2 is the one at level 0.
            for (int side = 1; side <= 4; side++)
                EXPECT_EQ(item.code[side], side == neighbour ? 0 : 4) << index;
            // The counts array is null until a pass has built the index table, so this loop has to
            // come after renderPatches().
            expected += terrain.counts[Terrain::get_patch_code(item.code)] / 3;
        }
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(terrain.getNumTriangles(), expected);
    // The hole patch's cells: all but (5, 5), with the batch base taken into account.
    int offset = (3 * 16 + 15) * PATCH_VERTICES;
    std::set<int> cells;
    for (const DrawingTerrain::Draw &draw : terrain.draws) {
        // Both surfaces place their patches at the same offsets, so patch 63 of the other surface
        // would mix into the set without this test.
        if (draw.buffer != terrain.getSurface(0, 0)->patch_buffer)
            continue;
        // Recorded indices count from the draw's base; adding it gives positions in the buffer,
        // which is what offset is.
        std::vector<unsigned int> shifted = draw.indices;
        for (unsigned int &i : shifted)
            i += unsigned(draw.base);
        for (int cell : drawnCells(shifted, offset))
            cells.insert(cell);
    }
    EXPECT_EQ(cells.size(), 255u);
    EXPECT_FALSE(cells.count(5 * 17 + 10));
}

TEST(TerrainDraw, BatchesSplitBeyond32768VerticesFromTheirBase) {
    // A batch ends where a patch would start more than 32768 vertices past its base. Patch 113
    // starts at 32657 and still fits, patch 114 at 32946 does not, so the 256 patches fall into
    // batches of 114, 114 and 28.
    DrawingTerrain terrain(257, 257, 1.0f, SCALE);
    terrain.update();
    TerrainRenderList list;
    terrain.findVisible(list, vec3(0.0f), 1e9f, topView(terrain));
    ASSERT_EQ(list.patches.size(), 256u);
    EXPECT_EQ(terrain.renderPatches(list), 512);
    ASSERT_EQ(terrain.draws.size(), 3u);
    EXPECT_EQ(terrain.getNumDips(), 3);
    const int bases[3] = {0, 114 * PATCH_VERTICES, 228 * PATCH_VERTICES};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(terrain.draws[i].base, bases[i]);
        unsigned int top = *std::max_element(terrain.draws[i].indices.begin(),
                                             terrain.draws[i].indices.end());
        // The limit is on where a patch starts, so its own vertices may run past it: the last
        // vertex of patch 113 is 32657 + 288 = 32945.
        EXPECT_LT(top, 32768u + 289u);
    }
    // Two items 32768 vertices apart at most share a draw; one more vertex apart they do not.
    struct Case {
        int second;
        int dips;
    };
    for (Case c : {Case{113, 1}, Case{114, 2}, Case{200, 2}}) {
        TerrainRenderList pair;
        // Relies on the list holding patches in buffer order, so that entry k starts at vertex k *
        // 289.
        pair.patches = {list.patches[0], list.patches[size_t(c.second)]};
        terrain.draws.clear();
        terrain.renderPatches(pair);
        EXPECT_EQ(terrain.getNumDips(), c.dips) << c.second;
        EXPECT_EQ(int(terrain.draws.size()), c.dips);
    }
    // An item before the base starts a batch too.
    TerrainRenderList back;
    // Counted from patch 120, the vertices of patch 119 would need negative indices, which an
    // unsigned index cannot hold.
    back.patches = {list.patches[120], list.patches[119]};
    terrain.draws.clear();
    terrain.renderPatches(back);
    EXPECT_EQ(terrain.getNumDips(), 2);
    ASSERT_EQ(terrain.draws.size(), 2u);
    EXPECT_EQ(terrain.draws[0].base, 120 * PATCH_VERTICES);
    EXPECT_EQ(terrain.draws[1].base, 119 * PATCH_VERTICES);
    // A hand-made list of one patch 200 times fills a batch's scratch of 114 full patches and
    // goes on in a second batch instead of writing past it.
    TerrainPatchItem full = list.patches[0];
    // Level 0 inside and on all sides gives 512 triangles, the most a patch can add to a batch.
    std::fill_n(full.code, 5, 0);
    TerrainRenderList repeated;
    repeated.patches.assign(200, full);
    EXPECT_EQ(terrain.renderPatches(repeated), 200 * 512);
    EXPECT_EQ(terrain.getNumDips(), 2);
}

TEST(TerrainDraw, FarSurfacesAreCoarseAndBeyondTheDistanceKeepTheirLevel) {
    DrawingTerrain terrain(1025, 257, 4.0f, SCALE);
    terrain.update();
    terrain.setLodDistance(1.0f);
    TerrainRenderList list;
    // Surfaces are 256 * 4 = 1024 units wide, and the camera stands over the first of the four.
    vec3 camera(100.0f, 500.0f, 10.0f);
    terrain.findVisible(list, camera, 1e9f, topView(terrain));
    EXPECT_EQ(list.coarse.size(), 3u);
    EXPECT_FALSE(list.patches.empty()); // surface 0 holds the camera
    for (const TerrainNode *node : list.coarse) {
        EXPECT_GT(node->bound_sphere.distance(camera), 511.0f);
        EXPECT_EQ(node->level, 8);
        EXPECT_EQ(node->surface->level, 8);
    }
    EXPECT_EQ(terrain.renderCoarse(list), 6);
    ASSERT_EQ(terrain.draws.size(), 1u);
    // Surfaces 1..3 of row 0: corners k, k + 1, k + 6, k + 6, k + 5, k over 5 x 2 corners.
    std::vector<unsigned int> quads;
    for (unsigned int k : {1u, 2u, 3u})
        quads.insert(quads.end(), {k, k + 1, k + 6, k + 6, k + 5, k});
    std::vector<unsigned int> drawn = terrain.draws[0].indices;
    EXPECT_EQ(std::set<unsigned int>(drawn.begin(), drawn.end()),
              std::set<unsigned int>(quads.begin(), quads.end()));
    EXPECT_EQ(drawn.size(), quads.size());

    // Within the visible distance only the nearer surfaces; the far one keeps level 8.
    float reach = terrain.getSurface(2, 0)->node->bound_sphere.distance(camera) + 1.0f;
    terrain.findVisible(list, camera, reach, topView(terrain));
    EXPECT_EQ(list.coarse.size(), 2u);
    EXPECT_EQ(terrain.getSurface(3, 0)->level, 8);
    EXPECT_EQ(terrain.getSurface(3, 0)->node->level, 8);
}

TEST(TerrainDraw, CoarseBufferIsRemadeWhenACornerChanges) {
    DrawingTerrain terrain(513, 513, 1.0f, SCALE);
    terrain.update();
    terrain.setLodDistance(1e-4f);
    TerrainRenderList list;
    terrain.findVisible(list, vec3(0.0f, 0.0f, 1e4f), 1e9f, topView(terrain));
    ASSERT_EQ(list.coarse.size(), 4u);
    terrain.calls.clear();
    // The first pass makes the buffer and the second reuses it. Sample (256, 256) is the corner
    // all four surfaces share, so changing it must replace the buffer, even with no update() in
    // between.
    terrain.renderCoarse(list);
    terrain.renderCoarse(list);
    terrain.setHeight(256, 256, 50.0f);
    terrain.renderCoarse(list);
    std::vector<std::string> expected = {"create 1", "draw coarse 1", "draw coarse 1",
                                         "release 1", "create 2", "draw coarse 2"};
    EXPECT_EQ(terrain.calls, expected);
    std::vector<unsigned short> coarse = terrain.buffer(2);
    ASSERT_EQ(coarse.size(), 9u * 4u);
    // Corner 4 is the middle of the 3 x 3 grid. Its first two values are its grid position and the
    // third is its height, 50 of 100 as 32767 of 65535.
    EXPECT_EQ(coarse[4 * 4 + 0], 1);
    EXPECT_EQ(coarse[4 * 4 + 1], 1);
    EXPECT_EQ(coarse[4 * 4 + 2], 32767);
    EXPECT_EQ(coarse[4 * 4 + 3], 1);
    EXPECT_EQ(terrain.getCoarseIndicesSize(), 12);
}

TEST(TerrainDraw, MaterialBindsEachSurfaceAndRefusalsDrawNothing) {
    DrawingTerrain terrain(513, 513, 2.0f, SCALE);
    terrain.update();
    RecordingTerrainMaterial material;
    material.refuse = 1; // surface (1, 0)
    terrain.setMaterial(&material);
    terrain.setLodDistance(3.0f);
    TerrainRenderList list;
    terrain.findVisible(list, vec3(10.0f, 10.0f, 5.0f), 1e9f, topView(terrain));
    ASSERT_EQ(list.surfaces.size(), 3u); // the surface under the camera draws patches
    terrain.renderPatches(list);
    std::vector<std::string> expected = {"patch 0 0", "position 0 0"};
    EXPECT_EQ(material.calls, expected);
    EXPECT_EQ(material.lod_distance, 3.0f);
    ASSERT_EQ(material.parameters.size(), 1u);
    vec4 p = material.parameters[0];
    // The x parameter is the spacing of the mesh drawn: the step of 2 for patches, 2 * 16 = 32 for
    // surface meshes and 2 * 256 = 512 for the coarse mesh. The y parameter turns a 16-bit height
    // into units, the scale over 65535.
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.y, SCALE * 1.5259022e-05f);
    EXPECT_EQ(p.z, 0.5f);
    EXPECT_EQ(p.w, 0.5f);

    material.calls.clear();
    material.parameters.clear();
    terrain.draws.clear();
    int triangles = terrain.renderSurfaces(list);
    EXPECT_EQ(terrain.getNumDips(), 2);
    EXPECT_EQ(int(terrain.draws.size()), 2);
    EXPECT_EQ(material.parameters.size(), 2u);
    EXPECT_EQ(material.parameters[0].x, 32.0f);
    int counted = 0;
    for (const DrawingTerrain::Draw &draw : terrain.draws)
        counted += int(draw.indices.size() / 3);
    EXPECT_EQ(triangles, counted);
    EXPECT_EQ(std::count(material.calls.begin(), material.calls.end(), "position 1 0"), 0);
    // The refused surface is still asked to bind once; the 0 it returns is what keeps it from
    // being drawn, leaving two draws for three listed surfaces.
    EXPECT_EQ(std::count(material.calls.begin(), material.calls.end(), "surface 1 0"), 1);

    material.parameters.clear();
    terrain.renderCoarse(list);
    ASSERT_EQ(material.parameters.size(), 1u);
    EXPECT_EQ(material.parameters[0].x, 512.0f);
}

TEST(TerrainDraw, BoxFormsLeaveOutItemsOutsideTheBox) {
    DrawingTerrain terrain(513, 513, 1.0f, SCALE);
    terrain.update();
    TerrainRenderList list;
    terrain.findVisible(list, vec3(0.0f), 1e9f, topView(terrain));
    ASSERT_EQ(list.patches.size(), 4u * 256u);
    // A box over patch (1, 1) of surface (0, 0) alone, short of its shared borders.
    BoundBox box(vec3(17.0f, 17.0f, -1.0f), vec3(31.0f, 31.0f, 1.0f));
    EXPECT_EQ(terrain.renderPatches(list, box), 2);
    terrain.setLodDistance(1e-3f);
    terrain.findVisible(list, vec3(0.0f, 0.0f, 1e4f), 1e9f, topView(terrain));
    ASSERT_EQ(list.coarse.size(), 4u);
    // The same box lies in one coarse surface, whose quad is also two triangles.
    EXPECT_EQ(terrain.renderCoarse(list, box), 2);
    EXPECT_EQ(terrain.renderCoarse(list, BoundBox(vec3(-9.0f), vec3(-8.0f))), 0);
    terrain.setLodDistance(1.0f);
    terrain.findVisible(list, vec3(0.0f, 0.0f, 10.0f), 1e9f, topView(terrain));
    ASSERT_EQ(list.surfaces.size(), 3u);
    BoundBox right(vec3(300.0f, 10.0f, -1.0f), vec3(310.0f, 20.0f, 1.0f));
    terrain.draws.clear();
    terrain.renderSurfaces(list, right);
    EXPECT_EQ(terrain.getNumDips(), 1);
}

TEST(TerrainDraw, NoTableNoDrawing) {
    DrawingTerrain terrain(257, 257, 1.0f, SCALE);
    terrain.update();
    terrain.no_table = true;
    // Finding what is visible does not depend on being able to draw it: the plain terrain below
    // lists all 256 patches, yet its passes return 0.
    TerrainRenderList list;
    terrain.findVisible(list, vec3(0.0f), 1e9f, topView(terrain));
    EXPECT_EQ(terrain.renderPatches(list), 0);
    EXPECT_EQ(terrain.getNumDips(), 0);
    EXPECT_TRUE(terrain.draws.empty());
    // The base back end draws nothing at all and builds no buffer.
    Terrain plain(257, 257, 1.0f, SCALE);
    plain.update();
    plain.findVisible(list, vec3(0.0f), 1e9f, topView(plain));
    EXPECT_EQ(list.patches.size(), 256u);
    EXPECT_EQ(plain.renderPatches(list), 0);
    EXPECT_EQ(plain.renderSurfaces(list), 0);
    EXPECT_EQ(plain.renderCoarse(list), 0);
}

// Buffers are made once and kept while drawn; the upkeep drops them 128 frames after the last
// visit.
TEST(TerrainDraw, BuffersAreMadeOnceAndDroppedWhenUnused) {
    DrawingTerrain terrain(257, 257, 1.0f, SCALE);
    terrain.update();
    TerrainRenderList list;
    for (int frame = 0; frame < 5; frame++) {
        terrain.findVisible(list, vec3(0.0f), 1e9f, topView(terrain));
        terrain.update();
    }
    EXPECT_EQ(std::count(terrain.calls.begin(), terrain.calls.end(), "create 1"), 1);
    EXPECT_EQ(terrain.calls.size(), 1u);
    // With no findVisible() between them, 129 updates take the buffer just past the limit of 128
    // frames, and the patch tree goes with it.
    for (int frame = 0; frame < 129; frame++)
        terrain.update();
    EXPECT_EQ(terrain.calls.back(), "release 1");
    EXPECT_EQ(terrain.getSurface(0, 0)->patch_root, nullptr);
}

} // namespace
