/* D3D9Buffers: the vertex and index buffers that the Direct3D 9 geometry classes (meshes,
 * terrain, grass, particles, billboards) share the handling of. Every buffer lives in the
 * default pool, so its owner releases it before a reset (destroy) and makes it again after.
 *
 * - makeVertexBuffer and makeIndexBuffer make a write-only buffer and, given data, fill it whole
 *   with one lock; a failed lock logs the owner's message and leaves the contents undefined.
 * - D3D9Ring streams uploads behind earlier ones: an upload that does not fit behind the
 *   position starts again at 0 with a discarding lock (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK),
 *   any other locks without overwriting what draws in flight still read (D3DLOCK_DISCARD |
 *   D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK). reserve makes the ring four times an upload that
 *   needs more than half of it. The owner moves the position past what it drew.
 * - D3D9QuadIndices: a shared 16-bit index buffer of quads (4q, 4q + 1, 4q + 2, 4q + 2, 4q + 3,
 *   4q), grown to twice a need and never past MAX_INDICES, the 16384 quads whose indices reach
 *   every vertex of a 65536-vertex draw.
 *
 * Rules of use: main thread only, with D3D9Ext holding the device; the back end's .cpp files
 * only, after D3D9Functions.h. Sizes are entries of the buffer's unit (bytes, indices,
 * vertices) given by the owner.
 */

#pragma once

#include "corelib/Log.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Release.h"

#include <cstring>

namespace D3D9Buffers {

inline constexpr DWORD STATIC_USAGE = D3DUSAGE_WRITEONLY;
inline constexpr DWORD DYNAMIC_USAGE = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
inline constexpr DWORD WRAP_LOCK = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
inline constexpr DWORD APPEND_LOCK = D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
// Above this many vertices a 16-bit index no longer reaches every vertex.
inline constexpr int MAX_SHORT_VERTICES = 65536;

// The buffer of that kind, null when the device refuses it (or there is none).
IDirect3DVertexBuffer9 *createBuffer(IDirect3DVertexBuffer9 *, UINT bytes, DWORD usage,
                                     D3DFORMAT format);
IDirect3DIndexBuffer9 *createBuffer(IDirect3DIndexBuffer9 *, UINT bytes, DWORD usage,
                                    D3DFORMAT format);

// Locks bytes at offset with the flags and has fill write them (writeBytes copies data in);
// the message is logged when the lock fails. 1 when written.
template <class Buffer, class Fill>
int write(Buffer *buffer, UINT offset, UINT bytes, DWORD flags, const char *message, Fill fill) {
    void *locked = nullptr;
    if (buffer == nullptr || FAILED(buffer->Lock(offset, bytes, &locked, flags)) ||
        locked == nullptr) {
        Log::error("%s", message);
        return 0;
    }
    fill(locked);
    buffer->Unlock();
    return 1;
}

template <class Buffer>
int writeBytes(Buffer *buffer, UINT offset, UINT bytes, DWORD flags, const char *message,
               const void *data) {
    return write(buffer, offset, bytes, flags, message,
                 [&](void *locked) { memcpy(locked, data, bytes); });
}

// A static vertex buffer of the bytes, filled from data when given.
IDirect3DVertexBuffer9 *makeVertexBuffer(UINT bytes, const void *data, const char *message);
// A static index buffer of num indices of the format, filled from data when given.
IDirect3DIndexBuffer9 *makeIndexBuffer(int num, D3DFORMAT format, const void *data,
                                       const char *message);

// A static index buffer of the 32-bit indices, narrowed to 16 bits in their storage first
// when index_size is 2.
IDirect3DIndexBuffer9 *makeIndexBuffer(int *indices, int num, int index_size, const char *message);

// Makes the declaration of the elements when it is missing; the declaration, null when the
// device refuses it.
IDirect3DVertexDeclaration9 *ensureDeclaration(IDirect3DVertexDeclaration9 *&declaration,
                                               const D3DVERTEXELEMENT9 *elements);

template <class Buffer>
class D3D9Ring {
public:
    // The ring made four times count entries when it holds fewer than twice count; 1 when the
    // ring was made anew (at position 0), which the owner binds again.
    int reserve(int count, int unit, D3DFORMAT format = D3DFMT_UNKNOWN) {
        if (capacity >= 2LL * count)
            return 0;
        releaseObject(buffer);
        capacity = 4 * count;
        position = 0;
        buffer = createBuffer(buffer, UINT(capacity) * UINT(unit), DYNAMIC_USAGE, format);
        if (buffer == nullptr)
            capacity = 0;
        return 1;
    }
    // Locks count entries at the position by the ring rule and fills them; 1 when written.
    template <class Fill>
    int write(int count, int unit, const char *message, Fill fill) {
        DWORD flags = APPEND_LOCK;
        if (position + count > capacity) {
            position = 0;
            flags = WRAP_LOCK;
        }
        return D3D9Buffers::write(buffer, UINT(position) * UINT(unit), UINT(count) * UINT(unit),
                                  flags, message, fill);
    }
    void release() {
        releaseObject(buffer);
        capacity = position = 0;
    }

    Buffer *buffer = nullptr;
    int capacity = 0;
    int position = 0;
};

class D3D9QuadIndices {
public:
    static constexpr int MAX_INDICES = 98304;

    // Holds at least the indices of the quads (at most MAX_INDICES): made anew with twice that
    // when it holds fewer; the message when its lock fails.
    void reserve(int quads, const char *message);
    void release();

    IDirect3DIndexBuffer9 *buffer = nullptr;
    int num_indices = 0;
};

} // namespace D3D9Buffers
