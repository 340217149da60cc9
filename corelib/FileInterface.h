/* FileInterface: the back end behind an open File, and the one thing every back end must do.
 *
 * A back end is the source of a file's bytes: a standard file (FileStdio), a buffer registered
 * with the file system (FileBuffer), a block of memory (FileMemory) or a read-only mapped file
 * (FileMap). Whoever opens a back end owns it and ends it with delete, which closes whatever it
 * holds.
 *
 * Rules of use:
 * - Positions and sizes are ints: files are below 2 GiB.
 * - seekEnd(offset) counts backwards from the end on every back end: seekEnd(10) on a 100-byte
 *   file goes to position 90.
 * - Memory back ends never fail a seek: positions outside the file are clamped to it. A
 *   standard file reports a refused seek with 0.
 * - read and write move whole elements and return how many were moved; memory back ends are
 *   read-only and write nothing.
 * - flush returns what the back end's own flush returns (0 means success for a standard file).
 */

#pragma once

#include <cstddef>

class FileInterface {
public:
    virtual ~FileInterface() = default;

    virtual const char *getName() const = 0;
    virtual int getSize() = 0;
    virtual int eof() = 0;
    virtual int getc() = 0;
    virtual int seekSet(int offset) = 0;
    virtual int seekEnd(int offset) = 0;
    virtual int seekCur(int offset) = 0;
    virtual int tell() = 0;
    virtual int flush() = 0;
    virtual size_t read(void *ptr, size_t size, size_t nmemb) = 0;
    virtual size_t write(const void *ptr, size_t size, size_t nmemb) = 0;
};
