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
 * - Sizes, radii, thresholds, densities and dampings are kept at 0 or above (a value that is
 *   not a number becomes 0); the attenuation at 1e-6 or above.
 * - update_body may run on several workers at once: the wind and the force field only read
 *   their settings there, the water appends its contacts under its lock. The setters and the
 *   node update are for the main thread while no step runs.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "world/Node.h"

class Body;
class BodyCloth;
class BodyRigid;
class Shape;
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
    // The same for a key of three floats (taken only when it holds three).
    int read_vector(const Xml *xml, const char *key, vec3 &value) const;
    // Written when a component differs from fallback by 1e-6 or more.
    static void write_vector(Xml *xml, const char *key, const vec3 &value, float fallback);

private:
    int physical_mask = 1;
};

/* The wind and the water volumes: a box of the size around the node, its velocity in the node's
 * space, and the drag steps both share. A rigid body's enabled shapes are dragged at their
 * centres of mass by their cross-sections towards the velocity, and braked in their turning,
 * each by a weight (0 to 1) the kind gives; the sums are limited so that one step cannot carry
 * the body past the volume's velocity, nor turn it back. A cloth's triangles are dragged by
 * their areas along their normals, each by the kind's triangle weight.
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

    // The drag steps with the dampings given, shared with the water body: one shape's drag at
    // its world centre of mass c with weight s, added to the sums; the sums limited for a step
    // of ifps and added to the body, giving the limited force.
    static void drag_shape(const BodyRigid *body, const Shape *shape, const vec3 &c, float s,
                           const vec3 &world_velocity, float linear_damping, float angular_damping,
                           vec3 &force, vec3 &torque);
    static vec3 apply_drag(BodyRigid *body, const vec3 &world_velocity, vec3 force, vec3 torque,
                           float ifps);

protected:
    // After the size changed (the bounds are set).
    virtual void size_changed() {}
    // How much a cloth triangle of these corners is dragged.
    virtual float triangle_weight(const vec3 &p0, const vec3 &p1, const vec3 &p2) const = 0;
    // One shape's drag with the volume's dampings.
    void drag_shape(const BodyRigid *body, const Shape *shape, const vec3 &c, float s,
                    const vec3 &world_velocity, vec3 &force, vec3 &torque) const {
        drag_shape(body, shape, c, s, world_velocity, linear_damping, angular_damping, force,
                   torque);
    }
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
    float triangle_weight(const vec3 &p0, const vec3 &p1, const vec3 &p2) const override {
        return get_weight(p1) + get_weight(p0) + get_weight(p2);
    }

private:
    vec3 threshold;
};

/* PhysicalWater: the volume filled with water. Its surface is the face whose inward normal
 * points most along gravity, chosen again in every node update (none before the first). A rigid
 * body's shapes float by the volume under the surface and are dragged by the submerged share;
 * a cloth's triangles wholly inside are dragged without a weight. Every rigid body the water
 * drags records a contact; the node update publishes the contacts of the steps since the last
 * one, and its spark particle children splash at those fast enough.
 * Files and states: "size", "velocity", "density", "linear_damping", "angular_damping" (the
 * defaults 1, 0, 1, 1, 1 are not written); contacts are not saved.
 */
class PhysicalWater : public PhysicalVolume {
public:
    struct Contact {
        vec3 point;
        vec3 velocity;
        vec3 force;
        float depth;
        Body *body;
        int body_id;
    };

    PhysicalWater() : PhysicalWater(vec3(1.0f)) {}
    explicit PhysicalWater(const vec3 &size);
    ~PhysicalWater() override;

    void setDensity(float value) { density = nonNegative(value); }
    float getDensity() const { return density; }
    // The face index 0 to 5 of the surface, -1 before the first update.
    int getSurface() const { return surface; }
    const vec4 &getPlane(int num) const { return planes[num]; }

    // The published contacts. An index outside them is logged and answers zero; the body is
    // null once it has been deleted.
    int getNumContacts() const { return contacts.size(); }
    vec3 getContactPoint(int num) const;
    vec3 getContactVelocity(int num) const;
    vec3 getContactForce(int num) const;
    float getContactDepth(int num) const;
    Body *getContactBody(int num) const;

    void update(float ifps) override;
    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    void transform_changed() override;

    void update_body(Body *body, float ifps) override;

protected:
    void size_changed() override { update_planes(); }
    float triangle_weight(const vec3 &p0, const vec3 &p1, const vec3 &p2) const override;

private:
    void update_planes();
    int check_contact(const char *function, int num) const;

    SpinLock lock;
    float density = 1.0f;
    int surface = -1;
    vec4 planes[6];
    Vector<Contact> pending;
    Vector<Contact> contacts;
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
