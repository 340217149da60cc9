/* Particles: the graphics-API-independent particle system. One emitter spawns particles that
 * move under gravity, their own force points, the world's winds and force fields, with damping,
 * and die when their life or radius runs out.
 *
 * update(ifps) advances the system by one frame in sub-steps of at most 1/30 s. Each sub-step
 * decides how many particles to spawn (rate, accumulator, emitter timers and limit), spawns them
 * by emitter type, and integrates every particle. A particle born late in a frame is moved back
 * along its velocity so that the sub-step carries it only over the rest of the frame.
 *
 * Every random draw comes from the system's own generator in a fixed order, so a system with a
 * given seed and the same calls repeats itself bit for bit.
 *
 * Rules of use:
 * - Construct through a back end (destroy and render are the back end's), then setWorld,
 *   setSeed and the parameters; per frame setTransform and update.
 * - Setters clamp and never fail. Indices of particles, contacts, forces and deflectors are not
 *   checked: keep them within the counts.
 * - All coordinates are in the owner's frame. One thread drives a system at a time.
 * - The first update of a warming system pre-runs one maximal life; that pre-run is capped at
 *   MAX_WARMING_STEPS sub-steps (with a log message), so a huge life cannot stall a frame.
 * - Any spawn rate, however large, spawns at most the emitter limit per sub-step; a life or
 *   radius spread too wide for any draw to come out positive gives the mean (drawAtLeast).
 * - saveState returns 0 when the stream refuses a write.
 *
 * Once per update, after the sub-steps, each particle's motion over the whole update is tested
 * against the deflectors, the world's geometry and the physics shapes near it; a hit either
 * removes the particle (culling) or reflects it at the plane, and is published as a contact at
 * the start of the next update. The bounds the owner culls with are then recomputed: the live
 * particles' box, or without particles an estimate from the distributions.
 *
 * createGeometry writes four 16-byte vertices per live particle (one textured quad, shaped by
 * the particles type), back to front when depth sort is on.
 *
 * saveState and restoreState carry the whole simulation except pending sparks, contacts and the
 * world. restoreState reads outside bytes: it returns 0 on a short record, a negative count or a
 * texture row outside the corner table, and the system is then left as it was.
 */

#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Random.h"
#include "math/Vec3.h"
#include "render/resources/ParticlesWorldBase.h"

#include <cstddef>

class Object;
class Stream;

enum {
    OBJECT_PARTICLES_TYPE_BILLBOARD = 0,
    OBJECT_PARTICLES_TYPE_FLAT,
    OBJECT_PARTICLES_TYPE_POINT,
    OBJECT_PARTICLES_TYPE_LENGTH,
    OBJECT_PARTICLES_TYPE_RANDOM,
    OBJECT_PARTICLES_TYPE_ROUTE,
    OBJECT_PARTICLES_TYPE_CHAIN,
};

enum {
    OBJECT_PARTICLES_EMITTER_POINT = 0,
    OBJECT_PARTICLES_EMITTER_SPHERE,
    OBJECT_PARTICLES_EMITTER_CYLINDER,
    OBJECT_PARTICLES_EMITTER_BOX,
    OBJECT_PARTICLES_EMITTER_RANDOM,
    OBJECT_PARTICLES_EMITTER_SPARK,
};

enum {
    OBJECT_PARTICLES_DEFLECTOR_REFLECTOR = 0,
    OBJECT_PARTICLES_DEFLECTOR_CLIPPER,
};

class Particles {
public:
    static constexpr float MAX_STEP = 0.033333335f;
    static constexpr int MAX_WARMING_STEPS = 10000;
    static constexpr int NUM_TEXTURE_ROWS = 28;
    // Below it a distance, force, radius or life counts as none.
    static constexpr float EPSILON = 1e-6f;

    // One corner of a particle quad, as the back ends' shaders read it.
    struct Vertex {
        float x, y, z;
        unsigned char u, v;  // texture coordinate, 0 .. 255
        unsigned short age; // 0 at birth, 65535 at the end of life
    };

    static_assert(sizeof(Vertex) == 16);

    // A particle's squared distance to the camera, for the back-to-front order.
    struct SortPair {
        float key;
        int index;
    };

    struct Particle {
        vec3 position;
        vec3 old_position;
        vec3 axis;
        vec3 velocity;
        float angle;
        float angular_velocity;
        float radius;
        float growth;
        float life;
        float life_scale; // 65535 / initial life
        int texture_row;
    };

