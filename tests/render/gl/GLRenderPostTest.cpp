// The OpenGL post effects over the recording driver: the frame buffer kept around the post
// chain, the scattering passes each driver and window draws, and the bokeh's parameters, iris
// material, point buffer and draw.

#include "render/gl/GLRenderPost.h"

#include "math/Projection.h"
#include "render/core/Material.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLRender.h"
#include "tests/render/core/HostMaterials.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/gl/GLBufferRecorder.h"
#include "tests/render/gl/GLRecorder.h"
#include "tests/render/gl/GLRenderLog.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using GLRecorder::driver;
using Lines = std::vector<std::string>;

// Each full-screen pass shows in the call stream as "screen"; the "multisample" state of the
// watched material is noted at each.
class PostScreenFfp : public RecordingFfp {
public:
    // Records the call in place of any drawing, as the base version is not called. The watched
    // material's state is read during the pass because the effect may change it between two
    // passes; reading it afterwards would give only the last value.
    void renderScreen() override {
        GLRecorder::record("screen");
        if (watched != nullptr)
            multisample_states.push_back(watched->getStateValue(watched->findState("multisample")));
    }

    // Static, since the object is made inside a creator function and the tests hold no pointer to
    // it. Not owned: a test must set it back to null before its material is destroyed.
    static inline Material *watched = nullptr;
    // One entry per pass while a material is watched. It outlives a test, so whoever compares it
    // has to clear it first.
    static inline std::vector<int> multisample_states;
};

// A plain function, as the creator is handed to GLExt::setFfpCreator by name in SetUp.
Ffp *createPostScreenFfp() {
    return new PostScreenFfp();
}

// Replaces driver entries with lambdas that only note their name and arguments, in the order
// OpenGL takes them. It has to run after GLExt::init, which would otherwise write over the newer
// entries.
void installPostEntries() {
    using GLRecorder::record;
    gl.glStencilOp = [](GLenum fail, GLenum depth_fail, GLenum pass) {
        record("glStencilOp", fail, depth_fail, pass);
    };
    gl.glStencilFunc = [](GLenum func, GLint ref, GLuint mask) {
        record("glStencilFunc", func, ref, mask);
    };
    gl.glBindFramebuffer = [](GLenum target, GLuint id) {
        record("glBindFramebuffer", target, id);
    };
    gl.glDrawArraysInstanced = [](GLenum mode, GLint first, GLsizei count, GLsizei instances) {
        record("glDrawArraysInstanced", mode, first, count, instances);
    };
}

