/*
 * Passes stream calls on to the back end in the holder cell, which open fills and close empties.
 * The cell lives as long as the File, and its content alone tells open from closed.
 */
#include "corelib/File.h"

#include "corelib/FileInterface.h"
#include "corelib/FileStdio.h"
#include "corelib/FileSystem.h"

File::File() : holder(new FileInterface *(nullptr)) {}

File::~File() {
    close();
    delete holder;
}

File &File::operator=(File &other) {
    // Assigning a File to itself must stop here, as close would delete the back end about to be
    // taken over. Further down the source's cell is emptied, so only one File ever deletes the
    // back end.
    if (this == &other)
        return *this;
    close();
    *holder = *other.holder;
    *other.holder = nullptr;
    return *this;
}

int File::open(const char *name, const char *mode) {
    close();
    FileSystem *filesystem = FileSystem::get();
    if (filesystem)
        *holder = filesystem->getFile(name, mode);
    else
        *holder = FileStdio::open(name, mode);
    return *holder != nullptr;
}

int File::close() {
    // Deleting null does nothing, so a closed file can be closed again.
    delete *holder;
    *holder = nullptr;
    return 1;
}

int File::isOpened() {
    return *holder != nullptr;
}

size_t File::read(void *ptr, size_t size, size_t nmemb) {
    return (*holder)->read(ptr, size, nmemb);
}

size_t File::write(const void *ptr, size_t size, size_t nmemb) {
    return (*holder)->write(ptr, size, nmemb);
}

const char *File::getName() const {
    return (*holder)->getName();
}

int File::getSize() {
    return (*holder)->getSize();
}

int File::eof() {
    return (*holder)->eof();
}

int File::getc() {
    return (*holder)->getc();
}

int File::seekSet(int offset) {
    return (*holder)->seekSet(offset);
}

int File::seekEnd(int offset) {
    return (*holder)->seekEnd(offset);
}

int File::seekCur(int offset) {
    return (*holder)->seekCur(offset);
}

int File::tell() {
    return (*holder)->tell();
}

int File::flush() {
    return (*holder)->flush();
}
