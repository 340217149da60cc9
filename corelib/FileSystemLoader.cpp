// The file system's background loader and its cache of whole files.

#include "corelib/Buffer.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/FileMap.h"
#include "corelib/FileMemory.h"
#include "corelib/FileStdio.h"
#include "corelib/FileSystem.h"
#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "corelib/FramePause.h"

#include <atomic>

namespace {

ConsoleVariable<float> filesystem_delay("filesystem_delay",
                                        "time delay between loading of queued files", 1, 0.0f, 0.0f,
                                        1.0f);
ConsoleVariable<int> filesystem_memory("filesystem_memory", "cache memory limit for queued files",
                                       1, 64, 16, 256);

// A forced file goes before every other whatever its priority.
constexpr int FORCED_PRIORITY = 1000000;

// The frame number wraps to 0 after this value.
constexpr int FRAME_MASK = 0x3fffffff;

// The loader's pause when there is nothing to read at once.
constexpr int IDLE_SLEEP = 1000;

std::atomic<FileSystemLoader *> loader;

// Without a loader no frame passes.
int now() {
    FileSystemLoader *registered = loader.load();
    return registered ? registered->getFrame() : 0;
}

} // namespace

void FileSystem::setLoader(FileSystemLoader *new_loader) {
    loader.store(new_loader);
}

FileSystemLoader *FileSystem::getLoader() {
    return loader.load();
}

SpinLock &FileSystem::filesystem_lock() {
    FileSystemLoader *registered = loader.load();
    return registered ? registered->getLoaderLock() : lock;
}

/* Queue.
 */

int FileSystem::loadFile(const char *name, int priority, float weight) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    FileIndexKey index_key = make_key(name);
    // Files that live only in packages are read when they are opened.
    const FileIndex::Node *node = find_file(index, index_key);
    if (node == nullptr)
        return 0;
    String key(index_key);
    SpinLockGuard guard(filesystem_lock());
    const char *state = nullptr;
    if (current_name == key)
        state = "processed";
    else if (queued.find(key))
        state = "queued";
    else if (loaded.find(key))
        state = "loaded";
    if (state) {
        Log::error("FileSystem::loadFile(): \"%s\" file is already %s\n", key.get(), state);
        return 0;
    }
    queued.append(key)->data = QueueEntry{node->data, priority, 0, now(), weight, nullptr, 0};
    return 1;
}

int FileSystem::forceFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    String key(make_key(name));
    SpinLockGuard guard(filesystem_lock());
    Map<String, QueueEntry>::Node *node = queued.find(key);
    if (node == nullptr)
        return 0;
    node->data.priority = FORCED_PRIORITY;
    node->data.forced = 1;
    node->data.frame = now();
    return 1;
}

int FileSystem::checkFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    String key(make_key(name));
    SpinLockGuard guard(filesystem_lock());
    if (current_name == key)
        return 1;
    if (Map<String, QueueEntry>::Node *node = queued.find(key)) {
        node->data.frame = now();
        return 1;
    }
    return loaded.find(key) != nullptr;
}

int FileSystem::validateFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    String key(make_key(name));
    SpinLockGuard guard(filesystem_lock());
    return loaded.find(key) != nullptr;
}

// The file being read cannot be taken from the loader: wait until its read has finished
// (validateFile releases the lock between its calls) and then drop the loaded entry.
int FileSystem::removeFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    String key(make_key(name));
    int removed;
    while ((removed = remove_entry(key)) < 0) {
        while (!validateFile(name)) {
        }
    }
    return removed;
}

// 1 when the key was queued or loaded and is gone, 0 when absent, -1 while it is being read.
int FileSystem::remove_entry(const String &key) {
    SpinLockGuard guard(filesystem_lock());
    if (current_name == key)
        return -1;
    Map<String, QueueEntry>::Node *node = queued.remove(key);
    if (node == nullptr)
        node = loaded.remove(key);
    if (node == nullptr)
        return 0;
    delete[] node->data.data;
    delete node;
    return 1;
}

/* The loader's pass. The lock is held only for selection, allocation and hand-over: opening,
 * reading and the pause run without it.
 */

void FileSystem::process() {
    int busy = 0;
    {
        SpinLockGuard guard(filesystem_lock());
        if (QueueEntry *entry = select_queued()) {
            current = *entry;
            delete queued.remove(current_name);
            busy = 1;
        }
    }
    if (busy) {
        int count = read_current();
        if (*filesystem_delay.get() > 0.0f)
            Timer::usleep(static_cast<int>(*filesystem_delay.get() * 1000000.0f));
        if (finish_current(count))
            return;
    }
    Timer::usleep(IDLE_SLEEP);
}

// Names the selected entry in current_name, or evicts the oldest loaded file when the
// uncollected blocks have reached their limit. Under the lock.
FileSystem::QueueEntry *FileSystem::select_queued() {
    if (queued.size() == 0)
        return nullptr;
    for (auto it = queued.begin(); it != queued.end(); ++it) {
        if (it->data.forced) {
            current_name = it->key;
            return &it->data;
        }
    }
    long long total = 0;
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
        total += it->data.size;
    if (total >= static_cast<long long>(*filesystem_memory.get()) << 20) {
        evict_loaded();
        return nullptr;
    }
    // Highest priority, then the oldest stamp, then the highest weight; of equal entries the
    // last key wins. The bests follow every entry that passes a test, even when a later test
    // skips it.
    auto selected = queued.begin();
    int priority = selected->data.priority;
    int frame = selected->data.frame;
    float weight = selected->data.weight;
    for (auto it = ++queued.begin(); it != queued.end(); ++it) {
        if (priority > it->data.priority)
            continue;
        priority = it->data.priority;
        if (frame < it->data.frame)
            continue;
        frame = it->data.frame;
        if (it->data.weight < weight)
            continue;
        weight = it->data.weight;
        selected = it;
    }
    current_name = selected->key;
    return &selected->data;
}

