// The OpenGL render object on a real context of Mesa's llvmpipe (EGL's surfaceless platform):
// what it finds and publishes is what the driver itself answers through glGetStringi.

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/render/gl/GLRenderLog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines found(const LogRecorder &log, const char *kind) {
    return foundExtensions(log, kind);
}

// The driver's own answers, asked directly.
std::set<std::string> driverExtensions() {
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    std::set<std::string> names;
    for (GLint i = 0; i < count; i++)
        names.insert(reinterpret_cast<const char *>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i))));
    return names;
}

int driverVersion() {
    GLint major = 0, minor = 0;
    gl.glGetIntegerv(GL_MAJOR_VERSION, &major);
    gl.glGetIntegerv(GL_MINOR_VERSION, &minor);
    return 10 * major + minor;
}

TEST_F(GLRenderLlvmpipe, FindsWhatTheDriverHasAndPublishesItsList) {
    std::set<std::string> extensions = driverExtensions();
    int version = driverVersion();
    log.clear();
    makeGL();
    EXPECT_EQ(found(log, "required").size(), 11u);
    // The optional extensions with the version that brings each into the core profile.
    const std::pair<const char *, int> optional[] = {{"GL_ARB_blend_func_extended", 33},
                                                     {"GL_ARB_tessellation_shader", 40},
                                                     {"GL_ARB_shader_bit_encoding", 33},
                                                     {"GL_ARB_sample_shading", 40},
                                                     {"GL_ARB_compute_shader", 43},
                                                     {"GL_ARB_gpu_shader5", 40},
                                                     {"GL_EXT_texture_compression_s3tc", 1000},
                                                     {"GL_ARB_texture_compression_rgtc", 30}};
    Lines expected;
    for (const auto &[name, from] : optional) {
        if (extensions.count(name) || version >= from)
            expected.push_back(name);
    }
    EXPECT_EQ(found(log, "optional"), expected);
    std::string list;
    for (GLint i = 0, count = GLint(extensions.size()); i < count; i++)
        list +=
            std::string(reinterpret_cast<const char *>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)))) +
            " ";
    EXPECT_EQ(consoleVariable<ConsoleVariableString>("gl_render_extensions").get()->get(), list);
    gl_render->beginFrame();
    gl_render->endFrame();
    // llvmpipe names no GPU vendor; an empty frame leaves no OpenGL error to report.
    EXPECT_EQ(log.texts("e"), Lines{"GLRender::GLRender(): Unknown GPU\n"});
}

// Mesa's llvmpipe names no GPU family, offers OpenGL 4.5 with GLSL 4.50 (every optional
// extension but S3TC and compute shaders' switch), eight colour targets and no multisampling
// on this window; the defines under the default settings, written out.
TEST_F(GLRenderLlvmpipe, TheShaderDefinesUnderTheDefaultSettings) {
    ASSERT_STREQ(reinterpret_cast<const char *>(gl.glGetString(GL_SHADING_LANGUAGE_VERSION)),
                 "4.50");
    makeGL();
    const char *expected =
        "UNKNOWN,QUALITY_LOW,QUALITY_MEDIUM,MULTISAMPLE_0,USE_INSTANCING,USE_TESSELLATION,"
        "USE_GEOMETRY_SHADER,USE_TEXTURE_3D,USE_TEXTURE_ARRAY,USE_ALPHA_FADE,USE_REFLECTION,"
        "USE_DEFERRED,USE_PARALLAX,HAS_DEFERRED_COLOR,HAS_DEFERRED_NORMAL,HAS_DEFERRED_PARALLAX,"
        "USE_RGB10A2,USE_PHONG_RIM,USE_ENVIRONMENT,USE_NORMALIZATION,USE_DIRECTIONAL_LIGHTMAPS,"
        "USE_SHADOW_KERNEL,OPENGL,HAS_ARB_DRAW_INSTANCED,HAS_ARB_TEXTURE_SNORM,"
        "SHADING_LANGUAGE=450,USE_ARB_BLEND_FUNC_EXTENDED,USE_ARB_SHADER_BIT_ENCODING,"
        "USE_ARB_SAMPLE_SHADING,HAS_ARB_GPU_SHADER5";
    gl_render->beginFrame();
    gl_render->endFrame();
    EXPECT_STREQ(consoleVariable<ConsoleVariableString>("render_shader_defines").get()->get(),
                 expected);
}

} // namespace
