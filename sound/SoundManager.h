/* SoundManager: the per-API factory of the sound system and the owner of the sample cache.
 *
 * Each back end derives its manager from this class (NULLSoundManager, ALSoundManager,
 * XA2SoundManager); the engine makes the one that sound_app names, publishes it in
 * engine_globals.sound_manager and asks it for the Sound (createSound). Every other sound object
 * is created through it.
 *
 * The cache: sources hold their sample through handles (SoundSharedPtr). Static samples are
 * shared by file name: the first request of a name makes its entry, which lives until the
 * manager goes; the sample itself is deleted when its last handle goes and loaded again by the
 * next request. Streams get an entry per handle, freed with the handle. update (once per frame)
 * evicts, pool by pool, samples that nothing requested for more than 128 frames while the pool
 * is over its budget (64 MB static, 16 MB streams); a sample that a back end's voice plays is
 * never evicted. With sound_manager_load_samples set, samples load when their entry is made and
 * are never evicted.
 *
 * Rules of use:
 * - Main thread only, but for what the renderer resolves inside renderWorld (under the sound
 *   lock) and the streams that the sound thread refills.
 * - A factory returns a sample even when the file cannot be read (length 0); the back end logs
 *   why.
 * - Delete the manager after the Sound and after every handle.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/Map.h"
#include "corelib/String.h"
#include "sound/Sample.h"
#include "sound/SoundManaged.h"
#include "sound/SoundSharedPtr.h"

#include <cstddef>

class Sound;

// Load samples when their entry is made, and never evict them.
extern ConsoleVariableBool sound_manager_load_samples;

class SoundManager {
public:
    // The pools' memory budgets in bytes.
    static constexpr size_t STATIC_BUDGET = 67108864;
    static constexpr size_t STREAM_BUDGET = 16777216;

    SoundManager();
    virtual ~SoundManager();
    SoundManager(const SoundManager &) = delete;
    SoundManager &operator=(const SoundManager &) = delete;

    // Binds the audio API; 1 on success.
    virtual int init() = 0;
    // The back end's Sound, whose constructor makes its renderer.
    virtual Sound *createSound() = 0;
    // A sample decoded whole from the file, or one that decodes while it plays.
    virtual SampleStatic *createSampleStatic(const char *name) = 0;
    virtual SampleStream *createSampleStream(const char *name) = 0;

    // A handle on the name's shared entry (made when absent), or on a new stream entry.
    SoundSharedPtr<SampleStatic> &loadSampleStatic(SoundSharedPtr<SampleStatic> &ret,
                                                   const char *name);
    SoundSharedPtr<SampleStream> &loadSampleStream(SoundSharedPtr<SampleStream> &ret,
                                                   const char *name);
    // One reference more or less on the handle's entry. The last release of a static entry
    // deletes its sample and keeps the entry; that of a stream entry also frees its slot.
    void grabSampleStatic(const SoundSharedPtr<SampleStatic> &ptr);
    void grabSampleStream(const SoundSharedPtr<SampleStream> &ptr);
    void releaseSampleStatic(const SoundSharedPtr<SampleStatic> &ptr);
    void releaseSampleStream(const SoundSharedPtr<SampleStream> &ptr);
    // The entry's sample, loaded on first use and stamped with the engine frame; null for a
    // handle without an entry.
    SampleStatic *getSampleStatic(const SoundSharedPtr<SampleStatic> &ptr);
    SampleStream *getSampleStream(const SoundSharedPtr<SampleStream> &ptr);

    // Eviction over the budgets; once per frame.
    void update();
    // Bytes of every loaded sample.
    size_t getMemoryUsage() const;

    // The console commands: "sound_manager_info" prints a line per pool (slots, loaded samples,
    // memory), "sound_manager_list" the static samples by name with their memory.
    void info() const;
    void list() const;

    // For the tests and the console: slots handed out, freed ones included.
    int getNumStaticSlots() const { return static_pool.getNumSlots(); }
    int getNumStreamSlots() const { return stream_pool.getNumSlots(); }

private:
    SoundManagerPool<SoundManagedSampleStatic> static_pool;
    Map<String, int> names;
    SoundManagerPool<SoundManagedSampleStream> stream_pool;
    ConsoleCommands commands;
};
