#include "render/resources/ParticleLanes.h"

#include <algorithm>
#include <cmath>

namespace {

// mask ? a : b, lane by lane.
__m128 laneSelect(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

__m128 laneAbs(__m128 v) {
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

// x * x + y * y + z * z, summed in that order as dot does.
__m128 laneLength2(__m128 x, __m128 y, __m128 z) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
}

} // namespace

// The x, y and z of v in every lane of their rows; 0 in the pad row.
ParticleLanes::Rows ParticleLanes::broadcast(const vec3 &v) {
    return Rows{_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z), _mm_setzero_ps()};
}

ParticleLanes::ParticleLanes(const Settings &s, const Vector<Particles::Force> &own,
                             const Particles::Winds &winds, const Particles::Fields &fields)
    : ka(std::exp(-s.angular_damping * s.ifps)), kg(std::exp(-s.growth_damping * s.ifps)),
      dt(s.ifps), substep(s.substep) {
    const float linear = std::exp(-s.linear_damping * s.ifps);
    kl = _mm_set1_ps(linear);
    dt4 = _mm_set1_ps(dt);
    gravity = broadcast(s.gravity * linear * s.ifps);
    const float im = s.ifps * s.iphysical_mass;
    impi = im * 3.1415927f;

    for (const Particles::Force &f : own)
        forces.append(laneForce(f.world_position, f.world_axis, f.iradius, f.attenuation,
                                f.attractor, f.rotator, s.ifps));
    num_own_forces = forces.size();
    for (const ParticlesWorldBase::Force &f : fields)
        forces.append(
            laneForce(f.position, f.axis, f.iradius, f.attenuation, f.attractor, f.rotator, im));

    for (const ParticlesWorldBase::Wind &w : winds) {
        Wind lanes;
        for (int r = 0; r < 3; r++) {
            lanes.row[r] = broadcast(w.itransform.getRow3(r));
            lanes.row[r].w = _mm_set1_ps(w.itransform.element(r, 3));
        }
        lanes.size = broadcast(w.size);
        lanes.velocity = broadcast(w.velocity);
        lanes.coefficient = _mm_set1_ps(w.coefficient);
        this->winds.append(lanes);
    }
}

ParticleLanes::Force ParticleLanes::laneForce(const vec3 &position, const vec3 &axis, float iradius,
                                              float attenuation, float attractor, float rotator,
                                              float scale) {
    Force f;
    f.position = broadcast(position);
    f.axis = broadcast(axis);
    f.iradius = _mm_set1_ps(iradius);
    f.attractor = _mm_set1_ps(attractor);
    f.rotator = _mm_set1_ps(rotator);
    f.scale = _mm_set1_ps(scale);
    f.attenuation = attenuation;
    return f;
}

void ParticleLanes::run(Particles::Particle *particles, int num, Vector<int> &dead, vec3 &low,
                        vec3 &high) const {
    Box box = {_mm_set1_ps(INFINITY), _mm_set1_ps(-INFINITY)};
    for (int first = 0; first < num; first += BLOCK)
        advance(particles, first, std::min(num - first, BLOCK), dead, box);
    _mm_store_ps(&low.x, box.low);
    _mm_store_ps(&high.x, box.high);
}

// Each term runs over all of the block's groups before the next term starts, so that the long
// chains of square roots and divisions of several groups overlap.
void ParticleLanes::advance(Particles::Particle *particles, int first, int count, Vector<int> &dead,
                            Box &box) const {
    Group g[BLOCK / 4];
    const int groups = (count + 3) / 4;
    for (int h = 0; h < groups; h++)
        load(g[h], particles + first, 4 * h, count);
    for (int k = 0; k < num_own_forces; k++)
        for (int h = 0; h < groups; h++)
            applyForce(g[h], forces[k]);
    for (const Wind &wind : winds)
        for (int h = 0; h < groups; h++)
            applyWind(g[h], wind);
    for (int k = num_own_forces; k < forces.size(); k++)
        for (int h = 0; h < groups; h++)
            applyForce(g[h], forces[k]);
    // A copy of the box that the records' stores cannot alias stays in registers.
    Box local = box;
    for (int h = 0; h < groups; h++) {
        step(g[h]);
        store(g[h], particles, first + 4 * h, std::min(count - 4 * h, 4), dead, local);
    }
    box = local;
}

