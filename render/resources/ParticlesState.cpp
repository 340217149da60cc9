// The saved state of a particle system: one little-endian record of the generator, the
// settings, the emitter, the distributions, the force, deflector and particle lists and the
// bounds. Saving and restoring share one description of the fields (transferSettings and the
// record transfers below), so the two directions cannot drift apart.
#include "render/resources/Particles.h"

#include "corelib/Buffer.h"
#include "render/resources/StateStream.h"

#include <algorithm>

namespace {

template <class Force, class Io>
void transferForce(Force &force, Io &io) {
    io.byte(force.attached);
    io.m4(force.transform);
    io.f32(force.radius);
    io.f32(force.attenuation);
    io.f32(force.attractor);
    io.f32(force.rotator);
}

template <class Deflector, class Io>
void transferDeflector(Deflector &deflector, Io &io) {
    io.byte(deflector.type);
    io.byte(deflector.attached);
    io.m4(deflector.transform);
    io.v3(deflector.size);
    io.f32(deflector.restitution);
    io.f32(deflector.roughness);
}

template <class Particle, class Io>
void transferParticle(Particle &p, Io &io) {
    io.v3(p.position);
    io.v3(p.axis);
    io.v3(p.velocity);
    io.f32(p.angle);
    io.f32(p.angular_velocity);
    io.f32(p.radius);
    io.f32(p.growth);
    io.f32(p.life);
    io.f32(p.life_scale);
    io.byte(p.texture_row);
}

} // namespace

// The fields of rows two to twelve of the record, in their order; Self is const when saving.
template <class Self, class Io>
void Particles::transferSettings(Self &self, Io &io) {
    io.i32(self.num_updates);
    for (auto *value : {&self.spawn_count, &self.delay_time, &self.period_time,
                        &self.duration_time})
        io.f32(*value);
    for (auto *value : {&self.particles_type, &self.warming, &self.depth_sort, &self.variation_x,
                        &self.variation_y, &self.texture_atlas, &self.intersection,
                        &self.collision, &self.culling})
        io.byte(*value);
    for (auto *value : {&self.spawn_rate, &self.spawn_scale, &self.spawn_threshold,
                        &self.physical_mass, &self.length_stretch, &self.linear_damping,
                        &self.angular_damping, &self.growth_damping, &self.restitution,
                        &self.roughness})
        io.f32(*value);
    for (auto *value : {&self.emitter_type, &self.emitter_enabled, &self.emitter_based,
                        &self.emitter_shift, &self.emitter_continuous})
        io.byte(*value);
    io.i32(self.emitter_sequence);
    io.i32(self.emitter_limit);
    for (auto *v : {&self.emitter_size, &self.emitter_direction, &self.emitter_spread,
                    &self.emitter_velocity})
        io.v3(*v);
    io.m4(self.transform);
    io.m4(self.old_transform);
    for (auto *d : {&self.delay, &self.period, &self.duration, &self.life, &self.velocity,
                    &self.angle, &self.rotation, &self.radius, &self.growth}) {
        io.f32(d->mean);
        io.f32(d->spread);
    }
    io.v3(self.gravity);
}

int Particles::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.u32(getSeed());
    transferSettings(*this, out);
    writeList(out, forces, transferForce<const Force, StateWriter>);
    writeList(out, deflectors, transferDeflector<const Deflector, StateWriter>);
    writeList(out, particles, transferParticle<const Particle, StateWriter>);
    out.v3(bound_box.getMin());
    out.v3(bound_box.getMax());
    out.v3(bound_sphere.getCenter());
    out.f32(bound_sphere.getRadius());
    return out.ok;
}

// Reads the whole record before anything but the settings changes; a short or malformed record
// puts the settings back from a copy and returns 0, leaving the system as it was.
int Particles::restoreState(Stream &stream) {
    Buffer before;
    StateWriter snapshot(before);
    transferSettings(*this, snapshot);

    StateReader in(stream);
    unsigned int seed = 0;
    in.u32(seed);
    transferSettings(*this, in);
    Vector<Force> read_forces;
    Vector<Deflector> read_deflectors;
    Vector<Particle> read_particles;
    readList(in, read_forces, transferForce<Force, StateReader>);
    readList(in, read_deflectors, transferDeflector<Deflector, StateReader>);
    readList(in, read_particles, transferParticle<Particle, StateReader>);
    vec3 box_min, box_max, centre;
    float sphere_radius = 0.0f;
    in.v3(box_min);
    in.v3(box_max);
    in.v3(centre);
    in.f32(sphere_radius);
    for (const Particle &p : read_particles)
        in.ok = in.ok && p.texture_row < NUM_TEXTURE_ROWS;
    if (!in.ok) {
        before.seekSet(0);
        StateReader undo(before);
        transferSettings(*this, undo);
        return 0;
    }

    setSeed(seed);
    forces = read_forces;
    deflectors = read_deflectors;
    particles = read_particles;
    applyRestoredSettings();
    for (Particle &p : particles)
        p.old_position = p.position;
    sort_pairs.clear();
    sparks.clear();
    new_contacts.clear();
    contacts.clear();
    update_particles_bounds();
    bound_box.set(box_min, box_max);
    bound_sphere.set(centre, sphere_radius);
    return 1;
}

// The values that a setter keeps in range go through it, as when they were first set. Life
// and radius keep their means above zero, without which spawning could draw forever.
void Particles::applyRestoredSettings() {
    setSpawnRate(spawn_rate);
    setSpawnScale(spawn_scale);
    setSpawnThreshold(spawn_threshold);
    setPhysicalMass(physical_mass);
    setLengthStretch(length_stretch);
    setLinearDamping(linear_damping);
    setAngularDamping(angular_damping);
    setGrowthDamping(growth_damping);
    setRestitution(restitution);
    setRoughness(roughness);
    setEmitterSequence(emitter_sequence);
    setEmitterLimit(emitter_limit);
    setLife(life.mean, life.spread);
    setRadius(radius.mean, radius.spread);
    for (int i = 0; i < forces.size(); i++) {
        setForceRadius(i, forces[i].radius);
        setForceAttenuation(i, forces[i].attenuation);
    }
    for (int i = 0; i < deflectors.size(); i++) {
        setDeflectorRestitution(i, deflectors[i].restitution);
        setDeflectorRoughness(i, deflectors[i].roughness);
    }
}
