/*
 * Welds two bodies by solving for an impulse that cancels their relative velocity plus a
 * correction for drift. solve_prepare fixes the biases and the block for the step, and
 * solve_iteration relies on both, rereading only the velocities. The two impulse totals link the
 * steps: solve_begin applies them, iterations add to them, and the scene and full states carry
 * them. Loading gathers and checks its values in locals before any frame is changed.
 */
#include "physics/collision/JointFixed.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "physics/collision/JointKeys.h"

#include <algorithm>
#include <cmath>

namespace {

const FactoryCreator<Joint, JointFixed> fixed_creator(Joint::JOINT_FIXED);

} // namespace

JointFixed::JointFixed() : Joint(JOINT_FIXED) {
    setWorldRotation(mat3_identity);
}

JointFixed::JointFixed(Body *body0, Body *body1) : Joint(JOINT_FIXED) {
    // Bodies are attached before the anchor and rotation are set, because setWorldRotation derives
    // each frame from the body attached at that moment.
    setBody0(body0);
    setBody1(body1);
    vec3 anchor(0.0f);
    // The midpoint needs both bodies: positions 2 and 6 on x give an anchor at 4. With either
    // missing, the anchor stays at the world origin.
    if (getBody0() != nullptr && getBody1() != nullptr)
        anchor = (get_body_position0() + get_body_position1()) * 0.5f;
    setWorldAnchor(anchor);
    setWorldRotation(mat3_identity);
}

JointFixed::JointFixed(Body *body0, Body *body1, const vec3 &anchor) : Joint(JOINT_FIXED) {
    setBody0(body0);
    setBody1(body1);
    setWorldAnchor(anchor);
    setWorldRotation(mat3_identity);
}

void JointFixed::setRotation0(const mat3 &m) {
    // The frame and its inverse quaternion are updated together. Assigning rotation0 alone would
    // leave get_frame_bias working from a stale inverse.
    set_frame(m, rotation0, rotation0_inverse);
}

void JointFixed::setRotation1(const mat3 &m) {
    set_frame(m, rotation1, rotation1_inverse);
}

void JointFixed::setWorldRotation(const mat3 &r) {
    // A side without a body takes r itself, as if that body had no rotation.
    setRotation0(getBody0() != nullptr ? get_body_matrix0() * r : r);
    setRotation1(getBody1() != nullptr ? get_body_matrix1() * r : r);
}

mat3 JointFixed::getWorldRotation() const {
    return get_world_frame(rotation0, rotation1);
}

/******************************************************************************\
 *
 * Solver
 *
\******************************************************************************/

void JointFixed::reset() {
    linear_impulse = vec3(0.0f);
    angular_impulse = vec3(0.0f);
}

void JointFixed::solve_begin(float ifps) {
    update_anchors();
    // These totals are applied but not cleared, since solve_iteration goes on accumulating into
    // them.
    apply_linear_impulse(linear_impulse, ifps);
    apply_angular_impulse(angular_impulse, ifps);
}

void JointFixed::get_rhs(float rhs[6]) const {
    const float mass = softness_mass();
    vec3 linear = linear_bias + get_body_velocity0() - get_body_velocity1();
    vec3 angular = angular_bias + get_body_angular_velocity0() - get_body_angular_velocity1();
    // Softness lowers the correction as the accumulated impulse grows: softness 0.1, mass 2 and
    // impulse 4 take 4 * 0.05 = 0.2 off. The test also avoids dividing by a zero mass.
    if (mass > 0.0f) {
        linear -= linear_impulse * (getLinearSoftness() / mass);
        angular -= angular_impulse * (getAngularSoftness() / mass);
    }
    for (int i = 0; i < 3; i++) {
        rhs[i] = linear[i];
        rhs[i + 3] = angular[i];
    }
}

void JointFixed::solve_prepare(float ifps) {
    update_anchors();
    // Turns the anchor gap into a velocity: restitution 0.2 over a step of 0.02 gives a factor of
    // 10, so a gap of 0.03 asks for 0.3. ifps must not be 0.
    linear_bias = (world_anchor0 - world_anchor1) * (getLinearRestitution() / ifps);
    angular_bias = get_frame_bias(rotation0_inverse, rotation1_inverse, ifps);
    block.num_linear = 3;
    block.num_angular = 3;
    for (int i = 0; i < 3; i++) {
        block.axes[i] = vec3(0.0f);
        block.axes[i][i] = 1.0f;
        // Linear and angular rows share the world axes, so rows 1 and 4 are both (0, 1, 0). This
        // matches the layout of get_rhs.
        block.axes[i + 3] = block.axes[i];
    }
    build_block(block);
    float rhs[6];
    get_rhs(rhs);
    // Squared length of the linear part only: (1, 2, 2) gives 9, whatever the angular error.
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1] + rhs[2] * rhs[2];
}

