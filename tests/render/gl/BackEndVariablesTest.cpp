// The back ends' console variables: every switch and report string with its name, default,
// range, saved flag and help text, as the console lists them.

#include "corelib/ConsoleVariable.h"
#include "tests/support/ConsoleVariables.h"

#include <gtest/gtest.h>

namespace {

struct VariableSwitchCase {
    const char *name;
    // The expected default, 0 or 1, which the variable must still hold when its case starts.
    int value;
    const char *help;
};

// Adjacent literals join into one string, so where a help text is split doesn't matter, but the
// space at the split does. Names and texts are compared character by character, line breaks
// included. A switch that has no row here is not tested.
const VariableSwitchCase SWITCHES[] = {
    {"gl_render_use_arb_draw_instanced", 1,
     "ARB_draw_instanced extension toggle\n0 is not to use ARB_draw_instanced\n1 is to use "
     "ARB_draw_instanced\n"},
    {"gl_render_use_arb_transform_feedback", 0,
     "ARB_transform_feedback extension toggle\n0 is not to use ARB_transform_feedback\n1 is to use "
     "ARB_transform_feedback\n"},
    {"gl_render_use_arb_tessellation_shader", 1,
     "ARB_tessellation_shader extension toggle\n0 is not to use ARB_tessellation_shader\n1 is to "
     "use ARB_tessellation_shader\n"},
    {"gl_render_use_arb_shader_bit_encoding", 1,
     "ARB_shader_bit_encoding extension toggle\n0 is not to use ARB_shader_bit_encoding\n1 is to "
     "use ARB_shader_bit_encoding\n"},
    {"gl_render_use_arb_blend_func_extended", 1,
     "ARB_blend_func_extended extension toggle\n0 is not to use ARB_blend_func_extended\n1 is to "
     "use ARB_blend_func_extended\n"},
    {"gl_render_use_arb_uniform_buffer_object", 0,
     "ARB_uniform_buffer_object extension toggle\n0 is not to use ARB_uniform_buffer_object\n1 is "
     "to use ARB_uniform_buffer_object\n"},
    {"gl_render_use_arb_sample_shading", 1,
     "ARB_sample_shading extension toggle\n0 is not to use ARB_sample_shading\n1 is to use "
     "ARB_sample_shading\n"},
    {"gl_render_use_arb_compute_shader", 0,
     "ARB_compute_shader extension toggle\n0 is not to use ARB_compute_shader\n1 is to use "
     "ARB_compute_shader\n"},
    {"gl_render_skip_errors", 0,
     "skip OpenGL errors\n0 is to check OpenGL errors\n1 is to skip OpenGL errors\n"},
    {"d3d9_render_use_instancing", 1,
     "instancing toggle\n0 is not to use instancing\n1 is to use instancing\n"},
    {"d3d9_render_use_alpha_to_coverage", 1,
     "alpha to coverage toggle\n0 is not to use alpha to coverage\n1 is to use alpha to "
     "coverage\n"},
    {"d3d9_render_use_ati_texture_fetch_4", 1,
     "ATI texture fetch 4 extension toggle\n0 is not to use ATI texture fetch 4\n1 is to use ATI "
     "texture fetch 4\n"},
    {"d3d9_render_use_nvidia_hardware_shadow", 1,
     "NVIDIA hardware shadow extension toggle\n0 is not to use NVIDIA hardware shadow\n1 is to use "
     "NVIDIA hardware shadow\n"},
    {"d3d11_render_use_instancing", 1,
     "instancing toggle\n0 is not to use instancing\n1 is to use instancing\n"},
    {"d3d11_render_use_transforming", 0,
     "transforming toggle\n0 is not to use transforming\n1 is to use transforming\n"},
    {"d3d11_render_use_tessellation", 1,
     "tessellation toggle\n0 is not to use tessellation\n1 is to use tessellation\n"},
    {"d3d11_render_use_feature_level_11", 1,
     "feature level 11.0 toggle\n0 is not to use feature level 11.0\n1 is to use feature level "
     "11.0\n"},
    {"d3d11_render_use_feature_level_101", 1,
     "feature level 10.1 toggle\n0 is not to use feature level 10.1\n1 is to use feature level "
     "10.1\n"},
    {"d3d11_render_use_compute_shader_10", 1,
     "compute shader 10.0 toggle\n0 is not to use compute shader 10.0\n1 is to use compute shader "
     "10.0\n"},
    {"d3d11_render_use_compute_shader_11", 1,
     "compute shader 11.0 toggle\n0 is not to use compute shader 11.0\n1 is to use compute shader "
     "11.0\n"},
    {"d3d11_render_use_alpha_test_level_101", 1,
     "alpha test level 10.1 toggle\n0 is not to use alpha test level 10.1\n1 is to use alpha test "
     "level 10.1\n"},
    {"al_sound_skip_errors", 0,
     "skip OpenAL errors\n0 is to check OpenAL errors\n1 is to skip OpenAL errors\n"},
};

class BackEndSwitches : public testing::TestWithParam<VariableSwitchCase> {};

// Checks the default first, since the calls to set further down overwrite it.
TEST_P(BackEndSwitches, AreSavedOnOffSwitchesWithTheirDefaultAndHelp) {
    const VariableSwitchCase &test = GetParam();
    // The template argument has to fit the variable's kind: the integer variable for switches, the
    // string variable for the reports further down.
    auto &variable = consoleVariable<ConsoleVariable<int>>(test.name);
    EXPECT_EQ(*variable.get(), test.value);
    // 1 is the saved flag; the reports below expect 0.
    EXPECT_EQ(variable.getFlags(), 1);
    EXPECT_STREQ(variable.getHelp(), test.help);
    // The variable belongs to the whole process, so its value is kept and put back for whatever
    // runs later in the same program.
    int saved = *variable.get();
    // Values outside the range are clamped, not rejected, and one probe on each side shows both
    // limits. A switch with default 0 goes from 0 to 1 on set(5), to 0 on set(-5), and back to its
    // saved 0. Had set(5) been ignored, that switch would still read 0 and fail.
    variable.set(5);
    EXPECT_EQ(*variable.get(), 1);
    variable.set(-5);
    EXPECT_EQ(*variable.get(), 0);
    // Reached even when a check above fails, because EXPECT macros don't leave the test.
    variable.set(saved);
}

// Without a name generator, GoogleTest numbers the cases by row from 0, so gl_render_skip_errors
// is case 8. A row inserted higher up shifts the numbers that test filters use.
INSTANTIATE_TEST_SUITE_P(Table, BackEndSwitches, testing::ValuesIn(SWITCHES));

// Has no value field, since the expected text is the empty string for each report.
struct VariableReportCase {
    const char *name;
    const char *help;
};

// Unlike the switches' help, these texts are a single line without a line break at the end.
// Capitals count in the comparison, so "OpenGL" and "openal" have to stay as the variables spell
// them.
const VariableReportCase REPORTS[] = {
    {"gl_render_vendor", "OpenGL render vendor"},
    {"gl_render_renderer", "OpenGL render renderer"},
    {"gl_render_version", "OpenGL render version"},
    {"gl_render_shading_language", "OpenGL shading language version"},
    {"gl_render_extensions", "OpenGL render extensions"},
    {"d3d9_render_desc", "Direct3D9 render description"},
    {"d3d9_render_driver", "Direct3D9 render driver"},
    {"d3d11_render_desc", "Direct3D11 render description"},
    {"al_sound_vendor", "openal sound vendor"},
    {"al_sound_renderer", "openal sound renderer"},
    {"al_sound_version", "openal sound version"},
    {"al_sound_extensions", "openal sound extensions"},
    {"alc_sound_extensions", "openal context sound extensions"},
    {"xa2_sound_device", "xaudio2 sound device"},
};

class BackEndReports : public testing::TestWithParam<VariableReportCase> {};

// Nothing in this program starts a back end, so every report is still empty.
TEST_P(BackEndReports, AreUnsavedStringsEmptyUntilTheirBackEndStarts) {
    const VariableReportCase &test = GetParam();
    auto &variable = consoleVariable<ConsoleVariableString>(test.name);
    // The first get gives the variable's string object, the second its characters. The check
    // depends on the program as a whole: a test added to it that starts a back end could fill a
    // report before this runs.
    EXPECT_STREQ(variable.get()->get(), "");
    EXPECT_EQ(variable.getFlags(), 0);
    EXPECT_STREQ(variable.getHelp(), test.help);
}

// The prefix Table is used twice without a clash, because the fixture's name is part of the full
// test name.
INSTANTIATE_TEST_SUITE_P(Table, BackEndReports, testing::ValuesIn(REPORTS));

} // namespace
