// The OpenGL render object over the recording driver: what it requires and finds by version
// and extension list, its log lines, its shader defines, its switches, and the formats and
// flags of its frame textures and targets (made through the null factory, which keeps them).

#include "render/gl/GLRender.h"

#include "math/Projection.h"
#include "render/core/NULLTexture.h"
#include "render/core/RenderManagedMesh.h"
#include "render/gl/GLExt.h"
#include "render/resources/Mesh.h"
#include "render/resources/TextureRender.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/gl/GLRecorder.h"
#include "tests/render/gl/GLRenderLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using GLRecorder::driver;
using Lines = std::vector<std::string>;

// The base fixture is set up first and torn down last. Between them, a test describes its driver
// through setDriver or the driver fields, and makeGL then builds a render object that reads those
// values. The render object and the recorder scope live in the fixture, so what one test sets in
// them does not outlast it.
class GLRenderTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        recorder = std::make_unique<GLRecorderScope>();
    }
    // The render object publishes the driver's strings; they go back to what they were.
    void TearDown() override {
        // The render object goes first, so that its destructor runs while the recorder scope is
        // still alive. For a test that has already dropped it this does nothing.
        dropGL();
        recorder.reset();
        clearGLReports();
        NULLBackEndFixture::TearDown();
    }

    // The driver of the given version and extensions.
    void setDriver(int major, int minor, Lines extensions = {}) {
        // These values are only stored. They count from the next makeGL on, so a test has to call
        // this before it builds the render object.
        driver.integers[GL_MAJOR_VERSION] = major;
        driver.integers[GL_MINOR_VERSION] = minor;
        // The list replaces the one held before; without the argument the driver lists no
        // extension at all, and only its version speaks for what it has.
        driver.extensions = extensions;
    }
    GLRender &makeGL() {
        // The old object must be gone before the new one is built: on its way out it writes its
        // switches back into the console variables, and assigning over it would do that after the
        // new one had started.
        dropGL();
        // The version and extension list may have changed since the last call, so the extension
        // layer is initialised again before the constructor asks it. The log is cleared after
        // that, which makes the constructor's first line the first line the tests see.
        GLExt::init();
        log.clear();
        gl_render = std::make_unique<GLRender>();
        // The global is a plain pointer and owns nothing; gl_render keeps the object, and dropGL
        // clears both together.
        engine_globals.render = gl_render.get();
        return *gl_render;
    }
    void dropGL() {
        // The destructor runs while the global still points to the object, and the global is
        // cleared afterwards. A second call finds nothing to delete and is harmless.
        gl_render.reset();
        engine_globals.render = nullptr;
    }
    // Picks the extensions out of the log by kind, "required" or "optional", in the order they
    // were logged. As makeGL clears the log, they are those of the latest render object.
    Lines found(const char *kind) const { return foundExtensions(log, kind); }

    std::unique_ptr<GLRecorderScope> recorder;
    std::unique_ptr<GLRender> gl_render;
};

// The comparison is between vectors, so the order counts as well: it is the order in which the
// constructor checks them. The list is the same for each version, whether an extension comes with
// the version or from the driver's list.
const Lines REQUIRED = {
    "GL_ARB_map_buffer_range",          "GL_ARB_vertex_array_object", "GL_ARB_draw_instanced",
    "GL_ARB_draw_elements_base_vertex", "GL_ARB_transform_feedback",  "GL_ARB_half_float_vertex",
    "GL_ARB_half_float_pixel",          "GL_ARB_framebuffer_object",  "GL_ARB_texture_multisample",
    "GL_ARB_uniform_buffer_object",     "GL_ARB_geometry_shader4",
};

// A driver and what the constructor has to find on it. The required extensions are not in the
// table, as they are the same for each row.
struct VersionCase {
    int major;
    int minor;
    Lines extensions;
    Lines optional; // found, in the order of the check
};

class GLRenderVersions : public GLRenderTest, public testing::WithParamInterface<VersionCase> {};

