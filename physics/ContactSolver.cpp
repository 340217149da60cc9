// ContactSolver: the preparation, warm start and sequential-impulse passes over SolverContact
// records, in four-float SSE registers.
//
// Every vector of a record and of a RigidState is a 16-byte aligned four-float record, so each
// is one aligned load or store; the fourth lane rides along and is never read. The scalar
// arithmetic keeps the order of the plain formulas (dot products summed x, y, z from the left,
// the matrix product column by column), so results do not depend on the lane width.

#include "physics/ContactSolver.h"

#include "physics/Physics.h"
#include "physics/RigidState.h"
#include "platform/EngineGlobals.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

namespace {

// The scene's tolerance when there is no scene (tools and tests that solve records alone).
constexpr float SOLVER_DEFAULT_TOLERANCE = 0.01f;
// Impulse changes at or below this are not applied.
constexpr float SOLVER_THRESHOLD = 1e-6f;

namespace solver_simd {

using V = __m128;

inline V load(const vec3 &v) {
    return _mm_load_ps(&v.x);
}
inline V load(const vec4 &v) {
    return _mm_load_ps(&v.x);
}
inline void store(vec3 &to, V v) {
    _mm_store_ps(&to.x, v);
}
inline void store(vec4 &to, V v) {
    _mm_store_ps(&to.x, v);
}
inline V splat(float k) {
    return _mm_set1_ps(k);
}

template <int X, int Y, int Z>
inline V swizzle(V v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, Z, Y, X));
}

// (x * x' + y * y') + z * z', as the scalar formula sums it.
inline float dot(V a, V b) {
    V m = _mm_mul_ps(a, b);
    V s = _mm_add_ss(m, swizzle<1, 1, 1>(m));
    return _mm_cvtss_f32(_mm_add_ss(s, swizzle<2, 2, 2>(m)));
}

// a.yzx * b.zxy - a.zxy * b.yzx: the right-handed cross product, lane by lane.
inline V cross(V a, V b) {
    return _mm_sub_ps(_mm_mul_ps(swizzle<1, 2, 0>(a), swizzle<2, 0, 1>(b)),
                      _mm_mul_ps(swizzle<2, 0, 1>(a), swizzle<1, 2, 0>(b)));
}

// The inverse world inertia times a vector: column 0 * x + column 1 * y + column 2 * z.
inline V apply(const mat3 &m, V v) {
    V c0 = _mm_load_ps(m.mat), c1 = _mm_load_ps(m.mat + 4), c2 = _mm_load_ps(m.mat + 8);
    V s = _mm_add_ps(_mm_mul_ps(c0, swizzle<0, 0, 0>(v)), _mm_mul_ps(c1, swizzle<1, 1, 1>(v)));
    return _mm_add_ps(s, _mm_mul_ps(c2, swizzle<2, 2, 2>(v)));
}

inline V add(V a, V b) {
    return _mm_add_ps(a, b);
}
inline V sub(V a, V b) {
    return _mm_sub_ps(a, b);
}
inline V mul(V a, float k) {
    return _mm_mul_ps(a, splat(k));
}

} // namespace solver_simd

using namespace solver_simd;

float solver_inverse_length(float length2) {
    return length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2);
}

// A unit tangent basis of the normal, tangent2 = n x tangent1; the comparison is strict.
void solver_tangent_basis(const vec4 &n, vec4 &t1, vec4 &t2) {
    if (std::fabs(n.z) > 0.7f) {
        float s = n.y * n.y + n.z * n.z, k = solver_inverse_length(s);
        t1 = vec4(0.0f, -n.z * k, n.y * k, 0.0f);
        t2 = vec4(s * k, -n.x * t1.z, n.x * t1.y, 0.0f);
    } else {
        float s = n.x * n.x + n.y * n.y, k = solver_inverse_length(s);
        t1 = vec4(-n.y * k, n.x * k, 0.0f, 0.0f);
        t2 = vec4(-n.z * t1.y, n.z * t1.x, s * k, 0.0f);
    }
}

// The body's lever arm to the point at the contact's time, from its current state.
V solver_lever(const RigidState *s, V point, V time) {
    return sub(point, add(load(s->center), _mm_mul_ps(load(s->linear_velocity), time)));
}

// One body's share of the three inverse masses along the normal and the tangents; the linear
// shares of both bodies are added before their angular ones.
void solver_linear_share(const RigidState *s, float inverse[3]) {
    if (s->flags & RigidState::LINEAR) {
        for (int k = 0; k < 3; k++)
            inverse[k] += s->imass;
    }
}

