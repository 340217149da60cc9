/*
 * Answers physics from the engine's singletons, which are looked up anew on each call, so an
 * object that appears or goes away later is noticed. Queries fall back to a neutral value when
 * their singleton is null, and the hooks then do nothing. Script calls are only queued here.
 */
#include "engine/EnginePhysicsHost.h"

#include "corelib/SystemInfo.h"
#include "editor/Editor.h"
#include "engine/EngineInterpreter.h"
#include "engine/EnginePlugins.h"
#include "engine/Game.h"
#include "engine/World.h"
#include "platform/EngineGlobals.h"
#include "players/Player.h"

int EnginePhysicsHost::getCameraPosition(vec3 &position) const {
    Player *player = engine_globals.editor ? engine_globals.editor->getPlayer() : nullptr;
    if (player == nullptr && engine_globals.game)
        player = engine_globals.game->getPlayer();
    if (player == nullptr)
        return 0;
    // Column 3 of the inverse modelview matrix is the camera's place in the world. Without a
    // player, position is left unchanged and 0 is returned.
    position = player->getIModelview().getColumn3(3);
    return 1;
}

float EnginePhysicsHost::getFrameTime() const {
    return engine_globals.game ? engine_globals.game->getFTime() : 0.0f;
}

float EnginePhysicsHost::getGameTime() const {
    return engine_globals.game ? engine_globals.game->getTime() : 0.0f;
}

int EnginePhysicsHost::getNumCPUs() const {
    return System::getCPUCount();
}

int EnginePhysicsHost::isWorldLoaded() const {
    return engine_globals.world && engine_globals.world->isLoaded();
}

float EnginePhysicsHost::getWorldDistance() const {
    // Without a world the distance is so large that it hardly limits anything.
    return engine_globals.world ? engine_globals.world->getDistance() : 1e9f;
}

int EnginePhysicsHost::isEditorLoaded() const {
    return engine_globals.editor && engine_globals.editor->isLoaded();
}

void EnginePhysicsHost::flushPlugins() {
    if (engine_globals.plugins)
        engine_globals.plugins->physics();
}

void EnginePhysicsHost::flushWorld() {
    if (engine_globals.world)
        engine_globals.world->flush();
}

void EnginePhysicsHost::addWorldScriptCallback(const void *owner, const char *function,
                                               const char *types, void *first, void *second) {
    World *world = engine_globals.world;
    // Without a world the callback is dropped.
    if (EngineInterpreter *interpreter = world ? world->getInterpreter() : nullptr)
        interpreter->addCallback(owner, function, types, first, second);
}

void EnginePhysicsHost::removeScriptCallbacks(const void *object) {
    // Static, so it also works when no world exists.
    EngineInterpreter::removeCallbacks(object);
}
