/* NULLGrass: the grass of the null back end. Cells are generated in the base; each gets
 * geometry id 0 and nothing is drawn (0 triangles).
 */

#pragma once

#include "render/resources/Grass.h"

class NULLGrass : public Grass {
public:
    // The base cannot reach the geometry slots from its own destructor.
    ~NULLGrass() override { clear(); }

    int create_geometry(const Vertex *, int) override { return 0; }
    void release_geometry(int) override {}
    void render_begin() override {}
    void render_end() override {}
    int render(const Cell &, const vec3 &) override { return 0; }
};
