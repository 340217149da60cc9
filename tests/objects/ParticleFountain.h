/* makeFountain: a particle system whose particles fall straight down from the emitter, fast,
 * twenty a second, never dying in a test: what the particle tests drop on planes and
 * deflectors.
 */

#pragma once

#include "objects/ObjectParticles.h"

inline void makeFountain(ObjectParticles &particles) {
    particles.setWarming(0);
    particles.setSpawnRate(20.0f);
    particles.setEmitterDirection(vec3(0.0f, 0.0f, -1.0f));
    particles.setEmitterSpread(vec3(0.0f));
    particles.setVelocity(5.0f, 0.0f);
    particles.setLife(100.0f, 0.0f);
    particles.setRadius(0.01f, 0.0f);
    particles.setEmitterEnabled(1);
}
