// The engine's core material library, data/core/render.mat: it is well-formed XML, loads
// without a report, and holds every built-in material the render passes find by name, each
// with the shader of its pass, its inputs as visible procedural textures named as the passes
// bind them, and every state and parameter the passes set. Every combination of a material's
// state values has a shader record of its own, and the shadowed lights switch between their
// shadow and plain records.

#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/RenderPostSlots.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "world/MaterialManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The same path goes to the XML check and to the material manager, so both read the same file.
const std::string CORE_LIBRARY = std::string(VELORIN_SOURCE_DIR) + "/data/core/render.mat";

// What a pass of the frame expects of one built-in material.
struct CoreMaterialCase {
    // Names the material to look up. It may occur in more than one row, once for each pass that
    // draws with the material.
    const char *name;
    // The pass for which the material must answer a shader; a shader for some other pass does not
    // satisfy the row.
    int pass;
    std::vector<const char *> textures;
    std::vector<const char *> states;
    std::vector<const char *> parameters;
};

const int POST = Material::PASS_POST;

// The built-in materials as the passes that use them name them.
const std::vector<CoreMaterialCase> &coreMaterialCases() {
    // Built on the first call and then shared by the tests that walk it. It has 48 rows for 47
    // materials, because render_query is listed once for the deferred pass and once for the
    // ambient pass.
    static const std::vector<CoreMaterialCase> cases = {
        // The transparent pass and the copies of the frame.
        {"render_copy", POST, {"color"}, {}, {}},
        {"render_background", POST, {"color"}, {}, {}},
        {"render_filter_hblur", POST, {"color"}, {}, {}},
        {"render_filter_vblur", POST, {"color"}, {}, {}},
        // Deferred composition, occlusion, scattering, volumetric shadows and refraction.
        {"render_deferred",
         POST,
         {"deferred_color", "deferred_normal", "deferred_ambient", "deferred_light"},
         {},
         {"projection"}},
        {"render_occlusion_sample", POST, {"deferred_depth", "deferred_normal"}, {}, {}},
        {"render_occlusion_ambient",
         POST,
         {"sample"},
         {},
         {"projection", "parameters", "ambient_emitter", "ambient_receiver", "ambient_scale",
          "ambient_power"}},
        {"render_occlusion_ambient_hblur", POST, {"sample", "deferred_depth"}, {}, {"threshold"}},
        {"render_occlusion_ambient_vblur", POST, {"sample", "deferred_depth"}, {}, {"threshold"}},
        {"render_occlusion_color", POST, {"screen_color"}, {}, {}},
        {"render_occlusion_light",
         POST,
         {"sample", "color"},
         {},
         {"projection", "parameters", "light_emitter", "light_receiver", "light_scale",
          "light_power"}},
        {"render_occlusion_light_hblur", POST, {"sample", "deferred_depth"}, {}, {"threshold"}},
        {"render_occlusion_light_vblur",
         POST,
         {"sample", "deferred_depth", "deferred_color", "screen_color"},
         {},
         {"threshold"}},
        {"render_scattering_sample",
         POST,
         {"deferred_depth"},
         {"sun", "inscattering"},
         {"power", "sun_color", "sun_angle", "projection", "up_direction", "light_direction",
          "height_falloff", "greenstein", "ray_beta", "mie_beta", "ray_dash", "mie_dash"}},
        {"render_volumetric_sample", POST, {"deferred_depth"}, {}, {}},
        {"render_volumetric_shadow", POST, {"sample"}, {}, {"texcoord", "attenuation", "exposure"}},
        {"render_refraction_sample",
         POST,
         {"screen_color", "refraction"},
         {"dispersion"},
         {"dispersion"}},
        // Glow, depth of field and high dynamic range.
        {"render_glow_sample",
         POST,
         {"screen_color", "deferred_depth", "deferred_color"},
         {},
         {"threshold"}},
        {"render_glow_hblur", POST, {"color"}, {}, {}},
        {"render_glow_vblur", POST, {"color"}, {}, {}},
        {"render_glow_composite",
         POST,
         {"small", "medium", "large"},
         {},
         {"small_exposure", "medium_exposure", "large_exposure"}},
        {"render_dof_sample", POST, {"color", "deferred_depth"}, {}, {"blur_range"}},
        {"render_dof_hblur", POST, {"color"}, {}, {"blur_radius"}},
        {"render_dof_vblur", POST, {"color"}, {}, {"blur_radius"}},
        {"render_dof_hextrude", POST, {"color"}, {}, {"blur_radius"}},
        {"render_dof_vextrude", POST, {"color"}, {}, {"blur_radius"}},
        {"render_hdr_sample", POST, {"screen_color", "glow"}, {"glow"}, {}},
        {"render_hdr_average", POST, {"color"}, {"quadratic"}, {}},
        {"render_hdr_scale", POST, {"color"}, {}, {}},
        {"render_hdr_luminance",
         POST,
         {"average", "luminance"},
         {"quadratic"},
         {"exposure", "interpolation", "min_luminance", "max_luminance"}},
        {"render_hdr_bright", POST, {"sample", "luminance"}, {}, {"threshold"}},
        {"render_hdr_hblur", POST, {"color"}, {}, {}},
        {"render_hdr_vblur", POST, {"color"}, {}, {}},
        {"render_hdr_composite",
         POST,
         {"small", "medium", "large"},
         {},
         {"small_exposure", "medium_exposure", "large_exposure"}},
        {"render_hdr_cross", POST, {"color"}, {}, {"color", "threshold", "direction"}},
        {"render_hdr_bokeh", POST, {"color", "deferred_depth"}, {}, {"color", "threshold"}},
        {"render_hdr_shaft",
         POST,
         {"color"},
         {},
         {"color", "texcoord", "threshold", "attenuation"}},
        {"render_hdr_lens",
         POST,
         {"color"},
         {"dispersion"},
         {"color", "length", "radius", "threshold", "dispersion"}},
        {"render_hdr_normalize", POST, {"color", "luminance"}, {"quadratic"}, {"bright_exposure"}},
        // The final composite and the fade.
        {"render_composite",
         POST,
         {"screen_color", "deferred_depth", "auxiliary", "refraction", "velocity", "glow", "dof",
          "luminance", "hdr", "lens", "dirt", "color"},
         {"auxiliary", "refraction", "motion_blur", "glow", "dof", "hdr", "lut"},
         {"projection", "old_imodelview_x", "old_imodelview_y", "old_imodelview_z",
          "modelviewprojection_x", "modelviewprojection_y", "modelviewprojection_w",
          "motion_blur_scale", "far_blur_range", "near_blur_range"}},
        {"render_fade", POST, {}, {}, {"color"}},
        // The deferred lights and probes: their inputs are the view's own buffers.
        {"render_light_spot", Material::PASS_LIGHT_SPOT, {}, {}, {"projection"}},
        {"render_light_omni", Material::PASS_LIGHT_OMNI, {}, {}, {"projection"}},
        {"render_light_proj", Material::PASS_LIGHT_PROJ, {}, {}, {"projection"}},
        {"render_light_world", Material::PASS_LIGHT_WORLD, {}, {}, {"projection"}},
        {"render_light_prob",
         Material::PASS_LIGHT_PROB,
         {},
         {"specular"},
         {"projection", "fresnel", "distance", "attenuation", "diffuse_scale", "specular_scale"}},
        // The occlusion queries draw with its deferred shader, their display with its ambient
        // one.
        {"render_query", Material::PASS_DEFERRED, {}, {}, {}},
        {"render_query", Material::PASS_AMBIENT, {}, {}, {}},
    };
    return cases;
}

