/* JointHinge: lets two bodies turn about one common axis, keeping the anchors together and the
 * bodies' axes aligned, with a motor, a spring, damping and a limit for the turn about the axis.
 *
 * The point and the two angular directions across the axis are one 5x5 block system per
 * iteration, warm started from the impulses accumulated since the last reset (the angular ones
 * in the basis across the axis, which travels with them in the states). The turn about the axis
 * is driven by single rows, before the block: the motor (on with a torque above 0: it drives the
 * relative spin about the axis, in radians per second, to angular_velocity), the spring (on
 * with a spring above 0: it pulls the angle to angular_angle), the damping and the limit (on
 * with either end set). Angles are degrees relative to the twist between the bodies when the
 * axes were set (angular_offset): a hinge made between two bodies at rest reads the angle 0.
 *
 * File keys "axis_0", "axis_1" (always), "angular_damping", "angular_limit_from",
 * "angular_limit_to", "angular_velocity", "angular_torque", "angular_angle", "angular_spring",
 * "angular_offset" (where they differ from a new joint's); setting the axes recomputes the
 * offset from the bodies then attached, and a stored offset replaces it. The state holds the
 * axes, the eight settings, the basis and the impulses; the island scene state the basis and
 * the impulses.
 *
 * Rules of use: as Joint's. A zero axis is stored as zero (the basis across it is then a fixed
 * one). Setters keep the current value for an argument that is not finite.
 */

#pragma once

#include "math/MathConstants.h"
#include "physics/collision/Joint.h"
#include "physics/collision/JointSettings.h"

class JointHinge : public Joint, public JointAngularSettings {
public:
    JointHinge();
    JointHinge(Body *body0, Body *body1);
    JointHinge(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis);

    void setAxis0(const vec3 &axis);
    const vec3 &getAxis0() const { return axis0; }
    void setAxis1(const vec3 &axis);
    const vec3 &getAxis1() const { return axis1; }
    void setWorldAxis(const vec3 &axis);
    vec3 getWorldAxis() const { return get_world_axis(axis0, axis1); }

    // The relative spin about the axis (radians per second) and the angle (degrees, within
    // (-180, 180)) of body0 against body1; 0 without both bodies.
    float getCurrentAngularVelocity() const;
    float getCurrentAngularAngle() const;

    const vec3 &getLinearImpulse() const { return linear_impulse; }
    const mat3 &getBasis() const { return basis; }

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
    void init(const vec3 &anchor, const vec3 &axis);
    void set_basis(const mat3 &m);
    // The five right-hand sides of the block: the point, then along t1 and t2.
    void get_rhs(float rhs[5]) const;
    vec3 get_angular_impulse() const;

    vec3 axis0;
    vec3 axis1;
    vec3 world_axis;
    float damping_factor = 0.0f;
    mat3 angular_mass = mat3_identity;
    // Rows t1, t2 and zero; its transpose has them as columns.
    mat3 basis = mat3_identity;
    mat3 basis_transposed = mat3_identity;
    vec3 linear_bias;
    vec3 angular_bias;
    vec3 linear_impulse;
    float angular_impulse[2] = {};
    Block block;
};
