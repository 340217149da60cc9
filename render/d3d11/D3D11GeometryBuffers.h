/* D3D11GeometryBuffers: small steps the geometry classes share when they fill vertex and index
 * buffers of the device.
 *
 * Rules of use: the back end's .cpp files only, after D3D11Functions.h; main thread only, with
 * D3D11Ext holding the device.
 */

#pragma once

#include "render/d3d11/D3D11Ext.h"

#include <cstddef>
#include <cstdint>

namespace D3D11GeometryBuffers {

// Above this many vertices a 16-bit index no longer reaches every vertex.
constexpr int MAX_SHORT_VERTICES = 65536;

// An immutable buffer of the bytes for the bind flags (vertex or index buffer); null when the
// device refuses it or there are no bytes.
inline ID3D11Buffer *createImmutableBuffer(UINT bind_flags, const void *data, size_t bytes) {
    ID3D11Device *device = D3D11Ext::getDevice();
    if (device == nullptr || bytes == 0 || bytes > UINT32_MAX)
        return nullptr;
    D3D11_BUFFER_DESC desc = {UINT(bytes), D3D11_USAGE_IMMUTABLE, bind_flags, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA initial = {data, 0, 0};
    ID3D11Buffer *buffer = nullptr;
    if (FAILED(device->CreateBuffer(&desc, &initial, &buffer)))
        return nullptr;
    return buffer;
}

// Narrows 32-bit indices to 16 bits in the same storage, front to back, so no value is
// overwritten before it is read.
inline void narrowIndices(int *indices, int num) {
    auto *out = reinterpret_cast<uint16_t *>(indices);
    for (int i = 0; i < num; i++)
        out[i] = static_cast<uint16_t>(indices[i]);
}

} // namespace D3D11GeometryBuffers
