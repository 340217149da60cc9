/* GLMesh: the OpenGL form of the static mesh. All surfaces share one vertex buffer and one
 * index buffer behind one vertex array; a surface is a vertex range and an index range in them,
 * so drawing another surface binds nothing new.
 *
 * Vertices are 56 bytes of floats or, by default, 32 bytes with everything but position x and
 * y in half floats; attributes 0-3 hold position x, y / both texture coordinate sets / the
 * normal with position z in its w / the tangent. Indices are 16-bit while the whole mesh has at
 * most 65536 vertices, and carry their surface's first vertex, so draws need no base vertex.
 *
 * Light passes draw only the triangles of a surface that the bound tree finds near the light's
 * sphere: such a subset is kept per key in an index buffer of its own and rebuilt only when the
 * sphere moves by more than 1e-6. A subset of every triangle reuses the surface's own range, an
 * empty one culls the surface.
 *
 * Rules of use:
 * - Main thread only, with the engine's context current for every call that builds, draws or
 *   clears; destroy forgets the OpenGL objects of a lost context without calling OpenGL, and the
 *   next bind builds them again from the surfaces, which stay in memory.
 * - setVertexFloat and setPatches apply to the next build only.
 * - Draw between bind and unbind: the mesh remembers the index buffer it bound last, and only
 *   within that scope is the memory right. create builds without disturbing the caller's vertex
 *   array and buffer bindings.
 * - The element buffer is not part of the vertex array's build: each draw binds the index
 *   buffer it uses into the bound vertex array.
 */

#pragma once

#include "corelib/Map.h"
#include "render/resources/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GLMesh : public Mesh {
public:
    GLMesh();
    ~GLMesh() override;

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

    unsigned int getVertexArrayID() const { return vertex_array; }
    unsigned int getVertexBufferID() const { return vertex_buffer; }
    unsigned int getIndexBufferID() const { return index_buffer; }
    // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT once built.
    unsigned int getIndexType() const { return index_type; }

protected:
    int add_surface(MeshSurface &s) override;

private:
    // The triangles of a surface near a sphere: count 0 culls the surface, the surface's own
    // index count draws all of it, anything between draws from buffer.
    struct Subset {
        BoundSphere sphere;
        int num_indices = 0;
        unsigned int buffer = 0;
    };

    struct SurfaceRecord {
        int num_vertex = 0;
        int base_vertex = 0;
        int num_indices = 0;
        size_t offset = 0; // bytes into the index buffer
        Map<uint64_t, Subset> subsets;
    };

    // The instance count of a plain draw.
    static constexpr int NOT_INSTANCED = -1;

    void add_records();
    void build();
    void build_vertex_array(int vertex_size);
    void store_indices(int *indices, int num_indices);
    void delete_subsets();

    int render_whole(int surface, int instances);
    int render_near(uint64_t key, const BoundSphere &bs, int surface, int instances);
    const Subset &find_subset(uint64_t key, const BoundSphere &bs, int surface);
    void fill_subset(Subset &subset, const Vector<const MeshTriangle *> &triangles,
                     int base_vertex);
    int draw(const SurfaceRecord &r, unsigned int buffer, int num_indices, size_t offset,
             int instances);
    int index_size() const;

    int vertex_float = 0;
    unsigned int primitive;
    int num_vertex = 0;
    int num_indices = 0;
    unsigned int vertex_array = 0;
    unsigned int vertex_buffer = 0;
    unsigned int index_buffer = 0;
    unsigned int index_type;
    unsigned int bound_indices = 0;
    std::vector<std::unique_ptr<SurfaceRecord>> records;
};
