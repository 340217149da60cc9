#include "render/d3d11/D3D11Ring.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"

D3D11Ring::~D3D11Ring() {
    release();
}

void D3D11Ring::make(int new_capacity) {
    release();
    ID3D11Device *device = D3D11Ext::getDevice();
    if (device == nullptr || new_capacity <= 0)
        return;
    D3D11_BUFFER_DESC desc = {UINT(new_capacity) * entry_size,
                              D3D11_USAGE_DYNAMIC,
                              bind_flags,
                              D3D11_CPU_ACCESS_WRITE,
                              0,
                              0};
    device->CreateBuffer(&desc, nullptr, &buffer);
    capacity = buffer ? new_capacity : 0;
}

void D3D11Ring::release() {
    releaseObject(buffer);
    capacity = position = 0;
}

void *D3D11Ring::map(int count) {
    D3D11_MAP type = D3D11_MAP_WRITE_NO_OVERWRITE;
    if (position + count > capacity) {
        position = 0;
        type = D3D11_MAP_WRITE_DISCARD;
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (buffer == nullptr || context == nullptr ||
        FAILED(context->Map(buffer, 0, type, 0, &mapped)) || mapped.pData == nullptr)
        return nullptr;
    return static_cast<unsigned char *>(mapped.pData) + size_t(position) * entry_size;
}

void D3D11Ring::unmap() {
    D3D11Ext::getContext()->Unmap(buffer, 0);
}
