// The null back end's other resources: shaders and queries that answer without a device,
// meshes and effects that draw nothing, the terrain's draw counters against a back end that
// records the indices it is given, its vertex-buffer ids and shared buffers, and the GUI with
// its fonts.

#include "math/BoundFrustum.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/NULLBillboards.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLFontTTF.h"
#include "render/core/NULLFontTexture.h"
#include "render/core/NULLGrass.h"
#include "render/core/NULLGui.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/core/NULLParticles.h"
#include "render/core/NULLQuery.h"
#include "render/core/NULLShader.h"
#include "render/core/NULLTerrain.h"
#include "render/core/NULLTexture.h"
#include "render/resources/TerrainRenderList.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/resources/TerrainDrawUtil.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the null resources one class at a time, with most tests needing neither window nor
// manager. The terrain gets the closest look: a null terrain and a recording one receive the same
// size, heights and views, and every triangle and draw count must agree. Its index buffers are
// static and shared, so the tests depend on each terrain being destroyed when its test ends. The
// GUI tests add a temporary skin folder and derived classes that open inner methods or record
// calls.
TEST(NULLShader, StagesLoadAndNoParameterExists) {
    NULLShader shader;
    EXPECT_EQ(shader.loadVertex("any.shader", "A,B"), 1);
    EXPECT_EQ(shader.loadFragment("any.shader", ""), 1);
    EXPECT_EQ(shader.loadControl("any.shader", ""), 0);
    EXPECT_EQ(shader.loadEvaluate("any.shader", ""), 0);
    EXPECT_EQ(shader.loadGeometry("any.shader", ""), 0);
    EXPECT_EQ(shader.loadCompute("any.shader", ""), 0);
    EXPECT_EQ(shader.compile(), 1);
    EXPECT_EQ(shader.findParameter("s_color", 3), -1);
    EXPECT_EQ(shader.findParameter("s_color"), -1);
    EXPECT_EQ(shader.getParameter(3), -1);
    LogRecorder log;
    const float value[4] = {1, 2, 3, 4};
    shader.setParameterFloat("s_color", value, 4);
    EXPECT_EQ(log.errors, "Shader::setParameterFloat(): can't find \"s_color\" parameter\n");
    shader.setParameterFloat(0, value, 4);
}

// A result of 1 keeps code that hides objects on a zero count from hiding anything, and constant
// availability means that nobody waits. getData() returns 0, so it offers no data of its own.
TEST(NULLQuery, EveryObjectIsVisible) {
    NULLQuery query;
    query.begin();
    query.end();
    EXPECT_EQ(query.isAvailable(), 1);
    EXPECT_EQ(query.getResult(), 1);
    int data = 7;
    EXPECT_EQ(query.getData(&data, sizeof(data)), 0);
    NULLQueryAsync pool;
    pool.begin();
    pool.end();
    EXPECT_EQ(pool.isAvailable(), 1);
    EXPECT_EQ(pool.getResult(), 1);
}

TEST(NULLMeshDynamic, EveryDrawGivesNoTriangles) {
    const MeshDynamicAttribute format[] = {{0, MeshDynamic::TYPE_FLOAT, 3}};
    NULLMeshDynamic mesh(1, format, 1);
    EXPECT_EQ(mesh.getMode(), 1);
    // The mesh holds a real triangle, so the zeros below come from the null drawing and not from
    // empty input; the billboard further down serves the same end.
    mesh.addTriangles(1);
    mesh.addVertex(3);
    EXPECT_EQ(mesh.render(MeshDynamic::PRIMITIVE_TRIANGLES, 1), 0);
    EXPECT_EQ(mesh.renderSurface(0, 3, MeshDynamic::PRIMITIVE_TRIANGLES), 0);
    EXPECT_EQ(mesh.renderInstancedSurface(MeshDynamic::PRIMITIVE_TRIANGLES, 4), 0);
    NULLGrass grass;
    EXPECT_EQ(grass.create_geometry(nullptr, 0), 0);
    NULLParticles particles;
    EXPECT_EQ(particles.render(mat4_identity, vec3(0.0f)), 0);
    NULLBillboards billboards;
    billboards.addBillboard(0.0f, 0.0f);
    EXPECT_EQ(billboards.render(vec3(0.0f)), 0);
}

/* The terrain.
 */

