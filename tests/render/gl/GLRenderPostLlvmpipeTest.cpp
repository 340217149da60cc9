// OpenGL post effects on Mesa's llvmpipe. Scattering into a 4-sample target with sample
// shading: the pass draws per pixel where its shader keeps the fragment, marking the stencil,
// then per sample everywhere else; the blend is worked out from OpenGL's dual-source equation
// (result = first output + target x second output) on the known clear colour. The bokeh: one
// instanced point draw through a geometry stage over the whole viewport.

#include "render/gl/GLRenderPost.h"

#include "render/core/Material.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "tests/render/core/HostMaterials.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int POST_WIDTH = 64;
constexpr int POST_HEIGHT = 48;
// The first pass keeps the fragments left of this column.
constexpr int POST_SPLIT = 40;

const char *const POST_VERTEX = R"(##version 400
in vec4 s_attribute_0;
void main() { gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0); }
)";

// Per pixel: red added, red halved, only left of the split. Per sample (reading the sample
// number makes the stage run once per sample): green added, green halved. "##" lines go to
// the driver, "#" lines to the engine's preprocessor, which sees the record's variant define.
const char *const POST_FRAGMENT = R"(##version 400
layout(location = 0, index = 0) out vec4 s_frag_color;
layout(location = 0, index = 1) out vec4 s_frag_factor;
void main() {
#ifdef PER_SAMPLE
    s_frag_color = vec4(0.0, 0.2, 0.0, 1.0) + vec4(float(gl_SampleID) * 0.0);
    s_frag_factor = vec4(1.0, 0.5, 1.0, 1.0);
#else
    if (gl_FragCoord.x >= 40.0)
        discard;
    s_frag_color = vec4(0.2, 0.0, 0.0, 1.0);
    s_frag_factor = vec4(0.5, 1.0, 1.0, 1.0);
#endif
}
)";

// The bokeh points read nothing from their buffer: each becomes the pixel at twice its vertex
// and instance numbers.
const char *const BOKEH_VERTEX = R"(##version 400
void main() { gl_Position = vec4(float(gl_VertexID), float(gl_InstanceID), 0.0, 1.0); }
)";

const char *const BOKEH_GEOMETRY = R"(##version 400
layout(points) in;
layout(points, max_vertices = 1) out;
void main() {
    vec2 pixel = gl_in[0].gl_Position.xy * 2.0 + vec2(0.5);
    gl_Position = vec4(pixel / vec2(64.0, 48.0) * 2.0 - 1.0, 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
}
)";

const char *const BOKEH_FRAGMENT = R"(##version 400
out vec4 s_frag_color;
void main() { s_frag_color = vec4(1.0); }
)";

// A null factory whose shaders are OpenGL's, so that materials compile on the real context.
class GLShaderManager : public NULLRenderManager {
protected:
    Shader *create_shader() override { return new GLShader(); }
};

// A frame buffer of colour (RGBA8) and depth with stencil renderbuffers.
class PostTarget {
public:
    explicit PostTarget(int samples) {
        gl.glGenFramebuffers(1, &frame_buffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, frame_buffer);
        attach(color, GL_RGBA8, GL_COLOR_ATTACHMENT0, samples);
        attach(depth_stencil, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, samples);
    }
    ~PostTarget() {
        gl.glDeleteFramebuffers(1, &frame_buffer);
        gl.glDeleteRenderbuffers(1, &color);
        gl.glDeleteRenderbuffers(1, &depth_stencil);
    }
    PostTarget(const PostTarget &) = delete;
    PostTarget &operator=(const PostTarget &) = delete;

    GLuint frame_buffer = 0;

private:
    static void attach(GLuint &buffer, GLenum format, GLenum attachment, int samples) {
        gl.glGenRenderbuffers(1, &buffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, POST_WIDTH,
                                            POST_HEIGHT);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
    }

    GLuint color = 0;
    GLuint depth_stencil = 0;
};

class GLRenderPostLlvmpipe : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        // The App multisamples; the frame goes to a target of its own, as the engine's screen.
        ASSERT_EQ(gl_window->setVideoMode(POST_WIDTH, POST_HEIGHT, App::VIDEO_MULTISAMPLE_4, 0), 1);
        engine_globals.render_manager = &shader_manager;
    }
    void TearDown() override {
        materials.clear();
        for (const std::string &file : files)
            std::remove(file.c_str());
        GLRenderLlvmpipe::TearDown();
    }

    // A stage's text in a file of its own; the file's name.
    std::string writeStage(const char *name, const char *text) {
        std::string file = testing::TempDir() + "velorin-post-" + name;
        std::ofstream(file) << text;
        files.push_back(file);
        return file;
    }
    // The built-in material of that name from its content, found by name through the host.
    Material &addMaterial(const char *name, const std::string &content) {
        return addHostMaterial(host, materials, name, content);
    }

    GLShaderManager shader_manager;
    std::vector<std::string> files;
    std::vector<std::unique_ptr<Material>> materials;
};

