/* GLParticles: the OpenGL form of the particle system. Every system writes its vertices each
 * frame into one streaming ring shared by all systems, behind what earlier draws still use, and
 * draws them as quads from one shared 16-bit quad index buffer: in chunks of at most 65536
 * vertices, each with its first vertex as the base vertex, so any particle count is reached.
 * The last live system deletes the shared objects.
 *
 * Rules of use:
 * - Main thread only, with the engine's context current.
 * - destroy forgets the shared OpenGL objects without calling OpenGL (after a context loss);
 *   the next draw makes them again.
 */

#pragma once

#include "render/resources/Particles.h"

#include <cstddef>

class GLParticles : public Particles {
public:
    // The vertices of one draw, the most 16-bit indices reach.
    static constexpr int MAX_CHUNK_VERTICES = 65536;

    GLParticles();
    ~GLParticles() override;

    void destroy() override;
    int render(const mat4 &modelview, const vec3 &camera) override;
    size_t getMemoryUsage() const override;

private:
    void write_vertices(long long num_vertices, const mat4 &modelview, const vec3 &camera);
    void draw(long long num_vertices);
};
