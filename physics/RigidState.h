/* RigidState: the solver-side state of a rigid body, the part of it that the contact solver and
 * the joints read and change in place.
 *
 * The flags say whether the body is frozen (refreshed whenever the body fills its contact
 * records) and whether it may move linearly and angularly at all (its maximum velocities are
 * above 0). The inverse world inertia is three columns. The pseudo-velocities carry the position
 * correction of one step: they move the body when it integrates and are cleared at the start of
 * the next step, never becoming velocity.
 *
 * Rules of use:
 * - Records come from a pool of 128-record chunks that any thread may take from and return to;
 *   every vector is 16-byte aligned.
 * - The fourth component of every vector is carried along and ignored.
 */

#pragma once

#include "corelib/Allocator.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

struct alignas(16) RigidState : public Allocator<RigidState, 128> {
    enum {
        FROZEN = 1 << 0,
        LINEAR = 1 << 1,
        ANGULAR = 1 << 2,
    };

    int flags = LINEAR | ANGULAR;
    float imass = 0.0f;
    vec4 iworld_inertia[3] = {vec4(1.0f, 0.0f, 0.0f, 0.0f), vec4(0.0f, 1.0f, 0.0f, 0.0f),
                              vec4(0.0f, 0.0f, 1.0f, 0.0f)};
    vec4 center;
    vec4 linear_velocity;
    vec4 angular_velocity;
    vec4 linear_bias_velocity;
    vec4 angular_bias_velocity;

    // The inverse world inertia times a vector.
    vec3 applyIWorldInertia(const vec3 &v) const {
        return vec3(iworld_inertia[0]) * v.x + vec3(iworld_inertia[1]) * v.y +
               vec3(iworld_inertia[2]) * v.z;
    }
};
