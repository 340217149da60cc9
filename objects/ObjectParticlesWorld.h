/* ObjectParticlesWorld: what a particle object answers to its simulator about the world.
 *
 * It switches the emitters of synchronised child systems, gathers the wind and water volumes and
 * the force fields that share a bit with the owner's physical mask, finds where a moving
 * particle meets the world's surfaces and which shapes and surfaces a particle touches, and
 * picks spawn points for a random emitter: on the nearest object above the owner (past dummies)
 * or on the particles of a parent system.
 *
 * Everything exchanged with the simulator is in its frame: world orientation, relative to the
 * owner's origin. The restitution of a hit comes from the shape hit, else from the surface
 * property's "restitution" parameter, else 0.5.
 *
 * Rules of use:
 * - Lives exactly as long as its owner. The scratch shapes make getContacts non-reentrant for
 *   one owner: one thread drives a system at a time.
 * - A random emitter without an object above it spawns at one of the owner's own particles, in
 *   the owner's object space, as it was made.
 */

#pragma once

#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeSphere.h"
#include "render/resources/ParticlesWorldBase.h"

class Node;
class ObjectBase;
class ObjectParticles;
class Property;

class ObjectParticlesWorld : public ParticlesWorldBase {
public:
    explicit ObjectParticlesWorld(ObjectParticles *owner) : owner(owner) {}

    void syncEmitters(int spawn) override;
    int getWinds(VectorStack<Wind, 128> &winds) override;
    int getForces(VectorStack<Force, 128> &forces) override;
    int getIntersection(const vec3 &p0, const vec3 &p1, Intersection &intersection) override;
    int getContacts(const vec3 &position, const vec3 &velocity, float radius,
                    VectorStack<Contact, 128> &contacts, float ifps) override;
    int getEmitterPoint(vec3 &position, vec3 &normal, vec3 &velocity) override;

    // A surface property's "restitution" parameter, 0.5 without one.
    static float getRestitution(Property *property);
    static float getRestitution(ObjectBase *object, int surface, Shape *shape);

private:
    void addWinds(int type, VectorStack<Wind, 128> &winds) const;
    Shape *placeShape(const vec3 &position, const vec3 &velocity, float radius);
    int getObjectPoint(Node *node, vec3 &position, vec3 &normal, vec3 &velocity) const;
    int getParticlesPoint(ObjectParticles *source, vec3 &position, vec3 &normal,
                          vec3 &velocity) const;

    ObjectParticles *owner;
    ShapeSphere sphere;
    ShapeCapsule capsule;
};
