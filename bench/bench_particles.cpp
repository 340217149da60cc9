// One update of 10^5 particles under a local force, a wind and gravity with damping: Particles
// next to the same forces, wind and damped integration written as a plain scalar loop over
// x, y, z floats. There is no library peer for the particle system itself.
//
// The geometry of 10^5 depth-sorted billboards, alone; its parts next to their peers: the
// descending pair sort next to std::sort, the fast sine and cosine next to glibc's sincosf.
#include "math/FastTrig.h"
#include "math/QuickSort.h"
#include "math/Simd.h"
#include "render/resources/Particles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int NUM_PARTICLES = 100000;
constexpr float STEP = 1.0f / 60.0f;

// Particles with an empty destroy and render, so that the benchmarks can drive update and
// createGeometry without drawing.
class CpuParticles : public Particles {
public:
    void destroy() override {}
    int render(const mat4 &, const vec3 &) override { return 0; }
};

// A world with one wind and nothing to hit: the other queries return 0. The force being measured
// doesn't come from here but from addForce on the particle system itself.
class WindyWorld : public ParticlesWorldBase {
public:
    void syncEmitters(int) override {}
    int getWinds(VectorStack<Wind, 128> &winds) override {
        Wind wind = {};
        wind.itransform.setIdentity();
        // BM_ScalarLoop repeats these numbers by hand: it tests each coordinate against 50 and
        // pulls towards velocity 2 with coefficient 0.1. A change here has to be made there too,
        // or the two no longer do the same work.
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

// The engine selects the SSE2 kernels at start-up on x86-64, and the particle bounds use them;
// selected once, as their selection logs a line.
void selectEngineKernels() {
    static bool selected = false;
    if (!selected)
        Simd::setSSE2();
    selected = true;
}

// One untimed update spawns the particles, then the emitter is switched off, so the timed updates
// work on a settled population. The world is declared before p and so destroyed after it, because
// p is given its address.
void BM_ParticlesUpdate(benchmark::State &state) {
    selectEngineKernels();
    WindyWorld world;
    CpuParticles p;
    p.setWorld(&world);
    p.setSeed(1);
    p.setWarming(0);
    p.setLife(1e6f, 0.0f);
    p.setEmitterType(OBJECT_PARTICLES_EMITTER_BOX);
    p.setEmitterSize(vec3(20.0f, 20.0f, 20.0f));
    // One step of 1/60 s at 100000 * 60 particles a second asks for all 100000 at once.
    p.setSpawnRate(float(NUM_PARTICLES) * 60.0f);
    p.setEmitterLimit(NUM_PARTICLES);
    p.setEmitterEnabled(1);
    p.update(STEP);
    p.setEmitterEnabled(0);
    // Set after the spawning update, which therefore runs without gravity, damping or the force.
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

// The start positions form a pattern: x runs from -20 to 19, y from -18 to 18, z from -15 to 15.
// The periods 40, 37 and 31 share no factor, so a position repeats only after 45880 particles.
// Positions and velocities carry over from one iteration to the next.
void BM_ScalarLoop(benchmark::State &state) {
    std::vector<Plain> particles(NUM_PARTICLES);
    for (int i = 0; i < NUM_PARTICLES; i++)
        particles[i] = {float(i % 40) - 20.0f, float(i % 37) - 18.0f, float(i % 31) - 15.0f,
                        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1e6f};
    // The step is constant, so the damping factor is computed once: exp(-0.2 / 60) is about
    // 0.9967.
    const float dt = STEP, kl = std::exp(-0.2f * dt), gz = -9.8f;
    for (auto _ : state) {
        for (Plain &p : particles) {
            // Force at the origin, radius 15, rotator 1 around z.
            float dist = std::sqrt(p.px * p.px + p.py * p.py + p.pz * p.pz);
            if (dist >= 1e-6f) {
                // The push fades linearly from the centre to radius 15: at distance 7.5, a = 0.5 /
                // 60, about 0.0083. Further out max clamps it to 0 and the test on a below skips
                // the particle.
                float a = dt * std::pow(std::max(1.0f - dist / 15.0f, 0.0f), 1.0f);
                // Position crossed with the z axis, the direction of the swirl. At x = 3, y = 4 it
                // is (4, -3) with c2 = 25, so the velocity gains (0.8a, -0.6a). On the axis c2 is
                // 0, and the test below keeps it out of the division.
                float cx = p.py, cy = -p.px;
                float c2 = cx * cx + cy * cy;
                if (a >= 1e-6f && c2 > 1e-6f) {
                    float k = a / std::sqrt(c2);
                    p.vx += cx * k;
                    p.vy += cy * k;
                }
            }
            if (std::fabs(p.px) <= 50.0f && std::fabs(p.py) <= 50.0f && std::fabs(p.pz) <= 50.0f) {
                // Share of the gap to the wind's velocity closed in this step: about 0.0052 for
                // radius 1. The cap at 1 stops a large particle from overshooting the wind.
                float k = std::min(dt * 3.1415927f * p.radius * p.radius * 0.1f, 1.0f);
                p.vx += (2.0f - p.vx) * k;
                p.vy += (0.0f - p.vy) * k;
                p.vz += (0.0f - p.vz) * k;
            }
            p.vx = p.vx * kl;
            p.vy = p.vy * kl;
            // Gravity is damped along with the velocity, adding about -0.163 per step. The
            // positions below use the velocity just updated, so the order of these lines matters.
            p.vz = p.vz * kl + gz * kl * dt;
            p.px += p.vx * dt;
            p.py += p.vy * dt;
            p.pz += p.vz * dt;
            p.angle += p.angular_velocity * dt;
            p.radius += p.growth * dt;
            // Floats near 1e6 are 0.0625 apart, so taking off 0.0167 rounds back to the same value
            // and life stays at 1e6.
            p.life -= dt;
        }
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * NUM_PARTICLES);
}

// 10^5 billboards in a 40-unit box, seen from outside it.
void fillBillboards(CpuParticles &p) {
    p.setSeed(3);
    p.setWarming(0);
    p.setLife(1e6f, 0.0f);
    p.setEmitterType(OBJECT_PARTICLES_EMITTER_BOX);
    p.setEmitterSize(vec3(40.0f, 40.0f, 40.0f));
    p.setSpawnRate(float(NUM_PARTICLES) * 60.0f);
    p.setEmitterLimit(NUM_PARTICLES);
    p.setEmitterEnabled(1);
    p.update(STEP);
    p.setEmitterEnabled(0);
}

void BM_CreateGeometrySortedBillboards(benchmark::State &state) {
    CpuParticles p;
    fillBillboards(p);
    p.setDepthSort(1);
    mat4 modelview;
    modelview.setIdentity();
    // Four vertices per billboard. The size depends on the spawned count, so this has to follow
    // fillBillboards.
    std::vector<Particles::Vertex> vertices(4 * size_t(p.getNumParticles()));
    for (auto _ : state) {
        p.createGeometry(vertices.data(), modelview, vec3(0.0f, -60.0f, 10.0f));
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * p.getNumParticles());
}

std::vector<Particles::SortPair> randomPairs() {
    // The fixed seed gives both sorts the same pairs.
    std::mt19937 random(9);
    std::uniform_real_distribution<float> key(0.0f, 5000.0f);
    std::vector<Particles::SortPair> pairs(NUM_PARTICLES);
    for (int i = 0; i < NUM_PARTICLES; i++)
        pairs[i] = {key(random), i};
    return pairs;
}

template <class Sort>
void sortPairs(benchmark::State &state, Sort sort) {
    const std::vector<Particles::SortPair> input = randomPairs();
    std::vector<Particles::SortPair> pairs;
    for (auto _ : state) {
        // Restores the unsorted order, since the sort works in place; without it later iterations
        // would sort sorted data. The copy is timed, equally for both sorts.
        pairs = input;
        sort(pairs);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(state.iterations() * NUM_PARTICLES);
}

void BM_QuickSortDescending(benchmark::State &state) {
    sortPairs(state, [](std::vector<Particles::SortPair> &pairs) {
        quickSortDescending(pairs.data(), int(pairs.size()));
    });
}

void BM_StdSortDescending(benchmark::State &state) {
    sortPairs(state, [](std::vector<Particles::SortPair> &pairs) {
        std::sort(pairs.begin(), pairs.end(),
                  [](const Particles::SortPair &a, const Particles::SortPair &b) {
                      // Has to stay a strict comparison: std::sort requires that equal keys
                      // compare false both ways.
                      return a.key > b.key;
                  });
    });
}

// Runs either function over angles from -10 to 9.99 in steps of 0.01, a little over three full
// turns, repeated every 2000 elements. Summing both results keeps the compiler from dropping the
// calls.
template <class SinCos>
void angles(benchmark::State &state, SinCos sincos) {
    std::vector<float> input(NUM_PARTICLES);
    for (int i = 0; i < NUM_PARTICLES; i++)
        input[i] = float(i % 2000) * 0.01f - 10.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (float a : input) {
            float s, c;
            sincos(a, s, c);
            sum += s + c;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * NUM_PARTICLES);
}

void BM_FastSinCos(benchmark::State &state) {
    angles(state, [](float a, float &s, float &c) { fast_sincos(a, s, c); });
}

void BM_GlibcSinCosf(benchmark::State &state) {
    angles(state, [](float a, float &s, float &c) { ::sincosf(a, &s, &c); });
}

BENCHMARK(BM_ParticlesUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalarLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateGeometrySortedBillboards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickSortDescending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortDescending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastSinCos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlibcSinCosf)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
