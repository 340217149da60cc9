/* D3D11Reflection: the constant buffers of a compiled Direct3D 11 program, read from the first
 * reflection chunk ("RDEF") of its "DXBC" container, without the platform's reflection
 * interface. A buffer record gives its kind (0 for a constant buffer) and size in bytes, and,
 * for constant buffers, its variables: name, byte offset, byte size and flags (USED when the
 * program reads it). Variable records are 24 bytes apart, 40 from version 5.0 on.
 *
 * The bytecode comes from the compiler, from the shader cache file and from embedded resources,
 * so nothing in it is trusted: every chunk offset, record, count and name is checked against
 * the length, and a variable must lie inside its buffer. What does not fit is reported as a
 * missing chunk and read as no buffers.
 *
 * Rules of use: names point into the bytecode read, which must outlive the record.
 */

#pragma once

#include "corelib/Vector.h"

#include <cstddef>

class D3D11Reflection {
public:
    enum {
        CONSTANT_BUFFER = 0,
        USED = 2,
        // Direct3D 11's largest constant buffer: 4096 vectors of four words.
        MAX_BUFFER_BYTES = 4096 * 16,
    };

    struct Variable {
        const char *name;
        unsigned int offset; // bytes
        unsigned int size;
        unsigned int flags;
    };

    struct Buffer {
        unsigned int kind;
        unsigned int size; // bytes
        int first;         // its variables in the list of all
        int count;
    };

    // 1 with the chunk's buffers; 0 after logging the wrong magic or the missing chunk.
    int read(const void *code, size_t length);

    Vector<Buffer> buffers;
    Vector<Variable> variables;

private:
    class Bytes;
    int read_chunk(const Bytes &chunk);
    int read_buffer(const Bytes &chunk, size_t record, size_t stride);
};
