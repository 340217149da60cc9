// OpenGL render targets and occlusion queries on Mesa's llvmpipe: what each target attaches
// while enabled, as the driver reports it; the draw buffers of several colour slots; formats
// refused; and a triangle's pixels and sample count
// against a numpy rasterisation with the pixel-centre rule.

#include "render/gl/GLFrameBuffer.h"
#include "render/gl/GLQuery.h"
#include "render/gl/GLTexture.h"
#include "render/gl/GLTextureRender.h"

#include "image/Image.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Width and height differ so that swapped dimensions show in the viewport and in the pixel
// indices; the target has 24 * 16 = 384 pixels.
constexpr int TARGET_TEST_WIDTH = 24;
constexpr int TARGET_TEST_HEIGHT = 16;

// Stand-ins for the names of the target's own textures in the expected attachments.
constexpr GLint OWN_COLOR_NAME = -1;
// Texture names are known only after creation, so the constant table holds these two negatives.
// The test body swaps them for textureName of the colour or depth texture; the other probe values
// are GL enums or GL_TRUE and GL_FALSE, which are never negative.
constexpr GLint OWN_DEPTH_NAME = -2;

// One question to glGetFramebufferAttachmentParameteriv, an attachment point and a parameter name,
// with the answer expected while the target is enabled.
struct AttachmentProbe {
    GLenum attachment;
    GLenum name;
    GLint value;
};

// type and flags create the target, layer goes to setLayer before enable, and the probes are then
// read from the bound frame buffer.
struct AttachCase {
    const char *name;
    int type;
    int flags;
    int layer;
    std::vector<AttachmentProbe> probes;
    GLenum color_target; // of the own colour texture, 0 for none
    const char *depth_format; // of the own depth texture, "" for none
};

// OWN_COLOR makes the colour storage a texture. PackedDepthGetsA2DTexture leaves it out, so its
// colour attachment is a renderbuffer and getColorTexture(0) is null.
const int RGBA8_TEXTURE = TextureRender::COLOR_RGBA8 | TextureRender::OWN_COLOR;
const GLenum OBJECT_TYPE = GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE;
const GLenum OBJECT_NAME = GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME;

// With DEPTH_STENCIL the depth and stencil points must both name the same D24S8 texture, while
// DEPTH_24 alone gives a renderbuffer. Cube layers follow GL's face order +X, -X, +Y, -Y, +Z, -Z
// from 0, so layer 3 is negative Y; layer -1 attaches the whole cube, which GL reports as layered.
const AttachCase ATTACH_CASES[] = {
    {"TextureWithDepthRenderbuffer",
     TextureRender::TEXTURE_RENDER_2D,
     RGBA8_TEXTURE | TextureRender::DEPTH_24,
     0,
     {{GL_COLOR_ATTACHMENT0, OBJECT_TYPE, GL_TEXTURE},
      {GL_COLOR_ATTACHMENT0, OBJECT_NAME, OWN_COLOR_NAME},
      {GL_DEPTH_ATTACHMENT, OBJECT_TYPE, GL_RENDERBUFFER}},
     GL_TEXTURE_2D,
     ""},
    {"PackedDepthGetsA2DTexture",
     TextureRender::TEXTURE_RENDER_CUBE,
     TextureRender::COLOR_RGBA8 | TextureRender::DEPTH_24 | TextureRender::DEPTH_STENCIL,
     0,
     {{GL_COLOR_ATTACHMENT0, OBJECT_TYPE, GL_RENDERBUFFER},
      {GL_DEPTH_ATTACHMENT, OBJECT_NAME, OWN_DEPTH_NAME},
      {GL_STENCIL_ATTACHMENT, OBJECT_NAME, OWN_DEPTH_NAME}},
     0,
     "D24S8"},
    {"FourSamplesAttachTheMultisampleTexture",
     TextureRender::TEXTURE_RENDER_2D,
     RGBA8_TEXTURE | TextureRender::DEPTH_24 | TextureRender::MULTISAMPLE_4,
     0,
     {{GL_COLOR_ATTACHMENT0, OBJECT_NAME, OWN_COLOR_NAME},
      {GL_DEPTH_ATTACHMENT, OBJECT_TYPE, GL_RENDERBUFFER}},
     GL_TEXTURE_2D_MULTISAMPLE,
     ""},
    {"CubeLayerMinusOneIsLayered",
     TextureRender::TEXTURE_RENDER_CUBE,
     RGBA8_TEXTURE,
     -1,
     {{GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_LAYERED, GL_TRUE}},
     GL_TEXTURE_CUBE_MAP,
     ""},
    {"CubeLayerThreeIsNegativeY",
     TextureRender::TEXTURE_RENDER_CUBE,
     RGBA8_TEXTURE,
     3,
     {{GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE,
       GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
      {GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_LAYERED, GL_FALSE}},
     GL_TEXTURE_CUBE_MAP,
     ""},
};

// Asks about whatever is bound to GL_FRAMEBUFFER, so it has to run between enable and disable. A
// query that GL refuses leaves value at 0, which then fails against a nonzero expectation.
GLint attachmentParameter(GLenum attachment, GLenum name) {
    GLint value = 0;
    gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, name, &value);
    return value;
}

