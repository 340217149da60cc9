/* GLBillboards: the OpenGL form of the billboard set. A set's vertices live in its own static
 * buffer, uploaded again only after the set changed. An unsorted set draws from a static quad
 * index buffer shared by all sets; a depth-sorted set writes its back-to-front indices every
 * draw into a streaming index ring shared by all sets. The last live set deletes both shared
 * index buffers.
 *
 * Indices are 16-bit: a set larger than Billboards::MAX_BILLBOARDS (which only a derived class
 * can build) draws its first MAX_BILLBOARDS billboards unsorted and logs one error, instead of
 * quads whose indices wrapped onto other billboards' vertices.
 *
 * Rules of use:
 * - Main thread only, with the engine's context current.
 * - destroy forgets the set's and the shared OpenGL objects without calling OpenGL (after a
 *   context loss); the next draw makes them again and uploads the set.
 */

#pragma once

#include "render/resources/Billboards.h"

#include <cstddef>

class GLBillboards : public Billboards {
public:
    GLBillboards();
    ~GLBillboards() override;

    void destroy() override;
    int render(const vec3 &camera) override;
    size_t getMemoryUsage() const override;

private:
    void create_buffers();
    void upload(int num);
    int drawn_billboards();
    // The first index of the draw in the bound index buffer.
    long long sorted_indices(int num, const vec3 &camera);
    long long quad_indices(int num);

    unsigned int vertex_array = 0;
    unsigned int vertex_buffer = 0;
    int limit_reported = 0;
};
