/* Velorin::App, the application's window, and the two hidden classes around it.
 *
 * AppWrapper is the engine's window while the application supplies its own: an engine App that
 * hands the window's operations to the application's object and keeps the engine's frame timer,
 * clipboard and callback dispatch of its base. AppInterface is the singleton of App::get: a
 * Velorin::App over the engine's current window, whichever it is. It is made while
 * making_interface is set, so the App constructor does not wrap the singleton itself as the
 * engine's window; before the engine has a window its internal window is null and it answers
 * 0 everywhere.
 */

#include "api/Singleton.h"
#include "corelib/Log.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"

#include "Velorin/App.h"

#include <cstdio>

namespace Velorin {

// Stands in as the engine's window and passes its calls to the application's object, so engine
// code that holds ::App::get() reaches the application's overrides. The constructor of
// Velorin::App makes it, the destructor deletes it, and both find it through getInstance(). A few
// names change on the way: getVideoApp asks getName, the run functions call the do functions, and
// quit calls exit.
class AppWrapper : public ::App, public Singleton<AppWrapper, ShutdownStep::APP_WRAPPER> {
public:
    // Runs inside the constructor of Velorin::App, before the derived application object exists,
    // so it may only store the pointer: a virtual call on app here would not reach the
    // application's overrides.
    explicit AppWrapper(Velorin::App *app) : app(app) {}