// Builds no render object in SetUp: the tests differ in driver version and window, so each one
// calls makeGL first and then works through post().
class GLRenderPostTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        recorder = std::make_unique<GLRecorderScope>();
        // The recorded buffer state is shared by all tests. Starting it afresh lets a test expect
        // the first buffer and vertex array to be named 1, whatever ran before.
        GLBufferRecorder::state = GLBufferRecorder::State();
        GLExt::setFfpCreator(createPostScreenFfp);
    }
    void TearDown() override {
        // The order matters here. The render object goes first, while the recorder still receives
        // its glDelete calls and while the bokeh material, parent of its iris child, still exists.
        // The materials follow, and the recorder after them.
        dropGL();
        materials.clear();
        recorder.reset();
        GLExt::setFfpCreator(nullptr);
        clearGLReports();
        NULLBackEndFixture::TearDown();
    }

    // A driver of that version (4.3 has dual-source blending and sample shading, 3.2 neither)
    // under a window of that many samples.
    GLRender &makeGL(int major, int samples = 0) {
        makeWindow(640, 480, App::VIDEO_DEFAULT | (samples == 4 ? App::VIDEO_MULTISAMPLE_4 : 0));
        // The version must be in place before GLExt::init and the GLRender constructor run. A
        // major of 4 gives 4.3 and any other gives minor 2, so 3 stands for 3.2.
        driver.integers[GL_MAJOR_VERSION] = major;
        driver.integers[GL_MINOR_VERSION] = major == 4 ? 3 : 2;
        GLExt::init();
        // After init, which fills the newer entries from the driver's exports.
        GLBufferRecorder::installBuffers();
        GLBufferRecorder::installVertexArrays();
        installPostEntries();
        gl_render = std::make_unique<GLRender>();
        engine_globals.render = gl_render.get();
        // Drops what start-up recorded and logged, so that a test can compare whole lists with
        // what its own calls produced.
        driver.calls.clear();
        log.clear();
        return *gl_render;
    }
    // May be called twice: tests that look at the destructor's work call it themselves and
    // TearDown calls it again, when resetting the empty pointer does nothing.
    void dropGL() {
        gl_render.reset();
        engine_globals.render = nullptr;
    }
    // Needs makeGL to have run, as it dereferences the render object.
    RenderPost &post() { return *gl_render->getPost(); }

    Material &addMaterial(const char *name, const std::string &content) {
        return addHostMaterial(host, materials, name, content);
    }
    Material &addScattering() {
        return addMaterial("render_scattering_sample",
                           "<shader pass=\"post\" vertex=\"s.vert\" fragment=\"s.frag\"/>"
                           "<state name=\"multisample\">0</state>"
                           "<state name=\"inscattering\">0</state>");
    }
    // The shader element can be swapped for another, while the iris texture and both range
    // parameters stay. That lets a test take away the post shader alone.
    Material &addBokeh(const std::string &shader =
                           "<shader pass=\"post\" vertex=\"b.vert\" geometry=\"b.geom\" "
                           "fragment=\"b.frag\"/>") {
        return addMaterial("render_hdr_bokeh",
                           shader + "<texture name=\"iris\" type=\"image\"/>"
                                    "<parameter name=\"far_blur_range\">0 0 0 0</parameter>"
                                    "<parameter name=\"near_blur_range\">0 0 0 0</parameter>");
    }

    // The calls since the last time that start with one of the prefixes.
    Lines takeCalls(const Lines &prefixes) {
        // Keeps the order of the calls. The match is on the start of the line, so "glClear" also
        // takes glClearStencil, and "glBindBuffer(0x8892" narrows a call by its first argument.
        Lines found;
        for (const std::string &line : driver.calls) {
            for (const std::string &prefix : prefixes) {
                if (line.rfind(prefix, 0) == 0) {
                    found.push_back(line);
                    // A line that starts with two of the prefixes is still listed once.
                    break;
                }
            }
        }
        // Forgets every call, also those that matched no prefix, so a second take sees only what
        // came later.
        driver.calls.clear();
        return found;
    }

    std::unique_ptr<GLRecorderScope> recorder;
    std::unique_ptr<GLRender> gl_render;
    std::vector<std::unique_ptr<Material>> materials;
    // Value-initialised, so its texture pointers are null; the recorded passes need no real depth.
    RenderDeferredTextures deferred = {};
};

TEST_F(GLRenderPostTest, TheRenderObjectMakesTheOpenGLPostEffects) {
    makeGL(3);
    EXPECT_NE(dynamic_cast<GLRenderPost *>(&post()), nullptr);
}

// The driver reports frame buffer 7 at begin and 0 by the time of end. The final bind of 7 can
// therefore come only from what begin saved, not from a query made in end.
TEST_F(GLRenderPostTest, BeginAndEndKeepTheFrameBufferThatWasBound) {
    makeGL(3);
    driver.integers[GL_FRAMEBUFFER_BINDING] = 7;
    post().begin();
    driver.integers[GL_FRAMEBUFFER_BINDING] = 0;
    post().end();
    EXPECT_EQ(takeCalls({"glBindFramebuffer"}),
              (Lines{call("glBindFramebuffer", GL_FRAMEBUFFER, 0),
                     call("glBindFramebuffer", GL_FRAMEBUFFER, 7)}));
}

/* Scattering: what each driver and window draws. */

struct ScatteringCase {
    const char *name;
    int major;
    int samples;
    int sample_shading; // the switch
    Lines calls;
    std::vector<int> multisample_states; // at each pass
};

