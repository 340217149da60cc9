// The App functions by which an application that owns its OpenGL context hands it to the back end.

#include "platform/App.h"

#include "corelib/Log.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLWrapper.h"

int App::initGL() {
    if (!GLWrapper::isInitialized() && !GLWrapper::init()) {
        Log::error("Can't initialize OpenGL wrapper. Install latest OpenGL.\n");
        return 0;
    }
    GLExt::init();
    GLExt::setViewport(0, 0, getWidth(), getHeight());
    GLExt::setMultisample(getMultisample());
    return 1;
}

int App::shutdownGL() {
    return GLExt::shutdown();
}

int App::isGLInitialized() {
    return GLExt::isInitialized();
}
