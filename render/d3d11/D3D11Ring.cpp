/*
 * Streams entries through one Direct3D 11 buffer, either dynamic and refilled through map and
 * unmap, or immutable and filled once by store. make and store both begin with release, so the
 * position starts at 0 and the capacity stays 0 when no buffer comes out. map places data at the
 * position but leaves moving it past that data to the owner.
 */
#include "render/d3d11/D3D11Ring.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11ImmutableBuffer.h"
#include "render/d3d11/D3D11Release.h"

#include <cstdint>
#include <cstring>

D3D11Ring::~D3D11Ring() {
    release();
}

void D3D11Ring::make(long long new_capacity) {
    release();
    ID3D11Device *device = D3D11Ext::getDevice();
    // ByteWidth is a 32-bit UINT: a larger product would be cut by the cast below.
    if (device == nullptr || new_capacity <= 0 || new_capacity * entry_size > UINT32_MAX)
        return;
    D3D11_BUFFER_DESC desc = {UINT(new_capacity * entry_size),
                              D3D11_USAGE_DYNAMIC,
                              bind_flags,
                              D3D11_CPU_ACCESS_WRITE,
                              0,
                              0};
    if (FAILED(device->CreateBuffer(&desc, nullptr, &buffer)))
        buffer = nullptr;
    capacity = buffer ? new_capacity : 0;
}

int D3D11Ring::reserve(long long count) {
    // For a count of 100 a capacity of 200 is kept, while 199 gives a new buffer of 400. The
    // result is 0 both for a buffer kept and for one refused.
    if (capacity >= 2 * count)
        return 0;
    make(4 * count);
    return buffer != nullptr;
}

int D3D11Ring::store(const void *data, long long count) {
    release();
    if (count > 0 && count * entry_size <= UINT32_MAX)
        buffer = createImmutableBuffer(data, size_t(count) * entry_size, bind_flags);
    capacity = buffer ? count : 0;
    return buffer != nullptr;
}

void D3D11Ring::release() {
    releaseObject(buffer);
    capacity = position = 0;
}

void *D3D11Ring::map(long long count) {
    D3D11_MAP type = D3D11_MAP_WRITE_NO_OVERWRITE;
    // With capacity 400 and position 300, 100 entries still fit; 101 start again at 0.
    if (position + count > capacity) {
        position = 0;
        type = D3D11_MAP_WRITE_DISCARD;
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (buffer == nullptr || context == nullptr ||
        FAILED(context->Map(buffer, 0, type, 0, &mapped)))
        return nullptr;
    if (mapped.pData == nullptr) {
        context->Unmap(buffer, 0);
        return nullptr;
    }
    // The map gives the buffer's start: position 100 with two-byte entries is byte 200.
    return static_cast<unsigned char *>(mapped.pData) + size_t(position) * entry_size;
}

void D3D11Ring::unmap() {
    D3D11Ext::getContext()->Unmap(buffer, 0);
}

int D3D11Ring::write(const void *data, long long count, const char *message) {
    void *memory = map(count);
    if (memory == nullptr) {
        Log::error("%s", message);
        return 0;
    }
    memcpy(memory, data, size_t(count) * entry_size);
    unmap();
    return 1;
}