// Four records from index j of the block into rows; past the block's end the last record
// repeats, and only the real lanes are ever stored.
MATH_INLINE void ParticleLanes::load(Group &g, const Particles::Particle *block, int j, int count) {
    const int last = std::min(count - 1 - j, 3);
    const Particles::Particle *const q[4] = {block + j, block + j + std::min(1, last),
                                             block + j + std::min(2, last), block + j + last};
    Rows &p = g.position, &v = g.velocity;
    p = {_mm_load_ps(&q[0]->position.x), _mm_load_ps(&q[1]->position.x),
         _mm_load_ps(&q[2]->position.x), _mm_load_ps(&q[3]->position.x)};
    v = {_mm_load_ps(&q[0]->velocity.x), _mm_load_ps(&q[1]->velocity.x),
         _mm_load_ps(&q[2]->velocity.x), _mm_load_ps(&q[3]->velocity.x)};
    _MM_TRANSPOSE4_PS(p.x, p.y, p.z, p.w);
    _MM_TRANSPOSE4_PS(v.x, v.y, v.z, v.w);
    g.radius = _mm_setr_ps(q[0]->radius, q[1]->radius, q[2]->radius, q[3]->radius);
}

// Back into the lanes' records from index first, with the scalar step. The dead join the list
// and the survivors the box one by one in list order, as a pass over the records takes them,
// so that even NaN positions leave the same box.
MATH_INLINE void ParticleLanes::store(Group &g, Particles::Particle *particles, int first,
                                      int lanes, Vector<int> &dead, Box &box) const {
    Rows &p = g.position, &v = g.velocity;
    _MM_TRANSPOSE4_PS(p.x, p.y, p.z, p.w);
    _MM_TRANSPOSE4_PS(v.x, v.y, v.z, v.w);
    const __m128 position[4] = {p.x, p.y, p.z, p.w}, velocity[4] = {v.x, v.y, v.z, v.w};
    for (int j = 0; j < lanes; j++) {
        Particles::Particle &q = particles[first + j];
        if (substep == 0)
            q.old_position = q.position;
        _mm_store_ps(&q.position.x, position[j]);
        _mm_store_ps(&q.velocity.x, velocity[j]);
        if (stepScalars(q)) {
            dead.append(first + j);
            continue;
        }
        box.low = _mm_min_ps(box.low, position[j]);
        box.high = _mm_max_ps(box.high, position[j]);
    }
}

