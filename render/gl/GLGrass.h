/* GLGrass: the OpenGL form of the grass field. Every generated cell is one static vertex buffer
 * with its vertex array, kept in a pool of records whose freed slots are taken first; all grass
 * fields draw their cells' quads from one shared 16-bit quad index buffer, which the last live
 * field deletes.
 *
 * A cell draws at most Grass::MAX_DRAWN_VERTICES vertices, the most its 16-bit indices reach.
 *
 * Rules of use:
 * - Main thread only, with the engine's context current.
 * - destroy forgets every OpenGL object without calling OpenGL (after a context loss); cells
 *   grow again on the next updating render.
 */

#pragma once

#include "render/resources/RecordPool.h"
#include "render/resources/Grass.h"

#include <cstddef>

class GLGrass : public Grass {
public:
    GLGrass();
    ~GLGrass() override;

    void destroy() override;
    size_t getMemoryUsage() const override;
    int create_geometry(const Vertex *vertices, int num_vertices) override;
    void release_geometry(int id) override;
    void render_begin() override;
    void render_end() override;
    int render(const Cell &cell, const vec3 &camera) override;

private:
    struct CellRecord {
        int num_vertices = 0;
        unsigned int vertex_array = 0;
        unsigned int vertex_buffer = 0;
        int occupied = 0;
    };

    RecordPool<CellRecord> records;
};
