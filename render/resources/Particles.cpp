/*
 * Carries a particle system through a frame by cutting the time into sub-steps, which spawn
 * particles, move the timers on, place the forces and run ParticleLanes over the records before
 * the dead are removed. Deflectors, intersections and contacts follow the last sub-step, and the
 * bounds come after them because they may still move particles. Spawning communicates through
 * members: initParticle reads transform and emitter_direction, which the spark and random paths
 * overwrite for a while and then restore. The setters clamp their input where the arithmetic
 * depends on its range.
 */
#include "render/resources/Particles.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "math/Intersection.h"
#include "render/resources/ParticleLanes.h"
#include "render/resources/RandomDraw.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float PARTICLE_DEG2RAD = 0.017453292f;

float clamp01(float value) {
    return clampRange(value, 0.0f, 1.0f);
}

vec3 atLeastZero(const vec3 &v) {
    return vec3(clampAtLeast(v.x, 0.0f), clampAtLeast(v.y, 0.0f), clampAtLeast(v.z, 0.0f));
}

// Separate statements fix the order of the draws as x, y, z; as arguments of one call their order
// would be up to the compiler.
vec3 randomVector(Random &random) {
    float x = random.getFloat(-1.0f, 1.0f);
    float y = random.getFloat(-1.0f, 1.0f);
    float z = random.getFloat(-1.0f, 1.0f);
    return vec3(x, y, z);
}

// A whole number of particles capped at the limit, converted only once it fits an int: huge
// or undefined rates spawn the limit or nothing instead of overflowing.
int cappedCount(float whole, int limit) {
    if (whole >= float(limit))
        return limit;
    // A NaN fails both comparisons and ends here as 0.
    return whole > 0.0f ? int(whole) : 0;
}

} // namespace

Particles::Particles() : emitter_spread(1.0f, 1.0f, 1.0f) {
    transform.setIdentity();
    old_transform.setIdentity();
    // Passing the defaults back through the setters marks both timers as run out, so stepTimers
    // draws real lengths once no delay is left.
    setPeriod(period.mean, period.spread);
    setDuration(duration.mean, duration.spread);
    update_bounds();
}

/* Frame update. */

void Particles::update(float ifps) {
    float total = ifps;
    if (num_updates == 0 && warming)
        total = warmingTime(ifps);
    num_updates = int(unsigned(num_updates) + 1u); // wraps after 2^31 updates, never traps

    contacts = new_contacts;
    new_contacts.clear();

    // Fetched once and shared by all sub-steps. For a system without mass both lists stay empty,
    // so the pass has no winds or fields to apply.
    Winds winds;
    Fields fields;
    if (world && physical_mass > Particles::EPSILON) {
        world->getWinds(winds);
        world->getForces(fields);
    }

    float time = 0.0f;
    int spawned = 0;
    // Runs at least once, even for a frame time of 0. If MAX_STEP were 0.05, a total of 0.12 would
    // give steps of 0.05, 0.05 and 0.02.
    for (int substep = 0;; substep++) {
        float step = std::min(total - time, MAX_STEP);
        int num = spawnCount(step);
        if (num != 0)
            spawned = 1;
        // Judged on the timers as they stood before this step, since stepTimers runs later. A
        // duration of exactly 0 still emits.
        int ran = emitter_enabled && delay_time <= 0.0f && duration_time >= 0.0f;
        // While nothing is emitted the old transform follows the new one, so that a restart does
        // not sweep particles across the distance moved in the meantime.
        if (ran)
            spawn(num, time, step, total);
        else
            old_transform = transform;
        if (substep == 0 && world)
            world->syncEmitters(ran);
        stepTimers(step);
        updateForces();
        simulate(winds, fields, substep, step);
        time += step;
        // The tolerance keeps a rounding remainder from causing one more, almost empty step.
        if (total - time <= Particles::EPSILON)
            break;
    }
    // Moved up after the loop rather than inside it, because every sub-step places its particles
    // along the same old-to-new segment, by fractions of the whole total.
    if (spawned)
        old_transform = transform;

    updateDeflectors();
    updateIntersections();
    updateContacts(ifps);
    // The box from the last step covers positions only. When no particle is left it holds plus and
    // minus infinity, so it is then not taken over and the previous box stays.
    if (moveAfterTheStep() || particles_type == OBJECT_PARTICLES_TYPE_LENGTH)
        update_particles_bounds();
    else if (particles.size() > 0)
        particles_bound_box.set(step_min, step_max);
    update_bounds();
}