// GoogleTest finds this by its name and argument type and prints the label when a row fails,
// instead of the bytes of the struct.
void PrintTo(const ScatteringCase &c, std::ostream *os) {
    *os << c.name;
}

// "glStencil" covers both glStencilOp and glStencilFunc. Enable and disable are limited to the
// stencil test, so that other switches of state don't enter the comparison.
const Lines SCATTERING_PREFIXES = {"glBlendFuncSeparate", "glStencil",         "glClear",
                                   "glEnable(0x0B90)",    "glDisable(0x0B90)", "screen"};

// Result = first output + target x second output, for colour and alpha alike: light of 0.2 over a
// target of 0.5 with extinction 0.5 gives 0.45 in one pass.
const std::string DUAL_SOURCE =
    call("glBlendFuncSeparate", GL_ONE, GL_SRC1_COLOR, GL_ONE, GL_SRC1_COLOR);
// Blending off: the default state restored before the passes, after them, and by the view's
// restore at the end; each restore turns the stencil test off first.
const std::string BLEND_OFF = call("glBlendFuncSeparate", GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
const std::string RESTORED = call("glDisable", GL_STENCIL_TEST);
const std::string SCREEN = call("screen");

// Two passes reach the dual-source result in steps: the target is multiplied by the extinction
// (0.5 x 0.5 = 0.25), then the light is added (0.25 + 0.2 = 0.45). In the last row the stencil
// starts at 0, the first pass writes 1 where it keeps a fragment, and the second draws only where
// 0 is left, with multisample set to 1. The strings used here must be defined above, as globals in
// one file are initialised in order.
const ScatteringCase scattering_cases[] = {
    {"without dual-source blending: extinction, then in-scattering",
     3,
     4,
     1,
     {RESTORED, BLEND_OFF, call("glBlendFuncSeparate", GL_ZERO, GL_SRC_COLOR, GL_ONE, GL_SRC_COLOR),
      SCREEN, call("glBlendFuncSeparate", GL_ONE, GL_ONE, GL_ONE, GL_ONE), SCREEN, BLEND_OFF,
      RESTORED, BLEND_OFF},
     {0, 0}},
    {"one dual-source pass",
     4,
     0,
     1,
     {RESTORED, BLEND_OFF, DUAL_SOURCE, SCREEN, BLEND_OFF, RESTORED, BLEND_OFF},
     {0}},
    {"multisampled without sample shading: one pass",
     4,
     4,
     0,
     {RESTORED, BLEND_OFF, DUAL_SOURCE, SCREEN, BLEND_OFF, RESTORED, BLEND_OFF},
     {0}},
    {"multisampled with sample shading: per pixel, then per sample where nothing was drawn",
     4,
     4,
     1,
     {RESTORED, BLEND_OFF, DUAL_SOURCE, call("glClearStencil", 0),
      call("glClear", GL_STENCIL_BUFFER_BIT), call("glEnable", GL_STENCIL_TEST),
      call("glStencilOp", GL_REPLACE, GL_REPLACE, GL_REPLACE),
      call("glStencilFunc", GL_ALWAYS, 1, 0xFFFFFFFFu), SCREEN,
      call("glStencilOp", GL_KEEP, GL_KEEP, GL_KEEP),
      call("glStencilFunc", GL_EQUAL, 0, 0xFFFFFFFFu), SCREEN, call("glDisable", GL_STENCIL_TEST),
      BLEND_OFF, RESTORED, BLEND_OFF},
     {0, 1}},
};

class GLRenderPostScattering : public GLRenderPostTest,
                               public testing::WithParamInterface<ScatteringCase> {};

TEST_P(GLRenderPostScattering, DrawsThePassesOfTheDriverAndWindow) {
    const ScatteringCase &test = GetParam();
    // Set before makeGL, so that the render object is built with the switch in place. Being a
    // local, it is put back at the end of the test, after dropGL.
    ScopedVariable sample_shading("gl_render_use_arb_sample_shading", test.sample_shading);
    makeGL(test.major, test.samples);
    PostScreenFfp::watched = &addScattering();
    // Clears what the row before left in the static list.
    PostScreenFfp::multisample_states.clear();
    post().renderScattering(nullptr, &deferred);
    // The material is destroyed in TearDown, so the static pointer must not outlive this test.
    PostScreenFfp::watched = nullptr;
    EXPECT_EQ(takeCalls(SCATTERING_PREFIXES), test.calls);
    EXPECT_EQ(PostScreenFfp::multisample_states, test.multisample_states);
    EXPECT_EQ(log.texts("e"), Lines{});
    // The switches go back into their variables before the variable is put back.
    dropGL();
}

// Makes one test per row, numbered by its place in the table.
INSTANTIATE_TEST_SUITE_P(Table, GLRenderPostScattering, testing::ValuesIn(scattering_cases));

// No material is added, so the lookup by name fails. The effect then logs one error, sends one
// console line that turns scattering off and restarts the render, and draws no pass.
TEST_F(GLRenderPostTest, AMissingScatteringMaterialSwitchesScatteringOff) {
    makeGL(4);
    post().renderScattering(nullptr, &deferred);
    EXPECT_EQ(log.texts("e"),
              Lines{"GLRenderPost::renderScattering(): can't find scattering material\n"});
    EXPECT_EQ(host.console_lines, Lines{"render_scattering 0 && render_restart"});
    EXPECT_EQ(takeCalls({"screen"}), Lines{});
}

/* Bokeh. */

vec4 parameter(Material &material, const char *name) {
    // Returned by value, so a result stays as it was read when a later pass sets the parameter
    // again.
    return material.getParameterValue(material.findParameter(name));
}

struct BokehRangeCase {
    float focal_distance;
    float near_focal_range;
    vec4 near; // with the far clipping distance 400 and near blur range 50
};

TEST_F(GLRenderPostTest, BokehRangesAreFractionsOfTheFarDistance) {
    // The near range starts at (focal distance - near focal range) / far distance. With 10 - 20 or
    // 20 - 20 nothing is left in front of the focus, zero included, and the pass sets power 1 and
    // size 0 instead of the render's 2 and 0.25. With 30 - 20 = 10 the start is 10 / 400 = 0.025
    // and the scale 400 / 50 = 8.
    const BokehRangeCase cases[] = {
        {10.0f, 20.0f, vec4(0.0f, 0.0f, 1.0f, 0.0f)}, // the focus reaches the camera
        {20.0f, 20.0f, vec4(0.0f, 0.0f, 1.0f, 0.0f)},
        {30.0f, 20.0f, vec4(10.0f / 400.0f, 400.0f / 50.0f, 2.0f, 0.25f)},
    };
    GLRender &r = makeGL(4);
    Material &material = addBokeh();
    gl_render->getRenderer()->setProjection(perspective(60.0f, 4.0f / 3.0f, 0.5f, 400.0f));
    r.setDOFFarFocalRange(5.0f);
    r.setDOFFarBlurRange(100.0f);
    r.setHDRBokehFarPower(3.0f);
    r.setHDRBokehFarSize(0.75f);
    r.setDOFNearBlurRange(50.0f);
    r.setHDRBokehNearPower(2.0f);
    r.setHDRBokehNearSize(0.25f);
    float zfar = gl_render->getRenderer()->getZFar();
    // The far distance is read back from the projection and may be slightly off 400, so the far
    // values below are compared using zfar itself and the near ones with a tolerance.
    ASSERT_NEAR(zfar, 400.0f, 1e-2f);
    for (const BokehRangeCase &c : cases) {
        SCOPED_TRACE(c.focal_distance);
        r.setDOFFocalDistance(c.focal_distance);
        r.setDOFNearFocalRange(c.near_focal_range);
        post().renderHDRBokeh(&material, nullptr, nullptr);
        vec4 far = parameter(material, "far_blur_range");
        // For a focal distance of 30 this is (30 + 5) / 400 = 0.0875; the scale below it is 400 /
        // 100 = 4.
        EXPECT_FLOAT_EQ(far.x, (c.focal_distance + 5.0f) / zfar);
        EXPECT_FLOAT_EQ(far.y, zfar / 100.0f);
        EXPECT_EQ(far.z, 3.0f);
        EXPECT_EQ(far.w, 0.75f);
        vec4 near = parameter(material, "near_blur_range");
        EXPECT_NEAR(near.x, c.near.x, 1e-5f);
        EXPECT_NEAR(near.y, c.near.y, 1e-3f);
        EXPECT_EQ(near.z, c.near.z);
        EXPECT_EQ(near.w, c.near.w);
    }
}

const Lines BOKEH_PREFIXES = {"glGenBuffers", "glBufferData", "glGenVertexArrays",
                              "glVertexAttribPointer", "glDrawArraysInstanced"};

// Viewports one after the other: the buffer holds twice the width, grows to twice a width
// beyond that and keeps its size when the window shrinks; the array and buffer are made once.
TEST_F(GLRenderPostTest, TheBokehBufferGrowsToTwiceAWiderViewportOnly) {
    struct Step {
        int width;
        int height;
        Lines calls;
    };
    // Sizes are in bytes, 4 for each float. Width 640 makes room for 1280 floats, so width 1280
    // just fits and uploads nothing, while 2562 exceeds it and gets 5124. Points and instances are
    // half the width and height, rounded down: 801 x 601 draws 400 points 300 times.
    const Step steps[] = {
        {640,
         480,
         {call("glGenBuffers", 1),
          call("glBufferData", GL_ARRAY_BUFFER, 640 * 2 * 4, 0, GL_STATIC_DRAW),
          call("glGenVertexArrays", 1), call("glVertexAttribPointer", 0, 1, GL_FLOAT, 0, 4, 0),
          call("glDrawArraysInstanced", GL_POINTS, 0, 320, 240)}},
        {1280, 720, {call("glDrawArraysInstanced", GL_POINTS, 0, 640, 360)}},
        {2562,
         1440,
         {call("glBufferData", GL_ARRAY_BUFFER, 2562 * 2 * 4, 0, GL_STATIC_DRAW),
          call("glDrawArraysInstanced", GL_POINTS, 0, 1281, 720)}},
        {801, 601, {call("glDrawArraysInstanced", GL_POINTS, 0, 400, 300)}},
    };
    makeGL(4);
    Material &material = addBokeh();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.width);
        // The pass takes its size from this viewport, not from the 640 x 480 window that makeGL
        // opened.
        GLExt::setViewport(0, 0, step.width, step.height);
        driver.calls.clear();
        int dips = gl_render->getStatistics(Render::STATISTICS_DIPS);
        post().renderHDRBokeh(&material, nullptr, nullptr);
        EXPECT_EQ(takeCalls(BOKEH_PREFIXES), step.calls);
        // The instanced draw counts as one, however many instances it has.
        EXPECT_EQ(gl_render->getStatistics(Render::STATISTICS_DIPS) - dips, 1);
    }
}