// The core library loaded into a manager of its own, with the null back end making shaders.
class CoreMaterialLibraryTest : public testing::Test {
protected:
    // The null render manager has to be in place before load() runs, since the library's shaders
    // are made through the global pointer. The result is only stored here; each test asserts it
    // first, so that a failed load stops the test before it looks up materials.
    void SetUp() override {
        saved = engine_globals.render_manager;
        engine_globals.render_manager = &render_manager;
        loaded = manager.load(CORE_LIBRARY.c_str());
    }
    // GoogleTest runs this even after a fatal assertion in the test body, so the global pointer
    // never keeps pointing at a member of a finished fixture.
    void TearDown() override { engine_globals.render_manager = saved; }

    // The defines of the record whose shader the material answers for the pass.
    std::string chosenDefines(Material *material, int pass) {
        // The material answers only a shader pointer, chosen by its current states and light
        // settings. The record is found again by comparing that pointer with the shader of each
        // record.
        Shader *shader = material->getAmbientShader(pass);
        // The null check keeps a missing shader from matching a record whose own shader is null;
        // such a case falls through to "(none)", which equals none of the expected defines.
        for (int i = 0; shader != nullptr && i < material->getNumShaders(); i++) {
            if (material->getShaderRecord(i)->shader == shader)
                return material->getShaderRecord(i)->defines.get();
        }
        return "(none)";
    }

    // Declared first, so it exists before the managers are constructed and is destroyed after
    // them. In the same way the material manager goes before the render manager.
    LogRecorder log;
    NULLRenderManager render_manager;
    RenderManager *saved = nullptr;
    MaterialManager manager;
    int loaded = 0;
};

