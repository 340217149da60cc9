// The light and material parameters that the light shaders receive, checked against glm
// products and numpy's sine and cosine.

#include "tests/render/core/LightsDoubles.h"
#include "tests/support/Process.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every light and material parameter name with the cache slot it must use.
const std::map<std::string, int> light_parameter_slots = {
    {"s_light_position", 11},
    {"s_light_positions", 12},
    {"s_light_direction", 13},
    {"s_light_color", 14},
    {"s_light_colors", 15},
    {"s_light_iradius", 16},
    {"s_light_iradiuses", 17},
    {"s_light_attenuations", 18},
    {"s_light_transform", 19},
    {"s_light_projection", 20},
    {"s_light_environment", 21},
    {"s_light_shadow_offset", 22},
    {"s_light_shadow_offsets", 23},
    {"s_light_shadow_iradius", 24},
    {"s_light_shadow_depth_bias", 25},
    {"s_light_shadow_depth_range", 26},
    {"s_light_shadow_projection", 27},
    {"s_light_shadow_projections", 28},
    {"s_material_shading", 178},
    {"s_material_shadings", 179},
    {"s_material_phong_rim", 181},
    {"s_material_anisotropy", 182},
};

// The light passes' parameter names.
std::vector<std::string> light_parameter_names() {
    // The map iterates in name order, so the list is alphabetical and does not follow the slot
    // numbers.
    std::vector<std::string> ret;
    for (const auto &entry : light_parameter_slots)
        ret.push_back(entry.first);
    return ret;
}

// make_mat4 reads sixteen floats column by column, so the conversion holds because the engine's
// matrix uses the same layout: m[3] of the result is the translation.
glm::mat4 glm_of(const mat4 &m) {
    return glm::make_mat4(m.mat);
}

// Flattens in column order, the order in which the tests expect matrices to arrive at the shader;
// elements 12 to 14 are the translation.
std::vector<float> values_of(const glm::mat4 &m) {
    const float *p = glm::value_ptr(m);
    return std::vector<float>(p, p + 16);
}

// Takes the first n components, so n must be 0 to 4. The pointer range relies on x, y, z and w
// lying next to each other. Passing 3 drops w for parameters sent as three floats.
std::vector<float> values_of(const glm::vec4 &v, int n) {
    return std::vector<float>(&v.x, &v.x + n);
}

// The tolerance is relative above 1 and absolute below it: an expected 80 allows 8e-4, an expected
// 0.0015 still allows 1e-5. A size mismatch ends this helper, not the calling test, so a test that
// indexes the values itself needs its own size check.
void expect_near(const std::vector<float> &got, const std::vector<float> &expected,
                 const char *what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_NEAR(got[i], expected[i], 1e-5f * std::max(1.0f, std::abs(expected[i])))
            << what << " element " << i;
}

// The shadow maps' texture bias: clip space to [0, 1] with x and y flipped.
glm::mat4 glm_bias(float size, float u, float v) {
    // Along x the product gives u + size - size * x. With size 0.5 and u 0, x = -1 lands on 1 and
    // x = 1 on 0; with size 0.25 and u 0.5 the range is 1 down to 0.5. Depth is not flipped: z =
    // -1 gives 0 and z = 1 gives 1.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(u, v, 0.0f));
    m = glm::translate(m, glm::vec3(size, size, 0.5f));
    return glm::scale(m, glm::vec3(-size, -size, 0.5f));
}

} // namespace

