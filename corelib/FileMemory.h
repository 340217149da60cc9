/* FileMemory: the read-only back end over a block of memory (cached files, background-loaded
 * files, package entries).
 *
 * The position always stays within the block: every seek clamps to [0, size] and returns 1, and
 * seekEnd counts backwards from the end. A short read copies what is left, stops at the end and
 * returns the whole elements copied. write changes nothing and returns 0.
 *
 * Rules of use:
 * - With owned set, the back end frees the block (allocated with new[]) exactly once, when it is
 *   deleted; otherwise the block must outlive the back end.
 */

#pragma once

#include "corelib/FileInterface.h"
#include "corelib/String.h"

class FileMemory : public FileInterface {
public:
    FileMemory(const char *name, unsigned char *data, int size, int owned);
    ~FileMemory() override;
    FileMemory(const FileMemory &) = delete;
    FileMemory &operator=(const FileMemory &) = delete;

    const char *getName() const override { return name.get(); }
    int getSize() override { return size; }
    int eof() override;
    int getc() override;
    int seekSet(int offset) override;
    int seekEnd(int offset) override;
    int seekCur(int offset) override;
    int tell() override;
    int flush() override { return 1; }
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

private:
    int seek(long long offset);

    String name;
    unsigned char *start;
    unsigned char *position;
    int size;
    int owned;
};
