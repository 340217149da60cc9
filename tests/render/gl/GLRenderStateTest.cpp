// The OpenGL render state over the recording driver: the calls each sequence of setters makes,
// redundant requests making none.

#include "render/gl/GLRenderState.h"

#include "math/MathLib.h"
#include "render/core/NULLShader.h"
#include "render/core/NULLTexture.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLRender.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/render/gl/GLFakeTexture.h"
#include "tests/render/gl/GLRecorder.h"
#include "tests/render/gl/GLRenderLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using GLRecorder::driver;
using Lines = std::vector<std::string>;

// Shared base of the fixtures below: it puts a real GLRender on top of the recording driver, so a
// test compares the exact list of OpenGL calls instead of pixels. Tests call makeState()
// themselves, because some must first set up the driver or a render variable.
class GLRenderStateTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        recorder = std::make_unique<GLRecorderScope>();
    }
    void TearDown() override {
        // The render goes first, while the recorder it was built on still exists; the global
        // pointer is then cleared so that nothing reaches a destroyed render. The base fixture,
        // set up first, is torn down last.
        gl_render.reset();
        engine_globals.render = nullptr;
        recorder.reset();
        clearGLReports();
        NULLBackEndFixture::TearDown();
    }

    // A render on the recording driver with the units given, its calls so far forgotten.
    GLRenderState &makeState(int units = 32) {
        // The driver's answers must be in place before GLExt::init() and the render's constructor
        // run.
        driver.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = units;
        GLExt::init();
        gl_render = std::make_unique<GLRender>();
        engine_globals.render = gl_render.get();
        // Start-up makes calls of its own; dropping them lets the expected lists begin with the
        // first setter of the test.
        driver.calls.clear();
        // The state belongs to gl_render, so the reference is good until TearDown or the next
        // makeState().
        return *static_cast<GLRenderState *>(gl_render->getState());
    }

    // Declared before the render, so that even the implicit destruction, which runs in reverse
    // order, destroys the render first.
    std::unique_ptr<GLRecorderScope> recorder;
    std::unique_ptr<GLRender> gl_render;
};

// One row of the table: the setters to run on a fresh state and the complete list of calls they
// must make, in order.
struct StateCase {
    const char *name;
    std::function<void(GLRenderState &)> steps;
    Lines expected;
};

class GLRenderStateCalls : public GLRenderStateTest,
                           public testing::WithParamInterface<StateCase> {};

TEST_P(GLRenderStateCalls, AreThoseOfTheChangesOnly) {
    GLRenderState &state = makeState();
    GetParam().steps(state);
    // The whole list is compared, so an extra call, a missing one or a changed order fails the
    // case.
    EXPECT_EQ(driver.calls, GetParam().expected);
}