// Deflectors, intersections and contacts may move particles after the last step, so the box
// its pass took no longer holds them.
int Particles::moveAfterTheStep() const {
    return deflectors.size() > 0 || (world && (intersection || collision));
}

// One maximal life ahead, so a warmed system starts full; bounded so that it cannot stall.
float Particles::warmingTime(float ifps) const {
    float total = ifps + life.mean + life.spread;
    const float bound = MAX_STEP * float(MAX_WARMING_STEPS);
    // Phrased so that a NaN total fails the test and gets the bound too.
    if (total <= bound)
        return total;
    Log::message("Particles::update(): warming of %g s cut to %d steps\n", total,
                 MAX_WARMING_STEPS);
    return bound;
}

// Turns rate into a count: per distance moved with emitter_shift, otherwise per time. For sparks
// it is the most that one spark may emit, independent of the step, and the carried fraction is
// left alone.
int Particles::spawnCount(float step) {
    float x;
    if (emitter_shift)
        x = length(transform.getColumn3(3) - old_transform.getColumn3(3)) * spawn_rate *
            spawn_scale;
    else if (emitter_type == OBJECT_PARTICLES_EMITTER_SPARK)
        return cappedCount(std::trunc(spawn_rate * spawn_scale), emitter_limit);
    else
        x = spawn_rate * spawn_scale * step;
    // The fraction is carried to the next call. A rate of 30 at scale 1 and a step of 0.05 gives
    // 1.5: one particle now with 0.5 kept, then two. Whatever the limit cuts off is dropped, not
    // carried.
    const float whole = std::trunc(x + spawn_count);
    spawn_count = x + spawn_count - whole;
    return cappedCount(whole, emitter_limit);
}

// Waits for the delay, emits for a duration, pauses for a period, then draws fresh lengths.
void Particles::stepTimers(float step) {
    // The step that ends the delay spends nothing on the duration: a delay of 0.02 and a step of
    // 0.05 leave -0.03, and the duration starts falling with the next step.
    if (delay_time > 0.0f) {
        delay_time -= step;
        return;
    }
    // Keeps falling during the pause as well, which holds it below 0 and so keeps update from
    // emitting.
    duration_time -= step;
    if (duration_time > 0.0f)
        return;
    period_time -= step;
    if (period_time > 0.0f)
        return;
    period_time = draw(period);
    duration_time = draw(duration);
}

// Must run before simulate, because ParticleLanes copies the world position, axis and inverse
// radius computed here. An attached force is placed relative to the emitter; a detached one
// already has a world transform.
void Particles::updateForces() {
    for (Force &force : forces) {
        mat4 t = force.transform;
        if (force.attached)
            mul(t, transform, force.transform);
        force.world_position = t.getColumn3(3);
        force.world_axis = t.getColumn3(2);
        // A radius of 0 gives infinity, which brings the falloff in applyForce to 0 away from the
        // centre, so such a force does nothing.
        force.iradius = 1.0f / force.radius;
    }
}

/* Spawning. */

void Particles::spawn(int num, float time, float step, float total) {
    if (emitter_type == OBJECT_PARTICLES_EMITTER_SPARK) {
        spawnSparks(num, step);
        return;
    }
    if (emitter_type == OBJECT_PARTICLES_EMITTER_RANDOM) {
        spawnRandom(num, time, step, total);
        return;
    }
    // Births are spread evenly over the step, as fractions of the whole update. With a total of
    // 0.1, a step of 0.05 starting at 0.05 and two particles, the fractions are 0.5 and 0.75.
    for (int k = 0; k < num; k++)
        initParticle(appendParticle(), (time + float(k) * step / float(num)) / total, step);
}

