/* ParticlesWorldBase: what a particle system asks of the world around it. The owner of a
 * Particles system (its scene object) implements it and hands it over with Particles::setWorld.
 *
 * Every position, axis and velocity passed either way is in the owner's frame, the same frame
 * as the emitter transform. The callbacks run synchronously inside Particles::update.
 *
 * Rules of use:
 * - The particle system does not own the world object; the owner keeps it alive while set.
 * - A callback that finds nothing returns 0 and the system goes on without it.
 * - The lists handed in are 128-element stack vectors: fill them by append.
 */

#pragma once

#include "corelib/VectorStack.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

class Object;

class ParticlesWorldBase {
public:
    // A wind box: particles inside it are dragged towards the wind's velocity.
    struct Wind {
        mat4 itransform; // this frame to the box's local frame
        vec3 size;       // half size
        vec3 velocity;
        float coefficient;
    };

    // A force field of the world, shaped like Particles::Force.
    struct Force {
        vec3 position;
        vec3 axis;
        float iradius;
        float attenuation;
        float attractor;
        float rotator;
    };

    struct Intersection {
        vec3 point;
        vec3 normal;
        float restitution;
        float roughness;
        Object *object;
    };

    struct Contact {
        vec3 point;
        vec3 normal;
        float time;
        float depth;
        float restitution;
        int flag; // set by the world, not read by the particles
        Object *object;
    };

    virtual ~ParticlesWorldBase() = default;

    // Once per update, after the spawn decision of the first sub-step: 1 when it spawned.
    virtual void syncEmitters(int spawn) = 0;
    virtual int getWinds(VectorStack<Wind, 128> &winds) = 0;
    virtual int getForces(VectorStack<Force, 128> &forces) = 0;
    virtual int getIntersection(const vec3 &p0, const vec3 &p1, Intersection &intersection) = 0;
    virtual int getContacts(const vec3 &position, const vec3 &velocity, float radius,
                            VectorStack<Contact, 128> &contacts, float ifps) = 0;
    // A random emission point, its normal and the velocity of the source there.
    virtual int getEmitterPoint(vec3 &position, vec3 &normal, vec3 &velocity) = 0;
};