// The whole terrain seen from high above.
BoundFrustum nullTerrainTopView(const Terrain &terrain) {
    // The longer edge decides, so the view also covers an oblong terrain: 1025 x 257 with step 4
    // gives a side of 4100.
    float side = float(std::max(terrain.getSizeX(), terrain.getSizeY())) * terrain.getStep();
    vec3 centre(side * 0.5f, side * 0.5f, 0.0f);
    // The half extent is a full side, so 4100 units of terrain sit in a view 8200 wide with 2050
    // to spare at each edge. The eye is 5e4 up, between planes at 1 and 1e5. It looks straight
    // down, so y has to be the up vector; z would be parallel to the view direction.
    return BoundFrustum(ortho(-side, side, -side, side, 1.0f, 1e5f),
                        lookAt(centre + vec3(0.0f, 0.0f, 5e4f), centre, vec3(0.0f, 1.0f, 0.0f)));
}

// Gentle waves with rough patches here and there, the same on every terrain.
void nullTerrainHeights(Terrain &terrain) {
    for (int y = 0; y < terrain.getSizeY(); y++) {
        for (int x = 0; x < terrain.getSizeX(); x++) {
            // A hash of the coordinates and not a random number, so both terrains get identical
            // heights. Unsigned multiplication wraps by definition, so large coordinates are no
            // problem.
            unsigned h = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u);
            // Blocks of 32 x 32 are rough when their block coordinates add up to a multiple of 3:
            // in the first row x from 0 to 31 is rough, 32 to 95 is smooth, and 96 starts the next
            // rough block. The bump runs from 0 to 4.95.
            float bump = (x / 32 + y / 32) % 3 == 0 ? float((h >> 7) % 100) * 0.05f : 0.0f;
            terrain.setHeight(x, y, 20.0f + 3.0f * std::sin(float(x + 2 * y) * 0.03f) + bump);
        }
    }
    terrain.update();
}

// The camera position and lod_distance decide how fine the terrain is drawn, while the frustum is
// always the view from above; thus a case changes the detail and not which parts are in view.
struct TerrainViewCase {
    const char *name;
    float lod_distance;
    vec3 camera;
};

// The null terrain counts what a device would draw: the same triangles and draw calls as a back
// end that is handed every index, for patches, surface-level meshes and the coarse grid.
TEST(NULLTerrain, DrawsCountWhatADeviceWouldDraw) {
    // Both terrains must be built and filled alike, as any difference would show up as a wrong
    // count.
    NULLTerrain null_terrain(1025, 257, 4.0f, 100.0f);
    DrawingTerrain drawing(1025, 257, 4.0f, 100.0f);
    nullTerrainHeights(null_terrain);
    nullTerrainHeights(drawing);
    const TerrainViewCase cases[] = {
        {"near patches, far coarse", 1.0f, vec3(100.0f, 500.0f, 10.0f)},
        {"middle surfaces", 40.0f, vec3(2000.0f, 500.0f, 30.0f)},
        {"everything fine", 1e9f, vec3(400.0f, 400.0f, 50.0f)},
        {"everything coarse", 1e-4f, vec3(0.0f, 0.0f, 1e4f)},
    };
    // Counts the views that produced patches, surfaces and coarse parts, in that order. Equal
    // counts of nothing would also pass the comparisons, so the checks after the loop demand that
    // each kind occurred.
    int kinds[3] = {};
    for (const TerrainViewCase &c : cases) {
        for (Terrain *terrain :
             {static_cast<Terrain *>(&null_terrain), static_cast<Terrain *>(&drawing)})
            terrain->setLodDistance(c.lod_distance);
        TerrainRenderList null_list, drawing_list;
        null_terrain.findVisible(null_list, c.camera, 1e9f, nullTerrainTopView(null_terrain));
        drawing.findVisible(drawing_list, c.camera, 1e9f, nullTerrainTopView(drawing));
        kinds[0] += !null_list.patches.empty();
        kinds[1] += !null_list.surfaces.empty();
        kinds[2] += !null_list.coarse.empty();
        EXPECT_EQ(null_terrain.renderPatches(null_list), drawing.renderPatches(drawing_list))
            << c.name;
        // Draw calls are compared after each kind of draw, so a mismatch points at the kind that
        // caused it.
        EXPECT_EQ(null_terrain.getNumDips(), drawing.getNumDips()) << c.name;
        EXPECT_EQ(null_terrain.renderSurfaces(null_list), drawing.renderSurfaces(drawing_list))
            << c.name;
        EXPECT_EQ(null_terrain.getNumTriangles(), drawing.getNumTriangles()) << c.name;
        EXPECT_EQ(null_terrain.getNumDips(), drawing.getNumDips()) << c.name;
        EXPECT_EQ(null_terrain.renderCoarse(null_list), drawing.renderCoarse(drawing_list))
            << c.name;
        EXPECT_EQ(null_terrain.getNumDips(), drawing.getNumDips()) << c.name;
    }
    // Every kind of draw was counted in some view.
    EXPECT_GT(kinds[0], 0);
    EXPECT_GT(kinds[1], 0);
    EXPECT_GT(kinds[2], 0);

    // A batch of as many full patches as the base ever writes fits the shared scratch.
    null_terrain.setLodDistance(1e9f);
    TerrainRenderList list;
    null_terrain.findVisible(list, vec3(400.0f, 400.0f, 50.0f), 1e9f,
                             nullTerrainTopView(null_terrain));
    // Stops here if nothing is visible, because the next line reads element 0.
    ASSERT_FALSE(list.patches.empty());
    TerrainPatchItem full = list.patches[0];
    // Zeroing all five code entries turns the copied patch into a full one, which the expectation
    // below counts as 512 triangles.
    std::fill_n(full.code, 5, 0);
    TerrainRenderList repeated;
    repeated.patches.assign(200, full);
    // 200 patches of 512 triangles make 102400, and they must go out in 2 draw calls, so the batch
    // has to be flushed in between and the rest still counted.
    EXPECT_EQ(null_terrain.renderPatches(repeated), 200 * 512);
    EXPECT_EQ(null_terrain.getNumDips(), 2);
}

