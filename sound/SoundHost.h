/* SoundHost: what the sound system asks of the engine around it.
 *
 * The sound system stands below the engine core, so it cannot include the objects it needs
 * there: the engine threads' sound lock, which the sound thread holds while it refills the
 * playing streams, whether a world is loaded (the settings files are read and written only
 * then), and the players of the editor and the game, whose view places the listener. The engine
 * implements this interface over its own objects and installs it before it creates the sound
 * system.
 *
 * The base answers as an engine with no world loaded and no players, and keeps a lock of its
 * own. It is what SoundHost::get gives while none is installed, so the sound system works in a
 * test without an engine.
 *
 * Rules of use:
 * - Install with set before the sound objects exist and remove (set null) after they are gone;
 *   main thread only.
 * - The lock is not re-entrant: take it only where the sound thread's step may run meanwhile,
 *   never inside that step or inside the renderer's renderWorld, which run under it.
 */

#pragma once

#include "corelib/SpinLock.h"

class Player;

class SoundHost {
public:
    SoundHost() = default;
    virtual ~SoundHost() = default;
    SoundHost(const SoundHost &) = delete;
    SoundHost &operator=(const SoundHost &) = delete;

    virtual SpinLock &getSoundLock() { return lock; }
    virtual int isWorldLoaded() const { return 0; }
    // Null when the editor (or the game) has no player.
    virtual Player *getEditorPlayer() const { return nullptr; }
    virtual Player *getGamePlayer() const { return nullptr; }

    // The installed host, or the default one.
    static SoundHost *get();
    // Null goes back to the default.
    static void set(SoundHost *host);

private:
    SpinLock lock;
};