// Null gives 0, the name GL uses for no texture. The static_cast relies on the texture having been
// made by the GL renderer.
GLint textureName(const Texture *texture) {
    return texture ? GLint(static_cast<const GLTexture *>(texture)->getTextureID()) : 0;
}

// Cube faces must be square, so a cube uses the height twice and is 16x16; the other types become
// a 24x16 2D target.
int createTarget(GLTextureRender &target, int type, int flags) {
    const int size = TARGET_TEST_HEIGHT;
    switch (type) {
    case TextureRender::TEXTURE_RENDER_CUBE:
        return target.createCube(size, size, flags);
    default:
        return target.create2D(TARGET_TEST_WIDTH, size, flags);
    }
}

class GLTextureRenderAttachments : public GLRenderLlvmpipe,
                                   public testing::WithParamInterface<AttachCase> {};

// The log recorder starts before creation, so a message from any step between create and disable
// fails the check at the end.
TEST_P(GLTextureRenderAttachments, AttachWhatTheFlagsAskFor) {
    const AttachCase &c = GetParam();
    LogRecorder log;
    GLTextureRender target;
    ASSERT_EQ(createTarget(target, c.type, c.flags), 1);
    target.setLayer(c.layer);
    target.enable();
    const Texture *color = target.getColorTexture(0);
    const Texture *depth = target.getDepthTexture();
    for (const AttachmentProbe &probe : c.probes) {
        // The placeholders are resolved here, once the target owns its textures. Other values,
        // such as GL_RENDERBUFFER, are compared as they stand.
        GLint expected = probe.value == OWN_COLOR_NAME   ? textureName(color)
                         : probe.value == OWN_DEPTH_NAME ? textureName(depth)
                                                         : probe.value;
        EXPECT_EQ(attachmentParameter(probe.attachment, probe.name), expected)
            << std::hex << probe.attachment << " " << probe.name;
    }
    // A zero color_target asserts the opposite: the target must not expose a colour texture at
    // all.
    if (c.color_target)
        EXPECT_EQ(static_cast<const GLTexture *>(color)->getTarget(), c.color_target);
    else
        EXPECT_EQ(color, nullptr);
    // The first character is zero for the empty string, which skips the block. The ASSERT ends the
    // test before a null depth would be dereferenced.
    if (*c.depth_format) {
        ASSERT_NE(depth, nullptr);
        EXPECT_STREQ(depth->getFormatName(), c.depth_format);
        EXPECT_EQ(depth->getType(), Texture::TEXTURE_2D);
    }
    // Elements 2 and 3 are width and height. enable must have set them to the target's size: 24x16
    // for the 2D cases, 16x16 for the cubes. A case without a colour texture takes the width from
    // the target itself.
    const int *viewport = GLExt::getViewport();
    int width = color ? color->getWidth() : target.getWidth();
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], target.getHeight());
    EXPECT_EQ(GLExt::getMultisample(), target.getMultisample() > 0);
    EXPECT_EQ(target.isCompleted(), 1);
    target.disable();
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// gtest allows only letters, digits and underscores in these names and needs them unique, so the
// case names are single words.
INSTANTIATE_TEST_SUITE_P(Cases, GLTextureRenderAttachments, testing::ValuesIn(ATTACH_CASES),
                         [](const testing::TestParamInfo<AttachCase> &info) {
                             return std::string(info.param.name);
                         });

