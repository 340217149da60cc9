/* createImmutableBuffer: a vertex or index buffer that the device holds unchanged for its whole
 * life, made from the bytes given; null when there is no device, no data or the device refuses.
 *
 * Rules of use: the back end's .cpp files only, after D3D11Functions.h; main thread only. The
 * caller releases the buffer.
 */

#pragma once

#include "render/d3d11/D3D11Ext.h"

#include <cstddef>

inline ID3D11Buffer *createImmutableBuffer(const void *data, size_t size, UINT bind_flags) {
    ID3D11Device *device = D3D11Ext::getDevice();
    if (device == nullptr || data == nullptr || size == 0 || size > 0xffffffffu)
        return nullptr;
    D3D11_BUFFER_DESC desc = {UINT(size), D3D11_USAGE_IMMUTABLE, bind_flags, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA initial = {data, 0, 0};
    ID3D11Buffer *buffer = nullptr;
    device->CreateBuffer(&desc, &initial, &buffer);
    return buffer;
}
