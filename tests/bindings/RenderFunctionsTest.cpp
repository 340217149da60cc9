// The engine.render functions from scripts: every setting pair both ways against the Render
// member (generated from the module's own pair table), the feature getters against their
// console variables, the coefficient arrays, procedural rendering and the checked rows.

#include "bindings/render/RenderPairs.h"
#include "tests/bindings/RenderFixture.h"
#include "tests/support/ConsoleVariables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The check() overloads form a set with one entry per kind of accessor pair, and std::visit picks
// among them. A new kind in the pair table does not compile until it has an overload here.
class RenderFunctions : public RenderModuleFixture {
protected:
    // The setter from a script, the getter in C++, and the other way round.
    template <class Set, class Get, class T>
    void roundTrip(const RenderPairRow &row, const RenderAccessors<Set, Get> &pair,
                   const std::string &script_value, const T &native_value) {
        std::string set = std::string("engine.render.set") + row.name;
        std::string get = std::string("engine.render.") +
                          (row.getter == RenderPairRow::IS ? "is" : "get") + row.name;
        EXPECT_EQ(call(set + "(" + script_value + "); return 0;"), "int: 0") << row.name;
        // The expected text comes from the Render member and not from the value passed in, so a
        // setting that the engine adjusts still matches as long as script and C++ report the same.
        EXPECT_EQ(call("return " + get + "();"), infoOf((render.get()->*pair.get)())) << row.name;
        (render.get()->*pair.set)(native_value);
        // A second value, written in C++ this time, must show through the script's getter, so one
        // that kept returning the earlier value would fail.
        EXPECT_EQ(call("return " + get + "();"), infoOf((render.get()->*pair.get)())) << row.name;
    }

    void check(const RenderPairRow &row, const RenderFloatPair &pair) {
        // Both numbers are sums of powers of two, so they pass through script text and float
        // without rounding.
        roundTrip(row, pair, "0.375f", 0.625f);
    }
    void check(const RenderPairRow &row, const RenderIntPair &pair) {
        roundTrip(row, pair, "1", 0);
    }
    void check(const RenderPairRow &row, const RenderVec3Pair &pair) {
        // The components differ from one another, so a swapped pair of them would show.
        roundTrip(row, pair, "vec3(0.25f,0.5f,0.75f)", vec3(0.125f, 0.25f, 0.5f));
    }
    void check(const RenderPairRow &row, const RenderVec4Pair &pair) {
        roundTrip(row, pair, "vec4(0.25f,0.5f,0.75f,1.0f)", vec4(0.5f, 0.25f, 0.125f, 0.75f));
    }
    void check(const RenderPairRow &row, const RenderNamesPair &pair) {
        roundTrip(row, pair, "\"first,second\"", "third");
    }
    // The setter answers the member's result, for no file and for a missing one.
    void check(const RenderPairRow &row, const RenderFilePair &pair) {
        // The file setters return a result, so they are run through value(), which gives main's
        // result even if loading the missing file logs an error. The same name is then given to
        // the member in C++ and the two results are compared.
        std::string set = std::string("engine.render.set") + row.name;
        for (const char *name : {"", "missing.dds"}) {
            std::string result = value("return " + set + "(\"" + name + "\");");
            EXPECT_EQ(result, infoOf((render.get()->*pair.set)(name))) << row.name << name;
        }
        // Setting no file counts as success, and here call() is used, so an error would replace
        // the expected 1.
        EXPECT_EQ(call("return " + set + "(\"\");"), "int: 1") << row.name;
    }
    void check(const RenderPairRow &row, const RenderImagePair &) {
        // The script fills one image, sets it and reads it back into a second, empty one. The
        // three parts of "114" are the setter's 1, the getter's 1 and the depth of 4 that arrived
        // in the second image.
        EXPECT_EQ(call(std::string("Image i = new Image(); i.create3D(4, 4, 4, IMAGE_FORMAT_RGB8);"
                                   "Image o = new Image(); return string(engine.render.set") +
                       row.name + "(i)) + string(engine.render.get" + row.name +
                       "(o)) + o.getDepth();"),
                  "string: \"114\"");
        EXPECT_NE(render->getColorImage(), nullptr);
    }
    // Must exist although it checks nothing, because std::visit needs a call that compiles for
    // each alternative of the variant.
    void check(const RenderPairRow &, const RenderArrayPair &) {} // the coefficient cases
};

