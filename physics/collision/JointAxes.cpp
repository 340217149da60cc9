// The helpers of the joint kinds with axes: normalised axes, the perpendicular basis, axes moved
// between the world and the bodies' frames, the twist between the bodies, angle ranges and the
// drawing of axes and limits.

#include "physics/collision/Joint.h"

#include "math/Transform.h"
#include "physics/Body.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <algorithm>
#include <cmath>

namespace {

float axesInverseLength(float length2) {
    return length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2);
}

} // namespace

/* A direction already of unit length (within the rounding of a file's six digits) is kept as it
 * is, so that an axis read back from a file or a state is the one that was saved. One too short to have a direction
 * (squared length below 1e-18) is the zero vector: scaled by 1e9, as a zero one is, it would
 * come back longer from every save and restore.
 */
vec3 Joint::normalize_axis(const vec3 &v) {
    const float l2 = length2(v);
    if (std::fabs(l2 - 1.0f) < 1e-5f)
        return v;
    if (!(l2 >= 1e-18f))
        return vec3(0.0f);
    return v * axesInverseLength(l2);
}

void Joint::get_basis(const vec3 &n, vec3 &t1, vec3 &t2) {
    const float x = n.x, y = n.y, z = n.z;
    if (x * x + y * y + z * z <= 1e-6f) {
        t1 = vec3(0.0f, -1.0f, 0.0f);
        t2 = vec3(1.0f, 0.0f, 0.0f);
    } else if (std::fabs(z) > 0.7f) {
        const float l2 = y * y + z * z, k = axesInverseLength(l2);
        t1 = vec3(0.0f, -z * k, y * k);
        t2 = vec3(l2 * k, -x * t1.z, x * t1.y);
    } else {
        const float l2 = x * x + y * y, k = axesInverseLength(l2);
        t1 = vec3(-y * k, x * k, 0.0f);
        t2 = vec3(-z * t1.y, z * t1.x, l2 * k);
    }
}

vec3 Joint::get_local_axis0(const vec3 &axis) const {
    return getBody0() != nullptr ? inverse(get_body_matrix0()) * axis : axis;
}

vec3 Joint::get_local_axis1(const vec3 &axis) const {
    return getBody1() != nullptr ? inverse(get_body_matrix1()) * axis : axis;
}

vec3 Joint::get_world_axis(const vec3 &axis0, const vec3 &axis1) const {
    if (getBody0() != nullptr && getBody1() != nullptr)
        return normalize_axis(get_body_matrix0() * axis0 + get_body_matrix1() * axis1);
    return normalize_axis(axis0 + axis1);
}

float Joint::get_twist(const vec3 &axis) const {
    if (getBody0() == nullptr || getBody1() == nullptr)
        return 0.0f;
    quat q = quat(get_body_transform0()) * inverse(quat(get_body_transform1()));
    float l2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    q *= axesInverseLength(l2);
    return q.getAngle(axis);
}

void Joint::set_range_from(float value, float &from, float &to) {
    if (!std::isfinite(value))
        return;
    from = std::clamp(value, -180.0f, 180.0f);
    to = std::max(to, from);
}

void Joint::set_range_to(float value, float &from, float &to) {
    if (!std::isfinite(value))
        return;
    to = std::clamp(value, -180.0f, 180.0f);
    from = std::min(from, to);
}

float Joint::render_axes(const vec4 &color, const vec3 &axis0, const vec3 &axis1, int limit,
                         mat4 &frame) const {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return 0.0f;
    const mat4 &t0 = get_body_transform0();
    const mat4 &t1 = get_body_transform1();
    const vec3 p0 = t0 * anchor0, p1 = t1 * anchor1;
    const float s = visualizer->getScale(p0) * 0.25f;
    render_anchors(color, 0.025f, vec4(1.0f, 0.0f, 0.0f, 1.0f));
    const vec3 a0 = p0 + get_body_matrix0() * axis0 * s;
    const vec3 a1 = p1 + get_body_matrix1() * axis1 * s;
    visualizer->renderPoint3D(a0, s * 0.1f, color);
    visualizer->renderPoint3D(a1, s * 0.1f, color);
    visualizer->renderLine3D(p0, a0, color);
    visualizer->renderLine3D(p1, a1, color);
    const vec3 direction = get_body_matrix0() * axis0;
    const vec3 up = t0.getColumn3(2);
    if (length2(cross(normalize_axis(direction), normalize_axis(up))) < 1e-6f * 1e-6f) {
        frame = t0;
        frame.setColumn3(3, p0);
    } else {
        frame = setTo(p0, p0 + direction, up);
    }
    if (limit) {
        const vec3 z1 = t1.getColumn3(2) * s;
        for (const vec3 &mark : {p1 + z1, p1 - z1}) {
            visualizer->renderPoint3D(mark, s * 0.1f, color);
            visualizer->renderLine3D(p1, mark, color);
        }
    }
    return s;
}
