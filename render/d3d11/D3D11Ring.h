/* D3D11Ring: a dynamic vertex or index buffer written like a ring, so that an upload never waits
 * for the GPU to finish with what it still draws: each write goes behind the earlier ones
 * (mapped with no-overwrite), and the buffer is discarded and written from its start only when
 * a write no longer fits in what is left. A ring whose capacity is below twice a write is made
 * anew for four times that write. Sizes count entries of a fixed byte size (one byte for
 * vertex data of any stride, two for 16-bit indices). Data uploaded once instead takes an
 * immutable buffer of its exact size (store), whose position stays 0.
 *
 * Rules of use:
 * - Main thread only, with D3D11Ext holding the device. The owner moves the position past
 *   what it drew before the next write, and binds the buffer when reserve made a new one.
 * - A buffer the device refused leaves no capacity, so the next reserve tries again.
 */

#pragma once

struct ID3D11Buffer;

class D3D11Ring {
public:
    // bind_flags: D3D11_BIND_VERTEX_BUFFER or D3D11_BIND_INDEX_BUFFER.
    D3D11Ring(unsigned int bind_flags, int entry_size);
    ~D3D11Ring();
    D3D11Ring(const D3D11Ring &) = delete;
    D3D11Ring &operator=(const D3D11Ring &) = delete;

    void release();
    // Makes the buffer four times count when its capacity is below twice count (the position
    // starts again); 1 when a new buffer was made.
    int reserve(long long count);
    // Copies count entries at the position (at 0, discarding, when they do not fit); 0 after
    // logging message when the buffer could not be mapped.
    int write(const void *data, long long count, const char *message);
    // Replaces the buffer with an immutable one of the count entries; 1 when made.
    int store(const void *data, long long count);

    ID3D11Buffer *getBuffer() const { return buffer; }
    long long getCapacity() const { return capacity; }
    long long getPosition() const { return position; }
    void setPosition(long long value) { position = value; }

private:
    unsigned int bind_flags;
    int entry_size;
    ID3D11Buffer *buffer = nullptr;
    long long capacity = 0;
    long long position = 0;
};
