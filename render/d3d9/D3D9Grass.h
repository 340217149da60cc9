/* D3D9Grass: the Direct3D 9 form of the grass field. Every generated cell is one static vertex
 * buffer, kept in a pool of records whose freed slots are taken first; all grass fields share
 * the declaration (position and size in floats, then three groups of four normalised bytes)
 * and one 16-bit quad index buffer, which the last live field releases.
 *
 * A cell draws at most Grass::MAX_DRAWN_VERTICES vertices, the most its 16-bit indices reach.
 *
 * Rules of use: main thread only, with D3D9Ext holding the device. destroy (device lost)
 * releases every cell buffer and the shared objects; cells grow again on the next updating
 * render.
 */

#pragma once

#include "render/resources/RecordPool.h"
#include "render/resources/Grass.h"

#include <cstddef>

struct IDirect3DVertexBuffer9;

class D3D9Grass : public Grass {
public:
    D3D9Grass();
    ~D3D9Grass() override;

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
        IDirect3DVertexBuffer9 *buffer = nullptr;
        int occupied = 0;
    };

    void release_cells();

    RecordPool<CellRecord> records;
};
