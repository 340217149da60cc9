/* EngineThreads: the engine's two service threads and the locks they share with the main thread.
 *
 * Besides the main thread and the CPU workers the engine runs, for its whole life, a sound
 * thread that keeps the sound scene's sources streaming and mixing (one step, then 10 ms of
 * sleep) and a file-system thread that runs the background loader (FileSystem::process) in a
 * loop. Each thread shares its data with the main thread only under its own spin lock:
 * - sound_lock guards everything the sound thread touches: main-thread code of the sound
 *   subsystem takes it wherever it changes what the sound step updates;
 * - filesystem_lock guards the file system's load queue, loaded files and cache.
 *
 * Rules of use:
 * - One EngineThreads at a time; it publishes itself in engine_globals.threads, and registers
 *   itself as the file system's loader, from its constructor to its destructor. Create it
 *   after the Engine (which clears the globals) and while no other thread uses the file
 *   system, whose lock it takes over.
 * - Start the threads with runSound and runFileSystem; a thread that cannot start is fatal.
 * - A stop waits until the thread has left its loop, so no lock is left held and nothing the
 *   step uses may be deleted before the stop returns. Stop the sound thread before deleting the
 *   sound scene; the file system stops the file-system thread itself when it is deleted.
 * - The locks are not re-entrant: the sound update must not take sound_lock again.
 */

#pragma once

#include "corelib/FileSystem.h"
#include "corelib/SpinLock.h"

#include <atomic>

class SoundThread;
class FileSystemThread;

class EngineThreads : public FileSystemLoader {
public:
    // The sound scene's part of one sound step: updates every playing source. The sound
    // thread calls it under sound_lock.
    using SoundUpdate = void (*)();

    EngineThreads();
    virtual ~EngineThreads();
    EngineThreads(const EngineThreads &) = delete;
    EngineThreads &operator=(const EngineThreads &) = delete;

    void runSound();
    void runFileSystem();
    void stopSound();
    void stopFileSystem();

    // Null until a sound scene exists; the sound thread then only keeps its pace.
    void setSoundUpdate(SoundUpdate update);

    // The file system's side: filesystem_lock, stopFileSystem and the engine's frame number.
    SpinLock &getLoaderLock() override { return filesystem_lock; }
    void stopLoader() override { stopFileSystem(); }
    int getFrame() const override;

    SpinLock sound_lock;
    SoundThread *sound_thread;
    SpinLock filesystem_lock;
    FileSystemThread *filesystem_thread;

private:
    friend class SoundThread;

    void sound_step();

    std::atomic<SoundUpdate> sound_update;
};
