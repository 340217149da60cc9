/*
 * Passes the editor's requests on to the engine's objects. Script calls go straight to the
 * interpreter the editor hands in, which must not be null where it is used, while the other calls
 * look up their object in engine_globals each time. If that object is absent, the call does
 * nothing or gives a default answer.
 */
#include "engine/EngineEditorHost.h"

#include "corelib/String.h"
#include "engine/Engine.h"
#include "engine/EngineInterpreter.h"
#include "engine/EngineThreads.h"
#include "engine/Splash.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"

// The caller owns the result and gives it back through deleteInterpreter.
EngineInterpreter *EngineEditorHost::createInterpreter() {
    return new EngineInterpreter();
}

void EngineEditorHost::deleteInterpreter(EngineInterpreter *interpreter) {
    delete interpreter;
}

int EngineEditorHost::loadScript(EngineInterpreter *interpreter, const char *path,
                                 const char *cache) {
    // The two parts are joined without a separator, so "data/" and "editor.cache" give
    // "data/editor.cache". Without an engine the cache name is used as it stands.
    const char *cache_path = engine_globals.engine ? engine_globals.engine->getCachePath() : "";
    StringStack<256> cache_name = String::format("%s%s", cache_path, cache);
    return interpreter->load(path, cache_name.get());
}

int EngineEditorHost::runFunction(EngineInterpreter *interpreter, const char *name, int hooks) {
    return interpreter->runFunction(name, hooks);
}

int EngineEditorHost::runCallbacks(EngineInterpreter *interpreter) {
    return interpreter->runCallbacks();
}

int EngineEditorHost::runWaits(EngineInterpreter *interpreter) {
    return interpreter->runWaits();
}

void EngineEditorHost::getAnalyze(EngineInterpreter *interpreter, const char *path) {
    interpreter->getAnalyze(path);
}

void EngineEditorHost::getDisassemble(EngineInterpreter *interpreter, const char *path) {
    interpreter->getDisassemble(path);
}

void EngineEditorHost::getMemoryUsage(EngineInterpreter *interpreter, const char *path) {
    interpreter->getMemoryUsage(path);
}

void EngineEditorHost::dialogError(const char *title) {
    if (engine_globals.engine)
        engine_globals.engine->dialogError(title);
}

void EngineEditorHost::beginFrame() {
    if (engine_globals.render)
        engine_globals.render->beginFrame();
}

void EngineEditorHost::endFrame() {
    if (engine_globals.render)
        engine_globals.render->endFrame();
}

void EngineEditorHost::setSplashEnabled(int enabled) {
    if (engine_globals.splash)
        engine_globals.splash->setEnabled(enabled);
}

void EngineEditorHost::renderSplash(int progress) {
    if (engine_globals.splash)
        engine_globals.splash->renderWorld(progress);
}

int EngineEditorHost::isDone() {
    return engine_globals.app != nullptr && engine_globals.app->isDone();
}

// The lock is chosen at each call, so two users exclude each other only while the threads pointer
// stays set or stays null between their calls.
SpinLock &EngineEditorHost::getPlayerLock() {
    return engine_globals.threads ? engine_globals.threads->sound_lock : EditorHost::getPlayerLock();
}