void solver_angular_share(const RigidState *s, V r, const V dirs[3], const V ang[3],
                          float inverse[3]) {
    if (s->flags & RigidState::ANGULAR) {
        for (int k = 0; k < 3; k++)
            inverse[k] += dot(cross(ang[k], r), dirs[k]);
    }
}

/* One body's velocities, held in registers while a routine works on them. sign is +1 for the
 * first body of a record and -1 for the second, which takes every impulse the other way.
 */
struct SolverBody {
    RigidState *state;
    V linear, angular;

    void read(RigidState *s) {
        state = s;
        linear = load(s->linear_velocity);
        angular = load(s->angular_velocity);
    }
    void write() const {
        store(state->linear_velocity, linear);
        store(state->angular_velocity, angular);
    }
    // The impulse p along with its angular response (already scaled).
    void push(V p, V response, float sign) {
        linear = add(linear, mul(p, state->imass * sign));
        angular = add(angular, mul(response, sign));
    }
};

void solver_warm_start(SolverContact *c) {
    const float a = c->normal_impulse * c->restitution;
    const float i1 = c->tangent1_impulse, i2 = c->tangent2_impulse;
    V p = add(add(mul(load(c->normal), a), mul(load(c->tangent1), i1)), mul(load(c->tangent2), i2));
    auto response = [&](const vec4 &n, const vec4 &t1, const vec4 &t2) {
        return add(add(mul(load(n), a), mul(load(t1), i1)), mul(load(t2), i2));
    };
    SolverBody b0;
    b0.read(c->state0);
    b0.push(p, response(c->angular0_normal, c->angular0_tangent1, c->angular0_tangent2), 1.0f);
    b0.write();
    if (c->state1 != nullptr) {
        SolverBody b1;
        b1.read(c->state1);
        b1.push(p, response(c->angular1_normal, c->angular1_tangent1, c->angular1_tangent2), -1.0f);
        b1.write();
    }
}

/* One pass over a record with one body or two. The point velocities are measured once, before
 * any impulse of the pass; the normal impulse comes first, then friction limited by it, then
 * the position impulse on the pseudo-velocities.
 */
template <bool Pair>
void solver_pass(SolverContact *c) {
    const V n = load(c->normal), t1 = load(c->tangent1), t2 = load(c->tangent2);
    const V point = load(c->point), time = splat(c->time);
    SolverBody b0, b1;
    b0.read(c->state0);
    const V r0 = solver_lever(c->state0, point, time);
    V u = add(b0.linear, cross(b0.angular, r0));
    V w = add(load(c->state0->linear_bias_velocity),
              cross(load(c->state0->angular_bias_velocity), r0));
    if constexpr (Pair) {
        b1.read(c->state1);
        const V r1 = solver_lever(c->state1, point, time);
        u = sub(u, add(b1.linear, cross(b1.angular, r1)));
        w = sub(w, add(load(c->state1->linear_bias_velocity),
                       cross(load(c->state1->angular_bias_velocity), r1)));
    }
    store(c->velocity, u);

    float lambda = -dot(u, n) * c->normal_mass;
    if (std::fabs(lambda) > SOLVER_THRESHOLD) {
        float old = c->normal_impulse;
        c->normal_impulse = std::max(0.0f, old + lambda);
        c->impulse = std::max(c->impulse, std::fabs(lambda));
        float d = c->normal_impulse - old;
        V p = mul(n, d);
        b0.push(p, mul(load(c->angular0_normal), d), 1.0f);
        if constexpr (Pair)
            b1.push(p, mul(load(c->angular1_normal), d), -1.0f);
    }

    float u1 = dot(u, t1), u2 = dot(u, t2);
    float lambda1 = -u1 * c->tangent1_mass, lambda2 = -u2 * c->tangent2_mass;
    if (std::fabs(lambda1) > SOLVER_THRESHOLD || std::fabs(lambda2) > SOLVER_THRESHOLD) {
        float limit = c->friction * c->normal_impulse * solver_inverse_length(u1 * u1 + u2 * u2);
        float l1 = limit * std::fabs(u1), l2 = limit * std::fabs(u2);
        float old1 = std::clamp(c->tangent1_impulse, -l1, l1);
        float old2 = std::clamp(c->tangent2_impulse, -l2, l2);
        c->tangent1_impulse = std::clamp(old1 + lambda1, -l1, l1);
        c->tangent2_impulse = std::clamp(old2 + lambda2, -l2, l2);
        float d1 = c->tangent1_impulse - old1, d2 = c->tangent2_impulse - old2;
        V p = add(mul(t1, d1), mul(t2, d2));
        b0.push(p, add(mul(load(c->angular0_tangent1), d1), mul(load(c->angular0_tangent2), d2)),
                1.0f);
        if constexpr (Pair)
            b1.push(p,
                    add(mul(load(c->angular1_tangent1), d1), mul(load(c->angular1_tangent2), d2)),
                    -1.0f);
    }
    b0.write();
    if constexpr (Pair)
        b1.write();

    float lambda_p = (c->bias - dot(w, n)) * c->normal_mass;
    if (std::fabs(lambda_p) > SOLVER_THRESHOLD) {
        float old = c->position_impulse;
        c->position_impulse = std::max(0.0f, old + lambda_p);
        float d = c->position_impulse - old;
        V p = mul(n, d);
        auto bias_push = [&](RigidState *s, const vec4 &response, float sign) {
            store(s->linear_bias_velocity,
                  add(load(s->linear_bias_velocity), mul(p, s->imass * sign)));
            store(s->angular_bias_velocity,
                  add(load(s->angular_bias_velocity), mul(load(response), d * sign)));
        };
        bias_push(c->state0, c->angular0_normal, 1.0f);
        if constexpr (Pair)
            bias_push(c->state1, c->angular1_normal, -1.0f);
    }
}

} // namespace

