/*
 * Serves reads from a memory block by moving position between start and start + size. Seeks are
 * clamped in one place and reads stop at the end, so the count of remaining bytes never goes
 * negative.
 */
#include "corelib/FileMemory.h"

#include <cstring>

FileMemory::FileMemory(const char *name, unsigned char *data, int size, int owned)
    : name(name), start(data), position(data), size(size), owned(owned) {}

FileMemory::~FileMemory() {
    if (owned)
        delete[] start;
}

// True as soon as the last byte is consumed, whereas feof waits for a read to fail.
int FileMemory::eof() {
    return position - start >= size;
}

int FileMemory::getc() {
    if (eof())
        return -1;
    return *position++;
}

// Offsets are widened so that no sum of an int offset and a position can overflow.
int FileMemory::seek(long long offset) {
    if (offset < 0)
        offset = 0;
    if (offset > size)
        offset = size;
    position = start + offset;
    return 1;
}

int FileMemory::seekSet(int offset) {
    return seek(offset);
}

int FileMemory::seekEnd(int offset) {
    return seek(static_cast<long long>(size) - offset);
}

int FileMemory::seekCur(int offset) {
    return seek(static_cast<long long>(position - start) + offset);
}

int FileMemory::tell() {
    return static_cast<int>(position - start);
}

size_t FileMemory::read(void *ptr, size_t element, size_t nmemb) {
    if (element == 0 || nmemb == 0)
        return 0;
    size_t remaining = static_cast<size_t>(size - (position - start));
    // Dividing avoids an overflow in element * nmemb. With 10 bytes left, 3 elements of 4 exceed
    // 10 / 4 = 2, so all 10 bytes are copied and 2 is returned.
    size_t total = nmemb <= remaining / element ? element * nmemb : remaining;
    memcpy(ptr, position, total);
    position += total;
    return total / element;
}

size_t FileMemory::write(const void *, size_t, size_t) {
    return 0;
}
