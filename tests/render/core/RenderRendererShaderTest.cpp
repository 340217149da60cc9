// The shader parameters that the frame driver sends with every draw, checked against glm, and
// the fixed-function state a pass takes from a material.

#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/RenderScene.h"
#include "tests/render/core/FakeScene.h"
#include "tests/render/core/FakeTexture.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/core/ScatteringOracle.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every renderer parameter name with the cache slot it must use.
const std::map<std::string, int> renderer_slots = {
    {"s_viewport", 0},
    {"s_depth_range", 1},
    {"s_solid_color", 2},
    {"s_ambient_color", 3},
    {"s_environment", 4},
    {"s_projection", 5},
    {"s_imodelview", 6},
    {"s_camera_position", 7},
    {"s_polygon_front", 8},
    {"s_transform", 9},
    {"s_instances", 10},
    {"s_light_direction", 13},
    {"s_light_color", 14},
    {"s_scattering_up_direction", 29},
    {"s_scattering_light_direction", 30},
    {"s_scattering_falloff", 31},
    {"s_scattering_greenstein", 32},
    {"s_scattering_ray_beta", 33},
    {"s_scattering_mie_beta", 34},
    {"s_scattering_ray_dash", 35},
    {"s_scattering_mie_dash", 36},
    {"s_scattering_power", 37},
    {"s_material_detail", 166},
    {"s_material_fresnel", 167},
    {"s_material_textures", 168},
    {"s_material_tessellation_factor", 169},
    {"s_material_tessellation_distance", 170},
    {"s_material_animation_stem", 171},
    {"s_material_animation_leaf", 172},
    {"s_material_animation_wind", 173},
    {"s_material_reflection_transform", 174},
    {"s_material_reflection_center", 175},
    {"s_material_reflection_radius", 176},
    {"s_material_reflection_color", 177},
    {"s_material_shading", 178},
    {"s_material_deferred", 180},
    {"s_surface_distances", 183},
    {"s_surface_bound_sphere", 184},
    {"s_spacer_num_spacers", 185},
    {"s_spacer_parameters", 186},
    {"s_spacer_transforms", 187},
};

// Each slot the shader was asked through carries one name, the one it must.
void expect_own_slots(const SlotShader &shader) {
    // A slot that collected two names means two parameters share one cache entry, so the ASSERT
    // leaves this helper at the first such slot. The lookup uses at(), which throws for a name
    // missing from renderer_slots, so a new renderer parameter has to be entered in that table
    // before a test asks for it.
    for (const auto &entry : shader.slot_names) {
        SCOPED_TRACE(entry.first);
        ASSERT_EQ(entry.second.size(), 1u);
        EXPECT_EQ(renderer_slots.at(*entry.second.begin()), entry.first);
    }
}

// The names come out in the map's alphabetical order, not in slot order, so nothing may rely on a
// name's position in this list matching its slot.
std::vector<std::string> renderer_names() {
    std::vector<std::string> names;
    for (const auto &entry : renderer_slots)
        names.push_back(entry.first);
    return names;
}

// The three upper rows of a glm matrix, row by row.
std::vector<float> glm_rows(const glm::mat4 &m) {
    // glm indexes a matrix by column first, so m[c][r] walks along a row. The result has 12
    // floats, with the translation at elements 3, 7 and 11; the bottom row is left out.
    std::vector<float> rows;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++)
            rows.push_back(m[c][r]);
    }
    return rows;
}

// make_mat4 reads 16 consecutive floats column by column, so this holds as long as mat4 stores its
// elements in that order, with the translation at 12, 13 and 14.
glm::mat4 to_glm(const mat4 &m) {
    return glm::make_mat4(m.mat);
}

// The size check is an ASSERT because the loop below indexes both vectors by the same i. The
// tolerance is relative above 1 and absolute below it: an expected 400 may be off by 0.004, an
// expected 0.1 by 0.00001. An empty expected list passes when nothing was sent.
void expect_values(const std::vector<float> &got, const std::vector<float> &expected,
                   const char *what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_NEAR(got[i], expected[i], 1e-5f * std::max(1.0f, std::abs(expected[i])))
            << what << " element " << i;
}

// All 16 elements in glm's own column order, for parameters sent as whole matrices. Those sent as
// three rows are compared through glm_rows instead.
std::vector<float> glm_values(const glm::mat4 &m) {
    const float *p = glm::value_ptr(m);
    return std::vector<float>(p, p + 16);
}

// The driver with its scene's world light and mode flags in reach of the tests.
class ShaderRenderer : public RenderRenderer {
public:
    using RenderRenderer::RenderRenderer;
    // The scene keeps a bare pointer. Tests that set it point it at a node of the fixture's world
    // and put it back to null before they end.
    void setWorldLight(Light *light) { scene->worldLight = light; }
    // The flag is narrowed to eight bits, so a value above 255 would lose its upper part.
    void setViewFlag(int flag) { view_flag = uint8_t(flag); }
};

} // namespace

// Gives each test a renderer over the null render with a 1280x720 viewport, a 60 degree projection
// from 0.5 to 400 and a camera at (3, -2, 5). The expected values in the tests are worked out from
// these numbers, so changing one here changes the results they must compare against.
class RenderRendererShaderTest : public NULLBackEndFixture {
protected:
    // The base set-up runs first and the renderer is built on the render made after it. The
    // projection and modelview are set last because they are calls on that renderer.
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        null_render_object = &makeNullRender();
        state = null_render_object->getState();
        renderer = std::make_unique<ShaderRenderer>(null_render_object);
        RenderSceneHost::set(&world);
        state->setViewport(0, 0, 1280, 720);
        renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
        renderer->setModelview(modelview);
    }
    // Undoes SetUp in reverse: the scene host lets go of the world, then the renderer is destroyed
    // while the render it was built on is still there, and the base tears down last.
    void TearDown() override {
        RenderSceneHost::set(nullptr);
        renderer.reset();
        NULLBackEndFixture::TearDown();
    }

    // A material whose shared parameters carry the given x values (w of the power is 7).
    static void addParameters(Material &material,
                              const std::vector<std::pair<const char *, float>> &values) {
        // The value goes into x, with y and z zero. The 7 in w is a marker: it turns up as the
        // third element of the expected fresnel blocks, which shows that this element is taken
        // from the w of fresnel_power.
        for (const auto &value : values)
            material.addParameter(value.first, vec4(value.second, 0.0f, 0.0f, 7.0f));
    }

    // The material current for the ambient pass with a fresh shader.
    void applyAmbient(SlotShader &shader, Material &material) {
        // The reset forgets the current shader and material, so a second call with the same pair
        // goes through the whole set-up again. Without it, tests that draw one material several
        // times would see a single application, as the decal test at the end shows. The default
        // surface belongs to no object.
        RenderSurface surface;
        renderer->resetShader();
        renderer->setShaderSurface(Material::PASS_AMBIENT, &surface, &shader, &material);
    }

    // The eye point (3, -2, 5) comes back as the expected camera position in the frame and
    // scattering tests. The view is both turned and moved, so a swapped product or a transposed
    // matrix gives different numbers.
    const mat4 modelview =
        lookAt(vec3(3.0f, -2.0f, 5.0f), vec3(10.0f, 4.0f, -1.0f), vec3(0.0f, 0.0f, 1.0f));
    FakeWorld world;
    NULLRender *null_render_object = nullptr;
    RenderState *state = nullptr;
    std::unique_ptr<ShaderRenderer> renderer;
};

