#include "render/core/RenderManaged.h"

#include "corelib/FileSystem.h"

#include <thread>

/* The queue protocol of the file system. A file that leaves the queue without arriving (its
 * read failed and the block was dropped, or another reader removed it) ends a wait: the caller
 * then reads it at once, and its failure path substitutes what it must.
 */
int RenderCacheFile::stream(const char *name, int priority, float weight, int wait) {
    FileSystem *filesystem = FileSystem::get();
    if (filesystem == nullptr)
        return 1;
    if (!filesystem->checkFile(name) && !filesystem->loadFile(name, priority, weight))
        return 1;
    if (!wait)
        return filesystem->validateFile(name);
    filesystem->forceFile(name);
    while (!filesystem->validateFile(name)) {
        if (!filesystem->checkFile(name))
            return 1;
        std::this_thread::yield();
    }
    return 1;
}

void RenderCacheFile::remove(const char *name) {
    if (FileSystem *filesystem = FileSystem::get())
        filesystem->removeFile(name);
}
