/* The view angles that the spectator and the actor share, in degrees: phi the yaw about up,
 * theta the pitch, positive looking down. With t and b the basis that orthoBasis gives for up,
 * the direction of (phi, theta) is (Q(up, -phi) x Q(t, -theta)) b; for up (0, 0, 1), phi 0 and
 * theta 0 look along +x and growing phi turns towards -y.
 *
 * Rules of use: up is a unit vector (Player keeps it so).
 */

#pragma once

#include "math/Intersection.h"
#include "math/Mat4.h"
#include "math/MathConstants.h"
#include "math/Quat.h"
#include "math/Vec3.h"

#include <algorithm>
#include <cmath>

// The pitch limit either way.
constexpr float PLAYER_PITCH_LIMIT = 89.9f;

// Normalised, with the engine's guard: a squared length below 1e-18 is scaled by 1e9.
inline vec3 playerNormalize(const vec3 &v) {
    float length2 = dot(v, v);
    return v * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
}

// The two tangents that orthoBasis gives for up: t (column 0) and b (column 1).
inline void playerBasis(const vec3 &up, vec3 &t, vec3 &b) {
    mat4 basis = mat4_identity;
    orthoBasis(up, basis);
    t = basis.getColumn3(0);
    b = basis.getColumn3(1);
}

// Within the limit either way; not a number gives the lower one.
inline float playerPitch(float angle) {
    return angle > -PLAYER_PITCH_LIMIT ? (angle < PLAYER_PITCH_LIMIT ? angle : PLAYER_PITCH_LIMIT)
                                       : -PLAYER_PITCH_LIMIT;
}

inline vec3 playerDirection(const vec3 &up, float phi, float theta) {
    vec3 t, b;
    playerBasis(up, t, b);
    return (quat(up, -phi) * quat(t, -theta)) * b;
}

inline int playerFinite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The yaw of a vector about up.
inline float playerYaw(const vec3 &up, const vec3 &v) {
    vec3 t, b;
    playerBasis(up, t, b);
    return std::atan2(dot(v, t), dot(v, b)) * 57.295776f;
}

// phi and theta of a unit view (theta clamped into [low, high]) and the direction kept: the
// view, or, along up (or of no length), where it has no side and setTo would make a singular
// transform, the direction of its angles.
inline void playerLook(const vec3 &up, const vec3 &view, float low, float high, vec3 &direction,
                       float &phi, float &theta) {
    phi = playerYaw(up, view);
    float cosine = std::clamp(dot(view, up), -1.0f, 1.0f);
    theta = std::clamp(std::acos(cosine) * 57.295776f - 90.0f, low, high);
    vec3 side = cross(up, view);
    direction = dot(side, side) > 1e-12f ? view : playerDirection(up, phi, theta);
}

// Sets the yaw, turning the direction about up by the change; 0 (nothing changes) for an angle
// that is not finite.
inline int playerTurnYaw(const vec3 &up, float angle, vec3 &direction, float &phi) {
    if (!std::isfinite(angle))
        return 0;
    direction = quat(up, -(angle - phi)) * direction;
    phi = angle;
    return 1;
}

// Sets the pitch, clamped into [low, high], turning the direction about its side by the change;
// 0 (nothing changes) for an angle that is not finite.
inline int playerTurnPitch(const vec3 &up, float angle, float low, float high, vec3 &direction,
                           float &theta) {
    if (!std::isfinite(angle))
        return 0;
    float clamped = angle < low ? low : (angle > high ? high : angle);
    direction = quat(cross(up, direction), clamped - theta) * direction;
    theta = clamped;
    return 1;
}