const StateCase STATE_CASES[] = {
    {"BlendOffCachesZeroSoTheSamePairTurnsItOnAgain",
     [](GLRenderState &s) {
         // Factors 2 and 3 become GL_ONE and GL_SRC_COLOR. The alpha source factor is GL_ONE
         // whatever the colour's, while alpha's destination factor follows the colour's.
         s.setBlendFunc(2, 3);
         // A zero in either place means off: blending is disabled and the pair falls back to
         // GL_ONE, GL_ZERO, whatever the other factor was. The repeat on the next line makes no
         // call.
         s.setBlendFunc(5, 0);
         s.setBlendFunc(5, 0);
         // Blending was turned off with 5 as the source factor, yet 5, 6 sends both the pair and
         // the enable, since the cache held zeros and not 5. The second 5, 6 is silent.
         s.setBlendFunc(5, 6);
         s.setBlendFunc(5, 6);
     },
     {call("glBlendFuncSeparate", GL_ONE, GL_SRC_COLOR, GL_ONE, GL_SRC_COLOR),
      call("glEnable", GL_BLEND), call("glDisable", GL_BLEND),
      call("glBlendFuncSeparate", GL_ONE, GL_ZERO, GL_ONE, GL_ZERO),
      call("glBlendFuncSeparate", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
           GL_ONE_MINUS_SRC_ALPHA),
      call("glEnable", GL_BLEND)}},
    {"DualSourceFactorsAndFactorsOutsideTheTable",
     [](GLRenderState &s) {
         s.setBlendFunc(13, 14);
         // Valid factors end at 14. Neither 15 nor -1 makes a call, so the expected list stops
         // after the pair 13, 14.
         s.setBlendFunc(15, 2);
         s.setBlendFunc(-1, 2);
     },
     {call("glBlendFuncSeparate", GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA, GL_ONE,
           GL_ONE_MINUS_SRC1_ALPHA),
      call("glEnable", GL_BLEND)}},
    {"FrontFaceFlippedTwiceComesBack",
     [](GLRenderState &s) {
         // Three requests make two calls, and the last state is GL_CCW, which is also OpenGL's
         // default.
         s.setFrontFace(2);
         s.setFrontFace(2);
         s.setFrontFace(0);
     },
     {call("glFrontFace", GL_CW), call("glFrontFace", GL_CCW)}},
    {"ScissorOfHalfTheWidthThenOfTheWholeViewport",
     [](GLRenderState &s) {
         s.setViewport(0, 0, 1280, 720);
         // The scissor is given in fractions of the viewport. The whole of it is the starting
         // state, so this makes no call.
         s.setScissor(0.0f, 0.0f, 1.0f, 1.0f);
         // Half of 1280 is 640: the rectangle is sent in pixels, then the test is enabled.
         s.setScissor(0.0f, 0.0f, 0.5f, 1.0f);
         // Covering the whole viewport again disables the test and still sends the full rectangle,
         // 1280 by 720. The repeat after it is silent.
         s.setScissor(0.0f, 0.0f, 1.0f, 1.0f);
         s.setScissor(0.0f, 0.0f, 1.0f, 1.0f);
     },
     {call("glViewport", 0, 0, 1280, 720), call("glScissor", 0, 0, 640, 720),
      call("glEnable", GL_SCISSOR_TEST), call("glDisable", GL_SCISSOR_TEST),
      call("glScissor", 0, 0, 1280, 720)}},
    {"DepthFunctionsSwitchTheTestOnce",
     [](GLRenderState &s) {
         s.setDepthFunc(4);
         // The test is already on after function 4, so going to 5 changes only the comparison.
         s.setDepthFunc(5);
         s.setDepthFunc(5);
         // Function 0 disables the test and puts the comparison back to GL_LESS, the default.
         s.setDepthFunc(0);
         // Functions run from 0 to 8; 9 is ignored and leaves no call.
         s.setDepthFunc(9);
     },
     {call("glDepthFunc", GL_LEQUAL), call("glEnable", GL_DEPTH_TEST),
      call("glDepthFunc", GL_GREATER), call("glDisable", GL_DEPTH_TEST),
      call("glDepthFunc", GL_LESS)}},
    {"CullingSwitchesOnce",
     [](GLRenderState &s) {
         s.setCullFace(1);
         // Going from back to front keeps culling enabled, so only the face is sent; 0 then
         // disables it and returns the face to GL_BACK, and the second 0 does nothing.
         s.setCullFace(2);
         s.setCullFace(0);
         s.setCullFace(0);
     },
     {call("glCullFace", GL_BACK), call("glEnable", GL_CULL_FACE), call("glCullFace", GL_FRONT),
      call("glDisable", GL_CULL_FACE), call("glCullFace", GL_BACK)}},
    {"MasksChangeColourAndDepthApart",
     [](GLRenderState &s) {
         // Every colour bit stays set, so only the depth mask is sent.
         s.setBufferMask(0, RenderState::BUFFER_ALL & ~RenderState::BUFFER_DEPTH);
         // For target 1 the colour bits alone count: its depth bit does not turn depth writes back
         // on, and glColorMaski gets red only. The next request, without the depth bit, is
         // therefore a repeat and makes no call.
         s.setBufferMask(1, RenderState::BUFFER_RED | RenderState::BUFFER_DEPTH);
         s.setBufferMask(1, RenderState::BUFFER_RED);
         // A request for target 4 makes no call.
         s.setBufferMask(4, 0);
     },
     {call("glDepthMask", 0), call("glColorMaski", 1, 1, 0, 0, 0)}},
    {"PolygonModeIsLeftToTheGeometryShaders", [](GLRenderState &s) { s.setPolygonMode(1); }, {}},
    {"ClearCollectsTheBitsOfOneCall",
     [](GLRenderState &s) {
         vec4 colour(0.25f, 0.5f, 0.75f, 1.0f);
         // One colour bit is enough to clear the colour buffer, and the clear value is still sent
         // with all four channels.
         s.clear(RenderState::BUFFER_RED | RenderState::BUFFER_DEPTH, &colour, 1.0f, 0);
         // A null colour clears to zeros. The depth value is not sent because the depth bit is
         // absent.
         s.clear(RenderState::BUFFER_STENCIL | RenderState::BUFFER_COLOR, nullptr, 0.0f, 3);
         // Without any bits not even glClear is called.
         s.clear(0, nullptr, 0.0f, 0);
     },
     {call("glClearColor", 0.25f, 0.5f, 0.75f, 1.0f), call("glClearDepth", 1.0),
      call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT),
      call("glClearColor", 0.0f, 0.0f, 0.0f, 0.0f), call("glClearStencil", 3),
      call("glClear", GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)}},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, GLRenderStateCalls, testing::ValuesIn(STATE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The GPU family comes from the driver's renderer string; "Test Renderer" names none. The units
// (the render's slope) join the factor as well.
struct OffsetCase {
    const char *name;
    const char *renderer;
    int format;
    float factor_scale;
    float units_scale;
};

class GLRenderStateOffsets : public GLRenderStateTest,
                             public testing::WithParamInterface<OffsetCase> {};

TEST_P(GLRenderStateOffsets, ScaleByGPUAndDepthFormatAndZeroDisables) {
    const OffsetCase &c = GetParam();
    // Set before makeState(), since the GPU family is found while the render starts up.
    driver.renderer = c.renderer;
    GLRenderState &state = makeState();
    GLFakeTexture depth(GL_TEXTURE_2D, 9, 0, c.format);
    // For OtherD16 the factor sent is 2 x 0.5 + 4 x 1 = 5 with units 4; for OtherD24 it is 2 x 10
    // + 4 = 24 with units 4.
    state.setPolygonOffset(2.0f, 4.0f, &depth);
    // Floats just above 2 lie about 2.4e-7 apart, so this sum rounds to 2.0f and the request
    // repeats the one before: no call.
    state.setPolygonOffset(2.0f + 1e-7f, 4.0f, &depth);
    // Both values at zero switch off the fill and line offsets without sending a new
    // glPolygonOffset.
    state.setPolygonOffset(0.0f, 0.0f, &depth);
    EXPECT_EQ(
        driver.calls,
        (Lines{call("glPolygonOffset", 2.0f * c.factor_scale + 4.0f * c.units_scale,
                    4.0f * c.units_scale),
               call("glEnable", GL_POLYGON_OFFSET_FILL), call("glEnable", GL_POLYGON_OFFSET_LINE),
               call("glDisable", GL_POLYGON_OFFSET_FILL),
               call("glDisable", GL_POLYGON_OFFSET_LINE)}));
}

// The same format has different scales on different GPU families, and a family's factor scale
// varies far more between formats than its units scale.
INSTANTIATE_TEST_SUITE_P(
    Cases, GLRenderStateOffsets,
    testing::Values(OffsetCase{"OtherD16", "Test Renderer", Texture::FORMAT_D16, 0.5f, 1.0f},
                    OffsetCase{"OtherD24", "Test Renderer", Texture::FORMAT_D24, 10.0f, 1.0f},
                    OffsetCase{"ATID16", "Radeon", Texture::FORMAT_D16, 0.227812f, 0.925258f},
                    OffsetCase{"ATID32F", "Radeon", Texture::FORMAT_D32F, 41.842613f, 0.947561f},
                    OffsetCase{"NVIDIAD16", "GeForce", Texture::FORMAT_D16, 0.227812f, 0.865868f},
                    OffsetCase{"NVIDIAD24", "GeForce", Texture::FORMAT_D24, 83.79448f, 0.863947f}),
    [](const auto &info) { return std::string(info.param.name); });

// units is the number of texture units the driver reports; stage and unit are the arguments of
// setTexture().
struct UnitCase {
    const char *name;
    int units;
    int stage;
    int unit;
    Lines expected;
};

class GLRenderStateUnits : public GLRenderStateTest,
                           public testing::WithParamInterface<UnitCase> {};

TEST_P(GLRenderStateUnits, BindTheStagesUnitOrNothing) {
    const UnitCase &c = GetParam();
    GLRenderState &state = makeState(c.units);
    GLFakeTexture texture(GL_TEXTURE_3D, 7, 0);
    state.setTexture(c.stage, c.unit, &texture);
    // The second binding of the same texture must add nothing to the list.
    state.setTexture(c.stage, c.unit, &texture);
    EXPECT_EQ(driver.calls, c.expected);
    // The table remembers the texture even where the device has no such unit and nothing was
    // bound.
    EXPECT_EQ(state.getTexture(c.stage, c.unit), &texture);
}

// Defined above the cases that copy it, since objects at namespace scope in one source file are
// initialised in order.
const Lines NO_CALLS;

// Fragment unit 15 is OpenGL unit 15, but vertex unit 15 is 31, which a device of 24 units lacks,
// hence no calls there. Compute0 needs no glActiveTexture because unit 0 is already active.
INSTANTIATE_TEST_SUITE_P(
    Cases, GLRenderStateUnits,
    testing::Values(UnitCase{"Fragment15",
                             32,
                             4,
                             15,
                             {call("glActiveTexture", GL_TEXTURE0 + 15),
                              call("glBindTexture", GL_TEXTURE_3D, 7)}},
                    UnitCase{"Vertex15",
                             32,
                             0,
                             15,
                             {call("glActiveTexture", GL_TEXTURE0 + 31),
                              call("glBindTexture", GL_TEXTURE_3D, 7)}},
                    UnitCase{"Vertex15OnADeviceOf24Units", 24, 0, 15, NO_CALLS},
                    // Units from 32 on are not cached by GLExt and get no sampler: the table only.
                    UnitCase{"Geometry15OfUnit37", 192, 3, 15, NO_CALLS},
                    UnitCase{"Compute0", 32, 5, 0, {call("glBindTexture", GL_TEXTURE_3D, 7)}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GLRenderStateTest, ClearingATextureUnbindsItsUnitOnce) {
    GLRenderState &state = makeState();
    GLFakeTexture texture(GL_TEXTURE_2D, 5);
    state.setTexture(4, 2, &texture);
    // Setting the texture left unit 2 active, so the unbinding below needs no glActiveTexture
    // before it; the active unit then goes back to 0.
    driver.calls.clear();
    state.clearTextures();
    EXPECT_EQ(driver.calls, (Lines{call("glBindTexture", GL_TEXTURE_2D, 0),
                                   call("glActiveTexture", GL_TEXTURE0)}));
    EXPECT_EQ(state.getTexture(4, 2), nullptr);
}

TEST_F(GLRenderStateTest, ShadersAndTexturesOfTheNullFactoryBindNothing) {
    GLRenderState &state = makeState();
    NULLTexture texture;
    NULLShader shader;
    state.setTexture(4, 1, &texture);
    state.setShader(&shader);
    state.setTexture(4, 1, nullptr);
    state.setShader(nullptr);
    // Neither object is an OpenGL one, so setting and removing them makes no calls; the state
    // still hands back the shader it was given.
    EXPECT_EQ(driver.calls, NO_CALLS);
    state.setShader(&shader);
    EXPECT_EQ(state.getShader(), &shader);
}

TEST_F(GLRenderStateTest, AlphaToCoverageWithoutMultisamplingOnlyCaches) {
    GLRenderState &state = makeState();
    makeWindow(64, 64, App::VIDEO_DEFAULT);
    // The window has no multisampling, so the value is stored without its enable being sent.
    state.setAlphaToCoverage(1);
    makeWindow(64, 64, App::VIDEO_MULTISAMPLE_4);
    GLExt::setMultisample(1);
    // Drops whatever the new window and setMultisample() sent, leaving only the setter's own calls
    // to compare.
    driver.calls.clear();
    // The stored 1 equals the request, so nothing is sent even though multisampling is now on.
    // Only the change to 0 below reaches OpenGL.
    state.setAlphaToCoverage(1);
    EXPECT_EQ(driver.calls, NO_CALLS);
    state.setAlphaToCoverage(0);
    EXPECT_EQ(driver.calls, (Lines{call("glDisable", GL_SAMPLE_ALPHA_TO_COVERAGE)}));
}

struct FilterCase {
    const char *name;
    int filter;     // render_filter
    int flags;      // of the texture, besides the render's anisotropy
    int new_filter; // the filter flag set, 0 for none
};

class GLRenderStateFilters : public GLRenderStateTest,
                             public testing::WithParamInterface<FilterCase> {};

TEST_P(GLRenderStateFilters, FollowTheRenderOnMipmappedTexturesOnly) {
    const FilterCase &c = GetParam();
    // Set before begin() and put back when the test's scope ends.
    ScopedVariable filter("render_filter", c.filter);
    GLRenderState &state = makeState();
    state.begin();
    int anisotropy = gl_render->getTextureAnisotropy();
    // The texture already carries the render's anisotropy, so only the filter can cause a change
    // of flags.
    GLFakeTexture texture(GL_TEXTURE_2D, 3, c.flags | anisotropy);
    state.setTexture(4, 0, &texture);
    std::vector<int> expected;
    // A change is a single setting that keeps the anisotropy beside the new filter; 0 expects none
    // at all.
    if (c.new_filter)
        expected.push_back(c.new_filter | anisotropy);
    EXPECT_EQ(texture.set_flags, expected);
    state.end();
}

// render_filter 1 stands for trilinear and 0 for bilinear. These two replace each other, while
// point and linear textures keep their own filter.
INSTANTIATE_TEST_SUITE_P(
    Cases, GLRenderStateFilters,
    testing::Values(FilterCase{"BilinearUnderTrilinear", 1, Texture::FILTER_BILINEAR,
                               Texture::FILTER_TRILINEAR},
                    FilterCase{"TrilinearUnderBilinear", 0, Texture::FILTER_TRILINEAR,
                               Texture::FILTER_BILINEAR},
                    FilterCase{"TrilinearUnderTrilinear", 1, Texture::FILTER_TRILINEAR, 0},
                    FilterCase{"PointUnderTrilinear", 1, Texture::FILTER_POINT, 0},
                    FilterCase{"LinearUnderTrilinear", 1, Texture::FILTER_LINEAR, 0}),
    [](const auto &info) { return std::string(info.param.name); });

struct AnisotropyCase {
    const char *name;
    int flags;                  // of the texture
    std::vector<int> set_flags; // what binding it under render_anisotropy 2 sets
};

class GLRenderStateAnisotropy : public GLRenderStateTest,
                                public testing::WithParamInterface<AnisotropyCase> {};

// A frame's render target, made without anisotropy, is sampled without it whatever the render's.
TEST_P(GLRenderStateAnisotropy, FollowsTheRenderOnTexturesMadeWithOne) {
    const AnisotropyCase &c = GetParam();
    // The value 2 selects ANISOTROPY_4, as the first case below shows.
    ScopedVariable anisotropy("render_anisotropy", 2);
    GLRenderState &state = makeState();
    state.begin();
    GLFakeTexture texture(GL_TEXTURE_2D, 3, c.flags);
    state.setTexture(4, 0, &texture);
    EXPECT_EQ(texture.set_flags, c.set_flags);
    state.end();
}

// Replaced goes from 16 to 4 and keeps its point filter. NoneKept has no anisotropy flag, so its
// flags are never set.
INSTANTIATE_TEST_SUITE_P(
    Cases, GLRenderStateAnisotropy,
    testing::Values(AnisotropyCase{"Replaced",
                                   Texture::FILTER_POINT | Texture::ANISOTROPY_16,
                                   {Texture::FILTER_POINT | Texture::ANISOTROPY_4}},
                    AnisotropyCase{"NoneKept", Texture::FILTER_LINEAR | Texture::CLAMP_X, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GLRenderStateTest, RestoreForcesTheDefaultsThenForgets) {
    GLRenderState &state = makeState();
    // Gives restore() a known viewport: the scissor rectangle it sends is 0, 0, 64, 32.
    state.setViewport(0, 0, 64, 32);
    state.setDepthFunc(4);
    driver.calls.clear();
    state.restore();
    // Unlike the setters, restore() sends defaults that are already in force: blending, culling
    // and the offsets were not touched here, yet their calls appear.
    EXPECT_EQ(driver.calls,
              (Lines{call("glColorMask", 1, 1, 1, 1), call("glDepthMask", 1),
                     call("glDisable", GL_STENCIL_TEST), call("glDisable", GL_SCISSOR_TEST), call("glScissor", 0, 0, 64, 32),
                     call("glDisable", GL_DEPTH_TEST), call("glDepthFunc", GL_LESS),
                     call("glDisable", GL_BLEND),
                     call("glBlendFuncSeparate", GL_ONE, GL_ZERO, GL_ONE, GL_ZERO),
                     call("glDisable", GL_CULL_FACE), call("glCullFace", GL_BACK),
                     call("glDisable", GL_POLYGON_OFFSET_FILL),
                     call("glDisable", GL_POLYGON_OFFSET_LINE)}));
    // The stored function went from 4 back to 0, in step with the disabled test.
    EXPECT_EQ(state.getDepthFunc(), 0);
}

} // namespace