    struct Force {
        int attached;
        mat4 transform;
        vec3 world_position;
        vec3 world_axis;
        float radius;
        float iradius;
        float attenuation;
        float attractor;
        float rotator;
    };

    struct Deflector {
        int type;
        int attached;
        mat4 transform;
        vec3 size;
        float restitution;
        float roughness;
    };

    struct Spark {
        vec3 point;
        vec3 normal;
        vec3 velocity;
    };

    struct Contact {
        vec3 point;
        vec3 normal;
        vec3 velocity;
        Object *object;
    };

    using Winds = VectorStack<ParticlesWorldBase::Wind, 128>;
    using Fields = VectorStack<ParticlesWorldBase::Force, 128>;

    Particles();
    virtual ~Particles() = default;
    Particles(const Particles &) = delete;
    Particles &operator=(const Particles &) = delete;

    virtual void update(float ifps);
    virtual void destroy() = 0;
    // Draws the particles; the number of triangles drawn.
    virtual int render(const mat4 &modelview, const vec3 &camera) = 0;
    virtual size_t getMemoryUsage() const { return 0; }
    virtual void simulate(const Winds &winds, const Fields &fields, int substep, float ifps);
    virtual void update_particles_bounds();
    virtual void update_bounds();

    void setWorld(ParticlesWorldBase *world) { this->world = world; }
    ParticlesWorldBase *getWorld() const { return world; }
    void setSeed(unsigned int seed) { random.setSeed(int(seed)); }
    unsigned int getSeed() const { return (unsigned int)random.getSeed(); }
    void setTransform(const mat4 &transform);
    const mat4 &getTransform() const { return transform; }

    void resetEmitter();
    void clearParticles();

    int getNumParticles() const { return particles.size(); }
    const Particle &getParticle(int num) const { return particles[num]; }
    const vec3 &getParticlePosition(int num) const { return particles[num].position; }
    const vec3 &getParticleOldPosition(int num) const { return particles[num].old_position; }
    const vec3 &getParticleVelocity(int num) const { return particles[num].velocity; }

    int getNumContacts() const { return contacts.size(); }
    const vec3 &getContactPoint(int num) const { return contacts[num].point; }
    const vec3 &getContactNormal(int num) const { return contacts[num].normal; }
    const vec3 &getContactVelocity(int num) const { return contacts[num].velocity; }
    Object *getContactObject(int num) const { return contacts[num].object; }

    // Four vertices per live particle; room for 4 * getNumParticles() vertices at vertex.
    void createGeometry(Vertex *vertex, const mat4 &modelview, const vec3 &camera);
    // The sort pairs, farthest particle first.
    void sortParticles(const vec3 &camera);
    const Vector<SortPair> &getSortPairs() const { return sort_pairs; }

    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

    void addEmitterSpark(const vec3 &point, const vec3 &normal, const vec3 &velocity);
    int getNumEmitterSparks() const { return sparks.size(); }

    const BoundBox &getBoundBox() const { return bound_box; }
    const BoundSphere &getBoundSphere() const { return bound_sphere; }

    // Settings.
    void setParticlesType(int type);
    int getParticlesType() const { return particles_type; }
    void setWarming(int enable) { warming = enable != 0; }
    int getWarming() const { return warming; }
    void setDepthSort(int enable) { depth_sort = enable != 0; }
    int getDepthSort() const { return depth_sort; }
    void setVariationX(int enable) { variation_x = enable != 0; }
    int getVariationX() const { return variation_x; }
    void setVariationY(int enable) { variation_y = enable != 0; }
    int getVariationY() const { return variation_y; }
    void setTextureAtlas(int enable) { texture_atlas = enable != 0; }
    int getTextureAtlas() const { return texture_atlas; }
    void setIntersection(int enable) { intersection = enable != 0; }
    int getIntersection() const { return intersection; }
    void setCollision(int enable) { collision = enable != 0; }
    int getCollision() const { return collision; }
    void setCulling(int enable) { culling = enable != 0; }
    int getCulling() const { return culling; }

    // Spawning and physics.
    void setSpawnRate(float rate);
    float getSpawnRate() const { return spawn_rate; }
    void setSpawnScale(float scale);
    float getSpawnScale() const { return spawn_scale; }
    void setSpawnThreshold(float threshold);
    float getSpawnThreshold() const { return spawn_threshold; }
    void setPhysicalMass(float mass);
    float getPhysicalMass() const { return physical_mass; }
    void setLengthStretch(float stretch);
    float getLengthStretch() const { return length_stretch; }
    void setLinearDamping(float damping);
    float getLinearDamping() const { return linear_damping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return angular_damping; }
    void setGrowthDamping(float damping);
    float getGrowthDamping() const { return growth_damping; }
    void setRestitution(float restitution);
    float getRestitution() const { return restitution; }
    void setRoughness(float roughness);
    float getRoughness() const { return roughness; }