class GLTextureRenderLlvmpipe : public GLRenderLlvmpipe {
protected:
    // The first three draw buffers of the bound frame buffer.
    static std::vector<GLint> drawBuffers() {
        // GL numbers the GL_DRAW_BUFFERi enums consecutively, so adding k reaches each one. The
        // state belongs to the bound frame buffer object, not to the context.
        std::vector<GLint> buffers(3);
        for (GLint k = 0; k < 3; k++)
            gl.glGetIntegerv(GL_DRAW_BUFFER0 + k, &buffers[k]);
        return buffers;
    }
};

// Slot 0 holds the target's own texture and slots 1 and 2 get outside ones of the same size.
// enable must route fragment outputs 0 to 2 into them, and disable must cut the list back to slot
// 0.
TEST_F(GLTextureRenderLlvmpipe, ThreeColourSlotsDrawIntoThreeBuffersUntilDisable) {
    LogRecorder log;
    GLTextureRender target;
    ASSERT_EQ(target.create2D(TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT, RGBA8_TEXTURE), 1);
    GLTexture extra[2];
    for (GLTexture &texture : extra)
        ASSERT_EQ(texture.create2D(TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT, Texture::FORMAT_RGBA8,
                                   Texture::FILTER_POINT),
                  1);
    target.setColorTexture(1, &extra[0]);
    target.setColorTexture(2, &extra[1]);
    target.enable();
    // Taken while the target is enabled, because disable unbinds the frame buffer and its name is
    // needed again below.
    GLint frame_buffer = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame_buffer);
    const std::vector<GLint> three = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                      GL_COLOR_ATTACHMENT2};
    EXPECT_EQ(drawBuffers(), three);
    target.disable();
    // The draw buffer list is stored in the frame buffer object, so the object is bound again by
    // hand to see what disable left in it.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(frame_buffer));
    const std::vector<GLint> one = {GL_COLOR_ATTACHMENT0, GL_NONE, GL_NONE};
    EXPECT_EQ(drawBuffers(), one);
    // The hand-made binding is undone, or the target's frame buffer would stay bound for whatever
    // runs next.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(target.isCompleted(), 1);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Each refused call must log one error and leave the slots as they were. Slot 0 still returns the
// target's own texture, and the depth slot stays null because the target was created without a
// depth flag.
TEST_F(GLTextureRenderLlvmpipe, ADepthTextureIsNoColourTextureAndSlotsStopAtFour) {
    LogRecorder log;
    GLTextureRender target;
    ASSERT_EQ(target.create2D(TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT, RGBA8_TEXTURE), 1);
    Texture *own = target.getColorTexture(0);
    GLTexture depth;
    ASSERT_EQ(depth.create2D(TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT, Texture::FORMAT_D24,
                             Texture::FILTER_POINT),
              1);
    target.setColorTexture(0, &depth);
    target.setDepthTexture(own);
    // Slots past the four colour attachments are refused, not written.
    target.setColorTexture(4, own);
    target.setColorTexture(-1, own);
    EXPECT_EQ(target.getColorTexture(0), own);
    // Reading a slot out of range gives null and logs no error: the four messages below come from
    // the four set calls.
    EXPECT_EQ(target.getColorTexture(4), nullptr);
    EXPECT_EQ(target.getColorTexture(-1), nullptr);
    EXPECT_EQ(target.getDepthTexture(), nullptr);
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{
                  "GLFrameBuffer::setColorTexture(): unknown texture format D24\n",
                  "GLFrameBuffer::setDepthTexture(): unknown texture format RGBA8\n",
                  "GLFrameBuffer::setColorTexture(): bad texture index 4\n",
                  "GLFrameBuffer::setColorTexture(): bad texture index -1\n"}));
}

