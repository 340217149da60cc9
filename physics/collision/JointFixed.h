/* JointFixed: welds two bodies together, keeping the anchors at one world point and the bodies
 * at a fixed relative orientation.
 *
 * Each body holds a joint frame (rotation0, rotation1; setWorldRotation with r gives body0 its
 * rotation times r, body1 likewise); the error of the orientation is the rotation of body0 since
 * its frame was set relative to that of body1. All six relative degrees of freedom are solved
 * together in one block system per iteration, warm started from the impulses accumulated since
 * the last reset (the warm start's impulse takes the breaking test too).
 *
 * File keys "rotation_0" and "rotation_1" (twelve floats: the three columns with a padding value
 * each), read through the setters, so a skewed matrix is orthonormalised; the state holds the
 * rotations and the impulses, the island scene state the impulses.
 *
 * Rules of use: as Joint's. The rotations stay orthonormal (column 0 keeps its direction); a
 * matrix holding a value that is not finite, or without an orthonormal form (a zero first column,
 * parallel first two), is not taken, and files and states holding one are refused.
 */

#pragma once

#include "math/MathConstants.h"
#include "physics/collision/Joint.h"

class JointFixed : public Joint {
public:
    JointFixed();
    JointFixed(Body *body0, Body *body1);
    JointFixed(Body *body0, Body *body1, const vec3 &anchor);

    void setRotation0(const mat3 &m);
    const mat3 &getRotation0() const { return rotation0; }
    void setRotation1(const mat3 &m);
    const mat3 &getRotation1() const { return rotation1; }
    void setWorldRotation(const mat3 &r);
    mat3 getWorldRotation() const;

    const vec3 &getLinearImpulse() const { return linear_impulse; }
    const vec3 &getAngularImpulse() const { return angular_impulse; }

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
    // The six right-hand sides of the block: linear, then angular.
    void get_rhs(float rhs[6]) const;

    mat3 rotation0 = mat3_identity;
    mat3 rotation1 = mat3_identity;
    quat rotation0_inverse = quat_identity;
    quat rotation1_inverse = quat_identity;
    vec3 linear_bias;
    vec3 angular_bias;
    vec3 linear_impulse;
    vec3 angular_impulse;
    Block block;
};
