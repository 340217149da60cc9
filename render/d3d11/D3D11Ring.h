/* D3D11Ring: a dynamic vertex or index buffer that per-frame data streams through, so that an
 * upload never waits for the GPU to finish with what it still draws. Each write goes behind the
 * earlier ones with a no-overwrite map; only one that does not fit after the position starts
 * the ring again at 0 with a discard map. Positions and capacities count entries of a fixed
 * byte size (one byte for vertex data of any stride, two for 16-bit indices). Data uploaded once
 * instead takes an immutable buffer of its exact size (store), whose position stays 0.
 *
 * Rules of use:
 * - Main thread only, with D3D11Ext holding the device. map is followed by unmap when it gave
 *   memory; the owner moves the position past what it drew (advance, setPosition) before the
 *   next write, and binds the buffer again when make or reserve made a new one.
 * - A buffer the device refused leaves no capacity, so the owner's next make or reserve tries
 *   again.
 */

#pragma once

#include <cstddef>

struct ID3D11Buffer;

class D3D11Ring {
public:
    // bind_flags: D3D11_BIND_VERTEX_BUFFER or D3D11_BIND_INDEX_BUFFER.
    D3D11Ring(unsigned int entry_size, unsigned int bind_flags)
        : entry_size(entry_size), bind_flags(bind_flags) {}
    ~D3D11Ring();
    D3D11Ring(const D3D11Ring &) = delete;
    D3D11Ring &operator=(const D3D11Ring &) = delete;

    // The buffer made anew for capacity entries, the position at 0.
    void make(long long capacity);
    // make for four times count when the capacity is below twice count; 1 when it made one.
    int reserve(long long count);
    // Replaces the buffer with an immutable one holding the count entries; 1 when made.
    int store(const void *data, long long count);
    void release();

    // Memory for count entries at the position (moved to 0 first when they do not fit after
    // it); null when the map fails.
    void *map(long long count);
    void unmap();
    // Copies count entries at the position as map places them; 0 after logging message when
    // the buffer could not be mapped.
    int write(const void *data, long long count, const char *message);
    void advance(long long count) { position += count; }
    void setPosition(long long value) { position = value; }

    ID3D11Buffer *getBuffer() const { return buffer; }
    long long getCapacity() const { return capacity; }
    long long getPosition() const { return position; }
    size_t getMemoryUsage() const { return size_t(capacity) * entry_size; }

private:
    ID3D11Buffer *buffer = nullptr;
    long long capacity = 0;
    long long position = 0;
    unsigned int entry_size;
    unsigned int bind_flags;
};
