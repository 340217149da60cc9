/*
 * Answers the sound system from engine_globals, read anew on each call, so a part not yet created
 * or already deleted gives a default: the base class's lock, 0 or a null player.
 */
#include "engine/EngineSoundHost.h"

#include "editor/Editor.h"
#include "engine/EngineThreads.h"
#include "engine/Game.h"
#include "engine/World.h"
#include "platform/EngineGlobals.h"

SpinLock &EngineSoundHost::getSoundLock() {
    return engine_globals.threads ? engine_globals.threads->sound_lock : SoundHost::getSoundLock();
}

int EngineSoundHost::isWorldLoaded() const {
    return engine_globals.world && engine_globals.world->isLoaded();
}

Player *EngineSoundHost::getEditorPlayer() const {
    return engine_globals.editor ? engine_globals.editor->getPlayer() : nullptr;
}

Player *EngineSoundHost::getGamePlayer() const {
    return engine_globals.game ? engine_globals.game->getPlayer() : nullptr;
}
