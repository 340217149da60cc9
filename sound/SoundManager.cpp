#include "sound/SoundManager.h"

#include "corelib/FramePause.h"
#include "corelib/Log.h"
#include "sound/SoundHost.h"

#include <algorithm>

ConsoleVariableBool sound_manager_load_samples("sound_manager_load_samples",
                                               "create samples at world loading\n"
                                               "0 is not to create samples\n"
                                               "1 is to create samples",
                                               1, 0);

/******************************************************************************\
*
* Entries
*
\******************************************************************************/

template <class Type>
Type *SoundManaged<Type>::get(SoundManager &manager, int now) {
    SpinLockGuard guard(lock);
    if (sample == nullptr)
        sample = load(manager);
    frame = now;
    return sample;
}

// The frame difference is taken in unsigned arithmetic and read as signed, so a request made
// before the engine's frame counter wrapped around counts as recent.
template <class Type>
int SoundManaged<Type>::is_idle(size_t memory, size_t budget, int now) {
    if (*sound_manager_load_samples.get() || memory <= budget)
        return 0;
    SpinLockGuard guard(lock);
    int idle = static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(frame));
    return sample != nullptr && idle > SOUND_MANAGER_IDLE_FRAMES;
}

template <class Type>
void SoundManaged<Type>::unload_idle(size_t &memory) {
    SpinLockGuard guard(lock);
    if (sample == nullptr || sample->getNumVoices() > 0)
        return;
    memory -= std::min(memory, sample->getMemoryUsage());
    delete sample;
    sample = nullptr;
}

template <class Type>
void SoundManaged<Type>::evict(size_t &memory, size_t budget, int now) {
    if (is_idle(memory, budget, now))
        unload_idle(memory);
}

template <class Type>
void SoundManaged<Type>::unload() {
    SpinLockGuard guard(lock);
    delete sample;
    sample = nullptr;
}

template <class Type>
int SoundManaged<Type>::isLoaded() {
    SpinLockGuard guard(lock);
    return sample != nullptr;
}

template <class Type>
size_t SoundManaged<Type>::getMemoryUsage() {
    SpinLockGuard guard(lock);
    return sample ? sample->getMemoryUsage() : 0;
}

template class SoundManaged<SampleStatic>;
template class SoundManaged<SampleStream>;

SampleStatic *SoundManagedSampleStatic::load(SoundManager &manager) {
    return manager.createSampleStatic(getName().get());
}

SampleStream *SoundManagedSampleStream::load(SoundManager &manager) {
    return manager.createSampleStream(getName().get());
}

void SoundManagedSampleStream::evict(size_t &memory, size_t budget, int now) {
    if (!is_idle(memory, budget, now))
        return;
    SpinLockGuard guard(SoundHost::get()->getSoundLock());
    unload_idle(memory);
}

/******************************************************************************\
*
* SoundManager
*
\******************************************************************************/

namespace {

template <class Entry>
void sound_manager_preload(SoundManager &manager, Entry *entry) {
    if (*sound_manager_load_samples.get())
        entry->get(manager, engine_globals.frame);
}

template <class Entry>
void sound_manager_evict(const SoundManagerPool<Entry> &pool, size_t budget, int now) {
    size_t memory = 0;
    pool.forEach([&](Entry *entry) { memory += entry->getMemoryUsage(); });
    pool.forEach([&](Entry *entry) { entry->evict(memory, budget, now); });
}

template <class Entry>
size_t sound_manager_memory(const SoundManagerPool<Entry> &pool, int *loaded = nullptr) {
    size_t memory = 0;
    pool.forEach([&](Entry *entry) {
        memory += entry->getMemoryUsage();
        if (loaded)
            *loaded += entry->isLoaded();
    });
    return memory;
}

template <class Entry>
void sound_manager_info(const char *kind, const SoundManagerPool<Entry> &pool) {
    int loaded = 0;
    size_t memory = sound_manager_memory(pool, &loaded);
    Log::message("%s: %3d/%-3d %s\n", kind, pool.getNumSlots(), loaded,
                 String::memory(memory).get());
}

template <class Entry>
void sound_manager_release(SoundManagerPool<Entry> &pool, int id, int free_slot) {
    Entry *entry = pool.get(id);
    if (entry == nullptr || entry->references <= 0)
        return;
    if (--entry->references != 0)
        return;
    entry->unload();
    if (free_slot)
        pool.free(id);
}

} // namespace

