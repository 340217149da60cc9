/* D3D11QuadIndices: an immutable 16-bit index buffer of camera-facing quads, one per class that
 * draws them (grass cells, particles, unsorted billboards). Quad q uses vertices 4q to 4q + 3 as
 * the triangles (4q, 4q + 1, 4q + 2) and (4q + 2, 4q + 3, 4q). A need it cannot hold makes it
 * again for twice that need, so growing draws do not remake it every frame; it stops at
 * MAX_INDICES, the 16384 quads that reach every vertex of a 65536-vertex draw, and once there is
 * never made again.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device. reserve leaves a new buffer
 * bound; bind binds the current one.
 */

#pragma once

#include <cstddef>

struct ID3D11Buffer;

class D3D11QuadIndices {
public:
    static constexpr int MAX_INDICES = 98304;

    D3D11QuadIndices() = default;
    ~D3D11QuadIndices();
    D3D11QuadIndices(const D3D11QuadIndices &) = delete;
    D3D11QuadIndices &operator=(const D3D11QuadIndices &) = delete;

    void reserve(int quads);
    void bind() const;
    void release();

    ID3D11Buffer *getBuffer() const { return buffer; }
    int getCapacity() const { return capacity; }
    size_t getMemoryUsage() const { return 2 * size_t(capacity); }

private:
    ID3D11Buffer *buffer = nullptr;
    int capacity = 0;
};
