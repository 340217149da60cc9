/* ImageFileBytes: the whole of an image file in memory, read front to back by the readers of
 * the plain formats (TGA, PSD, PPM/PGM, HDR, SGI), every read checked against the end.
 *
 * Those formats give sizes, counts and offsets that nothing else vouches for; holding the file
 * lets a reader compare what a header promises with what the file holds before it allocates
 * pixel storage, and makes each read either whole or refused.
 *
 * Rules of use:
 * - open reads the file through File ("rb"); it returns 0 when the file can't be opened or read.
 * - Every read returns false, moving nothing, when fewer bytes remain than it needs.
 * - take hands out a pointer into the held bytes, valid while the object lives.
 */

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ImageFileBytes {
public:
    int open(const char *name);

    size_t size() const { return length; }
    size_t position() const { return cursor; }
    size_t left() const { return length - cursor; }
    bool atEnd() const { return cursor == length; }

    bool seek(size_t offset);
    bool skip(size_t count);
    // The next count bytes, or nullptr.
    const unsigned char *take(size_t count);
    bool u8(int &value);
    bool u16(int &value);
    bool u16Big(int &value);
    bool u32Big(uint32_t &value);

private:
    std::unique_ptr<unsigned char[]> bytes; // not zero-filled: the file fills it
    size_t length = 0;
    size_t cursor = 0;
};
