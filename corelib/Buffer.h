/* Buffer: the in-memory stream, a growable byte block with one read/write position.
 *
 * Writes overwrite at the position and extend the block past its end; growth through writes
 * doubles (2 x n + 1), while allocate() and resize() size the storage exactly when the final
 * size is known. The position always lies within 0 .. getSize(): seeks outside are clamped.
 *
 * compress() packs the whole content into a block that decompress() unpacks:
 * a 32-bit little-endian uncompressed size, a 32-bit little-endian compressed size c, then c
 * bytes of a zlib stream (zlib header and Adler-32, default level). Saved states and caches
 * keep these blocks in files, so the layout is fixed.
 *
 * Rules of use:
 * - getData() is valid until the next write or resize; it is null while nothing was stored.
 * - decompress() trusts nothing it reads: a short, damaged or inconsistent block logs an error,
 *   empties the buffer and returns 0, and its stored sizes never cause an allocation larger
 *   than the data that actually arrived allows.
 * - Not thread-safe.
 */

#pragma once

#include "corelib/Stream.h"

class Buffer : public Stream {
public:
    Buffer();
    ~Buffer() override;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    int isOpened() override { return 1; }
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

    // Storage: allocate() sizes exactly, reserve() leaves room to grow; both keep the content.
    void allocate(int size);
    void reserve(int size);
    void resize(int size);
    void clear();

    int getSize() const;
    unsigned char *getData() const;

    // The byte at the position as 0 .. 255, or -1 at the end.
    int getc();
    int eof() const;
    int seekSet(int offset);
    int seekEnd(int offset);
    int seekCur(int offset);
    int tell() const;
    int flush() { return 1; }

    int compress(Stream &dest) const;
    int decompress(Stream &src);

private:
    struct Block;
    void reallocate(int capacity);
    int seek(long long position);

    Block *block;
};
