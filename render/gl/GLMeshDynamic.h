/* GLMeshDynamic: the OpenGL form of the dynamic mesh. The vertex array follows the caller's
 * format (floats, half floats, normalised bytes), the indices are 16-bit.
 *
 * A mesh of mode 0 stores its whole contents in static buffers at each flush. A streaming mesh
 * (any other mode) writes each flush behind the previous one in ring buffers through
 * unsynchronised mapping, so an upload never waits for the GPU to finish with the last frame's
 * data: a buffer grows to four times a flush that takes more than half of it, and is orphaned
 * (re-created empty, the driver keeping the old store for draws in flight) when the next flush
 * no longer fits behind the last. Draws add the flush's first vertex as a base vertex, so the
 * 16-bit indices stay relative to the flushed vertices wherever the ring put them.
 *
 * Rules of use:
 * - Main thread only, with the engine's context current.
 * - bind, fill the base's arrays, flush, draw index ranges, disable. flush writes into the bound
 *   buffers, so it goes between bind and disable; a draw of a mesh never flushed flushes first.
 * - destroy forgets the OpenGL objects without calling OpenGL (after a context loss); the next
 *   bind makes them again.
 * - Primitives are MeshDynamic's points, lines and triangles; with setPatches every one draws
 *   patches of three vertices. An unknown primitive draws nothing, and index ranges are cut to
 *   the indices the mesh holds.
 */

#pragma once

#include "render/gl/GLRing.h"
#include "render/resources/MeshDynamic.h"

#include <cstddef>

class GLMeshDynamic : public MeshDynamic {
public:
    explicit GLMeshDynamic(int mode);
    ~GLMeshDynamic() override;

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

    unsigned int getVertexBufferID() const { return vertex_buffer; }
    unsigned int getIndexBufferID() const { return index_buffer; }

private:
    // A buffer's storage and where the last flush went, in units of vertex bytes or indices.
    struct Ring : GLRing {
        long long last = 0;
    };

    // The instance count of a plain draw.
    static constexpr int NOT_INSTANCED = -1;

    void create_buffers();
    void set_attributes();
    void flush_static();
    void stream(unsigned int target, Ring &ring, int count, int unit, const void *data,
                const char *what);
    int draw(int begin, int end, int primitive, int instances);

    int patches = 0;
    Ring vertex_ring;
    unsigned int vertex_array = 0;
    unsigned int vertex_buffer = 0;
    Ring index_ring;
    unsigned int index_buffer = 0;
};
