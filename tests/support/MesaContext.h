/* MesaContext: a current Mesa llvmpipe context for tests, OpenGL ES 3.2 or desktop OpenGL, in
 * a surfaceless EGL display, so it runs headless, without a window, a display server or a GPU.
 *
 * Rules of use:
 * - Only test programs link EGL and GL; the engine library never does.
 * - One context per thread at a time; create it in the test body and check error() first.
 * - Under AddressSanitizer, leak checking pauses for the context's lifetime: Mesa keeps some
 *   blocks of its own past eglTerminate, and they are not the engine's to report.
 * - Mesa's driver stays loaded from the first context to the end of the process (see
 *   pin_thread_local_modules).
 */

#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class MesaContext {
public:
    enum Api { OPENGL_ES, OPENGL };

    // OpenGL ES 3.2 by default; OPENGL makes a desktop OpenGL context, the one to include
    // <GL/gl.h> with (never together with the ES headers in one file).
    explicit MesaContext(Api api = OPENGL_ES) { failure = open(api); }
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

    // Empty when the context is current and is llvmpipe's.
    const std::string &error() const { return failure; }

private:
    std::string open(Api api) {
        // Software rendering even where a GPU driver exists: the reference is llvmpipe.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        display =
            eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return failed("no surfaceless EGL display");
        pin_thread_local_modules();
        bool es = api == OPENGL_ES;
        const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE,
                                            es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                            EGL_SURFACE_TYPE, 0, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API) ||
            !eglChooseConfig(display, config_attributes, &config, 1, &count) || count < 1)
            return failed(es ? "no OpenGL ES 3 configuration" : "no OpenGL configuration");
        const EGLint es_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION,
                                        2, EGL_NONE};
        const EGLint gl_attributes[] = {EGL_NONE};
        const EGLint *context_attributes = es ? es_attributes : gl_attributes;
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
        if (context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return failed("no current context without a surface");
        // glGetString by address: this header serves both API's headers, so it includes neither.
        constexpr unsigned GL_RENDERER_NAME = 0x1F01;
        auto get_string = reinterpret_cast<const unsigned char *(*)(unsigned)>(
            eglGetProcAddress("glGetString"));
        const char *renderer =
            get_string ? reinterpret_cast<const char *>(get_string(GL_RENDERER_NAME)) : nullptr;
        if (!renderer || !strstr(renderer, "llvmpipe"))
            return std::string("the renderer is not llvmpipe: ") + (renderer ? renderer : "none");
        return "";
    }

    /* eglTerminate of the last display unloads Mesa's driver, which has thread-local storage,
     * and the next context loads it again. The leak check at exit scans the thread-local blocks
     * the sanitizer recorded for every thread, and a block of a module that has gone since
     * makes its tracer fault after every test has passed, depending on which tests a run held.
     * Every module with thread-local storage loaded by now is kept loaded for the process's
     * life, so the blocks stay valid (and the driver is loaded once, not per context).
     */
    static void pin_thread_local_modules() {
        std::vector<std::string> names;
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *data) {
                const ElfW(Phdr) *end = info->dlpi_phdr + info->dlpi_phnum;
                bool tls = std::any_of(info->dlpi_phdr, end, [](const ElfW(Phdr) &header) {
                    return header.p_type == PT_TLS;
                });
                if (tls && info->dlpi_name[0] != '\0')
                    static_cast<std::vector<std::string> *>(data)->push_back(info->dlpi_name);
                return 0;
            },
            &names);
        // Outside the iteration, which holds the loader's lock; the handles are never closed.
        for (const std::string &name : names)
            dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }

    static std::string failed(const char *what) {
        std::string message = what;
        message += ", EGL error ";
        message += std::to_string(eglGetError());
        return message;
    }

#if defined(__SANITIZE_ADDRESS__)
    // First member: made before the context, gone only after eglTerminate.
    __lsan::ScopedDisabler mesa_blocks;
#endif
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::string failure;
};