struct RenderbufferCase {
    int flags;
    int bytes_per_pixel; // summed over the renderbuffers, whatever the sample count
};

TEST_F(GLTextureRenderLlvmpipe, RenderbuffersCountTheirBytesAndComplete) {
    using TR = TextureRender;
    // Where several colour flags are given one of them counts: RGBA8 with RGBA32F is 4 bytes, not
    // 16 or 20. Sample flags don't multiply the figure, so RGB10A2 with DEPTH_32F at four samples
    // stays at 4 + 4, or 24 * 16 * 8 = 3072 bytes. The last case has depth and no colour and must
    // still be complete.
    const RenderbufferCase cases[] = {
        {TR::COLOR_R5G6B5 | TR::DEPTH_16, 2 + 2},
        {TR::COLOR_RGBA8 | TR::COLOR_RGBA32F | TR::DEPTH_24, 4 + 4},
        {TR::COLOR_RGB10A2 | TR::DEPTH_32F | TR::MULTISAMPLE_4, 4 + 4},
        {TR::COLOR_RGBA16, 8},
        {TR::COLOR_RGBA16F | TR::DEPTH_24 | TR::MULTISAMPLE_2 | TR::MULTISAMPLE_8, 8 + 4},
        {TR::COLOR_RGBA32F, 16},
        {TR::COLOR_RG11B10F | TR::DEPTH_16, 4 + 2},
        {TR::DEPTH_24, 4},
    };
    LogRecorder log;
    for (const RenderbufferCase &c : cases) {
        GLFrameBuffer frame_buffer(TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT, c.flags);
        EXPECT_EQ(frame_buffer.getMemoryUsage(),
                  size_t(TARGET_TEST_WIDTH) * TARGET_TEST_HEIGHT * c.bytes_per_pixel)
            << std::hex << c.flags;
        // Completeness is asked while the frame buffer is bound, then disable releases it before
        // the object goes out of scope.
        frame_buffer.enable();
        EXPECT_EQ(frame_buffer.isComplete(), 1) << std::hex << c.flags;
        frame_buffer.disable();
    }
    GLFrameBuffer stencil(TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT,
                          TR::COLOR_RGBA8 | TR::DEPTH_24 | TR::DEPTH_STENCIL);
    // DEPTH_STENCIL adds one byte to the eight of RGBA8 with DEPTH_24, so the total is 24 * 16 * 9
    // = 3456.
    EXPECT_EQ(stencil.getMemoryUsage(), size_t(TARGET_TEST_WIDTH) * TARGET_TEST_HEIGHT * 9);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Values for the three render variables that the creators are run under.
struct RenderSettingsCase {
    int hdr;
    int d32f;
    int rgb10a2;
};

class GLTextureRenderCreators : public GLRenderLlvmpipe,
                                public testing::WithParamInterface<RenderSettingsCase> {};

// Every render target the render object makes is complete: enabling one logs nothing.
TEST_P(GLTextureRenderCreators, EnableEveryTargetWithoutAMessage) {
    // The variables are set before makeGL, so the render object is built and makes its targets
    // under the same settings.
    ScopedVariable hdr("render_hdr", GetParam().hdr);
    ScopedVariable d32f("render_use_d32f", GetParam().d32f);
    ScopedVariable rgb10a2("render_use_rgb10a2", GetParam().rgb10a2);
    GLRender &render = makeGL();
    // Started after makeGL, so messages from building the render object don't count against the
    // targets.
    LogRecorder log;
    // Each lambda makes its target when the loop reaches it, and the name beside it marks the
    // failing creator in the output.
    const std::vector<std::pair<const char *, std::function<TextureRender *()>>> creators = {
        {"deferred", [&] { return render.createTextureRenderDeferred(64, 32); }},
        {"screen", [&] { return render.createTextureRenderScreen(64, 32); }},
        {"post", [&] { return render.createTextureRenderPost(64, 32); }},
        {"shadow depth omni", [&] { return render.createTextureRenderShadowDepthOmni(32); }},
        {"shadow depth proj", [&] { return render.createTextureRenderShadowDepthProj(32); }},
        {"shadow color omni", [&] { return render.createTextureRenderShadowColorOmni(32); }},
        {"shadow color proj", [&] { return render.createTextureRenderShadowColorProj(32); }},
        {"reflection 2D", [&] { return render.createTextureRenderReflection2D(32); }},
        {"reflection cube", [&] { return render.createTextureRenderReflectionCube(32); }},
        {"procedural", [&] { return render.createTextureRenderProcedural(64, 32); }},
    };
    for (const auto &[name, create] : creators) {
        // The pointer owns the target and frees it at the end of the pass, before the next one is
        // made.
        std::unique_ptr<TextureRender> target(create());
        ASSERT_NE(target, nullptr) << name;
        target->enable();
        target->disable();
        EXPECT_EQ(log.texts("we"), std::vector<std::string>{}) << name;
        // Emptied on each pass, so one target's messages aren't blamed on the next.
        log.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, GLTextureRenderCreators,
                         testing::Values(RenderSettingsCase{0, 0, 0}, RenderSettingsCase{1, 0, 0},
                                         RenderSettingsCase{0, 1, 1},
                                         RenderSettingsCase{1, 1, 0}));

// The samples inside a triangle given in normalised device coordinates: their count on the
// first line, then each pixel's covered fraction of its samples times 255, one row of the
// target per line from the bottom. Input: width, height, the corners, the sample count and the
// sample positions within a pixel.
const char *const TRIANGLE_COVERAGE_MODEL = R"(
import sys, numpy as np
v = list(map(float, sys.stdin.read().split()))
w, h, ax, ay, bx, by, cx, cy, n = int(v[0]), int(v[1]), *v[2:8], int(v[8])
positions = np.array(v[9:9 + 2 * n]).reshape(n, 2)
covered = np.zeros((h, w))
for sx, sy in positions:
    px, py = np.meshgrid((np.arange(w) + sx) / w * 2 - 1, (np.arange(h) + sy) / h * 2 - 1)
    e = [(x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)
         for x0, y0, x1, y1 in ((ax, ay, bx, by), (bx, by, cx, cy), (cx, cy, ax, ay))]
    covered += ((e[0] > 0) & (e[1] > 0) & (e[2] > 0)) | ((e[0] < 0) & (e[1] < 0) & (e[2] < 0))
print(int(covered.sum()))
for row in np.rint(covered / n * 255).astype(int):
    print(' '.join(map(str, row)))
)";

// Corners chosen so that no pixel centre lies on an edge.
const float TRIANGLE_CORNERS[6] = {-0.83f, -0.71f, 0.77f, -0.43f, -0.19f, 0.91f};
// A triangle over the whole target.
const float COVER_CORNERS[6] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};

