/* D3D9Mesh: the Direct3D 9 form of the static mesh. All surfaces share one vertex buffer and
 * one index buffer; a surface is a vertex range and an index range in them, its indices
 * relative to its first vertex, which each draw passes as the base vertex.
 *
 * Vertices are 56 bytes of floats or, by default, 32 bytes with everything but position x and
 * y in half floats: POSITION0 holds x, y, TEXCOORD0 both texture coordinate sets, TEXCOORD1
 * the normal with position z in its w, TEXCOORD2 the tangent. The instanced declarations add
 * TEXCOORD3 on stream 1, the instance number as a float. Indices are 16-bit while the whole
 * mesh has at most 65536 vertices, 32-bit above.
 *
 * Light passes draw only the triangles of a surface that the bound tree finds near the light's
 * sphere: such a subset is kept per key in an index buffer of its own and rebuilt only when the
 * sphere moves. A subset of every triangle draws the surface's own range, an empty one culls
 * the surface.
 *
 * The four declarations, the declaration last set and the instance buffer belong to the class,
 * made on first use and released with the last live mesh or by destroy.
 *
 * Rules of use:
 * - Main thread only, with D3D9Ext holding the device.
 * - bind, enable, draws, disable, unbind: the mesh remembers the index buffer it set last
 *   between bind and unbind, and instanced draws leave the stream frequencies set until a plain
 *   draw or unbind.
 * - setVertexFloat applies to the next build. destroy (device lost) releases every buffer; the
 *   surfaces stay in memory and the next bind builds again.
 */

#pragma once

#include "corelib/Map.h"
#include "render/resources/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
class D3D9MeshStreams;

class D3D9Mesh : public Mesh {
public:
    D3D9Mesh();
    explicit D3D9Mesh(const char *name);
    ~D3D9Mesh() override;

    void clear() override;
    void destroy() override;
    void create() override;

    void setVertexFloat(int enable) override;
    int isVertexFloat() const override;

    void bind() override;
    void unbind() override;
    void enable() override;
    void disable() override;

    int renderSurface(uint64_t key, const BoundSphere &bs, int surface) override;
    int renderSurface(int surface) override;
    int renderInstancedSurface(int num, uint64_t key, const BoundSphere &bs, int surface) override;
    int renderInstancedSurface(int num, int surface) override;
    int isSurfaceEmpty(uint64_t key, const BoundSphere &bs, int surface) override;

    size_t getMemoryUsage() const override;

    IDirect3DVertexBuffer9 *getVertexBuffer() const { return vertex_buffer; }
    IDirect3DIndexBuffer9 *getIndexBuffer() const { return index_buffer; }
    // The class's shared state, for tests and benchmarks.
    static D3D9MeshStreams &getStreams();

protected:
    int add_surface(MeshSurface &s) override;

private:
    struct Subset {
        BoundSphere sphere;
        int num_indices = 0;
        IDirect3DIndexBuffer9 *buffer = nullptr;
    };

    struct SurfaceRecord {
        int num_vertex = 0;
        int base_vertex = 0;
        int num_indices = 0;
        int first_index = 0;
        Map<uint64_t, Subset> subsets;
    };

    static constexpr int NOT_INSTANCED = -1;

    void add_records();
    void build();
    void release_buffers();
    int render_whole(int surface, int instances);
    int render_near(uint64_t key, const BoundSphere &bs, int surface, int instances);
    const Subset &find_subset(uint64_t key, const BoundSphere &bs, int surface);
    int draw(const SurfaceRecord &r, IDirect3DIndexBuffer9 *buffer, int num_indices,
             int first_index, int instances);
    int index_size() const;

    int vertex_float = 0;
    int num_vertex = 0;
    int num_indices = 0;
    IDirect3DVertexBuffer9 *vertex_buffer = nullptr;
    IDirect3DIndexBuffer9 *index_buffer = nullptr;
    IDirect3DIndexBuffer9 *bound_indices = nullptr;
    std::vector<std::unique_ptr<SurfaceRecord>> records;
};