void JointFixed::solve_iteration(float ifps) {
    float rhs[6], x[6], accumulated[6];
    get_rhs(rhs);
    solve_block(block, rhs, x);
    for (int i = 0; i < 3; i++) {
        accumulated[i] = linear_impulse[i];
        accumulated[i + 3] = angular_impulse[i];
    }
    apply_block(block, x, accumulated, ifps);
    // The array handed to apply_block comes back as the new totals, in row order: linear first,
    // then angular.
    linear_impulse = vec3(accumulated[0], accumulated[1], accumulated[2]);
    angular_impulse = vec3(accumulated[3], accumulated[4], accumulated[5]);
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1] + rhs[2] * rhs[2];
}

void JointFixed::renderVisualizer(const vec4 &color) const {
    if (isEnabled())
        render_anchors(color, 0.025f, vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

Joint *JointFixed::clone() const {
    auto *joint = new JointFixed();
    joint->setRotation0(rotation0);
    joint->setRotation1(rotation1);
    copy(joint);
    return joint;
}

/******************************************************************************\
 *
 * Element and states
 *
\******************************************************************************/

int JointFixed::loadWorld(const Xml *xml) {
    JointValues values;
    // Starting from the current frames lets an absent key keep its rotation.
    mat3 r0 = rotation0, r1 = rotation1;
    values.key(xml, "rotation_0", r0);
    values.key(xml, "rotation_1", r1);
    mat3 checked;
    // Checked before the base class loads, so a refused matrix changes nothing in the joint. The
    // result in checked is dropped; the setters orthonormalise again.
    if (!values.ok || !orthonormal_rotation(r0, checked) || !orthonormal_rotation(r1, checked)) {
        Log::error("JointFixed::loadWorld(): bad value\n");
        return 0;
    }
    if (!Joint::loadWorld(xml))
        return 0;
    setRotation0(r0);
    setRotation1(r1);
    return 1;
}

int JointFixed::saveWorld(Xml *xml) const {
    jointSaveKey(xml, "rotation_0", rotation0.mat, 12);
    jointSaveKey(xml, "rotation_1", rotation1.mat, 12);
    return Joint::saveWorld(xml);
}

int JointFixed::save_scene(Stream &stream) const {
    StateWriter out(stream);
    out.v3(linear_impulse);
    out.v3(angular_impulse);
    return out.ok ? 1 : 0;
}

int JointFixed::restore_scene(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    vec3 linear, angular;
    values.field(in, linear);
    values.field(in, angular);
    // Members are assigned only once both vectors have been read whole and finite.
    if (!in.ok || !values.ok)
        return 0;
    linear_impulse = linear;
    angular_impulse = angular;
    return 1;
}

int JointFixed::saveState(Stream &stream) const {
    StateWriter out(stream);
    jointSaveField(out, rotation0.mat, 12);
    jointSaveField(out, rotation1.mat, 12);
    out.v3(linear_impulse);
    out.v3(angular_impulse);
    // The joint's own fields precede the base class's, and restoreState must read them in the same
    // order.
    return out.ok && Joint::saveState(stream);
}

int JointFixed::restoreState(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    mat3 r0, r1;
    vec3 linear, angular;
    values.field(in, r0);
    values.field(in, r1);
    values.field(in, linear);
    values.field(in, angular);
    if (!in.ok) {
        Log::error("JointFixed::restoreState(): unexpected end of stream\n");
        return 0;
    }
    mat3 checked;
    if (!values.ok || !orthonormal_rotation(r0, checked) || !orthonormal_rotation(r1, checked)) {
        Log::error("JointFixed::restoreState(): bad value\n");
        return 0;
    }
    if (!Joint::restoreState(stream))
        return 0;
    setRotation0(r0);
    setRotation1(r1);
    linear_impulse = linear;
    angular_impulse = angular;
    return 1;
}
