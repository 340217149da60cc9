// The handles of the world manager's entries: references through the published manager and
// the resolved pointer kept for the frame.

#include "world/WorldManager.h"

#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/resources/Spline.h"

namespace {

Image *fetch(WorldManager *manager, const WorldSharedPtr<Image> &ptr, int) {
    return manager->getImage(ptr);
}

Spline *fetch(WorldManager *manager, const WorldSharedPtr<Spline> &ptr, int) {
    return manager->getSpline(ptr);
}

Image *fetch(WorldManager *manager, const WorldStreamPtr<Image> &ptr, int async) {
    return async ? manager->getStreamImageAsync(ptr) : manager->getStreamImage(ptr);
}

} // namespace

template <class Type, bool Streamed>
WorldManagerHandle<Type, Streamed> &
WorldManagerHandle<Type, Streamed>::operator=(const WorldManagerHandle &ptr) {
    if (&ptr == this)
        return *this;
    drop();
    index = ptr.index;
    hold();
    forget();
    return *this;
}

template <class Type, bool Streamed>
void WorldManagerHandle<Type, Streamed>::clear() {
    drop();
    index = -1;
    forget();
}

template <class Type, bool Streamed>
void WorldManagerHandle<Type, Streamed>::hold() const {
    if (WorldManager *manager = engine_globals.world_manager)
        manager->reference(*this);
}

template <class Type, bool Streamed>
void WorldManagerHandle<Type, Streamed>::drop() {
    if (WorldManager *manager = engine_globals.world_manager)
        manager->release(*this);
}

template <class Type, bool Streamed>
void WorldManagerHandle<Type, Streamed>::forget() {
    mode = CACHED_NONE;
    frame = -1;
    resource = nullptr;
}

// The manager is asked at most once a frame while it gives a resource; a null result is asked
// for again. What get cached serves getAsync too, but get asks again after a getAsync.
template <class Type, bool Streamed>
Type *WorldManagerHandle<Type, Streamed>::resolve(int async) const {
    WorldManager *manager = engine_globals.world_manager;
    if (manager == nullptr)
        return nullptr;
    int now = engine_globals.frame;
    SpinLockGuard guard(lock);
    int cached = async ? mode != CACHED_NONE : mode == CACHED_SYNC;
    if (!cached || frame != now || resource == nullptr) {
        resource = fetch(manager, *this, async);
        mode = async ? CACHED_ASYNC : CACHED_SYNC;
        frame = now;
    }
    return resource;
}

// The body compiles for every handle: clang 14 instantiates constrained members in the explicit
// instantiations below even when their constraint fails.
template <class Type, bool Streamed>
int WorldManagerHandle<Type, Streamed>::isLoaded() const requires Streamed {
    // Clang 14 instantiates a constrained member in an explicit instantiation anyway, so the
    // body of a handle that is not streamed must still compile.
    WorldManager *manager = engine_globals.world_manager;
    if constexpr (Streamed)
        return manager ? manager->isStreamImageLoaded(*this) : 0;
    else
        return 0;
}

template class WorldManagerHandle<Image, false>;
template class WorldManagerHandle<Spline, false>;
template class WorldManagerHandle<Image, true>;
