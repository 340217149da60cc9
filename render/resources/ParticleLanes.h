/* ParticleLanes: one sub-step's forces, winds, force fields and damped step over a particle
 * list, four particles at a time in SSE lanes.
 *
 * The positions and velocities of four records are turned into x, y and z rows, so that each
 * square root and division serves four particles. Every lane runs its particle's operations in
 * the order a particle-by-particle pass runs them (own forces, winds, force fields, the step),
 * and where a particle would skip a term its lane keeps the old value, so every result is the
 * bits that pass gives: SSE arithmetic is IEEE single precision lane for lane, and the build
 * contracts nothing into fused multiply-adds. The pad lanes of position and velocity go through
 * the step as a whole 16-byte record would (v * kl + 0, p + v * dt).
 *
 * Rules of use:
 * - Build one for a sub-step from the system's lists and settings (it copies what it needs), then
 *   run it over the records; the records must be 16-byte aligned, as Particles::Particle is.
 * - run appends the particles that die in the step to dead, in ascending order, and leaves the
 *   box of the others in low and high (infinities without any).
 */

#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "render/resources/Particles.h"

#include <xmmintrin.h>

class ParticleLanes {
public:
    struct Settings {
        float linear_damping;
        float angular_damping;
        float growth_damping;
        vec3 gravity;
        int substep;
        float ifps;
        float iphysical_mass;
    };

    ParticleLanes(const Settings &settings, const Vector<Particles::Force> &forces,
                  const Particles::Winds &winds, const Particles::Fields &fields);

    void run(Particles::Particle *particles, int num, Vector<int> &dead, vec3 &low,
             vec3 &high) const;

private:
    struct Rows {
        __m128 x, y, z, w;
    };

    // Four particles' moving values, one particle a lane.
    struct Group {
        Rows position;
        Rows velocity;
        __m128 radius;
    };

    // A force point or field with every value broadcast to the four lanes.
    struct Force {
        Rows position;
        Rows axis;
        __m128 iradius, attractor, rotator, scale;
        float attenuation;
    };

    // A wind box: the inverse transform's first three rows (the translation in w), the half
    // size and the velocity.
    struct Wind {
        Rows row[3];
        Rows size;
        Rows velocity;
        __m128 coefficient;
    };

    struct Box {
        __m128 low, high;
    };

    // Particles a pass takes at a time: four groups of four.
    static constexpr int BLOCK = 16;

    static Rows broadcast(const vec3 &v);
    static Force laneForce(const vec3 &position, const vec3 &axis, float iradius, float attenuation,
                           float attractor, float rotator, float scale);
    static void applyForce(Group &g, const Force &f);
    void applyWind(Group &g, const Wind &wind) const;
    void advance(Particles::Particle *particles, int first, int count, Vector<int> &dead,
                 Box &box) const;
    static void load(Group &g, const Particles::Particle *block, int j, int count);
    void store(Group &g, Particles::Particle *particles, int first, int lanes, Vector<int> &dead,
               Box &box) const;
    void step(Group &g) const;
    int stepScalars(Particles::Particle &p) const;

    // Inline room for the usual few, so that a sub-step allocates nothing.
    VectorStack<Force, 8> forces; // the own forces first, then the world's fields
    int num_own_forces = 0;
    VectorStack<Wind, 4> winds;
    Rows gravity; // g * kl * dt, 0 in the pad lane
    __m128 kl, dt4;
    float ka, kg, dt, impi;
    int substep;
};
