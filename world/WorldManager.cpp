/*
 * Keeps three tables of shared files, for whole images, splines and streamed images, and forwards
 * handle operations to the entry in the handle's slot. A load call finds or creates an entry by
 * name and returns a counted handle without reading the file. The get calls pass the current frame
 * to the entry, which loads its resource if needed and records the frame; update compares that
 * record with the current frame to evict idle resources. Dropping the last reference unloads the
 * resource but leaves the entry until clear frees it.
 */
#include "world/WorldManager.h"

#include "corelib/FramePause.h"
#include "corelib/Log.h"
#include "platform/EngineGlobals.h"
#include "world/WorldManagerTable.h"

// Each table has its own name map, so one image name requested both whole and streamed has two
// independent entries, with separate counts and resources.
struct WorldManager::Storage {
    WorldManagerTable<WorldManaged<Image>> images;
    WorldManagerTable<WorldManaged<Spline>> splines;
    WorldManagerTable<WorldStreamImage> streams;
};

namespace {

template <class Entry>
void reference_entry(const WorldManagerTable<Entry> &table, int index) {
    if (index != -1)
        table.get(index)->references++;
}

template <class Entry>
void release_entry(const WorldManagerTable<Entry> &table, int index) {
    if (index == -1)
        return;
    Entry *entry = table.get(index);
    // With two handles the count goes 2, 1, 0, and the second release unloads. The entry keeps its
    // slot and name, so requesting the name again raises the count to 1 on the same slot.
    if (--entry->references == 0)
        entry->release();
}

template <class Entry>
void update_entries(const WorldManagerTable<Entry> &table, int now) {
    // A resource last resolved at frame 100 survives frame 228 (128 is not more than the limit)
    // and goes at 229.
    table.forEach([now](Entry *entry) { entry->update(now); });
}

// The format names the cache and pads its name.
template <class Entry>
void print_info(const char *format, const WorldManagerTable<Entry> &table) {
    int loaded = 0;
    size_t memory = 0;
    table.forEach([&](Entry *entry) {
        loaded += entry->isLoaded();
        memory += entry->getMemoryUsage();
    });
    // The slot count includes freed slots, which forEach skips, so it can exceed the number of
    // live entries.
    Log::message(format, table.getNumSlots(), loaded, String::memory(memory).get());
}

template <class Entry>
void print_list(const char *title, const WorldManagerTable<Entry> &table) {
    const Map<String, int> &names = table.getNames();
    if (names.size() == 0)
        return;
    Log::message("%s\n", title);
    // Freeing an entry also removes its name, so each name here leads to a live entry and needs no
    // null check.
    for (auto it = names.begin(); it != names.end(); ++it)
        Log::message("%s: %s\n", it->key.get(),
                     String::memory(table.get(it->data)->getMemoryUsage()).get());
}

} // namespace

WorldManager::WorldManager() : storage(new Storage()) {
    commands.add("world_manager_info", "print world manager information",
                 new ConsoleCommand_Const<WorldManager>(this, &WorldManager::world_manager_info));
    commands.add("world_manager_list", "print world manager files",
                 new ConsoleCommand_Const<WorldManager>(this, &WorldManager::world_manager_list));
}

// Every entry goes with its resource: a handle that outlives the manager resolves to null.
WorldManager::~WorldManager() {
    delete storage;
}

/* Creation by name. The handle takes over the reference that the table counted.
 */

WorldSharedPtr<Image> WorldManager::loadImage(const char *name) {
    SpinLockGuard guard(lock);
    // A null name and an empty one share one entry.
    return WorldSharedPtr<Image>(storage->images.reference(name ? name : ""));
}

WorldSharedPtr<Spline> WorldManager::loadSpline(const char *name) {
    SpinLockGuard guard(lock);
    return WorldSharedPtr<Spline>(storage->splines.reference(name ? name : ""));
}

WorldStreamPtr<Image> WorldManager::loadStreamImage(const char *name) {
    SpinLockGuard guard(lock);
    return WorldStreamPtr<Image>(storage->streams.reference(name ? name : ""));
}

/* Resolution.
 */

Image *WorldManager::getImage(const WorldSharedPtr<Image> &ptr) {
    if (ptr.getIndex() == -1)
        return nullptr;
    // The manager's lock is not taken, so a slow load in one entry does not block resolution of
    // others.
    return storage->images.get(ptr.getIndex())->resolve(engine_globals.frame);
}

Spline *WorldManager::getSpline(const WorldSharedPtr<Spline> &ptr) {
    if (ptr.getIndex() == -1)
        return nullptr;
    return storage->splines.get(ptr.getIndex())->resolve(engine_globals.frame);
}

Image *WorldManager::getStreamImage(const WorldStreamPtr<Image> &ptr) {
    if (ptr.getIndex() == -1)
        return nullptr;
    return storage->streams.get(ptr.getIndex())->resolve(engine_globals.frame);
}

Image *WorldManager::getStreamImageAsync(const WorldStreamPtr<Image> &ptr) {
    if (ptr.getIndex() == -1)
        return nullptr;
    // May return null while the file is queued, yet the entry still records the frame.
    return storage->streams.get(ptr.getIndex())->resolveAsync(engine_globals.frame);
}

int WorldManager::isStreamImageLoaded(const WorldStreamPtr<Image> &ptr) {
    if (ptr.getIndex() == -1)
        return 0;
    // Does not record the frame, so polling this alone does not keep an image from eviction.
    return storage->streams.get(ptr.getIndex())->isLoaded();
}

/* References.
 */

void WorldManager::reference(const WorldSharedPtr<Image> &ptr) {
    reference_entry(storage->images, ptr.getIndex());
}

void WorldManager::reference(const WorldSharedPtr<Spline> &ptr) {
    reference_entry(storage->splines, ptr.getIndex());
}

void WorldManager::reference(const WorldStreamPtr<Image> &ptr) {
    reference_entry(storage->streams, ptr.getIndex());
}

void WorldManager::release(const WorldSharedPtr<Image> &ptr) {
    release_entry(storage->images, ptr.getIndex());
}

void WorldManager::release(const WorldSharedPtr<Spline> &ptr) {
    release_entry(storage->splines, ptr.getIndex());
}

void WorldManager::release(const WorldStreamPtr<Image> &ptr) {
    release_entry(storage->streams, ptr.getIndex());
}

/* Eviction and clearing.
 */

void WorldManager::update() {
    int now = engine_globals.frame;
    update_entries(storage->images, now);
    update_entries(storage->splines, now);
    update_entries(storage->streams, now);
}

void WorldManager::clear() {
    // Freeing entries changes the name maps and free slots that the load calls use under this same
    // lock.
    SpinLockGuard guard(lock);
    storage->images.freeUnreferenced();
    storage->splines.freeUnreferenced();
    storage->streams.freeUnreferenced();
}

/* Console commands.
 */

void WorldManager::world_manager_info() const {
    print_info("ImageManaged:  %3d/%-3d %s\n", storage->images);
    print_info("SplineManaged: %3d/%-3d %s\n", storage->splines);
    print_info("ImageStream:   %3d/%-3d %s\n", storage->streams);
}

void WorldManager::world_manager_list() const {
    FramePause pause;
    print_list("ImageManaged:", storage->images);
    print_list("SplineManaged:", storage->splines);
    print_list("ImageStream:", storage->streams);
}
