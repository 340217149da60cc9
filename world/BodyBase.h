/* BodyBase and BodyRigidBase: what the world asks of the physical body of a scene object.
 *
 * A body tells its object's node nothing; the node tells the body when the enabled state of the
 * object or of the object's hierarchy changed (update_enabled), the spatial index grows the
 * object's indexed box by the body's world box, and a node's velocities are those of the rigid
 * body found up its hierarchy (Node::getObjectBodyRigid). The physics bodies implement these.
 *
 * Rules of use:
 * - The vectors returned by reference live as long as the body.
 * - update_enabled is called on the main thread, from Node::setEnabled and the state restore.
 */

#pragma once

#include "math/BoundBox.h"
#include "math/Vec3.h"

class Body;

class BodyBase {
public:
    virtual ~BodyBase() = default;

    // The physics body this is, for the physics scene, which meets bodies through the world's
    // objects and must not pay a cast for each; null for any other implementation.
    virtual Body *getPhysicsBody() { return nullptr; }

    // The enabled state of the body's object, or of one of its ancestors, changed.
    virtual void update_enabled() = 0;
    // The box of the body in world space, kept current by the simulation.
    virtual const BoundBox &getWorldBoundBox() const = 0;
};

class BodyRigidBase : public BodyBase {
public:
    // World-space velocities of the centre of mass.
    virtual const vec3 &getLinearVelocity() const = 0;
    virtual const vec3 &getAngularVelocity() const = 0;
    // The velocity of a world point moving with the body: linear + angular x (point - centre of
    // mass).
    virtual vec3 getWorldVelocity(const vec3 &point) const = 0;
    // The centre of mass as the body was given it, in the body's own frame and not scaled.
    virtual const vec3 &getCenterOfMass() const = 0;
};
