/* D3D9MeshSkinned: the Direct3D 9 form of the skinned mesh, which leaves skinning to the
 * material's vertex program. The bind-pose vertices go up once with their bone indices and
 * weights; the program reads the bone data of the surface it draws from its constants.
 *
 * All surfaces share one vertex buffer of 48-byte vertices and one index buffer, indices
 * relative to the surface's first vertex (the draws' base vertex). POSITION0 holds x, y
 * (floats); TEXCOORD0 to TEXCOORD4 in half floats twice each influence's position in the
 * surface's bone list, the four weights, both texture coordinate sets, the normal with
 * position z in its w, and the tangent; the instanced declaration adds TEXCOORD5 on stream 1,
 * the instance number. Indices are 16-bit while the whole mesh has at most 65536 vertices.
 *
 * The two declarations, the declaration last set and the instance buffer belong to the class,
 * made on first use and released with the last live mesh or by destroy.
 *
 * Rules of use: main thread only, with D3D9Ext holding the device; draw between bind and
 * unbind, which puts the stream frequencies back after instanced draws. destroy (device lost)
 * releases every buffer; the next bind builds again from the surfaces.
 */

#pragma once

#include "render/resources/MeshSkinned.h"

#include <cstddef>
#include <vector>

struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
class D3D9MeshStreams;

class D3D9MeshSkinned : public MeshSkinned {
public:
    D3D9MeshSkinned();
    explicit D3D9MeshSkinned(const char *name);
    ~D3D9MeshSkinned() override;

    void clear() override;
    void destroy() override;
    void create() override;

    void bind() override;
    void unbind() override;
    void enable() override;
    void disable() override;

    // The instance is ignored: the material's program skins.
    int renderSurface(int surface, int instance) override;
    int renderInstancedSurface(int num, int surface, int instance) override;

    size_t getMemoryUsage() const override;

    IDirect3DVertexBuffer9 *getVertexBuffer() const { return vertex_buffer; }
    IDirect3DIndexBuffer9 *getIndexBuffer() const { return index_buffer; }
    static D3D9MeshStreams &getStreams();

protected:
    int add_surface(MeshSkinnedSurface &s) override;

private:
    struct SurfaceRecord {
        int num_vertex = 0;
        int base_vertex = 0;
        int num_indices = 0;
        int first_index = 0;
    };

    static constexpr int NOT_INSTANCED = -1;

    void build();
    void release_buffers();
    int draw(int surface, int instances);
    int index_size() const;

    int num_vertex = 0;
    int num_indices = 0;
    IDirect3DVertexBuffer9 *vertex_buffer = nullptr;
    IDirect3DIndexBuffer9 *index_buffer = nullptr;
    std::vector<SurfaceRecord> records;
};
