/* NULLParticles: the particle system of the null back end. The simulation runs in the base;
 * nothing is drawn (0 triangles).
 */

#pragma once

#include "render/resources/Particles.h"

class NULLParticles : public Particles {
public:
    void destroy() override {}
    int render(const mat4 &, const vec3 &) override { return 0; }
};