// Binds one shader that knows the whole parameter table and one material to the render state, so a
// test can call the lights' setters directly and read back what the shader received. Expected
// values are built separately with glm from the same node transforms and light fields.
class LightParametersTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        trace_state.setShader(&shader);
        trace_state.setMaterial(&material);
        material.setName("lit");
    }
    void TearDown() override {
        // The state holds pointers to members of this fixture, so they are cleared before the base
        // class tears down and before the members are destroyed.
        trace_state.setShader(nullptr);
        trace_state.setMaterial(nullptr);
        LightsFixture::TearDown();
    }

    // A light turned and moved away from the origin, with values of its own in every field.
    FakeNode &addTurnedLight(int type) {
        FakeNode &node = addLight(type, "light", vec3(0.0f));
        // The skewed axis keeps the light's axes off the world's, so a transposed matrix or a
        // swapped multiplication order changes the results.
        node.transform = translate(3.0f, 1.0f, -2.0f) * rotate(vec3(1.0f, 2.0f, 0.5f), 35.0f);
        node.box = BoundBox(vec3(-2.0f, -3.0f, -4.0f), vec3(2.0f, 3.0f, 4.0f));
        RenderLightSource &s = world.record(&node).source;
        // Three different radii expose swapped components. They also show which lights use them
        // all: the omni test expects 1/2, 1/3 and 1/4, the projected test expects 1/2 three times.
        s.radius = vec3(2.0f, 3.0f, 4.0f);
        s.attenuation = 0.5f;
        // The faded values differ from the plain scales and ambient set below, so the expected
        // numbers tell which set was used: the spot test expects 0.75 and 0.6, the world test 0.9
        // and 0.8.
        s.faded_diffuse_scale = 0.75f;
        s.faded_specular_scale = 0.6f;
        s.specular_power = 24.0f;
        s.faded_shadow_ambient = 0.3f;
        // Given in the light's own space; the tests transform it as a point, so it turns and moves
        // with the light.
        s.shadow_offset = vec3(0.5f, 0.0f, 1.0f);
        s.shadow_softness = 2.0f;
        // Used as an index, not a size in texels: the tests pass the same 2 to
        // getShadowSizeOmni(), getShadowSizeProj() and getShadowSizeWorld() to get the size.
        s.shadow_size = 2;
        // The three biases reach the shader divided by a thousand, so 1.5, 2.5 and 3.5 are
        // expected as 0.0015, 0.0025 and 0.0035.
        s.shadow_bias = 1.5f;
        s.shadow_slope = 2.5f;
        s.translucent_bias = 3.5f;
        s.shadow_range = 80.0f;
        s.shadow_ambient = 0.2f;
        s.diffuse_scale = 0.9f;
        s.specular_scale = 0.8f;
        s.modelview = lookAt(vec3(5.0f, 5.0f, 20.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f));
        s.projection = ortho(-30.0f, 30.0f, -30.0f, 30.0f, 0.0f, 80.0f);
        // Each split gets its own extent and eye, so splits sent in the wrong order fail the
        // comparison. Split 0 is 10 by 8 units seen from (2, 3, 40), split 3 is 40 by 32 seen from
        // (8, 3, 40).
        for (int i = 0; i < 4; i++) {
            float k = float(i + 1);
            s.split_projections[i] = ortho(-5.0f * k, 5.0f * k, -4.0f * k, 4.0f * k, 0.0f, 80.0f);
            s.split_modelviews[i] =
                lookAt(vec3(2.0f * k, 3.0f, 40.0f), vec3(k, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
        }
        return node;
    }
    // The value goes into x while w is 7, so a lookup that took the wrong component would change
    // the result. Parameters pile up on the shared material; tests with several cases build a
    // material for each case instead.
    void addMaterialParameters(const std::vector<std::pair<const char *, float>> &values) {
        for (const auto &value : values)
            material.addParameter(value.first, vec4(value.second, 0.0f, 0.0f, 7.0f));
    }

    SlotShader shader{light_parameter_names()};
    Material material;
    // Initialised while the fixture is constructed, after the base class but before SetUp() runs,
    // so a modelview assigned in SetUp() would not show up here.
    const glm::mat4 camera = glm_of(modelview);
};

// Each name goes through its own slot, which no other call site uses.
TEST_F(LightParametersTest, EveryNameThroughItsSlot) {
    addTurnedLight(Node::LIGHT_OMNI);
    // Both the phong rim pair and the anisotropy pair must be present, as those two shader
    // parameters are sent only when their material parameters are found.
    addMaterialParameters({{"diffuse_scale", 1.0f},
                           {"specular_scale", 1.0f},
                           {"specular_power", 1.0f},
                           {"phong_rim_width", 0.5f},
                           {"phong_rim_scale", 1.0f},
                           {"anisotropy_angle", 0.0f},
                           {"anisotropy_scale", 1.0f}});
    // Together the three calls cover the table's 22 names: the probe pass is the one that adds the
    // environment, the omni pass adds the seven shadow names, and the material call adds the last
    // four.
    lights->setShaderLightParameters(Material::PASS_LIGHT_PROB);
    lights->setShaderLightParameters(Material::PASS_LIGHT_OMNI);
    lights->setShaderMaterialLightParameters(Material::PASS_LIGHT_OMNI);
    EXPECT_EQ(shader.sent().size(), light_parameter_slots.size());
    // The entries run from slot to the names seen in it. Exactly one name per slot means no two
    // parameters share a cache entry, and the lookup then checks that it is the slot from the
    // table. A name outside the table makes at() throw, which also fails the test.
    for (const auto &entry : shader.slot_names) {
        SCOPED_TRACE(entry.first);
        ASSERT_EQ(entry.second.size(), 1u);
        EXPECT_EQ(light_parameter_slots.at(*entry.second.begin()), entry.first);
    }
}

TEST_F(LightParametersTest, OmniLightEqualsGlm) {
    FakeNode &node = addTurnedLight(Node::LIGHT_OMNI);
    lights->set_light_omni(light(node));
    lights->setShaderLightParameters(Material::PASS_LIGHT_OMNI);

    glm::mat4 w = glm_of(node.transform);
    // The fourth column of the transform is the light's world position, and the camera takes it to
    // view space, where the shaders get their positions.
    glm::vec4 position = camera * w[3];
    expect_near(shader.last("s_light_position"), values_of(position, 3), "position");
    // The plural parameters hold four lights of four floats each; a single light fills the first
    // group, which is the part compared here.
    std::vector<float> positions = shader.last("s_light_positions");
    ASSERT_EQ(positions.size(), 16u);
    expect_near({positions.begin(), positions.begin() + 4}, values_of(position, 4), "positions");
    expect_near(shader.last("s_light_transform"), values_of(camera * w), "transform");
    expect_near(shader.last("s_light_color"), {1.0f, 0.5f, 0.25f, 1.0f}, "colour");
    // About 1.414 for an attenuation of 0.5. The singular parameter carries it only in w, while
    // the plural one also multiplies the inverse radii by it: 1/2 becomes about 0.707.
    float f = 1.0f / std::sqrt(0.5f);
    expect_near(shader.last("s_light_iradius"), {0.5f, 1.0f / 3.0f, 0.25f, f}, "iradius");
    expect_near(shader.last("s_light_iradiuses"), {f / 2.0f, f / 3.0f, f / 4.0f, f}, "iradiuses");
    expect_near(shader.last("s_light_attenuations"), {2.0f, 2.0f, 2.0f, 2.0f}, "attenuations");

    glm::vec4 origin = w * glm::vec4(0.5f, 0.0f, 1.0f, 1.0f);
    expect_near(shader.last("s_light_shadow_offset"), values_of(camera * origin, 3), "offset");
    // The shadow is cast from the offset origin, so its reach is the bounding sphere's radius plus
    // the distance the origin moved. The transform is rigid, so that distance is the offset's own
    // length, sqrt(1.25), or about 1.118.
    float reach = world.getBoundSphere(FakeWorld::node(node)).getRadius() +
                  glm::length(glm::vec3(origin) - glm::vec3(w[3]));
    // Without texture arrays the cube faces sit in a texture twice as wide.
    float softness = 2.0f / float(lights_render->getShadowSizeOmni(2)) * 0.5f;
    // In order: inverse reach, faded shadow ambient, then two and four times the softness step.
    expect_near(shader.last("s_light_shadow_iradius"),
                {1.0f / reach, 0.3f, 2.0f * softness, 4.0f * softness}, "shadow iradius");
    expect_near(shader.last("s_light_shadow_depth_bias"), {0.0015f, 0.0025f, 0.0035f}, "bias");
    // The near plane is 1/500 of the far one. The first term equals 1/near - 1/far, or 499/far;
    // the second reduces to far / (far - near), about 1.002 whatever the reach. Both are worked
    // out in double and narrowed at the end.
    double far = reach, near = 0.002 * far;
    expect_near(shader.last("s_light_shadow_depth_range"),
                {float((far - near) / (far * near)), float(((far + near) / (far - near) + 1) / 2)},
                "depth range");
}

TEST_F(LightParametersTest, ProjectedLightEqualsGlm) {
    FakeNode &node = addTurnedLight(Node::LIGHT_PROJ);
    mat4 projection = perspective(50.0f, 1.0f, 0.1f, 6.0f);
    // Replaces the orthographic projection from addTurnedLight() with a perspective one before the
    // light is set.
    world.record(&node).source.projection = projection;
    lights->set_light_proj(light(node));
    lights->setShaderLightParameters(Material::PASS_LIGHT_PROJ);

    glm::mat4 w = glm_of(node.transform);
    glm::mat4 p = glm_of(projection);
    glm::mat4 icamera = glm::inverse(camera);
    glm::mat4 bias = glm_bias(0.5f, 0.0f, 0.0f);
    // Read from the right: view space back to world, world to light space, projection, then the
    // bias into texture coordinates.
    expect_near(shader.last("s_light_projection"), values_of(bias * p * glm::inverse(w) * icamera),
                "projection");
    // The direction is the light's z axis. Cutting the camera down to 3x3 drops its translation,
    // which must not affect a direction.
    glm::vec3 direction = glm::mat3(camera) * glm::normalize(glm::vec3(w[2]));
    expect_near(shader.last("s_light_direction"), {direction.x, direction.y, direction.z},
                "direction");
    glm::vec4 origin = w * glm::vec4(0.5f, 0.0f, 1.0f, 1.0f);
    // The shadow view keeps the light's rotation but starts from the offset origin. Taking the 3x3
    // part of the inverse removes the light's own translation, so the position is not subtracted
    // twice.
    glm::mat4 shadow_view = glm::mat4(glm::mat3(glm::inverse(w))) *
                            glm::translate(glm::mat4(1.0f), -glm::vec3(origin)) * icamera;
    expect_near(shader.last("s_light_shadow_projection"), values_of(bias * p * shadow_view),
                "shadow projection");
    float softness = 2.0f / float(lights_render->getShadowSizeProj(2));
    // Compared directly because expect_near() would allow 1e-5 for a value this small.
    EXPECT_NEAR(shader.last("s_light_shadow_iradius")[2], 2.0f * softness, 1e-7f);
    expect_near(shader.last("s_light_iradius"), {0.5f, 0.5f, 0.5f, 1.0f / std::sqrt(0.5f)},
                "radius four times");
}

// Each split maps onto its quadrant of the atlas; the origins are the splits' eyes.
TEST_F(LightParametersTest, WorldLightSplitsEqualGlm) {
    FakeNode &node = addTurnedLight(Node::LIGHT_WORLD);
    EXPECT_EQ(lights->set_light_world(light(node)), 1);
    lights->setShaderLightParameters(Material::PASS_LIGHT_WORLD);

    const RenderLightSource &s = world.record(&node).source;
    glm::mat4 icamera = glm::inverse(camera);
    // The first two splits share the lower v half, side by side in u, and the last two the upper
    // half. With a size of 0.25, split 3 covers 0.5 to 1 on both axes.
    const float quadrants[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
    std::vector<float> projections, offsets;
    for (int i = 0; i < 4; i++) {
        glm::mat4 view = glm_of(s.split_modelviews[i]);
        glm::mat4 split = glm_bias(0.25f, quadrants[i][0], quadrants[i][1]) *
                          glm_of(s.split_projections[i]) * view * icamera;
        std::vector<float> values = values_of(split);
        projections.insert(projections.end(), values.begin(), values.end());
        // The last column of an inverted view matrix is its eye, so split 0 gives the camera's
        // view of (2, 3, 40).
        values = values_of(camera * glm::inverse(view)[3], 4);
        offsets.insert(offsets.end(), values.begin(), values.end());
    }
    expect_near(shader.last("s_light_shadow_projections"), projections, "split projections");
    expect_near(shader.last("s_light_shadow_offsets"), offsets, "split origins");
    // The transform comes from the light's modelview, not from its node, and carries rotation
    // alone: going through mat3 zeroes the translation. The direction below is still taken from
    // the node's z axis.
    expect_near(shader.last("s_light_transform"),
                values_of(glm::mat4(glm::mat3(camera * glm_of(s.modelview)))), "transform");
    glm::vec3 direction = glm::mat3(camera) * glm::normalize(glm::vec3(glm_of(node.transform)[2]));
    expect_near(shader.last("s_light_direction"), {direction.x, direction.y, direction.z},
                "direction");
    float softness = 2.0f / float(lights_render->getShadowSizeWorld(2)) * 0.25f;
    // The reach is the light's shadow_range of 80 instead of a bounding sphere, and the ambient is
    // the plain 0.2, not the faded 0.3.
    expect_near(shader.last("s_light_shadow_iradius"),
                {1.0f / 80.0f, 0.2f, 2.0f * softness, 4.0f * softness}, "unfaded shadow");
    const RenderLights::LightParameters &p = lights->getLightParameters();
    // The stored scales are likewise the plain ones, not the faded 0.75 and 0.6.
    EXPECT_EQ(p.diffuse[0], 0.9f);
    EXPECT_EQ(p.specular[0], 0.8f);
}

TEST_F(LightParametersTest, PreviewLightIsAPointLightOfItsRadius) {
    // No node is involved: the light is described by colour, position and radius alone.
    lights->setPreviewLight(vec4(0.5f, 0.5f, 1.0f, 1.0f), vec3(1.0f, 2.0f, 3.0f), 4.0f);
    lights->setShaderLightParameters(Material::PASS_LIGHT_OMNI);
    glm::mat4 transform = camera * glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    expect_near(shader.last("s_light_transform"), values_of(transform), "transform");
    // The shadow origin equals the transform's translation, so this light has no shadow offset.
    expect_near(shader.last("s_light_shadow_offset"), values_of(transform[3], 3), "origin");
    expect_near(shader.last("s_light_iradius"), {0.25f, 0.25f, 0.25f, 1.0f}, "radius");
    // The reach is the radius itself, giving 1/4, and the last two values are the bare factors 2
    // and 4, with no division by a shadow map size.
    expect_near(shader.last("s_light_shadow_iradius"), {0.25f, 0.0f, 2.0f, 4.0f}, "shadow");
    expect_near(shader.last("s_light_shadow_depth_bias"), {0.0f, 0.0f, 0.0f}, "bias");
}

// An attenuation of 0 keeps the inverse root finite and leaves its inverse infinite.
TEST_F(LightParametersTest, ZeroAttenuation) {
    FakeNode &node = addTurnedLight(Node::LIGHT_OMNI);
    world.record(&node).source.attenuation = 0.0f;
    lights->set_light_omni(light(node));
    lights->setShaderLightParameters(Material::PASS_LIGHT_OMNI);
    // Compared exactly: the inverse root is held at 1e9, while the plain inverse is infinite, and
    // the difference of two infinities is not a number.
    EXPECT_EQ(shader.last("s_light_iradius")[3], 1e9f);
    EXPECT_EQ(shader.last("s_light_attenuations")[0], std::numeric_limits<float>::infinity());
}

// Spot batches get no shadow parameters and probes only their environment; the shadow
// operation sends only the split origins, the reach and the split projections.
TEST_F(LightParametersTest, ParametersByPass) {
    const std::set<std::string> base = {"s_light_position",     "s_light_positions",
                                        "s_light_direction",    "s_light_color",
                                        "s_light_colors",       "s_light_iradius",
                                        "s_light_iradiuses",    "s_light_attenuations",
                                        "s_light_transform",    "s_light_projection"};
    // The probe set has 11 names and the shadowed set 17, both built on the ten common ones.
    std::set<std::string> prob = base;
    prob.insert("s_light_environment");
    std::set<std::string> shadowed = base;
    for (const char *name : {"s_light_shadow_offset", "s_light_shadow_offsets",
                             "s_light_shadow_iradius", "s_light_shadow_depth_bias",
                             "s_light_shadow_depth_range", "s_light_shadow_projection",
                             "s_light_shadow_projections"})
        shadowed.insert(name);
    struct Case {
        int pass;
        const std::set<std::string> *sent;
    };
    // The test selects no light itself, so the set of names is checked against the pass alone. The
    // shadow pass gets the full shadowed set here; the short list belongs to
    // setShaderShadowParameters().
    const Case cases[] = {{Material::PASS_LIGHT_PROB, &prob},
                          {Material::PASS_LIGHT_SPOT, &base},
                          {Material::PASS_LIGHT_OMNI, &shadowed},
                          {Material::PASS_LIGHT_WORLD, &shadowed},
                          {Material::PASS_SHADOW, &shadowed}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pass);
        // Without this, names from earlier passes would stay in the recorded set and hide a
        // missing one.
        shader.calls.clear();
        lights->setShaderLightParameters(c.pass);
        EXPECT_EQ(shader.sent(), *c.sent);
    }
    shader.calls.clear();
    lights->setShaderShadowParameters();
    EXPECT_EQ(shader.sent(), (std::set<std::string>{"s_light_shadow_offsets",
                                                    "s_light_shadow_iradius",
                                                    "s_light_shadow_projections"}));
    // Nothing without a shader.
    trace_state.setShader(nullptr);
    shader.calls.clear();
    lights->setShaderLightParameters(Material::PASS_LIGHT_OMNI);
    lights->setShaderShadowParameters();
    lights->setShaderMaterialLightParameters(Material::PASS_LIGHT_OMNI);
    EXPECT_TRUE(shader.calls.empty());
}

// The material scales the diffuse term with diffuse_scale alone, all three only together.
TEST_F(LightParametersTest, MaterialShadingCases) {
    lights->setPreviewLight(vec4(1.0f), vec3(0.0f), 1.0f);
    FakeNode &node = addTurnedLight(Node::LIGHT_SPOT);
    Light *batch[] = {light(node)};
    // The batch replaces the preview light, so the expected terms come from the node's faded
    // values.
    lights->set_light_spot(batch, 1);
    struct Case {
        std::vector<std::pair<const char *, float>> parameters;
        std::vector<float> shading;
    };
    // The light's own terms are 0.75, 0.6 and 24. With two parameters the diffuse term doubles to
    // 1.5 and the others stay, even where specular_scale or specular_power is given. With all
    // three, the specular scale becomes 3 * 0.6 = 1.8 and the power 0.5 * 24 = 12.
    const Case cases[] = {
        {{}, {0.75f, 0.6f, 24.0f}},
        {{{"diffuse_scale", 2.0f}, {"specular_scale", 3.0f}}, {1.5f, 0.6f, 24.0f}},
        {{{"diffuse_scale", 2.0f}, {"specular_power", 0.5f}}, {1.5f, 0.6f, 24.0f}},
        {{{"diffuse_scale", 2.0f}, {"specular_scale", 3.0f}, {"specular_power", 0.5f}},
         {1.5f, 1.8f, 12.0f}},
        {{{"diffuse_scale", 2.0f}, {"specular_scale", 3.0f}, {"specular_power", 0.0f}},
         {1.5f, 1.8f, 0.000001f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parameters.size());
        // A new material for each case keeps one case's parameters out of the next.
        Material m;
        for (const auto &value : c.parameters)
            m.addParameter(value.first, vec4(value.second, 0.0f, 0.0f, 7.0f));
        trace_state.setMaterial(&m);
        shader.calls.clear();
        lights->setShaderMaterialLightParameters(Material::PASS_LIGHT_SPOT);
        expect_near(shader.last("s_material_shading"), c.shading, "shading");
        // The black fillers of the batch have unit terms.
        std::vector<float> shadings = shader.last("s_material_shadings");
        ASSERT_EQ(shadings.size(), 16u);
        expect_near({shadings.begin(), shadings.begin() + 3}, c.shading, "first light");
        EXPECT_EQ(shadings[3], 0.0f);
        // The state must stop pointing at m before m goes out of scope.
        trace_state.setMaterial(&material);
    }
}

TEST_F(LightParametersTest, PhongRimAndAnisotropyCases) {
    struct Case {
        std::vector<std::pair<const char *, float>> parameters;
        std::vector<float> phong_rim;
        std::vector<float> anisotropy;
        const char *error;
    };
    // The first phong rim value is one minus the width, with the width held at 0.01 or more: 0.5
    // gives 0.5, but 0.005 gives 0.99. The anisotropy values form a 2x2 matrix with the scale and
    // its inverse on the diagonal, so a turn of 90 degrees swaps 2 and 0.5. An empty list means
    // nothing is sent, and each pair needs both its parameters: a width alone counts as missing.
    const Case cases[] = {
        {{{"phong_rim_width", 0.005f}, {"phong_rim_scale", 3.0f}}, {0.99f, 0.5f}, {}, "anisotropy"},
        {{{"phong_rim_width", 0.5f}, {"phong_rim_scale", 2.0f}}, {0.5f, 2.0f}, {}, "anisotropy"},
        {{{"anisotropy_angle", 0.0f}, {"anisotropy_scale", 2.0f}},
         {},
         {2.0f, 0.0f, 0.0f, 0.5f},
         "phong-rim"},
        {{{"anisotropy_angle", 90.0f}, {"anisotropy_scale", 2.0f}},
         {},
         {0.5f, 0.0f, 0.0f, 2.0f},
         "phong-rim"},
        {{{"phong_rim_width", 0.5f}}, {}, {}, "phong-rim"},
    };
    for (const Case &c : cases) {
        // Needs at least one parameter in every case.
        SCOPED_TRACE(c.parameters[0].first);
        Material m;
        m.setName("rim");
        for (const auto &value : c.parameters)
            m.addParameter(value.first, vec4(value.second, 0.0f, 0.0f, 7.0f));
        trace_state.setMaterial(&m);
        shader.calls.clear();
        log.clear();
        lights->setShaderMaterialLightParameters(Material::PASS_LIGHT_OMNI);
        expect_near(shader.last("s_material_phong_rim"), c.phong_rim, "phong rim");
        std::vector<float> anisotropy = shader.last("s_material_anisotropy");
        // The count is checked first because the loop indexes the expected list by the received
        // size.
        ASSERT_EQ(anisotropy.size(), c.anisotropy.size());
        // The tolerance is wider than expect_near()'s because the rotation's sine and cosine are
        // approximations, accurate to 2e-3.
        for (size_t i = 0; i < anisotropy.size(); i++)
            EXPECT_NEAR(anisotropy[i], c.anisotropy[i], 2e-3f) << i;
        EXPECT_TRUE(log.has(std::string("RenderLights::setShaderMaterialLightParameters(): "
                                        "can't find ") +
                            c.error + " parameters in \"rim\" material"))
            << log.errors;
        trace_state.setMaterial(&material);
    }
    // A shader without the parameters asks nothing of the material and logs nothing.
    SlotShader plain({"s_material_shading"});
    trace_state.setShader(&plain);
    log.clear();
    // The bound material has neither pair of parameters here, so an attempt to look them up would
    // log an error.
    lights->setShaderMaterialLightParameters(Material::PASS_LIGHT_OMNI);
    EXPECT_TRUE(log.errors.empty());
}

// The rotation's sine and cosine stay within 2e-3 of numpy's over whole and wrapped turns.
TEST_F(LightParametersTest, AnisotropyRotationFollowsNumpy) {
    // Half-degree steps from 0 to 359.5, then angles outside one turn on both sides, such as
    // -720.25, which is a quarter of a degree past two full turns backwards.
    std::vector<float> angles;
    for (int i = 0; i < 720; i++)
        angles.push_back(0.5f * float(i));
    for (float angle : {-30.0f, -359.5f, -720.25f, 400.0f, 1000.0f})
        angles.push_back(angle);
    std::ostringstream input;
    // Nine significant digits are enough for a float to survive the trip through text, so numpy
    // works on the same angles.
    input.precision(9);
    for (float angle : angles)
        input << angle << "\n";
    // The script reads the angles from its input and prints a line with sine and cosine for each,
    // in the same order. It needs numpy installed for that interpreter; otherwise the status check
    // below fails and shows the output.
    ProcessResult python = runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, numpy\n"
         "a = numpy.radians(numpy.array([float(x) for x in sys.stdin.read().split()]))\n"
         "for s, c in zip(numpy.sin(a), numpy.cos(a)):\n"
         "    print('%.9f %.9f' % (s, c))\n"},
        {.input = input.str()});
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream lines(python.output);
    for (float angle : angles) {
        double s = 0.0, c = 0.0;
        // Too few lines, or one that isn't a number, ends the test here instead of comparing
        // against zeros.
        ASSERT_TRUE(lines >> s >> c);
        float got_s = 0.0f, got_c = 0.0f;
        RenderLights::get_anisotropy_rotation(angle, got_s, got_c);
        EXPECT_NEAR(got_s, s, 2e-3) << angle;
        EXPECT_NEAR(got_c, c, 2e-3) << angle;
    }
}

