#include "physics/ContactSolver.h"

#include "physics/Physics.h"
#include "physics/RigidState.h"
#include "platform/EngineGlobals.h"

#include <algorithm>
#include <cmath>

namespace {

// The scene's tolerance when there is no scene (tools and tests that solve records alone).
constexpr float DEFAULT_TOLERANCE = 0.01f;

vec3 xyz(const vec4 &v) {
    return vec3(v);
}

vec4 as4(const vec3 &v) {
    return vec4(v, 0.0f);
}

void add(vec4 &to, const vec3 &v) {
    to = vec4(xyz(to) + v, to.w);
}

float inverse_length(float length2) {
    return length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2);
}

// A unit tangent basis of the normal, tangent2 = n x tangent1; the comparison is strict.
void tangent_basis(const vec3 &n, vec3 &t1, vec3 &t2) {
    if (std::fabs(n.z) > 0.7f) {
        float s = n.y * n.y + n.z * n.z, k = inverse_length(s);
        t1 = vec3(0.0f, -n.z * k, n.y * k);
        t2 = vec3(s * k, -n.x * t1.z, n.x * t1.y);
    } else {
        float s = n.x * n.x + n.y * n.y, k = inverse_length(s);
        t1 = vec3(-n.y * k, n.x * k, 0.0f);
        t2 = vec3(-n.z * t1.y, n.z * t1.x, s * k);
    }
}

// The body's lever arm to the point at the contact's time.
vec3 lever(const RigidState *s, const SolverContact *c) {
    return xyz(c->point) - (xyz(s->center) + xyz(s->linear_velocity) * c->time);
}

// The angular responses of one body to the three directions, zero without angular motion.
void angular_responses(const RigidState *s, const vec3 &r, const vec3 dirs[3], vec4 *out[3]) {
    for (int k = 0; k < 3; k++)
        *out[k] = s->flags & RigidState::ANGULAR ? as4(s->applyIWorldInertia(cross(r, dirs[k])))
                                                 : vec4(0.0f);
}

// One body's linear and angular shares of the three inverse masses.
void add_linear_share(const RigidState *s, float inverse[3]) {
    if (s->flags & RigidState::LINEAR) {
        for (int k = 0; k < 3; k++)
            inverse[k] += s->imass;
    }
}

void add_angular_share(const RigidState *s, const vec3 &r, const vec3 dirs[3], vec4 *const *ang,
                       float inverse[3]) {
    if (s->flags & RigidState::ANGULAR) {
        for (int k = 0; k < 3; k++)
            inverse[k] += dot(cross(xyz(*ang[k]), r), dirs[k]);
    }
}

// Linear and angular changes of one body by an impulse along a direction with its response.
void push(RigidState *s, vec4 &linear, vec4 &angular, const vec3 &p, const vec3 &response) {
    add(linear, p * s->imass);
    add(angular, response);
}

void warm_start(SolverContact *c) {
    const float a = c->normal_impulse * c->restitution;
    const float i1 = c->tangent1_impulse, i2 = c->tangent2_impulse;
    const vec3 p = xyz(c->normal) * a + xyz(c->tangent1) * i1 + xyz(c->tangent2) * i2;
    RigidState *s0 = c->state0;
    push(s0, s0->linear_velocity, s0->angular_velocity, p,
         xyz(c->angular0_normal) * a + xyz(c->angular0_tangent1) * i1 +
             xyz(c->angular0_tangent2) * i2);
    if (RigidState *s1 = c->state1)
        push(s1, s1->linear_velocity, s1->angular_velocity, -p,
             -(xyz(c->angular1_normal) * a + xyz(c->angular1_tangent1) * i1 +
               xyz(c->angular1_tangent2) * i2));
}

