#include "render/gl/GLAppWindow.h"

#include "corelib/Log.h"
#include "corelib/Vector.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

#include <EGL/eglext.h>

struct GLAppWindow::Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;

    void releaseCurrent() const {
        egl.eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    void deleteContext() {
        releaseCurrent();
        egl.eglDestroyContext(display, context);
        context = EGL_NO_CONTEXT;
    }

    void deleteSurface() {
        if (surface != EGL_NO_SURFACE)
            egl.eglDestroySurface(display, surface);
        surface = EGL_NO_SURFACE;
    }

    void closeDisplay() {
        if (display != EGL_NO_DISPLAY)
            egl.eglTerminate(display);
        display = EGL_NO_DISPLAY;
    }
};

namespace {

// The first configuration of the attributes whose native visual is the window's; any one when
// there is no window (visual 0). Null when none is.
EGLConfig findConfig(EGLDisplay display, const EGLint *attributes, EGLint visual) {
    EGLint count = 0;
    if (!egl.eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0)
        return nullptr;
    Vector<EGLConfig> configs;
    configs.resize(count);
    if (!egl.eglChooseConfig(display, attributes, configs.get(), count, &count))
        return nullptr;
    for (int i = 0; i < count; i++) {
        EGLint id = 0;
        if (visual == 0 ||
            (egl.eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &id) &&
             id == visual))
            return configs[i];
    }
    return nullptr;
}

} // namespace

GLAppWindow::GLAppWindow(int headless) : AppWindow(headless), context(new Context()) {
    setTitle("GLAppWindow");
}

GLAppWindow::~GLAppWindow() {
    restoreVideoMode();
    destroy_context(0);
    delete context;
}

const char *GLAppWindow::getVideoApp() {
    return "opengl";
}

/* The context.
 */

int GLAppWindow::create_context(unsigned long window) {
    Context &c = *context;
    if (c.context != EGL_NO_CONTEXT)
        GLExt::shutdown();
    if ((getFlags() & VIDEO_DEFAULT) && c.context != EGL_NO_CONTEXT) {
        destroy();
        c.deleteContext();
    }
    c.deleteSurface();
    if (!openDisplay())
        return 0;
    if (!chooseConfig(window))
        return fail("eglChooseConfig");
    if (!createSurface(window))
        return fail(window ? "eglCreateWindowSurface" : "eglCreatePbufferSurface");
    if (!createContext())
        return fail("eglCreateContext");
    if (!egl.eglMakeCurrent(c.display, c.surface, c.surface, c.context))
        return fail("eglMakeCurrent", 1);
    egl.eglSwapInterval(c.display, (getFlags() & VIDEO_VSYNC) ? 1 : 0);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glClearDepth(1.0);
    gl.glClearStencil(0);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!GLExt::init())
        return fail("GLExt::init", 1);
    GLExt::setViewport(0, 0, getWidth(), getHeight());
    GLExt::setMultisample(getMultisample());
    return 1;
}

// The X server's display, or the surfaceless platform when there is none. A display that is
// already open stays: terminating it would delete the context kept for sharing.
int GLAppWindow::openDisplay() {
    Context &c = *context;
    if (c.display == EGL_NO_DISPLAY) {
        void *native = getDisplay();
        EGLenum platform = native ? EGL_PLATFORM_X11_KHR : EGL_PLATFORM_SURFACELESS_MESA;
        // An EGL before 1.5, or none loaded, has no entry for it: the mode fails.
        if (egl.eglGetPlatformDisplay != nullptr)
            c.display = egl.eglGetPlatformDisplay(platform, native, nullptr);
        if (c.display == EGL_NO_DISPLAY) {
            Log::error("GLAppWindow::create_context(): eglGetPlatformDisplay(): failed\n");
            return 0;
        }
        if (!egl.eglInitialize(c.display, nullptr, nullptr)) {
            Log::error("GLAppWindow::create_context(): eglInitialize(): failed\n");
            c.display = EGL_NO_DISPLAY;
            return 0;
        }
    }
    if (!egl.eglBindAPI(EGL_OPENGL_API))
        return fail("eglBindAPI");
    return 1;
}

