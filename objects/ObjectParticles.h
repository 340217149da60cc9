/* ObjectParticles: a particle system placed in the world (type 35), with one surface,
 * "particles".
 *
 * The object owns a Particles simulator and forwards almost every parameter to it, so the
 * simulator's clamps hold here too. It keeps four values of its own: the physical mask matched
 * against wind, water and force volumes, the emitter sync flag (whether a parent system may
 * switch this emitter), the emitter velocity (zero: the node's own world velocity) and the
 * simulation origin. The simulator works in world orientation relative to the origin, so its
 * coordinates stay small while the emitter travels far from the world's centre; the origin is
 * moved only while the system is empty, so particles never jump.
 *
 * Each frame update advances the simulation and feeds its contacts and particles to direct
 * children: spark emitters get every contact as a spark, orthographic decals leave one decal per
 * contact, and systems with emitter shift and sync follow one particle each (surplus followers
 * are switched off). Decals project onto other objects' surfaces, which only the main thread may
 * change: the update queues the contacts and the flush projects them, in contact order.
 *
 * Rules of use:
 * - Indexes of particles, contacts, forces and deflectors are not checked: keep them in range.
 * - A free (not attached) force or deflector takes and returns world transforms; an attached one
 *   is relative to the emitter.
 * - update may run on a worker; every other call belongs to the main thread.
 */

#pragma once

#include "corelib/Vector.h"
#include "objects/Object.h"
#include "render/core/RenderPtr.h"
#include "render/resources/Particles.h"

class DecalOrtho;
class ObjectParticlesWorld;

class ObjectParticles : public Object {
public:
    ObjectParticles();
    ~ObjectParticles() override;

