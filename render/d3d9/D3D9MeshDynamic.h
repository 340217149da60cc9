/* D3D9MeshDynamic: the Direct3D 9 form of the dynamic mesh. Its declaration follows the
 * caller's format: attribute 0 is POSITION0, attribute i after it TEXCOORD i - 1, of 1 to 4
 * floats, 2 or 4 half floats or 4 normalised bytes; the instanced declaration adds the
 * instance number on stream 1 as TEXCOORD n - 1 of n attributes. Indices are 16-bit.
 *
 * A mesh of mode 0 keeps its contents in static buffers, made anew at a flush only when their
 * size changed. A streaming mesh (any other mode) writes each flush behind the previous one
 * in ring buffers (D3D9Buffers::D3D9Ring): a ring below twice a flush grows to four times it,
 * and a flush that no longer fits behind the last starts the ring again with a discarding
 * lock. Draws pass the flush's first vertex as the base vertex, so the indices stay relative
 * to the flushed vertices wherever the ring put them.
 *
 * The instance buffer belongs to the class, released with the last live dynamic mesh.
 *
 * Rules of use:
 * - Main thread only, with D3D9Ext holding the device.
 * - bind, fill the base's arrays, flush, draw index ranges: every draw sets the declaration,
 *   and an instanced one puts the stream frequencies back to 1 after it. A draw of a mesh
 *   never flushed flushes first.
 * - Index ranges are cut to the indices of the last flush; an unknown primitive, or a format
 *   with an attribute Direct3D 9 cannot declare (reported once per format), draws nothing.
 * - destroy (device lost) releases both buffers, both declarations and the class's instance
 *   buffer; the next flush makes them again.
 */

#pragma once

#include "render/d3d9/D3D9Buffers.h"
#include "render/resources/MeshDynamic.h"

#include <cstddef>
#include <vector>

class D3D9MeshStreams;

class D3D9MeshDynamic : public MeshDynamic {
public:
    explicit D3D9MeshDynamic(int mode);
    D3D9MeshDynamic(int mode, const MeshDynamicAttribute *format, int num);
    ~D3D9MeshDynamic() override;

    void destroy() override;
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

    IDirect3DVertexBuffer9 *getVertexBuffer() const { return vertices.buffer; }
    IDirect3DIndexBuffer9 *getIndexBuffer() const { return indices.buffer; }
    static D3D9MeshStreams &getStreams();

private:
    // A ring and the size of the flush written at its position, in its units.
    template <class Buffer>
    struct Stream : D3D9Buffers::D3D9Ring<Buffer> {
        int last = 0;
    };

    static constexpr int NOT_INSTANCED = -1;

    void create_declarations();
    void release_declarations();
    void flush_static();
    void bind_buffer(IDirect3DVertexBuffer9 *buffer) const;
    void bind_buffer(IDirect3DIndexBuffer9 *buffer) const;
    template <class Buffer>
    void stream(Stream<Buffer> &ring, int count, int unit, const void *data, const char *message);
    template <class Buffer>
    void upload(Stream<Buffer> &store, int count, int unit, const void *data, const char *message);
    int draw(int begin, int end, int primitive, int instances);

    Stream<IDirect3DVertexBuffer9> vertices;
    Stream<IDirect3DIndexBuffer9> indices;
    IDirect3DVertexDeclaration9 *declaration = nullptr;
    IDirect3DVertexDeclaration9 *instanced_declaration = nullptr;
    // The format the declarations were made for.
    std::vector<MeshDynamicAttribute> declared;
    int declared_size = 0;
    int declaration_refused = 0;
};
