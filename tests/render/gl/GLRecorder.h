/* A recording OpenGL and EGL driver for tests of the back end without a context.
 *
 * GLRecording (a test fixture) fills the process-wide tables with fakes that append each call
 * to `calls` as "name(argument, ...)" (numbers from 0x100 up in hex, so enums and handles read
 * as such; build expected lines with call()), and installs GLExt's resolver over the fakes
 * of the newer entry points, so that GLExt::init finds them by name; GLRecorderScope does the
 * same for a fixture of another kind. The fakes answer from a small fake driver: its strings,
 * extensions, integers, queued errors and live textures, and for EGL a list of configurations
 * (native visual, samples) and switches that make one call fail.
 * Handles are numbers: displays 0x1000, configurations 0x1001 on, contexts 0x2001 on,
 * surfaces 0x3001 on, in order of creation.
 *
 * Rules of use:
 * - One fixture at a time; it puts back the tables, the resolver and GLExt's state it found.
 * - Only the entries the back end calls so far have fakes; the others stay null.
 */

#pragma once

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

#include <gtest/gtest.h>

#include <EGL/eglext.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace GLRecorder {

struct Config {
    EGLint visual;
    EGLint samples;
};

struct Driver {
    std::vector<std::string> calls;
    // The names GLExt's resolver was asked for, in order.
    std::vector<std::string> asked;
    std::map<std::string, void *> exports;

    std::string vendor = "Test Vendor";
    std::string renderer = "Test Renderer";
    std::string version = "3.2.0 Test";
    std::string shading_language = "1.50 Test";
    std::vector<std::string> extensions;
    // What glGetIntegerv answers besides the extension count; 0 for any other name.
    std::map<GLenum, GLint> integers = {
        {GL_MAJOR_VERSION, 3},       {GL_MINOR_VERSION, 2},
        {GL_MAX_TEXTURE_SIZE, 8192}, {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32},
        {GL_MAX_DRAW_BUFFERS, 8},
    };
    std::deque<GLenum> errors;
    std::set<GLuint> textures;

    std::vector<Config> configs = {{0x21, 0}, {0x21, 4}};
    // Each eglChooseConfig's attribute list up to its terminator.
    std::vector<std::vector<EGLint>> config_requests;
    bool fail_create_context = false;
    bool fail_make_current = false;
    uintptr_t contexts = 0x2000;
    uintptr_t surfaces = 0x3000;
};

inline Driver driver;

inline std::string number(uintptr_t value) {
    char text[32];
    snprintf(text, sizeof(text), value >= 0x100 ? "0x%04lX" : "%lu",
             static_cast<unsigned long>(value));
    return text;
}

template <class Value>
std::string argument(Value value) {
    if constexpr (std::is_pointer_v<Value>)
        return number(reinterpret_cast<uintptr_t>(value));
    else if constexpr (std::is_floating_point_v<Value>)
        return std::to_string(value);
    else
        return number(static_cast<uintptr_t>(value));
}

// The line a call records: call("glBindTexture", GL_TEXTURE_2D, 5) is "glBindTexture(0x0DE1, 5)".
template <class... Values>
std::string call(const char *name, Values... values) {
    std::string text = std::string(name) + "(";
    [[maybe_unused]] const char *separator = "";
    ((text += separator + argument(values), separator = ", "), ...);
    return text + ")";
}

template <class... Values>
void record(const char *name, Values... values) {
    driver.calls.push_back(call(name, values...));
}