// Corners are picked by gl_VertexID, so no vertex buffer is needed. With w at 1 and the default
// depth range, depth 0 lands at 0.5 in the depth buffer and -0.5 at 0.25, which is nearer.
const char *const CORNER_VERTEX = R"(#version 330
uniform vec2 corners[3];
uniform float depth;
void main() { gl_Position = vec4(corners[gl_VertexID], depth, 1.0); }
)";
// White writes full red in every format, so a covered pixel reads back as 255 whatever the
// channel's bit depth.
const char *const WHITE_FRAGMENT = R"(#version 330
out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// Draws triangles into a target and compares the pixels with the numpy model. The program and
// vertex array live for one test, and the tests read red alone, as the fragment shader writes the
// same value to all channels.
class GLTargetPixels : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        program = gl.glCreateProgram();
        for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, CORNER_VERTEX},
                                    std::pair{GL_FRAGMENT_SHADER, WHITE_FRAGMENT}}) {
            GLuint shader = gl.glCreateShader(kind);
            gl.glShaderSource(shader, 1, &source, nullptr);
            gl.glCompileShader(shader);
            gl.glAttachShader(program, shader);
            gl.glDeleteShader(shader); // freed with the program
        }
        gl.glLinkProgram(program);
        GLint linked = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // A shader that failed to compile also makes the link fail, so this one check covers both
        // stages.
        ASSERT_EQ(linked, GL_TRUE);
        // The program must be current before draw, because glUniform calls act on the current
        // program.
        GLExt::setProgram(program);
        // A core profile refuses to draw without a bound vertex array, even when the shader reads
        // no attributes.
        gl.glGenVertexArrays(1, &vertex_array);
        gl.glBindVertexArray(vertex_array);
        // With culling off the result doesn't depend on the winding, which matches the model: it
        // accepts edge values that are all positive or all negative.
        gl.glDisable(GL_CULL_FACE);
    }
    // Undone in the reverse order of SetUp; the base class goes last, since the deletes still need
    // the GL context.
    void TearDown() override {
        gl.glBindVertexArray(0);
        gl.glDeleteVertexArrays(1, &vertex_array);
        GLExt::setProgram(0);
        gl.glDeleteProgram(program);
        GLRenderLlvmpipe::TearDown();
    }

    void draw(const float *corners, float depth) const {
        gl.glUniform2fv(gl.glGetUniformLocation(program, "corners"), 3, corners);
        gl.glUniform1f(gl.glGetUniformLocation(program, "depth"), depth);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // samples is the total over the target, comparable to an occlusion query. pixels holds 0 to
    // 255 for each pixel, in the row order of glReadPixels.
    struct Coverage {
        int samples = 0;
        std::vector<int> pixels; // rows from the bottom
    };

    // The model's coverage of the triangle at the sample positions.
    static Coverage coverage(const float *corners, const std::vector<float> &positions) {
        // The order must match the script's indexing: size, six corner values, sample count, then
        // the positions. For pixel centres it reads 24 16, the corners, 1, 0.5 0.5.
        std::ostringstream input;
        input << TARGET_TEST_WIDTH << " " << TARGET_TEST_HEIGHT;
        for (int i = 0; i < 6; i++)
            input << " " << corners[i];
        // Positions are x and y pairs, so eight floats mean four samples.
        input << " " << positions.size() / 2;
        for (float position : positions)
            input << " " << position;
        ProcessOptions options;
        options.input = input.str();
        ProcessResult model =
            runProgram({"/usr/bin/python3", "-c", TRIANGLE_COVERAGE_MODEL}, options);
        // A failed script is reported here and leaves pixels short, which the size check in
        // expectRed then catches before anything is indexed.
        EXPECT_EQ(model.status, 0) << model.output;
        std::istringstream numbers(model.output);
        Coverage result;
        numbers >> result.samples;
        for (int value; numbers >> value;)
            result.pixels.push_back(value);
        return result;
    }

    // The red channel of RGBA8 pixels against the model, within 1.
    static void expectRed(const unsigned char *pixels, const Coverage &model) {
        ASSERT_EQ(model.pixels.size(), size_t(TARGET_TEST_WIDTH) * TARGET_TEST_HEIGHT);
        int wrong = 0;
        for (size_t k = 0; k < model.pixels.size(); k++) {
            // Red is the first of four bytes. Every mismatch is counted but the first eight are
            // printed; index 50 is reported as pixel 2, 2, since 50 = 2 * 24 + 2.
            if (std::abs(pixels[k * 4] - model.pixels[k]) > 1 && wrong++ < 8)
                ADD_FAILURE() << "pixel " << k % TARGET_TEST_WIDTH << ", "
                              << k / TARGET_TEST_WIDTH << ": " << int(pixels[k * 4])
                              << " != " << model.pixels[k];
        }
        EXPECT_EQ(wrong, 0);
    }

    // Uncovered pixels must read as red 0, and depth 1 is the farthest value, so the first
    // triangle passes GL_LESS everywhere.
    void clearTarget() const {
        gl.glClearColor(0, 0, 0, 0);
        gl.glClearDepth(1.0);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    GLuint program = 0;
    GLuint vertex_array = 0;
};

TEST_F(GLTargetPixels, TheTriangleAndItsSampleCountFollowThePixelCentresInEveryFormat) {
    using TR = TextureRender;
    // One sample at the centre gives 0 or 255 per pixel. Coverage doesn't depend on the colour
    // format, so the model runs once for all seven.
    Coverage model = coverage(TRIANGLE_CORNERS, {0.5f, 0.5f});
    for (int color : {TR::COLOR_R5G6B5, TR::COLOR_RGBA8, TR::COLOR_RGB10A2, TR::COLOR_RGBA16,
                      TR::COLOR_RGBA16F, TR::COLOR_RGBA32F, TR::COLOR_RG11B10F}) {
        SCOPED_TRACE(color);
        GLTextureRender target;
        ASSERT_EQ(target.create2D(TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT,
                                  color | TR::OWN_COLOR | TR::DEPTH_24),
                  1);
        GLQuery visible, hidden;
        target.enable();
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LESS);
        clearTarget();
        visible.begin();
        draw(TRIANGLE_CORNERS, 0.0f);
        visible.end();
        std::vector<unsigned char> pixels(size_t(TARGET_TEST_WIDTH) * TARGET_TEST_HEIGHT * 4);
        // Read before the covering triangle is drawn, which would turn the whole target white. GL
        // converts each format to bytes here, so one comparison serves them all.
        gl.glReadPixels(0, 0, TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels.data());
        // This triangle reaches past the target on two sides and covers all of it at buffer depth
        // 0.25. The next draw, at 0.5, then fails GL_LESS everywhere and its query must count 0.
        draw(COVER_CORNERS, -0.5f);
        hidden.begin();
        draw(TRIANGLE_CORNERS, 0.0f);
        hidden.end();
        gl.glDisable(GL_DEPTH_TEST);
        target.disable();
        gl.glFinish();
        EXPECT_EQ(visible.getResult(), model.samples);
        EXPECT_EQ(hidden.getResult(), 0);
        expectRed(pixels.data(), model);
    }
}

