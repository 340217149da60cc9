/*
 * Keeps the three axes shared by joints that have one axis fixed in body0 (axis00) and a second
 * one stored in both bodies' frames (axis10 and axis11). Setters refuse values that are not finite
 * and normalise the rest. Loading has two stages: read_axes fills a caller's array without
 * touching the joint, then set_axes stores it.
 */
#include "physics/collision/JointAxle.h"

#include "physics/collision/JointKeys.h"

namespace {

// The order axis00, axis10, axis11 is shared by the readers, the writers and set_axes, so a change
// must reach them all.
const char *const AXLE_KEYS[3] = {"axis_00", "axis_10", "axis_11"};

} // namespace

JointAxle::JointAxle(int type, Body *body0, Body *body1) : Joint(type) {
    setBody0(body0);
    setBody1(body1);
}

vec3 JointAxle::get_wheel_anchor() const {
    return getBody0() != nullptr && getBody1() != nullptr ? get_body_position1() : vec3(0.0f);
}

void JointAxle::setAxis00(const vec3 &axis) {
    if (JointValues::finite(&axis.x, 3))
        axis00 = normalize_axis(axis);
}

void JointAxle::setAxis10(const vec3 &axis) {
    if (JointValues::finite(&axis.x, 3))
        axis10 = normalize_axis(axis);
}

void JointAxle::setAxis11(const vec3 &axis) {
    if (JointValues::finite(&axis.x, 3))
        axis11 = normalize_axis(axis);
}

void JointAxle::setWorldAxis0(const vec3 &axis) {
    if (JointValues::finite(&axis.x, 3))
        setAxis00(get_local_axis0(axis));
}

vec3 JointAxle::getWorldAxis0() const {
    return getBody0() != nullptr ? get_body_matrix0() * axis00 : axis00;
}

// One world direction goes into both frames, so the two copies agree at this moment. Bodies should
// be attached first, as a missing one stores the direction unconverted.
void JointAxle::setWorldAxis1(const vec3 &axis) {
    if (!JointValues::finite(&axis.x, 3))
        return;
    setAxis10(get_local_axis0(axis));
    setAxis11(get_local_axis1(axis));
}

void JointAxle::read_axes(JointValues &values, const Xml *xml, vec3 axes[3]) const {
    const vec3 current[3] = {axis00, axis10, axis11};
    for (int i = 0; i < 3; i++) {
        axes[i] = current[i];
        values.key(xml, AXLE_KEYS[i], axes[i]);
    }
}

void JointAxle::read_axes(JointValues &values, StateReader &in, vec3 axes[3]) const {
    for (int i = 0; i < 3; i++)
        values.field(in, axes[i]);
}

void JointAxle::set_axes(const vec3 axes[3]) {
    setAxis00(axes[0]);
    setAxis10(axes[1]);
    setAxis11(axes[2]);
}

void JointAxle::save_axes(Xml *xml) const {
    const vec3 axes[3] = {axis00, axis10, axis11};
    for (int i = 0; i < 3; i++)
        jointSaveKey(xml, AXLE_KEYS[i], &axes[i].x, 3);
}

void JointAxle::save_axes(StateWriter &out) const {
    out.v3(axis00);
    out.v3(axis10);
    out.v3(axis11);
}
