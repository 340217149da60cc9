/* D3D11MeshDynamic: the Direct3D 11 form of the dynamic mesh. Its input layout follows the
 * caller's format (D3D11VertexFormat: POSITION0, then TEXCOORD0 and on), the indices are 16-bit.
 *
 * A mesh of mode 0 uploads its whole contents into new immutable buffers at each flush. A
 * streaming mesh (any other mode) writes each flush behind the previous one in dynamic ring
 * buffers (D3D11Ring: no-overwrite maps, a discard when a flush no longer fits, four times a
 * flush that takes more than half a ring). Draws add the flush's first vertex as the base
 * vertex and its first index to the start, so the 16-bit indices stay relative to the flushed
 * vertices wherever the ring put them.
 *
 * Rules of use:
 * - Main thread only, with D3D11Ext holding the device.
 * - bind, enable, fill the base's arrays, flush, draw index ranges. A draw of a mesh never
 *   flushed flushes first; flush binds the buffers it makes.
 * - destroy (device loss, or to start again) releases the layout and buffers; the next enable
 *   and flush make them again.
 * - Primitives are MeshDynamic's points, lines and triangles; with setPatches they draw patch
 *   lists of 1, 2 and 3 control points. An unknown primitive draws nothing, and index ranges
 *   are cut to the indices the mesh holds.
 */

#pragma once

#include "render/d3d11/D3D11Ring.h"
#include "render/resources/MeshDynamic.h"

#include <cstddef>

struct ID3D11InputLayout;

class D3D11MeshDynamic : public MeshDynamic {
public:
    explicit D3D11MeshDynamic(int mode);
    ~D3D11MeshDynamic() override;

    void destroy() override;
    void setPatches(int enable) override;
    int isPatches() const override;
    void bind() override;
    void unbind() override;
    void enable() override;
    void disable() override;
    void flush() override;
    int renderSurface(int begin, int end, int primitive) override;
    int renderSurface(int primitive) override;
    int renderInstancedSurface(int begin, int end, int primitive, int num) override;
    int renderInstancedSurface(int primitive, int num) override;
    size_t getMemoryUsage() const override;

    ID3D11InputLayout *getInputLayout() const { return layout; }
    ID3D11Buffer *getVertexBuffer() const { return vertex_ring.getBuffer(); }
    ID3D11Buffer *getIndexBuffer() const { return index_ring.getBuffer(); }
    // The topology a draw of the primitive sets; 0 (undefined) for an unknown primitive.
    int getTopology(int primitive) const;

private:
    // The instance count of a plain draw.
    static constexpr int NOT_INSTANCED = -1;

    void flush_static();
    void stream(D3D11Ring &ring, long long &last, long long count, const void *data,
                const char *message);
    void bind_buffers() const;
    int draw(int begin, int end, int primitive, int instances);

    int patches = 0;
    ID3D11InputLayout *layout = nullptr;
    // Where the last flush went: its size in bytes of vertices and in indices.
    D3D11Ring vertex_ring;
    long long last_vertex = 0;
    D3D11Ring index_ring;
    long long last_indices = 0;
    int bound_topology = 0;
};
