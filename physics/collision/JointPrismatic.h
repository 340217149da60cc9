/* JointPrismatic: a slider. The two bodies keep their relative orientation and move relative to
 * each other only along an axis fixed in body0, with damping, a limit, a motor and a spring
 * along it (JointLinearSettings: the motor is on with a force above 0, the spring with a spring
 * above 0, the limit with either end set).
 *
 * Each body holds a joint frame, as for the fixed joint (rotation0, rotation1; the error of the
 * orientation is body0's rotation since its frame was set relative to body1's). The two linear
 * directions across the axis and the three angular ones are one 5x5 block system per iteration,
 * warm started from the impulses accumulated since the last reset (the linear ones in the basis
 * across the axis, which travels with them in the states). Before the block the anchors are
 * moved to their common place along the axis, so their separation along it gives no bias: only
 * the limit and the spring act along the axis, and they measure the distance as body0's anchor
 * minus body1's along it. The single rows run before the block: motor, spring, damping, limit.
 *
 * File keys "axis_0", "rotation_0", "rotation_1" (always), then the linear settings where they
 * differ from a new joint's; the state holds the axis, the frames, the seven settings, the basis
 * and the impulses, the island scene state the basis and the impulses.
 *
 * Rules of use: as Joint's. A zero axis is stored as zero (the basis across it is then a fixed
 * one). The frames follow JointFixed's rules; files and states holding a frame without an
 * orthonormal form are refused.
 */

#pragma once

#include "math/MathConstants.h"
#include "physics/collision/Joint.h"
#include "physics/collision/JointSettings.h"

class JointPrismatic : public Joint, public JointLinearSettings {
public:
    JointPrismatic();
    JointPrismatic(Body *body0, Body *body1);
    JointPrismatic(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis);

    void setAxis0(const vec3 &axis);
    const vec3 &getAxis0() const { return axis0; }
    void setWorldAxis(const vec3 &axis);
    vec3 getWorldAxis() const;

    void setRotation0(const mat3 &m);
    const mat3 &getRotation0() const { return rotation0; }
    void setRotation1(const mat3 &m);
    const mat3 &getRotation1() const { return rotation1; }
    void setWorldRotation(const mat3 &r);
    mat3 getWorldRotation() const;

    // The relative velocity of the centres of mass along the axis, and the distance of the
    // anchors along it, body0's minus body1's; 0 without both bodies.
    float getCurrentLinearVelocity() const;
    float getCurrentLinearDistance() const;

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
    // The five right-hand sides of the block: along t1 and t2, then the three angular ones.
    void get_rhs(float rhs[5]) const;
    vec3 get_linear_impulse() const;

    vec3 axis0;
    mat3 rotation0 = mat3_identity;
    mat3 rotation1 = mat3_identity;
    quat rotation0_inverse = quat_identity;
    quat rotation1_inverse = quat_identity;
    vec3 world_axis;
    float damping_factor = 0.0f;
    mat3 linear_mass = mat3_identity;
    // Rows t1, t2 and zero; its transpose has them as columns.
    mat3 basis = mat3_identity;
    mat3 basis_transposed = mat3_identity;
    vec3 linear_bias;
    vec3 angular_bias;
    float linear_impulse[2] = {};
    vec3 angular_impulse;
    Block block;
};