    Node *clone() const override;
    void update(float ifps) override;
    void flush(float ifps) override;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int) const override { return bound_box; }
    const BoundSphere &getBoundSphere(int) const override { return bound_sphere; }
    BoundBox calcWorldBoundBox() const override;
    BoundSphere calcWorldBoundSphere() const override;
    const char *getSurfaceName(int surface) const override;
    int getNumTriangles(int surface) const override;
    int getSequence(const vec3 &, int) const override { return getEmitterSequence(); }
    float getSurfaceBoxDistance(const vec3 &point, int surface) const override;
    int getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface) override;
    int hasQuery() const override { return 1; }

    void renderHandler() override;
    void renderVisualizer() override;
    using Object::render;
    RenderSurface *render(int pass, RenderSurface *surface) override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_enabled() override;
    void update_transform() override;
    void transform_changed() override;

    Particles *getParticles() const { return particles.get(); }
    ObjectParticlesWorld *getParticlesWorld() const { return world; }
    const vec3 &getOrigin() const { return origin; }

    // Held by the object.
    void setPhysicalMask(int mask) { physical_mask = mask; }
    int getPhysicalMask() const { return physical_mask; }
    void setEmitterSync(int sync) { emitter_sync = sync != 0; }
    int getEmitterSync() const { return emitter_sync; }
    void setEmitterVelocity(const vec3 &velocity) { emitter_velocity = velocity; }
    const vec3 &getEmitterVelocity() const { return emitter_velocity; }

    // Forwarded to the simulator.
    void setSeed(unsigned int seed) { particles->setSeed(seed); }
    unsigned int getSeed() const { return particles->getSeed(); }
    void setParticlesType(int type) { particles->setParticlesType(type); }
    int getParticlesType() const { return particles->getParticlesType(); }
    void setWarming(int enable) { particles->setWarming(enable); }
    int getWarming() const { return particles->getWarming(); }
    void setDepthSort(int enable) { particles->setDepthSort(enable); }
    int getDepthSort() const { return particles->getDepthSort(); }
    void setVariationX(int enable) { particles->setVariationX(enable); }
    int getVariationX() const { return particles->getVariationX(); }
    void setVariationY(int enable) { particles->setVariationY(enable); }
    int getVariationY() const { return particles->getVariationY(); }
    void setTextureAtlas(int enable) { particles->setTextureAtlas(enable); }
    int getTextureAtlas() const { return particles->getTextureAtlas(); }
    using Object::getIntersection;
    using Object::setIntersection;
    void setIntersection(int enable) { particles->setIntersection(enable); }
    int getIntersection() const { return particles->getIntersection(); }
    using Object::getCollision;
    using Object::setCollision;
    void setCollision(int enable) { particles->setCollision(enable); }
    int getCollision() const { return particles->getCollision(); }
    void setCulling(int enable) { particles->setCulling(enable); }
    int getCulling() const { return particles->getCulling(); }
    void setSpawnRate(float rate) { particles->setSpawnRate(rate); }
    float getSpawnRate() const { return particles->getSpawnRate(); }
    void setSpawnScale(float scale) { particles->setSpawnScale(scale); }
    float getSpawnScale() const { return particles->getSpawnScale(); }
    void setSpawnThreshold(float threshold) { particles->setSpawnThreshold(threshold); }
    float getSpawnThreshold() const { return particles->getSpawnThreshold(); }
    void setPhysicalMass(float mass) { particles->setPhysicalMass(mass); }
    float getPhysicalMass() const { return particles->getPhysicalMass(); }
    void setLengthStretch(float stretch) { particles->setLengthStretch(stretch); }
    float getLengthStretch() const { return particles->getLengthStretch(); }
    void setLinearDamping(float damping) { particles->setLinearDamping(damping); }
    float getLinearDamping() const { return particles->getLinearDamping(); }
    void setAngularDamping(float damping) { particles->setAngularDamping(damping); }
    float getAngularDamping() const { return particles->getAngularDamping(); }
    void setGrowthDamping(float damping) { particles->setGrowthDamping(damping); }
    float getGrowthDamping() const { return particles->getGrowthDamping(); }
    void setRestitution(float restitution) { particles->setRestitution(restitution); }
    float getRestitution() const { return particles->getRestitution(); }
    void setRoughness(float roughness) { particles->setRoughness(roughness); }
    float getRoughness() const { return particles->getRoughness(); }

    void setEmitterType(int type) { particles->setEmitterType(type); }
    int getEmitterType() const { return particles->getEmitterType(); }
    void setEmitterEnabled(int enable) { particles->setEmitterEnabled(enable); }
    int isEmitterEnabled() const { return particles->isEmitterEnabled(); }
    void setEmitterBased(int based) { particles->setEmitterBased(based); }
    int isEmitterBased() const { return particles->isEmitterBased(); }
    void setEmitterShift(int shift) { particles->setEmitterShift(shift); }
    int isEmitterShift() const { return particles->isEmitterShift(); }
    void setEmitterContinuous(int continuous) { particles->setEmitterContinuous(continuous); }
    int isEmitterContinuous() const { return particles->isEmitterContinuous(); }
    void setEmitterSequence(int sequence) { particles->setEmitterSequence(sequence); }
    int getEmitterSequence() const { return particles->getEmitterSequence(); }
    void setEmitterLimit(int limit) { particles->setEmitterLimit(limit); }
    int getEmitterLimit() const { return particles->getEmitterLimit(); }
    void setEmitterSize(const vec3 &size) { particles->setEmitterSize(size); }
    const vec3 &getEmitterSize() const { return particles->getEmitterSize(); }
    void setEmitterDirection(const vec3 &direction) { particles->setEmitterDirection(direction); }
    const vec3 &getEmitterDirection() const { return particles->getEmitterDirection(); }
    void setEmitterSpread(const vec3 &spread) { particles->setEmitterSpread(spread); }
    const vec3 &getEmitterSpread() const { return particles->getEmitterSpread(); }

    void setDelay(float mean, float spread) { particles->setDelay(mean, spread); }
    float getDelayMean() const { return particles->getDelayMean(); }
    float getDelaySpread() const { return particles->getDelaySpread(); }
    void setPeriod(float mean, float spread) { particles->setPeriod(mean, spread); }
    float getPeriodMean() const { return particles->getPeriodMean(); }
    float getPeriodSpread() const { return particles->getPeriodSpread(); }
    void setDuration(float mean, float spread) { particles->setDuration(mean, spread); }
    float getDurationMean() const { return particles->getDurationMean(); }
    float getDurationSpread() const { return particles->getDurationSpread(); }
    void setLife(float mean, float spread) { particles->setLife(mean, spread); }
    float getLifeMean() const { return particles->getLifeMean(); }
    float getLifeSpread() const { return particles->getLifeSpread(); }
    void setVelocity(float mean, float spread) { particles->setVelocity(mean, spread); }
    float getVelocityMean() const { return particles->getVelocityMean(); }
    float getVelocitySpread() const { return particles->getVelocitySpread(); }
    void setAngle(float mean, float spread) { particles->setAngle(mean, spread); }
    float getAngleMean() const { return particles->getAngleMean(); }
    float getAngleSpread() const { return particles->getAngleSpread(); }
    void setRotation(float mean, float spread) { particles->setRotation(mean, spread); }
    float getRotationMean() const { return particles->getRotationMean(); }
    float getRotationSpread() const { return particles->getRotationSpread(); }
    void setRadius(float mean, float spread) { particles->setRadius(mean, spread); }
    float getRadiusMean() const { return particles->getRadiusMean(); }
    float getRadiusSpread() const { return particles->getRadiusSpread(); }
    void setGrowth(float mean, float spread) { particles->setGrowth(mean, spread); }
    float getGrowthMean() const { return particles->getGrowthMean(); }
    float getGrowthSpread() const { return particles->getGrowthSpread(); }
    void setGravity(const vec3 &gravity) { particles->setGravity(gravity); }
    const vec3 &getGravity() const { return particles->getGravity(); }

    // Forces.
    int addForce() { return particles->addForce(); }
    void removeForce(int num) { particles->removeForce(num); }
    int getNumForces() const { return particles->getNumForces(); }
    void setForceAttached(int num, int attached) { particles->setForceAttached(num, attached); }
    int isForceAttached(int num) const { return particles->isForceAttached(num); }
    void setForceTransform(int num, const mat4 &transform);
    mat4 getForceTransform(int num) const;
    void setForceRadius(int num, float radius) { particles->setForceRadius(num, radius); }
    float getForceRadius(int num) const { return particles->getForceRadius(num); }
    void setForceAttenuation(int num, float value) { particles->setForceAttenuation(num, value); }
    float getForceAttenuation(int num) const { return particles->getForceAttenuation(num); }
    void setForceAttractor(int num, float value) { particles->setForceAttractor(num, value); }
    float getForceAttractor(int num) const { return particles->getForceAttractor(num); }
    void setForceRotator(int num, float value) { particles->setForceRotator(num, value); }
    float getForceRotator(int num) const { return particles->getForceRotator(num); }

    // Deflectors.
    int addDeflector() { return particles->addDeflector(); }
    void removeDeflector(int num) { particles->removeDeflector(num); }
    int getNumDeflectors() const { return particles->getNumDeflectors(); }
    void setDeflectorType(int num, int type) { particles->setDeflectorType(num, type); }
    int getDeflectorType(int num) const { return particles->getDeflectorType(num); }
    void setDeflectorAttached(int num, int attached) {
        particles->setDeflectorAttached(num, attached);
    }
    int isDeflectorAttached(int num) const { return particles->isDeflectorAttached(num); }
    void setDeflectorTransform(int num, const mat4 &transform);
    mat4 getDeflectorTransform(int num) const;
    void setDeflectorSize(int num, const vec3 &size) { particles->setDeflectorSize(num, size); }
    const vec3 &getDeflectorSize(int num) const { return particles->getDeflectorSize(num); }
    void setDeflectorRestitution(int num, float value) {
        particles->setDeflectorRestitution(num, value);
    }
    float getDeflectorRestitution(int num) const { return particles->getDeflectorRestitution(num); }
    void setDeflectorRoughness(int num, float value) {
        particles->setDeflectorRoughness(num, value);
    }
    float getDeflectorRoughness(int num) const { return particles->getDeflectorRoughness(num); }

    // Particles and contacts, positions in world space.
    int getNumParticles() const { return particles->getNumParticles(); }
    vec3 getParticlePosition(int num) const { return particles->getParticlePosition(num) + origin; }
    float getParticleRadius(int num) const { return particles->getParticle(num).radius; }
    void clearParticles() { particles->clearParticles(); }
    void addEmitterSpark(const vec3 &point, const vec3 &normal, const vec3 &velocity) {
        particles->addEmitterSpark(point - origin, normal, velocity);
    }
    int getNumContacts() const { return particles->getNumContacts(); }
    vec3 getContactPoint(int num) const { return particles->getContactPoint(num) + origin; }
    const vec3 &getContactNormal(int num) const { return particles->getContactNormal(num); }
    const vec3 &getContactVelocity(int num) const { return particles->getContactVelocity(num); }
    Object *getContactObject(int num) const { return particles->getContactObject(num); }

    // The number of decals the flush has still to project.
    int getNumPendingDecals() const { return pending_decals.size(); }

protected:
    int get_num_surfaces() const override { return 1; }

private:
    // A decal child and the world transform it projects from, before its random turn.
    struct PendingDecal {
        Node *decal;
        mat4 transform;
    };

    // Object space of the node from the simulator's frame.
    mat4 simulatorToLocal() const;
    void feedChildren();
    void queueDecals(DecalOrtho *decal);
    void followParticles();
    void rebaseOrigin();
    void rebaseTransform(mat4 &transform, const vec3 &shift) const;
    void projectDecals();
    void updateBounds();

    RenderPtr<Particles> particles;
    ObjectParticlesWorld *world;
    int physical_mask = 1;
    int emitter_sync = 1;
    vec3 emitter_velocity;
    vec3 origin;
    int num_triangles = 0;
    BoundBox bound_box;
    BoundSphere bound_sphere;
    Vector<PendingDecal> pending_decals;
};
