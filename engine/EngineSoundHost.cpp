#include "engine/EngineSoundHost.h"

#include "engine/EngineThreads.h"
#include "engine/World.h"
#include "platform/EngineGlobals.h"

SpinLock &EngineSoundHost::getSoundLock() {
    return engine_globals.threads ? engine_globals.threads->sound_lock : SoundHost::getSoundLock();
}

int EngineSoundHost::isWorldLoaded() const {
    return engine_globals.world && engine_globals.world->isLoaded();
}
