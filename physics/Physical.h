/* Physical: the nodes that act on bodies and particles inside their volume (types 51 to 54),
 * and the accessors of the wind, force and water volumes.
 *
 * A physical node acts on what shares a bit with its physical mask. A wind or water volume is a
 * box of the given size around the node, in which things are dragged towards its velocity (in
 * the volume's frame) with its linear damping; a force field is a sphere of the given radius
 * that pushes away from its centre (or pulls, with a negative attractor) and turns about its
 * Z axis, full at the centre and fading to nothing at the radius.
 *
 * A rigid body or a particle body asks every physical node whose bounds meet its bound sphere to
 * act on it once per step (update_body, on the thread of the body's island): the node adds
 * forces, torques or particle impulses, never a velocity or position itself.
 *
 * Files and states (Physical.cpp): each kind's keys or fields first, then "physical_mask"
 * (written when not 1) or the mask as an int32, then the node's. A value that is not finite is
 * refused with a logged error and the previous one stays.
 *
 * Rules of use:
 * - The wind and water volumes act on no body yet: only their accessors exist. Sizes, radii
 *   and dampings are kept at 0 or above (a value that is not a number becomes 0); the
 *   attenuation at 1e-6 or above.
 * - update_body may run on several workers at once: the force field only reads its settings
 *   there. Its setters are for the main thread while no step runs.
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec3.h"
#include "world/Node.h"

class Body;
class Stream;
class Xml;

class Physical : public Node {
public:
    explicit Physical(int type) : Node(type) {}

    void setPhysicalMask(int mask) { physical_mask = mask; }
    int getPhysicalMask() const { return physical_mask; }

    // Only the kinds clone.
    Node *clone() const override { return nullptr; }
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    // Acts on a body inside the node's volume for one step of ifps seconds.
    virtual void update_body(Body *body, float ifps) = 0;

protected:
    static float nonNegative(float value) { return value > 0.0f ? value : 0.0f; }
    // Whether the masks of the node and the body share a bit.
    int acts_on(const Body *body) const;
    // The physical mask, then the node's copy.
    void copy(Physical *to) const;
    // A float key of the element into value when present: 0 after a logged error when it is
    // not finite (value unchanged).
    int read_float(const Xml *xml, const char *key, float &value) const;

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

    void update_body(Body *, float) override {}
};

class PhysicalWater : public PhysicalVolume {
public:
    PhysicalWater() : PhysicalVolume(PHYSICAL_WATER) {}

    void update_body(Body *, float) override {}
};

class PhysicalForce : public Physical {
public:
    PhysicalForce() : PhysicalForce(1.0f) {}
    explicit PhysicalForce(float radius);
    ~PhysicalForce() override;

    // Also the bounds: a sphere of the radius around the node.
    void setRadius(float value);
    float getRadius() const { return radius; }
    void setAttenuation(float value) { attenuation = value > 1e-6f ? value : 1e-6f; }
    float getAttenuation() const { return attenuation; }
    void setAttractor(float value) { attractor = value; }
    float getAttractor() const { return attractor; }
    void setRotator(float value) { rotator = value; }
    float getRotator() const { return rotator; }

    // The field at a world point, for a field of inverse radius iradius: radial (attractor)
    // and about the node's Z axis (rotator), zero at the centre and from the radius on.
    vec3 getForce(const vec3 &point, float iradius) const;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    // A rigid body takes the field at its centre of mass as a force, every particle of a rope or
    // cloth the field at its position times ifps as an impulse; other bodies nothing.
    void update_body(Body *body, float ifps) override;

private:
    float radius = 1.0f;
    float attenuation = 1.0f;
    float attractor = 0.0f;
    float rotator = 0.0f;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