// Of equal stamps the last key goes. Stamps are compared by their age in the frame range, so
// that blocks stamped before the frame number wrapped still count as the oldest.
void FileSystem::evict_loaded() {
    int frame = now();
    int oldest = -1;
    const String *victim = nullptr;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
        int age = (frame - it->data.frame) & FRAME_MASK;
        if (age >= oldest) {
            oldest = age;
            victim = &it->key;
        }
    }
    if (victim == nullptr)
        return;
    Map<String, QueueEntry>::Node *node = loaded.remove(String(*victim));
    delete[] node->data.data;
    delete node;
}

// The bytes read, or -1 when the file does not open. The block is published under the lock so
// that a read in progress is visible to shutdown.
int FileSystem::read_current() {
    FileInterface *file = FileMap::open(current.path.get());
    if (file == nullptr)
        file = FileStdio::open(current.path.get(), "rb");
    if (file == nullptr)
        return -1;
    int size = file->getSize();
    if (size < 0) {
        delete file;
        return -1;
    }
    unsigned char *data = new unsigned char[size];
    {
        SpinLockGuard guard(filesystem_lock());
        current.size = size;
        current.data = data;
    }
    int count = static_cast<int>(file->read(data, 1, static_cast<size_t>(current.size)));
    delete file;
    return count;
}

// A failed read still ends as a loaded entry, without data, so that the waiting consumer
// learns of it at its next open. Returns 1 when more files are queued.
int FileSystem::finish_current(int count) {
    SpinLockGuard guard(filesystem_lock());
    QueueEntry &entry = loaded.append(current_name)->data;
    entry = current;
    entry.frame = now();
    if (count != current.size) {
        delete[] entry.data;
        entry.data = nullptr;
        entry.size = 0;
    }
    current = QueueEntry{};
    current_name.clear();
    return queued.size() != 0;
}

/* Cache.
 */

int FileSystem::addCacheFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    String key(make_key(name));
    FileInterface *file = getFile(name, "rb");
    if (file == nullptr) {
        Log::error("FileSystem::addCacheFile(): can't open \"%s\" file\n", key.get());
        return 0;
    }
    SpinLockGuard guard(filesystem_lock());
    if (cache.find(key)) {
        Log::error("FileSystem::addCacheFile(): \"%s\" file is already cached\n", key.get());
        delete file;
        return 0;
    }
    int size = file->getSize();
    unsigned char *data = size >= 0 ? new unsigned char[size] : nullptr;
    if (data && file->read(data, 1, static_cast<size_t>(size)) != static_cast<size_t>(size)) {
        delete[] data;
        data = nullptr;
    }
    delete file;
    cache.append(key)->data = CacheBlock{data, size};
    return 1;
}

int FileSystem::removeCacheFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    String key(make_key(name));
    SpinLockGuard guard(filesystem_lock());
    Map<String, CacheBlock>::Node *node = cache.remove(key);
    if (node == nullptr)
        return 0;
    delete[] node->data.data;
    delete node;
    return 1;
}

int FileSystem::isCacheFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    String key(make_key(name));
    SpinLockGuard guard(filesystem_lock());
    return cache.find(key) != nullptr;
}

// Cached blocks stay with the cache; a loaded block passes to the back end and its entry goes
// in any case. found tells whether either table answered, null back end or not. Under the lock.
FileInterface *FileSystem::open_memory(const FileIndexKey &key, int &found) {
    found = 1;
    if (const Map<String, CacheBlock>::Node *node = cache.find(key))
        return node->data.data ? new FileMemory(key.get(), node->data.data, node->data.size, 0)
                               : nullptr;
    if (Map<String, QueueEntry>::Node *node = loaded.remove(key)) {
        FileInterface *file = node->data.data
                                  ? new FileMemory(key.get(), node->data.data, node->data.size, 1)
                                  : nullptr;
        delete node;
        return file;
    }
    found = 0;
    return nullptr;
}

/* Console command and shutdown.
 */

void FileSystem::printQueue() {
    FramePause pause;
    SpinLockGuard guard(filesystem_lock());
    if (!current_name.empty())
        Log::message("%s is processed\n", current_name.get());
    int frame = now();
    for (auto it = queued.begin(); it != queued.end(); ++it)
        Log::message("%s is queued %d %d\n", it->key.get(), it->data.priority,
                     frame - it->data.frame);
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
        Log::message("%s is loaded\n", it->key.get());
}

// The loader's thread is stopped without the lock: its pass may be waiting for it, and the
// stop waits for that pass to end. Emptying the queue first keeps it from starting another
// read; the one in progress finishes and is freed with the loaded files.
void FileSystem::shutdown() {
    {
        SpinLockGuard guard(filesystem_lock());
        queued.clear();
    }
    FileSystemLoader *registered = loader.load();
    if (registered && get() == this)
        registered->stopLoader();
    for (;;) {
        SpinLockGuard guard(filesystem_lock());
        queued.clear();
        if (current.data == nullptr) {
            release_tables();
            return;
        }
    }
}

void FileSystem::release_tables() {
    for (auto it = buffers.begin(); it != buffers.end(); ++it)
        delete it->data;
    buffers.clear();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        delete[] it->data.data;
    cache.clear();
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
        delete[] it->data.data;
    loaded.clear();
}
