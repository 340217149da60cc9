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
 * - The water volume acts on no body yet: only its accessors exist. Sizes, radii, thresholds
 *   and dampings are kept at 0 or above (a value that is not a number becomes 0); the
 *   attenuation at 1e-6 or above.
 * - update_body may run on several workers at once: the wind and the force field only read
 *   their settings there. The setters are for the main thread while no step runs.
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec3.h"
#include "world/Node.h"

class Body;
class BodyCloth;
class BodyRigid;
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

/* The wind and the water volumes: a box of the size around the node, its velocity in the node's
 * space, and the drag steps both share. A rigid body's enabled shapes are dragged at their
 * centres of mass by their cross-sections towards the velocity, and braked in their turning; a
 * cloth's triangles by their areas along their normals. Every point is weighted by the kind's
 * drag_weight (0 to 1), and the force and torque are limited so that one step cannot carry the
 * body past the volume's velocity, nor turn it back.
 */
class PhysicalVolume : public Physical {
public:
    explicit PhysicalVolume(int type, const vec3 &size = vec3(1.0f));

    // Also the bounds, the box around the node.
    void setSize(const vec3 &value);
    const vec3 &getSize() const { return size; }
    void setVelocity(const vec3 &value) { velocity = value; }
    const vec3 &getVelocity() const { return velocity; }
    void setLinearDamping(float value) { linear_damping = nonNegative(value); }
    float getLinearDamping() const { return linear_damping; }
    void setAngularDamping(float value) { angular_damping = nonNegative(value); }
    float getAngularDamping() const { return angular_damping; }

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }

protected:
    // How much a world point is dragged, 0 to 1.
    virtual float drag_weight(const vec3 &point) const = 0;
    // The drag steps towards the world velocity of the volume, for one step of ifps seconds.
    void drag_shapes(BodyRigid *body, const vec3 &world_velocity, float ifps) const;
    void drag_triangles(BodyCloth *cloth, const vec3 &world_velocity, float ifps) const;

private:
    vec3 size = vec3(1.0f);
    vec3 velocity;
    float linear_damping = 0.0f;
    float angular_damping = 0.0f;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};

/* PhysicalWind: the volume as a wind. Its weight is 1 inside the box and 0 outside, fading to 0
 * over the threshold (per local axis, inward from the faces; 1e-6 or less means no fade).
 * Files and states: "size", "threshold", "velocity" (three floats each, written where a
 * component differs from the default by 1e-6 or more), "linear_damping", "angular_damping"; a
 * negative threshold read from a file is kept, through setThreshold it becomes 0.
 */
class PhysicalWind : public PhysicalVolume {
public:
    PhysicalWind() : PhysicalWind(vec3(1.0f)) {}
    explicit PhysicalWind(const vec3 &size);
    ~PhysicalWind() override;

    void setThreshold(const vec3 &value) {
        threshold = vec3(nonNegative(value.x), nonNegative(value.y), nonNegative(value.z));
    }
    const vec3 &getThreshold() const { return threshold; }
    // The weight of a world point.
    float get_weight(const vec3 &point) const;

    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    // Rigid bodies by their shapes, cloths by their triangles; other bodies are left alone.
    void update_body(Body *body, float ifps) override;

protected:
    float drag_weight(const vec3 &point) const override { return get_weight(point); }

private:
    vec3 threshold;
};

class PhysicalWater : public PhysicalVolume {
public:
    PhysicalWater() : PhysicalVolume(PHYSICAL_WATER) {}

    void update_body(Body *, float) override {}

protected:
    float drag_weight(const vec3 &) const override { return 0.0f; }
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
