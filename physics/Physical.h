/* Physical: the nodes that act on bodies and particles inside their volume (types 51 to 54),
 * and the accessors of the wind, force and water volumes.
 *
 * A physical node acts on what shares a bit with its physical mask. A wind or water volume is a
 * box of the given size around the node, in which things are dragged towards its velocity (in
 * the volume's frame) with its linear damping; a force field is a sphere of the given radius
 * that attracts along its axis and rotates about it.
 *
 * A rigid body asks every physical node whose bounds meet its bound sphere to act on it once per
 * step (update_body, on the thread of the step): the node may add forces, torques or
 * velocities.
 *
 * Rules of use:
 * - Only the accessors exist so far: the kinds act on no body yet. Sizes, radii and dampings
 *   are kept at 0 or above (a value that is not a number becomes 0); the attenuation at 1e-6
 *   or above.
 * - Main thread only, like the other node setters.
 */

#pragma once

#include "math/Vec3.h"
#include "world/Node.h"

class Body;

class Physical : public Node {
public:
    explicit Physical(int type) : Node(type) {}

    void setPhysicalMask(int mask) { physical_mask = mask; }
    int getPhysicalMask() const { return physical_mask; }

    // Acts on a body inside the node's volume for one step of ifps seconds.
    virtual void update_body(Body *, float) {}

protected:
    static float nonNegative(float value) { return value > 0.0f ? value : 0.0f; }

private:
    int physical_mask = 1;
};

// The wind and the water volumes share their accessors.
class PhysicalVolume : public Physical {
public:
    explicit PhysicalVolume(int type) : Physical(type) {}

    void setSize(const vec3 &value) {
        size = vec3(nonNegative(value.x), nonNegative(value.y), nonNegative(value.z));
    }
    const vec3 &getSize() const { return size; }
    void setVelocity(const vec3 &value) { velocity = value; }
    const vec3 &getVelocity() const { return velocity; }
    void setLinearDamping(float value) { linear_damping = nonNegative(value); }
    float getLinearDamping() const { return linear_damping; }

private:
    vec3 size = vec3(1.0f);
    vec3 velocity;
    float linear_damping = 0.0f;
};

class PhysicalWind : public PhysicalVolume {
public:
    PhysicalWind() : PhysicalVolume(PHYSICAL_WIND) {}
};

class PhysicalWater : public PhysicalVolume {
public:
    PhysicalWater() : PhysicalVolume(PHYSICAL_WATER) {}
};

class PhysicalForce : public Physical {
public:
    PhysicalForce() : Physical(PHYSICAL_FORCE) {}

    void setRadius(float value) { radius = nonNegative(value); }
    float getRadius() const { return radius; }
    void setAttenuation(float value) { attenuation = value > 1e-6f ? value : 1e-6f; }
    float getAttenuation() const { return attenuation; }
    void setAttractor(float value) { attractor = value; }
    float getAttractor() const { return attractor; }
    void setRotator(float value) { rotator = value; }
    float getRotator() const { return rotator; }

private:
    float radius = 1.0f;
    float attenuation = 1.0f;
    float attractor = 0.0f;
    float rotator = 0.0f;
};
