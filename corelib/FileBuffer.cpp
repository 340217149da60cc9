/*
 * Forwards file operations to a Buffer it does not own. The position is the buffer's own, so two
 * back ends open on one buffer move each other's position.
 */
#include "corelib/FileBuffer.h"

#include "corelib/Buffer.h"

FileBuffer::FileBuffer(const char *name, Buffer *buffer) : name(name), buffer(buffer) {
    // The previous user may have left the position anywhere, so a buffer with content is rewound.
    if (buffer->getSize() != 0)
        buffer->seekSet(0);
}

int FileBuffer::getSize() {
    return buffer->getSize();
}

int FileBuffer::eof() {
    return buffer->eof();
}

int FileBuffer::getc() {
    return buffer->getc();
}

int FileBuffer::seekSet(int offset) {
    return buffer->seekSet(offset);
}

int FileBuffer::seekEnd(int offset) {
    return buffer->seekEnd(offset);
}

int FileBuffer::seekCur(int offset) {
    return buffer->seekCur(offset);
}

int FileBuffer::tell() {
    return buffer->tell();
}

int FileBuffer::flush() {
    return buffer->flush() ? 0 : -1;
}

size_t FileBuffer::read(void *ptr, size_t size, size_t nmemb) {
    return buffer->read(ptr, size, nmemb);
}

size_t FileBuffer::write(const void *ptr, size_t size, size_t nmemb) {
    return buffer->write(ptr, size, nmemb);
}
