// Glow, depth of field and HDR: the passes each effect draws and at which sizes, the textures
// it gives back, its states, and its radii, ranges and cross directions against Python.

#include "tests/render/core/PostFixture.h"
#include "tests/support/Process.h"

#include <cmath>
#include <sstream>

namespace {

// Every material of the three effects, with the states and parameters the tests read back.
struct EffectMaterial {
    const char *name;
    // SetUp() declares each state with the value 0, so reading back 1 proves that an effect wrote
    // it.
    std::vector<const char *> states;
    // Names here must be the ones the tests look up, since parameter() passes the result of
    // findParameter() on without checking it.
    std::vector<const char *> parameters;
};

// The names are the keys under which the effects and the tests find the materials, so an entry
// dropped here makes its effect report a missing material.
const EffectMaterial effect_materials[] = {
    {"render_glow_sample", {}, {"threshold"}},
    {"render_glow_hblur", {}, {}},
    {"render_glow_vblur", {}, {}},
    {"render_glow_composite", {}, {"small_exposure", "medium_exposure", "large_exposure"}},
    {"render_dof_sample", {}, {"blur_range"}},
    {"render_dof_hblur", {}, {"blur_radius"}},
    {"render_dof_vblur", {}, {"blur_radius"}},
    {"render_dof_hextrude", {}, {"blur_radius"}},
    {"render_dof_vextrude", {}, {"blur_radius"}},
    {"render_hdr_sample", {"glow"}, {}},
    {"render_hdr_average", {"quadratic"}, {}},
    {"render_hdr_scale", {}, {}},
    {"render_hdr_luminance",
     {"quadratic"},
     {"exposure", "interpolation", "min_luminance", "max_luminance"}},
    {"render_hdr_bright", {}, {"threshold"}},
    {"render_hdr_hblur", {}, {}},
    {"render_hdr_vblur", {}, {}},
    {"render_hdr_composite", {}, {"small_exposure", "medium_exposure", "large_exposure"}},
    {"render_hdr_cross", {}, {"color", "threshold", "direction"}},
    {"render_hdr_bokeh", {}, {"color", "threshold"}},
    {"render_hdr_shaft", {}, {"color", "texcoord", "threshold", "attenuation"}},
    {"render_hdr_lens", {"dispersion"}, {"color", "length", "radius", "threshold", "dispersion"}},
    {"render_hdr_normalize", {"quadratic"}, {"bright_exposure"}},
};

// Each side is a quarter of the one before, 256 / 4 = 64 and so on down to a single texel that
// holds the average of the whole image.
std::vector<std::string> hdr_average_passes() {
    return {"hdr 256x256", "hdr 64x64", "hdr 16x16", "hdr 4x4", "hdr 1x1"};
}

// The three shrinking levels of a half-size image of the pool at 1280 x 720.
std::vector<std::string> hdr_level_passes(const std::string &pool) {
    // Each level shrinks the width first and then the height, starting from 640x360. The first two
    // levels halve the sides and the third divides them by four, so 160x90 becomes 40x90 and then
    // 40x22, as 90 / 4 is cut to an integer.
    std::vector<std::string> sizes = {"320x360", "320x180", "160x180", "160x90", "40x90", "40x22"};
    for (std::string &size : sizes)
        size = pool + " " + size;
    return sizes;
}

// Joins pass lists in drawing order. The left list is taken by value, so a chain of sums extends a
// copy and leaves the named lists of a test unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Adds the materials of the three effects to the pool fixture, together with helpers that read
// back what a pass wrote into them. A test may then erase a single material to see an effect fail.
class PostEffectsTest : public RenderPostPoolTest {
protected:
    void SetUp() override {
        // The base fixture is prepared first, because the loop registers its materials through the
        // fixture.
        RenderPostPoolTest::SetUp();
        for (const EffectMaterial &m : effect_materials) {
            std::string content;
            for (const char *state : m.states)
                content += std::string("<state name=\"") + state + "\">0</state>";
            // Four zeros are the starting value, so a nonzero parameter read by a test was written
            // by the effect.
            for (const char *parameter : m.parameters)
                content += std::string("<parameter name=\"") + parameter + "\">0 0 0 0</parameter>";
            addPostMaterial(m.name, content);
        }
    }
    // Uses at(), so a misspelt name throws instead of adding a null entry to the map as the index
    // operator would.
    Material &material(const char *name) { return *host.materials.at(name); }
    // Returns a copy, which lets a caller keep the value of one draw although the next draw
    // overwrites the same parameter.
    vec4 parameter(const char *name, const char *parameter) {
        Material &m = material(name);
        return m.getParameterValue(m.findParameter(parameter));
    }
    int stateOf(const char *name, const char *state) {
        Material &m = material(name);
        return m.getStateValue(m.findState(state));
    }
    // The cast is unchecked and holds just for textures that were created as NamedTexture, as
    // those of the pool are here. A null texture gives the text "null", so an absent output can be
    // compared like any other.
    std::string label(Texture *texture) const {
        return texture ? static_cast<NamedTexture *>(texture)->label : "null";
    }
    // A world light lying along the direction from the camera.
    Light *sun(const vec3 &direction) {
        // The direction goes into column 2, the Z axis of the node. It must not be zero, because
        // it is normalized; callers pass a null light for that case instead. The cast changes the
        // pointer type alone, and the object stays a FakeNode owned by the world.
        FakeNode &node = world.add(Node::LIGHT_WORLD);
        node.transform.setColumn3(2, normalize(direction));
        return reinterpret_cast<Light *>(&node);
    }
    // Sends all the cases of a test to the script in one run and returns its output as lines. The
    // lines come back in the order of the input, so callers match them by index.
    std::vector<std::string> python(const std::string &input) {
        ProcessResult result =
            runProgram({"/usr/bin/python3", std::string(VELORIN_SOURCE_DIR) +
                                                "/tests/render/core/scripts/post_effects.py"},
                       {.input = input});
        // An expectation rather than an assertion, since a fatal assertion can't be used in a
        // function that returns a value. Callers therefore check the number of lines before they
        // index the result.
        EXPECT_EQ(result.status, 0) << result.output;
        std::vector<std::string> lines;
        std::istringstream stream(result.output);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(PostEffectsTest, GlowShrinksThroughThreeLevelsAndKeepsOnlyItsResult) {
    // The four settings all differ, so an exposure sent to the wrong parameter would show in the
    // checks below.
    render->setGlowThreshold(0.25f);
    render->setGlowSmallExposure(1.5f);
    render->setGlowMediumExposure(2.5f);
    render->setGlowLargeExposure(3.5f);
    Texture *glow = nullptr;
    // Eight passes are expected: one sample at half size, two for each of the three levels, and
    // one composite at 320x180.
    post->renderGlow(&deferred, &screen, glow);
    EXPECT_EQ(drawnInto(), std::vector<std::string>{"glow 640x360"} + hdr_level_passes("glow") +
                               std::vector<std::string>{"glow 320x180"});
    EXPECT_EQ(label(glow), "glow 320x180");
    // The one texture still taken is the returned result; the sample and the blurred levels must
    // already be back in the pool.
    EXPECT_EQ(render->getNumTakenTextures(), 1);
    EXPECT_EQ(render->getNumTakenTargets(), 0);
    EXPECT_EQ(parameter("render_glow_sample", "threshold"), vec4(0.25f));
    EXPECT_EQ(parameter("render_glow_composite", "small_exposure"), vec4(1.5f));
    EXPECT_EQ(parameter("render_glow_composite", "medium_exposure"), vec4(2.5f));
    EXPECT_EQ(parameter("render_glow_composite", "large_exposure"), vec4(3.5f));
}

// Radii and blur ranges of the blur passes and of the composite, with the near blur skipped
// whenever its focal range reaches the focal distance.
TEST_F(PostEffectsTest, DepthOfFieldRadiiAndRangesMatchPython) {
    // The table above doesn't hold the composite material, so it is added here with the two ranges
    // that renderComposite() writes.
    Material &composite = addPostMaterial(
        "render_composite", "<parameter name=\"far_blur_range\">0 0 0 0</parameter>"
                            "<parameter name=\"near_blur_range\">0 0 0 0</parameter>");
    struct Case {
        const char *name;
        int height;
        float focal, far_range, far_radius, far_power, far_focal, far_focal_power, far_focal_scale;
        float near_range, near_radius, near_power, near_focal, near_focal_power, near_focal_scale;
        float zfar;
        // Three passes without the near blur and eight with it. A near focal range of 20 at focal
        // distance 20 gives 3, while a range of 10 at distance 40 gives 8.
        int passes;
    };
    const Case cases[] = {
        {"near skipped at focal 0", 720, 0, 50, 1, 1, 10, 1, 1, 50, 1, 1, 0, 1, 1, 400, 3},
        {"near range equals focal", 720, 20, 30, 2, 2, 5, 1.5f, 2.5f, 20, 3, 2, 20, 2, 1.25f, 1000,
         3},
        {"near blur", 720, 40, 30, 2, 2, 5, 1.5f, 2.5f, 20, 3, 2, 10, 2, 1.25f, 1000, 8},
        {"radii capped at 64", 2160, 40, 30, 500, 2, 5, 1, 1, 20, 1e4f, 2, 10, 1, 1, 250, 8},
        {"odd height", 777, 3, 7, 5, 0.5f, 1, 1, 1, 9, 5, 0.5f, 1, 1, 1, 80, 8},
    };
    std::ostringstream input;
    // Nine significant digits are enough to carry a float through text and back unchanged, so the
    // script computes from the very same settings.
    input.precision(9);
    std::vector<std::vector<float>> actual;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The viewport height varies between the cases because both the image size and the
        // expected radii depend on it.
        state->setViewport(0, 0, 1280, c.height);
        renderer->setProjection(perspective(60.0f, 1.5f, 0.5f, c.zfar));
        Render &r = *render;
        r.setDOFFocalDistance(c.focal);
        r.setDOFFarBlurRange(c.far_range);
        r.setDOFFarBlurRadius(c.far_radius);
        r.setDOFFarBlurPower(c.far_power);
        r.setDOFFarFocalRange(c.far_focal);
        r.setDOFFarFocalPower(c.far_focal_power);
        r.setDOFFarFocalScale(c.far_focal_scale);
        r.setDOFNearBlurRange(c.near_range);
        r.setDOFNearBlurRadius(c.near_radius);
        r.setDOFNearBlurPower(c.near_power);
        r.setDOFNearFocalRange(c.near_focal);
        r.setDOFNearFocalPower(c.near_focal_power);
        r.setDOFNearFocalScale(c.near_focal_scale);
        // The settings as stored and the far distance as the renderer decomposes it.
        input << "dof " << c.height << " " << r.getDOFFocalDistance() << " "
              << r.getDOFFarBlurRange() << " " << r.getDOFFarBlurRadius() << " "
              << r.getDOFFarBlurPower() << " " << r.getDOFFarFocalRange() << " "
              << r.getDOFFarFocalPower() << " " << r.getDOFFarFocalScale() << " "
              << r.getDOFNearBlurRange() << " " << r.getDOFNearBlurRadius() << " "
              << r.getDOFNearBlurPower() << " " << r.getDOFNearFocalRange() << " "
              << r.getDOFNearFocalPower() << " " << r.getDOFNearFocalScale() << " "
              << renderer->getZFar() << "\n";
        // Clears the near radius left by an earlier case. When the near blur is skipped, the value
        // read further down would otherwise belong to another case.
        material("render_dof_hextrude")
            .setParameterValue(material("render_dof_hextrude").findParameter("blur_radius"),
                               vec4(0.0f));
        // Without this the passes of the earlier cases would be counted again.
        pool_events.clear();
        Texture *dof = nullptr;
        post->renderDOF(&deferred, &screen, dof);
        EXPECT_EQ(int(drawnInto().size()), c.passes);
        // Both sides are halved with integer division, so the height of 777 gives "dof 640x388".
        EXPECT_EQ(label(dof), "dof 640x" + std::to_string(c.height / 2));
        EXPECT_EQ(render->getNumTakenTextures(), 1);
        EXPECT_EQ(render->getNumTakenTargets(), 0);
        // The cap holds even where the setting asks for far more, as in the case with a far radius
        // of 500.
        EXPECT_LE(parameter("render_dof_hblur", "blur_radius").x, 64.0f);

        // The position in the array tells the composite which effect a texture belongs to: the DOF
        // is at index 4, and the three HDR outputs follow from index 5.
        Texture *const effects[RenderPost::NUM_EFFECT_TEXTURES] = {nullptr, nullptr, nullptr,
                                                                   nullptr, dof};
        // Has to run before the values are collected, because the far and near ranges of the
        // composite material are written here.
        post->renderComposite(&deferred, &screen, effects);
        EXPECT_EQ(render->getNumTakenTextures(), 0) << "the composite gives the DOF back";

        // Fourteen numbers for each case: four of the sample range, the far and the near radius,
        // then four for each composite range. The script must print them in this same order.
        std::vector<float> values;
        auto append = [&](const vec4 &v) { values.insert(values.end(), {v.x, v.y, v.z, v.w}); };
        append(parameter("render_dof_sample", "blur_range"));
        values.push_back(parameter("render_dof_hblur", "blur_radius").x);
        values.push_back(parameter("render_dof_hextrude", "blur_radius").x);
        append(composite.getParameterValue(composite.findParameter("far_blur_range")));
        append(composite.getParameterValue(composite.findParameter("near_blur_range")));
        actual.push_back(values);
    }
    std::vector<std::string> expected = python(input.str());
    // Fatal, because the loop below indexes the lines by case.
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].name);
        std::istringstream lines(expected[i]);
        for (float value : actual[i]) {
            double oracle = 0.0;
            ASSERT_TRUE(lines >> oracle);
            // The tolerance is relative above 1 and absolute below it: an expected 64 allows
            // 6.4e-4, and an expected 0.5 allows 1e-5.
            EXPECT_NEAR(value, oracle, 1e-5 * std::max(1.0, std::fabs(oracle)));
        }
    }
}