// The driver's draws of the light passes carry the light's parameters, those of the shadow
// passes the light's only, and the other passes neither.
TEST_F(LightParametersTest, TheDriverSendsThemForLightAndShadowPasses) {
    lights->setPreviewLight(vec4(1.0f), vec3(0.0f), 1.0f);
    struct Case {
        // surface chooses the kind of draw, while light and material are the expected counts, 0 or
        // 1, of one name from each group.
        int pass;
        int surface;
        int light;
        int material;
    };
    const Case cases[] = {
        {Material::PASS_LIGHT_OMNI, 0, 1, 1}, {Material::PASS_DEFERRED, 0, 0, 0},
        {Material::PASS_LIGHT_SPOT, 1, 1, 1}, {Material::PASS_SHADOW, 1, 1, 0},
        {Material::PASS_TRANSLUCENT, 1, 1, 0}, {Material::PASS_AMBIENT, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pass);
        // A new shader for each case starts with nothing recorded, so the counts belong to this
        // draw.
        SlotShader drawn{light_parameter_names()};
        RenderSurface surface;
        trace_renderer->resetShader();
        if (c.surface) {
            // A surface draw is given its material as an argument; the full-screen call below has
            // no such argument and depends on the one bound in the state.
            trace_renderer->setShaderSurface(c.pass, &surface, &drawn, &material);
        } else {
            // A full-screen draw's material is the one whose textures were bound.
            trace_state.setMaterial(&material);
            trace_renderer->setShader(c.pass, &drawn);
        }
        // One name stands for its group: s_light_transform belongs to the ten sent for every light
        // pass, and s_material_shadings is sent by the material call.
        EXPECT_EQ(drawn.sent().count("s_light_transform"), size_t(c.light));
        EXPECT_EQ(drawn.sent().count("s_material_shadings"), size_t(c.material));
    }
}
