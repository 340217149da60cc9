/* JointRail: keeps body0 on a track, the spline of a rail body (body1, a BodyRail).
 *
 * Each step body0's anchor is held on the spline at the point closest to it (two linear
 * directions across the spline's tangent there) and body0's orientation at a fixed rotation
 * relative to the spline's orientation at that point (all three angular directions): the five
 * directions are one block system per iteration, warm started from the impulses accumulated
 * since the last reset. Along the tangent body0 slides freely, with a motor (on with a force
 * above 0; a positive velocity drives it from the closest segment's first point towards its
 * second) and damping before the block. The rail has no rigid part: only body0 takes impulses.
 *
 * rotation0 is the held rotation: setWorldRotation with r holds body0's current rotation times
 * r; the body then keeps that rotation relative to the spline's orientation, as if the spline's
 * orientation were the identity when it was set. It belongs to the joint as it was made: a
 * clone, a loaded joint and a restored one hold the rotation their constructor set.
 *
 * The joint solves nothing without a rail of at least two points, and nothing before its first
 * preparation with one. The softness term is left out while body0 has no mass.
 *
 * File keys "linear_damping", "linear_velocity", "linear_force" (where not 0); "rotation_0"
 * (twelve floats), which earlier files hold, is still read. The state holds the three settings;
 * the island scene state is empty.
 *
 * Rules of use: as Joint's. Setters keep the current value for an argument that is not finite;
 * a rotation without an orthonormal form is not taken; files and states holding either are
 * refused.
 */

#pragma once

#include "math/MathConstants.h"
#include "physics/collision/Joint.h"

class BodyRail;

class JointRail : public Joint {
public:
    JointRail();
    JointRail(Body *body0, Body *body1);
    JointRail(Body *body0, Body *body1, const vec3 &anchor);

    void setRotation0(const mat3 &m);
    const mat3 &getRotation0() const { return rotation0; }
    void setWorldRotation(const mat3 &r);
    mat3 getWorldRotation() const;

    void setLinearDamping(float damping);
    float getLinearDamping() const { return linear_damping; }
    void setLinearVelocity(float velocity);
    float getLinearVelocity() const { return linear_velocity; }
    void setLinearForce(float force);
    float getLinearForce() const { return linear_force; }
    // Body0's velocity along the spline's tangent; 0 without its rigid part.
    float getCurrentLinearVelocity() const;

    // The closest segment and parameter of the last step, and the tangent there.
    int getSegment() const { return segment; }
    float getParameter() const { return parameter; }
    const vec3 &getWorldAxis() const { return world_axis; }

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
    // The rail body with a spline of at least two points, else null.
    BodyRail *get_rail() const;
    // The five right-hand sides of the block: linear along t1 and t2, then angular.
    void get_rhs(float rhs[5]) const;
    vec3 get_linear_impulse() const;

    mat3 rotation0 = mat3_identity;
    quat rotation0_inverse = quat_identity;
    float linear_damping = 0.0f;
    float linear_velocity = 0.0f;
    float linear_force = 0.0f;
    unsigned char linear_damping_enabled = 0;
    unsigned char linear_motor_enabled = 0;
    // The step found a rail: the preparation and the iterations run.
    unsigned char active = 0;
    // The block was built at least once.
    unsigned char prepared = 0;
    int segment = 0;
    float parameter = 0.0f;
    vec3 world_axis;
    float linear_damping_factor = 0.0f;
    mat3 linear_mass = mat3_identity;
    mat3 basis = mat3_identity;
    mat3 basis_transposed = mat3_identity;
    vec3 linear_bias;
    vec3 angular_bias;
    float linear_impulse[2] = {};
    vec3 angular_impulse;
    Block block;
};
