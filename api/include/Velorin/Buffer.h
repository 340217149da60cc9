/* Velorin::Buffer: a memory buffer of the engine's (a size, a capacity, the bytes and a position),
 * read and written as a Velorin::Stream.
 *
 * resize (size) allocates, then sets the size; allocate (size) grows the capacity to size and
 * reserve (size) to 2 * size + 1 when it is below size; clear empties the buffer and keeps the
 * capacity. compress writes into dest the size as an int, the compressed size as an int, then
 * the zlib-compressed bytes; decompress reads that layout from src into the buffer, positioned
 * at its start, and on failure logs the engine's message and leaves the buffer empty.
 *
 * create_buffer () makes an empty buffer that the handle owns; create_buffer (stream) makes a
 * handle over the buffer behind another stream handle that does not own it, and gives null when
 * that handle is null or not over a buffer.
 *
 * Rules of use:
 * - The seek operations do not check their offset against the size; getData is valid until the
 *   buffer next grows.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Stream.h"

namespace Velorin {

class VELORIN_API Buffer : public virtual Stream {
public:
    static Buffer *create_buffer();
    static Buffer *create_buffer(Stream *stream);
    static void release(Buffer *buffer);

    virtual void resize(int size) = 0;
    virtual void allocate(int size) = 0;
    virtual void reserve(int size) = 0;
    virtual void clear() = 0;
    virtual int getSize() = 0;
    virtual unsigned char *getData() = 0;
    virtual int eof() = 0;
    virtual int getc() = 0;
    virtual int seekSet(int offset) = 0;
    virtual int seekEnd(int offset) = 0;
    virtual int seekCur(int offset) = 0;
    virtual int tell() = 0;
    virtual int flush() = 0;
    virtual int compress(Stream &dest) = 0;
    virtual int decompress(Stream &src) = 0;
};

} // namespace Velorin
