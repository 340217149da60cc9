/* D3D9Particles: the Direct3D 9 form of the particle system. Every system writes its vertices
 * each frame into one streaming vertex ring shared by all systems, behind what earlier draws
 * still use, and draws them as quads from one shared 16-bit quad index buffer: in chunks of at
 * most 65536 vertices, each with its first vertex as the base vertex, so any particle count is
 * reached. The last live system releases the shared objects.
 *
 * Rules of use: main thread only, with D3D9Ext holding the device. destroy (device lost)
 * releases the shared objects; the next draw makes them again.
 */

#pragma once

#include "render/resources/Particles.h"

#include <cstddef>

class D3D9Particles : public Particles {
public:
    // The vertices of one draw, the most 16-bit indices reach.
    static constexpr int MAX_CHUNK_VERTICES = 65536;

    D3D9Particles();
    ~D3D9Particles() override;

    void destroy() override;
    int render(const mat4 &modelview, const vec3 &camera) override;
    size_t getMemoryUsage() const override;
};