// Only drivers that satisfy the constructor belong in this table. One that lacks a requirement
// ends the program, which the GLRenderFatal cases cover.
TEST_P(GLRenderVersions, FindEveryRequiredAndTheOptionalOnesTheDriverHas) {
    const VersionCase &test = GetParam();
    setDriver(test.major, test.minor, test.extensions);
    makeGL();
    EXPECT_EQ(found("required"), REQUIRED);
    EXPECT_EQ(found("optional"), test.optional);
}

// The rows show the version standing in for the list. RGTC compression is found with an empty list
// at 3.2, while 3.3 adds dual source blending and bit encoding, and 4.3 adds tessellation, sample
// shading, compute shaders and gpu_shader5. S3TC belongs to no core version, so it is found only
// where the driver lists it.
INSTANTIATE_TEST_SUITE_P(
    Table, GLRenderVersions,
    testing::Values(VersionCase{3, 2, {}, {"GL_ARB_texture_compression_rgtc"}},
                    VersionCase{3,
                                3,
                                {},
                                {"GL_ARB_blend_func_extended", "GL_ARB_shader_bit_encoding",
                                 "GL_ARB_texture_compression_rgtc"}},
                    VersionCase{4,
                                3,
                                {"GL_EXT_texture_compression_s3tc"},
                                {"GL_ARB_blend_func_extended", "GL_ARB_tessellation_shader",
                                 "GL_ARB_shader_bit_encoding", "GL_ARB_sample_shading",
                                 "GL_ARB_compute_shader", "GL_ARB_gpu_shader5",
                                 "GL_EXT_texture_compression_s3tc",
                                 "GL_ARB_texture_compression_rgtc"}},
                    // A 3.0 driver that lists what 3.1 and 3.2 bring, and one optional extension.
                    VersionCase{3,
                                0,
                                {"GL_ARB_map_buffer_range", "GL_ARB_draw_instanced",
                                 "GL_ARB_draw_elements_base_vertex", "GL_ARB_texture_multisample",
                                 "GL_ARB_uniform_buffer_object", "GL_ARB_geometry_shader4",
                                 "GL_ARB_sample_shading"},
                                {"GL_ARB_sample_shading", "GL_ARB_texture_compression_rgtc"}}));

// A driver that falls short in one respect. The message is a regular expression matched against
// what the dying process prints, which is why its parentheses are escaped.
struct FatalCase {
    int major;
    int minor;
    Lines extensions;
    GLint units;
    GLint buffers;
    const char *message;
};

class GLRenderFatal : public GLRenderTest, public testing::WithParamInterface<FatalCase> {};

TEST_P(GLRenderFatal, EndsTheProgramWithTheMessage) {
    const FatalCase &test = GetParam();
    setDriver(test.major, test.minor, test.extensions);
    driver.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = test.units;
    driver.integers[GL_MAX_DRAW_BUFFERS] = test.buffers;
    // The death test runs makeGL in a child process. The parent never holds a render object here,
    // and the child's log and globals are lost with it.
    EXPECT_DEATH(makeGL(), test.message);
}

// Each row gets past the checks before the one it fails. The first lists extensions but not
// multisampled textures, and the second lists none, so the first one checked is named. 15 units
// are one short of 16; the last row has exactly 16, passes that check and then fails with 3
// buffers against 4.
INSTANTIATE_TEST_SUITE_P(
    Table, GLRenderFatal,
    testing::Values(
        FatalCase{3,
                  0,
                  {"GL_ARB_map_buffer_range", "GL_ARB_draw_instanced",
                   "GL_ARB_draw_elements_base_vertex", "GL_ARB_uniform_buffer_object",
                   "GL_ARB_geometry_shader4"},
                  32,
                  8,
                  "GLRender::require_extension\\(\\): required extension "
                  "GL_ARB_texture_multisample is not supported"},
        FatalCase{3,
                  0,
                  {},
                  32,
                  8,
                  "GLRender::require_extension\\(\\): required extension "
                  "GL_ARB_map_buffer_range is not supported"},
        FatalCase{3,
                  2,
                  {},
                  15,
                  8,
                  "GLRender::GLRender\\(\\): required number of textures 16 is not supported"},
        FatalCase{3,
                  2,
                  {},
                  16,
                  3,
                  "GLRender::GLRender\\(\\): required number of buffers 4 is not supported"}));

