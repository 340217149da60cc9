#include "render/gl/GLWrapper.h"

#include "corelib/Log.h"
#include "render/gl/GLFunctions.h"

#include <dlfcn.h>

EGLFunctions egl;
GLFunctions gl;

namespace {

const char *const EGL_LIBRARY = "libEGL.so.1";
const char *const GL_LIBRARY = "libOpenGL.so.0";

void *egl_library = nullptr;
void *gl_library = nullptr;

void *open(const char *name) {
    Log::message("Loading \"%s\"...\n", name);
    void *library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        Log::error("GLWrapper::init(): can't load \"%s\" library\n", name);
    return library;
}

template <class Function>
void resolve(Function &entry, void *library, const char *function, const char *name) {
    entry = reinterpret_cast<Function>(dlsym(library, function));
    if (entry == nullptr)
        Log::warning("GLWrapper::init(): can't find \"%s\" function in \"%s\" library\n", function,
                     name);
}

// EGL hands out the OpenGL 1.1 functions as well as the later ones, so that a tracer that wraps
// EGL sees every call the engine makes; the library's own symbol is the fallback.
template <class Function>
void resolveGL(Function &entry, void *library, const char *function) {
    entry = reinterpret_cast<Function>(egl.eglGetProcAddress ? egl.eglGetProcAddress(function)
                                                             : nullptr);
    if (entry == nullptr)
        resolve(entry, library, function, GL_LIBRARY);
}

} // namespace

int GLWrapper::init() {
    void *egl_opened = open(EGL_LIBRARY);
    if (egl_opened == nullptr)
        return 0;
#define VELORIN_RESOLVE(name) resolve(egl.name, egl_opened, #name, EGL_LIBRARY);
    VELORIN_EGL_FUNCTIONS(VELORIN_RESOLVE)
#undef VELORIN_RESOLVE
    void *gl_opened = open(GL_LIBRARY);
    if (gl_opened == nullptr)
        return 0;
#define VELORIN_RESOLVE(name) resolveGL(gl.name, gl_opened, #name);
    VELORIN_GL_WRAPPER_FUNCTIONS(VELORIN_RESOLVE)
#undef VELORIN_RESOLVE
    egl_library = egl_opened;
    gl_library = gl_opened;
    return 1;
}

// The libraries are never unmapped: Mesa and its X11 connection keep exit handlers and
// threads of their own in them.
int GLWrapper::shutdown() {
    if (egl_library != nullptr)
        Log::message("Close \"%s\"\n", EGL_LIBRARY);
    if (gl_library != nullptr)
        Log::message("Close \"%s\"\n", GL_LIBRARY);
    egl_library = nullptr;
    gl_library = nullptr;
    return 1;
}

int GLWrapper::isInitialized() {
    return egl_library != nullptr && gl_library != nullptr;
}