// Each name goes through its own slot; the frame values equal glm's.
TEST_F(RenderRendererShaderTest, FrameParametersThroughTheirSlots) {
    // One shader asks for the whole table, so the slot check at the end of the test covers every
    // name in renderer_slots, including those whose values are not compared here.
    SlotShader shader(renderer_names());
    renderer->setShader(Material::PASS_DEFERRED, &shader);

    // glm takes the angle in radians where perspective() in the fixture is given degrees. Eye,
    // target and up repeat the fixture's modelview and must be changed together with it.
    glm::mat4 projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.5f, 400.0f);
    glm::mat4 view = glm::lookAt(glm::vec3(3.0f, -2.0f, 5.0f), glm::vec3(10.0f, 4.0f, -1.0f),
                                 glm::vec3(0.0f, 0.0f, 1.0f));
    expect_values(shader.last("s_viewport"), {1280.0f, 720.0f, 1.0f / 1280.0f, 1.0f / 720.0f},
                  "viewport");
    // The planes are read back from the renderer, so this compares the layout of the parameter
    // (near, far and their inverses) and not whether near and far were recovered as 0.5 and 400.
    float znear = renderer->getZNear(), zfar = renderer->getZFar();
    expect_values(shader.last("s_depth_range"), {znear, zfar, 1.0f / znear, 1.0f / zfar}, "depth");
    expect_values(shader.last("s_projection"), glm_values(projection), "projection");
    expect_values(shader.last("s_imodelview"), glm_values(glm::inverse(view)), "imodelview");
    // With no camera kept from another view, the camera sits at the origin of its own view space,
    // hence zeros and not the world position (3, -2, 5).
    expect_values(shader.last("s_camera_position"), {0.0f, 0.0f, 0.0f}, "camera");
    expect_values(shader.last("s_transform"), glm_rows(view), "transform");
    expect_values(shader.last("s_polygon_front"), {1.0f}, "front");
    expect_values(shader.last("s_solid_color"), {1.0f, 1.0f, 1.0f, 1.0f}, "solid colour");
    // Here just the length is checked: 36 floats.
    EXPECT_EQ(shader.last("s_environment").size(), 36u);

    // A camera kept from another view is seen through the current modelview.
    renderer->saveCamera();
    // The camera is saved under the fixture's modelview and restored under the identity. View
    // space then equals world space, so the kept camera must appear at its world position. The
    // reset before setShader makes the same shader receive its parameters again.
    renderer->setModelview(mat4_identity);
    renderer->restoreCamera();
    renderer->resetShader();
    renderer->setShader(Material::PASS_DEFERRED, &shader);
    expect_values(shader.last("s_camera_position"), {3.0f, -2.0f, 5.0f}, "kept camera");

    expect_own_slots(shader);
}

// The shader is bound once; each case then changes the state's cull mode and sends the parameter
// by hand. Culling front faces gives -1, while culling none counts as front like culling back
// does.
TEST_F(RenderRendererShaderTest, PolygonFrontFollowsTheCulledFaces) {
    SlotShader shader({"s_polygon_front"});
    renderer->setShader(Material::PASS_AMBIENT, &shader);
    const std::pair<int, float> cases[] = {{RenderState::CULL_BACK, 1.0f},
                                           {RenderState::CULL_FRONT, -1.0f},
                                           {RenderState::CULL_NONE, 1.0f}};
    for (const auto &c : cases) {
        state->setCullFace(c.first);
        renderer->setShaderPolygonFront();
        EXPECT_EQ(shader.last("s_polygon_front"), std::vector<float>{c.second}) << c.first;
    }
}