// The strings are distinctive, so that a line or variable filled from the wrong query shows up in
// the comparison.
TEST_F(GLRenderTest, LogsTheDriverAndPublishesItsStrings) {
    driver.vendor = "Mesa";
    driver.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    driver.version = "4.5 (Core Profile) Mesa 22.3.6";
    driver.shading_language = "4.50";
    driver.extensions = {"GL_ARB_gpu_shader5", "GL_KHR_debug"};
    driver.integers[GL_CONTEXT_PROFILE_MASK] = GL_CONTEXT_CORE_PROFILE_BIT;
    // The line names the flags in an order of its own: robust access comes before debug, although
    // the debug bit is the lower of the two.
    driver.integers[GL_CONTEXT_FLAGS] =
        GL_CONTEXT_FLAG_DEBUG_BIT | GL_CONTEXT_FLAG_ROBUST_ACCESS_BIT_ARB;
    makeGL();
    Lines messages = log.texts("m");
    // Taking five elements from the front relies on the constructor logging at least that many
    // messages. The extension lines between this block and the last one are left to the version
    // tests.
    Lines start(messages.begin(), messages.begin() + 5);
    EXPECT_EQ(start, (Lines{"---- Render ----\n", "OpenGL vendor:   Mesa\n",
                            "OpenGL renderer: llvmpipe (LLVM 15.0.6, 256 bits)\n",
                            "OpenGL version:  4.5 (Core Profile) Mesa 22.3.6\n",
                            "OpenGL flags:    Core Profile/Robust Access/Debug Context\n"}));
    // The limits are not set in this test, so the values are the ones the recording driver starts
    // with. Changing those defaults changes what is expected here.
    Lines end(messages.end() - 5, messages.end());
    EXPECT_EQ(end, (Lines{"Shading language:        4.50\n", "Maximum texture size:    8192\n",
                          "Maximum texture units:   32\n", "Maximum texture renders: 8\n", "\n"}));
    // The console variables are read after construction, while the render object is still alive.
    EXPECT_STREQ(consoleVariable<ConsoleVariableString>("gl_render_vendor").get()->get(), "Mesa");
    EXPECT_STREQ(consoleVariable<ConsoleVariableString>("gl_render_shading_language").get()->get(),
                 "4.50");
    // Each name is followed by a space, the last one too, so the published string ends in a space.
    EXPECT_STREQ(consoleVariable<ConsoleVariableString>("gl_render_extensions").get()->get(),
                 "GL_ARB_gpu_shader5 GL_KHR_debug ");
}

TEST_F(GLRenderTest, UsesTheOpenGLClipSpaceWhateverWasSelectedBefore) {
    // Another projection is selected first, so that the check cannot pass merely because the
    // OpenGL one was already in place.
    setD3D9Projection();
    makeGL();
    EXPECT_EQ(apiProjection, &glProjection);
}

TEST_F(GLRenderTest, AContextWithoutProfileOrFlagBitsLogsNoFlagsLine) {
    // The profile mask and the context flags are left as the recording driver has them, with no
    // bit set by the test.
    makeGL();
    // Searching backwards from position 0 can match only at the start of the text, so a result of
    // 0 means that the line begins with the prefix; otherwise the result is npos.
    for (const std::string &text : log.texts("m"))
        EXPECT_NE(text.rfind("OpenGL flags:", 0), 0u) << text;
}

// The driver's version decides the features, and its shading language string gives the number in
// the last of the fixed defines.
struct DefinesCase {
    int major;
    int minor;
    const char *shading_language;
    const char *expected; // what OpenGL appends to the render core's defines
};

class GLRenderDefines : public GLRenderTest, public testing::WithParamInterface<DefinesCase> {};

// The expected string is built from what the core gives at run time, so a define added to the core
// does not break these rows.
TEST_P(GLRenderDefines, AppendTheVersionAndTheUsableFeatures) {
    const DefinesCase &test = GetParam();
    setDriver(test.major, test.minor);
    driver.shading_language = test.shading_language;
    GLRender &r = makeGL();
    String base;
    // The qualified name calls the core's own version and bypasses the override, which gives the
    // part that the override has to begin with.
    r.Render::getShaderDefines(base);
    String defines;
    r.getShaderDefines(defines);
    EXPECT_EQ(std::string(defines.get()), std::string(base.get()) + test.expected);
}

