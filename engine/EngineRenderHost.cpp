/*
 * Looks the singletons up anew in engine_globals and keeps no state of its own, so one that is set
 * or cleared between two calls is noticed at once. Where a question finds its singleton missing,
 * flags and numbers come back as 0 and pointers as null, which callers have to expect. A view is
 * built in two steps: getGamePlayer or getEditorPlayer gives the player, and getPlayerView reads
 * its data out.
 */
#include "engine/EngineRenderHost.h"

#include "corelib/ConsoleVariable.h"
#include "engine/Console.h"
#include "engine/Game.h"
#include "engine/Profiler.h"
#include "engine/Splash.h"
#include "engine/World.h"
#include "engine/seams/RenderSeams.h"
#include "players/Player.h"
#include "objects/Object.h"
#include "platform/EngineGlobals.h"
#include "world/MaterialManager.h"

extern ConsoleVariable<int> show_visualizer;

int EngineRenderHost::isWorldLoaded() const {
    return engine_globals.world && engine_globals.world->isLoaded();
}

int EngineRenderHost::isGameEnabled() const {
    return engine_globals.game && engine_globals.game->isEnabled();
}

// Without a game the result is 0, so a caller that divides by it needs its own test.
float EngineRenderHost::getGameIFps() const {
    return engine_globals.game ? engine_globals.game->getIFps() : 0.0f;
}

float EngineRenderHost::getGameTime() const {
    return engine_globals.game ? engine_globals.game->getTime() : 0.0f;
}

int EngineRenderHost::getGameFrame() const {
    return engine_globals.game ? engine_globals.game->getFrame() : 0;
}

Player *EngineRenderHost::getGamePlayer() const {
    return engine_globals.game ? engine_globals.game->getPlayer() : nullptr;
}

int EngineRenderHost::isEditorLoaded() const {
    return engine_globals.editor && engine_globals.editor->isLoaded();
}

// Tests only that the editor exists, not that it is loaded; isEditorLoaded answers that
// separately.
Player *EngineRenderHost::getEditorPlayer() const {
    return engine_globals.editor ? engine_globals.editor->getPlayer() : nullptr;
}

// The player is read without a test, so a null from getGamePlayer or getEditorPlayer must be
// filtered out by the caller.
void EngineRenderHost::getPlayerView(const Player *player, RenderPlayerView &view) const {
    view.projection = player->getProjection();
    view.modelview = player->getModelview();
    view.old_modelview = player->getOldModelview();
    view.offset = player->getOffset();
    view.post_materials = player->getPostMaterials();
    view.viewport_mask = player->getViewportMask();
    view.reflection_mask = player->getReflectionMask();
}

int EngineRenderHost::isSplashEnabled() const {
    return engine_globals.splash && engine_globals.splash->isEnabled();
}

int EngineRenderHost::isProfilerEnabled() const {
    return engine_globals.profiler && engine_globals.profiler->isEnabled();
}

int EngineRenderHost::getVisualizerMode() const {
    // get() yields a pointer to the value; reading through it at each call picks up a changed
    // setting.
    return *show_visualizer.get();
}

void EngineRenderHost::beginProfiler(const char *name) {
    engine_globals.profiler->begin(name);
}

void EngineRenderHost::endProfiler() {
    engine_globals.profiler->end();
}

Material *EngineRenderHost::findMaterial(const char *name) const {
    MaterialManager *manager = engine_globals.material_manager;
    return manager != nullptr ? manager->findMaterial(name) : nullptr;
}

void EngineRenderHost::createShaders() {
    if (engine_globals.material_manager)
        engine_globals.material_manager->createShaders();
}

void EngineRenderHost::reloadTextures() {
    if (engine_globals.render_manager)
        engine_globals.render_manager->reloadTextures();
}

// Null can also mean that there is no render manager, so the result has to be tested before use.
TextureRender *EngineRenderHost::createTextureRender2D(int width, int height, int flags) {
    RenderManager *manager = engine_globals.render_manager;
    return manager ? manager->createTextureRender2D(width, height, flags) : nullptr;
}

// The materials' reflection textures may name frame textures that the render just deleted.
void EngineRenderHost::clearMaterialReflections() {
    Object::clearMaterialTextures();
}

// Without a console the line is dropped, not kept for later.
void EngineRenderHost::runConsole(const char *line) {
    if (engine_globals.console)
        engine_globals.console->run(line);
}
