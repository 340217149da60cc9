/* RenderManaged and RenderStream: the entries of the render manager's resource caches, one per
 * mesh file, skinned mesh file, shared dynamic mesh, texture file or streamed texture file.
 *
 * An entry owns its resource and counts the handles that refer to it. Its state says what
 * `resource` holds:
 * - RenderManaged<Type>: empty (none), loaded (the resource), placeholder (a cheap stand-in made
 *   from the file's header or lower mipmap levels, or none) and streaming (the stand-in, while
 *   the file is queued with the file system's thread).
 * - RenderStream<Type>: empty, loaded, and loading (nothing to show until the file has arrived).
 *
 * The resolves move an entry along:
 * - resolve (normal): gives the stand-in and queues the file, or the resource once the file's
 *   bytes are in memory; an entry without a stand-in loads at once. A frame that was given the
 *   stand-in keeps it to its end, though the file arrive meanwhile: the passes of one frame
 *   draw the same geometry (a depth pass and the colour passes that test against it), and the
 *   objects drawn as one run share what their first object resolved.
 * - resolveInfo (placeholder): gives the stand-in without queueing anything, or loads at once
 *   when there is none.
 * - resolveForce: gives the loaded resource, waiting for a queued file.
 * Each refreshes `stamp` with the engine frame, which keeps the entry from eviction.
 *
 * The kinds supply load, create_dummy, load_stream and the passes (release, device_lost, reload,
 * update, get_memory); the base versions here hold for kinds without a stand-in or a file.
 *
 * Rules of use:
 * - The resolves take the entry's lock and may run on any thread; concurrent resolves load the
 *   resource once. load, create_dummy and load_stream run inside that lock.
 * - References, release and the passes run on the main thread without the entry's lock.
 * - Type is Mesh, MeshSkinned, MeshDynamic or Texture (Texture alone for RenderStream); the
 *   resource classes must be complete where an entry class is defined.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "platform/EngineGlobals.h"

#include <cstddef>
#include <cstdint>

// The file system's queue as the entries use it.
struct RenderCacheFile {
    /* 1 when the file's bytes are in memory and the caller should read it now: also when
     * there is no file system, when the file cannot be queued, and when a waited-for file
     * leaves the queue without arriving. Queues the file when it is not yet queued; with wait,
     * forces it and waits.
     */
    static int stream(const char *name, int priority, float weight, int wait);
    // Drops the file from the queue or from memory.
    static void remove(const char *name);
};

// What the two entry bases share: the fields, the references and the base passes.
template <class Type>
class RenderCacheEntry {
public:
    enum {
        STATE_EMPTY = 0,
        STATE_LOADED = 1,
    };

    virtual ~RenderCacheEntry() = default;
    RenderCacheEntry(const RenderCacheEntry &) = delete;
    RenderCacheEntry &operator=(const RenderCacheEntry &) = delete;

    int getState() const { return state; }
    Type *getResource() const { return resource; }
    int getReferences() const { return references; }
    int getStamp() const { return stamp; }
    int isLoaded() const { return state == STATE_LOADED && resource != nullptr; }

    void retain() { references++; }
    // The last reference releases the resource; the entry stays for a later load of its name.
    void drop() {
        if (--references == 0)
            release();
    }

    // A new fully loaded resource.
    virtual Type *load() { return nullptr; }
    // The resource once its file's bytes are in memory, else null; wait blocks until they are.
    virtual Type *load_stream(int wait) {
        (void)wait;
        return nullptr;
    }
    virtual void release() {
        if (state == STATE_LOADED && resource)
            delete resource;
        resource = nullptr;
        state = STATE_EMPTY;
    }
    // Forgets the graphics-API objects; the resource makes them again on next use.
    virtual void device_lost() {
        if (isLoaded())
            resource->destroy();
    }
    virtual void reload() {}
    // The per-frame eviction step: total is the table's running memory, changed in place when
    // the entry evicts itself.
    virtual void update(uint64_t *total, uint64_t budget, int turn) {
        (void)total;
        (void)budget;
        (void)turn;
    }
    virtual size_t get_memory() const { return isLoaded() ? resource->getMemoryUsage() : 0; }

protected:
    RenderCacheEntry() = default;

    static int frame() { return engine_globals.frame; }

    SpinLock lock;
    int state = STATE_EMPTY;
    Type *resource = nullptr;
    int references = 0;
    int stamp = 0;
};

template <class Type>
class RenderManaged : public RenderCacheEntry<Type> {
    using Base = RenderCacheEntry<Type>;

public:
    enum {
        STATE_PLACEHOLDER = 2,
        STATE_STREAMING = 3,
    };

    // The stand-in, or null when the kind has none.
    virtual Type *create_dummy() { return nullptr; }

    Type *resolve() {
        SpinLockGuard guard(this->lock);
        if (this->state == STATE_STREAMING && shown == Base::frame())
            return stamped();
        if (this->state == STATE_STREAMING)
            arrived(load_stream(0));
        if (this->state == Base::STATE_EMPTY) {
            this->resource = create_dummy();
            this->state = STATE_PLACEHOLDER;
        }
        if (this->state == STATE_PLACEHOLDER) {
            if (!this->resource) {
                loaded(load());
            } else {
                Type *r = load_stream(0);
                this->state = STATE_STREAMING;
                arrived(r);
            }
        }
        if (this->state == STATE_STREAMING)
            shown = Base::frame();
        return stamped();
    }

    Type *resolveInfo() {
        SpinLockGuard guard(this->lock);
        fill_empty();
        return stamped();
    }

    Type *resolveForce() {
        SpinLockGuard guard(this->lock);
        if (this->state == STATE_STREAMING)
            loaded(load_stream(1));
        else if (this->state != Base::STATE_LOADED)
            loaded(load());
        return stamped();
    }

    // Makes the stand-in of a new or reloaded entry, or the resource when there is none.
    void makeDummy() { resolveInfo(); }

protected:
    using Base::load;
    using Base::load_stream;

    void loaded(Type *r) {
        this->resource = r;
        this->state = Base::STATE_LOADED;
    }
    void arrived(Type *r) {
        if (r)
            loaded(r);
    }
    // An empty entry gets its stand-in, or its resource when there is none.
    void fill_empty() {
        if (this->state != Base::STATE_EMPTY)
            return;
        this->resource = create_dummy();
        this->state = STATE_PLACEHOLDER;
        if (!this->resource)
            loaded(load());
    }
    Type *stamped() {
        this->stamp = Base::frame();
        return this->resource;
    }

private:
    // The frame that a normal resolve last gave the stand-in while the file streamed in.
    int shown = -1;
};

template <class Type>
class RenderStream : public RenderCacheEntry<Type> {
    using Base = RenderCacheEntry<Type>;

public:
    enum {
        STATE_LOADING = 2,
    };

    // Null until the queued file has arrived.
    Type *resolve() {
        SpinLockGuard guard(this->lock);
        if (this->state == STATE_LOADING || this->state == Base::STATE_EMPTY) {
            Type *r = this->load_stream(0);
            this->state = STATE_LOADING;
            if (r) {
                this->resource = r;
                this->state = Base::STATE_LOADED;
            }
        }
        this->stamp = Base::frame();
        return this->resource;
    }

    Type *resolveForce() {
        SpinLockGuard guard(this->lock);
        if (this->state != Base::STATE_LOADED) {
            this->resource = this->state == STATE_LOADING ? this->load_stream(1) : this->load();
            this->state = Base::STATE_LOADED;
        }
        this->stamp = Base::frame();
        return this->resource;
    }
};