// The number is the version with its point removed: "1.50" gives 150, and "4.30 NVIDIA" gives 430,
// the rest being ignored. A string without a number gives 0 instead of an error. Of the optional
// features found at 4.3, tessellation and compute shaders add no define here.
INSTANTIATE_TEST_SUITE_P(
    Table, GLRenderDefines,
    testing::Values(
        DefinesCase{3, 2, "1.50",
                    ",OPENGL,HAS_ARB_DRAW_INSTANCED,HAS_ARB_TEXTURE_SNORM,SHADING_LANGUAGE=150"},
        DefinesCase{4, 3, "4.30 NVIDIA",
                    ",OPENGL,HAS_ARB_DRAW_INSTANCED,HAS_ARB_TEXTURE_SNORM,SHADING_LANGUAGE=430,"
                    "USE_ARB_BLEND_FUNC_EXTENDED,USE_ARB_SHADER_BIT_ENCODING,"
                    "USE_ARB_SAMPLE_SHADING,HAS_ARB_GPU_SHADER5"},
        DefinesCase{3, 2, "unknown",
                    ",OPENGL,HAS_ARB_DRAW_INSTANCED,HAS_ARB_TEXTURE_SNORM,SHADING_LANGUAGE=0"}));

// One console variable changed between construction and restart, and the number of shader builds
// the restart must cause.
struct SwitchCase {
    int major; // 3: a 3.2 driver without tessellation; 4: a 4.0 driver with it
    const char *name;
    int value;
    int rebuilds;
};

class GLRenderSwitches : public GLRenderTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(GLRenderSwitches, RebuildTheShadersOnlyWhenASwitchThatMattersChanged) {
    const SwitchCase &test = GetParam();
    // The major version alone picks the driver: 3 becomes 3.2 and 4 becomes 4.0.
    setDriver(test.major, test.major == 3 ? 2 : 0);
    GLRender &r = makeGL();
    // The variable changes only after the render object has taken its settings, so the restart is
    // what meets the new value.
    ScopedVariable variable(test.name, test.value);
    // The counter is compared with its value before the restart, so builds counted earlier do not
    // matter.
    int before = host.shader_builds;
    r.restart();
    EXPECT_EQ(host.shader_builds - before, test.rebuilds);
    // The render object writes its switches back when it is destroyed. Dropping it here lets the
    // scoped variable, which goes at the end of the function, have the last word.
    dropGL();
}

// What counts is the value in effect. Switching tessellation off changes nothing on 3.2, which
// lacks it, but costs one rebuild on 4.0. Asking for compute shaders on 3.2 has no effect either,
// and error skipping has no bearing on shaders.
INSTANTIATE_TEST_SUITE_P(
    Table, GLRenderSwitches,
    testing::Values(SwitchCase{3, "gl_render_use_arb_tessellation_shader", 0, 0},
                    SwitchCase{4, "gl_render_use_arb_tessellation_shader", 0, 1},
                    SwitchCase{3, "gl_render_use_arb_draw_instanced", 0, 1},
                    SwitchCase{3, "gl_render_use_arb_uniform_buffer_object", 1, 1},
                    SwitchCase{3, "gl_render_use_arb_compute_shader", 1, 0},
                    SwitchCase{3, "gl_render_skip_errors", 1, 0}));

// A switch, the value it is given before the restart, and whether the meshes must be read from
// their files again.
struct ReloadCase {
    const char *name;
    int value;
    bool reloads;
};