TEST_F(PostEffectsTest, CrossDirectionsMatchPython) {
    Material &cross = material("render_hdr_cross");
    std::vector<vec4> directions;
    // Runs at each screen drawn. All shafts share one material, so the direction has to be copied
    // at once, before the next shaft replaces it.
    ffp.on_screen = [&] { directions.push_back(parameter("render_hdr_cross", "direction")); };
    struct Case {
        int shafts;
        float angle;
        float length;
        int width, height;
        int viewport_height;
        int flipped;
    };
    // The angles include a negative one and ones beyond a full turn, and the textures are wide,
    // tall and square. Together the cases draw 4 + 7 + 2 + 32 = 45 shafts.
    const Case cases[] = {
        {4, 45.0f, 0.2f, 320, 180, 720, 0},
        {7, -30.0f, 0.5f, 320, 180, 720, 1},
        {2, 400.0f, 1.0f, 100, 300, 1080, 0},
        {32, 1e3f, 0.05f, 64, 64, 480, 1},
    };
    std::ostringstream input;
    input.precision(9);
    std::vector<int> counts;
    for (const Case &c : cases) {
        input << "cross " << c.shafts << " " << c.angle << " " << c.length << " " << c.width << " "
              << c.height << " " << c.viewport_height << " " << c.flipped << "\n";
        render->setHDRCrossShafts(c.shafts);
        render->setHDRCrossAngle(c.angle);
        render->setHDRCrossLength(c.length);
        state->setViewport(0, 0, 1280, c.viewport_height);
        // A texture made by hand, not taken from the pool, so that its size and its flip can be
        // chosen freely. It lives for this one call.
        NamedTexture texture("bloom", c.width, c.height);
        texture.flipped = c.flipped;
        counts.push_back(post->renderHDRCross(&cross, &texture));
    }
    std::vector<std::string> expected = python(input.str());
    // One output line is expected for each shaft, not for each case.
    ASSERT_EQ(expected.size(), directions.size());
    size_t line = 0;
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(testing::Message() << c.shafts << " shafts from " << c.angle);
        EXPECT_EQ(counts[i], c.shafts);
        // Height over width, so 320x180 gives 0.5625 and 100x300 gives 3. It scales the x
        // component alone.
        float aspect = float(c.height) / float(c.width);
        for (int shaft = 0; shaft < c.shafts; shaft++, line++) {
            std::istringstream values(expected[line]);
            double x = 0.0, y = 0.0, length = 0.0, step = 0.0;
            ASSERT_TRUE(values >> x >> y >> length >> step);
            const vec4 &d = directions[line];
            // The sine and cosine are the fast polynomials: compare them, not the scaled values.
            EXPECT_NEAR(d.x * c.viewport_height / aspect, x * c.viewport_height / aspect, 2e-3);
            // Multiplying by the viewport height takes the scale out of the value, so the same
            // tolerance suits every size. At height 720 it allows an error of about 2.8e-6 in the
            // stored component.
            EXPECT_NEAR(d.y * c.viewport_height, y * c.viewport_height, 2e-3);
            EXPECT_NEAR(d.z, length, 1e-5);
            EXPECT_NEAR(d.w, step, 1e-5);
        }
    }
}

