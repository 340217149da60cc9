/* File: the engine's file stream. Its bytes come from a back end (FileInterface) chosen when the
 * file is opened, so a reader never learns whether they came from disk, a mapping, a package
 * entry, the file cache or a registered buffer.
 *
 * open asks the engine's file system for the back end; before the file system exists (early
 * start-up, tools) it opens the name directly as a standard file.
 *
 * Rules of use:
 * - Everything but open, close and isOpened requires an open file.
 * - Opening an open file closes its previous back end first; destroying an open file closes it.
 * - Assignment moves: the target takes over the source's back end (closing its own) and the
 *   source is left closed. A File cannot be copied.
 * - A File is used by one thread at a time.
 */

#pragma once

#include "corelib/Stream.h"

class FileInterface;

class File : public Stream {
public:
    File();
    ~File() override;
    File(const File &) = delete;
    File &operator=(File &other);

    int open(const char *name, const char *mode);
    int close();

    int isOpened() override;
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

    const char *getName() const;
    int getSize();
    int eof();
    int getc();
    int seekSet(int offset);
    int seekEnd(int offset);
    int seekCur(int offset);
    int tell();
    int flush();

private:
    // A separately allocated cell holding the back end; null while closed.
    FileInterface **holder;
};