void Particles::spawnRandom(int num, float time, float step, float total) {
    if (!world)
        return;
    const vec3 direction = emitter_direction;
    mat3 irotation;
    // initParticle rotates the direction by transform, so the world-space normal is first taken
    // back into the emitter's space.
    inverse(irotation, mat3(transform));
    for (int k = 0; k < num; k++) {
        vec3 position, normal, source_velocity;
        // Failed and too slow samples are dropped before a record is appended, so fewer than num
        // particles may appear but no blank ones.
        if (!world->getEmitterPoint(position, normal, source_velocity))
            continue;
        if (length2(source_velocity) < spawn_threshold * spawn_threshold)
            continue;
        Particle &p = appendParticle();
        p.position = position;
        emitter_direction = (irotation * normal) * direction;
        initParticle(p, (time + float(k) * step / float(num)) / total, step);
        // Added after initParticle, so the step back in position does not include the source's own
        // motion.
        p.velocity += source_velocity;
    }
    emitter_direction = direction;
}

void Particles::spawnSparks(int num, float step) {
    // Scales the count by speed: with a threshold of 2 and num 10, a spark at speed 1 emits 5 and
    // one at 2 or more emits 10. Without a threshold the huge factor gives nearly any moving spark
    // the full count.
    const float inv = spawn_threshold > Particles::EPSILON ? 1.0f / spawn_threshold : 1e9f;
    const mat4 saved = transform;
    for (const Spark &spark : sparks) {
        int count = int(clamp01(length(spark.velocity) * inv) * float(num));
        if (count <= 0)
            continue;
        mat4 basis = saved;
        orthoBasis(spark.normal, basis);
        basis.setColumn3(3, spark.point);
        // initParticle takes its orientation from transform, so the spark's basis stands in for
        // the emitter's until the loop ends.
        transform = basis;
        for (int k = 0; k < count; k++) {
            Particle &p = appendParticle();
            p.position = spark.point;
            initParticle(p, 1.0f, step);
        }
    }
    transform = saved;
    // Sparks are used up by the first step that emits them; later sub-steps find the list empty.
    sparks.clear();
}

Particles::Particle &Particles::appendParticle() {
    particles.append(Particle{});
    return particles[particles.size() - 1];
}