// The luminance mode chooses the quadratic shaders and the luminance a new history starts at.
TEST_F(PostEffectsTest, LuminanceModesAndTheFirstFrame) {
    struct Case {
        int mode;
        int quadratic;
        vec4 first_luminance;
    };
    // Mode 1 comes twice to show that the states return to 0 after mode 2, and that the history
    // starts again with its own clear colour.
    const Case cases[] = {{1, 0, vec4(0.0f)}, {2, 1, vec4(1.0f)}, {1, 0, vec4(0.0f)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        setQuality("render_hdr", c.mode);
        // Clears recorded for an earlier case would break the count of exactly one.
        state->clears.clear();
        Texture *outputs[RenderPost::NUM_HDR_TEXTURES] = {};
        post->renderHDR(nullptr, &deferred, &screen, nullptr, outputs);
        for (const char *name :
             {"render_hdr_average", "render_hdr_luminance", "render_hdr_normalize"})
            EXPECT_EQ(stateOf(name, "quadratic"), c.quadratic) << name;
        ASSERT_EQ(state->clears.size(), 1u) << "the new previous luminance is cleared";
        EXPECT_EQ(state->clears[0].color, c.first_luminance);
        EXPECT_EQ(label(outputs[0]), "hdr 1x1") << "this frame reads the previous luminance";
        EXPECT_EQ(label(outputs[1]), "hdr 320x180");
        // The third output belongs to the lens flare, which isn't enabled here.
        EXPECT_EQ(outputs[2], nullptr);
        Texture *const effects[RenderPost::NUM_EFFECT_TEXTURES] = {
            nullptr, nullptr, nullptr, nullptr, nullptr, outputs[0], outputs[1], outputs[2]};
        post->renderComposite(&deferred, &screen, effects);
        // The count stays at one through all three cases, so the history of a former mode must be
        // given back when a new one is made.
        EXPECT_EQ(render->getNumTakenTextures(), 1) << "only the adapted luminance stays";
        EXPECT_EQ(render->getNumTakenTargets(), 0);
    }
}

TEST_F(PostEffectsTest, MissingAverageStopsAfterTheSamplePass) {
    for (const char *missing : {"render_hdr_average", "render_hdr_scale"}) {
        SCOPED_TRACE(missing);
        Material *kept = host.materials.at(missing);
        // Removes just the map entry; the material itself is held in the pointer and put back at
        // the end, so the second round lacks one material and not two.
        host.materials.erase(missing);
        host.console_lines.clear();
        pool_events.clear();
        Texture *outputs[RenderPost::NUM_HDR_TEXTURES] = {};
        post->renderHDR(nullptr, &deferred, &screen, nullptr, outputs);
        // The average is looked for after the sample pass, so that one pass is already drawn when
        // the effect gives up.
        EXPECT_EQ(drawnInto(), std::vector<std::string>{"hdr 640x360"});
        EXPECT_EQ(outputs[0], nullptr);
        EXPECT_EQ(outputs[1], nullptr);
        EXPECT_EQ(outputs[2], nullptr);
        EXPECT_TRUE(log.has("RenderPost::render_hdr_average(): can't find HDR materials\n"));
        EXPECT_EQ(host.console_lines, std::vector<std::string>{"render_hdr 0 && render_restart"});
        // The half-size image of the sample pass has to go back to the pool on this early exit
        // too.
        EXPECT_EQ(render->getNumTakenTextures(), 0);
        host.materials[missing] = kept;
    }
}

// The extras over the bloom: the cross, the shafts (only facing the sun) and the lens flare.
TEST_F(PostEffectsTest, HDRExtrasDrawOnlyWhenTheyAddLight) {
    // Eight passes: the sample, the five averages, one into a 1x1 image and one at half size. The
    // tail adds 13, so a frame without extras draws 21.
    const std::vector<std::string> head = std::vector<std::string>{"hdr 640x360"} +
                                          hdr_average_passes() +
                                          std::vector<std::string>{"hdr 1x1", "hdr 640x360"};
    const std::vector<std::string> shafts = {"hdr 640x360", "hdr 640x360", "hdr 640x360"};
    const std::vector<std::string> tail =
        hdr_level_passes("hdr") + std::vector<std::string>{"hdr 320x180"} + hdr_average_passes() +
        std::vector<std::string>{"hdr 320x180"};
    const std::vector<std::string> lens = {"hdr 160x90", "hdr 160x90", "hdr 160x90"};
    struct Case {
        const char *name;
        int cross;
        float cross_scale;
        int shaft;
        vec3 sun; // zero: no world light
        int lens;
        std::vector<std::string> into;
        // Screens counted on top of the list of pool targets. With the cross on, 21 + 4 = 25 are
        // drawn; the shafts add three listed passes and one unlisted, which also makes 25.
        int extra_screens; // cross shafts and the copy of the light shafts
    };
    // A cross with scale 0 and shafts with the sun behind must cost no pass at all, so they expect
    // the same list as "none".
    const Case cases[] = {
        {"none", 0, 1.0f, 0, vec3(0.0f), 0, head + tail, 0},
        {"cross", 1, 1.0f, 0, vec3(0.0f), 0, head + tail, 4},
        {"black cross", 1, 0.0f, 0, vec3(0.0f), 0, head + tail, 0},
        {"shafts facing the sun", 0, 1.0f, 1, vec3(0.0f, 1.0f, 0.4f), 0, head + shafts + tail, 1},
        {"shafts, sun behind", 0, 1.0f, 1, vec3(0.0f, -1.0f, 0.4f), 0, head + tail, 0},
        {"shafts without a light", 0, 1.0f, 1, vec3(0.0f), 0, head + tail, 0},
        {"lens", 0, 1.0f, 0, vec3(0.0f), 1, head + tail + lens, 0},
    };
    // A first frame makes the luminance history, which later frames only read.
    Texture *first[RenderPost::NUM_HDR_TEXTURES] = {};
    post->renderHDR(nullptr, &deferred, &screen, nullptr, first);
    render->endFrame();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        render->setHDRCrossEnabled(c.cross);
        render->setHDRCrossScale(c.cross_scale);
        render->setHDRShaftEnabled(c.shaft);
        render->setHDRLensEnabled(c.lens);
        // A zero direction stands for no light and must not reach sun(), which would normalize it.
        Light *light = c.sun == vec3(0.0f) ? nullptr : sun(c.sun);
        pool_events.clear();
        // The counter is never reset in this test, so each case compares the difference.
        int screens = ffp.screens;
        Texture *outputs[RenderPost::NUM_HDR_TEXTURES] = {};
        post->renderHDR(light, &deferred, &screen, nullptr, outputs);
        EXPECT_EQ(drawnInto(), c.into);
        EXPECT_EQ(ffp.screens - screens, int(c.into.size()) + c.extra_screens);
        EXPECT_EQ(label(outputs[2]), c.lens ? "hdr 160x90" : "null");
        EXPECT_EQ(render->getNumTakenTargets(), 0);
        // Closes the frame, as no composite runs here to take the outputs back before the next
        // case.
        render->endFrame();
    }
}

