// What happens once per update after the sub-steps: each particle's motion over the whole
// update is tested against the deflectors, the world's geometry and the shapes near it, and
// the bounds are recomputed. Also how a new emitter transform is taken.
#include "render/resources/Particles.h"

#include "math/Simd.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float COLLISION_EPSILON = 1e-6f;

// Lifted this far off a surface after a bounce, so the next update does not hit it again.
constexpr float LIFT = 0.001f;

vec3 componentMin(const vec3 &a, const vec3 &b) {
    return vec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

vec3 componentMax(const vec3 &a, const vec3 &b) {
    return vec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

bool moved(const Particles::Particle &p) {
    const vec3 d = p.position - p.old_position;
    return std::fabs(d.x) >= COLLISION_EPSILON || std::fabs(d.y) >= COLLISION_EPSILON ||
           std::fabs(d.z) >= COLLISION_EPSILON;
}

vec3 direction(const mat4 &m, const vec3 &v) {
    vec3 ret;
    return mul3(ret, m, v);
}

} // namespace

/* Deflectors. */

void Particles::updateDeflectors() {
    for (const Deflector &deflector : deflectors)
        updateDeflector(deflector);
}

// A particle crosses the deflector when it moves against the normal and its segment from the
// old position meets the plane, ends included, inside the deflector's rectangle.
void Particles::updateDeflector(const Deflector &deflector) {
    mat4 t = deflector.transform;
    if (deflector.attached)
        mul(t, transform, deflector.transform);
    const vec3 origin = t.getColumn3(3);
    const vec3 x = t.getColumn3(0);
    const vec3 y = t.getColumn3(1);
    const vec3 n = normalize(t.getColumn3(2));
    const float c = -dot(origin, n);
    for (int i = 0; i < particles.size();) {
        Particle &p = particles[i];
        if (dot(p.velocity, n) >= 0.0f) {
            i++;
            continue;
        }
        const vec3 motion = p.position - p.old_position;
        const float along = dot(n, motion);
        const float k = along != 0.0f ? -(dot(n, p.old_position) + c) / along : -1.0f;
        const vec3 h = p.old_position + motion * k;
        if (k < 0.0f || k > 1.0f || std::fabs(dot(h - origin, x)) > deflector.size.x ||
            std::fabs(dot(h - origin, y)) > deflector.size.y) {
            i++;
            continue;
        }
        if (deflector.type == OBJECT_PARTICLES_DEFLECTOR_REFLECTOR) {
            addContact(h, n, p.velocity, nullptr);
            if (!culling) {
                respond(p, h, n, deflector.restitution, deflector.roughness);
                i++;
                continue;
            }
        } else if (deflector.type != OBJECT_PARTICLES_DEFLECTOR_CLIPPER) {
            i++;
            continue;
        }
        removeParticle(i);
    }
}

/* The world. */

void Particles::updateIntersections() {
    if (!world || !intersection)
        return;
    for (int i = 0; i < particles.size();) {
        Particle &p = particles[i];
        ParticlesWorldBase::Intersection hit = {};
        if (!moved(p) || !world->getIntersection(p.old_position, p.position, hit) ||
            dot(hit.normal, p.velocity) >= 0.0f) {
            i++;
            continue;
        }
        addContact(hit.point, hit.normal, p.velocity, hit.object);
        if (culling) {
            removeParticle(i);
            continue;
        }
        respond(p, hit.point, hit.normal, hit.restitution, hit.roughness);
        i++;
    }
}

// Shape contacts push the particle out by the depth and take the normal velocity away,
// restitution returning part of it.
void Particles::updateContacts(float ifps) {
    if (!world || !collision)
        return;
    VectorStack<ParticlesWorldBase::Contact, 128> list;
    for (int i = 0; i < particles.size();) {
        Particle &p = particles[i];
        list.clear();
        if (!world->getContacts(p.position, p.velocity, p.radius, list, ifps)) {
            i++;
            continue;
        }
        if (culling) {
            for (const ParticlesWorldBase::Contact &c : list)
                if (dot(c.normal, p.velocity) < 0.0f)
                    addContact(c.point, c.normal, p.velocity, c.object);
            removeParticle(i);
            continue;
        }
        for (const ParticlesWorldBase::Contact &c : list) {
            const float e = dot(c.normal, p.velocity);
            if (e >= 0.0f)
                continue;
            addContact(c.point, c.normal, p.velocity, c.object);
            p.position += p.velocity * c.time;
            p.position += c.normal * c.depth;
            p.velocity -= c.normal * ((1.0f + restitution * c.restitution) * e);
        }
        i++;
    }
}

// Reflects the particle at the plane through point, keeps the time left after the hit for
// the way out, and roughens the bounce by turning the velocity at random around the normal.
void Particles::respond(Particle &p, const vec3 &point, const vec3 &normal,
                        float surface_restitution, float surface_roughness) {
    const float remaining = length(p.position - point) / length(p.velocity);
    p.velocity -= normal * ((1.0f + restitution * surface_restitution) * dot(p.velocity, normal));
    const float rough = roughness * surface_roughness;
    if (rough > COLLISION_EPSILON) {
        const float speed = length(p.velocity);
        const vec3 t1 = normalize(cross(normal, p.velocity));
        const vec3 t2 = normalize(cross(t1, p.velocity));
        const float k = speed * rough;
        p.velocity += t1 * (random.getFloat(-0.5f, 0.5f) * k);
        p.velocity += t2 * (random.getFloat(-0.5f, 0.5f) * k);
        p.velocity *= speed * normalizeFactor(length2(p.velocity));
    }
    p.position = point + p.velocity * remaining + normal * LIFT;
    p.velocity += gravity * remaining;
}

// The last particle fills the hole, so the caller examines the same index again.
void Particles::removeParticle(int num) {
    particles[num] = particles[particles.size() - 1];
    particles.resize(particles.size() - 1);
}

void Particles::addContact(const vec3 &point, const vec3 &normal, const vec3 &velocity,
                           Object *object) {
    new_contacts.append(Contact{point, normal, velocity, object});
}

/* Bounds. */

void Particles::update_particles_bounds() {
    const int num = particles.size();
    if (num == 0)
        return;
    vec3 min, max;
    Simd::minMaxVec3(min, max, &particles[0].position, sizeof(Particle), num);
    if (particles_type == OBJECT_PARTICLES_TYPE_LENGTH) {
        for (const Particle &p : particles) {
            const vec3 end = p.position + (p.velocity - p.axis) * length_stretch;
            min = componentMin(min, end);
            max = componentMax(max, end);
        }
    }
    particles_bound_box.set(min, max);
}

// The emitter's box grown by the live particles, or without any by how far a particle can
// travel in its longest life; then the pending sparks and a margin of one particle and two
// sub-steps of flight.
void Particles::update_bounds() {
    const float max_life = life.mean + life.spread;
    const vec3 p = transform.getColumn3(3);
    const vec3 s(length(emitter_size) * 0.5f);
    vec3 min = p - s, max = p + s;
    const float size = radius.mean + radius.spread + std::max(growth.mean + growth.spread, 0.0f) *
                                                         max_life;
    const float speed = velocity.mean + velocity.spread;
    if (particles.size() > 0) {
        min = componentMin(min, particles_bound_box.getMin());
        max = componentMax(max, particles_bound_box.getMax());
    } else {
        const float reach = speed * max_life;
        const mat3 rotation(transform);
        vec3 dmin(1e9f), dmax(-1e9f);
        for (int i = 0; i < 8; i++) {
            const vec3 sign(i & 1 ? -1.0f : 1.0f, i & 2 ? -1.0f : 1.0f, i & 4 ? -1.0f : 1.0f);
            const vec3 d = rotation * normalize(emitter_direction + emitter_spread * sign);
            dmin = componentMin(dmin, d);
            dmax = componentMax(dmax, d);
        }
        min = componentMin(min, min + dmin * reach);
        max = componentMax(max, max + dmax * reach);
        min -= vec3(size);
        max += vec3(size);
        const vec3 drop = gravity * (max_life * max_life * 0.5f);
        min += componentMin(drop, vec3());
        max += componentMax(drop, vec3());
    }
    for (const Spark &spark : sparks) {
        min = componentMin(min, spark.point);
        max = componentMax(max, spark.point);
    }
    const vec3 margin(size + speed * MAX_STEP * 2.0f);
    bound_box.set(min - margin, max + margin);
    bound_sphere.set(bound_box);
}

/* The emitter transform. */

// A based emitter carries its live particles along rigidly. The old transform follows a jump
// whenever no spawning can sweep along it.
void Particles::setTransform(const mat4 &new_transform) {
    if (emitter_based) {
        mat4 itransform, delta;
        inverse(itransform, transform);
        mul(delta, new_transform, itransform);
        const bool axes = particles_type == OBJECT_PARTICLES_TYPE_FLAT ||
                          particles_type == OBJECT_PARTICLES_TYPE_LENGTH ||
                          particles_type == OBJECT_PARTICLES_TYPE_RANDOM ||
                          particles_type == OBJECT_PARTICLES_TYPE_ROUTE;
        for (Particle &q : particles) {
            q.position = delta * q.position;
            q.old_position = delta * q.old_position;
            q.velocity = direction(delta, q.velocity);
            if (axes)
                q.axis = direction(delta, q.axis);
        }
        particles_bound_box.setTransform(delta);
    }
    transform = new_transform;
    if (num_updates == 0 || !emitter_enabled || !emitter_continuous ||
        spawn_rate * spawn_scale < COLLISION_EPSILON)
        old_transform = new_transform;
    update_bounds();
}