SoundManager::SoundManager() {
    commands.add("sound_manager_info", "print sound manager information",
                 new ConsoleCommand_Const<SoundManager>(this, &SoundManager::info));
    commands.add("sound_manager_list", "print sound manager files",
                 new ConsoleCommand_Const<SoundManager>(this, &SoundManager::list));
}

SoundManager::~SoundManager() = default;

SoundSharedPtr<SampleStatic> &SoundManager::loadSampleStatic(SoundSharedPtr<SampleStatic> &ret,
                                                             const char *name) {
    String key(name ? name : "");
    int index;
    if (const Map<String, int>::Node *node = names.find(key)) {
        index = node->data;
    } else {
        index = static_pool.add(new SoundManagedSampleStatic(key.get()));
        names.append(key)->data = index;
        sound_manager_preload(*this, static_pool.get(index));
    }
    ret = SoundSharedPtr<SampleStatic>(index);
    return ret;
}

SoundSharedPtr<SampleStream> &SoundManager::loadSampleStream(SoundSharedPtr<SampleStream> &ret,
                                                             const char *name) {
    int index = stream_pool.add(new SoundManagedSampleStream(name ? name : ""));
    sound_manager_preload(*this, stream_pool.get(index));
    ret = SoundSharedPtr<SampleStream>(index);
    return ret;
}

void SoundManager::grabSampleStatic(const SoundSharedPtr<SampleStatic> &ptr) {
    if (SoundManagedSampleStatic *entry = static_pool.get(ptr.getID()))
        entry->references++;
}

void SoundManager::grabSampleStream(const SoundSharedPtr<SampleStream> &ptr) {
    if (SoundManagedSampleStream *entry = stream_pool.get(ptr.getID()))
        entry->references++;
}

void SoundManager::releaseSampleStatic(const SoundSharedPtr<SampleStatic> &ptr) {
    sound_manager_release(static_pool, ptr.getID(), 0);
}

void SoundManager::releaseSampleStream(const SoundSharedPtr<SampleStream> &ptr) {
    sound_manager_release(stream_pool, ptr.getID(), 1);
}

SampleStatic *SoundManager::getSampleStatic(const SoundSharedPtr<SampleStatic> &ptr) {
    SoundManagedSampleStatic *entry = static_pool.get(ptr.getID());
    return entry ? entry->get(*this, engine_globals.frame) : nullptr;
}

SampleStream *SoundManager::getSampleStream(const SoundSharedPtr<SampleStream> &ptr) {
    SoundManagedSampleStream *entry = stream_pool.get(ptr.getID());
    return entry ? entry->get(*this, engine_globals.frame) : nullptr;
}

void SoundManager::update() {
    int now = engine_globals.frame;
    sound_manager_evict(static_pool, STATIC_BUDGET, now);
    sound_manager_evict(stream_pool, STREAM_BUDGET, now);
}

size_t SoundManager::getMemoryUsage() const {
    return sound_manager_memory(static_pool) + sound_manager_memory(stream_pool);
}

void SoundManager::info() const {
    sound_manager_info("SampleStatic", static_pool);
    sound_manager_info("SampleStream", stream_pool);
}

void SoundManager::list() const {
    FramePause pause;
    if (names.size() == 0)
        return;
    Log::message("%s\n", "SampleStatic:");
    for (auto it = names.begin(); it != names.end(); ++it) {
        size_t memory = static_pool.get(it->data)->getMemoryUsage();
        Log::message("%s: %s\n", it->key.get(), String::memory(memory).get());
    }
}
