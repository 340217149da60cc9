// The define list every shader is compiled with.

#include "tests/render/core/RenderDoubles.h"
#include "tests/support/ConsoleVariables.h"

#include <gtest/gtest.h>

namespace {

// The limits of the null back end: instancing and four colour targets.
const TestRender::Limits NULL_LIMITS = {1, 4};

// The tests drive the render through console variables, restarts and frames, then read the list
// either straight from the render with defines() or from the "render_shader_defines" variable that
// beginFrame() fills.
class RenderShaderDefines : public RenderFixture {
protected:
    std::string defines() {
        // getShaderDefines() appends to the string it is given, so the text starts empty here.
        String text;
        render->getShaderDefines(text);
        return text.get();
    }
};

TEST_F(RenderShaderDefines, TheNullBackEndWithTheDefaultSettings) {
    makeRender(NULL_LIMITS).setGPU(Render::GPU_UNKNOWN);
    // The literals join into one string, and the comparison is exact: a define that is added,
    // dropped or moved fails here.
    const char *expected =
        "UNKNOWN,QUALITY_LOW,QUALITY_MEDIUM,MULTISAMPLE_0,USE_INSTANCING,USE_ALPHA_FADE,"
        "USE_REFLECTION,USE_DEFERRED,USE_PARALLAX,HAS_DEFERRED_COLOR,HAS_DEFERRED_NORMAL,"
        "HAS_DEFERRED_PARALLAX,USE_RGB10A2,USE_PHONG_RIM,USE_ENVIRONMENT,USE_NORMALIZATION,"
        "USE_DIRECTIONAL_LIGHTMAPS,USE_SHADOW_KERNEL";
    EXPECT_EQ(defines(), expected);
    // Every frame refills the console's copy from scratch.
    auto &variable = consoleVariable<ConsoleVariableString>("render_shader_defines");
    // The overwritten copy must be replaced although no setting has changed, and a second
    // unchanged frame must leave the same list in place.
    variable.set("typed at the console");
    render->beginFrame();
    EXPECT_STREQ(variable.get()->get(), expected);
    render->beginFrame();
    EXPECT_STREQ(variable.get()->get(), expected);
}

TEST_F(RenderShaderDefines, TheListStartsWithTheFamilyQualityAndSamples) {
    makeRender().setGPU(Render::NVIDIA_NV50);
    // rfind() with position 0 can match at the start only, so 0 means that the list begins with
    // this prefix.
    EXPECT_EQ(defines().rfind("NVIDIA,NVIDIA_NV50,QUALITY_LOW,QUALITY_MEDIUM,MULTISAMPLE_0,", 0),
              0u)
        << defines();
    // Text already in the string is kept and the list follows it, so a caller can put its own
    // defines first.
    String text("earlier,");
    render->getShaderDefines(text);
    EXPECT_EQ(std::string(text.get()).rfind("earlier,NVIDIA,", 0), 0u) << text.get();
}

struct TargetsCase {
    int targets;
    int deferred;
    int parallax;
    int glow;
    const char *expected;
};

// The deferred buffers a shader may read follow the colour targets and the features using them.
TEST_F(RenderShaderDefines, DeferredBuffersFollowTheColourTargets) {
    // Four targets with parallax on give all three buffers, even with deferred off. Three targets
    // drop the parallax buffer, two leave the colour one, and one leaves none. With enough
    // targets, glow alone asks for colour and nothing more, as in {4, 0, 0, 1}.
    const TargetsCase cases[] = {
        {4, 1, 1, 1, ",HAS_DEFERRED_COLOR,HAS_DEFERRED_NORMAL,HAS_DEFERRED_PARALLAX"},
        {4, 0, 1, 0, ",HAS_DEFERRED_COLOR,HAS_DEFERRED_NORMAL,HAS_DEFERRED_PARALLAX"},
        {3, 1, 1, 1, ",HAS_DEFERRED_COLOR,HAS_DEFERRED_NORMAL"},
        {4, 1, 0, 1, ",HAS_DEFERRED_COLOR,HAS_DEFERRED_NORMAL"},
        {2, 1, 1, 1, ",HAS_DEFERRED_COLOR"},
        {4, 0, 0, 1, ",HAS_DEFERRED_COLOR"},
        {4, 0, 0, 0, ""},
        {1, 1, 1, 1, ""},
    };
    auto &deferred = consoleVariable<ConsoleVariable<int>>("render_deferred");
    auto &parallax = consoleVariable<ConsoleVariable<int>>("render_parallax");
    auto &glow = consoleVariable<ConsoleVariable<int>>("render_glow");
    for (const TargetsCase &c : cases) {
        // The variables are set before makeRender(), because a running render takes up feature
        // changes only at a restart.
        deferred.set(c.deferred);
        parallax.set(c.parallax);
        glow.set(c.glow);
        makeRender({0, c.targets});
        std::string text = defines();
        std::string has;
        for (const char *define :
             {",HAS_DEFERRED_COLOR", ",HAS_DEFERRED_NORMAL", ",HAS_DEFERRED_PARALLAX"}) {
            // The leading comma is there to match since the list opens with the GPU family. The
            // probes run in a fixed order, so `has` can be compared with the joined text of the
            // case.
            if (text.find(define) != std::string::npos)
                has += define;
        }
        EXPECT_EQ(has, c.expected)
            << c.targets << " targets " << c.deferred << c.parallax << c.glow;
        destroyRender();
    }
    // This puts the variables back to 1 whatever the last row of the table holds, so that later
    // tests start from the same features.
    deferred.set(1);
    parallax.set(1);
    glow.set(1);
}

// Quality and features follow "render_restart"; the debug and shading switches are read as
// they are.
TEST_F(RenderShaderDefines, FeaturesFollowTheRestartSwitchesFollowTheVariables) {
    makeRender();
    auto &shaders = consoleVariable<ConsoleVariable<int>>("render_shaders");
    shaders.set(2);
    // The new value is already in the variable, but the render still works with the quality it
    // took at its start.
    EXPECT_EQ(defines().find("QUALITY_HIGH"), std::string::npos);
    render->restart();
    EXPECT_NE(defines().find(",QUALITY_LOW,QUALITY_MEDIUM,QUALITY_HIGH,"), std::string::npos);
    // Back to the lower quality, with the restart that makes it count, before the switches are
    // tried.
    shaders.set(1);
    render->restart();

    struct SwitchCase {
        const char *name;
        const char *define;
    };
    const SwitchCase switches[] = {
        {"render_use_srgb", ",USE_SRGB"},
        {"render_use_rgb10a2", ",USE_RGB10A2"},
        {"render_use_phong_rim", ",USE_PHONG_RIM"},
        {"render_use_environment", ",USE_ENVIRONMENT"},
        {"render_use_normalization", ",USE_NORMALIZATION"},
        {"render_use_dual_quaternions", ",USE_DUAL_QUATERNIONS"},
        {"render_use_directional_lightmaps", ",USE_DIRECTIONAL_LIGHTMAPS"},
        {"render_use_shadow_kernel", ",USE_SHADOW_KERNEL"},
        {"render_show_splits", ",SHOW_SPLITS"},
        {"render_show_lights", ",SHOW_LIGHTS"},
        {"render_show_penumbra", ",SHOW_PENUMBRA"},
        {"render_show_occlusion", ",SHOW_OCCLUSION"},
    };
    for (const SwitchCase &c : switches) {
        auto &variable = consoleVariable<ConsoleVariable<int>>(c.name);
        // The switches differ in their defaults, so the value found is kept and put back after the
        // case.
        int value = *variable.get();
        variable.set(1);
        EXPECT_NE(defines().find(c.define), std::string::npos) << c.name;
        variable.set(0);
        // The added comma ends the last define too. USE_SHADOW_KERNEL closes the default list, so
        // without it a define that wrongly stayed there would not be found and the check would
        // pass.
        std::string text = defines() + ",";
        EXPECT_EQ(text.find(std::string(c.define) + ","), std::string::npos) << c.name;
        variable.set(value);
    }
}

// A frame builds the defines again only when something they follow changed: after each change
// the console's copy is what a fresh build gives.
TEST_F(RenderShaderDefines, EachFramePublishesTheDefinesAfterAChange) {
    makeRender(NULL_LIMITS).setGPU(Render::GPU_UNKNOWN);
    auto &published = consoleVariable<ConsoleVariableString>("render_shader_defines");
    auto frame = [&] {
        render->beginFrame();
        return std::string(published.get()->get());
    };
    EXPECT_EQ(frame(), defines());
    struct Step {
        const char *name;
        int value;
        int restart;
    };
    // The steps undo one another: each variable's second change returns it to the value it had
    // before the first. Quality and reflection carry restart = 1, as they are not taken up
    // otherwise.
    const Step steps[] = {
        {"render_use_srgb", 1, 0},     {"render_show_lights", 1, 0},  {"render_use_srgb", 0, 0},
        {"render_shaders", 2, 1},      {"render_reflection", 0, 1},   {"render_show_lights", 0, 0},
        {"render_shaders", 1, 1},      {"render_reflection", 1, 1},
    };
    for (const Step &step : steps) {
        std::string before = defines();
        consoleVariable<ConsoleVariable<int>>(step.name).set(step.value);
        if (step.restart)
            render->restart();
        // A step that left the list as it was would prove nothing, since a stale console copy
        // would then pass the next check.
        ASSERT_NE(defines(), before) << step.name << " " << step.value;
        EXPECT_EQ(frame(), defines()) << step.name << " " << step.value;
    }
}

} // namespace
