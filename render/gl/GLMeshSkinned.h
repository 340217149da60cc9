/* GLMeshSkinned: the OpenGL form of the skinned mesh that leaves skinning to the material's
 * vertex shader. The bind-pose vertices go up once with their bone indices and weights; the
 * shader reads the bone data of the surface it draws.
 *
 * All surfaces share one vertex buffer of 48-byte vertices and one index buffer behind one
 * vertex array. Attributes 0-5: position x, y (floats) / twice each influence's position in the
 * surface's bone list / the four weights / both texture coordinate sets / the normal with
 * position z in its w / the tangent, all but the first in half floats. Indices are 16-bit while
 * the whole mesh has at most 65536 vertices.
 *
 * GLMeshSkinnedFeedback derives from this class: the buffers, their build and the memory
 * count are common, while the indices (absolute here, local to the surface there) and the
 * attributes of the vertex array are the derived class's choice.
 *
 * Rules of use:
 * - Main thread only, with the engine's context current for every call that builds, draws or
 *   clears; destroy forgets the OpenGL objects of a lost context without calling OpenGL, and
 *   the next bind builds them again from the surfaces, which stay in memory.
 * - setPatches applies to the next draw; create builds without disturbing the caller's vertex
 *   array, array buffer and element buffer bindings.
 * - Draw between bind and disable.
 */

#pragma once

#include "render/resources/MeshSkinned.h"

#include <cstddef>
#include <vector>

class GLMeshSkinned : public MeshSkinned {
public:
    GLMeshSkinned();
    ~GLMeshSkinned() override;

    void clear() override;
    void destroy() override;
    void create() override;

    void setPatches(int enable) override;
    int isPatches() const override;

    void bind() override;
    void unbind() override;
    void enable() override;
    void disable() override;

    // The instance is ignored: the material's shader skins.
    int renderSurface(int surface, int instance) override;
    int renderInstancedSurface(int num, int surface, int instance) override;

    size_t getMemoryUsage() const override;

    unsigned int getVertexArrayID() const { return vertex_array; }
    unsigned int getVertexBufferID() const { return vertex_buffer; }
    unsigned int getIndexBufferID() const { return index_buffer; }
    // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT once built.
    unsigned int getIndexType() const { return index_type; }

protected:
    struct SurfaceRecord {
        int num_vertex = 0;
        int base_vertex = 0;
        int num_indices = 0;
        size_t offset = 0; // bytes into the index buffer
    };

    int add_surface(MeshSkinnedSurface &s) override;

    // The value added to a surface's indices, given its first vertex.
    virtual int index_base(int base_vertex) const;
    // Sets up the bound vertex array over the bound vertex buffer.
    virtual void set_attributes();
    // Zeroes the OpenGL names without calling OpenGL.
    void forget_objects();
    void build();
    int index_size() const;

    unsigned int primitive;
    int num_vertex = 0;
    int num_indices = 0;
    unsigned int vertex_array = 0;
    unsigned int vertex_buffer = 0;
    unsigned int index_buffer = 0;
    unsigned int index_type;
    std::vector<SurfaceRecord> records;

private:
    void store_indices(int *indices, int num);
};