TEST_F(GLTargetPixels, FourSamplesResolveIntoThePlainTextureOfSlotZero) {
    GLTextureRender target;
    ASSERT_EQ(target.create2D(TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT,
                              RGBA8_TEXTURE | TextureRender::MULTISAMPLE_4),
              1);
    GLTexture plain;
    ASSERT_EQ(plain.create2D(TARGET_TEST_WIDTH, TARGET_TEST_HEIGHT, Texture::FORMAT_RGBA8,
                             Texture::FILTER_POINT),
              1);
    // The plain texture takes the place of the target's own multisample texture in slot 0, so it
    // is where the resolved pixels must arrive.
    target.setColorTexture(0, &plain);
    GLQuery samples;
    target.enable();
    // Sample positions depend on the bound frame buffer, so they are asked for after enable. GL
    // gives them as fractions of a pixel from 0 to 1, the form the model takes.
    std::vector<float> positions;
    for (GLuint i = 0; i < 4; i++) {
        float position[2] = {};
        gl.glGetMultisamplefv(GL_SAMPLE_POSITION, i, position);
        positions.insert(positions.end(), {position[0], position[1]});
    }
    clearTarget();
    samples.begin();
    draw(TRIANGLE_CORNERS, 0.0f);
    samples.end();
    target.flush();
    target.disable();
    gl.glFinish();
    // A pixel with one of its four samples covered is expected at 64 (63.75 rounded), one with two
    // at 128. The query counts samples, not pixels, so its total may exceed the number of covered
    // pixels.
    Coverage model = coverage(TRIANGLE_CORNERS, positions);
    EXPECT_EQ(samples.getResult(), model.samples);
    Image image;
    ASSERT_EQ(plain.getImage(image), 1);
    expectRed(image.getPixels(), model);
}

} // namespace