TEST_F(RenderFunctions, EverySettingPairRoundTripsThroughItsMember) {
    // Pins the size of the table, so a pair that is added or lost is noticed, and an empty table
    // cannot pass by looping over nothing.
    ASSERT_EQ(renderPairs().size(), 144u);
    for (const RenderPairRow &row : renderPairs())
        std::visit([&](const auto &pair) { check(row, pair); }, row.accessors);
}

TEST_F(RenderFunctions, FeatureGettersReportTheirConsoleVariables) {
    const std::pair<const char *, const char *> features[] = {
        {"getShaders", "render_shaders"},
        {"getTextures", "render_textures"},
        {"getStereo", "render_stereo"},
        {"getAlphaFade", "render_alpha_fade"},
        {"getReflection", "render_reflection"},
        {"getTranslucent", "render_translucent"},
        {"getDeferred", "render_deferred"},
        {"getParallax", "render_parallax"},
        {"getLightProb", "render_light_prob"},
        {"getOcclusion", "render_occlusion"},
        {"getAuxiliary", "render_auxiliary"},
        {"getRefraction", "render_refraction"},
        {"getMotionBlur", "render_motion_blur"},
        {"getScattering", "render_scattering"},
        {"getVolumetric", "render_volumetric"},
        {"getGlow", "render_glow"},
        {"getDOF", "render_dof"},
        {"getHDR", "render_hdr"},
    };
    // Each variable away from its value, so that a row bound to a neighbour shows.
    std::vector<int> saved;
    // Turns zero into 1 and any other value into 0, so a value of 2 becomes 0. The old values are
    // stored in the order of the table, which the restoring loop relies on.
    for (const auto &[getter, name] : features) {
        int *value = consoleVariable<ConsoleVariable<int>>(name).get();
        saved.push_back(*value);
        consoleVariable<ConsoleVariable<int>>(name).set(*value == 0 ? 1 : 0);
    }
    render->restart();
    // Expects the variable's present value and not the one written above, so a restart that
    // adjusts it does not break the comparison. EXPECT rather than ASSERT lets a failure still
    // reach the restoring loop.
    for (const auto &[getter, name] : features)
        EXPECT_EQ(call(std::string("return engine.render.") + getter + "();"),
                  "int: " + std::to_string(*consoleVariable<ConsoleVariable<int>>(name).get()))
            << getter;
    // Console variables outlive the test, so the old values go back and the render restarts with
    // them.
    for (size_t i = 0; i < saved.size(); i++)
        consoleVariable<ConsoleVariable<int>>(features[i].second).set(saved[i]);
    render->restart();
}

