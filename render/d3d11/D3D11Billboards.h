/* D3D11Billboards: the Direct3D 11 form of the billboard set. A set's vertices live in its own
 * immutable buffer, made again only after the set changed. An unsorted set draws from an
 * immutable quad index buffer shared by all sets; a depth-sorted set writes its back-to-front
 * indices every draw into a dynamic index ring shared by all sets. The layout, the CPU vertex
 * scratch and both index buffers are made on first use and released with the last live set.
 *
 * Indices are 16-bit: a set larger than Billboards::MAX_BILLBOARDS (which only a derived class
 * can build) draws its first MAX_BILLBOARDS billboards unsorted and logs one error, instead of
 * quads whose indices wrapped onto other billboards' vertices.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device. destroy (device loss)
 * releases the set's buffer and the shared objects at once; the next draw makes them again.
 */

#pragma once

#include "render/resources/Billboards.h"

#include <cstddef>

struct ID3D11Buffer;

class D3D11Billboards : public Billboards {
public:
    D3D11Billboards();
    ~D3D11Billboards() override;

    void destroy() override;
    int render(const vec3 &camera) override;
    size_t getMemoryUsage() const override;

private:
    int drawn_billboards();
    void upload(int num);
    // The first index of the draw, with its index buffer bound; -1 when nothing is to be drawn.
    int sorted_indices(int num, const vec3 &camera);
    int quad_indices(int num);

    ID3D11Buffer *vertex_buffer = nullptr;
    int limit_reported = 0;
};
