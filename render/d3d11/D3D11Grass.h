/* D3D11Grass: the Direct3D 11 form of the grass field. Every generated cell is one immutable
 * vertex buffer in a pool whose freed slots are taken first; all fields share one input layout
 * and one 16-bit quad index buffer, made on first use and released with the last field.
 *
 * A cell draws at most Grass::MAX_DRAWN_VERTICES vertices, the most its 16-bit indices reach.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device. destroy (device loss)
 * releases the cells' buffers and the shared objects at once; cells grow again on the next
 * updating render.
 */

#pragma once

#include "render/resources/RecordPool.h"
#include "render/resources/Grass.h"

#include <cstddef>

struct ID3D11Buffer;

class D3D11Grass : public Grass {
public:
    D3D11Grass();
    ~D3D11Grass() override;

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
        ID3D11Buffer *vertex_buffer = nullptr;
        int occupied = 0;
    };

    void release_records();

    RecordPool<CellRecord> records;
};