    // Emitter.
    void setEmitterType(int type) { emitter_type = type; }
    int getEmitterType() const { return emitter_type; }
    void setEmitterEnabled(int enable);
    int isEmitterEnabled() const { return emitter_enabled; }
    void setEmitterBased(int based) { emitter_based = based != 0; }
    int isEmitterBased() const { return emitter_based; }
    void setEmitterShift(int shift) { emitter_shift = shift != 0; }
    int isEmitterShift() const { return emitter_shift; }
    void setEmitterContinuous(int continuous) { emitter_continuous = continuous != 0; }
    int isEmitterContinuous() const { return emitter_continuous; }
    void setEmitterSequence(int sequence);
    int getEmitterSequence() const { return emitter_sequence; }
    void setEmitterLimit(int limit);
    int getEmitterLimit() const { return emitter_limit; }
    void setEmitterSize(const vec3 &size);
    const vec3 &getEmitterSize() const { return emitter_size; }
    void setEmitterDirection(const vec3 &direction);
    const vec3 &getEmitterDirection() const { return emitter_direction; }
    void setEmitterSpread(const vec3 &spread);
    const vec3 &getEmitterSpread() const { return emitter_spread; }
    void setEmitterVelocity(const vec3 &velocity) { emitter_velocity = velocity; }
    const vec3 &getEmitterVelocity() const { return emitter_velocity; }

    // Distributions: a mean and a spread each; draws are mean + uniform [-spread, spread).
    void setDelay(float mean, float spread);
    float getDelayMean() const { return delay.mean; }
    float getDelaySpread() const { return delay.spread; }
    void setPeriod(float mean, float spread);
    float getPeriodMean() const { return period.mean; }
    float getPeriodSpread() const { return period.spread; }
    void setDuration(float mean, float spread);
    float getDurationMean() const { return duration.mean; }
    float getDurationSpread() const { return duration.spread; }
    void setLife(float mean, float spread);
    float getLifeMean() const { return life.mean; }
    float getLifeSpread() const { return life.spread; }
    void setVelocity(float mean, float spread);
    float getVelocityMean() const { return velocity.mean; }
    float getVelocitySpread() const { return velocity.spread; }
    void setAngle(float mean, float spread);
    float getAngleMean() const { return angle.mean; }
    float getAngleSpread() const { return angle.spread; }
    void setRotation(float mean, float spread);
    float getRotationMean() const { return rotation.mean; }
    float getRotationSpread() const { return rotation.spread; }
    void setRadius(float mean, float spread);
    float getRadiusMean() const { return radius.mean; }
    float getRadiusSpread() const { return radius.spread; }
    void setGrowth(float mean, float spread);
    float getGrowthMean() const { return growth.mean; }
    float getGrowthSpread() const { return growth.spread; }
    void setGravity(const vec3 &gravity);
    const vec3 &getGravity() const { return gravity; }

    // Forces (index must be valid).
    int addForce();
    void removeForce(int num);
    int getNumForces() const { return forces.size(); }
    void setForceAttached(int num, int attached) { forces[num].attached = attached; }
    int isForceAttached(int num) const { return forces[num].attached; }
    void setForceTransform(int num, const mat4 &transform) { forces[num].transform = transform; }
    const mat4 &getForceTransform(int num) const { return forces[num].transform; }
    void setForceRadius(int num, float radius);
    float getForceRadius(int num) const { return forces[num].radius; }
    void setForceAttenuation(int num, float attenuation);
    float getForceAttenuation(int num) const { return forces[num].attenuation; }
    void setForceAttractor(int num, float attractor) { forces[num].attractor = attractor; }
    float getForceAttractor(int num) const { return forces[num].attractor; }
    void setForceRotator(int num, float rotator) { forces[num].rotator = rotator; }
    float getForceRotator(int num) const { return forces[num].rotator; }

