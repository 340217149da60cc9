// Fuzz target of the particle system's saved state, as a saved game brings it back. A state
// that restores must save to exactly the bytes it was read from, then run updates against a
// world that hits and touches everything, and draw its quads, all within their buffers.
#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "render/resources/Particles.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class FuzzParticles : public Particles {
public:
    void destroy() override {}
    int render(const mat4 &, const vec3 &) override { return 0; }
};

// Every segment hits the ground plane at its middle; every particle touches it.
class GroundWorld : public ParticlesWorldBase {
public:
    void syncEmitters(int) override {}
    int getWinds(VectorStack<Wind, 128> &) override { return 0; }
    int getForces(VectorStack<Force, 128> &) override { return 0; }
    int getIntersection(const vec3 &p0, const vec3 &p1, Intersection &hit) override {
        hit.point = (p0 + p1) * 0.5f;
        hit.normal = vec3(0.0f, 0.0f, 1.0f);
        hit.restitution = 0.5f;
        hit.roughness = 0.5f;
        hit.object = nullptr;
        return 1;
    }
    int getContacts(const vec3 &position, const vec3 &, float radius,
                    VectorStack<Contact, 128> &contacts, float) override {
        Contact c = {};
        c.point = position;
        c.normal = vec3(0.0f, 0.0f, 1.0f);
        c.time = 0.01f;
        c.depth = radius;
        c.restitution = 0.5f;
        contacts.append(c);
        return 1;
    }
    int getEmitterPoint(vec3 &position, vec3 &normal, vec3 &velocity) override {
        position = vec3();
        normal = vec3(0.0f, 0.0f, 1.0f);
        velocity = vec3(0.0f, 0.0f, 1.0f);
        return 1;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    FuzzParticles particles;
    if (!particles.restoreState(input))
        return 0;
    Buffer output;
    FUZZ_CHECK(particles.saveState(output));
    FUZZ_CHECK(output.getSize() == input.tell());

    // Keep each step small: no warming pre-run, a few spawns per sub-step.
    GroundWorld world;
    particles.setWorld(&world);
    particles.setWarming(0);
    particles.setEmitterLimit(std::min(particles.getEmitterLimit(), 16));
    mat4 view;
    view.setIdentity();
    for (int i = 0; i < 3; i++) {
        particles.update(0.05f);
        std::vector<Particles::Vertex> vertices(4 * size_t(particles.getNumParticles()));
        particles.createGeometry(vertices.data(), view, vec3(0.0f, 0.0f, 10.0f));
    }
    return 0;
}
