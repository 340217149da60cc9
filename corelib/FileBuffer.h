/* FileBuffer: the back end over a Buffer that the file system keeps as an in-memory file.
 *
 * The buffer belongs to the file system's buffer-file table: closing the back end leaves it and
 * its contents alone, so what one open wrote the next open of the same name reads. A new back
 * end starts at position 0. Writes grow the buffer; seekEnd counts backwards from the end.
 * flush answers as stdio's does, 0 for success, which is what the savers test for (the buffer's
 * own flush answers 1).
 */

#pragma once

#include "corelib/FileInterface.h"
#include "corelib/String.h"

class Buffer;

class FileBuffer : public FileInterface {
public:
    FileBuffer(const char *name, Buffer *buffer);
    FileBuffer(const FileBuffer &) = delete;
    FileBuffer &operator=(const FileBuffer &) = delete;

    const char *getName() const override { return name.get(); }
    int getSize() override;
    int eof() override;
    int getc() override;
    int seekSet(int offset) override;
    int seekEnd(int offset) override;
    int seekCur(int offset) override;
    int tell() override;
    int flush() override;
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

private:
    String name;
    Buffer *buffer;
};