TEST(CoreMaterialLibraryFile, IsWellFormedXml) {
    // With --noout xmllint prints no document and tells the result by its exit status, zero for
    // well-formed input. Its complaints go to standard error, which is why that stream is captured
    // for the failure message. The test uses no fixture, so it judges the file apart from the
    // engine's own loader.
    ProcessResult result =
        runProgram({"/usr/bin/xmllint", "--noout", CORE_LIBRARY}, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
}

TEST_F(CoreMaterialLibraryTest, LoadsWithoutErrorsOrWarnings) {
    ASSERT_EQ(loaded, 1);
    // Comparing with an empty vector, not just checking for emptiness, makes a failure print the
    // recorded messages.
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    // Index 0 is the one library this manager has loaded. The number has to agree with the count
    // of distinct names in the table, so a new material needs a row there and a change to both
    // counts.
    EXPECT_EQ(manager.getNumMaterials(0), 47);
    EXPECT_EQ(manager.isLibraryEditable(0), 0);
}

TEST_F(CoreMaterialLibraryTest, EveryBuiltInMaterialHasItsShaderInputsStatesAndParameters) {
    ASSERT_EQ(loaded, 1);
    for (const CoreMaterialCase &test : coreMaterialCases()) {
        SCOPED_TRACE(test.name);
        Material *material = manager.findMaterial(test.name);
        ASSERT_NE(material, nullptr);
        // Asked for the row's own pass, so render_query is checked once for each of its two
        // shaders.
        EXPECT_NE(material->getAmbientShader(test.pass), nullptr);
        for (const char *texture : test.textures) {
            int num = material->findTexture(texture);
            // Fatal because the index is used in the next two calls and a negative one means that
            // the texture was not found. For states and parameters the index is not used further,
            // so those checks let the loop go on and report every missing name.
            ASSERT_GE(num, 0) << texture;
            EXPECT_EQ(material->getTextureType(num), Material::TEXTURE_PROCEDURAL) << texture;
            EXPECT_EQ(material->isTextureHidden(num), 0) << texture;
        }
        for (const char *state : test.states)
            EXPECT_GE(material->findState(state), 0) << state;
        for (const char *parameter : test.parameters)
            EXPECT_GE(material->findParameter(parameter), 0) << parameter;
    }
    // The set merges the two render_query rows, so 48 rows give 47 names. Every row was found
    // above, so this ties the table to the number of materials in the library.
    std::set<std::string> names;
    for (const CoreMaterialCase &test : coreMaterialCases())
        names.insert(test.name);
    EXPECT_EQ(names.size(), 47u);
    // Looked at again after the lookups, since asking for shaders, textures, states and parameters
    // must not log a problem either.
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Each name the post passes set through their name caches is declared by some material.
TEST_F(CoreMaterialLibraryTest, DeclaresEveryNameThePostPassesSet) {
    ASSERT_EQ(loaded, 1);
    // Takes the lookup as a pointer to a member function, so one loop serves parameters and
    // states. It stops at the first material that answers an index of zero or more; which material
    // declares the name does not matter here.
    auto declared = [&](const char *name, int (Material::*find)(const char *) const) {
        for (int i = 0; i < manager.getNumMaterials(0); i++) {
            if ((manager.getMaterial(0, i)->*find)(name) >= 0)
                return true;
        }
        return false;
    };
    for (const char *name : post_slots::parameter_names)
        EXPECT_TRUE(declared(name, &Material::findParameter)) << name;
    for (const char *name : post_slots::state_names)
        EXPECT_TRUE(declared(name, &Material::findState)) << name;
}

// Walks every combination of the material's state values and collects the shaders answered.
std::set<Shader *> coreMaterialShadersOverStates(Material *material, int pass, int state) {
    // The recursion goes one state deeper per call, and past the last state the material is asked
    // for its shader under the values set on the way down. A material without states comes here at
    // once and yields a single shader.
    if (state == material->getNumStates())
        return {material->getAmbientShader(pass)};
    // A switch has as many values as items; a state of another type has two, 0 and 1. A switch of
    // three items followed by a two-valued state gives 3 * 2 = 6 combinations.
    int values = material->getStateType(state) == Material::STATE_SWITCH
                     ? material->getStateSwitchNumItems(state)
                     : 2;
    std::set<Shader *> shaders;
    for (int value = 0; value < values; value++) {
        // Must come before the recursive call, because the shader answered at the bottom depends
        // on the values the material holds at that moment.
        material->setState(state, value);
        std::set<Shader *> more = coreMaterialShadersOverStates(material, pass, state + 1);
        shaders.insert(more.begin(), more.end());
    }
    // Leaves the state at 0, not at the value it had before the walk, so the material ends with
    // all the walked states at 0.
    material->setState(state, 0);
    return shaders;
}

TEST_F(CoreMaterialLibraryTest, EveryCombinationOfStateValuesHasAShaderOfItsOwn) {
    ASSERT_EQ(loaded, 1);
    for (const CoreMaterialCase &test : coreMaterialCases()) {
        SCOPED_TRACE(test.name);
        Material *material = manager.findMaterial(test.name);
        ASSERT_NE(material, nullptr);
        // Starts at 1 so that a material without states needs exactly one shader. The product
        // follows the same rule for the number of values as the walk does, and the two have to be
        // changed together; seven two-valued states, for example, would need 2^7 = 128 shaders.
        size_t combinations = 1;
        for (int i = 0; i < material->getNumStates(); i++) {
            combinations *= material->getStateType(i) == Material::STATE_SWITCH
                                ? size_t(material->getStateSwitchNumItems(i))
                                : 2u;
        }
        std::set<Shader *> shaders = coreMaterialShadersOverStates(material, test.pass, 0);
        // The walk returns a set, so two combinations that share a shader make it smaller than the
        // product.
        EXPECT_EQ(shaders.size(), combinations);
        // The size alone would miss one combination without a shader, because a single null counts
        // as one more distinct element.
        EXPECT_EQ(shaders.count(nullptr), 0u);
    }
}

// A light material with the defines expected of the chosen record while shadows are received and
// while they are not. The strings are compared whole, leading comma included.
struct CoreLightCase {
    const char *name;
    int pass;
    // The record's defines with and without the light's shadow (an element without defines of
    // its own gives its variant words each after a comma).
    const char *shadowed;
    const char *plain;
};

TEST_F(CoreMaterialLibraryTest, ShadowedLightsSwitchBetweenTheirShadowAndPlainShaders) {
    ASSERT_EQ(loaded, 1);
    const CoreLightCase cases[] = {
        {"render_light_omni", Material::PASS_LIGHT_OMNI, ",SHADOW", ",NO_SHADOW"},
        {"render_light_proj", Material::PASS_LIGHT_PROJ, ",SHADOW", ",NO_SHADOW"},
        {"render_light_world", Material::PASS_LIGHT_WORLD, ",SHADOW", ",NO_SHADOW"},
    };
    for (const CoreLightCase &test : cases) {
        SCOPED_TRACE(test.name);
        Material *material = manager.findMaterial(test.name);
        ASSERT_NE(material, nullptr);
        // The setting belongs to one pass of the material, so it is changed for the pass whose
        // shader is then asked for.
        material->setLightReceiveShadow(test.pass, 1);
        EXPECT_EQ(chosenDefines(material, test.pass), test.shadowed);
        // Turning shadows off has to select another existing record; if the material merely
        // stopped answering a shader, chosenDefines would return "(none)" and the check would
        // fail.
        material->setLightReceiveShadow(test.pass, 0);
        EXPECT_EQ(chosenDefines(material, test.pass), test.plain);
        material->setLightReceiveShadow(test.pass, 1);
    }
}

// The light passes read the view's buffers and the light's own textures by their types.
TEST_F(CoreMaterialLibraryTest, LightMaterialsTakeTheirInputsByType) {
    ASSERT_EQ(loaded, 1);
    // The view buffers that all five light materials read; each case below adds only the textures
    // of the light itself.
    const char *const deferred[] = {"deferred_depth", "deferred_color", "deferred_normal"};
    const struct {
        const char *name;
        std::vector<const char *> textures;
    } cases[] = {
        {"render_light_spot", {}},
        {"render_light_omni", {"light_image", "light_color", "light_depth"}},
        {"render_light_proj", {"light_image", "light_color", "light_depth"}},
        {"render_light_world", {"light_color", "light_depth"}},
        {"render_light_prob", {}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        Material *material = manager.findMaterial(test.name);
        ASSERT_NE(material, nullptr);
        // A fresh copy for each case, so that the textures of one light do not pile up in the list
        // of the next.
        std::vector<const char *> textures(std::begin(deferred), std::end(deferred));
        textures.insert(textures.end(), test.textures.begin(), test.textures.end());
        // The count together with the lookups below rules out extra inputs. The omni light needs 3
        // + 3 = 6 textures, the world light 3 + 2 = 5 and the spot light just the 3 shared ones.
        EXPECT_EQ(material->getNumTextures(), int(textures.size()));
        for (const char *type : textures) {
            int num = material->findTexture(type);
            ASSERT_GE(num, 0) << type;
            // In these materials a texture carries the name of its type, so the same word finds
            // the texture by name and the expected type through findTextureType. A texture with
            // the right name but declared as another type, such as procedural, fails here.
            EXPECT_EQ(material->getTextureType(num), Material::findTextureType(type)) << type;
        }
    }
}

} // namespace
