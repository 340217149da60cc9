/* JointCylindrical: lets two bodies slide along and turn about one common axis, keeping the
 * bodies' axes aligned and the anchors on one line along them, with damping, a limit, a motor
 * and a spring for each of the two motions (JointLinearSettings along the axis, in distances;
 * JointAngularSettings about it, in degrees relative to the twist between the bodies when the
 * axes were set, angular_offset).
 *
 * The two linear and the two angular directions across the axis are one 4x4 block system per
 * iteration, warm started from the impulses accumulated since the last reset (both in the basis
 * across the axis, which travels with them in the states). Before the block the anchors are
 * moved to their common place along the axis, so their separation along it gives no bias. The
 * single rows run before the block, in the order: linear motor, angular motor, linear spring,
 * angular spring, linear damping, angular damping, linear limit, angular limit. The rows and the
 * basis use body0's axis; getWorldAxis and the current values use the mean of both bodies' axes.
 *
 * File keys "axis_0", "axis_1" (always), then the linear and the angular settings where they
 * differ from a new joint's; setting the axes recomputes the offset from the bodies then
 * attached, and a stored offset replaces it. The state holds the axes, the fifteen settings, the
 * basis and the impulses; the island scene state the basis and the impulses.
 *
 * Rules of use: as Joint's. A zero axis is stored as zero (the basis across it is then a fixed
 * one).
 */

#pragma once

#include "math/MathConstants.h"
#include "physics/collision/Joint.h"
#include "physics/collision/JointSettings.h"

class JointCylindrical : public Joint, public JointLinearSettings, public JointAngularSettings {
public:
    JointCylindrical();
    JointCylindrical(Body *body0, Body *body1);
    JointCylindrical(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis);

    void setAxis0(const vec3 &axis);
    const vec3 &getAxis0() const { return axis0; }
    void setAxis1(const vec3 &axis);
    const vec3 &getAxis1() const { return axis1; }
    void setWorldAxis(const vec3 &axis);
    vec3 getWorldAxis() const { return get_world_axis(axis0, axis1); }

    // Along the axis: the relative velocity of the centres of mass and the distance of the
    // anchors, body0's minus body1's; about it: the relative spin (radians per second) and the
    // angle (degrees, within (-180, 180)) of body0 against body1. 0 without both bodies.
    float getCurrentLinearVelocity() const;
    float getCurrentLinearDistance() const;
    float getCurrentAngularVelocity() const;
    float getCurrentAngularAngle() const;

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
    enum {
        NUM_LINEAR = JointLinearSettings::NUM_SETTINGS,
        NUM_SETTINGS = NUM_LINEAR + int(JointAngularSettings::NUM_SETTINGS),
    };

    void init(const vec3 &anchor, const vec3 &axis);
    void get_settings(float values[NUM_SETTINGS]) const;
    void set_settings(const float values[NUM_SETTINGS]);
    void set_basis(const mat3 &m);
    // The four right-hand sides of the block: linear along t1 and t2, then angular.
    void get_rhs(float rhs[4]) const;

    vec3 axis0;
    vec3 axis1;
    vec3 world_axis;
    float linear_damping_factor = 0.0f;
    float angular_damping_factor = 0.0f;
    mat3 linear_mass = mat3_identity;
    mat3 angular_mass = mat3_identity;
    // Rows t1, t2 and zero; its transpose has them as columns.
    mat3 basis = mat3_identity;
    mat3 basis_transposed = mat3_identity;
    vec3 linear_bias;
    vec3 angular_bias;
    float linear_impulse[2] = {};
    float angular_impulse[2] = {};
    Block block;
};