// A mesh the render manager holds, with a surface added after it was read: a reload reads the
// file again and loses that surface. Skinned meshes are made with or without transform
// feedback, so only its switch reloads the meshes.
TEST_F(GLRenderTest, TheTransformFeedbackSwitchReloadsTheMeshes) {
    // The second row sets the value already in effect, so nothing is reloaded. The third is a
    // switch that does rebuild the shaders, as the table above shows, and must still leave the
    // meshes alone.
    const ReloadCase cases[] = {
        {"gl_render_use_arb_transform_feedback", 1, true},
        {"gl_render_use_arb_transform_feedback", 0, false},
        {"gl_render_use_arb_draw_instanced", 0, false},
    };
    // The file holds one surface and the loaded mesh is given a second. A count of 1 after the
    // restart therefore means the file was read again, and 2 that the mesh was kept.
    Mesh written;
    written.addBoxSurface(vec3(1.0f, 1.0f, 1.0f));
    int n = 0;
    for (const ReloadCase &c : cases) {
        // A file of its own per case, as the manager keeps its entry by name.
        std::string file =
            testing::TempDir() + "velorin-gl-reload-" + std::to_string(n++) + ".mesh";
        // The file has to stay on disk until the restart is over, because a reload reads it again.
        ASSERT_TRUE(written.save(file.c_str()));
        GLRender &r = makeGL();
        RenderSharedPtr<Mesh> mesh = manager.loadMesh(file.c_str(), 0);
        ASSERT_NE(mesh.getForce(), nullptr) << c.name;
        mesh.getForce()->addBoxSurface(vec3(2.0f, 2.0f, 2.0f));
        ScopedVariable variable(c.name, c.value);
        r.restart();
        // The handle keeps what it resolved for the frame; the entry holds what is loaded now.
        EXPECT_EQ(mesh.getEntry()->getResource()->getNumSurfaces(), c.reloads ? 1 : 2)
            << c.name << " " << c.value;
        // The render writes its switches back when it goes: before the variable is restored.
        dropGL();
        // Removed only when the render object is gone and the count has been checked. A failed
        // ASSERT above leaves the file behind.
        std::remove(file.c_str());
    }
}

// Follows one switch through its whole path: from the variable into the render object at restart,
// and back into the variable at destruction.
TEST_F(GLRenderTest, TheAppliedSwitchesGoBackIntoTheirVariables) {
    GLRender &r = makeGL();
    ScopedVariable variable("gl_render_use_arb_transform_feedback", 1);
    r.restart();
    // The variable is overwritten with 0 after the value 1 was applied. Without that the final
    // check would pass even if the destructor wrote nothing, as the variable would still hold 1.
    EXPECT_EQ(r.getTransforming(), 1);
    *consoleVariable<ConsoleVariable<int>>("gl_render_use_arb_transform_feedback").get() = 0;
    // The write back happens here, before the scoped variable restores the value from before the
    // test.
    dropGL();
    EXPECT_EQ(*consoleVariable<ConsoleVariable<int>>("gl_render_use_arb_transform_feedback").get(),
              1);
}

} // namespace