// The draws follow a fixed order, which seeded systems rely on to repeat themselves.
void Particles::initParticle(Particle &p, float fraction, float step) {
    vec3 d = normalize(randomVector(random)) * emitter_spread + emitter_direction;
    // Dividing by the length of d here leaves spread and direction to decide the heading only,
    // while the drawn velocity alone sets the speed.
    float speed = draw(velocity) * normalizeFactor(length2(d));
    p.velocity = mat3(transform) * (d * speed) + emitter_velocity;

    // simulate will advance the newborn by a full step, so the part before its birth is taken back
    // in advance: gravity from the velocity here, distance from the position below. Fraction 0
    // takes back nothing, fraction 1 a whole step.
    const float t = fraction * step;
    p.velocity -= gravity * t;

    p.angle =
        (angle.mean - 45.0f + random.getFloat(-angle.spread, angle.spread)) * PARTICLE_DEG2RAD;
    p.angular_velocity = draw(rotation) * PARTICLE_DEG2RAD;

    p.radius = drawPositive(radius);
    p.growth = draw(growth);
    p.life = drawPositive(life);
    // Makes life * life_scale run from 65535 at birth down to 0. A life of 2 gives 32767.5, and
    // with 1 left the product is 32767.5.
    p.life_scale = 65535.0f / p.life;

    // The atlas takes precedence over the variations. With none of them set no number is drawn, so
    // changing these settings shifts the later draws of a seeded system.
    if (texture_atlas)
        p.texture_row = random.getInt(12, 28);
    else if (variation_x && variation_y)
        p.texture_row = random.getInt(0, 8);
    else if (variation_x)
        p.texture_row = random.getInt(8, 10);
    else if (variation_y)
        p.texture_row = random.getInt(10, 12);
    else
        p.texture_row = 0;

    if (particles_type == OBJECT_PARTICLES_TYPE_FLAT)
        p.axis = transform.getColumn3(2);
    else if (particles_type == OBJECT_PARTICLES_TYPE_LENGTH)
        p.axis = emitter_velocity;
    else if (particles_type == OBJECT_PARTICLES_TYPE_RANDOM)
        p.axis = normalize(randomVector(random));
    else if (particles_type == OBJECT_PARTICLES_TYPE_ROUTE)
        p.axis = transform.getColumn3(0) * 1.4142135f;

    // The random and spark paths have already set the position before calling.
    if (emitter_type != OBJECT_PARTICLES_EMITTER_RANDOM &&
        emitter_type != OBJECT_PARTICLES_EMITTER_SPARK)
        p.position = emitterPosition(fraction);

    p.position -= p.velocity * t;
    // ParticleLanes refreshes old_position in sub-step 0 only, so a particle born in a later one
    // keeps this starting point for the rest of the update.
    p.old_position = p.position;
}

// The floor keeps the division for life_scale away from 0, however far the spread reaches below
// the mean.
float Particles::drawPositive(const Distribution &d) {
    return drawAtLeast(random, d.mean, d.spread, Particles::EPSILON);
}

// A point of the emitter's shape, swept from the old to the new transform when continuous.
vec3 Particles::emitterPosition(float fraction) {
    vec3 local;
    switch (emitter_type) {
    case OBJECT_PARTICLES_EMITTER_SPHERE:
        // Draws from the cube until a point falls inside the unit sphere, about two tries on
        // average, which fills the volume evenly. The x size is the radius.
        do
            local = randomVector(random);
        while (length2(local) >= 1.0f);
        local *= emitter_size.x;
        break;
    case OBJECT_PARTICLES_EMITTER_CYLINDER:
        do {
            local.x = random.getFloat(-1.0f, 1.0f);
            local.y = random.getFloat(-1.0f, 1.0f);
        } while (local.x * local.x + local.y * local.y >= 1.0f);
        local.x *= emitter_size.x;
        local.y *= emitter_size.x;
        // The y size is the full height, centred: 6 gives z from -3 to 3.
        local.z = random.getFloat(-0.5f, 0.5f) * emitter_size.y;
        break;
    case OBJECT_PARTICLES_EMITTER_BOX:
        local = randomVector(random) * 0.5f * emitter_size;
        break;
    default:
        break;
    }
    vec3 position = transform * local;
    if (!emitter_continuous)
        return position;
    // The same local point goes through both transforms and is blended in a straight line, so a
    // turning emitter sweeps chords, not arcs.
    vec3 old_position = old_transform * local;
    return old_position + (position - old_position) * fraction;
}

/* Simulation. */

// Forces, winds, force fields and the step each change only the particle they act on, so one
// pass applies all of them to a particle in their order, four particles at a time, with the
// particles read from memory once. The same pass takes the box of the particles that outlive it
// (step_min, step_max), which the update keeps when nothing moves them later.
void Particles::simulate(const Winds &winds, const Fields &fields, int substep, float ifps) {
    // Filled by position, so the order must match the fields of Settings; two swapped floats would
    // still compile.
    const ParticleLanes::Settings settings = {
        linear_damping, angular_damping, growth_damping, gravity, substep, ifps, iphysical_mass};
    const ParticleLanes lanes(settings, forces, winds, fields);
    // run only appends to the list, so the last sub-step's indices must go first.
    dead.clear();
    lanes.run(particles.begin(), particles.size(), dead, step_min, step_max);
    removeDead();
}

