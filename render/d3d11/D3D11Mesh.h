/* D3D11Mesh: the Direct3D 11 form of the static mesh. All surfaces share one immutable vertex
 * buffer and one immutable index buffer; a surface is a vertex range (its base vertex) and an
 * index range in them, so drawing another surface binds nothing new, and a draw repeated with
 * the index buffer and topology it last bound makes one context call only.
 *
 * Vertices are 56 bytes of floats or, by default, 32 bytes with everything but position x and y
 * in half floats: POSITION0 holds position x, y, TEXCOORD0 both texture coordinate sets,
 * TEXCOORD1 the normal with position z in its w, TEXCOORD2 the tangent. Indices stay relative to
 * their surface's first vertex (draws add the base vertex) and are 16-bit while the whole mesh
 * has at most 65536 vertices. The two input layouts are shared by every mesh, made by the first
 * enable and released with the last mesh or by any mesh's destroy.
 *
 * Light passes draw only the triangles of a surface that the bound tree finds near the light's
 * sphere: such a subset is kept per key in an index buffer of its own and rebuilt only when the
 * sphere moves by more than 1e-6. A subset of every triangle draws from the surface's own range
 * and makes no buffer, an empty one culls the surface.
 *
 * Rules of use:
 * - Construction and loading may run on any thread; every other call on the main thread only,
 *   with D3D11Ext holding the device for every call that builds, draws or clears. destroy (device loss) releases the buffers, the cached subsets and the shared
 *   layouts and keeps the surfaces; the next bind and enable make them again.
 * - setVertexFloat and setPatches apply to the next build only.
 * - Draw between bind and unbind, after enable: the mesh remembers the index buffer and
 *   topology it set last, which only hold within that scope. A mesh whose buffers are missing
 *   draws nothing.
 */

#pragma once

#include "corelib/Map.h"
#include "render/resources/Mesh.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct ID3D11Buffer;
struct ID3D11InputLayout;

class D3D11Mesh : public Mesh {
public:
    D3D11Mesh();
    ~D3D11Mesh() override;

    void clear() override;
    void destroy() override;
    void create() override;

    void setVertexFloat(int enable) override;
    int isVertexFloat() const override;
    void setPatches(int enable) override;
    int isPatches() const override;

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

    ID3D11Buffer *getVertexBuffer() const { return vertex_buffer; }
    ID3D11Buffer *getIndexBuffer() const { return index_buffer; }
    // The shared layout of the packed (0) or float (1) vertices; null before the first enable.
    static ID3D11InputLayout *getInputLayout(int vertex_float);
    static int getNumLive() { return num_live; }

protected:
    int add_surface(MeshSurface &s) override;

private:
    // The triangles of a surface near a sphere: count 0 culls the surface, the surface's own
    // index count draws all of it, anything between draws from buffer.
    struct Subset {
        BoundSphere sphere;
        int num_indices = 0;
        ID3D11Buffer *buffer = nullptr;
    };

    struct SurfaceRecord {
        int num_vertex = 0;
        int base_vertex = 0;
        int num_indices = 0;
        int start_index = 0;
        Map<uint64_t, Subset> subsets;
    };

    // The instance count of a plain draw.
    static constexpr int NOT_INSTANCED = -1;

    static void release_layouts();
    void add_records();
    void build();
    void release_subsets();
    int index_size() const;
    int vertex_size() const;

    int render_whole(int surface, int instances);
    int render_near(uint64_t key, const BoundSphere &bs, int surface, int instances);
    const Subset &find_subset(uint64_t key, const BoundSphere &bs, int surface);
    void fill_subset(Subset &subset, const Vector<const MeshTriangle *> &triangles);
    int draw(const SurfaceRecord &r, ID3D11Buffer *buffer, int num_indices, int start_index,
             int instances);

    static ID3D11InputLayout *layouts[2];
    // Meshes are made by the resource caches' resolves, which may run on any thread.
    static std::atomic<int> num_live;

    int vertex_float = 0;
    int topology;
    int num_vertex = 0;
    int num_indices = 0;
    ID3D11Buffer *vertex_buffer = nullptr;
    ID3D11Buffer *index_buffer = nullptr;
    int index_format;
    ID3D11Buffer *bound_indices = nullptr;
    int bound_topology = 0;
    std::vector<std::unique_ptr<SurfaceRecord>> records;
};
