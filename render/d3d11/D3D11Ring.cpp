#include "render/d3d11/D3D11Ring.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11GeometryBuffers.h"
#include "render/d3d11/D3D11Release.h"

#include <cstdint>
#include <cstring>

D3D11Ring::D3D11Ring(unsigned int bind_flags, int entry_size)
    : bind_flags(bind_flags), entry_size(entry_size) {}

D3D11Ring::~D3D11Ring() {
    release();
}

void D3D11Ring::release() {
    releaseObject(buffer);
    capacity = position = 0;
}

int D3D11Ring::reserve(long long count) {
    if (capacity >= 2 * count)
        return 0;
    release();
    ID3D11Device *device = D3D11Ext::getDevice();
    long long bytes = 4 * count * entry_size;
    if (device == nullptr || bytes > UINT32_MAX)
        return 0;
    D3D11_BUFFER_DESC desc = {UINT(bytes), D3D11_USAGE_DYNAMIC, bind_flags,
                              D3D11_CPU_ACCESS_WRITE, 0, 0};
    if (FAILED(device->CreateBuffer(&desc, nullptr, &buffer)))
        buffer = nullptr;
    capacity = buffer ? 4 * count : 0;
    return buffer != nullptr;
}

int D3D11Ring::write(const void *data, long long count, const char *message) {
    D3D11_MAP type = D3D11_MAP_WRITE_NO_OVERWRITE;
    if (position + count > capacity) {
        position = 0;
        type = D3D11_MAP_WRITE_DISCARD;
    }
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (buffer == nullptr || context == nullptr ||
        FAILED(context->Map(buffer, 0, type, 0, &mapped))) {
        Log::error("%s", message);
        return 0;
    }
    if (mapped.pData == nullptr) {
        context->Unmap(buffer, 0);
        Log::error("%s", message);
        return 0;
    }
    memcpy(static_cast<unsigned char *>(mapped.pData) + size_t(position) * size_t(entry_size),
           data, size_t(count) * size_t(entry_size));
    context->Unmap(buffer, 0);
    return 1;
}

int D3D11Ring::store(const void *data, long long count) {
    release();
    buffer = D3D11GeometryBuffers::createImmutableBuffer(bind_flags, data,
                                                         size_t(count) * size_t(entry_size));
    capacity = buffer ? count : 0;
    return buffer != nullptr;
}
