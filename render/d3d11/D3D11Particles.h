/* D3D11Particles: the Direct3D 11 form of the particle system. Every system writes its
 * camera-facing quads each frame into one dynamic vertex ring shared by all systems, behind
 * what earlier draws still read, and draws them from one shared 16-bit quad index buffer in
 * chunks of at most 65536 vertices, each chunk's first vertex as the base vertex, so any
 * particle count is reached. The last live system releases the shared objects.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device. destroy (device loss)
 * releases the shared objects at once; the next draw makes them again.
 */

#pragma once

#include "render/resources/Particles.h"

#include <cstddef>

class D3D11Particles : public Particles {
public:
    // The vertices of one draw, the most 16-bit indices reach.
    static constexpr int MAX_CHUNK_VERTICES = 65536;

    D3D11Particles();
    ~D3D11Particles() override;

    void destroy() override;
    int render(const mat4 &modelview, const vec3 &camera) override;
    size_t getMemoryUsage() const override;

private:
    void write_vertices(int num_vertices, const mat4 &modelview, const vec3 &camera);
    void draw(int num_vertices);
};
