/* JointBall: a ball and socket, keeping the anchors at one world point and leaving the rotation
 * free, with damping of the relative spin, a cone limit on the axes fixed in each body and a
 * twist limit about their common axis.
 *
 * The point is one 3x3 system per iteration, warm started from the impulse accumulated since
 * the last reset; the damping and the limits are single rows without accumulation, run before
 * the point in that order. The cone limit keeps 180 degrees minus the angle between the two
 * world axes at or above the limit angle (0 turns it off), so a limit angle L lets the axes
 * bend up to 180 - L degrees. The twist limit keeps the twist about the common axis, relative to
 * the twist when the axes were set (angular_offset), within [from, to]; it is on only when both
 * ends are set (from not -180 and to not 180).
 *
 * File keys "axis_0", "axis_1" (always), "angular_damping", "angular_limit_angle",
 * "angular_limit_from", "angular_limit_to", "angular_offset" (where they differ from a new
 * joint's); setting the axes recomputes the offset from the bodies then attached, and a stored
 * offset replaces it. The state holds the axes, the five settings and the point's impulse; the
 * island scene state the impulse.
 *
 * Rules of use: as Joint's. A zero axis is stored as zero. Setters keep the current value for
 * an argument that is not finite.
 */

#pragma once

#include "math/MathConstants.h"
#include "physics/collision/Joint.h"

class JointBall : public Joint {
public:
    JointBall();
    JointBall(Body *body0, Body *body1);
    JointBall(Body *body0, Body *body1, const vec3 &anchor);
    JointBall(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis);

    void setAxis0(const vec3 &axis);
    const vec3 &getAxis0() const { return axis0; }
    void setAxis1(const vec3 &axis);
    const vec3 &getAxis1() const { return axis1; }
    void setWorldAxis(const vec3 &axis);
    vec3 getWorldAxis() const { return get_world_axis(axis0, axis1); }

    void setAngularDamping(float damping);
    float getAngularDamping() const { return angular_damping; }
    void setAngularLimitAngle(float angle);
    float getAngularLimitAngle() const { return angular_limit_angle; }
    void setAngularLimitFrom(float from);
    float getAngularLimitFrom() const { return angular_limit_from; }
    void setAngularLimitTo(float to);
    float getAngularLimitTo() const { return angular_limit_to; }
    float getAngularOffset() const { return angular_offset; }

    const vec3 &getLinearImpulse() const { return linear_impulse; }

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
    void update_flags();
    vec3 get_rhs() const;

    vec3 axis0;
    vec3 axis1;
    float angular_damping = 0.0f;
    float angular_limit_angle = 0.0f;
    float angular_limit_from = -180.0f;
    float angular_limit_to = 180.0f;
    float angular_offset = 0.0f;
    unsigned char damping_enabled = 0;
    unsigned char cone_limit_enabled = 0;
    unsigned char twist_limit_enabled = 0;
    float damping_factor = 0.0f;
    mat3 linear_mass = mat3_identity;
    mat3 angular_mass = mat3_identity;
    vec3 linear_bias;
    vec3 linear_impulse;
};