// The target's samples resolved into a plain target of the same size, then read back.
template <class Pixel>
std::vector<Pixel> readResolved(GLuint source, GLbitfield mask, GLenum format) {
    PostTarget resolved(0);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.frame_buffer);
    gl.glBlitFramebuffer(0, 0, POST_WIDTH, POST_HEIGHT, 0, 0, POST_WIDTH, POST_HEIGHT, mask,
                         GL_NEAREST);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, resolved.frame_buffer);
    std::vector<Pixel> pixels(POST_WIDTH * POST_HEIGHT);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, POST_WIDTH, POST_HEIGHT, format, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(GLRenderPostLlvmpipe, FourSamplesDrawPerPixelThenPerSampleWhereNothingWasDrawn) {
    GLRender &r = makeGL();
    ASSERT_EQ(r.useBlendFuncExtended(), 1);
    ASSERT_EQ(r.useSampleShading(), 1);
    addMaterial("render_scattering_sample",
                "<state name=\"multisample\">0</state>"
                "<shader pass=\"post\" multisample_defines=\"PER_PIXEL,PER_SAMPLE\" vertex=\"" +
                    writeStage("scattering.vert", POST_VERTEX) + "\" fragment=\"" +
                    writeStage("scattering.frag", POST_FRAGMENT) + "\"/>");
    PostTarget target(4);
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLExt::setViewport(0, 0, POST_WIDTH, POST_HEIGHT);
    // A stencil left over from earlier drawing must not hide the second pass.
    gl.glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    gl.glClearStencil(7);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    log.clear();

    RenderDeferredTextures deferred = {};
    int dips = r.getStatistics(Render::STATISTICS_DIPS);
    r.getPost()->renderScattering(nullptr, &deferred);
    EXPECT_EQ(r.getStatistics(Render::STATISTICS_DIPS) - dips, 2);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});

    auto stencil =
        readResolved<unsigned char>(target.frame_buffer, GL_STENCIL_BUFFER_BIT, GL_STENCIL_INDEX);
    auto colors = readResolved<std::array<unsigned char, 4>>(target.frame_buffer,
                                                             GL_COLOR_BUFFER_BIT, GL_RGBA);
    // Left: 0.2 + 0.5 x 0.5 red; right: 0.2 + 0.5 x 0.5 green; the rest kept.
    const int first[3] = {int(std::lround(0.45 * 255)), 128, 128};
    const int second[3] = {128, int(std::lround(0.45 * 255)), 128};
    int wrong_stencil = 0, wrong_color = 0;
    for (int y = 0; y < POST_HEIGHT; y++) {
        for (int x = 0; x < POST_WIDTH; x++) {
            int i = y * POST_WIDTH + x;
            bool left = x < POST_SPLIT;
            wrong_stencil += stencil[i] != (left ? 1 : 0);
            const int *expected = left ? first : second;
            for (int c = 0; c < 3; c++)
                wrong_color += std::abs(colors[i][c] - expected[c]) > 1;
        }
    }
    EXPECT_EQ(wrong_stencil, 0);
    EXPECT_EQ(wrong_color, 0) << "pixel (0, 0) " << int(colors[0][0]) << " " << int(colors[0][1])
                              << " " << int(colors[0][2]) << ", pixel (63, 0) "
                              << int(colors[63][0]) << " " << int(colors[63][1]) << " "
                              << int(colors[63][2]);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// One instanced draw of width/2 points, height/2 times, lights one pixel in every 2 x 2 cell.
TEST_F(GLRenderPostLlvmpipe, TheBokehDrawsOnePointPerTwoByTwoPixels) {
    GLRender &r = makeGL();
    Material &bokeh =
        addMaterial("render_hdr_bokeh",
                    "<shader pass=\"post\" vertex=\"" + writeStage("bokeh.vert", BOKEH_VERTEX) +
                        "\" geometry=\"" + writeStage("bokeh.geom", BOKEH_GEOMETRY) +
                        "\" fragment=\"" + writeStage("bokeh.frag", BOKEH_FRAGMENT) + "\"/>");
    PostTarget target(0);
    GLExt::setViewport(0, 0, POST_WIDTH, POST_HEIGHT);
    r.getState()->restore();
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    log.clear();

    int dips = r.getStatistics(Render::STATISTICS_DIPS);
    r.getPost()->renderHDRBokeh(&bokeh, nullptr, nullptr);
    EXPECT_EQ(r.getStatistics(Render::STATISTICS_DIPS) - dips, 1);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});

    auto colors = readResolved<std::array<unsigned char, 4>>(target.frame_buffer,
                                                             GL_COLOR_BUFFER_BIT, GL_RGBA);
    int lit = 0, wrong = 0;
    for (int y = 0; y < POST_HEIGHT; y++) {
        for (int x = 0; x < POST_WIDTH; x++) {
            bool on = colors[y * POST_WIDTH + x][0] == 255;
            lit += on;
            wrong += on != (x % 2 == 0 && y % 2 == 0);
        }
    }
    EXPECT_EQ(lit, (POST_WIDTH / 2) * (POST_HEIGHT / 2));
    EXPECT_EQ(wrong, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace
