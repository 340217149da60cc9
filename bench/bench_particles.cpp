// One update of 10^5 particles under a local force, a wind and gravity with damping: Particles
// next to the same forces, wind and damped integration written as a plain scalar loop over
// x, y, z floats. There is no library peer for the particle system itself.
#include "render/resources/Particles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int NUM_PARTICLES = 100000;
constexpr float STEP = 1.0f / 60.0f;

class CpuParticles : public Particles {
public:
    void destroy() override {}
    int render(const mat4 &, const vec3 &) override { return 0; }
};

class WindyWorld : public ParticlesWorldBase {
public:
    void syncEmitters(int) override {}
    int getWinds(VectorStack<Wind, 128> &winds) override {
        Wind wind = {};
        wind.itransform.setIdentity();
        wind.size = vec3(50.0f, 50.0f, 50.0f);
        wind.velocity = vec3(2.0f, 0.0f, 0.0f);
        wind.coefficient = 0.1f;
        winds.append(wind);
        return 1;
    }
    int getForces(VectorStack<Force, 128> &) override { return 0; }
    int getIntersection(const vec3 &, const vec3 &, Intersection &) override { return 0; }
    int getContacts(const vec3 &, const vec3 &, float, VectorStack<Contact, 128> &,
                    float) override {
        return 0;
    }
    int getEmitterPoint(vec3 &, vec3 &, vec3 &) override { return 0; }
};

void BM_ParticlesUpdate(benchmark::State &state) {
    WindyWorld world;
    CpuParticles p;
    p.setWorld(&world);
    p.setSeed(1);
    p.setWarming(0);
    p.setLife(1e6f, 0.0f);
    p.setEmitterType(OBJECT_PARTICLES_EMITTER_BOX);
    p.setEmitterSize(vec3(20.0f, 20.0f, 20.0f));
    p.setSpawnRate(float(NUM_PARTICLES) * 60.0f);
    p.setEmitterLimit(NUM_PARTICLES);
    p.setEmitterEnabled(1);
    p.update(STEP);
    p.setEmitterEnabled(0);
    p.setPhysicalMass(1.0f);
    p.setGravity(vec3(0.0f, 0.0f, -9.8f));
    p.setLinearDamping(0.2f);
    int f = p.addForce();
    p.setForceRadius(f, 15.0f);
    p.setForceRotator(f, 1.0f);
    for (auto _ : state) {
        p.update(STEP);
        benchmark::DoNotOptimize(p.getParticlePosition(0));
    }
    state.SetItemsProcessed(state.iterations() * p.getNumParticles());
}

struct Plain {
    float px, py, pz, vx, vy, vz, angle, angular_velocity, radius, growth, life;
};

void BM_ScalarLoop(benchmark::State &state) {
    std::vector<Plain> particles(NUM_PARTICLES);
    for (int i = 0; i < NUM_PARTICLES; i++)
        particles[i] = {float(i % 40) - 20.0f, float(i % 37) - 18.0f, float(i % 31) - 15.0f,
                        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1e6f};
    const float dt = STEP, kl = std::exp(-0.2f * dt), gz = -9.8f;
    for (auto _ : state) {
        for (Plain &p : particles) {
            // Force at the origin, radius 15, rotator 1 around z.
            float dist = std::sqrt(p.px * p.px + p.py * p.py + p.pz * p.pz);
            if (dist >= 1e-6f) {
                float a = dt * std::pow(std::max(1.0f - dist / 15.0f, 0.0f), 1.0f);
                float cx = p.py, cy = -p.px;
                float c2 = cx * cx + cy * cy;
                if (a >= 1e-6f && c2 > 1e-6f) {
                    float k = a / std::sqrt(c2);
                    p.vx += cx * k;
                    p.vy += cy * k;
                }
            }
            if (std::fabs(p.px) <= 50.0f && std::fabs(p.py) <= 50.0f && std::fabs(p.pz) <= 50.0f) {
                float k = std::min(dt * 3.1415927f * p.radius * p.radius * 0.1f, 1.0f);
                p.vx += (2.0f - p.vx) * k;
                p.vy += (0.0f - p.vy) * k;
                p.vz += (0.0f - p.vz) * k;
            }
            p.vx = p.vx * kl;
            p.vy = p.vy * kl;
            p.vz = p.vz * kl + gz * kl * dt;
            p.px += p.vx * dt;
            p.py += p.vy * dt;
            p.pz += p.vz * dt;
            p.angle += p.angular_velocity * dt;
            p.radius += p.growth * dt;
            p.life -= dt;
        }
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * NUM_PARTICLES);
}

BENCHMARK(BM_ParticlesUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalarLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
