/* JointWheel: a ray-cast wheel. Body0 is the chassis, body1 the wheel body, both rigid bodies;
 * without both the joint does nothing in the solver.
 *
 * No constraint rows hold the wheel. Each step's preparation casts a ray along the suspension
 * axis (axis00, in the chassis' frame) from the top of the wheel at rest to its bottom, leaving
 * out the objects of both bodies, and keeps the nearest contact with its friction (the shape's,
 * else the surface property's "friction" parameter, else 1). Every solver iteration then pushes
 * the chassis at the wheel centre with the suspension force (spring times compression, plus the
 * damping of the compression's change) and the tyre forces along and across the rolling
 * direction, from the slip ratio and the slip angle, capped by the friction and faded out below
 * the threshold of slip speed; it brakes and drives the wheel's own spin (inertia mass times
 * radius squared over two). The end of the step places the wheel body on the suspension at the
 * compression (clamped by the limits, which act only there), turned by the accumulated spin
 * angle, moving with the chassis.
 *
 * The solver calls each iteration with its full impulse: the forces are not divided by the
 * number of calls in a step, so a world is tuned for its iteration count.
 *
 * File keys "intersection_mask" (not 1), "axis_00", "axis_10", "axis_11" (always), the sixteen
 * settings where they differ from a new joint's and "wheel_transform" (sixteen floats, when not
 * the identity); the state holds the mask, the axes, the settings, the wheel transform and the
 * five current values (compression, spin, spin angle, slip ratio, slip angle); the island
 * scene state is the base's.
 *
 * Rules of use: as Joint's. Settings of at least 0 store 0 for a value below it. Setters keep
 * the current value for an argument that is not finite; files and states holding one are
 * refused. A wheel whose inertia is 0 (mass or radius 0) keeps its spin.
 */

#pragma once

#include "math/MathConstants.h"
#include "physics/collision/JointAxle.h"

class ObjectBase;
class Shape;

class JointWheel : public JointAxle {
public:
    JointWheel();
    JointWheel(Body *body0, Body *body1);
    JointWheel(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis0,
               const vec3 &axis1);

    void setIntersectionMask(int mask) { intersection_mask = mask; }
    int getIntersectionMask() const { return intersection_mask; }

    // The axle as the suspension's; also takes the wheel body's rotation relative to the
    // chassis as its rest rotation.
    void setWorldAxis1(const vec3 &axis);

    void setLinearDamping(float damping);
    float getLinearDamping() const { return linear_damping; }
    void setLinearLimitFrom(float from);
    float getLinearLimitFrom() const { return linear_limit_from; }
    void setLinearLimitTo(float to);
    float getLinearLimitTo() const { return linear_limit_to; }
    void setLinearDistance(float distance);
    float getLinearDistance() const { return linear_distance; }
    void setLinearSpring(float spring);
    float getLinearSpring() const { return linear_spring; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return angular_damping; }
    void setAngularVelocity(float velocity);
    float getAngularVelocity() const { return angular_velocity; }
    void setAngularTorque(float torque);
    float getAngularTorque() const { return angular_torque; }
    void setTangentAngle(float angle);
    float getTangentAngle() const { return tangent_angle; }
    void setTangentFriction(float friction);
    float getTangentFriction() const { return tangent_friction; }
    void setBinormalAngle(float angle);
    float getBinormalAngle() const { return binormal_angle; }
    void setBinormalFriction(float friction);
    float getBinormalFriction() const { return binormal_friction; }
    void setWheelThreshold(float threshold);
    float getWheelThreshold() const { return wheel_threshold; }
    void setWheelMass(float mass);
    float getWheelMass() const { return wheel_mass; }
    void setWheelRadius(float radius);
    float getWheelRadius() const { return wheel_radius; }
    void setWheelWidth(float width);
    float getWheelWidth() const { return wheel_width; }
    // The wheel body's rest rotation relative to the chassis.
    const mat4 &getWheelTransform() const { return wheel_transform; }

    // The compression of the suspension and the spin (radians per second), as the solver left
    // them or as set; the slip ratio (percent) and angle (degrees) of the last iteration; the
    // accumulated spin angle (degrees).
    void setCurrentLinearDistance(float distance);
    float getCurrentLinearDistance() const { return current_linear_distance; }
    void setCurrentAngularVelocity(float velocity);
    float getCurrentAngularVelocity() const { return current_angular_velocity; }
    float getCurrentSlipRatio() const { return current_slip_ratio; }
    float getCurrentSlipAngle() const { return current_slip_angle; }
    float getWheelAngle() const { return wheel_angle; }

    // The contact of the last ray: the ray's end, the suspension axis, no object, when it hit
    // nothing.
    const vec3 &getContactPoint() const { return contact_point; }
    const vec3 &getContactNormal() const { return contact_normal; }
    float getContactFriction() const { return contact_friction; }
    Shape *getContactShape() const { return contact_shape; }
    // The world's view of the hit object (a scene object is an Object).
    ObjectBase *getContactObject() const { return contact_object; }
    int getContactSurface() const { return contact_surface; }

    void solve_prepare(float ifps) override;
    void solve_iteration(float ifps) override;
    void solve_end(float ifps) override;
    void renderVisualizer(const vec4 &color) const override;
    Joint *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    enum { NUM_SETTINGS = 16, NUM_CURRENT = 5 };

    void init(const vec3 &anchor, const vec3 &axis0, const vec3 &axis1);
    // The settings in their saved order and back (the distance and the velocity as given).
    void get_settings(float values[NUM_SETTINGS]) const;
    void set_settings(const float values[NUM_SETTINGS]);
    // The ray's contact: the shape's friction, else the hit surface's "friction" parameter.
    void set_contact(ObjectBase *object, Shape *shape, const vec3 &end);
    float get_inertia() const { return wheel_radius * (wheel_radius * 0.5f) * wheel_mass; }

    int intersection_mask = 1;
    float linear_damping = 0.0f;
    float linear_limit_from = -1e9f;
    float linear_limit_to = 1e9f;
    float linear_distance = 0.0f;
    float linear_spring = 1.0f;
    float angular_damping = 0.0f;
    float angular_velocity = 0.0f;
    float angular_torque = 0.0f;
    float tangent_angle = 1.0f;
    float tangent_friction = 1.0f;
    float binormal_angle = 1.0f;
    float binormal_friction = 1.0f;
    float wheel_threshold = 1.0f;
    float wheel_mass = 1.0f;
    float wheel_radius = 1.0f;
    float wheel_width = 1.0f;
    mat4 wheel_transform = mat4_identity;
    float current_linear_distance = 0.0f;
    float current_angular_velocity = 0.0f;
    float wheel_angle = 0.0f;
    float current_slip_ratio = 0.0f;
    float current_slip_angle = 0.0f;
    vec3 world_axis0;
    vec3 world_axis1;
    vec3 contact_point;
    vec3 contact_normal;
    float contact_friction = 0.0f;
    Shape *contact_shape = nullptr;
    ObjectBase *contact_object = nullptr;
    int contact_surface = -1;
};
