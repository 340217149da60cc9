/* Velorin::File: a file of the engine's, opened through the engine's file system (its packages
 * and the data folder first, else as a plain file), read and written as a Velorin::Stream.
 *
 * create_file () makes a closed file that the handle owns; create_file (stream) makes a handle
 * over the file behind another stream handle that does not own it, and gives null when that
 * handle is null or not over a file.
 *
 * Rules of use:
 * - Everything but open, close and isOpened needs an open file. open of an open file closes it
 *   first.
 * - getc gives -1 at the end; the seek operations do not check their offset.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Stream.h"

namespace Velorin {

class VELORIN_API File : public virtual Stream {
public:
    static File *create_file();
    static File *create_file(Stream *stream);
    static void release(File *file);

    virtual int open(const char *name, const char *mode) = 0;
    virtual int close() = 0;
    virtual const char *getName() = 0;
    virtual int getSize() = 0;
    virtual int eof() = 0;
    virtual int getc() = 0;
    virtual int seekSet(int offset) = 0;
    virtual int seekEnd(int offset) = 0;
    virtual int seekCur(int offset) = 0;
    virtual int tell() = 0;
    virtual int flush() = 0;
};

} // namespace Velorin
