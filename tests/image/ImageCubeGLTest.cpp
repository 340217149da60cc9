// Cube sampling by direction against a real cube map: Mesa's samplerCube, rendered by llvmpipe
// in a surfaceless EGL context (no window and no display server, so it runs headless).
//
// Every face of a small cube holds distinct texels. The directions land exactly on texels of
// our sampler (u = i / (N - 1)) and stay off the face edges, where the choice between two faces
// is a tie; nearest filtering in GL then picks that same texel, so the two must agree texel
// for texel, which pins both the face choice and each face's orientation.
#include "image/Image.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int N = 8;
constexpr int TARGET_WIDTH = 64;

const char *VERTEX_SHADER = R"(#version 300 es
layout(location = 0) in vec2 position;
layout(location = 1) in vec3 direction;
flat out vec3 v_direction;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    gl_PointSize = 1.0;
    v_direction = direction;
}
)";

const char *FRAGMENT_SHADER = R"(#version 300 es
precision highp float;
uniform highp samplerCube cube;
flat in vec3 v_direction;
out vec4 colour;
void main() { colour = texture(cube, v_direction); }
)";

// A current OpenGL ES 3 context of llvmpipe without any surface; error() says what failed.
class MesaContext {
public:
    MesaContext() { failure = open(); }
    ~MesaContext() {
        if (display == EGL_NO_DISPLAY)
            return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        eglTerminate(display);
        eglReleaseThread();
    }
    MesaContext(const MesaContext &) = delete;
    MesaContext &operator=(const MesaContext &) = delete;

    const std::string &error() const { return failure; }

private:
    std::string open() {
        // Software rendering even where a GPU driver exists: the reference is llvmpipe.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        display =
            eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return failed("no surfaceless EGL display");
        const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                            EGL_SURFACE_TYPE, 0, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        if (!eglBindAPI(EGL_OPENGL_ES_API) ||
            !eglChooseConfig(display, config_attributes, &config, 1, &count) || count < 1)
            return failed("no OpenGL ES 3 configuration");
        const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
        if (context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return failed("no current context without a surface");
        return "";
    }

    static std::string failed(const char *what) {
        return std::string(what) + ", EGL error " + std::to_string(eglGetError());
    }

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::string failure;
};

GLuint compile(GLenum kind, const char *source, std::string &log) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    char text[1024] = "";
    glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
    log += text;
    return shader;
}

// Renders one point per direction into an RGBA8 target and reads back what the cube map gave
// each: the texel as 0xAABBGGRR.
std::vector<uint32_t> sampleWithMesa(const Image &cube, const std::vector<vec3> &directions,
                                     std::string &log) {
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (int face = 0; face < 6; face++)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, N, N, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, cube.getPixels(face, 0));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    int height = int(directions.size() + TARGET_WIDTH - 1) / TARGET_WIDTH;
    GLuint renderbuffer, framebuffer;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, TARGET_WIDTH, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glViewport(0, 0, TARGET_WIDTH, height);

    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, VERTEX_SHADER, log));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER, log));
    glLinkProgram(program);
    glUseProgram(program);

    // Point k covers the centre of pixel (k mod width, k / width).
    std::vector<float> vertices;
    for (size_t k = 0; k < directions.size(); k++) {
        float x = (float(k % TARGET_WIDTH) + 0.5f) * 2.0f / TARGET_WIDTH - 1.0f;
        float y = (float(k / TARGET_WIDTH) + 0.5f) * 2.0f / float(height) - 1.0f;
        const vec3 &d = directions[k];
        vertices.insert(vertices.end(), {x, y, d.x, d.y, d.z});
    }
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<const void *>(2 * sizeof(float)));
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_POINTS, 0, GLsizei(directions.size()));

    std::vector<uint32_t> target(size_t(TARGET_WIDTH) * size_t(height));
    glReadPixels(0, 0, TARGET_WIDTH, height, GL_RGBA, GL_UNSIGNED_BYTE, target.data());
    if (GLenum error = glGetError())
        log += "GL error " + std::to_string(error);
    target.resize(directions.size());
    return target;
}

// The direction that lands on texel (i, j) of a face at distance scale along its axis, for
// the face coordinates of the GL cube map table.
vec3 towards(int face, int i, int j, float scale) {
    float s = (2.0f * float(i) / float(N - 1) - 1.0f) * scale;
    float t = (2.0f * float(j) / float(N - 1) - 1.0f) * scale;
    switch (face) {
    case 0:
        return vec3(scale, -t, -s);
    case 1:
        return vec3(-scale, -t, s);
    case 2:
        return vec3(s, scale, t);
    case 3:
        return vec3(s, -scale, -t);
    case 4:
        return vec3(s, -t, scale);
    default:
        return vec3(-s, -t, -scale);
    }
}

uint32_t packed(const Image::Pixel &p) {
    return uint32_t(p.i[0]) | uint32_t(p.i[1]) << 8 | uint32_t(p.i[2]) << 16 |
           uint32_t(p.i[3]) << 24;
}

TEST(ImageCubeGL, FacesAndOrientationMatchMesa) {
#if defined(__SANITIZE_ADDRESS__)
    // Mesa keeps a few blocks of its own past eglTerminate; they are not ours to report.
    __lsan::ScopedDisabler mesa_blocks;
#endif
    MesaContext context;
    ASSERT_EQ(context.error(), "");
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(strstr(renderer, "llvmpipe"), nullptr) << renderer;

    Image cube;
    ASSERT_TRUE(cube.createCube(N, N, Image::IMAGE_FORMAT_RGBA8));
    for (int face = 0; face < 6; face++)
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++)
                cube.setCube(x, y, face, 40 * face + 7, 30 * x + 3, 30 * y + 5, 255 - face);

    std::vector<vec3> directions;
    for (float scale : {1.0f, 0.25f, 3.5f, 1000.0f})
        for (int face = 0; face < 6; face++)
            for (int j = 1; j < N - 1; j++)
                for (int i = 1; i < N - 1; i++)
                    directions.push_back(towards(face, i, j, scale));

    std::string log;
    std::vector<uint32_t> mesa = sampleWithMesa(cube, directions, log);
    ASSERT_EQ(log, "");
    for (size_t k = 0; k < directions.size(); k++) {
        const vec3 &d = directions[k];
        ASSERT_EQ(packed(cube.getCube(d)), mesa[k])
            << "direction " << d.x << " " << d.y << " " << d.z << std::hex;
    }
    // Every interior texel of every face was reached, so nothing collapsed onto one face.
    EXPECT_EQ(std::set<uint32_t>(mesa.begin(), mesa.end()).size(), size_t(6 * (N - 2) * (N - 2)));
}

} // namespace