// A positive attractor pushes away from the force's position; the rotator turns around its axis.
MATH_INLINE void ParticleLanes::applyForce(Group &g, const Force &f) {
    const __m128 eps = _mm_set1_ps(Particles::EPSILON);
    Rows &vel = g.velocity;
    const __m128 vx = _mm_sub_ps(g.position.x, f.position.x);
    const __m128 vy = _mm_sub_ps(g.position.y, f.position.y);
    const __m128 vz = _mm_sub_ps(g.position.z, f.position.z);
    const __m128 dist = _mm_sqrt_ps(laneLength2(vx, vy, vz));
    __m128 falloff =
        _mm_max_ps(_mm_setzero_ps(), _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(dist, f.iradius)));
    // pow(x, 1) is exactly x: the common linear falloff skips the library call.
    if (f.attenuation != 1.0f) {
        alignas(16) float lane[4];
        _mm_store_ps(lane, falloff);
        for (float &x : lane)
            x = std::pow(x, f.attenuation);
        falloff = _mm_load_ps(lane);
    }
    const __m128 a = _mm_mul_ps(f.scale, falloff);
    // Not below the epsilon, as a NaN is not.
    const __m128 acts = _mm_and_ps(_mm_cmpnlt_ps(dist, eps), _mm_cmpnlt_ps(a, eps));

    const __m128 k = _mm_div_ps(_mm_mul_ps(a, f.attractor), dist);
    const __m128 px = laneSelect(acts, _mm_add_ps(vel.x, _mm_mul_ps(vx, k)), vel.x);
    const __m128 py = laneSelect(acts, _mm_add_ps(vel.y, _mm_mul_ps(vy, k)), vel.y);
    const __m128 pz = laneSelect(acts, _mm_add_ps(vel.z, _mm_mul_ps(vz, k)), vel.z);

    const __m128 cx = _mm_sub_ps(_mm_mul_ps(vy, f.axis.z), _mm_mul_ps(vz, f.axis.y));
    const __m128 cy = _mm_sub_ps(_mm_mul_ps(vz, f.axis.x), _mm_mul_ps(vx, f.axis.z));
    const __m128 cz = _mm_sub_ps(_mm_mul_ps(vx, f.axis.y), _mm_mul_ps(vy, f.axis.x));
    const __m128 c2 = laneLength2(cx, cy, cz);
    // Above the epsilon the normalisation's guard never applies: 1 / sqrt is its factor.
    const __m128 turns = _mm_and_ps(acts, _mm_cmpgt_ps(c2, eps));
    const __m128 n = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(c2));
    const __m128 r = _mm_mul_ps(a, f.rotator);
    vel.x = laneSelect(turns, _mm_add_ps(px, _mm_mul_ps(_mm_mul_ps(cx, n), r)), px);
    vel.y = laneSelect(turns, _mm_add_ps(py, _mm_mul_ps(_mm_mul_ps(cy, n), r)), py);
    vel.z = laneSelect(turns, _mm_add_ps(pz, _mm_mul_ps(_mm_mul_ps(cz, n), r)), pz);
}

// Inside the box the velocity is pulled towards the wind's by a share that grows with the
// particle's cross-section, at most all the way.
MATH_INLINE void ParticleLanes::applyWind(Group &g, const Wind &wind) const {
    const Rows &p = g.position;
    auto local = [&](const Rows &row) {
        __m128 sum = _mm_add_ps(_mm_mul_ps(row.x, p.x), _mm_mul_ps(row.y, p.y));
        return _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(row.z, p.z)), row.w);
    };
    const __m128 outside =
        _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(laneAbs(local(wind.row[0])), wind.size.x),
                            _mm_cmpgt_ps(laneAbs(local(wind.row[1])), wind.size.y)),
                  _mm_cmpgt_ps(laneAbs(local(wind.row[2])), wind.size.z));
    __m128 k = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(impi), g.radius), g.radius);
    k = _mm_min_ps(_mm_set1_ps(1.0f), _mm_mul_ps(k, wind.coefficient));
    Rows &v = g.velocity;
    auto pull = [&](__m128 velocity, __m128 target) {
        const __m128 pulled = _mm_add_ps(velocity, _mm_mul_ps(_mm_sub_ps(target, velocity), k));
        return laneSelect(outside, velocity, pulled);
    };
    v.x = pull(v.x, wind.velocity.x);
    v.y = pull(v.y, wind.velocity.y);
    v.z = pull(v.z, wind.velocity.z);
}

// v = v * kl + g * kl * dt, p += v * dt, the pad lanes included.
MATH_INLINE void ParticleLanes::step(Group &g) const {
    auto move = [&](__m128 &velocity, __m128 &position, __m128 acceleration) {
        velocity = _mm_add_ps(_mm_mul_ps(velocity, kl), acceleration);
        position = _mm_add_ps(position, _mm_mul_ps(velocity, dt4));
    };
    move(g.velocity.x, g.position.x, gravity.x);
    move(g.velocity.y, g.position.y, gravity.y);
    move(g.velocity.z, g.position.z, gravity.z);
    move(g.velocity.w, g.position.w, gravity.w);
}

// The damped spin, growth and ageing; 1 when the particle dies of them.
MATH_INLINE int ParticleLanes::stepScalars(Particles::Particle &p) const {
    p.angular_velocity *= ka;
    p.growth *= kg;
    p.angle += p.angular_velocity * dt;
    p.radius += p.growth * dt;
    p.life -= dt;
    return p.radius < Particles::EPSILON || p.life < Particles::EPSILON;
}