TEST_F(GLRenderPostTest, TheBokehDrawLeavesNoVertexArrayBound) {
    makeGL(4);
    Material &material = addBokeh();
    GLExt::setViewport(0, 0, 64, 48);
    post().renderHDRBokeh(&material, nullptr, nullptr);
    Lines calls = takeCalls({"glBindVertexArray", "glBindBuffer(0x8892", "glDraw"});
    // This first pass also creates and fills the buffer and array, which adds binds ahead of the
    // draw. Only the last four matching calls are compared: the binds for the draw, the draw, and
    // the unbinding that keeps later attribute set-up out of this array.
    Lines draw(calls.end() - 4, calls.end());
    EXPECT_EQ(draw, (Lines{call("glBindVertexArray", 1), call("glBindBuffer", GL_ARRAY_BUFFER, 1),
                           call("glDrawArraysInstanced", GL_POINTS, 0, 32, 24),
                           call("glBindVertexArray", 0)}));
}

// Device loss forgets the names without deleting them; the next pass makes new ones at the
// size of its viewport, and the render object's end deletes those.
TEST_F(GLRenderPostTest, DestroyForgetsTheBokehObjectsAndTheDestructorDeletesThem) {
    makeGL(4);
    Material &material = addBokeh();
    GLExt::setViewport(0, 0, 640, 480);
    post().renderHDRBokeh(&material, nullptr, nullptr);
    post().destroyResources();
    // A smaller viewport than before: a remembered capacity of 1280 floats would need no upload,
    // so the new upload of 320 x 2 floats shows that the size was forgotten along with the names.
    GLExt::setViewport(0, 0, 320, 240);
    driver.calls.clear();
    post().renderHDRBokeh(&material, nullptr, nullptr);
    EXPECT_EQ(takeCalls({"glGen", "glBufferData", "glDelete"}),
              (Lines{call("glGenBuffers", 2),
                     call("glBufferData", GL_ARRAY_BUFFER, 320 * 2 * 4, 0, GL_STATIC_DRAW),
                     call("glGenVertexArrays", 2)}));
    dropGL();
    // Only the second pair is deleted here. The names 1 were forgotten by destroyResources, so the
    // destructor no longer knows them.
    EXPECT_EQ(takeCalls({"glDeleteVertexArrays", "glDeleteBuffers"}),
              (Lines{call("glDeleteVertexArrays", 2), call("glDeleteBuffers", 2)}));
}

