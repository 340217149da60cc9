/*
 * Grows the shared quad index buffer on demand, by filling a list on the CPU and replacing the old
 * buffer with it.
 */
#include "render/d3d11/D3D11QuadIndices.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11ImmutableBuffer.h"
#include "render/d3d11/D3D11Release.h"

#include <algorithm>
#include <vector>

D3D11QuadIndices::~D3D11QuadIndices() {
    release();
}

void D3D11QuadIndices::reserve(int quads) {
    if (D3D11Ext::getDevice() == nullptr || capacity >= 6LL * quads || capacity >= MAX_INDICES)
        return;
    releaseObject(buffer);
    // Counted in 64 bits because 12 * quads can pass the int range. A need of 100 quads gives 1200
    // indices; 20000 quads are cut to MAX_INDICES.
    int count = int(std::min(12LL * quads, (long long)MAX_INDICES));
    std::vector<unsigned short> indices;
    indices.reserve(size_t(count));
    for (int q = 0; q < count / 6; q++) {
        for (int corner : {0, 1, 2, 2, 3, 0})
            indices.push_back((unsigned short)(4 * q + corner));
    }
    buffer = createImmutableBuffer(indices.data(), 2 * indices.size(), D3D11_BIND_INDEX_BUFFER);
    // A refused buffer leaves capacity 0, so the next reserve() tries again.
    capacity = buffer ? count : 0;
    bind();
}

void D3D11QuadIndices::bind() const {
    if (buffer)
        D3D11Ext::getContext()->IASetIndexBuffer(buffer, DXGI_FORMAT_R16_UINT, 0);
}

void D3D11QuadIndices::release() {
    releaseObject(buffer);
    capacity = 0;
}