int GLAppWindow::chooseConfig(unsigned long window) {
    Context &c = *context;
    int samples = (getFlags() & VIDEO_RENDERABLE) ? getMultisample() : 0;
    EGLint surface_type = window ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
    // Attribute and value pairs. The sample pairs come last, where the fallback ends the list.
    // clang-format off
    EGLint attributes[] = {
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24,
        EGL_STENCIL_SIZE, 8,
        EGL_SURFACE_TYPE, surface_type,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_NONE, 0, EGL_NONE, 0,
        EGL_NONE,
    };
    // clang-format on
    const int samples_at = 16;
    EGLint visual = window ? EGLint(getVisual()) : 0;
    if (samples) {
        EGLint sampled[] = {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, samples};
        for (int i = 0; i < 4; i++)
            attributes[samples_at + i] = sampled[i];
        c.config = findConfig(c.display, attributes, visual);
        if (c.config != nullptr)
            return 1;
        attributes[samples_at] = EGL_NONE;
    }
    c.config = findConfig(c.display, attributes, visual);
    return c.config != nullptr;
}

// A pixel buffer of the App's size stands for the window when there is none.
int GLAppWindow::createSurface(unsigned long window) {
    Context &c = *context;
    if (window) {
        c.surface = egl.eglCreateWindowSurface(c.display, c.config, window, nullptr);
    } else {
        EGLint attributes[] = {EGL_WIDTH, getWidth() > 0 ? getWidth() : 1, EGL_HEIGHT,
                               getHeight() > 0 ? getHeight() : 1, EGL_NONE};
        c.surface = egl.eglCreatePbufferSurface(c.display, c.config, attributes);
    }
    return c.surface != EGL_NO_SURFACE;
}

// The kept context, if any, shares its objects with the new one and is then deleted; it is
// released when the new one becomes current.
int GLAppWindow::createContext() {
    Context &c = *context;
    // clang-format off
    const EGLint attributes[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_CONTEXT_MAJOR_VERSION, 3,
        EGL_CONTEXT_MINOR_VERSION, 2,
        EGL_NONE,
    };
    // clang-format on
    EGLContext created = egl.eglCreateContext(c.display, c.config, c.context, attributes);
    if (created == EGL_NO_CONTEXT)
        return 0;
    if (c.context != EGL_NO_CONTEXT)
        egl.eglDestroyContext(c.display, c.context);
    c.context = created;
    return 1;
}

// The failure exit: one line naming the call, nothing current and no surface. The new context
// goes; a context kept for sharing stays for the next attempt, and without one the display is
// closed as well.
int GLAppWindow::fail(const char *function, int created) {
    Context &c = *context;
    Log::error("GLAppWindow::create_context(): %s(): failed\n", function);
    c.releaseCurrent();
    if (created)
        c.deleteContext();
    c.deleteSurface();
    if (c.context == EGL_NO_CONTEXT)
        c.closeDisplay();
    return 0;
}

int GLAppWindow::destroy_context(unsigned long) {
    Context &c = *context;
    if (c.context != EGL_NO_CONTEXT) {
        GLExt::shutdown();
        c.deleteContext();
    }
    c.deleteSurface();
    c.closeDisplay();
    return 1;
}

/* The frame.
 */

// Without a window the pixel buffer takes the new size: it is the default frame buffer.
void GLAppWindow::resize_window(unsigned long window) {
    Context &c = *context;
    if (c.context == EGL_NO_CONTEXT)
        return;
    if (!window) {
        EGLSurface old = c.surface;
        if (createSurface(0) && egl.eglMakeCurrent(c.display, c.surface, c.surface, c.context)) {
            egl.eglDestroySurface(c.display, old);
        } else {
            Log::error("GLAppWindow::resize_window(): eglCreatePbufferSurface(): failed\n");
            if (c.surface != EGL_NO_SURFACE)
                egl.eglDestroySurface(c.display, c.surface);
            c.surface = old;
        }
    }
    GLExt::setViewport(0, 0, getWidth(), getHeight());
}

void GLAppWindow::render_window(unsigned long) {
    render();
}

void GLAppWindow::swap_window(unsigned long) {
    swap();
    if (context->surface != EGL_NO_SURFACE)
        egl.eglSwapBuffers(context->display, context->surface);
}
