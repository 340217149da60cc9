/*
 * Passes shader progress on to the splash screen and reads the application for a request to stop.
 */
#include "engine/EngineMaterialProgress.h"

#include "engine/Splash.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"

void EngineMaterialProgress::setEnabled(int enabled) {
    if (engine_globals.splash != nullptr)
        engine_globals.splash->setEnabled(enabled);
}

void EngineMaterialProgress::render(int percent) {
    if (engine_globals.splash != nullptr)
        engine_globals.splash->renderSystem(percent);
}

int EngineMaterialProgress::isStopped(int escape) {
    App *app = engine_globals.app;
    if (app == nullptr)
        return 0;
    // The key state is cleared only if escape may stop the pass and the window is still open.
    return app->isDone() || (escape && app->clearKeyState(App::KEY_ESC));
}
