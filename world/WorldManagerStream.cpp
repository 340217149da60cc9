// Streamed images: an entry's requests to the file system's background loader.

#include "world/WorldManagerTable.h"

#include "corelib/FileSystem.h"
#include "corelib/Log.h"

#include <thread>

Image *WorldStreamImage::resolve(int now) {
    SpinLockGuard guard(lock);
    if (state == STATE_REQUESTED)
        resource = request(1);
    else if (state == STATE_UNLOADED)
        resource = load();
    state = STATE_LOADED;
    frame = now;
    return resource;
}

Image *WorldStreamImage::resolveAsync(int now) {
    SpinLockGuard guard(lock);
    if (state != STATE_LOADED) {
        state = STATE_REQUESTED;
        if (Image *image = request(0)) {
            state = STATE_LOADED;
            resource = image;
        }
    }
    frame = now;
    return resource;
}

// The file leaves the file system's memory too, so that a later request reads it again.
void WorldStreamImage::release() {
    {
        SpinLockGuard guard(lock);
        delete resource;
        resource = nullptr;
        state = STATE_UNLOADED;
    }
    if (FileSystem *filesystem = FileSystem::get())
        filesystem->removeFile(name.get());
}

void WorldStreamImage::update(int now) {
    SpinLockGuard guard(lock);
    if (state == STATE_LOADED && resource && now - frame > WORLD_MANAGER_IDLE_FRAMES) {
        delete resource;
        resource = nullptr;
        state = STATE_UNLOADED;
    }
}

int WorldStreamImage::isLoaded() {
    SpinLockGuard guard(lock);
    return state == STATE_LOADED && resource != nullptr;
}

size_t WorldStreamImage::getMemoryUsage() {
    SpinLockGuard guard(lock);
    return state == STATE_LOADED && resource ? resource->getSize() : 0;
}

// Read through the file system, which hands over the block its loader has read, if any. The
// result is not examined: a file that cannot be read gives an empty image.
Image *WorldStreamImage::load() const {
    Image *image = new Image();
    image->load(name.get());
    return image;
}

// A file that the file system will not queue is read at once. A waiting request puts the file
// first in the loader's queue and waits for it.
Image *WorldStreamImage::request(int wait) const {
    FileSystem *filesystem = FileSystem::get();
    if (filesystem == nullptr ||
        (!filesystem->checkFile(name.get()) && !filesystem->loadFile(name.get(), -1, 0.0f)))
        return load();
    if (!wait)
        return filesystem->validateFile(name.get()) ? load() : nullptr;
    filesystem->forceFile(name.get());
    if (!wait_loaded())
        Log::error("WorldStreamImage::request(): can't stream \"%s\" file\n", name.get());
    return load();
}

// 0 when the file will never arrive: no loader runs the queue, or the file system no longer
// holds the file (another open took the loaded block, or the loader evicted it).
int WorldStreamImage::wait_loaded() const {
    FileSystem *filesystem = FileSystem::get();
    while (!filesystem->validateFile(name.get())) {
        if (FileSystem::getLoader() == nullptr || !filesystem->checkFile(name.get()))
            return 0;
        std::this_thread::yield();
    }
    return 1;
}