// Chains keep their order; every other type fills a hole with the last particle.
void Particles::removeDead() {
    // Walks the ascending list backwards, so the last particle is either a survivor or the hole
    // itself. With five particles and 1 and 3 dead, particle 4 moves to 3 and then to 1, leaving
    // 0, 4, 2. Going forwards could copy a dead particle into a hole and invalidate later indices.
    for (int i = dead.size() - 1; i >= 0; i--) {
        int num = dead[i];
        if (particles_type == OBJECT_PARTICLES_TYPE_CHAIN) {
            particles.remove(num, 1);
            continue;
        }
        particles[num] = particles[particles.size() - 1];
        particles.resize(particles.size() - 1);
    }
}

/* Emitter state. */

void Particles::resetEmitter() {
    // stepTimers never redraws the delay, so it is waited out once per reset and not once per
    // cycle.
    delay_time = draw(delay);
    period_time = draw(period);
    duration_time = draw(duration);
}

void Particles::clearParticles() {
    particles.clear();
    sort_pairs.clear();
    sparks.clear();
    new_contacts.clear();
    contacts.clear();
}

void Particles::addEmitterSpark(const vec3 &point, const vec3 &normal, const vec3 &velocity) {
    sparks.append(Spark{point, normal, velocity});
    // The bounds take in the point at once, without waiting for the next update; the sphere is
    // built from the box and so comes second.
    bound_box.expand(point);
    bound_sphere.set(bound_box);
}

/* Parameters. */

void Particles::setParticlesType(int type) {
    particles_type = (unsigned char)type;
    update_bounds();
}

void Particles::setSpawnRate(float rate) {
    spawn_rate = clampAtLeast(rate, 0.0f);
}

void Particles::setSpawnScale(float scale) {
    spawn_scale = clamp01(scale);
}

void Particles::setSpawnThreshold(float threshold) {
    spawn_threshold = clampAtLeast(threshold, 0.0f);
}

void Particles::setPhysicalMass(float mass) {
    physical_mass = clampAtLeast(mass, 0.0f);
    // A mass of 0 gets an inverse of 0 instead of infinity, as this value also scales the wind and
    // field terms.
    iphysical_mass = physical_mass > 0.0f ? 1.0f / physical_mass : 0.0f;
}

void Particles::setLengthStretch(float stretch) {
    length_stretch = clampAtLeast(stretch, 0.0f);
    update_bounds();
}

void Particles::setLinearDamping(float damping) {
    // A negative damping would make the factor exp(-damping * step) exceed 1 and speed particles
    // up. A damping of 2 over a step of 0.05 keeps about 0.905 of the velocity.
    linear_damping = clampAtLeast(damping, 0.0f);
}

void Particles::setAngularDamping(float damping) {
    angular_damping = clampAtLeast(damping, 0.0f);
}

void Particles::setGrowthDamping(float damping) {
    growth_damping = clampAtLeast(damping, 0.0f);
}

void Particles::setRestitution(float restitution) {
    this->restitution = clamp01(restitution);
}

void Particles::setRoughness(float roughness) {
    this->roughness = clamp01(roughness);
}

void Particles::setEmitterEnabled(int enable) {
    // Only a real change draws new timers; enabling an emitter that is already on leaves its cycle
    // running.
    if ((enable != 0) != (emitter_enabled != 0))
        resetEmitter();
    emitter_enabled = enable != 0;
}

void Particles::setEmitterSequence(int sequence) {
    emitter_sequence = std::max(sequence, 0);
}

void Particles::setEmitterLimit(int limit) {
    // The limit applies to one spawnCount call, thus to a sub-step, not to the number of living
    // particles.
    emitter_limit = std::max(limit, 0);
}

void Particles::setEmitterSize(const vec3 &size) {
    emitter_size = atLeastZero(size);
    update_bounds();
}