TEST_F(GLRenderPostTest, ABokehTextureNameDrawsThroughOneIrisChild) {
    GLRender &r = makeGL(4);
    Material &material = addBokeh();
    GLExt::setViewport(0, 0, 64, 48);
    post().renderHDRBokeh(&material, nullptr, nullptr);
    EXPECT_EQ(material.getNumChilds(), 0) << "an empty name uses the bokeh material itself";

    r.setHDRBokehTextureName("iris_a.png");
    post().renderHDRBokeh(&material, nullptr, nullptr);
    ASSERT_EQ(material.getNumChilds(), 1);
    Material *iris = material.getChild(0);
    // The index found in the parent serves for the child too, so both can be asked about the same
    // texture.
    int texture = material.findTexture("iris");
    EXPECT_STREQ(iris->getImageTextureName(texture), "iris_a.png");
    // The name is set on the child alone; the shared bokeh material keeps its own image.
    EXPECT_STRNE(material.getImageTextureName(texture), "iris_a.png");

    r.setHDRBokehTextureName("iris_b.png");
    post().renderHDRBokeh(&material, nullptr, nullptr);
    ASSERT_EQ(material.getNumChilds(), 1);
    // A new name changes the image of the existing child. Without this reuse, each change of
    // texture would add another child to the material.
    EXPECT_EQ(material.getChild(0), iris);
    EXPECT_STREQ(iris->getImageTextureName(texture), "iris_b.png");
    // The iris child goes with the render object, before its parent.
    dropGL();
    EXPECT_EQ(material.getNumChilds(), 0);
}

TEST_F(GLRenderPostTest, ABokehMaterialWithoutPostShaderDrawsNothing) {
    makeGL(4);
    // The material is found and has its texture and parameters, but its only shader belongs to the
    // ambient pass, so it is the search for a post shader that fails.
    Material &material = addBokeh("<shader pass=\"ambient\" vertex=\"a.vert\"/>");
    GLExt::setViewport(0, 0, 64, 48);
    int dips = gl_render->getStatistics(Render::STATISTICS_DIPS);
    post().renderHDRBokeh(&material, nullptr, nullptr);
    EXPECT_EQ(log.texts("e"), Lines{"GLRenderPost::render_hdr_bokeh(): can't find post shader "
                                    "in \"render_hdr_bokeh\" material\n"});
    // The pass gives up before it makes the point buffer or vertex array, so no objects are left
    // behind by a draw that never happens.
    EXPECT_EQ(takeCalls({"glGen", "glDraw"}), Lines{});
    EXPECT_EQ(gl_render->getStatistics(Render::STATISTICS_DIPS), dips);
}

} // namespace
