// The renderer's console variables: names, kinds, defaults, ranges, saved flags and help texts.

#include "corelib/ConsoleVariable.h"
#include "tests/support/ConsoleVariables.h"

#include <gtest/gtest.h>

namespace {

// Holds the renderer's console variables to one table of expected values. The table drives three
// of the tests: one reads each variable and compares it, one assigns a step outside each range and
// reads back what was kept, and one counts the listed names against the number of rows. The single
// text variable has no row, so it gets a test of its own and enters the count as one extra. The
// variables are looked up by name and not created here, so a test that assigns one must put the
// value back before it ends.
struct NumberCase {
    // Key of the lookup, and the text that names the row when a check fails.
    const char *name;
    // The default. The clamping test also assigns it to undo its own changes.
    int value;
    // Lowest value kept, itself allowed. It is 0 in every row but render_show_number, which starts
    // at 1.
    int min;
    // Highest value kept, itself allowed: 64 assigned to render_show_textures stays 64.
    int max;
    // Compared character by character, so the line breaks count. Some texts end in a newline and
    // some do not, and a row must follow its variable in that.
    const char *help;
};

// Every number variable of the renderer, as the console lists them (the on/off switches are
// the numbers of range 0 to 1).
const NumberCase NUMBERS[] = {
    {"render_shaders", 1, 0, 2,
     "shaders quality\n0 is low shaders quality\n1 is medium shaders quality\n2 is high shaders "
     "quality\n"},
    {"render_textures", 2, 0, 2,
     "textures quality\n0 is low textures quality\n1 is medium textures quality\n2 is high "
     "textures quality\n"},
    {"render_filter", 1, 0, 1, "texture filter\n0 is bilinear filter\n1 is trilinear filter"},
    {"render_anisotropy", 2, 0, 4,
     "texture anisotropy level\n0 is anisotropy level 1\n1 is anisotropy level 2\n2 is anisotropy "
     "level 4\n3 is anisotropy level 8\n4 is anisotropy level 16"},
    {"render_stereo", 0, 0, 3,
     "stereo toggle\n0 is not to use stereo rendering\n1 is to use stereo rendering\n2 is to use "
     "horizontal stereo rendering\n3 is to use vertical stereo rendering\n"},
    {"render_alpha_fade", 1, 0, 1,
     "alpha fading toggle\n0 is not to use alpha fading\n1 is to use alpha fading"},
    {"render_reflection", 1, 0, 1,
     "reflection toggle\n0 is not to use reflection\n1 is to use reflection"},
    {"render_translucent", 0, 0, 1,
     "translucent shadow map toggle\n0 is not to use translucent shadow map\n1 is to use "
     "translucent shadow map\n"},
    {"render_deferred", 1, 0, 2,
     "deferred rendering toggle\n0 is not to use deferred lighting\n1 is to use deferred "
     "lighting\n2 is to use deferred shading\n"},
    {"render_parallax", 1, 0, 1,
     "parallax toggle\n0 is not to use parallax mapping\n1 is to use parallax mapping\n"},
    {"render_light_prob", 0, 0, 1,
     "light_prob environment toggle\n0 is not to use light prob environment\n1 is to use light "
     "prob environment"},
    {"render_occlusion", 0, 0, 3,
     "screen space occlusion toggle\n0 is not to use screen space occlusion\n1 is to use screen "
     "space ambient occlusion\n2 is to use screen space light occlusion\n3 is to use screen space "
     "ambient and light occlusion\n"},
    {"render_auxiliary", 1, 0, 1,
     "auxiliary toggle\n0 is not to use auxiliary buffer\n1 is to use auxiliary buffer"},
    {"render_refraction", 1, 0, 1,
     "refraction toggle\n0 is not to use refraction\n1 is to use refraction"},
    {"render_motion_blur", 0, 0, 1,
     "motion blur toggle\n0 is not to use motion blur\n1 is to use motion blur"},
    {"render_scattering", 1, 0, 1,
     "light scattering toggle\n0 is not to use light scattering\n1 is to use light scattering"},
    {"render_volumetric", 1, 0, 1,
     "volumetric world light shadows toggle\n0 is not to use volumetric world light shadows\n1 is "
     "to use volumetric world light shadows"},
    {"render_glow", 1, 0, 1, "glow toggle\n0 is not to use glow\n1 is to use glow"},
    {"render_dof", 0, 0, 1,
     "depth of field toggle\n0 is not to use gaussian blur dof\n1 is to use gaussian blur dof"},
    {"render_hdr", 0, 0, 2,
     "high dynamic range toggle\n0 is not to use hdr\n1 is to use hdr with logarithmic "
     "luminance\n2 is to use hdr with quadratic luminance"},
    {"render_profiler", 0, 0, 1,
     "render profiler\n0 is not to use render profiler\n1 is to use render profiler\n"},
    {"render_use_queries", 1, 0, 1,
     "use occlusion queries\n0 is not to use occlusion queries\n1 is to use occlusion queries\n"},
    {"render_use_scissors", 1, 0, 1,
     "use scissor test for lights\n0 is not to use scissor test for lights\n1 is to use scissor "
     "test for lights\n"},
    {"render_use_d32f", 0, 0, 1,
     "use d32f texture format toggle\n0 is not to use d32f texture format\n1 is to use d32f "
     "texture format\n"},
    {"render_use_srgb", 0, 0, 1,
     "use srgb color correction toggle\n0 is not to use srgb color correction\n1 is to use srgb "
     "color correction\n"},
    {"render_use_rgb10a2", 1, 0, 1,
     "use rgb10a2 texture format toggle\n0 is not to use rgb10a2 texture format\n1 is to use "
     "rgb10a2 texture format\n"},
    {"render_use_phong_rim", 1, 0, 1,
     "use phong rim shading\n0 is not to use phong rim shading\n1 is to use phong rim shading\n"},
    {"render_use_environment", 1, 0, 1,
     "use environment shading\n0 is not to use environment shading\n1 is to use environment "
     "shading\n"},
    {"render_use_vertex_float", 0, 0, 1,
     "use floating point vertex format\n0 is not to use floating point vertex format\n1 is to use "
     "floating point vertex format\n"},
    {"render_use_normalization", 1, 0, 1,
     "use tangent basis normalization\n0 is not to use tangent basis normalization\n1 is to use "
     "tangent basis normalization\n"},
    {"render_use_dual_quaternions", 0, 0, 1,
     "use dual quaternion skinning\n0 is not to use dual quaternion skinning\n1 is to use dual "
     "quaternion skinning\n"},
    {"render_use_directional_lightmaps", 1, 0, 1,
     "use directional lightmaps\n0 is not to use directional lightmaps\n1 is to use directional "
     "lightmaps\n"},
    {"render_use_shadow_kernel", 1, 0, 1,
     "use shadow percentage-closer filter kernel\n0 is not to use shadow kernel\n1 is to use "
     "shadow kernel\n"},
    {"render_force_deferred", 0, 0, 1,
     "force enable deferred lighting\n0 is default lighting\n1 is to force deferred lighting\n"},
    {"render_force_no_shadows", 0, 0, 1,
     "force disabling of shadows\n0 is default shadows\n1 is to force disabling of shadows\n"},
    {"render_skip_reflection", 0, 0, 1,
     "skip reflection pass\n0 is to render reflection pass\n1 is to skip reflection pass\n"},
    {"render_skip_translucent", 0, 0, 1,
     "skip translucent pass\n0 is to render translucent pass\n1 is to skip translucent pass\n"},
    {"render_skip_deferred", 0, 0, 1,
     "skip deferred pass\n0 is to render deferred pass\n1 is to skip deferred pass\n"},
    {"render_skip_light_prob", 0, 0, 1,
     "skip light prob environment pass\n0 is to render light prob environment pass\n1 is to skip "
     "light prob environment pass\n"},
    {"render_skip_occlusion", 0, 0, 1,
     "skip occlusion pass\n0 is to render occlusion pass\n1 is to skip occlusion pass\n"},
    {"render_skip_auxiliary", 0, 0, 1,
     "skip auxiliary pass\n0 is to render auxiliary pass\n1 is to skip auxiliary pass\n"},
    {"render_skip_refraction", 0, 0, 1,
     "skip refraction pass\n0 is to render refraction pass\n1 is to skip refraction pass\n"},
    {"render_skip_motion_blur", 0, 0, 1,
     "skip motion blur pass\n0 is to render motion blur pass\n1 is to skip motion blur pass\n"},
    {"render_skip_scattering", 0, 0, 1,
     "skip light scattering pass\n0 is to render light scattering pass\n1 is to skip light "
     "scattering pass\n"},
    {"render_skip_render_materials", 0, 0, 1,
     "skip render materials pass\n0 is to render render materials pass\n1 is to skip render "
     "materials pass\n"},
    {"render_skip_post_materials", 0, 0, 1,
     "skip post materials pass\n0 is to render post materials pass\n1 is to skip post materials "
     "pass\n"},
    {"render_skip_opacity_ambient", 0, 0, 1,
     "skip opacity ambient pass\n0 is to render opacity ambient pass\n1 is to skip opacity ambient "
     "pass\n"},
    {"render_skip_opacity_light", 0, 0, 1,
     "skip opacity light pass\n0 is to render opacity light pass\n1 is to skip opacity light "
     "pass\n"},
    {"render_skip_transparent_ambient", 0, 0, 1,
     "skip transparent ambient pass\n0 is to render transparent ambient pass\n1 is to skip "
     "transparent ambient pass\n"},
    {"render_skip_transparent_light", 0, 0, 1,
     "skip transparent light pass\n0 is to render transparent light pass\n1 is to skip transparent "
     "light pass\n"},
    {"render_skip_decal_ambient", 0, 0, 1,
     "skip decal ambient pass\n0 is to render decal ambient pass\n1 is to skip decal ambient "
     "pass\n"},
    {"render_skip_decal_light", 0, 0, 1,
     "skip decal light pass\n0 is to render decal light pass\n1 is to skip decal light pass\n"},
    {"render_show_number", 5, 1, 8,
     "number of showed textures per screen\n1 is a single texture per screen\n2 is four textures "
     "per screen\n4 is sixteen textures per screen\n"},
    {"render_show_queries", 0, 0, 1,
     "show occlusion queries\n0 is not to show occlusion queries\n1 is to show occlusion "
     "queries\n"},
    {"render_show_triangles", 0, 0, 3,
     "show scene triangles\n0 is not to show triangles\n1 is to show front faces with depth "
     "test\n2 is to show front faces without depth test\n3 is to show front and back faces without "
     "depth test"},
    {"render_show_decals", 0, 0, 1,
     "show scene decals\n0 is not to show decals\n1 is to show decals\n"},
    {"render_show_scissors", 0, 0, 1,
     "show scissor rectangles\n0 is not to show scissors\n1 is to show scissors\n"},
    {"render_show_mipmaps", 0, 0, 1,
     "show texture mipmap levels\n0 is not to show texture mipmap levels\n1 is to show texture "
     "mipmap levels\n"},
    {"render_show_normals", 0, 0, 1,
     "show texture normals\n0 is not to show texture normals\n1 is to show texture normals\n"},
    {"render_show_textures", 0, 0, 64,
     "show render textures\n0 is not to show render textures\n1 is to show render textures\n"},
    {"render_show_occluder", 0, 0, 1,
     "show render occluder\n0 is not to show render occluder\n1 is to show render occluder\n"},
    {"render_show_splits", 0, 0, 1,
     "show world shadow splits\n0 is not to show splits\n1 is to show splits\n"},
    {"render_show_lights", 0, 0, 1,
     "show light area without attenuation\n0 is not to show lights area\n1 is to show lights "
     "area\n"},
    {"render_show_penumbra", 0, 0, 1,
     "show light penumbra region\n0 is not to show lights penumbra region\n1 is to show lights "
     "penumbra region\n"},
    {"render_show_occlusion", 0, 0, 1,
     "show screen space occlusion\n0 is not to show screen space occlusion\n1 is to show screen "
     "space occlusion\n"},
    {"render_manager_check_shaders", 0, 0, 1,
     "check all shaders at startup\n0 is not to check shaders\n1 is to check shaders"},
    {"render_manager_create_shaders", 0, 0, 1,
     "create shaders at world loading\n0 is not to create shaders\n1 is to create shaders"},
    {"render_manager_create_meshes", 0, 0, 1,
     "create meshes at world loading\n0 is not to create meshes\n1 is to create meshes"},
    {"render_manager_create_textures", 0, 0, 1,
     "create textures at world loading\n0 is not to create tetxures\n1 is to create textures"},
    {"render_manager_create_dummy_meshes", 1, 0, 1,
     "create dummy meshes at world loading\n0 is not to create dummy meshes\n1 is to create dummy "
     "meshes\n"},
    {"render_manager_create_dummy_textures", 1, 0, 1,
     "create dummy textures at world loading\n0 is not to create dummy textures\n1 is to create "
     "dummy textures\n"},
};

// Reads the current value as the default, which holds only while no earlier test has left a
// variable changed. The checks are EXPECTs, so one wrong row does not hide the rows after it.
TEST(RenderConsoleVariables, EachHasItsDefaultRangeHelpAndIsSaved) {
    for (const NumberCase &c : NUMBERS) {
        // The checks below print only numbers or help texts. The trace adds the variable's name to
        // each failure of this pass and goes away at the end of it.
        SCOPED_TRACE(c.name);
        // Bound as a reference so that the registered variable itself is examined. The template
        // argument has to match the variable's kind: int here, ConsoleVariableString for the
        // shader defines.
        auto &variable = consoleVariable<ConsoleVariable<int>>(c.name);
        EXPECT_EQ(*variable.get(), c.value);
        EXPECT_EQ(variable.getMin(), c.min);
        EXPECT_EQ(variable.getMax(), c.max);
        // STREQ compares the characters. EXPECT_EQ on two char pointers would compare addresses,
        // which may differ for equal texts.
        EXPECT_STREQ(variable.getHelp(), c.help);
        // 1 is what a saved variable reports; the unsaved defines text further down reports 0.
        EXPECT_EQ(variable.getFlags(), 1);
    }
}

// Goes one step past each end and expects the nearest bound to be kept, not the old value and not
// a wrapped one. For render_hdr, with range 0 to 2 and default 0, it assigns -1 and reads 0,
// assigns 3 and reads 2, then assigns 0 again.
TEST(RenderConsoleVariables, AssignmentsAreClampedToTheRange) {
    for (const NumberCase &c : NUMBERS) {
        SCOPED_TRACE(c.name);
        auto &variable = consoleVariable<ConsoleVariable<int>>(c.name);
        // The bounds in the table are small, so neither this subtraction nor the addition below
        // can overflow an int. For render_show_number it assigns 0 and expects 1.
        variable.set(c.min - 1);
        EXPECT_EQ(*variable.get(), c.min);
        variable.set(c.max + 1);
        EXPECT_EQ(*variable.get(), c.max);
        // Puts the default back from the table, for the sake of later tests, which read these same
        // variables. Without it each variable would stay at its maximum and the check of the
        // defaults would fail when run after this one.
        variable.set(c.value);
    }
    // Hand-written pairs whose results are plain numbers and do not come from the table, so these
    // few ranges are checked a second time without relying on it.
    struct Case {
        const char *name;
        // What is passed to set, inside or outside the range.
        int assigned;
        // What must be read back afterwards.
        int stored;
    };
    // 7 and -1 lie on both sides of 0 to 2, and 0 and 9 on both sides of 1 to 8. The last pair
    // sits exactly on the upper bound and must pass unchanged, which would show a limit that shuts
    // out its own end.
    for (const Case &c : {Case{"render_shaders", 7, 2}, Case{"render_shaders", -1, 0},
                          Case{"render_show_number", 0, 1}, Case{"render_show_number", 9, 8},
                          Case{"render_show_textures", 64, 64}}) {
        auto &variable = consoleVariable<ConsoleVariable<int>>(c.name);
        // Copied as an int before the assignment, so the old value is still at hand afterwards.
        // Restoring in each pass matters because two of the names come twice.
        int value = *variable.get();
        variable.set(c.assigned);
        // This loop sets no trace, and a name alone would not tell its two cases apart, so the
        // message carries the assigned number too.
        EXPECT_EQ(*variable.get(), c.stored) << c.name << " " << c.assigned;
        variable.set(value);
    }
}

// The defines are the render's own report, refilled every frame: never saved.
TEST(RenderConsoleVariables, ShaderDefinesAreAnUnsavedText) {
    // Needs the string kind of variable. This is why the defines cannot be a row of the table,
    // whose tests ask for the int kind.
    auto &defines = consoleVariable<ConsoleVariableString>("render_shader_defines");
    // The first get() yields the string object and the second its characters. A test that runs
    // frames has to put the old text back for this to hold, as RenderFixture does in TearDown.
    EXPECT_STREQ(defines.get()->get(), "");
    EXPECT_STREQ(defines.getHelp(), "shader parser defines\n");
    // Flags of 0 set this variable apart from the number variables, which all report 1.
    EXPECT_EQ(defines.getFlags(), 0);
}

// Guards the table against falling behind the renderer. A new render variable without a row raises
// the count above the number of rows plus one, which the tests that walk the table could not
// notice.
TEST(RenderConsoleVariables, TheRendererHasSeventyTwo) {
    int count = 0;
    // A backward search that starts at position 0 can match only there, so this is a test for the
    // prefix: "render_hdr" gives 0 and counts, while "my_render_hdr" gives npos and does not. The
    // comparison adds 1 or 0 to the count.
    for (const std::string &name : listedVariableNames())
        count += name.rfind("render_", 0) == 0;
    // The extra one is render_shader_defines. The cast keeps both sides signed, as std::size
    // returns an unsigned type.
    EXPECT_EQ(count, int(std::size(NUMBERS)) + 1);
    // The check above still passes when a variable and its row vanish together; the fixed number
    // does not. It is 71 rows plus the defines, so adding a variable means changing the table,
    // this number and the name of the test.
    EXPECT_EQ(count, 72);
}

} // namespace