// Vertex buffers are ids of the terrain's own table: a freed id is the next one handed out.
TEST(NULLTerrain, VertexBufferIdsAreReused) {
    NULLTerrain terrain;
    int a = terrain.create_vertex_buffer(nullptr, 0, 0);
    int b = terrain.create_vertex_buffer(nullptr, 0, 0);
    int c = terrain.create_vertex_buffer(nullptr, 0, 1);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
    terrain.release_vertex_buffer(a);
    terrain.release_vertex_buffer(c);
    // Freeing an id twice, or one that was never handed out, must change nothing: of three buffers
    // two are freed, so 1 remains.
    terrain.release_vertex_buffer(c);
    terrain.release_vertex_buffer(-1);
    terrain.release_vertex_buffer(99);
    EXPECT_EQ(terrain.getNumVertexBuffers(), 1);
    // The last id freed comes back first: 2, then 0, then the new id 3. Had the second release of
    // c been recorded, 2 would be handed out twice.
    EXPECT_EQ(terrain.create_vertex_buffer(nullptr, 0, 0), 2);
    EXPECT_EQ(terrain.create_vertex_buffer(nullptr, 0, 0), 0);
    EXPECT_EQ(terrain.create_vertex_buffer(nullptr, 0, 0), 3);
    // clear() also forgets the free ids and the highest one, so numbering starts again at 0.
    terrain.clear();
    EXPECT_EQ(terrain.getNumVertexBuffers(), 0);
    EXPECT_EQ(terrain.create_vertex_buffer(nullptr, 0, 0), 0);
}

// The shared scratch and tables live while a null terrain does, and go with a lost device.
TEST(NULLTerrain, SharedBuffersGoWithTheLastTerrain) {
    // The buffers are static, so this fails if a null terrain from an earlier test is still alive.
    EXPECT_EQ(NULLTerrain::hasSharedBuffers(), 0);
    auto first = std::make_unique<NULLTerrain>(257, 257, 1.0f, 10.0f);
    auto second = std::make_unique<NULLTerrain>(257, 257, 1.0f, 10.0f);
    TerrainRenderList list;
    first->update();
    first->findVisible(list, vec3(128.0f, 128.0f, 20.0f), 1e9f, nullTerrainTopView(*first));
    // Drawing is what brings the shared buffers into being here. The check comes before
    // get_patch_indices(), which can create them by itself and would hide a draw that did not.
    first->renderPatches(list);
    EXPECT_EQ(NULLTerrain::hasSharedBuffers(), 1);
    EXPECT_EQ(second->get_patch_indices(), first->get_patch_indices());
    first.reset();
    EXPECT_EQ(NULLTerrain::hasSharedBuffers(), 1);
    // destroy() drops the shared buffers although the terrain lives on; the next
    // get_patch_indices() has to build them again, which is why they must then be gone once more
    // after the last reset.
    second->destroy();
    EXPECT_EQ(NULLTerrain::hasSharedBuffers(), 0);
    EXPECT_NE(second->get_patch_indices(), nullptr);
    second.reset();
    EXPECT_EQ(NULLTerrain::hasSharedBuffers(), 0);
}