inline void *handle(uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

inline const GLubyte *text(const std::string &value) {
    return reinterpret_cast<const GLubyte *>(value.c_str());
}

inline void *resolve(const char *name) {
    driver.asked.push_back(name);
    auto found = driver.exports.find(name);
    return found == driver.exports.end() ? nullptr : found->second;
}

inline bool matches(const Config &config, const EGLint *attributes) {
    EGLint samples = 0;
    for (const EGLint *at = attributes; *at != EGL_NONE; at += 2) {
        if (at[0] == EGL_SAMPLES)
            samples = at[1];
    }
    return config.samples == samples;
}

inline EGLBoolean chooseConfig(EGLDisplay, const EGLint *attributes, EGLConfig *configs,
                               EGLint size, EGLint *count) {
    std::vector<EGLint> request;
    for (const EGLint *at = attributes; *at != EGL_NONE; at++)
        request.push_back(*at);
    if (configs == nullptr)
        driver.config_requests.push_back(request);
    *count = 0;
    for (size_t i = 0; i < driver.configs.size(); i++) {
        if (!matches(driver.configs[i], attributes))
            continue;
        if (configs != nullptr && *count < size)
            configs[*count] = handle(0x1001 + i);
        ++*count;
    }
    return EGL_TRUE;
}

inline EGLBoolean getConfigAttrib(EGLDisplay, EGLConfig config, EGLint attribute, EGLint *value) {
    const Config &found = driver.configs[reinterpret_cast<uintptr_t>(config) - 0x1001];
    if (attribute != EGL_NATIVE_VISUAL_ID)
        return EGL_FALSE;
    *value = found.visual;
    return EGL_TRUE;
}

inline void installEGL() {
    egl = EGLFunctions();
    egl.eglGetPlatformDisplay = [](EGLenum platform, void *, const EGLAttrib *) {
        record("eglGetPlatformDisplay", platform);
        return handle(0x1000);
    };
    egl.eglInitialize = [](EGLDisplay, EGLint *, EGLint *) {
        record("eglInitialize");
        return EGLBoolean(EGL_TRUE);
    };
    egl.eglTerminate = [](EGLDisplay) {
        record("eglTerminate");
        return EGLBoolean(EGL_TRUE);
    };
    egl.eglBindAPI = [](EGLenum api) {
        record("eglBindAPI", api);
        return EGLBoolean(EGL_TRUE);
    };
    egl.eglChooseConfig = chooseConfig;
    egl.eglGetConfigAttrib = getConfigAttrib;
    egl.eglCreateContext = [](EGLDisplay, EGLConfig config, EGLContext share, const EGLint *) {
        record("eglCreateContext", config, share);
        return driver.fail_create_context ? EGL_NO_CONTEXT : handle(++driver.contexts);
    };
    egl.eglDestroyContext = [](EGLDisplay, EGLContext context) {
        record("eglDestroyContext", context);
        return EGLBoolean(EGL_TRUE);
    };
    egl.eglCreateWindowSurface = [](EGLDisplay, EGLConfig config, EGLNativeWindowType window,
                                    const EGLint *) {
        record("eglCreateWindowSurface", config, window);
        return handle(++driver.surfaces);
    };
    egl.eglCreatePbufferSurface = [](EGLDisplay, EGLConfig config, const EGLint *attributes) {
        record("eglCreatePbufferSurface", config, attributes[1], attributes[3]);
        return handle(++driver.surfaces);
    };
    egl.eglDestroySurface = [](EGLDisplay, EGLSurface surface) {
        record("eglDestroySurface", surface);
        return EGLBoolean(EGL_TRUE);
    };
    egl.eglMakeCurrent = [](EGLDisplay, EGLSurface draw, EGLSurface, EGLContext context) {
        record("eglMakeCurrent", draw, context);
        return EGLBoolean(context != EGL_NO_CONTEXT && driver.fail_make_current ? EGL_FALSE
                                                                                : EGL_TRUE);
    };
    egl.eglSwapBuffers = [](EGLDisplay, EGLSurface surface) {
        record("eglSwapBuffers", surface);
        return EGLBoolean(EGL_TRUE);
    };
    egl.eglSwapInterval = [](EGLDisplay, EGLint interval) {
        record("eglSwapInterval", interval);
        return EGLBoolean(EGL_TRUE);
    };
}

inline void installGL() {
    gl = GLFunctions();
    gl.glGetString = [](GLenum name) {
        switch (name) {
        case GL_VENDOR:
            return text(driver.vendor);
        case GL_RENDERER:
            return text(driver.renderer);
        case GL_VERSION:
            return text(driver.version);
        case GL_SHADING_LANGUAGE_VERSION:
            return text(driver.shading_language);
        }
        return static_cast<const GLubyte *>(nullptr);
    };
    gl.glGetIntegerv = [](GLenum name, GLint *value) {
        if (name == GL_NUM_EXTENSIONS)
            *value = GLint(driver.extensions.size());
        else if (driver.integers.count(name))
            *value = driver.integers[name];
    };
    gl.glGetError = []() {
        if (driver.errors.empty())
            return GLenum(GL_NO_ERROR);
        GLenum code = driver.errors.front();
        driver.errors.pop_front();
        return code;
    };
    gl.glEnable = [](GLenum cap) { record("glEnable", cap); };
    gl.glDisable = [](GLenum cap) { record("glDisable", cap); };
    gl.glDepthFunc = [](GLenum func) { record("glDepthFunc", func); };
    gl.glCullFace = [](GLenum mode) { record("glCullFace", mode); };
    gl.glViewport = [](GLint x, GLint y, GLsizei width, GLsizei height) {
        record("glViewport", x, y, width, height);
    };
    gl.glBindTexture = [](GLenum target, GLuint texture) {
        record("glBindTexture", target, texture);
    };
    gl.glIsTexture = [](GLuint texture) {
        return GLboolean(driver.textures.count(texture) ? GL_TRUE : GL_FALSE);
    };
    gl.glDeleteTextures = [](GLsizei count, const GLuint *textures) {
        record("glDeleteTextures", count, textures[0]);
        driver.textures.erase(textures[0]);
    };
    gl.glClearColor = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
        record("glClearColor", r, g, b, a);
    };
    gl.glClearDepth = [](GLdouble depth) { record("glClearDepth", depth); };
    gl.glClearStencil = [](GLint stencil) { record("glClearStencil", stencil); };
    gl.glClear = [](GLbitfield mask) { record("glClear", mask); };
    gl.glFrontFace = [](GLenum mode) { record("glFrontFace", mode); };
    gl.glScissor = [](GLint x, GLint y, GLsizei width, GLsizei height) {
        record("glScissor", x, y, width, height);
    };
    gl.glColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        record("glColorMask", r, g, b, a);
    };
    gl.glDepthMask = [](GLboolean flag) { record("glDepthMask", flag); };
    gl.glPolygonOffset = [](GLfloat factor, GLfloat units) {
        record("glPolygonOffset", factor, units);
    };
    gl.glPolygonMode = [](GLenum face, GLenum mode) { record("glPolygonMode", face, mode); };
    gl.glFinish = []() { record("glFinish"); };

    PFNGLACTIVETEXTUREPROC active_texture = [](GLenum unit) { record("glActiveTexture", unit); };
    PFNGLUSEPROGRAMPROC use_program = [](GLuint program) { record("glUseProgram", program); };
    PFNGLGETSTRINGIPROC get_stringi = [](GLenum name, GLuint index) {
        return name == GL_EXTENSIONS && index < driver.extensions.size()
                   ? text(driver.extensions[index])
                   : static_cast<const GLubyte *>(nullptr);
    };
    PFNGLBLENDFUNCSEPARATEPROC blend_func_separate = [](GLenum src, GLenum dest, GLenum src_alpha,
                                                        GLenum dest_alpha) {
        record("glBlendFuncSeparate", src, dest, src_alpha, dest_alpha);
    };
    PFNGLCOLORMASKIPROC color_mask_i = [](GLuint target, GLboolean r, GLboolean g, GLboolean b,
                                          GLboolean a) {
        record("glColorMaski", target, r, g, b, a);
    };
    driver.exports = {
        {"glBlendFuncSeparate", reinterpret_cast<void *>(blend_func_separate)},
        {"glColorMaski", reinterpret_cast<void *>(color_mask_i)},
        {"glActiveTexture", reinterpret_cast<void *>(active_texture)},
        {"glUseProgram", reinterpret_cast<void *>(use_program)},
        {"glGetStringi", reinterpret_cast<void *>(get_stringi)},
    };
}

} // namespace GLRecorder

// A fresh recording driver in place of the real one while it lives; it puts back what it found.
class GLRecorderScope {
public:
    GLRecorderScope() : saved_egl(egl), saved_gl(gl) {
        GLRecorder::driver = GLRecorder::Driver();
        GLRecorder::installEGL();
        GLRecorder::installGL();
        GLExt::setResolver(GLRecorder::resolve);
    }
    ~GLRecorderScope() {
        GLExt::shutdown();
        GLExt::setResolver(nullptr);
        egl = saved_egl;
        gl = saved_gl;
    }
    GLRecorderScope(const GLRecorderScope &) = delete;
    GLRecorderScope &operator=(const GLRecorderScope &) = delete;

private:
    EGLFunctions saved_egl;
    GLFunctions saved_gl;
};

// A fresh recording driver in place of the real one, for one test.
class GLRecording : public testing::Test {
protected:
    void SetUp() override { scope = std::make_unique<GLRecorderScope>(); }
    void TearDown() override { scope.reset(); }

    // The calls recorded since the last time, which are forgotten.
    std::vector<std::string> takeCalls() {
        std::vector<std::string> calls;
        calls.swap(GLRecorder::driver.calls);
        return calls;
    }

    std::unique_ptr<GLRecorderScope> scope;
};