// One pass over a record with one body or two (Algorithm of the solve routines).
template <bool Pair>
void solve(SolverContact *c) {
    RigidState *s0 = c->state0, *s1 = c->state1;
    const vec3 n = xyz(c->normal), t1 = xyz(c->tangent1), t2 = xyz(c->tangent2);
    const vec3 r0 = lever(s0, c);
    vec3 u = xyz(s0->linear_velocity) + cross(xyz(s0->angular_velocity), r0);
    vec3 w = xyz(s0->linear_bias_velocity) + cross(xyz(s0->angular_bias_velocity), r0);
    if constexpr (Pair) {
        const vec3 r1 = lever(s1, c);
        u -= xyz(s1->linear_velocity) + cross(xyz(s1->angular_velocity), r1);
        w -= xyz(s1->linear_bias_velocity) + cross(xyz(s1->angular_bias_velocity), r1);
    }
    c->velocity = as4(u);
    auto apply = [&](vec4 &l0, vec4 &a0, vec4 &l1, vec4 &a1, const vec3 &p, const vec3 &resp0,
                     const vec3 &resp1) {
        push(s0, l0, a0, p, resp0);
        if constexpr (Pair)
            push(s1, l1, a1, -p, -resp1);
    };
    auto velocities = [&](const vec3 &p, const vec3 &resp0, const vec3 &resp1) {
        RigidState *b = Pair ? s1 : s0;
        apply(s0->linear_velocity, s0->angular_velocity, b->linear_velocity, b->angular_velocity, p,
              resp0, resp1);
    };
    float lambda = -dot(u, n) * c->normal_mass;
    if (std::fabs(lambda) > 1e-6f) {
        float old = c->normal_impulse;
        c->normal_impulse = std::max(0.0f, old + lambda);
        c->impulse = std::max(c->impulse, std::fabs(lambda));
        float d = c->normal_impulse - old;
        velocities(n * d, xyz(c->angular0_normal) * d, xyz(c->angular1_normal) * d);
    }
    float u1 = dot(u, t1), u2 = dot(u, t2);
    float lambda1 = -u1 * c->tangent1_mass, lambda2 = -u2 * c->tangent2_mass;
    if (std::fabs(lambda1) > 1e-6f || std::fabs(lambda2) > 1e-6f) {
        float limit = c->friction * c->normal_impulse * inverse_length(u1 * u1 + u2 * u2);
        float l1 = limit * std::fabs(u1), l2 = limit * std::fabs(u2);
        float old1 = std::clamp(c->tangent1_impulse, -l1, l1);
        float old2 = std::clamp(c->tangent2_impulse, -l2, l2);
        c->tangent1_impulse = std::clamp(old1 + lambda1, -l1, l1);
        c->tangent2_impulse = std::clamp(old2 + lambda2, -l2, l2);
        float d1 = c->tangent1_impulse - old1, d2 = c->tangent2_impulse - old2;
        velocities(t1 * d1 + t2 * d2,
                   xyz(c->angular0_tangent1) * d1 + xyz(c->angular0_tangent2) * d2,
                   xyz(c->angular1_tangent1) * d1 + xyz(c->angular1_tangent2) * d2);
    }
    float lambda_p = (c->bias - dot(w, n)) * c->normal_mass;
    if (std::fabs(lambda_p) > 1e-6f) {
        float old = c->position_impulse;
        c->position_impulse = std::max(0.0f, old + lambda_p);
        float d = c->position_impulse - old;
        RigidState *b = Pair ? s1 : s0;
        apply(s0->linear_bias_velocity, s0->angular_bias_velocity, b->linear_bias_velocity,
              b->angular_bias_velocity, n * d, xyz(c->angular0_normal) * d,
              xyz(c->angular1_normal) * d);
    }
}

} // namespace

void contacts_prepare(SolverContact **contacts, int num, float bias) {
    Physics *physics = engine_globals.physics;
    float tolerance = physics != nullptr ? physics->getPenetrationTolerance() : DEFAULT_TOLERANCE;
    for (int i = 0; i < num; i++)
        contact_prepare(contacts[i], bias, tolerance);
}

void contact_prepare(SolverContact *c, float bias, float tolerance) {
    c->solve = nullptr;
    const vec3 n = xyz(c->normal);
    vec3 t1, t2;
    tangent_basis(n, t1, t2);
    c->tangent1 = as4(t1);
    c->tangent2 = as4(t2);
    c->bias = bias * std::max(0.0f, c->depth - tolerance);
    const vec3 dirs[3] = {n, t1, t2};
    RigidState *s0 = c->state0, *s1 = c->state1;
    vec4 *ang0[3] = {&c->angular0_normal, &c->angular0_tangent1, &c->angular0_tangent2};
    vec4 *ang1[3] = {&c->angular1_normal, &c->angular1_tangent1, &c->angular1_tangent2};
    const vec3 r0 = lever(s0, c);
    angular_responses(s0, r0, dirs, ang0);
    vec3 r1(0.0f);
    if (s1 != nullptr) {
        r1 = lever(s1, c);
        angular_responses(s1, r1, dirs, ang1);
    } else {
        for (vec4 *a : ang1)
            *a = vec4(0.0f);
    }
    float inverse[3] = {0.0f, 0.0f, 0.0f};
    const bool frozen0 = s0->flags & RigidState::FROZEN;
    const bool frozen = s1 == nullptr ? frozen0 : frozen0 && (s1->flags & RigidState::FROZEN);
    // The linear shares of both bodies come before their angular ones.
    if (!frozen) {
        add_linear_share(s0, inverse);
        if (s1 != nullptr)
            add_linear_share(s1, inverse);
        add_angular_share(s0, r0, dirs, ang0, inverse);
        if (s1 != nullptr)
            add_angular_share(s1, r1, dirs, ang1, inverse);
        if (s0->imass != 0.0f || (s1 != nullptr && s1->imass != 0.0f))
            c->solve = s1 == nullptr ? contact_solve_single : contact_solve_pair;
    }
    float *masses[3] = {&c->normal_mass, &c->tangent1_mass, &c->tangent2_mass};
    for (int k = 0; k < 3; k++)
        *masses[k] = std::fabs(inverse[k]) > 0.0f ? 1.0f / inverse[k] : 0.0f;
    warm_start(c);
}

void contacts_solve(SolverContact **contacts, int num) {
    for (int i = 0; i < num; i++) {
        if (contacts[i]->solve != nullptr)
            contacts[i]->solve(contacts[i]);
    }
}

void contact_solve_single(SolverContact *contact) {
    solve<false>(contact);
}

void contact_solve_pair(SolverContact *contact) {
    solve<true>(contact);
}

int contacts_init() {
    return 1;
}

int contacts_shutdown() {
    return 1;
}