void contacts_prepare(SolverContact **contacts, int num, float bias) {
    Physics *physics = engine_globals.physics;
    float tolerance =
        physics != nullptr ? physics->getPenetrationTolerance() : SOLVER_DEFAULT_TOLERANCE;
    for (int i = 0; i < num; i++)
        contact_prepare(contacts[i], bias, tolerance);
}

void contact_prepare(SolverContact *c, float bias, float tolerance) {
    c->solve = nullptr;
    solver_tangent_basis(c->normal, c->tangent1, c->tangent2);
    c->bias = bias * std::max(0.0f, c->depth - tolerance);
    const V dirs[3] = {load(c->normal), load(c->tangent1), load(c->tangent2)};
    const V point = load(c->point), time = splat(c->time);
    RigidState *s0 = c->state0, *s1 = c->state1;
    vec4 *out[2][3] = {{&c->angular0_normal, &c->angular0_tangent1, &c->angular0_tangent2},
                       {&c->angular1_normal, &c->angular1_tangent1, &c->angular1_tangent2}};
    V r[2] = {solver_lever(s0, point, time), _mm_setzero_ps()};
    V ang[2][3];
    for (int b = 0; b < 2; b++) {
        const RigidState *s = b == 0 ? s0 : s1;
        if (b == 1 && s != nullptr)
            r[1] = solver_lever(s, point, time);
        for (int k = 0; k < 3; k++) {
            ang[b][k] = s != nullptr && (s->flags & RigidState::ANGULAR)
                            ? apply(s->iworld_inertia, cross(r[b], dirs[k]))
                            : _mm_setzero_ps();
            store(*out[b][k], ang[b][k]);
        }
    }
    float inverse[3] = {0.0f, 0.0f, 0.0f};
    const bool frozen0 = s0->flags & RigidState::FROZEN;
    const bool frozen = s1 == nullptr ? frozen0 : frozen0 && (s1->flags & RigidState::FROZEN);
    if (!frozen) {
        solver_linear_share(s0, inverse);
        if (s1 != nullptr)
            solver_linear_share(s1, inverse);
        solver_angular_share(s0, r[0], dirs, ang[0], inverse);
        if (s1 != nullptr)
            solver_angular_share(s1, r[1], dirs, ang[1], inverse);
        if (s0->imass != 0.0f || (s1 != nullptr && s1->imass != 0.0f))
            c->solve = s1 == nullptr ? contact_solve_single : contact_solve_pair;
    }
    float *masses[3] = {&c->normal_mass, &c->tangent1_mass, &c->tangent2_mass};
    for (int k = 0; k < 3; k++)
        *masses[k] = std::fabs(inverse[k]) > 0.0f ? 1.0f / inverse[k] : 0.0f;
    solver_warm_start(c);
}

void contacts_solve(SolverContact **contacts, int num) {
    for (int i = 0; i < num; i++) {
        if (contacts[i]->solve != nullptr)
            contacts[i]->solve(contacts[i]);
    }
}

void contact_solve_single(SolverContact *contact) {
    solver_pass<false>(contact);
}

void contact_solve_pair(SolverContact *contact) {
    solver_pass<true>(contact);
}

int contacts_init() {
    return 1;
}

int contacts_shutdown() {
    return 1;
}