    int isInitialized() override { return app->isInitialized(); }
    const char *getVideoApp() override { return app->getName(); }
    int setVideoMode(int width, int height, int flags, int refresh) override {
        return app->setVideoMode(width, height, flags, refresh);
    }
    int restoreVideoMode() override { return app->restoreVideoMode(); }
    int setUpdate(int update) override { return app->setUpdate(update); }
    int setGamma(float gamma) override { return app->setGamma(gamma); }
    int setTitle(const char *title) override { return app->setTitle(title); }
    int setIcon(const unsigned char *pixels, int size) override {
        return app->setIcon(pixels, size);
    }
    int getWidth() override { return app->getWidth(); }
    int getHeight() override { return app->getHeight(); }
    int getFlags() override { return app->getFlags(); }
    int getUpdate() override { return app->getUpdate(); }
    void setMouse(int x, int y) override { app->setMouse(x, y); }
    void setMouseGrab(int grab) override { app->setMouseGrab(grab); }
    void setMouseShow(int show) override { app->setMouseShow(show); }
    int setMouseCursor(const unsigned char *pixels, int size, int x, int y) override {
        return app->setMouseCursor(pixels, size, x, y);
    }
    int getMouseX() override { return app->getMouseX(); }
    int getMouseY() override { return app->getMouseY(); }
    int getMouseGrab() override { return app->getMouseGrab(); }
    int getMouseShow() override { return app->getMouseShow(); }
    void setMouseButton(int buttons) override { app->setMouseButton(buttons); }
    int getMouseButton() override { return app->getMouseButton(); }
    int getMouseButtonState(int button) override { return app->getMouseButtonState(button); }
    int clearMouseButtonState(int button) override { return app->clearMouseButtonState(button); }
    void setKeyState(int key, int state) override { app->setKeyState(key, state); }
    int getKeyState(int key) override { return app->getKeyState(key); }
    int clearKeyState(int key) override { return app->clearKeyState(key); }
    int isDone() override { return app->isDone(); }
    // The engine's run steps become the application's do functions. App::update(), render() and
    // swap() go the other way and call the engine window's functions of the same names.
    void runUpdate() override { app->doUpdate(); }
    void runRender() override { app->doRender(); }
    void runSwap() override { app->doSwap(); }
    // The application runs its own loop.
    void runMainLoop() override {}
    void quit() override { app->exit(); }
    void setClipboard(const char *text) override { app->setClipboard(text); }
    const char *getClipboard() override { return app->getClipboard(); }
    int dialogMessage(const char *title, const char *text) override {
        return app->dialogMessage(title, text);
    }
    int dialogFile(const char *title, char *name, int size) override {
        return app->dialogFile(title, name, size);
    }

private:
    // Borrowed, not owned: the object pointed to makes this wrapper while it is constructed and
    // deletes it while it is destroyed.
    Velorin::App *app;
};

// Forwards to internal, which App::get() refreshes at each call. What belongs to the owner of the
// window is closed here: the two video mode calls report through Log::fatal, and the frame steps
// and exit() do nothing.
class AppInterface : public Velorin::App,
                     public Singleton<AppInterface, ShutdownStep::APP_INTERFACE> {
public:
    int isInitialized() override { return internal ? internal->isInitialized() : 0; }
    // Null before there is a window, where getClipboard() answers an empty string, so a caller
    // must test this one before reading it.
    const char *getName() override { return internal ? internal->getVideoApp() : nullptr; }
    // Refused whether or not a window exists: internal is not even looked at.
    int setVideoMode(int, int, int, int) override {
        Log::fatal("Velorin::AppInterface::setVideoMode(): called\n");
    }
    int restoreVideoMode() override {
        Log::fatal("Velorin::AppInterface::restoreVideoMode(): called\n");
    }
    int setUpdate(int update) override { return internal ? internal->setUpdate(update) : 0; }
    int setGamma(float gamma) override { return internal ? internal->setGamma(gamma) : 0; }
    int setTitle(const char *title) override { return internal ? internal->setTitle(title) : 0; }
    int setIcon(const unsigned char *pixels, int size) override {
        return internal ? internal->setIcon(pixels, size) : 0;
    }
    int getWidth() override { return internal ? internal->getWidth() : 0; }
    int getHeight() override { return internal ? internal->getHeight() : 0; }
    int getFlags() override { return internal ? internal->getFlags() : 0; }
    int getUpdate() override { return internal ? internal->getUpdate() : 0; }
    void setMouse(int x, int y) override {
        if (internal)
            internal->setMouse(x, y);
    }
    void setMouseGrab(int grab) override {
        if (internal)
            internal->setMouseGrab(grab);
    }
    void setMouseShow(int show) override {
        if (internal)
            internal->setMouseShow(show);
    }
    int setMouseCursor(const unsigned char *pixels, int size, int x, int y) override {
        return internal ? internal->setMouseCursor(pixels, size, x, y) : 0;
    }
    int getMouseX() override { return internal ? internal->getMouseX() : 0; }
    int getMouseY() override { return internal ? internal->getMouseY() : 0; }
    int getMouseGrab() override { return internal ? internal->getMouseGrab() : 0; }
    int getMouseShow() override { return internal ? internal->getMouseShow() : 0; }
    void setMouseButton(int button) override {
        if (internal)
            internal->setMouseButton(button);
    }
    int getMouseButton() override { return internal ? internal->getMouseButton() : 0; }
    int getMouseButtonState(int button) override {
        return internal ? internal->getMouseButtonState(button) : 0;
    }
    int clearMouseButtonState(int button) override {
        return internal ? internal->clearMouseButtonState(button) : 0;
    }
    void setKeyState(int key, int state) override {
        if (internal)
            internal->setKeyState(key, state);
    }
    int getKeyState(int key) override { return internal ? internal->getKeyState(key) : 0; }
    int clearKeyState(int key) override { return internal ? internal->clearKeyState(key) : 0; }
    // A constant, not the window's answer, so this 0 says nothing about whether the application is
    // closing.
    int isDone() override { return 0; }
    // The frame steps are the business of the application's own object, which the engine reaches
    // through AppWrapper::runUpdate() and its neighbours.
    void doUpdate() override {}
    void doRender() override {}
    void doSwap() override {}
    void exit() override {}
    void setClipboard(const char *text) override {
        if (internal)
            internal->setClipboard(text);
    }
    const char *getClipboard() override { return internal ? internal->getClipboard() : ""; }
    int dialogMessage(const char *title, const char *text) override {
        return internal ? internal->dialogMessage(title, text) : 0;
    }
    int dialogFile(const char *title, char *name, int size) override {
        return internal ? internal->dialogFile(title, name, size) : 0;
    }

    ::App *internal = nullptr;
};

namespace {

// Tells the App constructor which object is being built, as a base constructor cannot see the
// derived type. App::get() raises it only while it creates the singleton.
bool making_interface = false;

} // namespace

// Makes the application's object the engine's window when the engine has none yet. The order of
// the tests matters: the singleton must leave first, because a wrapper often exists already when
// App::get() builds it and the next test would be fatal.
App::App() {
    if (making_interface)
        return;
    // One wrapped application object at a time: a second one is fatal while the first one's
    // wrapper lives.
    if (AppWrapper::getInstance())
        Log::fatal("Velorin::App::App(): is already created\n");
    // With an engine window already in place no wrapper is made, and the engine does not call this
    // object's overrides through one. The new wrapper is not stored here; the destructor finds it
    // again through getInstance().
    if (::App::get() == nullptr)
        new AppWrapper(this);
}

// The copy makes no wrapper, so the engine goes on calling the object the wrapper was made with.
App::App(const App &) {}

// The wrapper's engine App base lets the engine's window go as it is deleted.
App::~App() {
    // Deleting null does nothing, which covers an object constructed while the engine had a window
    // of its own.
    delete AppWrapper::getInstance();
}

// The argument is ignored: what is published in engine_globals.app is the window the engine
// already has, so the application object must be constructed, or an engine window made, before
// this call.
void App::set(App *) {
    if (::App::get() == nullptr)
        Log::fatal("Velorin::App::set(): App is not initialized\n");
    // Set once: a second call is fatal unless engine_globals.app has been cleared in between.
    if (engine_globals.app != nullptr)
        Log::fatal("Velorin::App::set(): App is not NULL\n");
    engine_globals.app = ::App::get();
}

App *App::get() {
    AppInterface *app = AppInterface::getInstance();
    if (app == nullptr) {
        making_interface = true;
        // The base is spelled out because AppInterface inherits a get() from each of its two
        // bases, this very function being one of them, and the short name would be ambiguous.
        app = Singleton<AppInterface, ShutdownStep::APP_INTERFACE>::get();
        // Must be lowered again, or the next application object would take itself for the
        // singleton and go without its wrapper.
        making_interface = false;
    }
    // Taken anew at each call, since the window may have appeared or changed since the last one. A
    // caller that keeps the returned pointer sees the window of the latest get(), so one obtained
    // before the window existed stays empty until get() is called again.
    app->internal = ::App::get();
    return app;
}

/* The bodies an application may override: the engine window's own clipboard and dialogs.
 */

void App::setClipboard(const char *text) {
    // The qualified ::App::setClipboard switches off virtual dispatch, here and in the three
    // functions below. With the wrapper as the window, a virtual call would enter
    // AppWrapper::setClipboard, which calls the application's object, and without an override
    // there it would come back here without end.
    if (::App *window = ::App::get())
        window->::App::setClipboard(text);
}

const char *App::getClipboard() {
    ::App *window = ::App::get();
    return window ? window->::App::getClipboard() : "";
}

int App::dialogMessage(const char *title, const char *text) {
    if (::App *window = ::App::get())
        return window->::App::dialogMessage(title, text);
    return 0;
}

int App::dialogFile(const char *title, char *name, int size) {
    if (::App *window = ::App::get())
        return window->::App::dialogFile(title, name, size);
    return 0;
}

/* The engine's current window.
 */

int App::getMultisample() {
    ::App *window = ::App::get();
    if (window == nullptr)
        return 0;
    // A virtual call: under the wrapper the flags are the application's own answer from its
    // getFlags().
    int flags = window->getFlags();
    // Bits are tested from the lowest up and the first one set wins: flags 0x60 give 2, not 4, and
    // 0x100 alone gives 16.
    if (flags & 0x20)
        return 2;
    if (flags & 0x40)
        return 4;
    if (flags & 0x80)
        return 8;
    if (flags & 0x100)
        return 16;
    return 0;
}

// Builds a text such as "1280x720 4xAA windowed" in one static buffer. The next call writes over
// it, so a caller that needs the name for longer must copy it.
const char *App::getVideoModeName() {
    static char name[128];
    ::App *window = ::App::get();
    if (window == nullptr) {
        name[0] = '\0';
        return name;
    }
    int flags = window->getFlags();
    int samples = getMultisample();
    // The returned length is where the mode text goes on: "1280x720 4xAA" gives 13, so " windowed"
    // is written from name + 13, over the terminating zero, with 115 bytes left. Even the longest
    // int values need only 29 characters, so the remaining size stays positive.
    int length = samples ? snprintf(name, sizeof(name), "%dx%d %dxAA", window->getWidth(),
                                    window->getHeight(), samples)
                         : snprintf(name, sizeof(name), "%dx%d", window->getWidth(),
                                    window->getHeight());
    // 0x4 is asked before 0x8, so flags with both bits read as fullscreen; with neither, the mode
    // is windowed.
    const char *mode = (flags & 0x4) ? " fullscreen" : (flags & 0x8) ? " fullwindow" : " windowed";
    snprintf(name + length, sizeof(name) - size_t(length), "%s", mode);
    return name;
}

int App::initGL() {
    ::App *window = ::App::get();
    if (window == nullptr) {
        Log::error("Velorin::App::initGL(): App is not initialized\n");
        return 0;
    }
    return window->initGL();
}

// A static function of the engine's App, so it needs no window, unlike initGL(), which fails with
// 0 without one. The Direct3D pairs below are split the same way.
int App::shutdownGL() {
    return ::App::shutdownGL();
}

int App::isGLInitialized() {
    return ::App::isGLInitialized();
}

int App::initD3D9(void *d3d, void *device) {
    ::App *window = ::App::get();
    if (window == nullptr) {
        Log::error("Velorin::App::initD3D9(): App is not initialized\n");
        return 0;
    }
    return window->initD3D9(d3d, device);
}

int App::shutdownD3D9() {
    return ::App::shutdownD3D9();
}

int App::isD3D9Initialized() {
    return ::App::isD3D9Initialized();
}

void *App::getD3D9D3D() {
    return ::App::getD3D9D3D();
}

void *App::getD3D9Device() {
    return ::App::getD3D9Device();
}

int App::initD3D11(void *adapter, void *device, void *context) {
    ::App *window = ::App::get();
    if (window == nullptr) {
        Log::error("Velorin::App::initD3D11(): App is not initialized\n");
        return 0;
    }
    return window->initD3D11(adapter, device, context);
}

int App::shutdownD3D11() {
    return ::App::shutdownD3D11();
}

int App::isD3D11Initialized() {
    return ::App::isD3D11Initialized();
}

void *App::getD3D11Device() {
    return ::App::getD3D11Device();
}

void *App::getD3D11Context() {
    return ::App::getD3D11Context();
}

int App::initGLES() {
    Log::error("Velorin::App::initGLES(): this binary is built without OpenGLES support\n");
    return 0;
}

int App::shutdownGLES() {
    Log::error("Velorin::App::shutdownGLES(): this binary is built without OpenGLES support\n");
    return 0;
}

// Logs an error at each call, even though it only asks, so polling it every frame fills the log.
int App::isGLESInitialized() {
    Log::error(
        "Velorin::App::isGLESInitialized(): this binary is built without OpenGLES support\n");
    return 0;
}

/* Frame timing, the frame and the input, on the engine's current window.
 */

void App::stopFps() {
    if (::App *window = ::App::get())
        window->stopFps();
}

void App::startFps() {
    if (::App *window = ::App::get())
        window->startFps();
}

// 0 without a window, as are getIFps() and getFTime(): test before dividing by it.
float App::getFps() {
    ::App *window = ::App::get();
    return window ? window->getFps() : 0.0f;
}

float App::getIFps() {
    ::App *window = ::App::get();
    return window ? window->getIFps() : 0.0f;
}

float App::getFTime() {
    ::App *window = ::App::get();
    return window ? window->getFTime() : 0.0f;
}

void App::setFilter(float filter) {
    if (::App *window = ::App::get())
        window->setFilter(filter);
}

// Leaves the wrapper itself alone; that goes with the App destructor.
void App::destroy() {
    if (::App *window = ::App::get())
        window->destroy();
}

// The frame timer steps before the window's update, so what the update runs comes after the new
// timing. render() and swap() do not step it: a loop that skips update() does not advance the
// timer through them.
void App::update() {
    if (::App *window = ::App::get()) {
        window->updateFps();
        window->update();
    }
}

void App::render() {
    if (::App *window = ::App::get())
        window->render();
}

void App::swap() {
    if (::App *window = ::App::get())
        window->swap();
}

// AppWrapper does not override this or the key functions below, so with the wrapper as the window
// an event reported here runs the engine's own body.
void App::buttonPress(int button) {
    if (::App *window = ::App::get())
        window->buttonPress(button);
}

void App::buttonRelease(int button) {
    if (::App *window = ::App::get())
        window->buttonRelease(button);
}

void App::keyPress(unsigned int key) {
    if (::App *window = ::App::get())
        window->keyPress(key);
}

void App::keyRelease(unsigned int key) {
    if (::App *window = ::App::get())
        window->keyRelease(key);
}

void App::keyPressUnicode(unsigned int code) {
    if (::App *window = ::App::get())
        window->keyPressUnicode(code);
}

} // namespace Velorin
