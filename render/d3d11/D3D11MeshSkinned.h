/* D3D11MeshSkinned: the Direct3D 11 form of the skinned mesh that leaves skinning to the
 * material's vertex program, which reads the bone data of the surface it draws from its
 * parameters. The bind-pose vertices go up once with their bone indices and weights.
 *
 * All surfaces share one immutable buffer of 48-byte vertices and one immutable index buffer;
 * indices stay relative to their surface's first vertex (the draws add the base vertex) and are
 * 16-bit while the whole mesh has at most 65536 vertices. POSITION0 holds position x, y
 * (floats); TEXCOORD0 to TEXCOORD4 in half floats twice each influence's position in the
 * surface's bone list, the four weights, both texture coordinate sets, the normal with position
 * z in its w, and the tangent. The input layout is shared by every mesh of the class, made by
 * the first enable and released with the last mesh or by any mesh's destroy.
 *
 * Rules of use:
 * - Construction and loading may run on any thread; every other call on the main thread only,
 *   with D3D11Ext holding the device for every call that builds, draws or clears. destroy
 *   (device loss) releases the buffers and the shared layout and keeps the surfaces; the next
 *   bind and enable make them again.
 * - Draw between bind and unbind, after enable: the mesh remembers the topology it set last,
 *   which only holds within that scope. A mesh whose buffers are missing draws nothing.
 */

#pragma once

#include "render/resources/MeshSkinned.h"
#include "render/resources/MeshSkinnedPacking.h"

#include <atomic>
#include <cstddef>
#include <vector>

struct ID3D11Buffer;
struct ID3D11InputLayout;

class D3D11MeshSkinned : public MeshSkinned {
public:
    D3D11MeshSkinned();
    explicit D3D11MeshSkinned(const char *name);
    ~D3D11MeshSkinned() override;

    void clear() override;
    void destroy() override;
    void create() override;

    void setPatches(int enable) override;
    int isPatches() const override;

    void bind() override;
    void unbind() override;
    void enable() override;
    void disable() override;

    // The instance is ignored: the material's program skins.
    int renderSurface(int surface, int instance) override;
    int renderInstancedSurface(int num, int surface, int instance) override;

    size_t getMemoryUsage() const override;

    ID3D11Buffer *getVertexBuffer() const { return vertex_buffer; }
    ID3D11Buffer *getIndexBuffer() const { return index_buffer; }
    // The shared layout; null before the first enable.
    static ID3D11InputLayout *getInputLayout() { return layout; }
    static int getNumLive() { return num_live; }

protected:
    // The instance count of a plain draw.
    static constexpr int NOT_INSTANCED = -1;

    // Lays the surfaces out and makes the index buffer, and the vertex buffer unless told not.
    void build(bool with_vertices = true);
    // Makes the buffers when missing and binds the index buffer alone, for the classes whose
    // draws bind their own vertices.
    void bind_indices();
    void release_buffers();
    int index_size() const;
    int draw(int surface, int instances);
    int add_surface(MeshSkinnedSurface &s) override;

    int topology;
    int num_vertex = 0;
    int num_indices = 0;
    ID3D11Buffer *vertex_buffer = nullptr;
    ID3D11Buffer *index_buffer = nullptr;
    int index_format;
    int bound_topology = 0;
    // The surfaces' vertex and index ranges, as the last build laid them out.
    std::vector<MeshSkinnedRange> records;

private:
    static ID3D11InputLayout *layout;
    // Meshes are made by the resource caches' resolves, which may run on any thread.
    static std::atomic<int> num_live;
};