/* The GUI and its fonts.
 */

class NULLGuiTest : public NULLBackEndFixture {
protected:
    // A skin folder whose font.ttf is the test's TrueType font.
    std::string skinFolder() {
        std::string folder = testing::TempDir() + "null_skin/";
        std::filesystem::create_directories(folder);
        // The folder outlives a run and several tests use it, so overwriting is needed:
        // copy_file() throws by default when the target exists.
        std::filesystem::copy_file(TEST_TTF_FONT, folder + "font.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        return folder;
    }
};

// Writes each call down as text in order of arrival, so one comparison checks the values, the
// order and the absence of further calls.
class GuiMaterialProbe : public GuiMaterialBase {
public:
    void setBufferMask(int mask) override { calls.push_back("mask " + std::to_string(mask)); }
    void setBlendFunc(int src, int dest) override {
        calls.push_back("blend " + std::to_string(src) + " " + std::to_string(dest));
    }
    std::vector<std::string> calls;
};

// The null GUI's per-API side: the material takes the mask and the blending when it is set.
class NULLGuiProbe : public NULLGui {
public:
    using NULLGui::create_font;
    using NULLGui::create_texture;
    using NULLGui::NULLGui;
    using NULLGui::setBlendFunc;
    using NULLGui::setBufferMask;
};

TEST_F(NULLGuiTest, TheDefaultFontComesFromTheSkinFolder) {
    // The temporary path string lives only until the constructor returns.
    NULLGuiProbe gui(skinFolder().c_str());
    ASSERT_NE(dynamic_cast<NULLFontTTF *>(gui.getFont()), nullptr);
    EXPECT_EQ(gui.getFont()->isLoaded(), 1);
    EXPECT_EQ(gui.getDefaultSize(), 14);
    const vec4 &color = gui.getDefaultColor();
    EXPECT_FLOAT_EQ(color.x, 221.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.y, 221.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.z, 1.0f);
    EXPECT_FLOAT_EQ(color.w, 1.0f);
    // A lost device drops the font's caches; it measures again on next use.
    int width = gui.getFont()->getWidth(14, 'W');
    // Measured before and after, the width must match, which shows that dropping the caches does
    // not lose the loaded font.
    gui.destroy(0);
    EXPECT_EQ(gui.getFont()->getWidth(14, 'W'), width);

    log.clear();
    // A folder without a font still yields a font object, which reports itself as not loaded;
    // callers may use getFont() but have to check isLoaded().
    NULLGuiProbe missing((testing::TempDir() + "no_skin/").c_str());
    EXPECT_EQ(missing.getFont()->isLoaded(), 0);
    EXPECT_TRUE(log.has("can't open"));
}

TEST_F(NULLGuiTest, FontsByNameTexturesAndTheMaterial) {
    NULLGuiProbe gui(skinFolder().c_str());
    // The class is chosen by name alone: no name gives TrueType, and the extension matches in
    // either case. A .png name gives the bitmap font.
    const char *ttf[] = {nullptr, "fonts/a.ttf", "FONTS/B.TTF"};
    for (const char *name : ttf) {
        std::unique_ptr<Font> font(gui.create_font(name));
        EXPECT_NE(dynamic_cast<NULLFontTTF *>(font.get()), nullptr) << (name ? name : "null");
    }
    std::unique_ptr<Font> bitmap(gui.create_font("fonts/font.png"));
    EXPECT_NE(dynamic_cast<NULLFontTexture *>(bitmap.get()), nullptr);

    Image image;
    image.create2D(8, 4, Image::IMAGE_FORMAT_RGBA8);
    std::unique_ptr<TextureImage> texture(gui.create_texture(image, 1));
    ASSERT_NE(dynamic_cast<NULLTextureImage *>(texture.get()), nullptr);
    EXPECT_EQ(texture->getTexture()->getFlags(), Texture::CLAMP_X | Texture::CLAMP_Y |
                                                     Texture::CLAMP_Z | Texture::FILTER_LINEAR |
                                                     Texture::ANISOTROPY_16);
    EXPECT_EQ(texture->getWidth(), 8);

    // Set before there is a material, this mask must not turn up in the material's record; the
    // same holds for the blending set after the material is taken away. Only the two calls in
    // between are expected.
    gui.setBufferMask(GUI_BUFFER_RED);
    GuiMaterialProbe material;
    gui.setMaterial(&material);
    gui.setBufferMask(GUI_BUFFER_ALL);
    gui.setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    gui.setMaterial(nullptr);
    gui.setBlendFunc(GUI_BLEND_ONE, GUI_BLEND_ONE);
    EXPECT_EQ(material.calls, (std::vector<std::string>{"mask 15", "blend 5 6"}));
}

// A TrueType font measures like its face and switches the fixed-function layer for drawing.
TEST_F(NULLGuiTest, FontsMeasureAndDrawNothing) {
    // The window installs the null fixed-function layer, whose enabled state the end of this test
    // reads.
    makeWindow(320, 200);
    NULLFontTTF font(TEST_TTF_FONT);
    NULLFontTTFFace face(TEST_TTF_FONT);
    // Font and face get the same spacing, since their measures are compared directly.
    font.setHSpacing(1);
    font.setVSpacing(2);
    face.setHSpacing(1);
    face.setVSpacing(2);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    font.getSize(20, "Text\nmore", w1, h1);
    face.getSize(20, "Text\nmore", w2, h2);
    EXPECT_EQ(std::pair(w1, h1), std::pair(w2, h2));
    // The line break makes two lines of 22 each, so the height is 44.
    EXPECT_EQ(h1, 2 * 22);
    EXPECT_EQ(font.getHeight(20), 22);
    EXPECT_EQ(font.getWidth(20, 'x'), face.getWidth(20, 'x'));
    font.begin(320, 200);
    EXPECT_EQ(Ffp::get()->isEnabled(), 1);
    font.render(0, 0, 20, "drawn nowhere");
    font.renderf(20, "%d", 5);
    font.end();
    EXPECT_EQ(Ffp::get()->isEnabled(), 0);
}

// A bitmap font scales the cell measures to the size, truncating.
TEST_F(NULLGuiTest, BitmapFontsScaleTheCellMeasures) {
    Image image;
    image.create2D(256, 128, Image::IMAGE_FORMAT_R8);
    unsigned char *pixels = image.getPixels(0);
    // 'A' is 65, or 4 * 16 + 1, hence column 1 of row 4 in a grid of 16-pixel cells. The pixels
    // lie in image row 4 * 16 + 8 = 72, at columns 19 to 23. Five lit columns and one more give
    // the advance of 6.
    for (int x = 3; x <= 7; x++) // 'A', cell (1, 4): advance 6
        pixels[(4 * 16 + 8) * 256 + 16 + x] = 255;
    std::string path = testing::TempDir() + "null_bitmap_font.png";
    ASSERT_TRUE(image.save(path.c_str()));
    NULLFontTexture font(path.c_str());
    ASSERT_EQ(font.isLoaded(), 1);
    font.setVSpacing(1);
    font.setHSpacing(1);
    EXPECT_EQ(font.getHeight(32), 34); // (16 + 1) * 2
    EXPECT_EQ(font.getHeight(20), 21); // (16 + 1) * 1.25, truncated
    EXPECT_EQ(font.getWidth(32, 'A'), 14);
    EXPECT_EQ(font.getWidth(20, 'A'), 8); // 7 * 1.25
    int width = 0, height = 0;
    // Truncation comes after the sum: two letters are 14 units, times 1.5 is 21. Truncating each
    // letter's 10.5 first would give 20.
    font.getSize(24, "AA", width, height);
    EXPECT_EQ(std::pair(width, height), std::pair(21, 25)); // 14 * 1.5, 17 * 1.5
    // Only checks that outlined drawing can begin and end; this test makes no window for it.
    font.setOutline(3);
    font.begin(10, 10);
    font.end();
}

} // namespace