void Particles::setEmitterDirection(const vec3 &direction) {
    // Kept unnormalised on purpose of the sum in initParticle: the longer it is against the
    // spread, the narrower the cone.
    emitter_direction = direction;
    update_bounds();
}

void Particles::setEmitterSpread(const vec3 &spread) {
    emitter_spread = atLeastZero(spread);
    update_bounds();
}

void Particles::setDelay(float mean, float spread) {
    // Leaves the running delay alone; the new values count from the next resetEmitter. Period and
    // duration below instead end the current cycle.
    delay = {clampAtLeast(mean, 0.0f), spread};
}

void Particles::setPeriod(float mean, float spread) {
    period = {clampAtLeast(mean, 0.0f), spread};
    // Both timers go below 0, so emission pauses until stepTimers has drawn the new lengths.
    period_time = -1.0f;
    duration_time = -1.0f;
}

void Particles::setDuration(float mean, float spread) {
    duration = {clampAtLeast(mean, 0.0f), spread};
    period_time = -1.0f;
    duration_time = -1.0f;
}

void Particles::setLife(float mean, float spread) {
    life = {clampAtLeast(mean, Particles::EPSILON), spread};
    update_bounds();
}

void Particles::setVelocity(float mean, float spread) {
    velocity = {mean, spread};
    update_bounds();
}

void Particles::setAngle(float mean, float spread) {
    angle = {mean, spread};
}

void Particles::setRotation(float mean, float spread) {
    rotation = {mean, spread};
}

void Particles::setRadius(float mean, float spread) {
    radius = {clampAtLeast(mean, Particles::EPSILON), spread};
    update_bounds();
}

void Particles::setGrowth(float mean, float spread) {
    growth = {mean, spread};
    update_bounds();
}

void Particles::setGravity(const vec3 &gravity) {
    this->gravity = gravity;
    update_bounds();
}

/* Forces and deflectors. */

int Particles::addForce() {
    // With an identity transform and attached set, the force sits at the emitter's origin. An
    // attenuation of 1 is the linear falloff, which applyForce handles without calling pow.
    Force force = {};
    force.attached = 1;
    force.transform.setIdentity();
    force.radius = 1.0f;
    force.attenuation = 1.0f;
    forces.append(force);
    return forces.size() - 1;
}

void Particles::removeForce(int num) {
    // Later forces move down by one, so indices handed out by addForce for them change.
    forces.remove(num, 1);
}

void Particles::setForceRadius(int num, float radius) {
    forces[num].radius = clampAtLeast(radius, 0.0f);
}

void Particles::setForceAttenuation(int num, float attenuation) {
    // Kept above 0 because pow(0, 0) is 1: a zero exponent would give the force full strength
    // beyond its radius.
    forces[num].attenuation = clampAtLeast(attenuation, Particles::EPSILON);
}

int Particles::addDeflector() {
    // The empty initialiser covers the members not set below, roughness among them.
    Deflector deflector = {};
    deflector.type = OBJECT_PARTICLES_DEFLECTOR_REFLECTOR;
    deflector.attached = 1;
    deflector.transform.setIdentity();
    deflector.size = vec3(1.0f, 1.0f, 0.0f);
    deflector.restitution = 0.85f;
    deflectors.append(deflector);
    return deflectors.size() - 1;
}

void Particles::removeDeflector(int num) {
    deflectors.remove(num, 1);
}

void Particles::setDeflectorTransform(int num, const mat4 &transform) {
    deflectors[num].transform = transform;
}

void Particles::setDeflectorSize(int num, const vec3 &size) {
    // Clamped per component: (-1, 2, 0) becomes (0, 2, 0).
    deflectors[num].size = atLeastZero(size);
}

void Particles::setDeflectorRestitution(int num, float restitution) {
    deflectors[num].restitution = clamp01(restitution);
}

void Particles::setDeflectorRoughness(int num, float roughness) {
    deflectors[num].roughness = clamp01(roughness);
}
