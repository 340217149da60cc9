/*
 * Creates default-pool buffers and vertex declarations for the Direct3D 9 geometry code and keeps
 * the shared quad index pattern. The make functions go through createBuffer, which answers null on
 * failure, and copy data in only when there is both a buffer and data. Callers own what they get
 * back and release it themselves; the quad pattern owns its buffer and rebuilds it when a bigger
 * need comes.
 */
#include "render/d3d9/D3D9Buffers.h"

#include <algorithm>
#include <cstdint>

namespace D3D9Buffers {

// The unnamed pointer is never read: its type alone picks the overload, which lets the ring
// template call createBuffer for either kind of buffer.
IDirect3DVertexBuffer9 *createBuffer(IDirect3DVertexBuffer9 *, UINT bytes, DWORD usage, D3DFORMAT) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    IDirect3DVertexBuffer9 *buffer = nullptr;
    if (device == nullptr || bytes == 0 ||
        FAILED(device->CreateVertexBuffer(bytes, usage, 0, D3DPOOL_DEFAULT, &buffer, nullptr)))
        return nullptr;
    return buffer;
}

IDirect3DIndexBuffer9 *createBuffer(IDirect3DIndexBuffer9 *, UINT bytes, DWORD usage,
                                    D3DFORMAT format) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    IDirect3DIndexBuffer9 *buffer = nullptr;
    if (device == nullptr || bytes == 0 ||
        FAILED(device->CreateIndexBuffer(bytes, usage, format, D3DPOOL_DEFAULT, &buffer, nullptr)))
        return nullptr;
    return buffer;
}

IDirect3DVertexBuffer9 *makeVertexBuffer(UINT bytes, const void *data, const char *message) {
    IDirect3DVertexBuffer9 *buffer = createBuffer(static_cast<IDirect3DVertexBuffer9 *>(nullptr),
                                                  bytes, STATIC_USAGE, D3DFMT_UNKNOWN);
    if (buffer && data)
        writeBytes(buffer, 0, bytes, 0, message, data);
    return buffer;
}

IDirect3DIndexBuffer9 *makeIndexBuffer(int num, D3DFORMAT format, const void *data,
                                       const char *message) {
    UINT bytes = UINT(num) * (format == D3DFMT_INDEX32 ? 4 : 2);
    IDirect3DIndexBuffer9 *buffer =
        createBuffer(static_cast<IDirect3DIndexBuffer9 *>(nullptr), bytes, STATIC_USAGE, format);
    if (buffer && data)
        writeBytes(buffer, 0, bytes, 0, message, data);
    return buffer;
}

// Front to back, so no index is overwritten before it is read.
IDirect3DIndexBuffer9 *makeIndexBuffer(int *indices, int num, int index_size, const char *message) {
    if (index_size == 4)
        return makeIndexBuffer(num, D3DFMT_INDEX32, indices, message);
    auto *out = reinterpret_cast<uint16_t *>(indices);
    // Entry 1 is read from bytes 4 to 7 and written to bytes 2 and 3, so writing never gets ahead
    // of reading. The caller's array is changed by this, and values above 65535 lose their high
    // bits.
    for (int i = 0; i < num; i++)
        out[i] = static_cast<uint16_t>(indices[i]);
    return makeIndexBuffer(num, D3DFMT_INDEX16, indices, message);
}

IDirect3DVertexDeclaration9 *ensureDeclaration(IDirect3DVertexDeclaration9 *&declaration,
                                               const D3DVERTEXELEMENT9 *elements) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (declaration == nullptr && device)
        device->CreateVertexDeclaration(elements, &declaration);
    return declaration;
}

void D3D9QuadIndices::reserve(int quads, const char *message) {
    int needed = std::min(6 * quads, MAX_INDICES);
    if (num_indices >= needed || num_indices == MAX_INDICES)
        return;
    releaseObject(buffer);
    // A need of 100 quads is 600 indices and gives a buffer of 1200; a need of 10000 quads is
    // 60000, whose double is held to 98304.
    num_indices = std::min(2 * needed, MAX_INDICES);
    buffer = makeIndexBuffer(num_indices, D3DFMT_INDEX16, nullptr, message);
    if (buffer == nullptr) {
        // Zero makes the next reserve try again instead of relying on a buffer that does not
        // exist.
        num_indices = 0;
        return;
    }
    write(buffer, 0, UINT(num_indices) * 2, 0, message, [&](void *locked) {
        auto *out = static_cast<uint16_t *>(locked);
        for (int q = 0; q < num_indices / 6; q++, out += 6) {
            // The last quad of a full buffer is 16383, so first is 65532 and the fourth corner
            // 65535, the largest 16-bit value.
            auto first = static_cast<uint16_t>(4 * q);
            const uint16_t quad[6] = {first,
                                      uint16_t(first + 1),
                                      uint16_t(first + 2),
                                      uint16_t(first + 2),
                                      uint16_t(first + 3),
                                      first};
            memcpy(out, quad, sizeof(quad));
        }
    });
}

void D3D9QuadIndices::release() {
    releaseObject(buffer);
    num_indices = 0;
}

} // namespace D3D9Buffers
