// Shared helpers of the particle tests: a system with the back end's slots filled whose
// particles, collision passes and bounds a test can set and run one by one.
#pragma once

#include "render/resources/Particles.h"

class PlacedParticles : public Particles {
public:
    void destroy() override {}
    int render(const mat4 &, const vec3 &) override { return 2 * getNumParticles(); }

    // A particle at rest at position, in the middle of a life of 1 s.
    Particle &place(const vec3 &position, float radius = 0.5f) {
        Particle p = {};
        p.position = position;
        p.old_position = position;
        p.radius = radius;
        p.life = 0.5f;
        p.life_scale = 65535.0f;
        particles.append(p);
        return particles[particles.size() - 1];
    }
    Particle &particle(int num) { return particles[num]; }

    void runForces() { updateForces(); }
    void runDeflectors() { updateDeflectors(); }
    void runIntersections() { updateIntersections(); }
    void runContacts(float ifps) { updateContacts(ifps); }
    int getNumNewContacts() const { return new_contacts.size(); }
    const Contact &getNewContact(int num) const { return new_contacts[num]; }
    const BoundBox &getParticlesBoundBox() const { return particles_bound_box; }
    int getNumUpdates() const { return num_updates; }
};

// One frame of a 60 Hz update.
constexpr float FRAME = 1.0f / 60.0f;

inline vec3 at(float x, float y, float z) {
    return vec3(x, y, z);
}

inline mat4 translation(const vec3 &t) {
    mat4 m;
    m.setIdentity();
    m.setColumn3(3, t);
    return m;
}
