/*
 * Maps a regular file of 1 to INT_MAX bytes and leaves reading and seeking to the FileMemory base.
 * The steps that can fail come before construction, so an existing FileMap holds a valid view and
 * descriptor for its destructor to release.
 */
#include "corelib/FileMap.h"

#include <climits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAP_MAX_NAME = 1023;

// The size of a regular, non-empty file that fits the engine's int sizes, or 0.
int mappableSize(int descriptor) {
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    if (info.st_size <= 0 || info.st_size > INT_MAX)
        return 0;
    return static_cast<int>(info.st_size);
}

} // namespace

FileMap *FileMap::open(const char *name) {
    if (String::utf8strlen(name) > MAP_MAX_NAME)
        return nullptr;
    int descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    int size = mappableSize(descriptor);
    // A size of 0 is turned into MAP_FAILED, so unsuitable files and failed mappings share the
    // branch that closes the descriptor.
    void *view = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0) : MAP_FAILED;
    if (view == MAP_FAILED) {
        ::close(descriptor);
        return nullptr;
    }
    madvise(view, size, MADV_SEQUENTIAL);
    return new FileMap(name, descriptor, view, size);
}

// The base gets owned = 0: the view comes from mmap and must not meet delete[].
FileMap::FileMap(const char *name, int descriptor, void *view, int size)
    : FileMemory(name, static_cast<unsigned char *>(view), size, 0), descriptor(descriptor),
      view(view), size(size) {}

FileMap::~FileMap() {
    munmap(view, size);
    ::close(descriptor);
}