    // Deflectors (index must be valid).
    int addDeflector();
    void removeDeflector(int num);
    int getNumDeflectors() const { return deflectors.size(); }
    void setDeflectorType(int num, int type) { deflectors[num].type = type; }
    int getDeflectorType(int num) const { return deflectors[num].type; }
    void setDeflectorAttached(int num, int attached) { deflectors[num].attached = attached; }
    int isDeflectorAttached(int num) const { return deflectors[num].attached; }
    void setDeflectorTransform(int num, const mat4 &transform);
    const mat4 &getDeflectorTransform(int num) const { return deflectors[num].transform; }
    void setDeflectorSize(int num, const vec3 &size);
    const vec3 &getDeflectorSize(int num) const { return deflectors[num].size; }
    void setDeflectorRestitution(int num, float restitution);
    float getDeflectorRestitution(int num) const { return deflectors[num].restitution; }
    void setDeflectorRoughness(int num, float roughness);
    float getDeflectorRoughness(int num) const { return deflectors[num].roughness; }

protected:
    struct Distribution {
        float mean;
        float spread;
    };

    float draw(const Distribution &d) { return d.mean + random.getFloat(-d.spread, d.spread); }
    float drawPositive(const Distribution &d);
    float warmingTime(float ifps) const;
    int spawnCount(float step);
    void stepTimers(float step);
    void updateForces();
    void spawn(int num, float time, float step, float total);
    void spawnRandom(int num, float time, float step, float total);
    void spawnSparks(int num, float step);
    Particle &appendParticle();
    void initParticle(Particle &p, float fraction, float step);
    vec3 emitterPosition(float fraction);
    void removeDead();
    void createChain(Vertex *vertex, const vec3 &camera) const;
    // Collision passes over the whole update's motion, and the response at a plane.
    void updateDeflectors();
    void updateDeflector(const Deflector &deflector);
    void updateIntersections();
    void updateContacts(float ifps);
    int moveAfterTheStep() const;
    void respond(Particle &p, const vec3 &point, const vec3 &normal, float surface_restitution,
                 float surface_roughness);
    void removeParticle(int num);
    void addContact(const vec3 &point, const vec3 &normal, const vec3 &velocity, Object *object);

    template <class Self, class Io>
    static void transferSettings(Self &self, Io &io);
    void applyRestoredSettings();

    Random random;
    ParticlesWorldBase *world = nullptr;
    int num_updates = 0;

    unsigned char particles_type = OBJECT_PARTICLES_TYPE_BILLBOARD;
    unsigned char warming = 1;
    unsigned char depth_sort = 0;
    unsigned char variation_x = 0;
    unsigned char variation_y = 0;
    unsigned char texture_atlas = 0;
    unsigned char intersection = 0;
    unsigned char collision = 0;
    unsigned char culling = 0;

    float spawn_rate = 20.0f;
    float spawn_count = 0.0f; // the fractional particle carried to the next sub-step
    float spawn_scale = 1.0f;
    float spawn_threshold = 0.0f;

    float delay_time = 0.0f;
    float period_time = -1.0f;
    float duration_time = -1.0f;

    float physical_mass = 0.0f;
    float iphysical_mass = 0.0f;
    float length_stretch = 0.0f;
    float linear_damping = 0.0f;
    float angular_damping = 0.0f;
    float growth_damping = 0.0f;
    float restitution = 0.5f;
    float roughness = 0.0f;

    unsigned char emitter_type = OBJECT_PARTICLES_EMITTER_POINT;
    unsigned char emitter_enabled = 0;
    unsigned char emitter_based = 0;
    unsigned char emitter_shift = 0;
    unsigned char emitter_continuous = 1;
    int emitter_sequence = 0;
    int emitter_limit = 10000;

    vec3 emitter_size;
    vec3 emitter_direction;
    vec3 emitter_spread;
    vec3 emitter_velocity;

    mat4 transform;
    mat4 old_transform;

    Distribution delay = {0.0f, 0.0f};
    Distribution period = {0.0f, 0.0f};
    Distribution duration = {1e9f, 0.0f};
    Distribution life = {1.0f, 0.5f};
    Distribution velocity = {1.0f, 0.5f};
    Distribution angle = {0.0f, 180.0f};
    Distribution rotation = {0.0f, 0.0f};
    Distribution radius = {1.0f, 0.5f};
    Distribution growth = {0.0f, 0.0f};

    vec3 gravity;

    Vector<Force> forces;
    Vector<Deflector> deflectors;
    Vector<SortPair> sort_pairs;
    Vector<Particle> particles;
    Vector<int> dead;
    vec3 step_min, step_max; // the box of the particles the last step's pass kept
    Vector<Spark> sparks;
    Vector<Contact> new_contacts;
    Vector<Contact> contacts;

    BoundBox bound_box;
    BoundSphere bound_sphere;
    BoundBox particles_bound_box;
};
