/* JointSuspension: joins a wheel (body1) to a chassis (body0). The wheel's anchor moves relative
 * to the chassis only along the suspension axis, fixed in the chassis, with a spring, a damper
 * and a limit along it; the wheel turns relative to the chassis only about its axle, with a
 * motor and a damper about it.
 *
 * The two linear directions across the suspension axis and the two angular ones across the axle
 * are one 4x4 block system per iteration, warm started from the impulses accumulated since the
 * last reset (each in its basis across its axis, which travel with them in the states). The
 * single rows run before the block: axle motor (on with a torque above 0), spring (on with a
 * spring above 0: a new suspension's spring is 1, with the rest distance 0), suspension damping,
 * axle damping, suspension limit (on with either end set; not clamped). The rows and the bases
 * use the axes in the chassis' frame (axis00, axis10); getWorldAxis1 and the current spin use
 * the mean of the chassis' and the wheel's axles. The spring, the limit and the distance measure
 * the chassis' anchor minus the wheel's along the suspension axis: the suspension grows when
 * the chassis moves up the axis away from the wheel.
 *
 * File keys "axis_00", "axis_10", "axis_11" (always), then the settings where they differ from
 * a new joint's; the state holds the axes, the eight settings, both bases and the impulses; the
 * island scene state both bases and the impulses.
 *
 * Rules of use: as Joint's. A zero axis is stored as zero (the bases across it are then fixed
 * ones). Setters keep the current value for an argument that is not finite.
 */

#pragma once

#include "math/MathConstants.h"
#include "physics/collision/JointAxle.h"

class JointSuspension : public JointAxle {
public:
    JointSuspension();
    JointSuspension(Body *body0, Body *body1);
    JointSuspension(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis0,
                    const vec3 &axis1);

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

    // The distance of the anchors along the suspension axis, body0's minus body1's, and the
    // relative spin about the axle (radians per second); 0 without both bodies.
    float getCurrentLinearDistance() const;
    float getCurrentAngularVelocity() const;

    const mat3 &getLinearBasis() const { return linear_basis; }
    const mat3 &getAngularBasis() const { return angular_basis; }
    const mat3 &getLinearMass() const { return linear_mass; }
    const mat3 &getAngularMass() const { return angular_mass; }

    void reset() override;
    void solve_begin(float ifps) override;
    void solve_prepare(float ifps) override;
    void solve_iteration(float ifps) override;
    void renderVisualizer(const vec4 &color) const override;
    Joint *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int save_scene(Stream &stream) const override;
    int restore_scene(Stream &stream) override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    enum { NUM_SETTINGS = 8 };

    void init(const vec3 &anchor, const vec3 &axis0, const vec3 &axis1);
    // The settings in their saved order and back (the distance and the velocity as given).
    void get_settings(float values[NUM_SETTINGS]) const;
    void set_settings(const float values[NUM_SETTINGS]);
    void set_bases(const mat3 &linear, const mat3 &angular);
    // The four right-hand sides of the block: linear along t1 and t2, then angular along u1
    // and u2.
    void get_rhs(float rhs[4]) const;
    vec3 get_linear_impulse() const;
    vec3 get_angular_impulse() const;

    float linear_damping = 0.0f;
    float linear_limit_from = -1e9f;
    float linear_limit_to = 1e9f;
    float linear_distance = 0.0f;
    float linear_spring = 1.0f;
    float angular_damping = 0.0f;
    float angular_velocity = 0.0f;
    float angular_torque = 0.0f;
    unsigned char linear_damping_enabled = 0;
    unsigned char linear_limit_enabled = 0;
    unsigned char linear_spring_enabled = 1;
    unsigned char angular_damping_enabled = 0;
    unsigned char angular_motor_enabled = 0;
    vec3 world_axis0;
    vec3 world_axis1;
    float linear_damping_factor = 0.0f;
    float angular_damping_factor = 0.0f;
    mat3 linear_mass = mat3_identity;
    mat3 angular_mass = mat3_identity;
    // Rows t1, t2 and zero across the suspension axis, u1, u2 and zero across the axle; their
    // transposes have them as columns.
    mat3 linear_basis = mat3_identity;
    mat3 linear_basis_transposed = mat3_identity;
    mat3 angular_basis = mat3_identity;
    mat3 angular_basis_transposed = mat3_identity;
    vec3 linear_bias;
    vec3 angular_bias;
    float linear_impulse[2] = {};
    float angular_impulse[2] = {};
    Block block;
};
