/* EngineSoundHost: the sound system's view of the engine: the engine threads' sound lock, which
 * the sound thread holds while it refills the playing streams, whether the world is loaded, and
 * the editor's and the game's players.
 *
 * Rules of use: the engine installs one (SoundHost::set) before it creates the sound manager and
 * removes it after the manager is gone; the engine threads live longer than both.
 */

#pragma once

#include "sound/SoundHost.h"

class EngineSoundHost : public SoundHost {
public:
    SpinLock &getSoundLock() override;
    int isWorldLoaded() const override;
    Player *getEditorPlayer() const override;
    Player *getGamePlayer() const override;
};