namespace {

// What a creator made: a texture's type, format and flags, or a target's type and flags.
struct Made {
    // A creator that returned null is described with -1, which no expected row uses, so it fails
    // the comparison instead of crashing.
    int texture; // 1: a texture, 0: a render target
    int type;
    int format;
    int flags;
    // The format takes part for targets too, but there it is 0 on both sides.
    bool operator==(const Made &other) const {
        return texture == other.texture && type == other.type && format == other.format &&
               flags == other.flags;
    }
};

// GoogleTest finds this by the argument's namespace and uses it in failure messages. Flags are
// printed in hexadecimal to match the table, and the stream is set back to decimal for whatever
// follows.
void PrintTo(const Made &made, std::ostream *os) {
    *os << (made.texture ? "texture" : "target") << " type " << made.type << " format "
        << made.format << " flags 0x" << std::hex << made.flags << std::dec;
}

// Takes ownership: the properties are copied out first and the texture is then deleted, so the
// caller must not use it again. Deleting null is harmless.
Made describe(Texture *texture) {
    Made made = texture ? Made{1, texture->getType(), texture->getFormat(), texture->getFlags()}
                        : Made{-1, 0, 0, 0};
    delete texture;
    return made;
}

// Takes ownership in the same way as the overload for textures.
Made describe(TextureRender *target) {
    Made made = target ? Made{0, target->getType(), 0, target->getFlags()} : Made{-1, 0, 0, 0};
    delete target;
    return made;
}

// The settings in the order hdr, shaders, d32f, rgb10a2, samples, which the constants below rely
// on.
struct FrameSettings {
    int hdr;
    int shaders;
    int d32f;
    int rgb10a2;
    // The test tells only 4 from the rest: any other number gives a window without multisampling.
    int samples; // the window's
};

struct CreatorCase {
    const char *name;
    FrameSettings settings;
    // Calls one creator and describes its result at once, so the object is deleted while the
    // render object that made it is still alive.
    std::function<Made(GLRender &)> create;
    Made expected;
};

// The suite passes no name generator, so this is how a failing row is told from the others.
void PrintTo(const CreatorCase &c, std::ostream *os) {
    *os << c.name;
}

constexpr int T2D = Texture::TEXTURE_2D;
constexpr int TCUBE = Texture::TEXTURE_CUBE;
constexpr int TARRAY = Texture::TEXTURE_2D_ARRAY;
constexpr int R2D = TextureRender::TEXTURE_RENDER_2D;
constexpr int RGBA8 = Texture::FORMAT_RGBA8;
constexpr int RGBA16F = Texture::FORMAT_RGBA16F;
constexpr int RGB10A2 = Texture::FORMAT_RGB10A2;
// The usual starting point: shader setting 1 and everything else off. The constants below change
// one setting each, except for the combined multisample ones.
constexpr FrameSettings PLAIN = {0, 1, 0, 0, 0};
constexpr FrameSettings HDR = {1, 1, 0, 0, 0};
constexpr FrameSettings HIGH = {0, 2, 0, 0, 0};
constexpr FrameSettings D32F = {0, 1, 1, 0, 0};
constexpr FrameSettings RGB10 = {0, 1, 0, 1, 0};
constexpr FrameSettings MS4 = {0, 1, 0, 0, 4};
constexpr FrameSettings MS4_HDR = {1, 1, 0, 0, 4};
// Turns on the D32F depth setting along with RGB10A2, so one row checks both choices in the same
// target.
constexpr FrameSettings MS4_RGB10 = {0, 1, 1, 1, 4};

class GLRenderCreators : public GLRenderTest, public testing::WithParamInterface<CreatorCase> {};

// The expected flags are written as OpenGL's table gives them, in numbers.
TEST_P(GLRenderCreators, MakeTheFormatAndFlagsOfTheSetting) {
    const CreatorCase &test = GetParam();
    // The window and the four variables are in place before the render object is built, so it
    // starts with the settings of the row.
    makeWindow(640, 480,
               App::VIDEO_DEFAULT | (test.settings.samples == 4 ? App::VIDEO_MULTISAMPLE_4 : 0));
    ScopedVariable hdr("render_hdr", test.settings.hdr);
    ScopedVariable shaders("render_shaders", test.settings.shaders);
    ScopedVariable d32f("render_use_d32f", test.settings.d32f);
    ScopedVariable rgb10a2("render_use_rgb10a2", test.settings.rgb10a2);
    GLRender &r = makeGL();
    EXPECT_EQ(test.create(r), test.expected);
    // Dropped before the scoped variables go out of scope, so that nothing the render object
    // writes back can outlive their restoring.
    dropGL();
}

// Rows with the same creator show what a setting changes. Four window samples add 0x200000 to the
// deferred texture. The screen target has 0x10500, or 0x10600 with D32F; with four samples it gets
// 0x1000 and one colour flag, 0x2 plain, 0x10 for HDR or 0x4 for RGB10A2. The deferred light
// texture is RGBA16F with HDR on or off.
INSTANTIATE_TEST_SUITE_P(
    Table, GLRenderCreators,
    testing::Values(
        CreatorCase{"Deferred",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureDeferred(64, 32)); },
                    {1, T2D, RGBA8, 0x870}},
        CreatorCase{"DeferredMS4",
                    MS4,
                    [](GLRender &r) { return describe(r.createTextureDeferred(64, 32)); },
                    {1, T2D, RGBA8, 0x870 | 0x200000}},
        CreatorCase{"DeferredLightHDR",
                    HDR,
                    [](GLRender &r) { return describe(r.createTextureDeferredLight(64, 32)); },
                    {1, T2D, RGBA16F, 0x870}},
        CreatorCase{"DeferredLightLDR",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureDeferredLight(64, 32)); },
                    {1, T2D, RGBA16F, 0x870}},
        CreatorCase{"TargetDeferred",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureRenderDeferred(64, 32)); },
                    {0, R2D, 0, 0x10500}},
        CreatorCase{"TargetDeferredD32F",
                    D32F,
                    [](GLRender &r) { return describe(r.createTextureRenderDeferred(64, 32)); },
                    {0, R2D, 0, 0x10600}},
        CreatorCase{"TargetScreenMS4",
                    MS4,
                    [](GLRender &r) { return describe(r.createTextureRenderScreen(64, 32)); },
                    {0, R2D, 0, 0x10500 | 0x2 | 0x1000}},
        CreatorCase{"TargetScreenMS4HDR",
                    MS4_HDR,
                    [](GLRender &r) { return describe(r.createTextureRenderScreen(64, 32)); },
                    {0, R2D, 0, 0x10500 | 0x10 | 0x1000}},
        CreatorCase{"TargetScreenMS4RGB10D32F",
                    MS4_RGB10,
                    [](GLRender &r) { return describe(r.createTextureRenderScreen(64, 32)); },
                    {0, R2D, 0, 0x10600 | 0x4 | 0x1000}},
        CreatorCase{"ScreenLDRRGB10",
                    RGB10,
                    [](GLRender &r) { return describe(r.createTextureScreenLDR(64, 32)); },
                    {1, T2D, RGB10A2, 0x1070}},
        CreatorCase{"OcclusionSampleHigh",
                    HIGH,
                    [](GLRender &r) { return describe(r.createTextureOcclusionSample(64, 32)); },
                    {1, T2D, Texture::FORMAT_RGBA32F, 0x870}},
        CreatorCase{"OcclusionSampleMedium",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureOcclusionSample(64, 32)); },
                    {1, T2D, RGBA16F, 0x870}},
        CreatorCase{"OcclusionAmbientHigh",
                    HIGH,
                    [](GLRender &r) { return describe(r.createTextureOcclusionAmbient(64, 32)); },
                    {1, T2D, Texture::FORMAT_RG32F, 0x870}},
        CreatorCase{"Volumetric",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureVolumetric(64, 32)); },
                    {1, T2D, RGBA8, 0x1780}},
        CreatorCase{"ShadowDepthOmniHigh",
                    HIGH,
                    [](GLRender &r) { return describe(r.createTextureShadowDepthOmni(128)); },
                    {1, TARRAY, Texture::FORMAT_D24, 0x1001070}},
        CreatorCase{"ShadowDepthOmniMedium",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureShadowDepthOmni(128)); },
                    {1, TCUBE, Texture::FORMAT_D24, 0x1001070}},
        CreatorCase{"TargetShadowColorOmni",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureRenderShadowColorOmni(128)); },
                    {0, R2D, 0, 0x100}},
        CreatorCase{"TargetShadowColorProj",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureRenderShadowColorProj(128)); },
                    {0, R2D, 0, 0x100}},
        CreatorCase{"Reflection2DRGB10",
                    RGB10,
                    [](GLRender &r) { return describe(r.createTextureReflection2D(128)); },
                    {1, T2D, RGB10A2, 0x1070}},
        CreatorCase{"ReflectionCubeHDR",
                    HDR,
                    [](GLRender &r) { return describe(r.createTextureReflectionCube(128)); },
                    {1, TCUBE, RGBA16F, 0x1070}},
        CreatorCase{"TargetReflection2D",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureRenderReflection2D(128)); },
                    {0, R2D, 0, 0x500}},
        CreatorCase{"TargetReflectionCubeD32F",
                    D32F,
                    [](GLRender &r) { return describe(r.createTextureRenderReflectionCube(128)); },
                    {0, R2D, 0, 0x600}},
        CreatorCase{"Procedural",
                    PLAIN,
                    [](GLRender &r) {
                        // The format is the caller's choice here and no setting replaces it, so
                        // the RG8 passed in has to come back.
                        return describe(r.createTextureProcedural(64, 32, Texture::FORMAT_RG8));
                    },
                    {1, T2D, Texture::FORMAT_RG8, 0x1070}},
        CreatorCase{"TargetPost",
                    PLAIN,
                    [](GLRender &r) { return describe(r.createTextureRenderPost(64, 32)); },
                    {0, R2D, 0, 0}}));

} // namespace