// The settings each HDR material receives; the shafts start at the sun's screen position.
TEST_F(PostEffectsTest, HDRSettingsReachTheirMaterials) {
    render->setHDRExposure(1.5f);
    render->setHDRMinLuminance(-2.0f);
    render->setHDRMaxLuminance(3.0f);
    render->setHDRThreshold(0.75f);
    render->setHDRBrightExposure(2.25f);
    render->setHDRShaftEnabled(1);
    render->setHDRShaftColor(vec4(1.0f, 0.5f, 0.25f, 1.0f));
    render->setHDRShaftScale(2.0f);
    render->setHDRShaftLength(0.4f);
    render->setHDRLensEnabled(1);
    Light *light = sun(vec3(0.2f, 1.0f, 0.4f));
    vec2 position;
    float factor = 0.0f;
    // Takes the position and the factor from the method itself; its own results are checked
    // against glm in the other post tests. Here they serve to compute what the shaft material
    // should hold.
    post->get_light_position(light, position, factor);
    // With a factor of zero the shafts wouldn't be drawn and their parameters would keep the
    // initial zeros, so the checks at the end would mean nothing.
    ASSERT_GT(factor, 1e-6f);
    struct Case {
        vec3 dispersion;
        int state;
    };
    // A component off by about 5e-7 still counts as no dispersion and leaves the state at 0, while
    // 0.9 and 1.1 switch it on.
    for (const Case &c : {Case{vec3(1.0f), 0}, Case{vec3(1.0f, 1.0f, 1.0000005f), 0},
                          Case{vec3(0.9f, 1.0f, 1.1f), 1}}) {
        render->setHDRLensDispersion(c.dispersion);
        Texture *outputs[RenderPost::NUM_HDR_TEXTURES] = {};
        post->renderHDR(light, &deferred, &screen, nullptr, outputs);
        EXPECT_EQ(stateOf("render_hdr_lens", "dispersion"), c.state);
        // The parameter is written in both states, with the exact value that was set and 1 as the
        // fourth component.
        EXPECT_EQ(parameter("render_hdr_lens", "dispersion"), vec4(c.dispersion, 1.0f));
        render->endFrame();
    }
    EXPECT_EQ(parameter("render_hdr_luminance", "exposure"), vec4(1.5f));
    EXPECT_EQ(parameter("render_hdr_luminance", "min_luminance"), vec4(-2.0f));
    EXPECT_EQ(parameter("render_hdr_luminance", "max_luminance"), vec4(3.0f));
    EXPECT_EQ(parameter("render_hdr_bright", "threshold"), vec4(0.75f));
    EXPECT_EQ(parameter("render_hdr_normalize", "bright_exposure"), vec4(2.25f));
    EXPECT_EQ(parameter("render_hdr_shaft", "texcoord"), vec4(position.x, position.y, 0.4f, 0.0f));
    const vec4 color = parameter("render_hdr_shaft", "color");
    // The colour is multiplied by the scale of 2 and by the sun factor: 1, 0.5 and 0.25 become 2,
    // 1 and 0.5 times the factor. The fourth component stays 1.
    EXPECT_NEAR(color.x, 2.0f * factor, 1e-6f);
    EXPECT_NEAR(color.y, 1.0f * factor, 1e-6f);
    EXPECT_NEAR(color.z, 0.5f * factor, 1e-6f);
    EXPECT_EQ(color.w, 1.0f);
}

} // namespace
