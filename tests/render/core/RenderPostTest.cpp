// The post-material passes: what a pass sets and draws, which list entries bind, the projection
// parameter and the sun's screen position, checked against glm.

#include "tests/render/core/PostFixture.h"
#include "tests/render/core/ScatteringOracle.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

namespace {

// A texture whose cube faces drawn are recorded.
class CubeTexture : public FakeTexture {
public:
    // Keeps the face and ignores the four floats, so a test can tell that a cube pass drew and
    // into which face, without any real geometry.
    void renderCube(int face, float, float, float, float) override { faces.push_back(face); }
    std::vector<int> faces;
};

// Both passes over one entry, with what each draws.
struct PassKind {
    // The name as it stands in the log messages, which the tests put together from it. For the 2D
    // pass it differs from the method that is called.
    const char *function;
    // The number of triangles the statistics must grow by; 2 also tells the tests that the entry
    // is the cube pass.
    int triangles;
    std::function<void(RenderPost *, Material *, Texture *)> draw;
};

// Running the same checks over both entries keeps the two passes alike in what they refuse, set
// and count.
const PassKind pass_kinds[] = {
    {"renderPostMaterial2D", 1,
     [](RenderPost *post, Material *material, Texture *texture) {
         post->renderMaterial(material, "color", texture);
     }},
    {"renderPostMaterialCube", 2,
     [](RenderPost *post, Material *material, Texture *texture) {
         // Face 3 is fixed here, and the checks of the recorded faces expect the same number.
         post->renderPostMaterialCube(material, 3, "color", texture);
     }},
};

TEST_F(RenderPostTest, PassesRefuseAMissingMaterialOrPostShader) {
    // This material exists but has a shader for the ambient pass alone, so the second refusal is
    // reached instead of the one for a null material.
    Material &without = addMaterial("no_post", "<shader pass=\"ambient\" vertex=\"a.vert\"/>");
    CubeTexture texture;
    for (const PassKind &kind : pass_kinds) {
        SCOPED_TRACE(kind.function);
        // Taken before both calls, since a refused pass must not be counted as a draw either.
        int dips = counter(Render::STATISTICS_DIPS);
        kind.draw(post, nullptr, &texture);
        kind.draw(post, &without, &texture);
        EXPECT_TRUE(log.has(std::string("RenderPost::") + kind.function + "(): material is NULL\n"));
        EXPECT_TRUE(log.has(std::string("RenderPost::") + kind.function +
                            "(): can't find post shader in \"no_post\" material\n"));
        EXPECT_EQ(counter(Render::STATISTICS_DIPS), dips);
    }
    // Checked after both kinds: the 2D pass would show as a screen, the cube pass as a recorded
    // face.
    EXPECT_EQ(ffp.screens, 0);
    EXPECT_TRUE(texture.faces.empty());
}

TEST_F(RenderPostTest, PassDrawsOneScreenWithOrthographicView) {
    Material &material = addPostMaterial("post");
    // The pass replaces the projection with an orthographic one. The camera position and far
    // distance are kept to show that this change leaves them as they were.
    const vec4 camera = renderer->getCameraPosition();
    const float zfar = renderer->getZFar();
    for (const PassKind &kind : pass_kinds) {
        for (int flipped : {0, 1}) {
            SCOPED_TRACE(std::string(kind.function) + (flipped ? " flipped" : ""));
            CubeTexture texture;
            texture.flipped = flipped;
            // Sets values that differ from what the pass should leave behind, so the checks on the
            // mask and the depth function can't succeed by chance.
            state->setFrontFace(RenderState::FRONT_CCW);
            state->setBufferMask(0, 0);
            state->setDepthFunc(3);
            // The statistics keep growing over the loop, so each is compared as a difference from
            // its value before the draw.
            int triangles = counter(Render::STATISTICS_TRIANGLES);
            int dips = counter(Render::STATISTICS_DIPS);
            int switches = counter(Render::STATISTICS_MATERIALS);
            int shaders = counter(Render::STATISTICS_SHADERS);
            kind.draw(post, &material, &texture);

            // A flipped texture swaps bottom and top: the projection runs from 1 to -1 in y
            // instead of from -1 to 1. That mirrors the winding, which is why the front face has
            // to be toggled as well.
            float top = flipped ? -1.0f : 1.0f;
            expectMatrix(renderer->getProjection(), glm::ortho(-1.0f, 1.0f, -top, top, -1.0f, 1.0f));
            EXPECT_EQ(renderer->getCameraPosition(), camera);
            EXPECT_EQ(renderer->getZFar(), zfar);
            EXPECT_EQ(state->getBufferMask(0), 15);
            EXPECT_EQ(state->getDepthFunc(), 0);
            EXPECT_EQ(state->getMaterial(), &material);
            EXPECT_EQ(state->getShader(), material.getAmbientShader(Material::PASS_POST));
            // The recording state keeps the last request: the winding was toggled (and back).
            EXPECT_EQ(state->getFrontFace(),
                      flipped ? RenderState::FRONT_INVERT : RenderState::FRONT_CCW);
            EXPECT_EQ(counter(Render::STATISTICS_TRIANGLES) - triangles, kind.triangles);
            EXPECT_EQ(counter(Render::STATISTICS_DIPS) - dips, 1);
            EXPECT_EQ(counter(Render::STATISTICS_MATERIALS) - switches, 1);
            EXPECT_EQ(counter(Render::STATISTICS_SHADERS) - shaders, 1);
            // The cube pass draws through the texture and records its face, while the 2D pass must
            // leave the list empty.
            EXPECT_EQ(texture.faces, kind.triangles == 2 ? std::vector<int>{3} : std::vector<int>{});
        }
    }
    // Four draws were made, but just the two of the 2D pass go through the screen.
    EXPECT_EQ(ffp.screens, 2);
}

TEST_F(RenderPostTest, OnlyVisibleProceduralTexturesOfTheListBind) {
    // A texture without a declared unit takes its index in the material, counting the hidden and
    // image entries too: "color" gets 0 and "normal" gets 4. "depth" declares the vertex stage and
    // unit 7 instead of using its index 1.
    Material &material = addPostMaterial(
        "post", "<texture name=\"color\" type=\"procedural\"/>"
                "<texture name=\"depth\" type=\"procedural\" shader=\"vertex\" unit=\"7\"/>"
                "<texture name=\"hidden\" type=\"procedural\" hidden=\"1\"/>"
                "<texture name=\"image\" type=\"image\"/>"
                "<texture name=\"normal\" type=\"procedural\"/>");
    FakeTexture texture;
    struct Case {
        const char *name;
        std::vector<RecordingRenderState::Binding> bindings;
    };
    // The last three cases expect an empty list: a hidden texture, one that isn't procedural and a
    // name the material doesn't know are all passed over.
    const Case cases[] = {
        {"color", {{Material::STAGE_FRAGMENT, 0, &texture}}},
        {"depth", {{Material::STAGE_VERTEX, 7, &texture}}},
        {"normal", {{Material::STAGE_FRAGMENT, 4, &texture}}},
        {"hidden", {}},
        {"image", {}},
        {"undeclared", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A pair of nulls ends the list; bind_textures() gets no length.
        const RenderNamedTexture list[] = {{c.name, &texture}, {nullptr, nullptr}};
        // Bindings from the case before would otherwise be compared again.
        state->bindings.clear();
        post->bind_textures(&material, list);
        EXPECT_EQ(state->bindings, c.bindings);

        int dips = counter(Render::STATISTICS_DIPS);
        // A texture that binds nothing isn't an error for the pass, so it must draw once in any
        // case.
        post->renderMaterial(&material, c.name, &texture);
        EXPECT_EQ(counter(Render::STATISTICS_DIPS) - dips, 1) << "the pass still draws";
    }
}

// An undeclared unit is the texture's index, which may lie past the units of a stage.
TEST_F(RenderPostTest, TextureIndexPastTheUnitsBindsNothing) {
    std::string textures;
    // The loop includes NUM_UNITS itself and so declares one texture more than a stage has units.
    // With sixteen units "t15" gets the last one, and "t16" has an index with no unit.
    for (int i = 0; i <= RenderState::NUM_UNITS; i++)
        textures += "<texture name=\"t" + std::to_string(i) + "\" type=\"procedural\"/>";
    Material &material = addPostMaterial("post", textures);
    FakeTexture texture;
    // Both names are in one list, so the entry beyond the limit must be skipped without losing the
    // binding of the other.
    const RenderNamedTexture list[] = {{"t15", &texture}, {"t16", &texture}, {nullptr, nullptr}};
    state->bindings.clear();
    post->bind_textures(&material, list);
    EXPECT_EQ(state->bindings, (std::vector<RecordingRenderState::Binding>{
                                   {Material::STAGE_FRAGMENT, 15, &texture}}));
}

TEST_F(RenderPostTest, MaterialByNameDrawsOnlyWhenFound) {
    Material &material = addPostMaterial("render_copy");
    FakeTexture texture;
    // The overload that takes a name returns the material it drew with, so a caller can go on to
    // use it; null means that nothing was drawn.
    EXPECT_EQ(post->renderMaterial("render_copy", "color", &texture), &material);
    EXPECT_EQ(post->renderMaterial("render_none", "color", &texture), nullptr);
    EXPECT_TRUE(log.has("RenderPost::get_material(): can't find \"render_none\" material\n"));
    // One screen for two calls: the unknown name must not draw.
    EXPECT_EQ(ffp.screens, 1);
}

TEST_F(RenderPostTest, ProjectionParameterFollowsTheReference) {
    Material &material = addMaterial("post", "<parameter name=\"projection\">0 0 0 0</parameter>");
    Material &without = addMaterial("plain", "");
    // glm takes the angle in radians, the renderer's own perspective() in degrees; both describe
    // the same 60 degree view.
    glm::mat4 p = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.5f, 400.0f);
    renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
    for (int flipped : {0, 1}) {
        FakeTexture reference;
        reference.flipped = flipped;
        post->set_projection_parameter(&material, &reference);
        float sign = flipped ? -1.0f : 1.0f;
        // The parameter packs four elements of the projection: the two scales in x and y, then the
        // two offsets in z and w. glm indexes by column and then row, so p[2][0] is the third
        // column's x.
        const vec4 &value = material.getParameterValue(material.findParameter("projection"));
        EXPECT_NEAR(value.x, p[0][0], 1e-5f);
        // A flipped reference negates the two elements that act on y and leaves those for x as
        // they are.
        EXPECT_NEAR(value.y, sign * p[1][1], 1e-5f);
        EXPECT_NEAR(value.z, p[2][0], 1e-5f);
        EXPECT_NEAR(value.w, sign * p[2][1], 1e-5f);
    }
    // A material without the parameter must be left alone, and no parameter may be added to it. A
    // null reference is accepted on this path.
    post->set_projection_parameter(&without, nullptr);
    EXPECT_EQ(without.getNumParameters(), 0);
}

TEST_F(RenderPostTest, LightPositionProjectsTheSunPoint) {
    // The test never sets the camera itself, so this eye, the view and the projection have to
    // agree with the ones the fixture gives the renderer.
    const glm::vec3 eye(1.0f, 2.0f, 3.0f);
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.5f, 400.0f);
    const glm::mat4 modelview =
        glm::lookAt(eye, glm::vec3(4.0f, 10.0f, 2.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    struct Case {
        const char *name;
        vec3 direction; // towards the light
        bool visible;
    };
    // The sun fades out below a height of -0.25 on the unit direction. "ahead, low" has about
    // -0.06 and is still visible; "below the horizon" has about -0.57 and isn't.
    const Case cases[] = {
        {"ahead and high", vec3(3.0f, 8.0f, 4.0f), true},
        {"ahead, low", vec3(3.0f, 8.0f, -0.5f), true},
        {"below the horizon", vec3(3.0f, 8.0f, -6.0f), false},
        {"behind the camera", vec3(-3.0f, -8.0f, 1.0f), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNode &sun = world.add(Node::LIGHT_WORLD);
        vec3 z = normalize(c.direction);
        // Builds a full set of perpendicular axes around the direction. The helper vector must not
        // be parallel to any of the directions, or the cross product would be zero and couldn't be
        // normalized.
        vec3 x = normalize(cross(vec3(0.3f, 0.1f, 1.0f), z));
        vec3 y = cross(z, x);
        sun.transform.setColumn3(0, x);
        sun.transform.setColumn3(1, y);
        sun.transform.setColumn3(2, z);
        vec2 position;
        // Starts outside the valid range of 0 to 1, so a factor that is never written would fail
        // the checks.
        float factor = -1.0f;
        post->get_light_position(reinterpret_cast<Light *>(&sun), position, factor);

        glm::vec3 d = glm::normalize(glm::vec3(c.direction.x, c.direction.y, c.direction.z));
        // The sun is taken as a point 400 away from the eye along its direction, the same distance
        // as the far plane.
        glm::vec4 clip = projection * modelview * glm::vec4(eye + d * 400.0f, 1.0f);
        // The third row of the view matrix is the camera's backward axis in world space, so the
        // negated dot product below is the cosine between the view and the sun.
        glm::vec3 back(modelview[0][2], modelview[1][2], modelview[2][2]);
        // The factor is the root of the view cosine times the root of the height plus 0.25, each
        // held at zero from below. For "ahead and high" that is about sqrt(0.850) * sqrt(0.674) =
        // 0.757.
        float expected = glm::clamp(std::sqrt(std::max(0.0f, -glm::dot(d, back))) *
                                        std::sqrt(std::max(0.0f, d.z + 0.25f)),
                                    0.0f, 1.0f);
        // A point behind the camera has no place on the screen, so zeros are expected and the
        // division by w below is skipped.
        if (clip.w < 1e-6f) {
            EXPECT_EQ(position, vec2(0.0f, 0.0f));
            EXPECT_EQ(factor, 0.0f);
            continue;
        }
        // Maps the range -1 to 1 after the division onto 0 to 1. The position is still given when
        // the factor is zero because of the height alone.
        EXPECT_NEAR(position.x, (clip.x / clip.w + 1.0f) * 0.5f, 1e-5f);
        EXPECT_NEAR(position.y, (clip.y / clip.w + 1.0f) * 0.5f, 1e-5f);
        EXPECT_NEAR(factor, expected, 1e-5f);
        EXPECT_EQ(factor > 1e-6f, c.visible);
    }
    // Nonzero values show that a null light overwrites both outputs instead of leaving them as
    // they were.
    vec2 position(5.0f, 5.0f);
    float factor = 1.0f;
    post->get_light_position(nullptr, position, factor);
    EXPECT_EQ(position, vec2(0.0f, 0.0f));
    EXPECT_EQ(factor, 0.0f);
}

// Each effect with a missing material logs its message, switches itself off and draws nothing.
TEST_F(RenderPostTest, EffectWithoutItsMaterialSwitchesItselfOff) {
    // Empty texture sets are enough, because each effect must give up before it draws with them.
    RenderDeferredTextures deferred = {};
    RenderScreenTextures screen = {};
    Texture *glow = nullptr;
    Texture *dof = nullptr;
    Texture *hdr[RenderPost::NUM_HDR_TEXTURES] = {};
    struct Case {
        // The calls have different signatures, so each is wrapped in a lambda. They refer to the
        // locals above, which outlive the loop.
        std::function<void()> effect;
        const char *message;
        const char *command;
    };
    const Case cases[] = {
        {[&] { post->renderDeferred(&deferred); },
         "RenderPost::renderDeferred(): can't find deferred material\n",
         "render_deferred 0 && render_restart"},
        {[&] { post->renderScattering(nullptr, &deferred); },
         "RenderPost::renderScattering(): can't find scattering material\n",
         "render_scattering 0 && render_restart"},
        {[&] { post->renderRefraction(&screen, nullptr); },
         "RenderPost::renderRefraction(): can't find refraction material\n",
         "render_refraction 0 && render_restart"},
        {[&] { post->renderVolumetric(nullptr, &deferred); },
         "RenderPost::renderVolumetric(): can't find volumetric material\n",
         "render_volumetric 0 && render_restart"},
        {[&] { post->renderGlow(&deferred, &screen, glow); },
         "RenderPost::renderGlow(): can't find glow materials\n", "render_glow 0 && render_restart"},
        {[&] { post->renderDOF(&deferred, &screen, dof); },
         "RenderPost::renderDOF(): can't find DOF materials\n", "render_dof 0 && render_restart"},
        {[&] { post->renderHDR(nullptr, &deferred, &screen, nullptr, hdr); },
         "RenderPost::renderHDR(): can't find HDR materials\n", "render_hdr 0 && render_restart"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Lets the comparison below demand exactly one command from this effect.
        host.console_lines.clear();
        c.effect();
        EXPECT_TRUE(log.has(c.message));
        EXPECT_EQ(host.console_lines, std::vector<std::string>{c.command});
    }
    EXPECT_EQ(ffp.screens, 0);
    // The outputs keep their null, so code that follows can treat a failed effect like one that is
    // switched off.
    EXPECT_EQ(glow, nullptr);
    EXPECT_EQ(dof, nullptr);
    EXPECT_EQ(hdr[0], nullptr);
}

TEST_F(RenderPostTest, RefractionDispersionState) {
    // The state starts at 1, so the first case, which expects 0, shows that the state is really
    // written and not just left alone.
    Material &material = addPostMaterial(
        "render_refraction_sample",
        "<state name=\"dispersion\">1</state><parameter name=\"dispersion\">0 0 0 0</parameter>");
    RenderScreenTextures screen = {};
    struct Case {
        vec3 dispersion;
        int state;
    };
    // The comparison with 1 has a small tolerance: 1.0000005 counts as no dispersion, 1.01
    // switches the state on. The parameter still receives the exact values in each case.
    const Case cases[] = {
        {vec3(1.0f, 1.0f, 1.0f), 0},
        {vec3(1.0f, 1.0000005f, 1.0f), 0},
        {vec3(1.0f, 1.0f, 1.01f), 1},
        {vec3(0.98f, 1.0f, 1.02f), 1},
    };
    for (const Case &c : cases) {
        render->setRefractionDispersion(c.dispersion);
        post->renderRefraction(&screen, nullptr);
        EXPECT_EQ(material.getStateValue(material.findState("dispersion")), c.state);
        EXPECT_EQ(material.getParameterValue(material.findParameter("dispersion")),
                  vec4(c.dispersion, 1.0f));
    }
    EXPECT_EQ(ffp.screens, 4);
}

// The sun disc: its state, its angles and its colour, which reflections go without.
TEST_F(RenderPostTest, ScatteringSunDisc) {
    Material &material = addPostMaterial(
        "render_scattering_sample",
        "<state name=\"sun\">0</state><state name=\"inscattering\">0</state>"
        "<parameter name=\"sun_color\">0 0 0 0</parameter>"
        "<parameter name=\"sun_angle\">0 0 0 0</parameter>");
    RenderDeferredTextures deferred = {};
    // Together with the strength of 2 this gives the expected colour (1, 0.5, 2, 1): the first
    // three components are doubled and the fourth is not.
    render->setScatteringSunColor(vec4(0.5f, 0.25f, 1.0f, 1.0f));
    render->setScatteringSun(2.0f);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float inner;
        float outer;
        int reflection;
        int sun;
        float x; // 1 / (1 - cos(outer))
        float y;
    };
    // At an outer angle of 2 degrees x is about 1642. Two zero angles divide by zero, which gives
    // infinity in x and NaN in y, and the disc is switched off. Once the inner angle reaches the
    // outer, y is infinite; 3 over 2 gives the same result as 2 over 2.
    const Case cases[] = {
        {1.0f, 2.0f, 0, 1, float(1.0 / (1.0 - std::cos(2.0 * 0.017453292))), 2.0f},
        {0.0f, 0.0f, 0, 0, inf, std::nanf("")},
        {2.0f, 2.0f, 0, 1, float(1.0 / (1.0 - std::cos(2.0 * 0.017453292))), inf},
        {3.0f, 2.0f, 1, 1, float(1.0 / (1.0 - std::cos(2.0 * 0.017453292))), inf},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.inner << " " << c.outer << " " << c.reflection);
        render->setScatteringInnerAngle(c.inner);
        render->setScatteringOuterAngle(c.outer);
        renderer->setReflectionFlag(c.reflection);
        int screens = ffp.screens;
        post->renderScattering(nullptr, &deferred);
        EXPECT_EQ(ffp.screens - screens, 2) << "extinction and in-scattering";
        EXPECT_EQ(material.getStateValue(material.findState("sun")), c.sun);
        // Both passes use this one material, so the value read here is the one from the
        // in-scattering pass, which has to be the last.
        EXPECT_EQ(material.getStateValue(material.findState("inscattering")), 1);
        const vec4 &angle = material.getParameterValue(material.findParameter("sun_angle"));
        // Infinity needs an exact comparison, since the difference of two infinities is NaN and
        // would fail any tolerance. The finite case allows 0.1 percent, because 1 - cos loses most
        // of its digits in a float at such small angles.
        if (std::isinf(c.x))
            EXPECT_EQ(angle.x, c.x);
        else
            EXPECT_NEAR(angle.x, c.x, 1e-3f * c.x);
        // NaN isn't equal to itself, so it can be tested with isnan alone.
        if (std::isnan(c.y))
            EXPECT_TRUE(std::isnan(angle.y));
        else
            EXPECT_EQ(angle.y, c.y);
        // In a reflection the colour becomes zero while the sun state stays on, so the disc is
        // left out by its colour and not by its shader.
        EXPECT_EQ(material.getParameterValue(material.findParameter("sun_color")),
                  c.reflection ? vec4(0.0f) : vec4(1.0f, 0.5f, 2.0f, 1.0f));
    }
    // Puts the flag back to 0, the value it has for a view that isn't a reflection.
    renderer->setReflectionFlag(0);
}

TEST_F(RenderPostTest, ScatteringCoefficientsMatchDoublePrecision) {
    const char *names[] = {"ray_beta", "mie_beta", "ray_dash", "mie_dash", "height_falloff"};
    std::string parameters;
    for (const char *name : names)
        parameters += std::string("<parameter name=\"") + name + "\">0 0 0 0</parameter>";
    Material &material = addPostMaterial("render_scattering_sample", parameters);
    // The fixed seed repeats the same atmospheres in each run. The lambda below draws from the
    // same generator, so a changed order of draws changes all the cases that follow.
    std::mt19937 random(12);
    auto uniform = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    std::ostringstream input;
    std::vector<std::vector<float>> actual;
    for (int i = 0; i < 6; i++) {
        randomAtmosphere(*render, random);
        float camera_z = uniform(0.0f, 500.0f);
        float zfar = uniform(100.0f, 4000.0f);
        // The projection and the view are set before the parameters are computed, since the far
        // distance and the camera height are taken from the renderer.
        renderer->setProjection(perspective(60.0f, 1.5f, 0.5f, zfar));
        // Eye and target share the same height, so the view is level and the height is the one
        // part of the camera that varies.
        renderer->setModelview(lookAt(vec3(1.0f, 2.0f, camera_z), vec3(4.0f, 10.0f, camera_z),
                                      vec3(0.0f, 0.0f, 1.0f)));
        post->setScatteringParameters(&material, nullptr, nullptr);

        // Passes on the far distance and height that the renderer reports, not the numbers drawn
        // above, so rounding in the matrices doesn't count as an error.
        addScatteringCase(input, *render, renderer->getZFar(), renderer->getCameraPosition().z);
        auto value = [&](const char *name) {
            return material.getParameterValue(material.findParameter(name));
        };
        // Puts the five parameters into the order in which the script prints its results.
        actual.push_back(scatteringOracleOrder(value("ray_beta"), value("mie_beta"),
                                               value("ray_dash"), value("mie_dash"),
                                               value("height_falloff")));
    }
    // Compares all six cases at the end, from the input gathered in the loop.
    expectScatteringOracle(input, actual);
}

TEST_F(RenderPostPoolTest, OcclusionWidensHalfSizeSamples) {
    Texture *sample = nullptr;
    Texture *ambient = nullptr;
    post->renderOcclusionAmbient(&deferred, sample, ambient);
    // The sample and the first ambient pass run at half size. The next pass restores the width and
    // the last the height: 640x360, 1280x360, 1280x720.
    EXPECT_EQ(drawnInto(), (std::vector<std::string>{"sample 640x360", "ambient 640x360",
                                                     "ambient 1280x360",
                                                     "deferred ambient 1280x720"}));
    EXPECT_EQ(static_cast<NamedTexture *>(sample)->label, "sample 640x360");
    EXPECT_EQ(static_cast<NamedTexture *>(ambient)->label, "deferred ambient 1280x720");
    EXPECT_EQ(render->getNumTakenTextures(), 2) << "only the returned textures stay taken";
    EXPECT_EQ(render->getNumTakenTargets(), 0);
    EXPECT_EQ(ffp.screens, 4);

    // With both kinds on, the light pass reuses the ambient pass's sample.
    struct Case {
        // Null makes the light pass draw a sample of its own, which adds the "sample 640x360" pass
        // to the list.
        Texture *sample;
        std::vector<std::string> into;
        // Counted on top of the two textures still held from the ambient pass: reusing the sample
        // leaves the count at 2, and drawing an own sample raises it to 3.
        int taken;
    };
    const Case cases[] = {
        {sample, {"screen 640x360", "light 640x360", "light 1280x360"}, 2},
        {nullptr, {"screen 640x360", "sample 640x360", "light 640x360", "light 1280x360"}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sample ? "reused sample" : "own sample");
        pool_events.clear();
        int screens = ffp.screens;
        post->renderOcclusionLight(&deferred, c.sample, &screen);
        EXPECT_EQ(drawnInto(), c.into);
        EXPECT_EQ(render->getNumTakenTextures(), c.taken);
        EXPECT_EQ(render->getNumTakenTargets(), 0);
        // One screen more than the listed passes, as the last draw doesn't go into a target from
        // the pool.
        EXPECT_EQ(ffp.screens - screens, int(c.into.size()) + 1);
    }
}

TEST_F(RenderPostPoolTest, OneMissingOcclusionMaterialSwitchesOcclusionOff) {
    // One of the blur materials is enough to stop the whole light pass. The ambient pass doesn't
    // need it and must be unaffected.
    host.materials.erase("render_occlusion_light_hblur");
    Texture *sample = nullptr;
    Texture *ambient = nullptr;
    post->renderOcclusionAmbient(&deferred, sample, ambient);
    post->renderOcclusionLight(&deferred, sample, &screen);
    EXPECT_TRUE(log.has("RenderPost::renderOcclusionLight(): can't find light occlusion "
                        "material\n"));
    EXPECT_TRUE(log.has("RenderPost::get_material(): can't find "
                        "\"render_occlusion_light_hblur\" material\n"));
    // A single command is expected although both passes ran, so the ambient pass must not have
    // switched anything off.
    EXPECT_EQ(host.console_lines, std::vector<std::string>{"render_occlusion 0 && render_restart"});
    EXPECT_EQ(ffp.screens, 4) << "the ambient pass still draws";
}

TEST_F(RenderPostPoolTest, VolumetricShadowOnlyFacingTheSun) {
    Material &shadow = *host.materials["render_volumetric_shadow"];
    // The fixture's material has no such parameter, so it is added here to make the value written
    // by the effect readable.
    shadow.addParameter("exposure", vec4(0.0f));
    render->setVolumetricExposure(0.75f);
    struct Case {
        const char *name;
        vec3 direction;
        std::vector<std::string> into;
    };
    // The sun has to be in front of the camera and high enough. The last direction has a height of
    // about -0.45, below the limit of -0.25, so it draws nothing even though it lies ahead.
    const Case cases[] = {
        {"ahead", vec3(0.0f, 1.0f, 0.4f), {"volumetric 640x360", "volumetric 640x360"}},
        {"behind", vec3(0.0f, -1.0f, 0.4f), {}},
        {"below the horizon", vec3(0.0f, 1.0f, -0.5f), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNode &sun = world.add(Node::LIGHT_WORLD);
        sun.transform.setColumn3(2, normalize(c.direction));
        pool_events.clear();
        int screens = ffp.screens;
        post->renderVolumetric(reinterpret_cast<Light *>(&sun), &deferred);
        EXPECT_EQ(drawnInto(), c.into);
        EXPECT_EQ(render->getNumTakenTextures(), 0);
        // Two passes into pool targets and one draw outside them, or none at all when the sun
        // doesn't count.
        EXPECT_EQ(ffp.screens - screens, c.into.empty() ? 0 : 3);
        vec2 position;
        float factor = 0.0f;
        // Asks for the factor again after the effect, to compute the exposure the shadow pass
        // should have received: 0.75 times the factor.
        post->get_light_position(reinterpret_cast<Light *>(&sun), position, factor);
        // When nothing is drawn the material isn't written and may still hold the exposure of the
        // first case, so it is not compared.
        if (!c.into.empty()) {
            EXPECT_FLOAT_EQ(shadow.getParameterValue(shadow.findParameter("exposure")).x,
                            render->getVolumetricExposure() * factor);
        }
    }
}

} // namespace
