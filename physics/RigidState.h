/* RigidState: the solver-side state of a rigid body, the part of it that the contact solver and
 * the joints read and change in place.
 *
 * The flags say whether the body is frozen (refreshed whenever the body fills its contact
 * records) and whether it may move linearly and angularly at all (its maximum velocities are
 * above 0). The pseudo-velocities carry the position correction of one step: they move the body
 * when it integrates and are cleared at the start of the next step, never becoming velocity.
 *
 * Rules of use:
 * - Records come from a pool of 128-record chunks that any thread may take from and return to.
 * - Every vector and each column of the inverse world inertia is a 16-byte aligned record of
 *   four floats, so the solver moves them with aligned four-float loads and stores; the fourth
 *   lane is carried along and never read as part of a value.
 */

#pragma once

#include "corelib/Allocator.h"
#include "math/Mat3.h"
#include "math/MathConstants.h"
#include "math/Vec3.h"

struct alignas(16) RigidState : public Allocator<RigidState, 128> {
    enum {
        FROZEN = 1 << 0,
        LINEAR = 1 << 1,
        ANGULAR = 1 << 2,
    };

    int flags = LINEAR | ANGULAR;
    float imass = 0.0f;
    mat3 iworld_inertia = mat3_identity;
    vec3 center;
    vec3 linear_velocity;
    vec3 angular_velocity;
    vec3 linear_bias_velocity;
    vec3 angular_bias_velocity;
};
