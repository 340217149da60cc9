/* D3D9Billboards: the Direct3D 9 form of the billboard set. A set's vertices live in its own
 * static buffer, made again only after the set changed. An unsorted set draws from a static
 * quad index buffer shared by all sets; a depth-sorted set writes its back-to-front indices
 * every draw into a streaming index ring shared by all sets. The last live set releases both
 * shared index buffers and the declaration.
 *
 * Indices are 16-bit: a set larger than Billboards::MAX_BILLBOARDS (which only a derived class
 * can build) draws its first MAX_BILLBOARDS billboards unsorted and logs one error, instead of
 * quads whose indices wrapped onto other billboards' vertices.
 *
 * Rules of use: main thread only, with D3D9Ext holding the device. destroy (device lost)
 * releases the set's and the shared buffers; the next draw makes them again and uploads the
 * set.
 */

#pragma once

#include "render/resources/Billboards.h"

#include <cstddef>

struct IDirect3DVertexBuffer9;

class D3D9Billboards : public Billboards {
public:
    D3D9Billboards();
    ~D3D9Billboards() override;

    void destroy() override;
    int render(const vec3 &camera) override;
    size_t getMemoryUsage() const override;

    IDirect3DVertexBuffer9 *getVertexBuffer() const { return vertex_buffer; }

private:
    void upload(int num);
    int drawn_billboards();
    // The first index of the draw in the bound index buffer; -1 when there is no buffer.
    int sorted_indices(int num, const vec3 &camera);
    int quad_indices(int num);

    IDirect3DVertexBuffer9 *vertex_buffer = nullptr;
    int limit_reported = 0;
};
