/* WorldManager: the cache of the world's shared files that are not render resources: images
 * read whole, splines, and images that the file system's loader reads in the background
 * (streamed images).
 *
 * Nodes never own such a file. They hold a handle (WorldSharedPtr<Image>,
 * WorldSharedPtr<Spline>, WorldStreamPtr<Image>) that names a cache entry by its slot index;
 * the first request for a file name creates the entry, and the name is kept exactly as given.
 * A handle resolves to the resource, which is loaded on first use, and keeps the resolved
 * pointer for the rest of the frame. update unloads every resource that nothing resolved for
 * more than 128 frames, whether handles still name it or not; releasing the last handle unloads
 * it at once. The next resolution loads it again. An entry and its slot stay in the cache until
 * clear frees the entries that no handle names.
 *
 * A file that cannot be read still gives a resource, an empty image or spline, and the error
 * of its loader in the log.
 *
 * Streamed images: getAsync queues the file with the file system and gives null until the
 * loader has read it. get gives the image at once: it reads an unrequested file directly and
 * waits for a requested one. When the file system loses a file it is waiting for (the loaded
 * block was taken or evicted, or there is no loader to read it), get gives up the wait with
 * an error and reads the file directly.
 *
 * Rules of use:
 * - One manager, which the engine publishes in engine_globals.world_manager: handles reach it
 *   there, and resolve to null and count nothing while none is published.
 * - Create, copy, assign, clear and destroy handles, and run clear, on one thread while no
 *   other resolves: a new entry may move its table, and reference counts have no lock.
 * - Resolution (get, getAsync, isLoaded) may run on any number of threads at once, also while
 *   update runs: loading and eviction of an entry take the entry's lock, a handle's cache its
 *   own. A resolved pointer is good for the frame in which it was given; ask the handle again
 *   in a later frame instead of keeping it.
 * - A streamed get waits for the file system's loader: resolve streamed images only while its
 *   thread runs (the engine's runs from start-up to shutdown).
 * - The manager's destructor frees every resource, also those that handles still name.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/SpinLock.h"

class Image;
class Spline;
class WorldManager;

/* A counted handle of a manager's entry: WorldSharedPtr<Image> and WorldSharedPtr<Spline> of a
 * file read whole, WorldStreamPtr<Image> of a streamed one. It keeps the slot index and one
 * reference on the entry, and caches the resource it resolved with the frame of the
 * resolution. A copy counts one reference more; an assignment moves the reference to the
 * other's entry and empties the cache, and assigning a handle to itself changes nothing.
 */
template <class Type, bool Streamed>
class WorldManagerHandle {
public:
    WorldManagerHandle() = default;
    WorldManagerHandle(const WorldManagerHandle &ptr) : index(ptr.index) { hold(); }
    ~WorldManagerHandle() { drop(); }
    WorldManagerHandle &operator=(const WorldManagerHandle &ptr);

    // Drops the reference: the handle names no entry.
    void clear();
    int getIndex() const { return index; }

    // The resource, loaded on first use (a streamed file is read now, waiting for the file
    // system when it is queued); null for a handle without an entry.
    Type *get() const { return resolve(0); }
    // The streamed resource once the file system has read the file; until then null.
    Type *getAsync() const requires Streamed { return resolve(1); }
    int isLoaded() const requires Streamed;

private:
    friend class WorldManager;

    // How the cached resource was resolved.
    enum { CACHED_NONE = 0, CACHED_SYNC, CACHED_ASYNC };

    // Takes over a reference that the manager has already counted.
    explicit WorldManagerHandle(int index) : index(index) {}
    void hold() const;
    void drop();
    void forget();
    Type *resolve(int async) const;

    int index = -1;
    mutable SpinLock lock;
    mutable int mode = CACHED_NONE;
    mutable int frame = -1;
    mutable Type *resource = nullptr;
};

template <class Type>
using WorldSharedPtr = WorldManagerHandle<Type, false>;
template <class Type>
using WorldStreamPtr = WorldManagerHandle<Type, true>;

class WorldManager {
public:
    WorldManager();
    virtual ~WorldManager();
    WorldManager(const WorldManager &) = delete;
    WorldManager &operator=(const WorldManager &) = delete;

    // A handle on the entry of the name (null: the empty name), created when absent.
    WorldSharedPtr<Image> loadImage(const char *name);
    WorldSharedPtr<Spline> loadSpline(const char *name);
    WorldStreamPtr<Image> loadStreamImage(const char *name);

    // Resolution, stamping the entry with the frame; null for a handle without an entry.
    Image *getImage(const WorldSharedPtr<Image> &ptr);
    Spline *getSpline(const WorldSharedPtr<Spline> &ptr);
    Image *getStreamImage(const WorldStreamPtr<Image> &ptr);
    Image *getStreamImageAsync(const WorldStreamPtr<Image> &ptr);
    int isStreamImageLoaded(const WorldStreamPtr<Image> &ptr);

    // One reference more or less on the handle's entry; the last release unloads it.
    void reference(const WorldSharedPtr<Image> &ptr);
    void reference(const WorldSharedPtr<Spline> &ptr);
    void reference(const WorldStreamPtr<Image> &ptr);
    void release(const WorldSharedPtr<Image> &ptr);
    void release(const WorldSharedPtr<Spline> &ptr);
    void release(const WorldStreamPtr<Image> &ptr);

    // Unloads the resources idle for more than 128 frames; once per frame.
    void update();
    // Frees every entry that no handle names, with its resource; its slot is reused.
    void clear();

    // The console commands: a line per cache (slots used, resources loaded, memory), and the
    // files of every cache in name order with their memory.
    void world_manager_info() const;
    void world_manager_list() const;

private:
    struct Storage;

    SpinLock lock;
    Storage *storage;
    ConsoleCommands commands;
};
