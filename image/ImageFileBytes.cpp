/*
 * Copies a file into one buffer and serves it through a cursor. The fixed-width reads all go
 * through take, which checks the remaining bytes before advancing. The cursor never exceeds
 * length, so left() cannot wrap around.
 */
#include "image/ImageFileBytes.h"

#include "corelib/File.h"

int ImageFileBytes::open(const char *name) {
    File file;
    if (!file.open(name, "rb"))
        return 0;
    int size = file.getSize();
    if (size < 0)
        return 0;
    length = size_t(size);
    // An empty file still gets one byte, so take(0) returns a non-null pointer, distinct from a
    // refusal.
    bytes.reset(new unsigned char[length ? length : 1]);
    cursor = 0;
    return file.read(bytes.get(), 1, length) == length;
}

bool ImageFileBytes::seek(size_t offset) {
    if (offset > length)
        return false;
    cursor = offset;
    return true;
}

bool ImageFileBytes::skip(size_t count) {
    // Comparing with left() first keeps the addition from overflowing.
    return count <= left() && seek(cursor + count);
}

const unsigned char *ImageFileBytes::take(size_t count) {
    if (count > left())
        return nullptr;
    const unsigned char *p = bytes.get() + cursor;
    cursor += count;
    return p;
}

bool ImageFileBytes::u8(int &value) {
    const unsigned char *p = take(1);
    if (p)
        value = p[0];
    return p;
}

bool ImageFileBytes::u16(int &value) {
    const unsigned char *p = take(2);
    if (p)
        value = p[0] | p[1] << 8;
    return p;
}

bool ImageFileBytes::u16Big(int &value) {
    const unsigned char *p = take(2);
    if (p)
        value = p[0] << 8 | p[1];
    return p;
}

bool ImageFileBytes::u32Big(uint32_t &value) {
    const unsigned char *p = take(4);
    // Without the casts, a first byte of 0x80 or more would shift into int's sign bit.
    if (p)
        value = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return p;
}