TEST_F(RenderRendererShaderTest, TransformAndInstanceRowsAreModelviewTimesTransform) {
    SlotShader shader({"s_transform", "s_instances"});
    renderer->setShader(Material::PASS_DEFERRED, &shader);
    // The list is made eight longer than the render's limit so that one case overflows it. The
    // expected error text spells out 40 and 32, so it has to be edited if the limit changes.
    const int max_instances = null_render_object->getMaxInstances();
    std::vector<mat4> transforms;
    glm::mat4 view = to_glm(modelview);
    for (int i = 0; i < max_instances + 8; i++)
        transforms.push_back(translate(float(i), float(-i), 0.5f * float(i)) *
                             rotate(vec3(1.0f, 0.0f, 1.0f), 7.0f * float(i)));

    // Entry 5 is a move by (5, -5, 2.5) after a turn of 35 degrees. Both parts are non-zero, so
    // multiplying in the wrong order would show.
    renderer->setShaderTransform(transforms[5]);
    expect_values(shader.last("s_transform"), glm_rows(view * to_glm(transforms[5])), "one");

    struct Case {
        int count;
        int sent;
        const char *error;
    };
    // A count within the limit is sent whole and silently. One above it is cut to the limit, the
    // first entries are kept, and an error is logged. A negative count sends nothing and logs
    // nothing.
    const Case cases[] = {
        {3, 3, nullptr},
        {max_instances + 8, max_instances,
         "RenderRenderer::setShaderInstances(): 40 instances, at most 32"},
        {-1, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // Calls and log are emptied per case, as otherwise the instances or the error of the
        // previous case would satisfy the checks below.
        shader.calls.clear();
        log.clear();
        renderer->setShaderInstances(transforms.data(), c.count);
        // One line covers both directions: with an expected error its full text must be in the
        // log; without one, no message that mentions setShaderInstances may be there.
        EXPECT_EQ(c.error != nullptr, log.has(c.error != nullptr ? c.error : "setShaderInstances"));
        std::vector<float> expected;
        for (int i = 0; i < c.sent; i++) {
            // An instance takes three rows of four floats, packed without gaps: 3 instances give
            // 36 floats and 32 give 384.
            std::vector<float> rows = glm_rows(view * to_glm(transforms[i]));
            expected.insert(expected.end(), rows.begin(), rows.end());
        }
        // For nothing to draw the shader must not be called at all; a call with an empty array
        // would fail here.
        if (c.sent == 0)
            EXPECT_TRUE(shader.calls.empty());
        else
            expect_values(shader.last("s_instances"), expected, "instances");
    }
}

/* Entries past the 64th of a material would share cache slots with another list (state 64 with
 * parameter 0) or with the named blocks: they are looked up by name, so each reaches its own.
 */
TEST_F(RenderRendererShaderTest, SharedEntriesReachTheirOwnLocations) {
    Material material;
    // The slot table leaves the 128 numbers between 37 and 166 free, room for two lists of 64.
    // Going up to index 100 takes both lists well past that.
    for (int i = 0; i <= 100; i++) {
        Material::State entry;
        entry.name = ("state_" + std::to_string(i)).c_str();
        entry.type = Material::STATE_SWITCH;
        // States count from 1000 and parameters from 0, so a value that lands in the wrong place
        // shows which list and which index it came from: 1064 can only be state 64.
        entry.value = 1000 + i;
        entry.flags = Material::ENTRY_SHARED;
        material.addState(entry);
        Material::Parameter parameter;
        parameter.name = ("parameter_" + std::to_string(i)).c_str();
        parameter.value = vec4(float(i), 0.5f, 0.25f, 1.0f);
        parameter.flags = Material::ENTRY_SHARED;
        material.addParameter(parameter);
    }
    // The names are asked for out of order and mix both lists with a named block, so the pairs
    // that could collide, such as parameter_0 with state_64, are present in one shader.
    SlotShader shader(
        {"parameter_0", "state_64", "state_100", "parameter_100", "state_0", "s_material_detail"});
    applyAmbient(shader, material);
    // A switch state arrives as one float, a parameter as its four components.
    EXPECT_EQ(shader.last("state_0"), std::vector<float>{1000.0f});
    EXPECT_EQ(shader.last("state_64"), std::vector<float>{1064.0f});
    EXPECT_EQ(shader.last("state_100"), std::vector<float>{1100.0f});
    EXPECT_EQ(shader.last("parameter_0"), (std::vector<float>{0.0f, 0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(shader.last("parameter_100"), (std::vector<float>{100.0f, 0.5f, 0.25f, 1.0f}));
}

TEST_F(RenderRendererShaderTest, DetailAndFresnelBlocks) {
    struct Case {
        std::vector<std::pair<const char *, float>> parameters;
        std::vector<float> detail;
        std::vector<float> fresnel;
    };
    // The detail block needs detail_diffuse. Normal and specular count only when both are given:
    // diffuse 0.3 with specular 0.6 alone still yields 0.3, 1, 1. The fresnel block needs bias and
    // power together and sends the bias, one minus the bias and the w of the power: 0.2 gives 0.2,
    // 0.8, 7. Bias alone sends nothing.
    const Case cases[] = {
        {{{"detail_diffuse", 0.3f}}, {0.3f, 1.0f, 1.0f}, {}},
        {{{"detail_diffuse", 0.3f}, {"detail_specular", 0.6f}}, {0.3f, 1.0f, 1.0f}, {}},
        {{{"detail_diffuse", 0.3f}, {"detail_normal", 0.4f}, {"detail_specular", 0.6f}},
         {0.3f, 0.4f, 0.6f},
         {}},
        {{{"fresnel_bias", 0.2f}, {"fresnel_power", 5.0f}}, {}, {0.2f, 0.8f, 7.0f}},
        {{{"fresnel_bias", 0.2f}}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parameters[0].first + std::to_string(c.parameters.size()));
        Material material;
        addParameters(material, c.parameters);
        SlotShader shader({"s_material_detail", "s_material_fresnel"});
        applyAmbient(shader, material);
        // An empty expected list means the block was not sent, since last() gives back an empty
        // vector for a name without a value.
        EXPECT_EQ(shader.last("s_material_detail"), c.detail);
        expect_values(shader.last("s_material_fresnel"), c.fresnel, "fresnel");
    }
}

// Each missing block is reported once per material, and again once the material changed.
TEST_F(RenderRendererShaderTest, MissingBlocksAreReportedOncePerMaterial) {
    Material material;
    material.setName("bare");
    SlotShader shader({"s_material_detail", "s_material_fresnel", "s_material_reflection_color"});
    // Counts the logged errors that contain the text, so the repeated draws below can be told
    // apart from a single report.
    auto count = [&](const char *text) {
        std::vector<std::string> errors = log.texts("e");
        return std::count_if(errors.begin(), errors.end(), [&](const std::string &line) {
            return line.find(text) != std::string::npos;
        });
    };
    const char *detail = "RenderRenderer::setShaderMaterialParameters(): can't find detail "
                         "parameters in \"bare\" material";
    const char *reflection = "RenderRenderer::setShaderMaterialAmbientParameters(): can't find "
                             "reflection parameters in \"bare\" material";
    // Three full applications of the same material, each after a reset, must still leave one
    // report per block. The memory of what was reported therefore has to outlive resetShader.
    for (int i = 0; i < 3; i++)
        applyAmbient(shader, material);
    EXPECT_EQ(count(detail), 1);
    EXPECT_EQ(count("can't find fresnel parameters in \"bare\""), 1);
    EXPECT_EQ(count(reflection), 1);
    EXPECT_TRUE(shader.last("s_material_detail").empty());

    // The added parameter belongs to none of the missing blocks; that the material changed is
    // enough to report them again. Two draws follow, and the count rises by one, from 1 to 2.
    material.addParameter("glow_scale", vec4(1.0f));
    applyAmbient(shader, material);
    applyAmbient(shader, material);
    EXPECT_EQ(count(detail), 2);
    EXPECT_EQ(count(reflection), 2);
}

// Without a world light the ambient pass is unlit by it; with one, its shading scales by the
// material's parameters and its direction is the light's z axis in the view.
TEST_F(RenderRendererShaderTest, AmbientShadingAgainstTheWorldLight) {
    SlotShader shader(
        {"s_material_shading", "s_light_direction", "s_light_color", "s_material_deferred"});
    Material plain;
    // With no world light the parameters are still sent, with neutral values: no diffuse or
    // specular, power 1, a direction along z and a black colour. A shader that reads them does not
    // keep those of an earlier draw.
    applyAmbient(shader, plain);
    EXPECT_EQ(shader.last("s_material_shading"), (std::vector<float>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(shader.last("s_light_direction"), (std::vector<float>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(shader.last("s_light_color"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(shader.last("s_material_deferred"), (std::vector<float>{2.0f, 4.0f}));

    FakeNode &sun = world.add(Node::LIGHT_WORLD);
    sun.transform = rotate(vec3(1.0f, 2.0f, 0.5f), 40.0f);
    sun.shading = vec3(0.5f, 2.0f, 8.0f);
    sun.shader_color = vec4(2.0f, 1.0f, 0.5f, 3.0f);
    renderer->setWorldLight(reinterpret_cast<Light *>(&sun));
    struct Case {
        std::vector<std::pair<const char *, float>> parameters;
        int deferred;
        std::vector<float> shading;
    };
    // The light's shading is multiplied by the material's scales. Diffuse 0.5 times 3 gives 1.5 on
    // its own, but specular scale and power take effect only when all three parameters exist, so
    // the third case keeps 2 and 8. In the fourth, 2 times 0.25 gives 0.5, and a power of 8 times
    // 0 is raised to 0.000001. A deferred light falls back to the unlit shading.
    const Case cases[] = {
        {{}, 0, {0.5f, 2.0f, 8.0f}},
        {{{"diffuse_scale", 3.0f}}, 0, {1.5f, 2.0f, 8.0f}},
        {{{"diffuse_scale", 3.0f}, {"specular_scale", 0.25f}}, 0, {1.5f, 2.0f, 8.0f}},
        {{{"diffuse_scale", 3.0f}, {"specular_scale", 0.25f}, {"specular_power", 0.0f}},
         0,
         {1.5f, 0.5f, 0.000001f}},
        {{{"diffuse_scale", 3.0f}}, 1, {0.0f, 0.0f, 1.0f}},
    };
    // Column 2 of the combined matrix is the light's z axis in view space; as a column of
    // directions it is not touched by the camera's translation.
    glm::mat4 light = to_glm(modelview) * to_glm(sun.transform);
    glm::vec3 direction = glm::normalize(glm::vec3(light[2]));
    for (const Case &c : cases) {
        // The trace number packs both inputs: 11 is one parameter with a deferred light, 30 is
        // three parameters without.
        SCOPED_TRACE(c.parameters.size() * 10 + c.deferred);
        sun.deferred = c.deferred;
        Material material;
        addParameters(material, c.parameters);
        applyAmbient(shader, material);
        expect_values(shader.last("s_material_shading"), c.shading, "shading");
        // Direction and colour are expected in the deferred case as well; only the shading is
        // neutralised there.
        expect_values(shader.last("s_light_direction"), {direction.x, direction.y, direction.z},
                      "direction");
        EXPECT_EQ(shader.last("s_light_color"), (std::vector<float>{2.0f, 1.0f, 0.5f, 3.0f}));
    }
    renderer->setWorldLight(nullptr);
}

/* The deferred pass keeps the surface's own shading for the deferred lights: the material's
 * scales and power of a light of scales and power 1, by the rule of the light passes (the power
 * only with all three terms), through the surface form and the full-screen form alike. No other
 * pass but the ambient one sets it.
 */
TEST_F(RenderRendererShaderTest, DeferredPassKeepsTheSurfacesShading) {
    struct Case {
        std::vector<std::pair<const char *, float>> parameters;
        std::vector<float> shading;
    };
    // The third case gives a power of 16 without a specular scale, and the power is dropped. With
    // all three terms the values pass through as they are, except that a zero power becomes
    // 0.000001.
    const Case cases[] = {
        {{}, {1.0f, 1.0f, 1.0f}},
        {{{"diffuse_scale", 3.0f}}, {3.0f, 1.0f, 1.0f}},
        {{{"diffuse_scale", 3.0f}, {"specular_power", 16.0f}}, {3.0f, 1.0f, 1.0f}},
        {{{"diffuse_scale", 3.0f}, {"specular_scale", 0.25f}, {"specular_power", 16.0f}},
         {3.0f, 0.25f, 16.0f}},
        {{{"diffuse_scale", 3.0f}, {"specular_scale", 0.25f}, {"specular_power", 0.0f}},
         {3.0f, 0.25f, 0.000001f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parameters.size());
        Material material;
        addParameters(material, c.parameters);
        SlotShader surface_shader({"s_material_shading"});
        RenderSurface surface;
        renderer->resetShader();
        renderer->setShaderSurface(Material::PASS_DEFERRED, &surface, &surface_shader, &material);
        expect_values(surface_shader.last("s_material_shading"), c.shading, "surface");
        // The full-screen form gets no material argument and takes it from the render state. So
        // the material has to be set there after the reset and before setShader, which is the call
        // that sends the parameters.
        SlotShader screen_shader({"s_material_shading"});
        renderer->resetShader();
        state->setMaterial(&material);
        renderer->setShader(Material::PASS_DEFERRED, &screen_shader);
        expect_values(screen_shader.last("s_material_shading"), c.shading, "screen");
    }
    Material material;
    addParameters(material, {{"diffuse_scale", 3.0f}});
    // These passes are drawn with a shader that does ask for the shading, so a zero count shows
    // that the pass itself leaves it out. The ambient pass is covered by the test above.
    for (int pass : {Material::PASS_AUXILIARY, Material::PASS_REFRACTION, Material::PASS_VELOCITY}) {
        SCOPED_TRACE(pass);
        SlotShader shader({"s_material_shading"});
        RenderSurface surface;
        renderer->resetShader();
        renderer->setShaderSurface(pass, &surface, &shader, &material);
        EXPECT_EQ(shader.sent().count("s_material_shading"), 0u);
    }
}

/* A world light that drives the atmosphere gives the ambient pass the values of the scattering
 * pass: the coefficients equal the double-precision oracle's, the directions glm's rotation of
 * the up direction and of the light's z axis into the view.
 */
TEST_F(RenderRendererShaderTest, ScatteringFromTheWorldLight) {
    SlotShader shader({"s_scattering_up_direction", "s_scattering_light_direction",
                       "s_scattering_falloff", "s_scattering_greenstein", "s_scattering_ray_beta",
                       "s_scattering_mie_beta", "s_scattering_ray_dash", "s_scattering_mie_dash",
                       "s_scattering_power"});
    FakeNode &sun = world.add(Node::LIGHT_WORLD);
    sun.transform = rotate(vec3(1.0f, 2.0f, 0.5f), 40.0f);
    sun.scattering = 1;
    renderer->setWorldLight(reinterpret_cast<Light *>(&sun));
    Render &r = *null_render_object;
    // Taking the 3x3 part keeps the camera's rotation and drops its position, which is right for
    // directions.
    glm::mat3 rotation(to_glm(modelview));
    glm::vec3 light = glm::normalize(rotation * glm::vec3(to_glm(sun.transform)[2]));
    const glm::vec3 camera(3.0f, -2.0f, 5.0f);
    // The fixed seed repeats the same cases on each run. randomAtmosphere draws from the same
    // generator, so adding or moving a draw in the loop changes every value after it.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::ostringstream input;
    std::vector<std::vector<float>> actual;
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        randomAtmosphere(r, random);
        // A z of 1 before normalising keeps the vector away from zero length, whatever x and y
        // turn out to be.
        glm::vec3 up = glm::normalize(glm::vec3(uniform(random), uniform(random), 1.0f));
        float ground = 10.0f * uniform(random);
        // Maps the draw from -1..1 to 0..1; the power on the next line lands in 1..3.
        float g = 0.5f + 0.5f * uniform(random);
        float power = 2.0f + uniform(random);
        r.setScatteringDirection(vec3(up.x, up.y, up.z));
        r.setScatteringGround(ground);
        r.setScatteringGreenstein(g);
        r.setScatteringPower(power);
        Material material;
        applyAmbient(shader, material);

        glm::vec3 view_up = glm::normalize(rotation * up);
        // The camera's height is its distance along the up direction less the ground level: with
        // up (0, 0, 1) and ground 2 it is 5 - 2 = 3. The third falloff element is this height
        // divided by the far plane.
        float height = glm::dot(camera, up) - ground;
        float zfar = renderer->getZFar();
        expect_values(shader.last("s_scattering_up_direction"),
                      {view_up.x, view_up.y, view_up.z, 1.0f}, "up");
        expect_values(shader.last("s_scattering_light_direction"), {light.x, light.y, light.z, 1.0f},
                      "light");
        // Worked for g = 0.5 the four values are 0.75, 1.5, 1 and 1.
        expect_values(shader.last("s_scattering_greenstein"),
                      {1.0f - g * g, 1.0f + g, 2.0f * g, 1.0f}, "greenstein");
        EXPECT_EQ(shader.last("s_scattering_power"), std::vector<float>(4, power));
        std::vector<float> falloff = shader.last("s_scattering_falloff");
        ASSERT_EQ(falloff.size(), 4u);
        EXPECT_NEAR(falloff[2], height / zfar, 1e-6f);
        EXPECT_EQ(falloff[3], 1.0f);
        // The inputs of the four rounds are collected as text and compared in one go after the
        // loop. Each round must therefore add one case to input and one result to actual, in the
        // same order.
        addScatteringCase(input, r, zfar, height);
        // A parameter that was not sent becomes a zero vector, so it shows up as a mismatch with
        // the oracle and not as a read past the end of an empty vector.
        auto value = [&](const char *name) {
            std::vector<float> v = shader.last(name);
            return v.size() == 4 ? vec4(v[0], v[1], v[2], v[3]) : vec4(0.0f);
        };
        actual.push_back(scatteringOracleOrder(
            value("s_scattering_ray_beta"), value("s_scattering_mie_beta"),
            value("s_scattering_ray_dash"), value("s_scattering_mie_dash"),
            value("s_scattering_falloff")));
    }
    expectScatteringOracle(input, actual);
    expect_own_slots(shader);
    renderer->setWorldLight(nullptr);
}

// Only a world light that scatters, drawn by a shader that reads the atmosphere, sends it.
TEST_F(RenderRendererShaderTest, ScatteringOnlyWhereItIsRead) {
    FakeNode &sun = world.add(Node::LIGHT_WORLD);
    renderer->setWorldLight(reinterpret_cast<Light *>(&sun));
    struct Case {
        int scattering;
        const char *first_name; // the shader's up direction, or a name in its place
        bool sent;
    };
    // In the last case the light scatters and the shader lists s_scattering_power, yet nothing is
    // sent because s_scattering_up_direction is missing. That one name decides for the whole
    // group, so a shader that reads the atmosphere has to contain it.
    const Case cases[] = {
        {1, "s_scattering_up_direction", true},
        {0, "s_scattering_up_direction", false},
        {1, "s_light_direction", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scattering << " " << c.first_name);
        sun.scattering = c.scattering;
        SlotShader shader({c.first_name, "s_scattering_power"});
        Material material;
        applyAmbient(shader, material);
        EXPECT_EQ(shader.last("s_scattering_power").empty(), !c.sent);
    }
    renderer->setWorldLight(nullptr);
}

// A surface's distances come scaled by the render's distance scale, with the inverse fades.
TEST_F(RenderRendererShaderTest, SurfaceDistancesAndBoundSphere) {
    FakeNode &object = world.add(Node::OBJECT_DUMMY);
    // The surface entry must exist before setSurface points at index 0 of the object.
    object.surfaces.resize(1);
    object.surfaces[0].distances = vec4(2.0f, 50.0f, 4.0f, 8.0f);
    object.surfaces[0].parent_sphere = BoundSphere(vec3(1.0f, 2.0f, 3.0f), 4.0f);
    RenderSurface surface;
    world.setSurface(surface, reinterpret_cast<Object *>(&object), 0);
    Material material;
    SlotShader shader({"s_surface_distances", "s_surface_bound_sphere"});
    renderer->setShaderSurface(Material::PASS_DEFERRED, &surface, &shader, &material);
    // With a scale of 2 the expected values would be 4, 100, 0.125 and 0.0625: the two distances
    // are multiplied, the two fades multiplied and then inverted. The bound sphere is passed on
    // unscaled.
    float k = null_render_object->getDistanceScale();
    expect_values(shader.last("s_surface_distances"),
                  {2.0f * k, 50.0f * k, 1.0f / (4.0f * k), 1.0f / (8.0f * k)}, "distances");
    EXPECT_EQ(shader.last("s_surface_bound_sphere"), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

/* The nearest eight spacers of the mask reach the shaders, boxes first, each list sorted by its
 * distance from the camera; the rows are those of modelview * the spacer's transform with
 * elements 0 and 3, 1 and 7, 5 and 8 exchanged.
 */
TEST_F(RenderRendererShaderTest, NearestSpacersBoxesFirst) {
    struct Case {
        int boxes;
        int ellipses;
        int kept_boxes;
        int kept_ellipses;
    };
    // The kept counts are written out by hand and never add up to more than eight. Nine boxes
    // alone lose one, four boxes with five ellipses or six with six end as four of each, and
    // shorter lists stay whole. The empty case must still send its zero counts.
    const Case cases[] = {{9, 0, 8, 0}, {4, 5, 4, 4}, {6, 6, 4, 4}, {2, 1, 2, 1}, {0, 0, 0, 0}};
    vec3 camera(renderer->getCameraPosition());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.boxes * 10 + c.ellipses);
        // Every case gets a world of its own so that spacers of the previous one do not count. It
        // dies at the end of the iteration, which is why the host has to be pointed back at the
        // fixture's world after the loop.
        FakeWorld scene;
        RenderSceneHost::set(&scene);
        struct Spacer {
            FakeNode *node;
            float distance;
        };
        std::vector<Spacer> kinds[2];
        for (int i = 0; i < c.boxes + c.ellipses; i++) {
            // Scattered places whose distances all differ.
            vec3 place(float((i * 7) % 11) * 3.0f - 12.0f, float((i * 5) % 13) - 6.0f,
                       float(i) * 0.37f);
            // The node's address is kept in kinds while further nodes are added, so the scene must
            // not move its nodes when it grows.
            FakeNode &node = scene.add(Node::WORLD_SPACER, place);
            node.ellipse = i >= c.boxes;
            node.spacer_size = vec4(1.0f + float(i), 2.0f, 0.0f, 0.5f * float(i));
            node.transform = node.transform * rotate(vec3(0.0f, 1.0f, 1.0f), 11.0f * float(i));
            // The centre is read after the transform is final. Squared distances are enough, as
            // they sort in the same order as the distances themselves.
            vec3 d = node.worldSphere().getCenter() - camera;
            kinds[node.ellipse].push_back({&node, dot(d, d)});
        }
        // One spacer of another mask, nearest of all, never counts.
        scene.add(Node::WORLD_SPACER, camera).spacer_mask = 4;
        for (auto &kind : kinds)
            std::sort(kind.begin(), kind.end(),
                      [](const Spacer &a, const Spacer &b) { return a.distance < b.distance; });
        // The lists are already sorted, so cutting them drops the farthest. The kept count may not
        // exceed the number of spacers of that kind, or resize would add entries with a null node.
        kinds[0].resize(c.kept_boxes);
        kinds[1].resize(c.kept_ellipses);

        SlotShader shader({"s_spacer_num_spacers", "s_spacer_parameters", "s_spacer_transforms"});
        renderer->setShader(Material::PASS_AMBIENT, &shader);
        Vector<Node *> nodes;
        // The mask 3 shares no bit with the 4 of the extra spacer placed at the camera, so that
        // one is left out although it is nearest. The result is 1 whenever the shader reads the
        // spacers, even if there are none.
        EXPECT_EQ(renderer->setShaderSpacerParameters(BoundBox(vec3(-1e3f), vec3(1e3f)), nodes, 3),
                  1);
        // The second number is the end of the ellipses, not their count: four of each gives 4 and
        // 8, so a shader can run the boxes from 0 to the first and the ellipses from there to the
        // second.
        EXPECT_EQ(shader.last("s_spacer_num_spacers"),
                  (std::vector<float>{float(c.kept_boxes), float(c.kept_boxes + c.kept_ellipses)}));
        std::vector<float> parameters, rows;
        for (const auto &kind : kinds) {
            for (const Spacer &spacer : kind) {
                const vec4 &size = spacer.node->spacer_size;
                // The spacers have a z size of 0, for which the largest float is expected and not
                // an infinity. The spacer with i = 1 has size (2, 2, 0, 0.5) and gives 1, 1, the
                // largest float and 0.5.
                parameters.insert(parameters.end(), {2.0f / size.x, 2.0f / size.y,
                                                     std::numeric_limits<float>::max(), size.w});
                std::vector<float> block =
                    glm_rows(to_glm(modelview) * to_glm(spacer.node->transform));
                // The three swaps touch separate pairs, so their order does not matter. Numbering
                // the row elements 0 to 11, the block ends up as 3, 7, 2, 0, 4, 8, 6, 1, 5, 9, 10,
                // 11.
                std::swap(block[0], block[3]);
                std::swap(block[1], block[7]);
                std::swap(block[5], block[8]);
                rows.insert(rows.end(), block.begin(), block.end());
            }
        }
        EXPECT_EQ(shader.last("s_spacer_parameters"), parameters);
        expect_values(shader.last("s_spacer_transforms"), rows, "rows");
    }
    RenderSceneHost::set(&world);

    // The other two results: -1 when the current shader does not read the spacers, and 0 when
    // there is no current shader after the reset.
    SlotShader without({"s_transform"});
    renderer->setShader(Material::PASS_AMBIENT, &without);
    Vector<Node *> nodes;
    EXPECT_EQ(renderer->setShaderSpacerParameters(BoundBox(vec3(-1.0f), vec3(1.0f)), nodes, 1), -1);
    renderer->resetShader();
    EXPECT_EQ(renderer->setShaderSpacerParameters(BoundBox(vec3(-1.0f), vec3(1.0f)), nodes, 1), 0);
}

// The debug views replace the diffuse images of opaque materials only.
TEST_F(RenderRendererShaderTest, DebugTexturesLeaveBlendedMaterialsAlone) {
    KeptTexture diffuse(nullptr, "diffuse", 64, 32);
    KeptTexture normal(nullptr, "normal", 64, 32);
    // The order of the entries fixes the units: normal goes to unit 0 and diffuse to unit 1, which
    // the checks below depend on. The material is given pointers to the two local textures, so
    // these are declared first and outlive it.
    auto make = [&](Material &material) {
        for (auto entry :
             {std::make_pair("normal", &normal), std::make_pair("diffuse", &diffuse)}) {
            Material::TextureRecord record;
            record.name = entry.first;
            record.given = entry.second;
            material.addTexture(record);
        }
    };
    struct Case {
        const char *variable;
        int blend_src;
        int blend_dest;
        int replaced;
    };
    // The gray texture that stands in for the diffuse image in the normals view is compared below,
    // so the render's own textures have to be created before the first draw.
    null_render_object->createClassTextures();
    // A blend with a source factor but a zero destination still counts as opaque, so the last case
    // is replaced like the first; only the one with both factors set keeps its image.
    const Case cases[] = {
        {"render_show_mipmaps", 0, 0, 1},
        {"render_show_normals", 0, 0, 1},
        {"render_show_mipmaps", Material::BLEND_SRC_ALPHA, Material::BLEND_ONE_MINUS_SRC_ALPHA, 0},
        {"render_show_mipmaps", Material::BLEND_SRC_ALPHA, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.variable) + std::to_string(c.blend_src + c.blend_dest));
        ScopedVariable show(c.variable, 1);
        Material material;
        make(material);
        material.setBlendFunc(c.blend_src, c.blend_dest);
        SlotShader shader({"s_transform"});
        RenderSurface surface;
        renderer->resetShader();
        state->restore();
        renderer->setShaderSurface(Material::PASS_DEFERRED, &surface, &shader, &material);
        // The normal texture stays in place in every case, also in the normals view, where just
        // the diffuse image gives way.
        EXPECT_EQ(state->getTexture(Material::STAGE_FRAGMENT, 0), &normal);
        Texture *unit1 = state->getTexture(Material::STAGE_FRAGMENT, 1);
        if (!c.replaced) {
            EXPECT_EQ(unit1, &diffuse);
        } else if (std::string(c.variable) == "render_show_normals") {
            EXPECT_EQ(unit1, null_render_object->getGrayTexture2D());
        } else {
            // The mipmap view supplies another texture of the same 64 by 32 size, so that the
            // levels chosen while drawing match those of the image it replaces.
            ASSERT_NE(unit1, nullptr);
            EXPECT_NE(unit1, &diffuse);
            EXPECT_EQ(unit1->getWidth(), 64);
            EXPECT_EQ(unit1->getHeight(), 32);
        }
    }
}

TEST_F(RenderRendererShaderTest, PassStateFromTheMaterial) {
    // In the expected columns -1 has two meanings. For the masks and the depth function it says
    // that the call must leave the value set up before it; for blend and coverage it says that the
    // value is not checked.
    struct Case {
        const char *name;
        int pass;
        int depth_mask, glow_mask, post_deferred, ambient_light, alpha_test, two_sided;
        int blend_src, blend_dest, offset, view_flag;
        // Expected: target masks 0, 1, 3 (glow and parallax follow glow_mask), depth function,
        // blend, alpha to coverage, cull.
        int mask0, mask1, mask3, depth, src, dest, coverage, cull;
        float slope;
    };
    const int A = Material::BLEND_SRC_ALPHA, IA = Material::BLEND_ONE_MINUS_SRC_ALPHA;
    // Without a depth mask, or when blended, the deferred pass narrows mask 0 from 31 to 8, unless
    // the material is post deferred. The ambient pass uses depth function 3 with depth written,
    // but 4 when blending or when the view flag is set. Light passes turn an opaque material into
    // the blend 2, 2, while a source of IA with destination A keeps its source and gets
    // destination 2.
    const Case cases[] = {
        {"deferred opaque", 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 31, 15, 15, -1, -1, -1, 1, 1, 0.0f},
        {"deferred no depth mask",
         1,
         0,
         0,
         0,
         0,
         0,
         1,
         0,
         0,
         2,
         0,
         8,
         7,
         0,
         -1,
         -1,
         -1,
         0,
         0,
         -0.2f},
        {"deferred blended", 1, 1, 0, 0, 0, 0, 0, A, IA, 0, 0, 8, 7, 0, -1, -1, -1, 0, 1, 0.0f},
        {"deferred blended post",
         1,
         1,
         0,
         1,
         0,
         0,
         0,
         A,
         IA,
         0,
         0,
         31,
         7,
         0,
         -1,
         -1,
         -1,
         0,
         1,
         0.0f},
        {"ambient equal", 5, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 31, -1, -1, 3, 0, 0, 0, 1, 0.0f},
        {"ambient blending", 5, 0, 0, 0, 1, 1, 0, A, IA, 0, 0, 15, -1, -1, 4, A, IA, 1, 1, 0.0f},
        {"ambient view", 5, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 31, -1, -1, 4, 0, 0, 0, 1, 0.0f},
        {"light additive", 8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, 2, 2, -1, 1, 0.0f},
        {"light alpha", 8, 1, 0, 0, 0, 0, 0, IA, A, 0, 0, -1, -1, -1, -1, IA, 2, -1, 1, 0.0f},
        {"light colour",
         6,
         1,
         0,
         0,
         0,
         0,
         0,
         Material::BLEND_DEST_COLOR,
         0,
         0,
         0,
         -1,
         -1,
         -1,
         -1,
         2,
         2,
         -1,
         1,
         0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state->restore();
        // 63 is none of the expected masks, so a mask that should stay untouched can be told from
        // one that was written. The depth function and coverage are likewise put to known values
        // for each row.
        state->setBufferMask(0, 63);
        state->setBufferMask(1, 63);
        state->setBufferMask(3, 63);
        state->setDepthFunc(RenderState::DEPTH_ALWAYS);
        state->setAlphaToCoverage(0);
        Material material;
        material.setDepthMask(c.depth_mask);
        material.setGlowMask(c.glow_mask);
        material.setParallaxMask(c.glow_mask);
        material.setPostDeferred(c.post_deferred);
        material.setAlphaTest(c.alpha_test);
        material.setTwoSided(c.two_sided);
        material.setBlendFunc(c.blend_src, c.blend_dest);
        material.setOffset(c.offset);
        // The state is added only where the row wants it; the rows without it leave the material
        // with no such entry at all.
        if (c.ambient_light)
            material.addState("ambient_light", 1);
        // The flag belongs to the renderer and not to the state, so restore() does not reset it
        // for the next row. It is put back to 0 right after the setters.
        renderer->setViewFlag(c.view_flag);
        // The setters are called one by one with no shader bound, so a failure points at a single
        // rule and not at the whole pass set-up.
        renderer->setMaterialMasks(c.pass, &material);
        renderer->setMaterialDepthFunc(c.pass, &material);
        renderer->setMaterialBlend(c.pass, &material);
        renderer->setMaterialAlphaTest(c.pass, &material);
        renderer->setMaterialCullFace(c.pass, &material);
        renderer->setMaterialPolygonOffset(c.pass, &material);
        renderer->setViewFlag(0);
        EXPECT_EQ(state->getBufferMask(0), c.mask0 == -1 ? 63 : c.mask0);
        EXPECT_EQ(state->getBufferMask(1), c.mask1 == -1 ? 63 : c.mask1);
        EXPECT_EQ(state->getBufferMask(3), c.mask3 == -1 ? 63 : c.mask3);
        EXPECT_EQ(state->getDepthFunc(), c.depth == -1 ? int(RenderState::DEPTH_ALWAYS) : c.depth);
        // Both blend factors are skipped together when the source is -1, so a row cannot check the
        // destination alone.
        if (c.src != -1) {
            EXPECT_EQ(state->getBlendSrc(), c.src);
            EXPECT_EQ(state->getBlendDest(), c.dest);
        }
        if (c.coverage != -1)
            EXPECT_EQ(state->getAlphaToCoverage(), c.coverage);
        EXPECT_EQ(state->getCullFace(), c.cull);
        // An offset of 2 gives a slope of -0.2, a tenth of it with the sign turned; the constant
        // bias stays 0 in every row.
        EXPECT_FLOAT_EQ(state->getPolygonOffsetSlope(), c.slope);
        EXPECT_EQ(state->getPolygonOffsetBias(), 0.0f);
    }
}

// Each unit of the fragment stage gives its texture's size (a volume its depth); the stem,
// leaf and wind of vegetation scale by the render's animation settings.
TEST_F(RenderRendererShaderTest, TextureSizesAndAnimationBlocks) {
    // Width and height go through the base constructor; type and depth are set afterwards, which
    // makes it a 16 by 4 by 8 volume for the size parameter.
    class VolumeTexture : public KeptTexture {
    public:
        VolumeTexture() : KeptTexture(nullptr, "volume", 16, 4) {
            type = TEXTURE_3D;
            depth = 8;
        }
    };
    KeptTexture flat(nullptr, "flat", 64, 32);
    VolumeTexture volume;
    // Units 0 and 3 are filled and the two between them left empty, which checks that rows are
    // placed by unit number and not packed together.
    state->setTexture(Material::STAGE_FRAGMENT, 0, &flat);
    state->setTexture(Material::STAGE_FRAGMENT, 3, &volume);
    Material material;
    addParameters(material, {{"animation_stem_noise", 0.5f},
                             {"animation_stem_offset", 2.0f},
                             {"animation_stem_radius", 3.0f},
                             {"animation_stem_scale", 4.0f},
                             {"animation_leaf_noise", 5.0f},
                             {"animation_leaf_offset", 6.0f},
                             {"animation_leaf_scale", 7.0f}});
    SlotShader shader({"s_material_textures", "s_material_animation_stem",
                       "s_material_animation_leaf", "s_material_animation_wind"});
    // The animation settings, the textures and the material must be in place before setShader,
    // because that call reads them and sends the blocks.
    null_render_object->setAnimationStem(1.5f);
    null_render_object->setAnimationLeaf(0.75f);
    null_render_object->setAnimationWind(vec3(1.0f, -2.0f, 0.5f));
    state->setMaterial(&material);
    renderer->setShader(Material::PASS_DEFERRED, &shader);

    // Sixteen units of four floats, zero where no texture is bound; unit 3 starts at element 3 * 4
    // = 12. A flat texture gives its size and the inverse size, a volume its three sizes and a 1.
    std::vector<float> rows(64, 0.0f);
    const float flat_row[4] = {64.0f, 32.0f, 1.0f / 64.0f, 1.0f / 32.0f};
    const float volume_row[4] = {16.0f, 4.0f, 8.0f, 1.0f};
    std::copy(flat_row, flat_row + 4, rows.begin());
    std::copy(volume_row, volume_row + 4, rows.begin() + 12);
    EXPECT_EQ(shader.last("s_material_textures"), rows);

    const Render &r = *null_render_object;
    // The time is read after the parameters were sent, so the comparison holds as long as the
    // render's clock does not advance in between.
    float time = r.getAnimationTime();
    // The settings scale the offsets alone: 2 times a stem setting of 1.5 gives 3. Noise and
    // radius pass through unchanged, and the scale is multiplied by the time.
    expect_values(shader.last("s_material_animation_stem"),
                  {0.5f, 2.0f * r.getAnimationStem(), 3.0f, 4.0f * time}, "stem");
    expect_values(shader.last("s_material_animation_leaf"),
                  {5.0f, 6.0f * r.getAnimationLeaf(), 7.0f * time}, "leaf");
    // The wind is a direction in the world and is turned into the view by the rotation alone.
    glm::vec3 wind =
        glm::mat3(to_glm(modelview)) *
        glm::vec3(r.getAnimationWind().x, r.getAnimationWind().y, r.getAnimationWind().z);
    expect_values(shader.last("s_material_animation_wind"), {wind.x, wind.y, wind.z}, "wind");
}

// A run of decal pieces of one material binds it once; the pieces set their own transform.
TEST_F(RenderRendererShaderTest, DecalsApplyTheirMaterialOnce) {
    SlotShader shader({"s_transform", "s_material_fresnel"});
    Material material;
    addParameters(material, {{"fresnel_bias", 0.25f}, {"fresnel_power", 2.0f}});
    // The render's counters run on, so the test compares their growth: three pieces may add one
    // shader and one material. There is deliberately no resetShader between the calls, since it
    // would force a new binding.
    const int shaders = null_render_object->getNumShaders();
    const int materials = null_render_object->getNumMaterials();
    for (int i = 0; i < 3; i++)
        renderer->setShaderDecal(Material::PASS_DEFERRED, nullptr, &shader, &material);
    EXPECT_EQ(null_render_object->getNumShaders(), shaders + 1);
    EXPECT_EQ(null_render_object->getNumMaterials(), materials + 1);
    EXPECT_EQ(renderer->getCurrentMaterial(), &material);
    EXPECT_EQ(state->getMaterial(), &material);
    // The material's own blocks do arrive with the decal: bias 0.25 gives 0.25, 0.75 and the 7
    // from w. The transform stays unsent, so whoever draws a piece has to call setShaderTransform
    // for it.
    expect_values(shader.last("s_material_fresnel"), {0.25f, 0.75f, 7.0f}, "fresnel");
    EXPECT_TRUE(shader.last("s_transform").empty());
}
