/* Shape: a collision shape, and the contacts it finds when swept through the world.
 *
 * A shape has a world transform, a velocity, a collision mask and a restitution. Its collision
 * query sweeps it over one time step along its velocity and reports what it meets. Until bodies
 * exist the world is only the object surfaces: a sweep asks for the nearest surface that the
 * shape's leading point meets, the surfaces taken as for segment hits (PhysicsQueries) with the
 * collision mask.
 *
 * Rules of use:
 * - A scratch shape owned by a caller is never attached to a body; its contacts name no second
 *   shape.
 * - Radius and height are kept at 0 or above; restitution within [0, 1].
 * - Reads the world's index: call it where the index may be read.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

class ObjectBase;
class Shape;

struct ShapeContact {
    vec3 point;
    vec3 normal;
    float time = 0.0f;  // fraction of the step at the touch
    float depth = 0.0f; // penetration depth
    ObjectBase *object = nullptr;
    int surface = -1;
    Shape *shape0 = nullptr;
    Shape *shape1 = nullptr; // the shape hit, null for an object surface
};

class Shape {
public:
    virtual ~Shape() = default;

    void setTransform(const mat4 &value) { transform = value; }
    // Places a shape that belongs to no body at a world position: its transform becomes that
    // translation.
    void setPosition(const vec3 &position);
    const mat4 &getTransform() const { return transform; }
    void setVelocity(const vec3 &value) { velocity = value; }
    const vec3 &getVelocity() const { return velocity; }
    void setCollisionMask(int mask) { collision_mask = mask; }
    int getCollisionMask() const { return collision_mask; }
    void setRestitution(float value);
    float getRestitution() const { return restitution; }

    // Empties the list and fills it with the contacts of a sweep over ifps seconds; 1 when any.
    int getCollision(Vector<ShapeContact> &contacts, float ifps);

protected:
    // How far the shape reaches ahead of its centre along a unit direction.
    virtual float getReach(const vec3 &direction) const = 0;

private:
    mat4 transform;
    vec3 velocity;
    int collision_mask = 1;
    float restitution = 0.5f;
};

class ShapeSphere : public Shape {
public:
    void setRadius(float value) { radius = value > 0.0f ? value : 0.0f; }
    float getRadius() const { return radius; }

protected:
    float getReach(const vec3 &) const override { return radius; }

private:
    float radius = 1.0f;
};

// A capsule along its z axis: the height between the centres of its two caps.
class ShapeCapsule : public Shape {
public:
    void setRadius(float value) { radius = value > 0.0f ? value : 0.0f; }
    float getRadius() const { return radius; }
    void setHeight(float value) { height = value > 0.0f ? value : 0.0f; }
    float getHeight() const { return height; }

protected:
    float getReach(const vec3 &direction) const override;

private:
    float radius = 1.0f;
    float height = 1.0f;
};
