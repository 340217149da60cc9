/* D3D11Ring: a dynamic buffer that per-frame vertices or indices stream through. Each batch is
 * written behind the earlier ones with a no-overwrite map, so the CPU never waits for draws
 * still reading the buffer; only a batch that does not fit after the position starts the ring
 * again at 0 with a discard map. Positions and capacities count entries, not bytes.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device. map is followed by unmap
 * when it gave memory; advance moves the position past what was drawn. A buffer the device
 * refused has no capacity, so its owner makes it again at the next batch.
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
    void make(int capacity);
    void release();
    // Memory for count entries at the position (moved to 0 first when they do not fit after
    // it); null when the map fails.
    void *map(int count);
    void unmap();
    void advance(int count) { position += count; }

    ID3D11Buffer *getBuffer() const { return buffer; }
    int getCapacity() const { return capacity; }
    int getPosition() const { return position; }
    size_t getMemoryUsage() const { return size_t(capacity) * entry_size; }

private:
    ID3D11Buffer *buffer = nullptr;
    int capacity = 0;
    int position = 0;
    unsigned int entry_size;
    unsigned int bind_flags;
};