TEST_F(RenderFunctions, CoefficientArraysHoldExactlyNineVectors) {
    // Uses n without declaring it, so a case has to define it first. Element i becomes (i, 0.5,
    // 1), which makes the last of nine read "8 0.5 1".
    const std::string fill = "int a[0]; for(int i = 0; i < n; i++) a.append(vec3(i, 0.5f, 1.0f));";
    struct Case {
        std::string body;
        std::string result;
    };
    // The order matters: the last case only reads, and gets the vectors set by the case before it.
    // Its array starts with 12 elements and must come back with 9, so the getter replaces the
    // contents and does not append.
    const Case cases[] = {
        {"int n = 8;" + fill + "engine.render.setEnvironmentCoefficients(a); return 0;",
         "error: render_set_environment_coefficients(): bad array size\n"},
        {"int n = 10;" + fill + "engine.render.setEnvironmentCoefficients(a); return 0;",
         "error: render_set_environment_coefficients(): bad array size\n"},
        {"int n = 9;" + fill + "a[4] = \"four\"; engine.render.setEnvironmentCoefficients(a);",
         "error: "},
        {"int n = 9;" + fill +
             "engine.render.setEnvironmentCoefficients(a); int b[0];"
             "engine.render.getEnvironmentCoefficients(b);"
             "return string(b.size()) + \" \" + typeinfo(b[8]);",
         "string: \"9 vec3: 8 0.5 1\""},
        {"int n = 12;" + fill +
             "engine.render.getEnvironmentCoefficients(a);"
             "return string(a.size()) + \" \" + typeinfo(a[8]);",
         "string: \"9 vec3: 8 0.5 1\""},
    };
    for (const Case &c : cases) {
        std::string result = call(c.body);
        // Compares only the beginning, so the case with a string among the vectors can ask for an
        // error without fixing its wording.
        EXPECT_EQ(result.substr(0, c.result.size()), c.result) << c.body;
    }
    // The refused calls changed nothing.
    EXPECT_EQ(infoOf(vec3(render->getEnvironmentCoefficients()[8])), "vec3: 8 0.5 1");
}

TEST_F(RenderFunctions, ProceduralsSkipNullsAndRefuseOtherClasses) {
    EXPECT_EQ(call("int a[0]; engine.render.renderProcedurals(a); return 1;"), "int: 1");
    EXPECT_EQ(call("int a[] = (0, 0); engine.render.renderProcedurals(a); return 1;"), "int: 1");
    // rfind() with position 0 looks only at the start, so this asks for an error of any wording.
    std::string node = call("int a[] = (new NodeDummy()); engine.render.renderProcedurals(a);");
    EXPECT_EQ(node.rfind("error: ", 0), 0u) << node;
}

// Checked rows: null images, sizes outside 1 .. the texture limit, numbers outside their lists,
// values that are not finite.
TEST_F(RenderFunctions, BadArgumentsRaiseTheirErrors) {
    const std::string nan = "float z = 0.0f; float nan = z / z;";
    const std::string image = "Image i = new Image();";
    // Each call has a single bad argument, so the message can only be about that one. For the
    // colour the second component is bad, yet the message says argument 1: it counts arguments,
    // not components.
    const std::pair<std::string, std::string> cases[] = {
        {"engine.render.renderImage2D(mat4_identity, mat4_identity, 0, 4, 4, \"\", 0);",
         "Render::renderImage2D(): image is NULL"},
        {image + "engine.render.renderImage2D(mat4_identity, mat4_identity, i, 0, 4, \"\", 0);",
         "Render::renderImage2D(): bad width count 0"},
        {image +
             "engine.render.renderImage2D(mat4_identity, mat4_identity, i, 4, 1048576, \"\", 0);",
         "Render::renderImage2D(): bad height count 1048576"},
        {image + "engine.render.renderImageCube(mat4_identity, vec3_zero, i, -1, \"\", 0);",
         "Render::renderImageCube(): bad size count -1"},
        {nan + "engine.render.setHDRExposure(nan);",
         "Render::setHDRExposure(): argument 1 is not finite"},
        {nan + "engine.render.setFadeColor(vec4(1.0f, nan, 0.0f, 1.0f));",
         "Render::setFadeColor(): argument 1 is not finite"},
        {"engine.render.getColorTextureImage(0);", "Render::getColorTextureImage(): image is NULL"},
    };
    // The added return is reached only if nothing was refused; the result would then be "int: 0"
    // and not the error.
    for (const auto &[body, error] : cases)
        EXPECT_EQ(call(body + "return 0;"), "error: " + error + "\n") << body;
    // Within the limit the null back end renders and reads back nothing.
    EXPECT_EQ(call(image + "engine.render.renderImage2D(mat4_identity, mat4_identity, i, 4096, "
                           "1, \"\", 0); return i.isLoaded();"),
              "int: 0");
}

} // namespace
