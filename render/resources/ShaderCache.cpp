// The process-wide shader cache: one file of compiled code blocks followed by their index.
#include "render/resources/Shader.h"

#include "corelib/CRC32.h"
#include "corelib/File.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "corelib/Log.h"

#include <cstring>
#include <new>

namespace {

constexpr int CACHE_MAGIC = 0x31306373; // "sc01"
constexpr int MAX_NAME = 1024;
// A block starts with the magic and its size.
constexpr int BLOCK_HEADER = 8;

struct CacheEntry {
    unsigned int crc;
    int length;
    int offset;
};
// The entries are read and written as whole arrays of 32-bit values.
static_assert(sizeof(CacheEntry) == 12);
constexpr int ENTRY_SIZE = int(sizeof(CacheEntry));

struct Cache {
    String name;
    // The index as the file holds it; valid only while loaded.
    bool loaded = false;
    Vector<CacheEntry> entries;
};

Cache cache;

void dropIndex() {
    cache.loaded = false;
    cache.entries.clear();
}

CacheEntry makeEntry(const char *key) {
    int length = int(strlen(key));
    return CacheEntry{CRC32::calc(key, length), length, 0};
}

// Where the index starts in a file of that size with count entries.
int indexStart(int file_size, int count) {
    return file_size - ENTRY_SIZE * count - 4;
}

// Reads the index unless it is in memory; false when the file has none.
bool loadIndex() {
    if (cache.loaded)
        return true;
    File file;
    if (!file.open(cache.name.get(), "rb"))
        return false;
    int size = file.getSize();
    if (size <= 15) {
        file.close();
        return false;
    }
    file.seekSet(size - 4);
    int count = file.readInt();
    // The entries must fit in the file before anything is allocated for them.
    bool valid = count > 0 && count <= (size - 4) / ENTRY_SIZE;
    if (valid) {
        cache.entries.allocate(count + 1);
        cache.entries.resize(count);
        file.seekSet(indexStart(size, count));
        valid = file.readIntArray(reinterpret_cast<int *>(cache.entries.get()), 3 * count);
    }
    file.close();
    if (!valid) {
        Log::error("Shader::load_cache(): can't read indices from \"%s\" file\n",
                   cache.name.get());
        dropIndex();
        return false;
    }
    cache.loaded = true;
    return true;
}

const CacheEntry *findEntry(const CacheEntry &key) {
    for (const CacheEntry &entry : cache.entries) {
        if (entry.crc == key.crc && entry.length == key.length)
            return &entry;
    }
    return nullptr;
}

// The block at the entry's offset, its size checked against the blocks' part of the file.
void *readBlock(File &file, const CacheEntry &entry, int &size) {
    int end = indexStart(file.getSize(), cache.entries.size());
    if (entry.offset < 0 || entry.offset > end - BLOCK_HEADER) {
        Log::error("Shader::load_cache(): can't read cache from \"%s\" file\n", cache.name.get());
        return nullptr;
    }
    file.seekSet(entry.offset);
    int magic = file.readInt();
    if (magic != CACHE_MAGIC) {
        Log::error("Shader::load_cache(): wrong magic 0x%x in \"%s\" file\n", unsigned(magic),
                   cache.name.get());
        return nullptr;
    }
    int bytes = file.readInt();
    if (bytes < 0 || bytes > end - entry.offset - BLOCK_HEADER) {
        Log::error("Shader::load_cache(): can't read cache from \"%s\" file\n", cache.name.get());
        return nullptr;
    }
    // An empty block is a hit: the engine allocator gives no block at all for 0 bytes.
    void *data = ::operator new(size_t(bytes > 0 ? bytes : 1));
    if (file.read(data, 1, size_t(bytes)) != size_t(bytes)) {
        Log::error("Shader::load_cache(): can't read cache from \"%s\" file\n", cache.name.get());
        ::operator delete(data);
        return nullptr;
    }
    size = bytes;
    return data;
}

// Opens the file for an append at the end of the index in memory; with no index the file is
// started afresh, since it holds nothing that can be found again.
bool openForAppend(File &file) {
    if (cache.entries.size() && file.open(cache.name.get(), "rb+"))
        return true;
    cache.entries.clear();
    return file.open(cache.name.get(), "wb");
}

} // namespace

void Shader::setCacheName(const char *name) {
    cache.name.copy(name ? name : "", name ? int(strnlen(name, MAX_NAME)) : 0);
    dropIndex();
}

const char *Shader::getCacheName() {
    return cache.name.get();
}

void *Shader::load_cache(const char *key, int &size) {
    size = 0;
    if (cache.name.empty() || !loadIndex())
        return nullptr;
    const CacheEntry *entry = findEntry(makeEntry(key));
    if (!entry)
        return nullptr;
    File file;
    if (!file.open(cache.name.get(), "rb")) {
        dropIndex();
        return nullptr;
    }
    void *data = readBlock(file, *entry, size);
    if (!data)
        dropIndex();
    file.close();
    return data;
}

void Shader::save_cache(const char *key, const void *data, int size) {
    if (cache.name.empty())
        return;
    if (size < 0) {
        Log::error("Shader::save_cache(): can't write cache into \"%s\" file\n", cache.name.get());
        return;
    }
    loadIndex();
    File file;
    if (!openForAppend(file)) {
        Log::error("Shader::save_cache(): can't open \"%s\" file\n", cache.name.get());
        dropIndex();
        return;
    }
    CacheEntry entry = makeEntry(key);
    int count = cache.entries.size();
    entry.offset = count ? indexStart(file.getSize(), count) : 0;
    file.seekSet(entry.offset);
    file.writeInt(CACHE_MAGIC);
    file.writeInt(size);
    if (file.write(data, 1, size_t(size)) != size_t(size)) {
        Log::error("Shader::save_cache(): can't write cache into \"%s\" file\n", cache.name.get());
    } else {
        cache.entries.append(entry);
        count++;
        if (!file.writeIntArray(reinterpret_cast<const int *>(cache.entries.get()), 3 * count) ||
            !file.writeInt(count))
            Log::error("Shader::save_cache(): can't write indices into \"%s\" file\n",
                       cache.name.get());
    }
    dropIndex();
    file.close();
}
